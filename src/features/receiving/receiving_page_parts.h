#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "ui/design/tv_text_style.h"

class QLineEdit;
class QWidget;

namespace tovera {

class ToveraPanel;

// What the receiving screens frame their page with: the header block above
// the lines pane, the lines pane and the side pane, each pane built for the
// height it may fill (0: its natural height).
struct ReceivingPageSetup {
    QString title;
    QString subtitle;
    bool busy = false;
    std::vector<QWidget*> notices;
    QWidget* controls = nullptr;
    // What the header block takes from the lines pane when the panes fill a height.
    int controlsHeight = 96;
    std::function<QWidget*(int height)> lines;
    std::function<QWidget*(int height)> side;
};

// The page: two panes side by side from a width of 1000, filling the page's
// height only while no notice is shown, else one column with the side pane 20 below.
QWidget* receivingPage(ReceivingPageSetup setup);

// A panel whose children reach its sides under its heading, at least `minHeight` - 2 high.
ToveraPanel* linesPanel(const QString& title, const QString& subtitle, const std::vector<QWidget*>& children,
                        int minHeight = 0);
// A padded panel under its heading, at least `minHeight` high, never taller than its content inside.
ToveraPanel* confirmPanel(const QString& title, const std::vector<QWidget*>& children, int minHeight = 0);

// An outlined field with a one-line 15 px muted hint and, when given, a
// short 13 px label inside at its end. Its height is the kit's field padding
// around one line: margins added above and below would cut the line.
QLineEdit* plainField(const QString& hint, const QString& trailing = {});

TvTextStyle receivingStyle(qreal size, std::optional<TvColor> color = std::nullopt,
                           std::optional<QFont::Weight> weight = std::nullopt);

// Whether a layout `layout` wide fits in `available` at the text enlargement
// in force, counted between 1 and 3 times.
bool fitsScaled(int available, int layout);
// Whether a 680 wide table fits; otherwise the screens stack their entries.
bool tableFits(int available);

// An expiry in words in the language in force: "No expiry" without one, the
// month and year of a "YYYY-MM" value, else the business date.
QString expiryWords(const std::optional<QString>& expiry);

// One line of a history list: the main text left to right, "·", the muted text.
QWidget* historyLine(const QString& main, const QString& muted);
QWidget* mutedLine(const QString& text);
QWidget* sectionHeading(const QString& text);
// One line, left to right, shrunk to fit its cell, at its end edge or its start edge.
QWidget* numberCell(const QString& text, bool end = true);
// The column with the page's side insets of 24.
QWidget* inset(QWidget* column);

}  // namespace tovera
