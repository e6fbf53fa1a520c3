/*
 * Draws saved recall rows in a list view under a column header. New rows enter through the model's
 * setRows(), which signals either a reset or single changed rows; the view then asks the delegate
 * for sizes and painting, and the delegate fills a hidden row of real widgets and copies it onto
 * the view as an image. Header and hidden rows are built from the same columns and minimum height,
 * so they line up. The list's own height follows from the header, the row count and the delegate's
 * one shared row height.
 */
#include "features/recall/recall_issues_list.h"

#include <QBoxLayout>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

#include "features/auth/user_account_parts.h"
#include "features/recall/recall_screen.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

constexpr int kRowMinimum = 56;
// Left of the window's height above the rows: the page's heading, the panel's title and the column header.
constexpr int kAboveRows = 360;
constexpr int kRowsAtLeast = 240;

std::vector<TvColumn> recallColumns() {
    return {{ToveraLanguage::tr(QStringLiteral("Recall"), QStringLiteral("السحب")), 150},
            {ToveraLanguage::tr(QStringLiteral("Batch"), QStringLiteral("التشغيلة")), 200},
            {ToveraLanguage::tr(QStringLiteral("State"), QStringLiteral("الحالة")), 180, true}};
}

// The widget must have a layout. The layout's total knows nothing of the widget's own minimum
// height, so the larger of both is taken: a laid height of 40 with a minimum of 56 gives 56.
int laidHeight(QWidget* widget, int width) {
    QLayout* layout = widget->layout();
    const int laid = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    return std::max(laid, widget->minimumHeight());
}

}  // namespace

int RecallIssuesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant RecallIssuesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const RecallRow& shown = row(index.row());
    if (role == kKeyRole) return QStringLiteral("recall-row-") + QString::fromStdString(shown.id);
    if (role == kPickedRole) return shown.picked;
    if (role != Qt::DisplayRole) return {};
    QStringList words{shown.reason};
    if (shown.issuedAt) words << *shown.issuedAt;
    words << shown.batch << shown.chip;
    if (shown.state) words << *shown.state;
    return words.join(QStringLiteral(", "));
}

std::optional<int> RecallIssuesModel::rowKeyed(const QString& key) const {
    for (int n = 0; n < rowCount(); ++n) {
        if (data(index(n), kKeyRole).toString() == key) return n;
    }
    return std::nullopt;
}

// Compares ids in order and in number. With the same ids, rows are replaced in place and the view
// keeps its scroll position; an added, removed or moved issue resets the model, which also makes
// the list work out its height again.
void RecallIssuesModel::setRows(std::vector<RecallRow> rows) {
    const bool sameIssues = std::equal(rows_.begin(), rows_.end(), rows.begin(), rows.end(),
                                       [](const RecallRow& a, const RecallRow& b) { return a.id == b.id; });
    if (!sameIssues) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    for (std::size_t n = 0; n < rows.size(); ++n) {
        if (rows_[n] == rows[n]) continue;
        rows_[n] = std::move(rows[n]);
        const QModelIndex changed = index(static_cast<int>(n));
        emit dataChanged(changed, changed);
    }
}

// The cells of a table row, never on screen, drawn onto the view for each row.
struct RecallRowDelegate::Drawing {
    // The text views and the chip are placed in the row's cells and kept here as plain pointers,
    // to be filled again for each painting. The picked mark is fixed at construction, which is why
    // the delegate holds two drawings.
    explicit Drawing(bool picked)
        : reason(new TextView(QString(), {.size = 14, .weight = QFont::Bold})),
          issuedAt(new TextView(QString(), {.size = 12, .color = &ToveraColors::mutedText})),
          batch(new TextView(QString(), {.size = 14})),
          chip(new StatusChip(QString(), TvTone::warn)),
          state(new TextView(QString(), {.size = 12, .color = &ToveraColors::mutedText})) {
        reason->setMaxLines(1);
        issuedAt->setMaxLines(1);
        batch->setMaxLines(2);
        QWidget* stateCell = userColumn({chip, state}, 4);
        static_cast<QVBoxLayout*>(stateCell->layout())->setAlignment(chip, Qt::AlignTrailing);
        row = std::make_unique<TvTableRowView>(
            recallColumns(), TvTableRow{.cells = {userColumn({reason, issuedAt}, 2), batch, stateCell}, .selected = picked},
            kRowMinimum);
        // Shown but kept off the screen, so that its children count as visible for layout and
        // rendering. WA_QuitOnClose set to false keeps this hidden top-level window from holding
        // the application open.
        row->setAttribute(Qt::WA_DontShowOnScreen);
        row->setAttribute(Qt::WA_TranslucentBackground);
        row->setAttribute(Qt::WA_QuitOnClose, false);
        row->show();
    }

