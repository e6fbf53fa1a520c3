/*
 * Shows transfers as a scrolling list whose rows are all painted by one off-screen table row of
 * real widgets. For each row the delegate fills those widgets from the model, lays them out at the
 * row's size, renders them to an image and draws that at the row's place. The view keeps a
 * separate header above the list, built from the same column set and row height, so the narrow
 * state held by the delegate has to change before the header is rebuilt.
 */
#include "features/transfers/transfer_list_view.h"

#include <QImage>
#include <QLayout>
#include <QListView>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/controls/two_line.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using L = ToveraLanguage;

constexpr int kWideRow = 64;
constexpr int kNarrowRow = 76;
constexpr int kSelectionMark = 3;
// Left of the window's height above the rows: the page's heading and toolbar, the panel's title and the column header.
constexpr int kAboveRows = 360;
// The rows may take this much height even in a small window, where the window's height less
// kAboveRows would leave less or go negative.
constexpr int kRowsAtLeast = 240;
const QString kDot = QStringLiteral(" · ");

// Header and row drawing both take their columns from here, so their shares agree. The number of
// columns must match the cells TransferRowDelegate::build makes: two when narrow, three otherwise.
std::vector<TvColumn> transferColumns(bool narrow) {
    const QString request = L::tr(QStringLiteral("Request"), QStringLiteral("الطلب"));
    const QString state = L::tr(QStringLiteral("State"), QStringLiteral("الحالة"));
    if (narrow) return {{request, 4}, {state, 5, true}};
    return {{request, 3}, {L::tr(QStringLiteral("Route"), QStringLiteral("المسار")), 4}, {state, 3, true}};
}

// Lays the drawing out now: its texts changed since it was last painted. Inner
// layouts go first: a cell's size is cached by the layout around it until the
// cell's own layout has run, so outer first would size each row like the row
// painted before it.
void layOutNow(QWidget* drawing) {
    // Every layout is invalidated before any is activated, so none answers with a size kept from
    // the previous row.
    const QList<QLayout*> layouts = drawing->findChildren<QLayout*>();
    for (QLayout* layout : layouts) layout->invalidate();
    for (auto layout = layouts.crbegin(); layout != layouts.crend(); ++layout) (*layout)->activate();
}

}  // namespace

QVariant TransferListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& shown = row(index.row());
    if (role == kKeyRole) return QStringLiteral("warehouse-transfer-") + QString::fromStdString(shown.id);
    if (role == Qt::DisplayRole) return QStringList{shown.number, shown.route, shown.day, shown.state}.join(QStringLiteral(", "));
    return {};
}

TransferRowDelegate::TransferRowDelegate(QObject* parent) : QAbstractItemDelegate(parent) { build(); }

TransferRowDelegate::~TransferRowDelegate() = default;

// The invalid index in sizeHintChanged stands for no single row: the height changes for all of
// them, between 64 and 76.
void TransferRowDelegate::setNarrow(bool narrow) {
    if (narrow == narrow_) return;
    narrow_ = narrow;
    build();
    emit sizeHintChanged(QModelIndex());
}

int TransferRowDelegate::rowHeight() const { return narrow_ ? kNarrowRow : kWideRow; }

// Replaces the whole drawing, since the two forms differ in their number of cells. The cell
// pointers are set anew along with it and must not be kept across a call.
void TransferRowDelegate::build() {
    request_ = new TwoLine(QString(), QString());
    // Null in the narrow form, where drawing() puts the route into the detail line of the request
    // cell instead.
    route_ = narrow_ ? nullptr : new TextView(QString(), TvTextStyle{.size = 14});
    if (route_) route_->setMaxLines(2);
    state_ = new StatusChip(QString(), TvTone::neutral);
    std::vector<QWidget*> cells{request_};
    if (route_) cells.push_back(route_);
    cells.push_back(state_);
    drawing_ = std::make_unique<TvTableRowView>(transferColumns(narrow_), TvTableRow{.cells = std::move(cells)}, rowHeight());
    // Never on screen, yet shown, so its cells take their sizes at once.
    drawing_->setAttribute(Qt::WA_DontShowOnScreen);
    drawing_->setAttribute(Qt::WA_TranslucentBackground);
    drawing_->setAttribute(Qt::WA_QuitOnClose, false);
    drawing_->show();
}

QSize TransferRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), rowHeight()};
}

