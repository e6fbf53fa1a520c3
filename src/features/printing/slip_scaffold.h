#pragma once

#include <QMargins>
#include <QString>

#include <optional>
#include <vector>

#include "features/printing/paper_widgets.h"

class QWidget;

namespace tovera {

// The language, width, fonts and the look of rows and rules shared by every
// slip printed beside the receipt. Slips are not scaled: each picks its sizes
// for printers below 576 dots and from 576 on.
class SlipScaffold {
public:
    SlipScaffold(bool arabic, double width, double titleSize, double bodySize, double lineHeight)
        : arabic_(arabic), width_(width), titleSize_(titleSize), bodySize_(bodySize), lineHeight_(lineHeight) {}

    bool arabic() const noexcept { return arabic_; }
    double titleSize() const noexcept { return titleSize_; }
    double bodySize() const noexcept { return bodySize_; }

    // "Tajawal" in Arabic, "Manrope" in English; weight 700 or 400.
    PaperTextStyle style(double size, bool bold = false) const;
    QString t(const QString& english, const QString& arabic) const { return arabic_ ? arabic : english; }

    // One centred line with 4 below it.
    QWidget* centered(const QString& text, double size, bool bold = false) const;
    // A black bar 2 high across the page, 8 above and below.
    QWidget* rule() const;
    // A line of its own at the start side, with `below` under it.
    QWidget* line(const QString& text, double size, bool bold = false, int indent = 0, int below = 0) const;

    struct Row {
        bool alignTop = true;
        bool bold = false;
        Qt::LayoutDirection endDirection = Qt::LeftToRight;
        bool gap = true;
        int indent = 0;
        std::optional<double> size;
        std::optional<QString> sub;
        int vertical = 3;
    };
    // The label takes what the value leaves and wraps; the value keeps its own
    // width at the line's end. `sub` is a smaller second line under the row.
    QWidget* row(const QString& label, const QString& value, const Row& options) const;
    QWidget* row(const QString& label, const QString& value) const { return row(label, value, Row{}); }

    // The slip: the children in a column, on white, exactly the width wide,
    // right to left in Arabic; `key` names the page.
    QWidget* page(const std::vector<QWidget*>& children, QMargins margins, const QString& key = {}) const;

    // A space in a column of `page`.
    static QWidget* space(int height);

private:
    // Margins at the start side (the right in Arabic).
    QMargins startInset(int indent, int top, int bottom) const;

    bool arabic_;
    double width_;
    double titleSize_;
    double bodySize_;
    double lineHeight_;
};

}  // namespace tovera
