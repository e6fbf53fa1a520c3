/*
 * Draws the accounting home from the controller's last answer: month and branch pickers, four
 * figure tiles, the money panel beside the attention list, the card of what others owe, and the
 * coming payments. The page is built anew for a new revision, for a change in the owe check, or
 * when the window crosses the phone width. Smaller width changes are handled inside the body,
 * which moves its existing widgets. The helpers build single parts, and content() puts them
 * together or returns a failure panel or a spinner in their place. Picking a month or a branch
 * goes to the controller, whose next answer leads back to a redraw.
 */
#include "features/accounting/home/home_screen.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPointer>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/breadcrumb.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/state_panels.h"
#include "features/accounting/home/attention_list.h"
#include "features/accounting/home/home_basis.h"
#include "features/accounting/home/home_controller.h"
#include "features/accounting/home/owe_card.h"
#include "protocol/accounting/home.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/filled_box.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }
bool arabic() { return ToveraLanguage::isArabic(); }
// Stands in for an amount that is absent, which is not the same as an amount of zero.
QString notShown() { return ToveraLanguage::tr(QStringLiteral("Not shown"), QStringLiteral("غير معروض")); }

TextView* hiddenFigure(qreal size, QFont::Weight weight) {
    auto* view = new TextView(notShown(), {.size = size, .weight = weight, .color = &ToveraColors::mutedText});
    // The tiles and money rows share this one name, so it marks a hidden amount but doesn't tell
    // which.
    view->setObjectName(QStringLiteral("figure-hidden"));
    return view;
}

// Whichever widget is returned has to be a TextView, because figureTile casts the result to one.
// The hidden text takes over size and weight but not the colour, so a green or red tone doesn't
// show on it.
QWidget* amountOrHidden(const std::optional<std::string>& amount, const QString& currency, const TvTextStyle& style) {
    if (!amount) return hiddenFigure(style.size, style.weight);
    return new MoneyText(text(*amount), currency, style);
}

QWidget* figureTile(const QString& key, const AccountingFigure& figure, const QString& label, const QString& basis,
                    const QString& currency, std::optional<TvTone> tone, bool narrow) {
    // The smaller size in a narrow window leaves the amount more room, as it is kept to one line
    // and cut when too long.
    TvTextStyle style{.size = narrow ? 18.0 : 22.0, .weight = QFont::Bold};
    // Other tones, and none, leave the style's own colour.
    if (tone == TvTone::ok) style.color = &ToveraColors::green;
    if (tone == TvTone::error) style.color = &ToveraColors::red;
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QWidget* amount = amountOrHidden(figure.amount, currency, style);
    // One line, cut rather than wrapped between the code and the digits.
    static_cast<TextView*>(amount)->setMaxLines(1);
    column->addWidget(amount);
    column->addWidget(new TextView(label, {.size = 13, .color = &ToveraColors::mutedText}));
    column->addWidget(basisText(basis));
    // Takes up the spare height, so tiles with explanations of different length still start their
    // amounts at the top.
    column->addStretch(1);
    auto* tile = new ToveraPanel(inner, EdgeInsets::all(18));
    tile->setObjectName(key);
    return tile;
}

QWidget* rule() {
    auto* line = new FilledBox(&ToveraColors::line, 0);
    line->setFixedHeight(1);
    return line;
}

// Each row brings its own line above it, so the caller needs no separators. The strong form is for
// the total and makes both name and amount bold.
QWidget* moneyRow(const QString& key, const QString& name, const std::optional<std::string>& amount,
                  const QString& basis, const QString& currency, bool strong) {
    auto* row = new QWidget;
    row->setObjectName(key);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(rule());
    auto* line = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextView(name, {.size = 15, .weight = strong ? QFont::Bold : QFont::DemiBold}));
    // An empty explanation gets no widget, which would otherwise still take up spacing.
    if (!basis.isEmpty()) texts->addWidget(basisText(basis));
    // The texts take the spare width, while the amount keeps the width it asks for at the end of
    // the row.
    line->addLayout(texts, 1);
    QWidget* figure = amountOrHidden(amount, currency, {.size = 15, .weight = strong ? QFont::Bold : QFont::Normal});
    // Keeps the amount level with the name when the explanation below the name runs over several
    // lines.
    line->addWidget(figure, 0, Qt::AlignTop);
    column->addLayout(line);
    return row;
}

