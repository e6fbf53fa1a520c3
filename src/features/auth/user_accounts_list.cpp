/*
 * Shows accounts in a scrolling list whose rows are painted from one off-screen set of widgets,
 * while the edit buttons are real widgets laid over them. Changes enter through the model's
 * setters, which signal a reset or changed rows; the delegate then drops its cached heights, and
 * the list updates its buttons and its own size. Measuring, painting and button placement share
 * the same drawing, so their geometry agrees, but it holds just one row at a time and must be
 * filled for a row before anything is read from it.
 */
#include "features/auth/user_accounts_list.h"

#include <QImage>
#include <QListView>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <numeric>

#include "features/auth/user_accounts_screen.h"
#include "ui/tovera_language.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"

namespace tovera {

namespace {

constexpr int kCellSpacing = 16;
constexpr int kTableRowMinimum = 56;
constexpr int kTableRowPadding = 8;
constexpr int kNarrowInset = 20;
constexpr int kNarrowPadding = 12;
// Left of the window's height above the rows: the page's heading and toolbar, the panel's title and the column header.
constexpr int kAboveRows = 360;
constexpr int kRowsAtLeast = 240;

// The numbers are flex weights, not percentages: they add up to 102. The header and the drawn rows
// both take their columns from here, which keeps them aligned.
std::vector<TvColumn> accountColumns() {
    return {{ToveraLanguage::tr(QStringLiteral("Name"), QStringLiteral("الاسم")), 22},
            {ToveraLanguage::tr(QStringLiteral("Sections"), QStringLiteral("الأقسام")), 36},
            {ToveraLanguage::tr(QStringLiteral("Branches"), QStringLiteral("الفروع")), 18},
            {ToveraLanguage::tr(QStringLiteral("State"), QStringLiteral("الحالة")), 12},
            {QString(), 14, true}};
}

struct AccountState {
    QString label;
    TvTone tone;
};

AccountState accountState(const UserAccount& account) {
    // Ownership is tested first, so an owner is labelled as such whatever the account's active
    // state.
    if (account.isOwner()) return {ToveraLanguage::tr(QStringLiteral("Owner"), QStringLiteral("المالك")), TvTone::info};
    if (account.active()) return {ToveraLanguage::tr(QStringLiteral("On"), QStringLiteral("مفعّل")), TvTone::ok};
    return {ToveraLanguage::tr(QStringLiteral("Turned off"), QStringLiteral("متوقف")), TvTone::warn};
}

// Decides whether a row is refreshed when accounts are read again. Anything newly drawn in a row
// has to be compared here as well, or the row keeps its old content.
bool sameAccount(const UserAccount& a, const UserAccount& b) {
    return a.id() == b.id() && a.username() == b.username() && a.displayName() == b.displayName() &&
           a.status() == b.status() && a.isOwner() == b.isOwner() && a.sections() == b.sections() &&
           a.branchIds() == b.branchIds();
}

bool sameBranches(const std::vector<OwnerBranch>& a, const std::vector<OwnerBranch>& b) {
    // The four-iterator form also reports lists of different length as different. Order counts
    // too.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const OwnerBranch& x, const OwnerBranch& y) { return x.id() == y.id() && x.name() == y.name(); });
}

// The x of a span laid out from the start edge, in the row's direction.
int visualX(int x, int spanWidth, int rowWidth, bool rightToLeft) { return rightToLeft ? rowWidth - x - spanWidth : x; }

}  // namespace

int UserAccountsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(accounts_.size());
}

QVariant UserAccountsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const UserAccount& shown = account(index.row());
    if (role == kKeyRole) return QStringLiteral("user-account-") + QString::fromStdString(shown.username());
    if (role == kEditableRole) return !busy_ && !shown.isOwner();
    if (role != Qt::DisplayRole) return {};
    QStringList words{QString::fromStdString(shown.displayName()), QString::fromStdString(shown.username()),
                      accountSections(shown), accountBranches(shown, branches_), accountState(shown).label};
    return words.join(QStringLiteral(", "));
}

// Searches row by row for the whole key, prefix included, and returns nothing when no row has it.
std::optional<int> UserAccountsModel::rowKeyed(const QString& key) const {
    for (int row = 0; row < rowCount(); ++row) {
        if (data(index(row), kKeyRole).toString() == key) return row;
    }
    return std::nullopt;
}

