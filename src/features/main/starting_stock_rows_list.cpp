/*
 * Keeps a long list cheap by placing real row widgets in a QListView only for the rows in view.
 * The delegate paints nothing and only holds the one row height that all slots share;
 * syncRowWidgets() works out the visible range from the scroll position and that height, deletes
 * the widgets outside it and makes the missing ones. Scrolling, a resize, a model reset and a look
 * change all lead there. Height must be known before rows can be placed, so measure() builds a
 * throwaway first row, and fit() raises the height when a real row needs more.
 */
#include "features/main/starting_stock_rows_list.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QListView>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

#include "ui/design/tovera_look.h"

namespace tovera {
namespace {

// Left of the window's height above the rows: the page's heading, the panel's entry and the column header.
constexpr int kAboveRows = 360;
constexpr int kRowsAtLeast = 240;

QString text(const std::string& value) { return QString::fromStdString(value); }

// A widget that wraps its words answers by width, others by size hint. The explicit minimum is
// compared as well, since the layout's answer may be lower than it.
int neededHeight(QWidget* widget, int width) {
    const int laid = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    return std::max(laid, widget->minimumHeight());
}

}  // namespace

// Every row as high, with `spacing` below it; the row widgets draw the rows.
class RowSlotDelegate : public QAbstractItemDelegate {
public:
    RowSlotDelegate(int spacing, QObject* parent) : QAbstractItemDelegate(parent), spacing_(spacing) {}

    // Zero until measured at `width`.
    int rowHeight(int width) const noexcept { return width == width_ ? rowHeight_ : 0; }
    // True when the rows grew.
    bool raise(int height, int width) {
        // A height holds for one width only, because narrower rows wrap into more lines. At 56 for
        // width 800, raise(40, 800) changes nothing, while raise(40, 600) starts again from 0 and
        // gives 40.
        if (width != width_) {
            width_ = width;
            rowHeight_ = 0;
        }
        if (height <= rowHeight_) return false;
        rowHeight_ = height;
        return true;
    }
    void forget() { rowHeight_ = 0; }
    int slotHeight() const { return rowHeight_ + spacing_; }

    // Draws nothing, since the words would otherwise show behind the row's widget.
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), slotHeight()};
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The slot includes the gap below the row, so the widget is made shorter by it: a slot of
        // 64 with spacing 8 gives a widget 56 high.
        editor->setGeometry(option.rect.adjusted(0, 0, 0, -spacing_));
    }

private:
    int spacing_;
    int width_ = 0;
    int rowHeight_ = 0;
};

int StartingStockRowsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant StartingStockRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == kKeyRole) return QStringLiteral("starting-stock-row-%1").arg(index.row() + 1);
    if (role != Qt::DisplayRole) return {};
    const StartingStockInput& shown = row(index.row());
    QStringList words;
    for (const std::string& part : {shown.productName, shown.localName, shown.batchNumber, shown.expiry, shown.quantity,
                                    shown.unitCost, shown.boxSellingPrice}) {
        if (!part.empty()) words << text(part);
    }
    return words.join(QStringLiteral(", "));
}

void StartingStockRowsModel::setRows(std::vector<StartingStockInput> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// The reverse of the key role: "starting-stock-row-3" gives index 2. A number below 1 or past the
// last row gives none, so a key kept from a longer list never reaches row().
std::optional<int> StartingStockRowsModel::rowKeyed(const QString& key) const {
    const QString prefix = QStringLiteral("starting-stock-row-");
    if (!key.startsWith(prefix)) return std::nullopt;
    bool number = false;
    const int n = key.mid(prefix.size()).toInt(&number);
    if (!number || n < 1 || n > rowCount()) return std::nullopt;
    return n - 1;
}

StartingStockRowsList::StartingStockRowsList(StartingStockRowsModel& model, QWidget* header, RowMaker makeRow,
                                             int spacing, QWidget* parent)
    : QWidget(parent),
      model_(model),
      header_(header),
      makeRow_(std::move(makeRow)),
      spacing_(spacing),
      delegate_(new RowSlotDelegate(spacing, this)),
      view_(new QListView(this)) {
    setObjectName(QStringLiteral("starting-stock-rows"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The list becomes the header's parent, and so its owner.
    if (header_) header_->setParent(this);
    view_->setObjectName(QStringLiteral("starting-stock-rows-view"));
    view_->setModel(&model_);
    view_->setItemDelegate(delegate_);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setUniformItemSizes(true);
    view_->viewport()->setAutoFillBackground(false);
    view_->setAutoFillBackground(false);
    // Deleted here, not later by the view: a later deletion leaves keyed widgets behind for a while.
    connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { dropRowWidgets(); });
    // The height is forgotten first, so that one tall row of the old list does not keep the new
    // rows tall.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        delegate_->forget();
        updateGeometry();
        syncRowWidgets();
    });
    view_->viewport()->installEventFilter(this);
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncRowWidgets(); });
    onLookChanged(this, [this] {
        dropRowWidgets();
        delegate_->forget();
        updateGeometry();
        syncRowWidgets();
    });
}

