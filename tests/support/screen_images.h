#pragma once

#include <gtest/gtest.h>

#include <QString>

class QWidget;

namespace tovera::test {

// Saves what the widget shows as
// <build>/screens/<name>-<en|ar>-<light|dark>[-<variant>].png, in the language
// and theme in force, for a person to look at. Fails, naming the file, when
// the widget shows nothing or the image cannot be written.
[[nodiscard]] ::testing::AssertionResult saveScreenImage(QWidget* widget, const QString& name,
                                                         const QString& variant = {});

// Whether every visible button shows its label whole between its paddings.
void expectButtonLabelsFit(QWidget& screen);

// Whether every visible text without a line limit is given the height its
// wrapped lines need, so that none is cut off at the bottom.
void expectTextsWhole(QWidget& screen);

}  // namespace tovera::test
