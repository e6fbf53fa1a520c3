/*
 * Shows one account's ledger as a filter bar above a panel that holds the lines, a pager and an
 * explanation. The controller keeps the state: the pickers and pager buttons call it, and its
 * changed signal runs refresh, which draws whatever page or failure it then holds. The arrange
 * function chooses between table and cards by window width and builds a new table for each switch,
 * after which the filters and the rows must be made again. LedgerRows turns a page into row data,
 * and the key it gives a line is how a tap finds the way back to that line's entry.
 */
#include "features/accounting/journal/ledger_screen.h"

#include <QBoxLayout>
#include <QCheckBox>

#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/branch_choices.h"
#include "features/accounting/common/breadcrumb.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/journal/chart_states.h"
#include "features/accounting/journal/journal_parts.h"
#include "features/accounting/reports/export_button.h"
#include "protocol/core/business_days.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// The wide columns stand in the same order as the cells that LedgerRows::rows fills, so a column
// added or moved here needs the same change there. The narrow pair has no headings and matches the
// two cells of a card: texts, then the amount.
std::vector<TvColumn> ledgerColumns(bool narrow) {
    if (narrow) return {{.flex = 3}, {.flex = 2, .numeric = true}};
    const auto column = [](const char* en, const char* ar, int flex, bool numeric = false) {
        return TvColumn{ToveraLanguage::tr(QString::fromUtf8(en), QString::fromUtf8(ar)), flex, numeric};
    };
    return {column("Date", "التاريخ", 2),    column("Entry", "القيد", 3),        column("What", "البيان", 7),
            column("Debit", "مدين", 3, true), column("Credit", "دائن", 3, true), column("Balance", "الرصيد", 3, true)};
}

// The pieces of one table or card row.
class LedgerRows {
public:
    // Keeps a reference to the controller and reads the language once, so an object serves one
    // redraw and must not outlive the controller. The refresh function makes a new one each time.
    LedgerRows(const LedgerController& controller, QString currency)
        : controller_(controller), currency_(std::move(currency)), arabic_(ToveraLanguage::isArabic()) {}

    // Gives one row per line between an opening and a closing row, hence the 2 added to the
    // reserve: 50 lines make 52 rows. A page without lines still shows both balances.
    std::vector<TvRowData> rows(const LedgerPage& page, bool narrow) const {
        const QString opening = ToveraLanguage::tr(QStringLiteral("Opening balance"), QStringLiteral("رصيد افتتاحي"));
        std::vector<TvRowData> rows;
        rows.reserve(page.lines.size() + 2);
        if (narrow) {
            rows.push_back(card(QStringLiteral("ledger-opening"), opening, formatBusinessDate(text(page.from), arabic_),
                                controller_.side(page.opening)));
            for (const LedgerLine& line : page.lines) {
                // The debit decides the side: a line with debit 0 and credit 25 reads as Credit
                // with 25, and any non-zero debit reads as Debit. These amounts do not go through
                // side(), which is used for balances only.
                const bool debit = accounting::units(text(line.debit)) != 0;
                const QString side = debit ? ToveraLanguage::tr(QStringLiteral("Debit"), QStringLiteral("مدين"))
                                           : ToveraLanguage::tr(QStringLiteral("Credit"), QStringLiteral("دائن"));
                // The entry number is isolated left to right so that its parts keep their order
                // inside an Arabic sentence.
                const QString detail = accounting::shortDay(text(line.entryDate)) + QStringLiteral(" · ") + ltrIsolate(text(line.number)) +
                                       QStringLiteral(" · ") + side + u' ' +
                                       accountingMoney(currency_, accountingAmount(text(debit ? line.debit : line.credit)), arabic_);
                TvRowData row = card(lineKey(line), controller_.what(line), detail, controller_.side(line.balance));
                // Set on the lines only, because the opening and closing cards stand for no entry
                // that could be opened.
                row.tappable = true;
                rows.push_back(std::move(row));
            }
            rows.push_back(card(QStringLiteral("ledger-closing"),
                                ToveraLanguage::tr(QStringLiteral("Closing balance"), QStringLiteral("الرصيد الختامي")),
                                formatBusinessDate(text(page.to), arabic_), controller_.side(page.closing)));
            return rows;
        }
        const TvTextStyle plain{.size = 14};
        const TvTextStyle strong{.size = 14, .weight = QFont::DemiBold};
        // The empty cells hold the places of the entry, debit and credit columns. Without them the
        // opening balance would move left, out of the balance column.
        rows.push_back({.key = QStringLiteral("ledger-opening"),
                        .cells = {cell(QStringLiteral("ledger-date"), accounting::shortDay(text(page.from)), plain), {},
                                  cell(QStringLiteral("ledger-what"), opening, plain), {}, {},
                                  money(QStringLiteral("ledger-balance"), controller_.side(page.opening), plain)}});
        for (const LedgerLine& line : page.lines) {
            TvRowCell number = cell(QStringLiteral("ledger-entry"), text(line.number), plain);
            // Taking the front is valid because cell() builds exactly one line with one part. The
            // number reads left to right in Arabic too.
            number.lines.front().parts.front().direction = Qt::LeftToRight;
            TvRowCell what = cell(QStringLiteral("ledger-what"), controller_.what(line), plain);
            what.lines.front().parts.front().maxLines = 2;
            rows.push_back({.key = lineKey(line),
                            .cells = {cell(QStringLiteral("ledger-date"), accounting::shortDay(text(line.entryDate)), plain),
                                      std::move(number), std::move(what), amount(QStringLiteral("ledger-debit"), line.debit),
                                      amount(QStringLiteral("ledger-credit"), line.credit),
                                      money(QStringLiteral("ledger-balance"), controller_.side(line.balance), plain)},
                            .tappable = true});
        }
        // The totals use money() and not amount(), so a period without debits shows a zero here
        // where a line would show a blank. Debit and credit totals are passed as they come; only
        // the closing balance is turned to the side the ledger shows.
        rows.push_back(
            {.key = QStringLiteral("ledger-closing"),
             .cells = {cell(QStringLiteral("ledger-date"), accounting::shortDay(text(page.to)), plain), {},
                       cell(QStringLiteral("ledger-what"),
                            ToveraLanguage::tr(QStringLiteral("Closing balance · period totals"),
                                               QStringLiteral("الرصيد الختامي · إجماليات الفترة")),
                            strong),
                       money(QStringLiteral("ledger-debit"), page.debit, strong),
                       money(QStringLiteral("ledger-credit"), page.credit, strong),
                       money(QStringLiteral("ledger-balance"), controller_.side(page.closing), strong)}});
        return rows;
    }