QWidget* moneyPanel(const AccountingHome& home, const HomeBasis& basis, const QString& currency) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The accounts keep the order of the answer; payments in transit and the total follow them, so
    // with no accounts those two rows remain.
    for (const HomeMoneyAccount& account : home.money.accounts) {
        // An account without an Arabic name shows its other name on the Arabic page, not an empty
        // row.
        const bool arabic = ToveraLanguage::isArabic() && !account.nameAr.empty();
        column->addWidget(moneyRow(QStringLiteral("money-") + text(account.id), text(arabic ? account.nameAr : account.name),
                                   account.balance,
                                   basis.account(account), currency, false));
    }
    column->addWidget(moneyRow(QStringLiteral("money-in-transit"),
                               ToveraLanguage::tr(QStringLiteral("Payments in transit (card, InstaPay, wallets)"),
                                                  QStringLiteral("مدفوعات في الطريق (بطاقات، إنستاباي، محافظ)")),
                               home.money.inTransit.amount, basis.inTransit(), currency, false));
    column->addWidget(moneyRow(QStringLiteral("money-total"), ToveraLanguage::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")),
                               home.money.total.amount, basis.total(), currency, true));
    // Keeps the rows together at the top when the attention list beside the panel is the taller
    // one.
    column->addStretch(1);
    const QString asOf = formatBusinessDate(text(home.money.asOf), arabic());
    auto* panel = new TitledPanel({.title = ToveraLanguage::tr(QStringLiteral("Money we hold"), QStringLiteral("الأموال لدينا")),
                                   .subtitle = ToveraLanguage::tr(QStringLiteral("Today ") + asOf, QStringLiteral("اليوم ") + asOf),
                                   .child = body});
    panel->setObjectName(QStringLiteral("home-money"));
    return panel;
}

// One line of "Coming up": the title and value side by side from 600 wide, else stacked.
class ComingLine : public QWidget {
public:
    ComingLine(const QString& key, const QString& title, const QString& value, const QString& basis) {
        setObjectName(key);
        title_ = new TextView(title, {.size = 14, .color = &ToveraColors::mutedText});
        auto* shown = new TextView(value, {.size = 14, .weight = QFont::DemiBold});
        shown->setObjectName(key + QStringLiteral("-value"));
        // Starts side by side only until the first resizeEvent, which sets the direction from the
        // real width.
        row_ = new QBoxLayout(QBoxLayout::LeftToRight);
        row_->setSpacing(12);
        row_->addWidget(title_);
        row_->addWidget(shown, 1);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addLayout(row_);
        if (!basis.isEmpty()) column->addWidget(basisText(basis));
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Measures the line itself, not the window: at 600 the texts stand side by side, at 599
        // they are stacked.
        const bool side = width() >= 600;
        row_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // The same fixed width in each line makes the values start at one edge. A fixed width sets
        // both minimum and maximum, so the stacked form has to release both, or the title would
        // stay 260 wide.
        if (side) title_->setFixedWidth(260);
        else title_->setMaximumWidth(QWIDGETSIZE_MAX), title_->setMinimumWidth(0);
    }

private:
    TextView* title_;
    QBoxLayout* row_;
};

QString dueValue(const std::optional<std::string>& amount, const std::optional<HomeDue>& due, const QString& currency) {
    // A hidden amount doesn't hide the date: the text can read "Not shown · due" followed by the
    // day.
    QString value = amount ? accountingMoney(currency, text(*amount), arabic()) : notShown();
    if (due && due->dueOn) {
        const QString on = formatBusinessDate(text(*due->dueOn), arabic());
        value += ToveraLanguage::tr(QStringLiteral(" · due ") + on, QStringLiteral(" · مستحق ") + on);
    }
    return value;
}