// Returns the same widget each time, holding the row asked for last, so a result is good only
// until the next call. Null when the index belongs to another kind of model.
QWidget* TransferRowDelegate::drawing(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const TransferListModel*>(index.model());
    if (!model) return nullptr;
    const TransferListModel::Row& row = model->row(index.row());
    request_->setTitle(row.number);
    request_->setDetail(narrow_ ? row.route + kDot + row.day : row.day);
    if (route_) route_->setText(row.route);
    state_->setLabel(row.state);
    state_->setTone(row.tone);
    // The drawing is not a child of the view, so the reading direction has to be carried over from
    // the option.
    if (drawing_->layoutDirection() != option.direction) drawing_->setLayoutDirection(option.direction);
    drawing_->resize(option.rect.size());
    layOutNow(drawing_.get());
    return drawing_.get();
}

void TransferRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QWidget* drawn = drawing(option, index);
    if (!drawn) return;
    const QRect target = option.rect;
    const ToveraColors& colours = ToveraColors::of();
    // The static cast holds because drawing() returned null for any other model and paint has
    // already left in that case.
    if (static_cast<const TransferListModel*>(index.model())->row(index.row()).selected) {
        painter->fillRect(target, colours.softAccent);
        // QRect::right() is the last pixel inside the rectangle, hence the + 1: for a row from 0
        // with width 300 it is 299, the mark starts at 297 and covers 297 to 299.
        const int markX = option.direction == Qt::RightToLeft ? target.right() - kSelectionMark + 1 : target.left();
        painter->fillRect(QRect(markX, target.top(), kSelectionMark, target.height()), colours.brand);
    }
    // Through an image: a widget rendered straight onto another widget's painter lands off its place.
    const qreal ratio = painter->device()->devicePixelRatioF();
    // The image has device pixels, so a 300 by 64 row at ratio 2 needs 600 by 128. Setting the
    // ratio afterwards lets the drawing keep using logical sizes.
    QImage image(target.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    drawn->render(&image, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    painter->drawImage(target.topLeft(), image);
}

TransferListView::TransferListView(TransferListModel& model, QWidget* parent)
    : QWidget(parent), model_(model), delegate_(new TransferRowDelegate(this)), view_(new QListView(this)) {
    setObjectName(QStringLiteral("warehouse-transfers"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    view_->setObjectName(QStringLiteral("warehouse-transfers-view"));
    view_->setModel(&model_);
    view_->setItemDelegate(delegate_);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Holds because the delegate gives every row the same height; the list can then place rows
    // without asking for each size.
    view_->setUniformItemSizes(true);
    view_->setAutoFillBackground(false);
    view_->viewport()->setAutoFillBackground(false);
    connect(view_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (tappable_ && index.isValid()) emit tapped(model_.row(index.row()).id);
    });
    connect(view_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (tappable_ && index.isValid()) emit tapped(model_.row(index.row()).id);
    });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
    makeHeader();
    // The header's words and the rows' drawing follow the language.
    onLookChanged(this, [this] {
        makeHeader();
        view_->viewport()->update();
    });
}

// The header is made anew because its columns and words are fixed when it is constructed. It is
// placed by hand here, as no resize event need follow.
void TransferListView::makeHeader() {
    delete header_;
    header_ = new TvTable(transferColumns(delegate_->narrow()), {}, delegate_->rowHeight(), this);
    header_->show();
    header_->setGeometry(0, 0, width(), headerHeight(width()));
    updateGeometry();
}

void TransferListView::setNarrow(bool narrow) {
    if (narrow == delegate_->narrow()) return;
    // The delegate goes first: makeHeader reads the narrow state and row height from it.
    delegate_->setNarrow(narrow);
    makeHeader();
}

int TransferListView::headerHeight(int width) const {
    return header_->hasHeightForWidth() ? header_->heightForWidth(width) : header_->sizeHint().height();
}

// In a window 800 high the cap is 800 - 360 = 440, so three wide rows take 192 and ten, at 640,
// are cut to 440 and scroll. At 500 the difference is 140 and the cap stays at 240.
int TransferListView::heightForWidth(int width) const {
    const int cap = std::max(kRowsAtLeast, window()->height() - kAboveRows);
    return headerHeight(width) + std::min(cap, model_.rowCount() * delegate_->rowHeight());
}

QSize TransferListView::sizeHint() const { return {width(), heightForWidth(width())}; }

void TransferListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    const int top = headerHeight(width);
    header_->setGeometry(0, 0, width, top);
    // The list gets what the header leaves, never less than zero when the widget is lower than its
    // header.
    view_->setGeometry(0, top, width, std::max(0, event->size().height() - top));
}

}  // namespace tovera