    // Joins the entry's number and the balance after the line: number JE-12 with balance 150.00
    // gives "ledger-line-JE-12-150.00". The balance is the raw one, before side(), so the key is
    // the same on either side of the ledger. It is static and public because LedgerScreen::tapped
    // builds the same key again to find the line.
    static QString lineKey(const LedgerLine& line) {
        return QStringLiteral("ledger-line-") + text(line.number) + u'-' + text(line.balance);
    }

private:
    static TvRowCell cell(const QString& key, const QString& shown, const TvTextStyle& style) {
        return {.lines = {{.parts = {TvCellPart::textOf(shown, style)}}}, .key = key};
    }

    // The reading direction is set by the language, since the shown text carries the currency as
    // well as the figure. Callers turn a balance with side() beforehand; nothing here changes a
    // sign.
    TvRowCell money(const QString& key, const std::string& amount, const TvTextStyle& style) const {
        const QString shown = accountingMoney(currency_, accountingAmount(text(amount)), arabic_);
        return {.lines = {{.parts = {TvCellPart::fittedOf(shown, style, arabic_ ? Qt::RightToLeft : Qt::LeftToRight)}}},
                .key = key,
                .trailing = true};
    }

    // A zero amount leaves its cell empty.
    TvRowCell amount(const QString& key, const std::string& value) const {
        if (accounting::units(text(value)) == 0) return {.key = key};
        return money(key, value, {.size = 14});
    }

    // Builds the two cells of the narrow layout: the name over a muted detail, each up to two
    // lines, and the amount beside them. The amount has to arrive already turned to the ledger's
    // side.
    TvRowData card(const QString& key, const QString& name, const QString& detail, const std::string& amount) const {
        TvRowCell texts{.lines = {{.parts = {TvCellPart::textOf(name, {.size = 15, .weight = QFont::DemiBold}, 2)}},
                                  {.parts = {TvCellPart::textOf(detail, {.size = 13, .color = &ToveraColors::mutedText}, 2)}}},
                        .key = QStringLiteral("ledger-what")};
        return {.key = key, .cells = {std::move(texts), money(QStringLiteral("ledger-balance"), amount, {.size = 15})}};
    }