QWidget* comingUp(const AccountingHome& home, const HomeBasis& basis, const QString& currency) {
    const HomeComingUp& coming = home.comingUp;
    const auto day = [](const std::string& date) { return formatBusinessDate(text(date), arabic()); };
    const QString billsWindow = day(coming.billsDue.from) + QStringLiteral(" – ") + day(coming.billsDue.to);
    const std::int64_t count = coming.billsDue.count;
    // One bill has its own words in both languages; zero takes the counted form, as in "0 bills".
    const QString bills = ToveraLanguage::tr(count == 1 ? QStringLiteral("1 bill") : QStringLiteral("%1 bills").arg(count),
                                             count == 1 ? QStringLiteral("فاتورة واحدة") : QStringLiteral("%1 فواتير").arg(count));
    const QString vatMonth = formatMonthYear(text(coming.vatReturn.month), arabic());
    const QString withholdingWindow = day(coming.withholding.from) + QStringLiteral(" – ") + day(coming.withholding.to);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // The total and count of the bills are shown as they come, without a hidden case, unlike the
    // two lines below, which go through dueValue.
    column->addWidget(new ComingLine(
        QStringLiteral("coming-bills"),
        ToveraLanguage::tr(QStringLiteral("Bills due ") + billsWindow, QStringLiteral("فواتير تستحق ") + billsWindow),
        accountingMoney(currency, text(coming.billsDue.total), arabic()) + QStringLiteral(" · ") + bills, basis.bills()));
    // The value and the explanation are worked out apart from the same record, so a return without
    // an amount still gets its reason from basis.vat().
    column->addWidget(new ComingLine(
        QStringLiteral("coming-vat"),
        ToveraLanguage::tr(QStringLiteral("VAT return · ") + vatMonth, QStringLiteral("إقرار ض.ق.م · ") + vatMonth),
        dueValue(coming.vatReturn.netDue, coming.vatReturn.due, currency), basis.vat()));
    column->addWidget(new ComingLine(QStringLiteral("coming-withholding"),
                                     ToveraLanguage::tr(QStringLiteral("Withholding · ") + withholdingWindow,
                                                        QStringLiteral("الخصم تحت حساب الضريبة · ") + withholdingWindow),
                                     dueValue(coming.withholding.withheld, coming.withholding.due, currency),
                                     basis.withholding()));
    auto* panel = new TitledPanel({.title = ToveraLanguage::tr(QStringLiteral("Coming up"), QStringLiteral("قريبًا")), .child = body});
    panel->setObjectName(QStringLiteral("home-coming-up"));
    return panel;
}

// The body of an answer, laid out by its width: the tiles in one row from 900,
// two to a row below; the money panel beside the attention list from 900, after it below.
class HomeBody : public QWidget {
public:
    HomeBody(std::vector<QWidget*> tiles, QWidget* money, QWidget* attention, std::vector<QWidget*> rest)
        : tiles_(std::move(tiles)), grid_(new QGridLayout), pair_(new QBoxLayout(QBoxLayout::LeftToRight)) {
        grid_->setSpacing(16);
        pair_->setSpacing(16);
        // The stretches share the width three to two: in a body 1016 wide, less the spacing of 16,
        // the money panel gets about 600 and the attention list about 400.
        pair_->addWidget(money, 3);
        pair_->addWidget(attention, 2);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addLayout(grid_);
        column->addLayout(pair_);
        for (QWidget* part : rest) column->addWidget(part);
        // Puts the tiles in the grid before the first resize; this call goes through because no
        // arrangement has been recorded yet.
        place(false);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Goes by the body's own width, so margins around the page count against the 900, while
        // the pickers go by the window.
        place(width() >= 900);
    }

private:
    void place(bool wide) {
        // Resizing calls this again and again; the widgets are moved only when the limit of 900 is
        // crossed.
        if (wide_ == wide) return;
        wide_ = wide;
        // The tiles leave their old cells first, since adding a widget again doesn't take it out
        // of the cell it had.
        for (QWidget* tile : tiles_) grid_->removeWidget(tile);
        for (int at = 0; at < static_cast<int>(tiles_.size()); ++at) {
            // The fourth tile, at index 3, goes to row 0 and column 3 when wide, and to row 1 and
            // column 1 when narrow.
            grid_->addWidget(tiles_[static_cast<std::size_t>(at)], wide ? 0 : at / 2, wide ? at : at % 2);
        }
        // The grid keeps its four columns after the tiles have left the last two. Their stretch
        // must drop to 0, or they would hold half of a narrow body empty.
        for (int at = 0; at < 4; ++at) grid_->setColumnStretch(at, wide || at < 2 ? 1 : 0);
        // Narrow, the attention list comes first.
        pair_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::BottomToTop);
    }

    std::vector<QWidget*> tiles_;
    QGridLayout* grid_;
    QBoxLayout* pair_;
    // Empty until the first place(), so that either arrangement counts as a change then.
    std::optional<bool> wide_;
};

// Picks the entry a picker opens with: the choice equal to the value, else the first one, and none
// only when there are no choices. T may itself be an optional, as for branches, where an inner
// none is a real choice and differs from having no value at all.
template <class T>
std::optional<T> shownChoice(const std::optional<T>& value, const std::vector<std::pair<T, QString>>& choices) {
    for (const auto& [choice, label] : choices) {
        if (value && choice == *value) return choice;
    }
    if (choices.empty()) return std::nullopt;
    return choices.front().first;
}

}  // namespace