    // Each optional line is hidden as well as emptied, since the same widgets served another row
    // before and a hidden line takes no room in the layout.
    void fill(const RecallRow& shown) {
        reason->setText(shown.reason);
        issuedAt->setText(shown.issuedAt.value_or(QString()));
        issuedAt->setVisible(shown.issuedAt.has_value());
        batch->setText(shown.batch);
        chip->setLabel(shown.chip);
        chip->setTone(shown.tone);
        state->setText(shown.state.value_or(QString()));
        state->setVisible(shown.state.has_value());
    }

    // Every row is as high as one with each line it can have.
    int tallest(int width, Qt::LayoutDirection direction) {
        // One letter is enough for the one-line cells, and the line break forces the batch's two
        // permitted lines. The unknown state is used because it is the one whose full words differ
        // from its chip.
        fill({.reason = QStringLiteral("W"),
              .issuedAt = QStringLiteral("W"),
              .batch = QStringLiteral("W\nW"),
              .chip = ToveraLanguage::tr(recallChip("UNKNOWN")),
              .state = ToveraLanguage::tr(recallState("UNKNOWN"))});
        if (row->layoutDirection() != direction) row->setLayoutDirection(direction);
        return laidHeight(row.get(), width);
    }

    void paint(QPainter* painter, const QRect& target, Qt::LayoutDirection direction) {
        if (row->layoutDirection() != direction) row->setLayoutDirection(direction);
        row->resize(target.size());
        // The layout is redone at once, since the new words and size must be in place before
        // render() and not at a later event.
        row->layout()->invalidate();
        row->layout()->activate();
        // Through an image: a widget rendered straight onto another widget's painter lands off its place.
        const qreal ratio = painter->device()->devicePixelRatioF();
        // Sized in device pixels: a 600 by 60 row at ratio 2 needs a 1200 by 120 image, which the
        // ratio set next draws back at 600 by 60.
        QImage image(target.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        row->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        painter->drawImage(target.topLeft(), image);
    }

    TextView* reason;
    TextView* issuedAt;
    TextView* batch;
    StatusChip* chip;
    TextView* state;
    std::unique_ptr<TvTableRowView> row;
};

RecallRowDelegate::RecallRowDelegate(const RecallIssuesModel& model, QObject* parent)
    : QAbstractItemDelegate(parent),
      model_(model),
      plain_(std::make_unique<Drawing>(false)),
      picked_(std::make_unique<Drawing>(true)) {}

RecallRowDelegate::~RecallRowDelegate() = default;

// Measuring lays out a whole widget row, so the result is kept for the last width and direction
// and reused until either differs.
int RecallRowDelegate::rowHeight(int width, Qt::LayoutDirection direction) const {
    if (measuredAt_ != std::pair{width, direction}) {
        measured_ = plain_->tallest(width, direction);
        measuredAt_ = std::pair{width, direction};
    }
    return measured_;
}

QSize RecallRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    return {width, rowHeight(width, option.direction)};
}

void RecallRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const RecallRow& shown = model_.row(index.row());
    Drawing& drawing = shown.picked ? *picked_ : *plain_;
    drawing.fill(shown);
    drawing.paint(painter, option.rect, option.direction);
}

RecallIssuesList::RecallIssuesList(QWidget* parent)
    : QWidget(parent),
      delegate_(new RecallRowDelegate(model_, this)),
      header_(new TvTable(recallColumns(), {}, kRowMinimum, this)),
      view_(new QListView(this)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    view_->setObjectName(QStringLiteral("recall-rows"));
    view_->setModel(&model_);
    view_->setItemDelegate(delegate_);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lets the view take one size for all rows, which holds because rowHeight() does not depend on
    // the row.
    view_->setUniformItemSizes(true);
    view_->viewport()->setAutoFillBackground(false);
    view_->setAutoFillBackground(false);
    view_->viewport()->setCursor(Qt::PointingHandCursor);
    connect(view_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit tapped(model_.row(index.row()).id);
    });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
}

int RecallIssuesList::headerHeight(int width) const {
    return header_->hasHeightForWidth() ? header_->heightForWidth(width) : header_->sizeHint().height();
}

// The rows get at most the window's height less 360, and that limit does not fall below 240. In a
// window 900 high the limit is 540: five rows of 60 take 300, twenty take 540 and scroll. In one
// 500 high the limit is 240.
int RecallIssuesList::heightForWidth(int width) const {
    const int rows = model_.rowCount() * delegate_->rowHeight(width, layoutDirection());
    return headerHeight(width) + std::min(std::max(kRowsAtLeast, window()->height() - kAboveRows), rows);
}

QSize RecallIssuesList::sizeHint() const { return {width(), heightForWidth(width())}; }

void RecallIssuesList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    const int top = headerHeight(width);
    header_->setGeometry(0, 0, width, top);
    view_->setGeometry(0, top, width, std::max(0, event->size().height() - top));
}

}  // namespace tovera
