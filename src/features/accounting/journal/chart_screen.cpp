/*
 * Shows the account tree as table rows and turns presses on them into controller calls, navigation
 * or dialogs. Search text and open or close presses go to the ChartController, whose changed
 * signal runs refresh, and refresh rebuilds the rows from the controller's state. rows_ and the
 * table's rows are replaced together in the same order, since a pressed row is found again by its
 * index. Adding and archiving run as coroutines that wait for a dialog and then load the chart
 * again.
 */
#include "features/accounting/journal/chart_screen.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/journal/journal_api.h"
#include "features/accounting/journal/chart_controller.h"
#include "features/accounting/journal/chart_dialogs.h"
#include "features/accounting/journal/chart_states.h"
#include "features/accounting/journal/journal_parts.h"
#include "protocol/core/business_days.h"
#include "protocol/identity/user_identity.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

const QString kRowPrefix = QStringLiteral("chart-row-");

QString text(const std::string& value) { return QString::fromStdString(value); }

// The number of columns must match the cells chartRow makes: two when narrow, three when wide,
// where the middle one holds the archive button.
std::vector<TvColumn> chartColumns(bool narrow) {
    if (narrow) return {{.flex = 3}, {.flex = 2, .numeric = true}};
    return {{.flex = 10}, {.flex = 2}, {.flex = 3, .numeric = true}};
}

TvCellPart expander(const AccountNode& account, bool open) {
    TvButtonStyle style = smallTextStyle(TvTone::neutral);
    style.minimumWidth = 32;
    style.paddingStart = 0;
    style.paddingEnd = 0;
    style.fontSize = 18;
    // An account without children still gets a part of the same width, with no key and no sign, so
    // that its name lines up with those of its siblings that can open.
    if (account.children.empty()) return TvCellPart::buttonOf({}, {}, style, false);
    return TvCellPart::buttonOf(QStringLiteral("chart-open-") + text(account.id), open ? QStringLiteral("−") : QStringLiteral("+"),
                                style);
}

std::vector<TvCellPart> chips(const AccountNode& account) {
    std::vector<TvCellPart> parts;
    // Only from level 3 down does a built-in account carry the chip; a reserved account of level 1
    // or 2 shows none.
    if (account.reserved && account.level >= 3) {
        parts.push_back(TvCellPart::chipOf(
            ToveraLanguage::tr(QStringLiteral("Built in · cannot be removed"), QStringLiteral("مدمج · لا يُحذف")), TvTone::neutral));
    }
    if (account.archived) {
        parts.push_back(TvCellPart::chipOf(ToveraLanguage::tr(QStringLiteral("Archived"), QStringLiteral("مؤرشفة")), TvTone::warn));
    }
    return parts;
}

// Makes one table row from an account. The part keys carry the account's id after a prefix, and
// ChartScreen::pressed picks the action by that prefix, so the two must change together.
TvRowData chartRow(const ChartRow& row, bool narrow, bool mayArchive, const QString& currency) {
    const AccountNode& account = *row.account;
    const bool arabic = ToveraLanguage::isArabic();
    const TvTextStyle style{.size = 14, .weight = account.level == 1 ? QFont::DemiBold : QFont::Normal};
    // Long account names wrap onto a second line rather than being cut.
    TvCellPart label = TvCellPart::textOf(text(account.label(arabic)), style, 2);
    label.key = QStringLiteral("chart-name-") + text(account.id);
    label.stretch = narrow;
    // Level 1 is not indented, and the depth stops at 6. Level 3 gives depth 2, an inset of 56
    // when wide or 28 when narrow; level 9 is held at depth 6, so 168 or 84.
    const int depth = std::clamp(static_cast<int>(account.level) - 1, 0, 6);
    TvRowCell main{.key = QStringLiteral("chart-label-") + text(account.id), .inset = depth * (narrow ? 14 : 28)};
    TvCellLine first{.parts = {expander(account, row.open), label}};
    std::optional<TvCellPart> archive;
    if (mayArchive) {
        archive = TvCellPart::buttonOf(QStringLiteral("chart-archive-") + text(account.id),
                                       ToveraLanguage::tr(QStringLiteral("Archive"), QStringLiteral("أرشفة")),
                                       smallTextStyle(TvTone::error));
    }
    std::vector<TvCellPart> marks = chips(account);
    // A narrow row has no column for the button, so the chips and the button share a second line
    // that may wrap; with neither, the row stays at one line.
    if (narrow) {
        main.lines.push_back(std::move(first));
        if (archive) marks.push_back(*archive);
        if (!marks.empty()) main.lines.push_back({.parts = std::move(marks), .wrap = true});
    } else {
        // The chips join the name's line here, and must do so before that line is moved into the
        // cell.
        for (TvCellPart& mark : marks) first.parts.push_back(std::move(mark));
        main.lines.push_back(std::move(first));
    }
    const QString balance = accountingMoney(currency, accountingAmount(text(account.sideBalance())), arabic);
    // The direction follows the language and not the text, as an amount is mostly digits and says
    // little about its own direction.
    TvRowCell money{.lines = {{.parts = {TvCellPart::fittedOf(balance, style, arabic ? Qt::RightToLeft : Qt::LeftToRight)}}},
                    .key = QStringLiteral("chart-balance-") + text(account.id),
                    .trailing = true};
    TvRowData data{.key = kRowPrefix + text(account.id), .tappable = true};
    data.cells.push_back(std::move(main));
    if (!narrow) {
        // The cell is added even when there is no button; without it the balance would slide into
        // the middle column.
        TvRowCell slot;
        if (archive) slot.lines.push_back({.parts = {*archive}});
        data.cells.push_back(std::move(slot));
    }
    data.cells.push_back(std::move(money));
    return data;
}

}  // namespace

