#pragma once

#include <gtest/gtest.h>

#include <QSize>
#include <QString>
#include <QStringList>

#include "support/settled_window.h"

class QWidget;

namespace tovera::test {

// The width a widget was shown at for its image, kept on it as this property.
inline constexpr char kImageWidthProperty[] = "toveraImageWidth";

// Saves what the widget shows as
// <build>/screens/<name>-<en|ar>-<light|dark>[-<variant>].png, in the language
// and theme in force, for a person to look at. Fails, naming the file, when
// the widget shows nothing, is wider than the width it was shown at or the
// image cannot be written.
[[nodiscard]] ::testing::AssertionResult saveScreenImage(QWidget* widget, const QString& name,
                                                         const QString& variant = {});

// Resizes a window to `size` and waits until it is settled (shown whole, its
// reads answered) with its layouts run, so that its image shows the form of
// that width. A window still holds the minimum width of its earlier form
// until it has rebuilt, so it is resized once more after that. Fails when the
// window does not take the size or never settles.
[[nodiscard]] ::testing::AssertionResult resizeForImage(QWidget& window, QSize size, Shows shows = Shows::whatItRead);

// Whether every visible button shows its label whole between its paddings.
void expectButtonLabelsFit(QWidget& screen);

// Whether every visible text without a line limit is given the height its
// wrapped lines need, so that none is cut off at the bottom, and breaks where
// its line is wider than the view.
void expectTextsWhole(QWidget& screen);

// Whether no visible text is cut by a box around it, only a scrolling area
// hiding a part of one, and no keyed text with a line limit ends in an ellipsis.
void expectTextsUncut(QWidget& screen);

// Whether every button drawn in a row of a visible table is given the width
// of its whole label between its paddings.
void expectTableButtonsWhole(QWidget& screen);

// Whether every keyed text, and every figure or day keyed or not, drawn with
// a line limit in a row of a visible table is given the room its whole text
// needs within that limit, so that none shows cut with an ellipsis, and every
// figure of a table with all its rows at hand the width it shows at its own size;
// and every text that wraps the width of its widest word, so no word breaks.
void expectTableTextsWhole(QWidget& screen);

// Whether every part a row of a visible table draws lies whole inside the room
// the row gives its cells (inside its card's padding, for cards), and every
// visible button lies whole inside each box around it but a scrolling area.
void expectPartsInsideRows(QWidget& screen);

// Whether every visible text field has the height of a line of its text
// inside its padding and margins, so that its text and hint show whole, the
// width of a figure typed into it, and draws typed text in the text colour,
// and every visible choice the width of the entry it shows, or, giving way to
// the fields beside it, that entry as its tooltip.
void expectFieldsShowText(QWidget& screen);
// Every visible empty field shows its whole hint, in the width its margins leave it.
void expectHintsWhole(QWidget& screen);

// Whether every entry of every visible choice shows whole, in the box once
// picked (unless the box gives way to the fields beside it) and in the list it
// opens, and the list shows up to its row limit of entries without a bar.
void expectChoicesWhole(QWidget& screen);

// Whether no visible scrolling area shows a sideways bar: the page fits the window's width.
void expectNoSidewaysScroll(QWidget& window);

// Whether every word of every visible wrapping text fits the width the text
// is given, so that no word is broken across lines; a non-breaking space
// keeps its two sides one word. No line break parts an amount from its
// currency either.
void expectWordsWhole(QWidget& screen);

// Whether no visible text lies over another where they show.
void expectTextsApart(QWidget& screen);

// Whether the top bar's title, its actions and its buttons stand apart, each inside the bar.
void expectTopBarApart(QWidget& window);

// Whether the language and theme buttons that float over the page lie over
// none of its visible controls (a widget that holds none shown) and none of
// the page's `cards`, named by key, where they show.
void expectTogglesClear(QWidget& window, const QStringList& cards);

// Whether `part` shows in the window without scrolling: whole, or with at
// least `shownHeight` of its height when it is taller than the room it has.
[[nodiscard]] ::testing::AssertionResult inView(QWidget* part, int shownHeight = -1);

}  // namespace tovera::test
