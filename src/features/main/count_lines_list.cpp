/*
 * Supplies the rows of the count's line list and paints them. The model finds a line by its id and
 * swaps in a changed copy of its row when typed values change; the delegate reads that row
 * straight from the model and draws title, typed values and state mark itself.
 */
#include "features/main/count_lines_list.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include "ui/design/tovera_look.h"
#include "ui/design/tv_text_style.h"
#include "ui/design/tv_tone.h"

namespace tovera {
namespace {

// A row of 60 less 8 above and below leaves 44, split into 22 for each line of text. The mark is
// narrower than the inset, so it stays clear of the text.
constexpr int kRowHeight = 60;
constexpr int kInset = 16;
constexpr int kMark = 4;
const QString kDot = QStringLiteral(" · ");

QString typedWords(const CountLinesModel::Row& row) {
    QString words = row.quantity;
    // A price that is absent and one that is empty look the same: quantity 12 alone gives "12",
    // with price 5.50 it gives "12 · 5.50".
    if (row.price && !row.price->isEmpty()) words += kDot + *row.price;
    return words;
}

}  // namespace

QVariant CountLinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& shown = row(index.row());
    // The key is built from the line's id, not its position, so it stays the same when rows move.
    if (role == kKeyRole) return QStringLiteral("count-line-") + QString::fromStdString(shown.lineId);
    if (role == Qt::DisplayRole) return shown.title + QStringLiteral(", ") + typedWords(shown);
    return {};
}

std::optional<int> CountLinesModel::rowOf(const std::string& lineId) const {
    for (int n = 0; n < rowCount(); ++n) {
        if (row(n).lineId == lineId) return n;
    }
    return std::nullopt;
}

void CountLinesModel::setTyped(const std::string& lineId, const QString& quantity, const std::optional<QString>& price) {
    const std::optional<int> n = rowOf(lineId);
    // An id the list does not hold is ignored.
    if (!n) return;
    // Working on a copy keeps the title and state as they were; only the typed values differ when
    // the row is replaced.
    Row typed = row(*n);
    typed.quantity = quantity;
    typed.price = price;
    replaceRow(*n, std::move(typed));
}

int CountLineDelegate::rowHeight() { return kRowHeight; }

QSize CountLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), kRowHeight};
}

void CountLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const CountLinesModel*>(index.model());
    // Any other model, such as a proxy around this one, leaves the row unpainted.
    if (!model) return;
    const CountLinesModel::Row& row = model->row(index.row());
    const ToveraColors& colours = ToveraColors::of();
    const QRect area = option.rect;
    const bool rightToLeft = option.direction == Qt::RightToLeft;
    painter->save();
    // The selection fill goes first, so the separator and the mark stay visible on top of it.
    if (option.state & QStyle::State_Selected) painter->fillRect(area, colours.softAccent);
    painter->fillRect(QRect(area.left(), area.bottom(), area.width(), 1), colours.line);
    if (row.state == "UNKNOWN" || row.state == "REJECTED") {
        const TvTone tone = row.state == "REJECTED" ? TvTone::error : TvTone::warn;
        // QRect's right() is the last pixel inside, hence the + 1: a row from 0 to 199 puts the
        // mark at 196 to 199. One pixel less in height spares the separator.
        const QRect mark(rightToLeft ? area.right() - kMark + 1 : area.left(), area.top(), kMark, area.height() - 1);
        painter->fillRect(mark, toneColors(tone).foreground);
    }
    const QRect text = area.adjusted(kInset, 8, -kInset, -8);
    // Resolved from the row's direction here, so the left-to-right setting used for the numbers
    // does not move them to the other edge.
    const Qt::Alignment start = QStyle::visualAlignment(option.direction, Qt::AlignLeft);
    const QFont titleFont = TvTextStyle{.size = 15, .weight = QFont::Bold}.font();
    painter->setFont(titleFont);
    painter->setPen(colours.text);
    const QRect titleRect(text.left(), text.top(), text.width(), text.height() / 2);
    painter->drawText(titleRect, int(start | Qt::AlignVCenter),
                      QFontMetrics(titleFont).elidedText(row.title, Qt::ElideRight, text.width()));
    const QFont typedFont = TvTextStyle{.size = 13}.font();
    painter->setFont(typedFont);
    painter->setPen(colours.mutedText);
    // Takes what the halved height leaves, so an odd height loses no pixel.
    const QRect typedRect(text.left(), text.top() + text.height() / 2, text.width(), text.height() - text.height() / 2);
    // Numbers read left to right in either language.
    painter->setLayoutDirection(Qt::LeftToRight);
    painter->drawText(typedRect, int(start | Qt::AlignVCenter),
                      QFontMetrics(typedFont).elidedText(typedWords(row), Qt::ElideRight, text.width()));
    painter->restore();
}

}  // namespace tovera