// Builds the widgets once; later changes of state or width only refill or rearrange them. The day
// is taken here and given to the controller, so it does not move on while the screen stays open.
// `links` is moved from in the initialiser list, so the body must use links_.
ChartScreen::ChartScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(std::move(links)), controller_(new ChartController(scope, todayIso(), this)) {
    setObjectName(QStringLiteral("chart-screen"));
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("chart-search"));
    search_->setPlaceholderText(ToveraLanguage::tr(QStringLiteral("Search name or code"), QStringLiteral("ابحث بالاسم أو الكود")));
    search_->setMinimumHeight(48);
    wordsDirection(search_);
    add_ = new TvButton(actionStyle(TvButtonKind::primary, 48), ToveraLanguage::tr(QStringLiteral("Add account"), QStringLiteral("أضف حسابًا")));
    add_->setObjectName(QStringLiteral("chart-add"));
    auto* bar = new QWidget;
    bar_ = new QBoxLayout(QBoxLayout::LeftToRight, bar);
    bar_->setContentsMargins(0, 0, 0, 16);
    bar_->setSpacing(12);

    heading_ = new PanelHeading({});
    rule_ = noteText({}, QStringLiteral("chart-archive-rule"));
    table_ = new TvRowsTable(chartColumns(false), 36);
    table_->header()->hide();
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(heading_);
    column->addWidget(rule_);
    column->addWidget(table_);
    auto* panel = new ToveraPanel(inner, EdgeInsets::all(20));
    panel->setObjectName(QStringLiteral("chart-panel"));
    body_ = new LoadStates(panel);

    std::vector<QWidget*> children{new JournalTabs(true, links_), bar, body_};
    auto* page = new AccountingPage(
        scope, {.title = ToveraLanguage::tr(QStringLiteral("Chart of accounts"), QStringLiteral("دليل الحسابات")),
                .permissions = {"setup"},
                .subtitle = ToveraLanguage::tr(
                    QStringLiteral("The built-in pharmacy chart. Add sub-accounts for a branch; built-in ones cannot be removed."),
                    QStringLiteral("دليل الصيدلية المدمج. أضف حسابات فرعية لفرع؛ لا يمكن إزالة الحسابات المدمجة.")),
                .titleKey = QStringLiteral("chart-title"),
                .children = std::move(children)});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    connect(search_, &QLineEdit::textChanged, controller_, &ChartController::setSearch);
    // A QCoro task starts at once and runs on after its handle is dropped, so the task need not be
    // kept.
    connect(add_, &QPushButton::clicked, this, [this] { static_cast<void>(add()); });
    connect(table_, &TvRowsTable::partPressed, this, &ChartScreen::pressed);
    connect(table_, &TvRowsTable::rowTapped, this, &ChartScreen::tapped);
    connect(controller_, &ChartController::changed, this, &ChartScreen::refresh);
    // narrow_ is still empty and so equals neither layout: this call gets past the early return in
    // arrange and puts the search field and the button into the bar for the first time.
    arrange(false);
    refresh();
}

// Qt sends this event each time the screen becomes visible, so start is called again when the page
// comes back, not just the first time.
void ChartScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    controller_->start();
}

void ChartScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The window's width decides, not this widget's own: 599 is narrow, 600 is wide.
    arrange(window()->width() < 600);
}

