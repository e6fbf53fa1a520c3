/*
 * Builds the pieces of a printed slip, such as centred lines, rules and label-value rows, and
 * stacks them on a page. Language, width and sizes are fixed when the scaffold is made, so pieces
 * from one scaffold agree with one another. A piece comes back as a new widget without a parent;
 * the caller collects the pieces in order and passes them to the page.
 */
#include "features/printing/slip_scaffold.h"

#include <QVBoxLayout>

#include "features/printing/paper_row.h"
#include "ui/display_formats.h"

namespace tovera {
namespace {

// A column holding one child inside margins.
QWidget* inset(QWidget* child, QMargins margins) {
    // The layout belongs to the holder, so adding the child also makes the holder its parent, and
    // the child is deleted with it.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(margins);
    column->setSpacing(0);
    column->addWidget(child);
    return holder;
}

}  // namespace

PaperTextStyle SlipScaffold::style(double size, bool bold) const {
    return {{arabic_ ? QStringLiteral("Tajawal") : QStringLiteral("Manrope")}, size, bold ? 700 : 400, lineHeight_};
}

QMargins SlipScaffold::startInset(int indent, int top, int bottom) const {
    // QMargins names physical sides, left first, so the language picks the side here: an indent of
    // 12 is a left margin of 12 in English and a right margin of 12 in Arabic.
    return arabic_ ? QMargins(0, top, indent, bottom) : QMargins(indent, top, 0, bottom);
}

QWidget* SlipScaffold::centered(const QString& text, double size, bool bold) const {
    // In the direction of its first letter, left to right without one: a
    // date or a Latin name keeps its order on an Arabic slip.
    return inset(new PaperText(text, style(size, bold), Qt::AlignHCenter,
                               firstStrongDirection(text).value_or(Qt::LeftToRight)),
                 QMargins(0, 0, 0, 4));
}

QWidget* SlipScaffold::rule() const { return inset(new PaperRule(2), QMargins(0, 8, 0, 8)); }

QWidget* SlipScaffold::line(const QString& text, double size, bool bold, int indent, int below) const {
    return inset(new PaperText(text, style(size, bold)), startInset(indent, 0, below));
}

QWidget* SlipScaffold::row(const QString& label, const QString& value, const Row& options) const {
    // A size in the options changes label and value alone; the second line stays at 0.8 of the
    // body size, 14.4 for a body of 18.
    const double size = options.size.value_or(bodySize_);
    auto* labelText = new PaperText(label, style(size, options.bold));
    auto* valueText = new PaperText(value, style(size, options.bold), Qt::AlignTrailing, options.endDirection);
    QWidget* line = paperRow({labelText, valueText, options.gap ? 8 : 0, options.alignTop, true});
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    // These margins sit on the outer column, so the second line shares the row's indent and the
    // lower space falls beneath both.
    column->setContentsMargins(startInset(options.indent, options.vertical, options.vertical));
    column->setSpacing(0);
    column->addWidget(line);
    if (options.sub) column->addWidget(new PaperText(*options.sub, style(bodySize_ * 0.8)));
    return holder;
}

QWidget* SlipScaffold::page(const std::vector<QWidget*>& children, QMargins margins, const QString& key) const {
    auto* paper = new PaperPage(arabic_, qRound(width_), margins);
    if (!key.isEmpty()) paper->setObjectName(key);
    for (QWidget* child : children) paper->column()->addWidget(child);
    return paper;
}

QWidget* SlipScaffold::space(int height) {
    auto* gap = new QWidget;
    gap->setFixedHeight(height);
    return gap;
}

}  // namespace tovera