void UserAccountsModel::setAccounts(const std::vector<UserAccount>& accounts) {
    // Ids are compared pairwise in order. Going from ids 1, 2, 3 to 1, 3, 2 is a reset, as is an
    // added or removed account; the same three ids with a new name for 2 signal only the second
    // row.
    const bool sameRows = std::equal(accounts_.begin(), accounts_.end(), accounts.begin(), accounts.end(),
                                     [](const UserAccount& a, const UserAccount& b) { return a.id() == b.id(); });
    if (!sameRows) {
        beginResetModel();
        accounts_ = accounts;
        endResetModel();
        return;
    }
    // Both lists have the same length here, so one index serves both.
    for (std::size_t row = 0; row < accounts.size(); ++row) {
        if (sameAccount(accounts_[row], accounts[row])) continue;
        accounts_[row] = accounts[row];
        const QModelIndex changed = index(static_cast<int>(row));
        emit dataChanged(changed, changed);
    }
}

void UserAccountsModel::setBranches(std::vector<OwnerBranch> branches) {
    if (sameBranches(branches_, branches)) return;
    branches_ = std::move(branches);
    changedAll();
}

void UserAccountsModel::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    // The list reacts by setting the enabled state of its existing buttons again.
    changedAll({kEditableRole});
}

void UserAccountsModel::refreshWords() { changedAll(); }

void UserAccountsModel::changedAll(const QList<int>& roles) {
    // An empty model has no first or last index to signal. An empty role list tells Qt that any
    // role may have changed.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), roles);
}

// The parentless row widget is owned by the unique pointer and in turn owns the child widgets, so
// the raw pointers need no deletion. It is declared before them because they take it as their
// parent while being constructed.
UserAccountRowDrawing::UserAccountRowDrawing(bool table)
    : table_(table), row_(std::make_unique<QWidget>()),
      name_(new TextView(QString(), {.size = 15, .weight = QFont::DemiBold}, row_.get())),
      username_(new TextView(QString(), {.size = 13, .color = &ToveraColors::mutedText}, row_.get())),
      sections_(new TextView(QString(), {.size = 14, .color = table ? &ToveraColors::text : &ToveraColors::mutedText}, row_.get())),
      branches_(new TextView(QString(), {.size = 14}, row_.get())),
      state_(new StatusChip(QString(), TvTone::ok, false, row_.get())),
      edit_(new TvButton(tvButton(TvButtonKind::ghost), QString(), row_.get())) {
    // Rows are all as high, so every text but the sections, which size the rows, has a line limit.
    name_->setMaxLines(1);
    username_->setMaxLines(1);
    sections_->setMaxLines(0);
    branches_->setMaxLines(2);
    // The narrow layout gives the branches no place, so they must stay hidden there or they would
    // be painted wherever they happen to lie.
    branches_->setVisible(table);
    // Hidden explicitly before the row is shown, so showing the parent does not show it too. It
    // still answers size hints, and rendering skips it.
    edit_->hide();
    // Never on screen, yet shown, so its children take their sizes at once.
    row_->setAttribute(Qt::WA_DontShowOnScreen);
    row_->setAttribute(Qt::WA_TranslucentBackground);
    // The row counts as a shown window, and without this it could keep the application from
    // quitting once the last real window is closed.
    row_->setAttribute(Qt::WA_QuitOnClose, false);
    row_->show();
}

UserAccountRowDrawing::~UserAccountRowDrawing() = default;

void UserAccountRowDrawing::fill(const UserAccountsModel& model, int row) {
    const UserAccount& account = model.account(row);
    name_->setText(QString::fromStdString(account.displayName()));
    username_->setText(QString::fromStdString(account.username()));
    sections_->setText(accountSections(account));
    branches_->setText(accountBranches(account, model.branches()));
    const AccountState state = accountState(account);
    state_->setLabel(state.label);
    state_->setTone(state.tone);
    // Depends on the owner alone and not on the busy state, so the room for the button, and with
    // it the row height, does not change while the page is busy.
    editable_ = !account.isOwner();
    // The narrow divider is drawn at a row's top edge, so the first row has none.
    divided_ = !table_ && row > 0;
}

int UserAccountRowDrawing::rowHeight(const UserAccountsModel& model, int row, int width, Qt::LayoutDirection direction) {
    // A staff member's sections wrap to as many lines as they take; each row is as high as its own need.
    fill(model, row);
    // A height of 0 asks for the natural height, with no row size imposed.
    return layOut(width, 0, direction);
}