// Switches between the narrow and the wide layout. The early return keeps a resize that stays on
// the same side of the limit from rebuilding the bar and the rows.
void ChartScreen::arrange(bool narrow) {
    if (narrow_ == narrow) return;
    // Deleting what takeAt returns frees only the layout items and the stretch; the search field
    // and the button live on and are added again below.
    narrow_ = narrow;
    while (bar_->count() > 0) delete bar_->takeAt(0);
    bar_->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (narrow) {
        // The wide layout's setFixedWidth sets both the minimum and the maximum to 320, so both
        // have to be lifted before the field can fill the bar.
        search_->setMinimumWidth(0);
        search_->setMaximumWidth(QWIDGETSIZE_MAX);
        bar_->addWidget(search_);
        bar_->addWidget(add_, 0, Qt::AlignLeading);
    } else {
        search_->setFixedWidth(320);
        bar_->addWidget(search_);
        bar_->addStretch(1);
        bar_->addWidget(add_);
    }
    // Rows have a different number of cells in each layout, so new columns need the refresh that
    // follows.
    table_->setColumns(chartColumns(narrow));
    refresh();
}

// Brings the widgets in line with the controller. A failure comes first, even when roots are held
// from before, then the spinner while there are none, then the content. The add button is set
// before these returns, so it is right in all three states.
void ChartScreen::refresh() {
    const ChartController& controller = *controller_;
    add_->setVisible(controller.mayAdd());
    if (const auto& failure = controller.failure()) {
        body_->showFailure(*failure, [controller = controller_] { static_cast<void>(controller->load()); });
        return;
    }
    if (!controller.roots()) {
        body_->showLoading();
        return;
    }
    heading_->setTitle(controller.heading());
    heading_->setSubtitle(controller.subtitle());
    rule_->setText(controller.archiveRule());
    // These rows hold pointers to accounts they do not own. They are kept for accountOf and must
    // be the very rows the table is given below, one for one.
    rows_ = controller.rows();
    const QString currency = scope_.workspace().currency();
    std::vector<TvRowData> rows;
    rows.reserve(rows_.size());
    for (const ChartRow& row : rows_) {
        rows.push_back(chartRow(row, narrow_.value_or(false), controller.mayArchive(*row.account), currency));
    }
    table_->setRows(std::move(rows));
    body_->showContent();
}

// Finds the account by the row's index: if the key belongs to the table's third row, the model
// gives 2 and the answer is rows_[2].account. An unknown key, or an index past the end of rows_,
// gives null, which the callers ignore.
const AccountNode* ChartScreen::accountOf(const QString& rowKey) const {
    const std::optional<int> at = table_->model().rowKeyed(rowKey);
    if (!at || *at >= static_cast<int>(rows_.size())) return nullptr;
    return rows_[static_cast<std::size_t>(*at)].account;
}

// The row key tells which account is meant and the part key which action; a part with neither
// prefix does nothing.
void ChartScreen::pressed(const QString& rowKey, const QString& partKey) {
    const AccountNode* account = accountOf(rowKey);
    if (!account) return;
    if (partKey.startsWith(QStringLiteral("chart-open-"))) controller_->toggle(account->id);
    if (partKey.startsWith(QStringLiteral("chart-archive-"))) static_cast<void>(archive(*account));
}

void ChartScreen::tapped(const QString& rowKey) {
    const AccountNode* account = accountOf(rowKey);
    if (!account) return;
    // The controller decides what a tap means; the screen navigates only when it gets a path back.
    if (const std::optional<QString> path = controller_->tap(*account)) links_.navigate(*path);
}

// Takes the account by value, as the coroutine is suspended while the dialog is open and a load in
// that time may replace the tree the row pointed into.
QCoro::Task<void> ChartScreen::archive(AccountNode account) {
    // The screen may be closed while the dialog waits. The QPointer turns null when the controller
    // is destroyed, so a late reload does nothing, and after the co_await no member is touched,
    // only locals.
    QPointer<ChartController> controller(controller_);
    const auto reload = [controller] {
        if (controller) static_cast<void>(controller->load());
    };
    QCoro::Task<bool> asking = askArchive(this, scope_, std::move(account), reload);
    if (co_await std::move(asking)) reload();
}

QCoro::Task<void> ChartScreen::add() {
    // Without a loaded tree there is nothing to offer as a parent, so the press is ignored.
    // `roots` refers into the controller and is not read after the co_await.
    const auto& roots = controller_->roots();
    if (!roots) co_return;
    QPointer<ChartController> controller(controller_);
    const auto reload = [controller] {
        if (controller) static_cast<void>(controller->load());
    };
    QCoro::Task<bool> asking = askAddAccount(this, scope_, *roots, scope_.workspace().session().branches(), reload);
    if (co_await std::move(asking)) reload();
}

}  // namespace tovera
