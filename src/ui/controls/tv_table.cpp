/*
 * Builds a table from stacked widgets, a header over body rows, whose columns line up without a
 * shared grid. The header and each row get the same arrangement of flex-weighted slots, and
 * holdColumnWidths then gives the slots of one column a common minimum width. That pass must
 * follow a change of rows or labels, so setRows and setColumnLabels both end with it. A row paints
 * its own selection, tap overlay and bottom line, and an accessible interface made by a factory
 * presents a grouped row as a single element.
 */
#include "ui/controls/tv_table.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/controls/tap_feedback.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera {
namespace {

constexpr int cellSpacing = 16;
constexpr int headerMinimum = 40;
constexpr int selectionMark = 3;

Qt::Alignment cellAlignment(const TvColumn& column) {
    return Qt::AlignVCenter | (column.numeric ? Qt::AlignTrailing : Qt::AlignLeading);
}

// The layout of the header and every body row: 16 at the start, then one slot
// per column as wide as its share of the flex, each followed by 16.
QHBoxLayout* slotsLayout(QWidget* owner, const std::vector<TvColumn>& columns, const std::vector<QWidget*>& cells) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(cellSpacing, 0, cellSpacing, 0);
    layout->setSpacing(cellSpacing);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        auto* slot = new QWidget(owner);
        // The ignored width keeps a cell's own size hint out of the split: flexes of 2 and 1 share
        // 300 pixels of slots as 200 and 100, unless a minimum width forbids it.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        slot->setSizePolicy(policy);
        auto* inner = new QHBoxLayout(slot);
        inner->setContentsMargins(0, 0, 0, 0);
        if (i < cells.size() && cells[i] != nullptr) inner->addWidget(cells[i], 0, cellAlignment(columns[i]));
        // A flex of 0 or less counts as 1, since a stretch of 0 would leave the slot no share
        // beside stretched ones.
        layout->addWidget(slot, std::max(1, columns[i].flex));
    }
    return layout;
}

// The slot of column `index` in the header or a row; none past the last.
QWidget* slotOf(const QWidget& owner, int index) {
    QLayoutItem* item = owner.layout()->itemAt(index);
    return item != nullptr ? item->widget() : nullptr;
}

// The cell a slot holds; none in an empty one.
QWidget* cellOf(const QWidget& slot) {
    QLayoutItem* item = slot.layout()->itemAt(0);
    return item != nullptr ? item->widget() : nullptr;
}

// Paints the header's fill.
class TableHeader : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ToveraColors::of().softNeutral); }
};

class TableRowAccessible : public QAccessibleWidget {
public:
    explicit TableRowAccessible(TvTableRowView* row) : QAccessibleWidget(row, QAccessible::Row) {}

    // A grouped row reports no children because its name already speaks their texts. child() must
    // agree with this count.
    int childCount() const override { return row()->grouped() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        return row()->grouped() ? nullptr : QAccessibleWidget::child(index);
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && row()->grouped()) return row()->spokenText();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (row()->grouped()) {
            state.selectable = true;
            state.selected = row()->selected();
        }
        return state;
    }
    QStringList actionNames() const override {
        return row()->tappable() ? QStringList{pressAction()} : QAccessibleWidget::actionNames();
    }
    // A press from assistive technology runs the row's callback through tap(), without a pointer
    // event.
    void doAction(const QString& action) override {
        if (action == pressAction() && row()->tappable()) row()->tap();
    }

private:
    TvTableRowView* row() const { return static_cast<TvTableRowView*>(widget()); }
};

QAccessibleInterface* rowAccessible(const QString&, QObject* object) {
    // Null for any other object lets Qt go on to its remaining factories.
    if (auto* row = qobject_cast<TvTableRowView*>(object)) return new TableRowAccessible(row);
    return nullptr;
}