void UserAccountRowDrawing::arrange(const UserAccountsModel& model, int row, QSize size, Qt::LayoutDirection direction) {
    fill(model, row);
    layOut(size.width(), size.height(), direction);
}

int UserAccountRowDrawing::layOut(int width, int height, Qt::LayoutDirection direction) {
    if (row_->layoutDirection() != direction) row_->setLayoutDirection(direction);
    // Set at each layout so that the room reserved for the button follows the current language.
    edit_->setText(ToveraLanguage::tr(QStringLiteral("Change"), QStringLiteral("تعديل")));
    const bool rightToLeft = direction == Qt::RightToLeft;
    const int laid = table_ ? layOutTable(width, height, rightToLeft) : layOutNarrow(width, rightToLeft);
    row_->resize(width, std::max(height, laid));
    return laid;
}

int UserAccountRowDrawing::layOutTable(int width, int height, bool rightToLeft) {
    // The header's columns: 16 at each end and between columns, the rest shared by flex.
    const std::vector<TvColumn> columns = accountColumns();
    const int flexes = std::accumulate(columns.begin(), columns.end(), 0, [](int sum, const TvColumn& c) { return sum + c.flex; });
    // Five columns have six gaps of 16, which is 96. A width of 1116 leaves 1020 to share, or 10
    // per flex unit, giving columns of 220, 360, 180, 120 and 140.
    const int shared = std::max(0, width - kCellSpacing * (static_cast<int>(columns.size()) + 1));
    std::vector<std::pair<int, int>> spans;  // start x from the start edge, width
    int x = kCellSpacing;
    int flexBefore = 0;
    for (const TvColumn& column : columns) {
        // Both edges are computed from the running flex total instead of rounding each width by
        // itself. Rounding errors therefore do not add up, and the last column ends exactly at the
        // shared width.
        const int start = shared * flexBefore / flexes;
        flexBefore += column.flex;
        const int end = shared * flexBefore / flexes;
        spans.emplace_back(x + start, end - start);
        x += kCellSpacing;
    }
    const int nameWidth = spans[0].second;
    const int nameHeight = name_->heightForWidth(nameWidth) + 2 + username_->heightForWidth(nameWidth);
    const int sectionsHeight = sections_->heightForWidth(spans[1].second);
    const int branchesHeight = branches_->heightForWidth(spans[2].second);
    const QSize chip(std::min(state_->sizeHint().width(), spans[3].second), state_->sizeHint().height());
    const QSize button(std::min(edit_->sizeHint().width(), spans[4].second), edit_->sizeHint().height());
    const int needed = 2 * kTableRowPadding + std::max({nameHeight, sectionsHeight, branchesHeight, chip.height(), button.height()});
    // A tallest cell of 30 needs 46 with padding and is raised to the minimum of 56; one of 60
    // needs 76. A larger height passed in wins, so the cells are centred in the row the view
    // really gives.
    const int rowHeight = std::max({kTableRowMinimum, needed, height});
    const auto place = [&](QWidget* cell, std::size_t column, QSize size, bool atEnd = false) {
        const auto [start, span] = spans[column];
        // Positions are reckoned from the start edge and mirrored afterwards. In a row 600 wide, a
        // cell 100 wide at 16 stays at 16 left to right and lands at 600 - 16 - 100 = 484 right to
        // left.
        const int from = atEnd ? start + span - size.width() : start;
        cell->setGeometry(visualX(from, size.width(), width, rightToLeft), (rowHeight - size.height()) / 2, size.width(), size.height());
    };
    // The two names are centred as one block with 2 between them, which is why they do not go
    // through the helper that centres single cells.
    const int nameX = visualX(spans[0].first, nameWidth, width, rightToLeft);
    const int nameTop = (rowHeight - nameHeight) / 2;
    name_->setGeometry(nameX, nameTop, nameWidth, name_->heightForWidth(nameWidth));
    username_->setGeometry(nameX, nameTop + name_->height() + 2, nameWidth, username_->heightForWidth(nameWidth));
    place(sections_, 1, {spans[1].second, sectionsHeight});
    place(branches_, 2, {spans[2].second, branchesHeight});
    place(state_, 3, chip);
    place(edit_, 4, button, true);
    return rowHeight;
}