AccountingHomeScreen::AccountingHomeScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(std::move(links)), controller_(new HomeController(scope, this)),
      owe_(new OweCheck(scope, this)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("accounting-home"));
    layout_->setContentsMargins(0, 0, 0, 0);
    // The controller's signal passes through the revision check in refresh(). The owe check
    // doesn't raise that revision, so its signal has to call rebuild() directly.
    connect(controller_, &HomeController::changed, this, [this] { refresh(); });
    connect(owe_, &OweCheck::changed, this, [this] { rebuild(); });
    // Nothing is drawn yet, so this always builds the first page, which is the spinner; loading
    // starts when the widget is shown.
    refresh();
}

// Compares the window's width with the form last drawn: going from 610 to 590 rebuilds the page,
// going on to 580 doesn't.
void AccountingHomeScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The filter bar stacks its pickers in a phone-wide window.
    if (drawn_ && drawn_->second != (window()->width() < 600)) rebuild();
}

void AccountingHomeScreen::refresh() {
    // A signal without a new revision would build the same page again and replace pickers that may
    // be in use.
    if (drawn_ && drawn_->first == controller_->revision()) return;
    rebuild();
}

void AccountingHomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    controller_->start();
}

void AccountingHomeScreen::rebuild() {
    // Brought up to date before content() runs, because the owe card built there reads from owe_.
    // A change signalled by owe_ leads back here, and update() is then called again with the day
    // and amount of the answer held.
    if (const auto& home = controller_->home(); home && home->customersAndCompaniesOwe) {
        owe_->update(home->today, home->customersAndCompaniesOwe->amount);
    }
    // The 600 here, in resizeEvent() and in content() must stay the same number, or the page would
    // be drawn in one form and recorded as the other.
    drawn_ = std::pair(controller_->revision(), window()->width() < 600);
    auto* page = new AccountingPage(scope_, {.title = ToveraLanguage::tr(QStringLiteral("Accounting home"), QStringLiteral("رئيسية المحاسبة")),
                                             .subtitle = controller_->subtitle(),
                                             .titleKey = QStringLiteral("accounting-home-title"),
                                             .children = {content()}});
    rebuildPage(layout_, held_, page);
}