void installRowAccessible() {
    // The static's initialiser runs once per process, so many rows still install a single factory.
    static const bool installed = [] {
        QAccessible::installFactory(rowAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace

// The cells and the callback are moved out of `row` first, so the body must read cells_ and onTap_
// instead; the key is still in place.
TvTableRowView::TvTableRowView(const std::vector<TvColumn>& columns, TvTableRow row, int rowHeight,
                               QWidget* parent)
    : QWidget(parent), cells_(std::move(row.cells)), onTap_(std::move(row.onTap)), feedback_(new TapFeedback(this)),
      selected_(row.selected) {
    installRowAccessible();
    setObjectName(row.key);
    setMinimumHeight(rowHeight);
    // A cell taller than the row leaves stretches it, keeping the margin: it never touches the row's edges.
    slotsLayout(this, columns, cells_)->setContentsMargins(cellSpacing, kTvCellMargin, cellSpacing, kTvCellMargin);
    feedback_->setAction(onTap_);
    onLookChanged(this, [this] { update(); });
}

void TvTableRowView::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

bool TvTableRowView::tappable() const { return feedback_->tappable(); }

void TvTableRowView::tap() {
    if (onTap_) onTap_();
}

// A cell that is not a TextView speaks only through its accessible name. Empty slots and silent
// cells add no separator: "Tea", an empty slot and "12" give "Tea, 12".
QString TvTableRowView::spokenText() const {
    QStringList parts;
    for (QWidget* cell : cells_) {
        if (cell == nullptr) continue;
        const auto* text = qobject_cast<const TextView*>(cell);
        const QString spoken = text ? text->text() : cell->accessibleName();
        if (!spoken.isEmpty()) parts << spoken;
    }
    return parts.join(QStringLiteral(", "));
}

// Painted back to front: the selection's fill and mark, the tap overlay over both, then the bottom
// line on top. The mark keeps to the start edge, so in a right-to-left row 600 wide it begins at
// 597.
void TvTableRowView::paintEvent(QPaintEvent*) {
    const ToveraColors& colours = ToveraColors::of();
    QPainter painter(this);
    if (selected_) {
        painter.fillRect(rect(), colours.softAccent);
        const int markX = isRightToLeft() ? width() - selectionMark : 0;
        painter.fillRect(QRect(markX, 0, selectionMark, height()), colours.brand);
    }
    painter.fillRect(rect(), feedback_->overlay(colours.text));
    painter.fillRect(QRect(0, height() - 1, width(), 1), colours.line);
}

TvTable::TvTable(std::vector<TvColumn> columns, std::vector<TvTableRow> rows, int rowHeight, QWidget* parent)
    : QWidget(parent), columns_(std::move(columns)), rowHeight_(rowHeight), layout_(new QVBoxLayout(this)),
      header_(new TableHeader(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    std::vector<QWidget*> labels;
    for (const TvColumn& column : columns_) {
        // Made without a parent; the slot layouts take the labels as children when slotsLayout
        // adds them.
        auto* label = new TextView(column.label, {.size = 13, .weight = QFont::DemiBold, .color = &ToveraColors::mutedText});
        label->setMaxLines(2);
        label->setAlignment(column.numeric ? Qt::AlignTrailing : Qt::AlignLeading);
        headerLabels_.push_back(label);
        labels.push_back(label);
    }
    slotsLayout(header_, columns_, labels);
    header_->setMinimumHeight(headerMinimum);
    layout_->addWidget(header_);
    // Rows go above this, so a taller table leaves its space below the last row.
    layout_->addStretch(1);
    // Needs the stretch in place already, because rows are inserted before the layout's last item.
    setRows(std::move(rows));
    onLookChanged(header_, [this] { header_->update(); });
}

// Labels match columns by position: surplus ones are ignored, and columns without a new one keep
// their old text.
void TvTable::setColumnLabels(const QStringList& labels) {
    for (std::size_t i = 0; i < headerLabels_.size() && i < static_cast<std::size_t>(labels.size()); ++i) {
        headerLabels_[i]->setText(labels[static_cast<qsizetype>(i)]);
    }
    holdColumnWidths();
}

void TvTable::setRows(std::vector<TvTableRow> rows) {
    // Deleting a view also takes it out of the layout, and pointers obtained from rowAt dangle
    // from here on.
    for (TvTableRowView* row : rows_) delete row;
    rows_.clear();
    for (TvTableRow& row : rows) {
        auto* view = new TvTableRowView(columns_, std::move(row), rowHeight_, this);
        // With only the header and the stretch the count is 2, so the first row goes in at 1 and
        // the next at 2, and the stretch stays last.
        layout_->insertWidget(layout_->count() - 1, view);
        rows_.push_back(view);
    }
    holdColumnWidths();
}

// Starts from the header labels' needs, one per column, and raises each to its widest cell: a
// label needing 80 over cells needing 110 and 95 holds the column at 110. The needs are worked out
// afresh on each call, so a column can also narrow once its wide cells are gone.
void TvTable::holdColumnWidths() {
    // A header label shows whole: broken between its words, within its line limit.
    std::vector<int> needs;
    for (const TextView* label : headerLabels_) needs.push_back(label->leastWholeWidth());
    for (const TvTableRowView* row : rows_) {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const QWidget* slot = slotOf(*row, static_cast<int>(i));
            const QWidget* cell = slot != nullptr ? cellOf(*slot) : nullptr;
            if (cell == nullptr) continue;
            const int need = columns_[i].numeric ? cell->sizeHint().width() : cell->minimumSizeHint().width();
            needs[i] = std::max(needs[i], need);
        }
    }
    std::vector<QWidget*> owners{header_};
    owners.insert(owners.end(), rows_.begin(), rows_.end());
    // Rows with an empty slot get the minimum too; otherwise they would split their width
    // differently and fall out of line with the rest.
    for (QWidget* owner : owners) {
        for (std::size_t i = 0; i < needs.size(); ++i) {
            if (QWidget* slot = slotOf(*owner, static_cast<int>(i))) slot->setMinimumWidth(needs[i]);
        }
    }
}

}  // namespace tovera