    const LedgerController& controller_;
    QString currency_;
    bool arabic_;
};

}  // namespace

// The controller is a child of the screen, so Qt deletes it with the screen. The current day is
// read once, here, and handed to the controller for as long as the screen lives.
LedgerScreen::LedgerScreen(const AccountingScope& scope, AccountingLinks links, LedgerRoute route, QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      links_(std::move(links)),
      controller_(new LedgerController(scope, std::move(route), todayIso(), this)) {
    setObjectName(QStringLiteral("ledger-screen"));
    auto* bar = new QWidget;
    // This layout stays for the life of the screen, while rebuildFilters replaces the one widget
    // held in it.
    filters_ = new QVBoxLayout(bar);
    filters_->setContentsMargins(0, 0, 0, 16);

    tableRow_ = new QVBoxLayout;
    tableRow_->setContentsMargins(0, 0, 0, 0);
    // The range and the explanation start empty and get their words in refresh, once a page is
    // there.
    range_ = new TextView({}, {.size = 13, .color = &ToveraColors::mutedText});
    range_->setObjectName(QStringLiteral("ledger-range"));
    previous_ = smallTextButton(QStringLiteral("ledger-previous"), ToveraLanguage::tr(QStringLiteral("Previous"), QStringLiteral("السابق")),
                                [this] { controller_->previous(); });
    next_ = smallTextButton(QStringLiteral("ledger-next"), ToveraLanguage::tr(QStringLiteral("Next"), QStringLiteral("التالي")),
                            [this] { controller_->next(); });
    explanation_ = basisText({});
    explanation_->setObjectName(QStringLiteral("ledger-explanation"));
    auto* pager = new QHBoxLayout;
    pager->setSpacing(8);
    pager->addWidget(range_, 1);
    pager->addWidget(previous_);
    pager->addWidget(next_);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addLayout(tableRow_);
    column->addLayout(pager);
    column->addWidget(explanation_);
    auto* panel = new ToveraPanel(inner, EdgeInsets::all(16));
    panel->setObjectName(QStringLiteral("ledger-panel"));
    // Only the panel is wrapped in the load states. The filter bar is a separate child of the
    // page, so it stays in view while the body shows loading or a failure.
    body_ = new LoadStates(panel);

    auto* page = new AccountingPage(
        scope, {.title = ToveraLanguage::tr(QStringLiteral("General ledger"), QStringLiteral("دفتر الأستاذ العام")),
                .subtitle = ToveraLanguage::tr(QStringLiteral("Every line with a running balance · each line opens its entry"),
                                               QStringLiteral("كل سطر برصيد متراكم · كل سطر يفتح قيده")),
                .titleKey = QStringLiteral("ledger-title"),
                .children = {bar, body_}});
    page_ = page;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    connect(controller_, &LedgerController::changed, this, &LedgerScreen::refresh);
    // A change in the workspace rebuilds the bar alone, so that the branch picker and the export
    // follow it. The rows are redrawn when the controller reports a change of its own.
    connect(&scope_.workspace(), &AccountingWorkspace::changed, this, &LedgerScreen::rebuildFilters);
    // Has to come last, because it fills the layouts and uses the page, body and pager widgets
    // made above. As narrow_ is still empty, it differs from false and this first call does build
    // the table, so table_ is set once the constructor ends.
    arrange(false);
}

// The first load waits until the screen is shown. Qt sends this event at each showing, so start()
// is called again when the screen comes back.
void LedgerScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    controller_->start();
}

void LedgerScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Measures the whole window and not this widget, so a side menu does not count against the
    // width. At 599 the lines become cards; at 600 they are a table.
    arrange(window()->width() < 600);
}

// Does nothing while the layout stays the same, which keeps ordinary resizing cheap. The new value
// is stored before the rebuild because rebuildFilters and refresh both read it.
void LedgerScreen::arrange(bool narrow) {
    if (narrow_ == narrow) return;
    narrow_ = narrow;
    // Cards below 600 wide: a table of its own, for a table does not turn back from cards.
    auto* table = new TvRowsTable(ledgerColumns(narrow), 52);
    if (narrow) table->setCards({});
    connect(table, &TvRowsTable::rowTapped, this, &LedgerScreen::tapped);
    // The held widget goes in through a QWidget pointer, as table_ has a narrower type. The table_
    // pointer must be set to the new table before refresh runs, since refresh puts the rows into
    // it.
    QWidget* held = table_;
    rebuildPage(tableRow_, held, table);
    table_ = table;
    // Called outright because a change of width leaves the query as it was, so refresh alone would
    // keep the old bar.
    rebuildFilters();
    refresh();
}

