#pragma once

#include <QString>

class QWidget;

namespace tovera::test {

// Saves what the widget shows as
// <build>/screens/<name>-<en|ar>-<light|dark>[-<variant>].png, in the language
// and theme in force, for a person to look at. Returns the file's path.
QString saveScreenImage(QWidget* widget, const QString& name, const QString& variant = {});

}  // namespace tovera::test