QWidget* AccountingHomeScreen::content() {
    HomeController* controller = controller_;
    // A retry goes straight to load(), as start() does nothing after its first call.
    if (const auto& failure = controller->failure()) {
        return accountingFailurePanel(*failure, [controller] { static_cast<void>(controller->load()); });
    }
    const std::optional<AccountingHome>& answer = controller->home();
    // Holds before the first answer and again while a failed load is retried, since a failure
    // drops the answer. A reload after a good answer doesn't come here and keeps the figures up.
    if (!answer) {
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 48, 0, 48);
        column->addWidget(new TvSpinner, 0, Qt::AlignHCenter);
        return holder;
    }
    const AccountingHome& home = *answer;
    const QString currency = scope_.workspace().currency();
    // Refers to the answer held by the controller. It is used up within this call: the widgets
    // receive finished texts, not the object.
    const HomeBasis basis(home, arabic());
    const bool narrow = window()->width() < 600;

    auto* bar = new QWidget;
    auto* barRow = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(12);
    const HomeController::MonthChoices months = controller->monthChoices();
    // Set from the month of the answer, not from the picked one, so the picker always names the
    // month the figures belong to, or the first choice if that month isn't offered.
    auto* month = new PickField<std::string>(shownChoice(std::optional(home.month), months), months,
                                             [controller](const std::string& picked) { controller->pickMonth(picked); },
                                             QStringLiteral("accounting-home-month"));
    using Branch = std::optional<std::string>;
    const HomeController::BranchChoices branches = controller->branchChoices();
    // The workspace's branch is wrapped once more: the outer optional says that there is a value,
    // and an inner none stands for all branches. Unwrapped, all branches would look like no value.
    auto* branch = new PickField<Branch>(shownChoice(std::optional<Branch>(scope_.workspace().branchId()), branches), branches,
                                         [controller](const Branch& picked) { controller->pickBranch(picked); },
                                         QStringLiteral("accounting-home-branch"));
    // Both pickers are cast to their common base so that one loop can hold two different types. In
    // a narrow window they stay without a fixed width and fill the stacked bar.
    for (QComboBox* picker : {static_cast<QComboBox*>(month), static_cast<QComboBox*>(branch)}) {
        if (!narrow) picker->setFixedWidth(240);
        barRow->addWidget(picker);
    }
    // The Reports button is left out of the narrow form; the stretch before it pushes it to the
    // far end of the bar.
    if (!narrow) {
        barRow->addStretch(1);
        auto* reports = new TvButton(actionStyle(TvButtonKind::secondary, 46), ToveraLanguage::tr(QStringLiteral("Reports"), QStringLiteral("التقارير")));
        reports->setObjectName(QStringLiteral("accounting-home-reports"));
        const QString route = QStringLiteral("/accounting/reports");
        reports->setEnabled(links_.leadsTo(route));
        // Captures copies of the navigate function and the route instead of the screen, and the
        // button is its own context, so the connection ends with the button when the page is
        // rebuilt.
        connect(reports, &QPushButton::clicked, reports, [navigate = links_.navigate, route] { navigate(route); });
        barRow->addWidget(reports);
    }

    const HomeProfit& profit = home.profit;
    const QString margin = profit.grossMarginPct.amount ? text(*profit.grossMarginPct.amount) : QString();
    // The label carries the margin when there is one: 31.5 gives "Gross profit · 31.5% of sales".
    const QString grossLabel = profit.grossMarginPct.amount
                                   ? ToveraLanguage::tr(QStringLiteral("Gross profit · %1% of sales").arg(margin),
                                                        QStringLiteral("إجمالي الربح · %1% من المبيعات").arg(margin))
                                   : ToveraLanguage::tr(QStringLiteral("Gross profit"), QStringLiteral("إجمالي الربح"));
    // The amount is text, so a loss is told by its leading minus: "-250.00" turns red, while
    // "0.00" stays green.
    const bool loss = profit.netProfit.amount && profit.netProfit.amount->starts_with('-');
    // The order matters for the narrow grid, which puts sales beside gross profit and, below them,
    // net profit beside what is owed to suppliers.
    std::vector<QWidget*> tiles{
        figureTile(QStringLiteral("home-sales"), profit.sales,
                   ToveraLanguage::tr(QStringLiteral("Sales this month · net of VAT"), QStringLiteral("مبيعات هذا الشهر · بدون ض.ق.م")),
                   basis.sales(), currency, std::nullopt, narrow),
        figureTile(QStringLiteral("home-gross-profit"), profit.grossProfit, grossLabel, basis.grossProfit(), currency,
                   TvTone::ok, narrow),
        figureTile(QStringLiteral("home-net-profit"), profit.netProfit,
                   ToveraLanguage::tr(QStringLiteral("Net profit after expenses"), QStringLiteral("صافي الربح بعد المصروفات")),
                   basis.netProfit(), currency, loss ? TvTone::error : TvTone::ok, narrow),
        figureTile(QStringLiteral("home-we-owe"), home.weOweSuppliers,
                   ToveraLanguage::tr(QStringLiteral("We owe suppliers"), QStringLiteral("المستحق للموردين")), basis.weOwe(),
                   currency, std::nullopt, narrow),
    };
    // A dialog of the list may outlive this page and ask for the reload.
    const auto reload = [controller = QPointer<HomeController>(controller)] {
        if (controller) static_cast<void>(controller->load());
    };
    // The list shows the controller's items; the counts of the answer only word the subtitle.
    QWidget* attention = attentionList(scope_, links_,
                                       {.items = controller->items(),
                                        .onChanged = reload,
                                        .limit = 3,
                                        .subtitle = attentionLine(home.attention, arabic()),
                                        .statementsBeingMatched = controller->statementsBeingMatched()});
    std::vector<QWidget*> rest;
    // The same condition as in rebuild(), so whenever the card is made, owe_ has already been
    // given this answer's day and amount.
    if (home.customersAndCompaniesOwe) {
        rest.push_back(new OweCard(scope_, links_, home, *home.customersAndCompaniesOwe, *owe_));
    }
    rest.push_back(comingUp(home, basis, currency));

    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(bar);
    // The money panel and the attention list are handed over in fixed places, as the body changes
    // their order by width; the parts in rest keep their order below them.
    column->addWidget(new HomeBody(std::move(tiles), moneyPanel(home, basis, currency), attention, std::move(rest)));
    return holder;
}

}  // namespace tovera