int UserAccountRowDrawing::layOutNarrow(int width, bool rightToLeft) {
    // The default QSize counts as empty, which below means no button: the owner's texts then get
    // the full width between the insets.
    const QSize button = editable_ ? edit_->sizeHint() : QSize();
    // With a width of 400 and a button 80 wide, the text gets 400 - 40 - 92 = 268. Right to left
    // it starts at 112, and the button takes 20 to 100, leaving the gap of 12.
    const int textWidth = std::max(0, width - 2 * kNarrowInset - (button.isEmpty() ? 0 : button.width() + 12));
    const int x = visualX(kNarrowInset, textWidth, width, rightToLeft);
    int y = kNarrowPadding;
    for (TextView* text : {name_, username_}) {
        const int height = text->heightForWidth(textWidth);
        text->setGeometry(x, y, textWidth, height);
        y += height + 2;
    }
    // The loop has already added 2 after the username, so the sections start 4 below it.
    y += 2;
    const int sectionsHeight = sections_->heightForWidth(textWidth);
    sections_->setGeometry(x, y, textWidth, sectionsHeight);
    y += sectionsHeight + 4;
    const QSize chip(std::min(state_->sizeHint().width(), textWidth), state_->sizeHint().height());
    state_->setGeometry(visualX(kNarrowInset, chip.width(), width, rightToLeft), y, chip.width(), chip.height());
    y += chip.height();
    if (!button.isEmpty()) {
        edit_->setGeometry(visualX(width - kNarrowInset - button.width(), button.width(), width, rightToLeft), kNarrowPadding,
                           button.width(), button.height());
    }
    return y + kNarrowPadding;
}

QRect UserAccountRowDrawing::editRect() const { return editable_ ? edit_->geometry() : QRect(); }

void UserAccountRowDrawing::paint(QPainter* painter, const QRect& target) const {
    const QColor line = ToveraColors::of().line;
    if (table_) {
        painter->fillRect(QRect(target.left(), target.bottom(), target.width(), 1), line);
    } else if (divided_) {
        painter->fillRect(QRect(target.left() + kNarrowInset, target.top(), target.width() - 2 * kNarrowInset, 1), line);
    }
    // Through an image: a widget rendered straight onto another widget's painter lands off its place.
    const qreal ratio = painter->device()->devicePixelRatioF();
    // The image is sized in device pixels: a 400 by 60 row at ratio 1.5 gets 600 by 90. Setting
    // the ratio on it lets the row render in logical coordinates and stay sharp.
    QImage image(target.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage has undefined contents, so it has to be cleared before the row is rendered into
    // it.
    image.fill(Qt::transparent);
    row_->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->drawImage(target.topLeft(), image);
}

UserAccountRowDelegate::UserAccountRowDelegate(UserAccountsModel& model, bool table, QObject* parent)
    : QAbstractItemDelegate(parent), model_(model), drawing_(table) {
    // New words may need another height: the language or the text size changed.
    onLookChanged(this, [this] { measured_.reset(); });
    // Other accounts may need another height; the view asks again.
    const auto remeasure = [this] {
        // Dropped before the signal, so that a view asking for sizes in answer measures afresh.
        measured_.reset();
        // Naming the first row is enough: the view answers this signal by laying out all its
        // items.
        if (model_.rowCount() > 0) emit sizeHintChanged(model_.index(0));
    };
    // These connections are made while the list is still constructing its members, ahead of the
    // list's own to the same model. The old heights are thus gone before the list asks for its new
    // height.
    connect(&model_, &QAbstractItemModel::modelReset, this, remeasure);
    connect(&model_, &QAbstractItemModel::dataChanged, this, remeasure);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, remeasure);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, remeasure);
}

const std::vector<int>& UserAccountRowDelegate::heights(int width, Qt::LayoutDirection direction) const {
    // One measurement of all rows is kept for one width and direction, so asking for each row's
    // size costs a single pass. The returned reference holds only until the cache is reset or
    // measured for another width or direction.
    if (!measured_ || measured_->width != width || measured_->direction != direction) {
        Measured measuring{width, direction, {}};
        for (int row = 0; row < model_.rowCount(); ++row) measuring.heights.push_back(drawing_.rowHeight(model_, row, width, direction));
        measured_ = std::move(measuring);
    }
    return measured_->heights;
}

int UserAccountRowDelegate::rowsHeight(int width, Qt::LayoutDirection direction) const {
    const std::vector<int>& all = heights(width, direction);
    return std::accumulate(all.begin(), all.end(), 0);
}

QSize UserAccountRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The viewport's width leaves out the vertical scroll bar, so the texts wrap to the space they
    // are really painted in.
    const int width = view ? view->viewport()->width() : option.rect.width();
    const std::vector<int>& all = heights(width, option.direction);
    const auto row = static_cast<std::size_t>(index.row());
    return {width, row < all.size() ? all[row] : 0};
}

void UserAccountRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Filled again for each paint, because the drawing may last have held another row or been used
    // for measuring.
    drawing_.arrange(model_, index.row(), option.rect.size(), option.direction);
    drawing_.paint(painter, option.rect);
}

// The view calls this for index widgets as well as editors, and that is how each button gets its
// place. The rectangle from the drawing is relative to the row, so it is moved by the row's
// corner.
void UserAccountRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    drawing_.arrange(model_, index.row(), option.rect.size(), option.direction);
    editor->setGeometry(drawing_.editRect().translated(option.rect.topLeft()));
}

UserAccountsList::UserAccountsList(UserAccountsModel& model, bool table, QWidget* parent)
    : QWidget(parent), model_(model), delegate_(new UserAccountRowDelegate(model, table, this)), view_(new QListView(this)) {
    setObjectName(QStringLiteral("user-accounts-list"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Stays null in the narrow form; the height and resize code test for that.
    if (table) header_ = new TvTable(accountColumns(), {}, kTableRowMinimum, this);
    view_->setObjectName(QStringLiteral("user-accounts-view"));
    view_->setModel(&model_);
    view_->setItemDelegate(delegate_);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->viewport()->setAutoFillBackground(false);
    view_->setAutoFillBackground(false);
    // After the view's own reset, which has dropped the old buttons.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        syncEditButtons(0, model_.rowCount() - 1);
        updateGeometry();
    });
    connect(&model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                syncEditButtons(first.row(), last.row());
                updateGeometry();
            });
    onLookChanged(this, [this] { updateGeometry(); });
    // Covers accounts already in the model when the list is built. For an empty model the last row
    // is -1 and the loop does not run.
    syncEditButtons(0, model_.rowCount() - 1);
}

void UserAccountsList::syncEditButtons(int first, int last) {
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model_.index(row);
        const UserAccount& account = model_.account(row);
        // The cast holds because this method alone sets index widgets on the view, and it sets
        // only TvButtons.
        auto* button = static_cast<TvButton*>(view_->indexWidget(index));
        if (account.isOwner()) {
            // An account can become the owner's without a reset; setting null removes its button.
            if (button != nullptr) view_->setIndexWidget(index, nullptr);
            continue;
        }
        if (button == nullptr) {
            button = new TvButton(tvButton(TvButtonKind::ghost), ToveraLanguage::tr(QStringLiteral("Change"), QStringLiteral("تعديل")));
            // The persistent index turns invalid when the model is reset, so a click from a button
            // of the old rows emits nothing instead of naming a wrong row.
            connect(button, &QPushButton::clicked, this, [this, at = QPersistentModelIndex(index)] {
                if (at.isValid()) emit editRequested(at.row());
            });
            view_->setIndexWidget(index, button);
        }
        // Renewed for kept buttons too, since the username can change while the id, and so the
        // row, stays the same.
        button->setObjectName(QStringLiteral("user-account-edit-") + QString::fromStdString(account.username()));
        button->setEnabled(index.data(UserAccountsModel::kEditableRole).toBool());
    }
}

int UserAccountsList::headerHeight(int width) const {
    if (header_ == nullptr) return 0;
    return header_->hasHeightForWidth() ? header_->heightForWidth(width) : header_->sizeHint().height();
}

// A window 900 high allows 540 of rows. One 500 high would leave 140, so the minimum of 240
// applies.
int UserAccountsList::rowsCap() const { return std::max(kRowsAtLeast, window()->height() - kAboveRows); }

int UserAccountsList::heightForWidth(int width) const {
    const int rows = delegate_->rowsHeight(width, layoutDirection());
    // The rows take their full height up to the cap; past it the view scrolls. With a cap of 540,
    // rows adding up to 300 ask for 300 and rows adding up to 2000 ask for 540.
    return headerHeight(width) + std::min(rowsCap(), rows);
}

QSize UserAccountsList::sizeHint() const {
    return {width(), heightForWidth(width())};
}

void UserAccountsList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    const int top = headerHeight(width);
    if (header_ != nullptr) header_->setGeometry(0, 0, width, top);
    // Clamped at zero for when the widget is shorter than its header.
    view_->setGeometry(0, top, width, std::max(0, event->size().height() - top));
    // The sections wrap to the width: the view measures the rows again.
    if (event->oldSize().width() != width) view_->doItemsLayout();
}

}  // namespace tovera