int StartingStockRowsList::headerHeight(int width) const {
    if (!header_) return 0;
    return neededHeight(header_, width);
}

// A window 900 high allows 540 for the rows; one 500 high would leave 140, so the floor of 240
// applies.
int StartingStockRowsList::rowsCap() const { return std::max(kRowsAtLeast, window()->height() - kAboveRows); }

// Const for the sake of heightForWidth(), yet it stores the height in the delegate. A height
// already known at this width ends it early, so the trial row is not built on each call.
void StartingStockRowsList::measure(int width) const {
    // An unplaced view is 0 wide, and its rows' words would stand one word a line.
    if (delegate_->rowHeight(width) > 0 || model_.rowCount() == 0 || width <= 0) return;
    // Measured on the first row until rows in view are made.
    std::unique_ptr<QWidget> first(makeRow_(0));
    delegate_->raise(neededHeight(first.get(), width), width);
}

bool StartingStockRowsList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Resize) syncRowWidgets();
    return QWidget::eventFilter(watched, event);
}

int StartingStockRowsList::heightForWidth(int width) const {
    measure(width);
    const int rows = model_.rowCount() * delegate_->slotHeight();
    // With slots of 64 and a cap of 540, three rows take 192 and need no scrolling, while twenty
    // would take 1280 and are cut to 540.
    return headerHeight(width) + std::min(rowsCap(), rows);
}

QSize StartingStockRowsList::sizeHint() const { return {width(), heightForWidth(width())}; }

void StartingStockRowsList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    const int top = headerHeight(width);
    if (header_) header_->setGeometry(0, 0, width, top);
    view_->setGeometry(0, top, width, std::max(0, event->size().height() - top));
    // A change of height alone keeps the widgets; a new width wraps their words anew, so they are
    // made and measured again.
    if (event->oldSize().width() != width) {
        dropRowWidgets();
        delegate_->forget();
        updateGeometry();
    }
    syncRowWidgets();
}

void StartingStockRowsList::dropRow(int row) {
    const QModelIndex index = model_.index(row);
    QWidget* widget = view_->indexWidget(index);
    // The view lets go of it first; its own deletion would come later.
    view_->setIndexWidget(index, nullptr);
    delete widget;
}

void StartingStockRowsList::dropRowWidgets() {
    // dropRow() leaves made_ alone, which keeps this loop's iterators valid.
    for (int row : made_) dropRow(row);
    made_.clear();
}

void StartingStockRowsList::fit(QWidget* widget) {
    if (delegate_->raise(neededHeight(widget, width()), width())) {
        view_->doItemsLayout();
        updateGeometry();
    }
}

void StartingStockRowsList::syncRowWidgets() {
    const int count = model_.rowCount();
    // Rows are measured at the list's width, once it has placed its view.
    const int width = this->width();
    // Before resizeEvent() has placed the view its width differs from the list's, and rows would
    // be measured at one width and laid out at another.
    if (count == 0 || view_->width() != width) return;
    measure(width);
    if (delegate_->rowHeight(width) <= 0) return;
    // Laid out at once, so that the scroll value read next belongs to the current slot height.
    view_->doItemsLayout();
    const int top = view_->verticalScrollBar()->value();
    const int first = std::clamp(top / delegate_->slotHeight(), 0, count - 1);
    // Scrolled to 130 with slots of 64 and a viewport of 200, the rows run from 130 / 64 = 2 to
    // 330 / 64 = 5. The clamp keeps both inside the list when the end is in view.
    const int last = std::clamp((top + view_->viewport()->height()) / delegate_->slotHeight(), first, count - 1);
    for (auto it = made_.begin(); it != made_.end();) {
        if (*it >= first && *it <= last) {
            ++it;
            continue;
        }
        dropRow(*it);
        it = made_.erase(it);
    }
    for (int row = first; row <= last; ++row) {
        if (made_.contains(row)) continue;
        QWidget* widget = makeRow_(row);
        view_->setIndexWidget(model_.index(row), widget);
        made_.insert(row);
        fit(widget);
    }
}

}  // namespace tovera
