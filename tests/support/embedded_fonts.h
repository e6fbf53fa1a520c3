#pragma once

#include <QStringList>

namespace tovera::test {

// Registers every font embedded under :/fonts and returns the families found.
QStringList registerEmbeddedFonts();

}  // namespace tovera::test
