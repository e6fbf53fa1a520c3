/*
 * Shows each allocation as a wrapped three-line entry and lets the list grow to fit its rows, up
 * to a cap taken from the window's height. Measuring and painting take their fonts and texts from
 * the same helper, so the space reserved for a row matches what is drawn in it. The view keeps row
 * heights by width; the delegate's size hint and the view's own height both read them, and a model
 * reset, a data change or a look change empties them.
 */
#include "features/transfers/transfer_allocations_view.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

#include "ui/design/tovera_look.h"
#include "ui/design/tv_text_style.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

constexpr int kGap = 4;
constexpr int kBelow = 12;
// Left of the window's height above the rows: the page's heading, the detail's heading and its facts.
constexpr int kAboveRows = 420;
constexpr int kRowsAtLeast = 240;
constexpr std::size_t kWidthsKept = 8;

QString heading() { return ToveraLanguage::tr(QStringLiteral("Set aside at source"), QStringLiteral("المحجوز في المصدر")); }

struct Lines {
    QFont font;
    QColor colour;
    QString text;
};

std::vector<Lines> linesOf(const TransferAllocationsModel::Row& row) {
    const ToveraColors& colours = ToveraColors::of();
    return {{TvTextStyle{.size = 15, .weight = QFont::DemiBold}.font(), colours.text, heading()},
            {TvTextStyle{.size = 14}.font(), colours.text, row.setAside},
            {TvTextStyle{.size = 14}.font(), colours.mutedText, row.progress}};
}

// Height of the text once wrapped at this width. The width is raised to at least 1 for a view that
// has none yet, and the tall rectangle leaves the text room to run downwards.
int wrappedHeight(const Lines& line, int width) {
    return QFontMetrics(line.font).boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, line.text).height();
}

}  // namespace

// The whole entry as one string, for readers of the display role such as Qt's accessibility;
// paint() takes the row directly instead.
QVariant TransferAllocationsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
    const Row& shown = row(index.row());
    return QStringList{heading(), shown.setAside, shown.progress}.join(QStringLiteral(", "));
}

int TransferAllocationDelegate::heightAt(const TransferAllocationsModel::Row& row, int width) const {
    int height = 0;
    for (const Lines& line : linesOf(row)) height += wrappedHeight(line, width) + kGap;
    // The loop adds a gap after the last line too, so one is taken off before the space below the
    // row: three lines of 20 make 72, then 68, then 80.
    return height - kGap + kBelow;
}

QSize TransferAllocationDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const TransferAllocationsModel*>(index.model());
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    // The allocations view answers from its kept heights; under another view the row is measured
    // afresh.
    if (const auto* allocations = qobject_cast<const TransferAllocationsView*>(view); allocations && model) {
        return {width, allocations->rowHeight(index.row(), width)};
    }
    return {width, model ? heightAt(model->row(index.row()), width) : 0};
}

void TransferAllocationDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const TransferAllocationsModel*>(index.model());
    if (!model) return;
    // The view's painter goes on to other rows, so the font, pen and direction set here are put
    // back at the end.
    painter->save();
    // Qt marks this result as absolute, so drawText does not mirror it a second time when the
    // painter runs right to left.
    const Qt::Alignment start = QStyle::visualAlignment(option.direction, Qt::AlignLeft);
    int y = option.rect.top();
    const std::vector<Lines> lines = linesOf(model->row(index.row()));
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Lines& line = lines[n];
        const int height = wrappedHeight(line, option.rect.width());
        painter->setFont(line.font);
        painter->setPen(line.colour);
        // The amounts read left to right in either language.
        painter->setLayoutDirection(n == 1 ? Qt::LeftToRight : option.direction);
        const Qt::Alignment alignment = n == 1 ? Qt::Alignment(Qt::AlignLeft) : start;
        painter->drawText(QRect(option.rect.left(), y, option.rect.width(), height), int(alignment | Qt::TextWordWrap), line.text);
        y += height + kGap;
    }
    painter->restore();
}

TransferAllocationsView::TransferAllocationsView(TransferAllocationsModel& model, QWidget* parent)
    : QListView(parent), model_(model), delegate_(new TransferAllocationDelegate(this)) {
    setObjectName(QStringLiteral("transfer-allocations"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes the parent layout ask heightForWidth(), as the height depends on how the texts wrap.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setModel(&model_);
    setItemDelegate(delegate_);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setResizeMode(QListView::Adjust);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // Kept heights hold only for the texts and fonts they were measured with; updateGeometry()
    // then has the parent layout ask for the new height.
    const auto forget = [this] {
        measured_.clear();
        updateGeometry();
    };
    connect(&model_, &QAbstractItemModel::modelReset, this, forget);
    connect(&model_, &QAbstractItemModel::dataChanged, this, forget);
    // New fonts change row heights without any model signal, so the rows have to be laid out again
    // here as well.
    onLookChanged(this, [this, forget] {
        forget();
        scheduleDelayedItemsLayout();
    });
}

// The reference points into the store, so it must not be held across a later measuring or a
// clearing. Asking for a ninth width empties the store first.
const TransferAllocationsView::Measured& TransferAllocationsView::measuredAt(int width) const {
    if (const auto known = measured_.find(width); known != measured_.end()) return known->second;
    // A window dragged wider and narrower leaves widths it will not ask again.
    if (measured_.size() >= kWidthsKept) measured_.clear();
    Measured made;
    made.rows.reserve(static_cast<std::size_t>(model_.rowCount()));
    for (int n = 0; n < model_.rowCount(); ++n) {
        made.rows.push_back(delegate_->heightAt(model_.row(n), width));
        made.total += made.rows.back();
    }
    return measured_.emplace(width, std::move(made)).first->second;
}

// A row outside the measured ones gets height 0.
int TransferAllocationsView::rowHeight(int row, int width) const {
    const Measured& measured = measuredAt(width);
    return row >= 0 && row < static_cast<int>(measured.rows.size()) ? measured.rows[static_cast<std::size_t>(row)] : 0;
}

// As tall as the rows need, up to the cap, beyond which the list scrolls. A 900 high window gives
// a cap of 480, so rows totalling 300 get 300; at 600 the difference is 180, the minimum cap of
// 240 applies and the same rows get 240.
int TransferAllocationsView::heightForWidth(int width) const {
    const int cap = std::max(kRowsAtLeast, window()->height() - kAboveRows);
    return std::min(cap, measuredAt(width).total);
}

QSize TransferAllocationsView::sizeHint() const { return {width(), heightForWidth(width())}; }

}  // namespace tovera