// Makes the whole bar anew from the state in force, so the pickers show the controller's month and
// the workspace's branch without being updated one by one.
void LedgerScreen::rebuildFilters() {
    const bool narrow = narrow_.value_or(false);
    LedgerController* controller = controller_;
    auto* bar = new QWidget;
    auto* row = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* month = new PickField<std::string>(controller->month(), controller->monthChoices(),
                                             [controller](const std::string& picked) { controller->pickMonth(picked); },
                                             QStringLiteral("ledger-month"));
    using Branch = std::optional<std::string>;
    BranchChoices branches = branchChoices(scope_.workspace().session());
    auto* branch = new PickField<Branch>(scope_.workspace().branchId(), std::move(branches),
                                         [controller](const Branch& picked) { controller->pickBranch(picked); },
                                         QStringLiteral("ledger-branch"));
    auto* subs = new QCheckBox(ToveraLanguage::tr(QStringLiteral("With its sub-accounts"), QStringLiteral("مع حساباته الفرعية")));
    subs->setObjectName(QStringLiteral("ledger-subs"));
    // Set before the signal is connected; the other way round, showing the present state could
    // count as a change by the user and start a load.
    subs->setChecked(controller->includeSubAccounts());
    connect(subs, &QCheckBox::toggled, controller, &LedgerController::setIncludeSubAccounts);
    auto* exporting = new accounting::ExportButton(
        scope_, {.reportKey = QStringLiteral("ledger"), .query = controller->query().query(), .fileName = controller->exportTitle(),
                 .stretch = narrow});
    // Fixed widths suit the single wide row only. In the narrow layout the controls stand one
    // under another and the export stretches.
    if (!narrow) {
        month->setFixedWidth(240);
        branch->setFixedWidth(220);
    }
    row->addWidget(month);
    row->addWidget(branch);
    row->addWidget(subs);
    if (!narrow) row->addStretch(1);
    row->addWidget(exporting);
    rebuildPage(filters_, filterHeld_, bar);
    // Remembered so that refresh can tell whether the bar still fits the query, and leaves it
    // alone when only the page or the failure has changed.
    filtersShown_ = controller->query().query();
}

// A failure is looked at before the page, so figures from an earlier load are not shown as the
// answer to one that failed. With neither a failure nor a page, the body shows loading.
void LedgerScreen::refresh() {
    const LedgerController& controller = *controller_;
    // The export carries the filters it was made with.
    if (controller.query().query() != filtersShown_) rebuildFilters();
    const std::optional<LedgerPage>& page = controller.page();
    // Done before the failure check, so the title keeps the account's name when a later load fails
    // while a page is still held.
    if (page) {
        const QString label = text(page->accountLabel(ToveraLanguage::isArabic()));
        page_->setTitle(ToveraLanguage::tr(QStringLiteral("General ledger · "), QStringLiteral("دفتر الأستاذ العام · ")) + label);
    }
    if (const auto& failure = controller.failure()) {
        // The retry captures the controller pointer and not the local reference. The task is
        // dropped on purpose, as nothing here waits for the result.
        body_->showFailure(*failure, [controller = controller_] { static_cast<void>(controller->load()); });
        return;
    }
    if (!page) {
        body_->showLoading();
        return;
    }
    table_->setRows(LedgerRows(controller, scope_.workspace().currency()).rows(*page, narrow_.value_or(false)));
    const LedgerRange range = ledgerRange(*page);
    range_->setText(controller.rangeText());
    previous_->setEnabled(range.previous);
    next_->setEnabled(range.next);
    explanation_->setText(controller.explanation());
    body_->showContent();
}

// Looks the key up among the lines of the page now held. The opening and closing keys match no
// line, nor does a key from a page since replaced, so such a tap goes nowhere.
void LedgerScreen::tapped(const QString& rowKey) {
    const std::optional<LedgerPage>& page = controller_->page();
    if (!page) return;
    for (const LedgerLine& line : page->lines) {
        if (LedgerRows::lineKey(line) == rowKey) links_.navigate(QStringLiteral("/accounting/journal/") + text(line.entryId));
    }
}

}  // namespace tovera
