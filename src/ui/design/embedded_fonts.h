#pragma once

#include <QStringList>

namespace tovera {

// Registers every font embedded under :/fonts (the text families and the icon
// fonts) with the application and returns the families found. Needs a
// QGuiApplication.
QStringList registerEmbeddedFonts();

}  // namespace tovera
