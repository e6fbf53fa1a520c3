/*
 * Matches one card settlement line of a bank statement to the card sales days it pays, with the
 * fee taken as the difference. MatchCardSalesScreen loads the data through readCardSales and hands
 * it to a CardSalesBody, which keeps the user's choices in state_ and draws the page from them. A
 * tick, a method pick, a refusal or a change between phone and wide layout goes through rebuild,
 * which makes new panels instead of patching the old ones. Pressing Match runs match, which asks
 * about an unusual fee through confirm, posts through send and then navigates to the statement.
 * match and send hold a QPointer to the body and test it after waiting, because the widget can be
 * gone by then.
 */
#include "features/accounting/banks/match_card_sales_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/cloud_banks_api.h"
#include "features/accounting/banks/recon_words.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/submit_button.h"
#include "protocol/core/exact_values.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera::banks {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// Computed amounts become the same kind of text as the amounts held in the statement, so both can
// be passed to accounting::money.
QString unitsText(const BigInteger& units) { return text(moneyText(units)); }

// Drops the sign for places where the debit or credit side already tells it: -5 gives 5, while
// zero and positive values come back unchanged.
BigInteger magnitude(const BigInteger& value) { return value < 0 ? BigInteger(-value) : value; }

// A bordered row of what a match posts: the account over its side, the amount at the end.
QWidget* postingRow(const QString& name, const QString& side, const QString& amount, const QString& key) {
    auto* row = new QWidget;
    row->setObjectName(key);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 16, 16, 16);
    line->setSpacing(12);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(new TextView(name, {.size = 14}));
    names->addWidget(new TextView(side, {.size = 12, .color = &ToveraColors::mutedText}));
    // The stretch goes to the names, which pushes the amount to the end of the row.
    line->addLayout(names, 1);
    auto* shown = new TextView(amount, {.size = 15, .weight = QFont::DemiBold});
    // The page is also shown in Arabic, so the amount takes its direction from moneyDirection and
    // not from the text around it.
    shown->setTextDirection(moneyDirection());
    line->addWidget(shown);
    // The panel adds no insets of its own because the row's layout already has 16 on each side.
    return new ToveraPanel(row, EdgeInsets::all(0));
}

}  // namespace

// Reads one after another: the statement, its lines, the suggestions, the sales in transit and the
// money accounts. The ids are taken by value so that the coroutine frame owns them across every
// wait. A failure in any read leaves through the task, so a partly filled result is never
// returned.
QCoro::Task<CardSalesData> readCardSales(CloudBanksApi api, std::string statementId, std::string lineId) {
    CardSalesData data;
    QCoro::Task<Statement> readingStatement = api.statement(statementId);
    Statement statement = co_await std::move(readingStatement);
    data.statement = std::move(statement);
    QCoro::Task<StatementLines> readingLines = api.lines(statementId);
    const StatementLines lines = co_await std::move(readingLines);
    // Keep lines alive as long as held and line are used, since held may refer into it and line is
    // an iterator into held.
    const std::vector<StatementLine>& held = linesOf(lines);
    const auto line = std::ranges::find(held, lineId, &StatementLine::id);
    // The line can be missing from the statement by the time this page is opened. Throwing here
    // gives the loader a message in both languages and skips the remaining three reads.
    if (line == held.end()) {
        throw accounting::LoadFailure(QStringLiteral("This bank line is no longer on the statement"),
                                      QStringLiteral("سطر البنك هذا لم يعد في الكشف"));
    }
    data.line = *line;
    QCoro::Task<std::vector<CardSuggestion>> readingSuggestions = api.cardSuggestions(statementId, lineId);
    std::vector<CardSuggestion> suggestions = co_await std::move(readingSuggestions);
    data.suggestions = std::move(suggestions);
    QCoro::Task<TransitList> readingTransit = api.transit();
    const TransitList transit = co_await std::move(readingTransit);
    QCoro::Task<std::vector<MoneyPlace>> readingAccounts = api.moneyAccounts();
    const std::vector<MoneyPlace> accounts = co_await std::move(readingAccounts);
    // An account that is not in the list is no failure: data.bank stays empty and the panels fall
    // back to the account name carried by the statement.
    if (const auto bank = std::ranges::find(accounts, data.statement.accountId, &MoneyPlace::id); bank != accounts.end()) {
        data.bank = *bank;
    }
    for (const TransitMethod& method : transit.methods) {
        // Keeps a method only if it is not by hand, pays into this statement's account and has at
        // least one day in transit. If none passes, methods stays empty and the page can say that
        // no card sales are waiting.
        if (!method.byHand() && method.accountId == data.statement.accountId && !method.days.empty()) data.methods.push_back(method);
    }
    co_return data;
}

MatchCardSalesScreen::MatchCardSalesScreen(const AccountingScope& scope, AccountingLinks links, std::string statementId,
                                           std::string lineId, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("match-card-sales-screen"));
    // The two lambdas below outlive this constructor, so they capture a copy of the scope and not
    // the reference.
    const AccountingScope shown = scope;
    auto* loader = accounting::loaded<CardSalesData>(
        [shown, statementId, lineId]() -> QCoro::Task<CardSalesData> {
            // The captures live in the lambda object, not in the coroutine frame. They are used
            // here, before the first wait, and readCardSales then works on its own copies of the
            // ids.
            QCoro::Task<CardSalesData> reading = readCardSales(banksApiOf(shown), statementId, lineId);
            co_return co_await std::move(reading);
        },
        [shown, links](const CardSalesData& data, accounting::LoadedBody::Reload reload) -> QWidget* {
            // The body only needs to trigger a reload, so the value returned by the loader's
            // reload is dropped to fit a plain void callback.
            return new CardSalesBody(shown, links, data, [reload] { static_cast<void>(reload()); });
        });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(loader);
}

// state_ is built from the member data_, because the parameter of the same role has already been
// moved from. This needs data_ to be declared before state_, as members are initialised in
// declaration order. The lock is a child of the body, not of a page, so it outlives each page that
// rebuild replaces.
CardSalesBody::CardSalesBody(const AccountingScope& scope, AccountingLinks links, CardSalesData data,
                             std::function<void()> reload, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(std::move(links)), data_(std::move(data)), state_(data_),
      reload_(std::move(reload)), lock_(new SubmitLock(this)) {
    setObjectName(QStringLiteral("card-body"));
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

CardSalesBody::~CardSalesBody() = default;

// Rebuilds only when the phone layout switches on or off, so ordinary resizing keeps the existing
// widgets. rebuild stores the new value in phone_ first, which stops later resizes at the same
// layout from rebuilding again.
void CardSalesBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (phoneLayout(this) != phone_) rebuild();
}

void CardSalesBody::rebuild() {
    // Must be set before the panels are made, since linePanel and postsPanel both read phone_.
    phone_ = phoneLayout(this);
    const bool phone = phone_;
    AccountingPageSetup setup{
        .title = ToveraLanguage::tr(QStringLiteral("Match to card sales"), QStringLiteral("مطابقة بمبيعات البطاقة")),
        .permissions = {"post"},
        .subtitle = ToveraLanguage::tr(
            QStringLiteral("A card settlement line on the bank statement, matched to the card sales days it pays. The fee is the difference."),
            QStringLiteral("سطر تسوية بطاقة في كشف البنك، يُطابق بأيام مبيعات البطاقة التي يسددها. الرسوم هي الفرق.")),
        .titleKey = QStringLiteral("card-title")};
    setup.children.push_back(panelColumns({{740, linePanel()}, {468, postsPanel()}}, !phone, 0));
    // Deferred: a tick or a pick that rebuilds the page comes from inside it.
    rebuildPage(static_cast<QVBoxLayout*>(layout()), page_, new AccountingPage(scope_, std::move(setup)));
}

// Draws the bank line, the days to tick, the resulting sums and the buttons. Every figure is
// computed afresh from state_, so a handler only has to change state_ and call rebuild. Widgets
// are collected in children first and laid out in that order near the end.
QWidget* CardSalesBody::linePanel() {
    const bool phone = phone_;
    const StatementLine& line = data_.line;
    const Statement& statement = data_.statement;
    // Null when no card method fits this bank account; each later use of method has to handle
    // that.
    const TransitMethod* method = state_.method();
    const FeeCheck check = state_.feeCheck();
    const QString bank = data_.bank ? placeName(*data_.bank) : text(statement.accountName);
    const QString range = dayRange(text(statement.startsOn), text(statement.endsOn));
    // Both values go in through one arg call, so a percent sign inside a bank name is not taken
    // for a place marker. The same holds for the other texts that fill several markers at once.
    QStringList subtitle{ToveraLanguage::tr(QStringLiteral("%1 statement %2").arg(bank, range), QStringLiteral("كشف %1 %2").arg(bank, range))};
    if (line.reference && !line.reference->empty()) {
        subtitle << ToveraLanguage::tr(QStringLiteral("ref ") + text(*line.reference), QStringLiteral("مرجع ") + text(*line.reference));
    }
    subtitle << accounting::money(scope_, text(line.amount));
    std::vector<QWidget*> children;
    // A picker makes sense only with two or more methods; with one or none there is nothing to
    // choose.
    if (data_.methods.size() > 1) {
        PickField<std::string>::Choices choices;
        for (const TransitMethod& each : data_.methods) choices.emplace_back(each.id, text(each.name));
        children.push_back(new PickField<std::string>(method ? std::optional(method->id) : std::nullopt, std::move(choices),
                                                      [this](const std::string& id) {
                                                          state_.choose(id);
                                                          rebuild();
                                                      },
                                                      QStringLiteral("card-method")));
    }
    const QString setting = check.settingText(scope_);
    const QString methodName = method ? text(method->name) : QString();
    children.push_back(noteText(
        method ? ToveraLanguage::tr(
                     QStringLiteral("%1 sales days still in transit · suggested: the oldest days whose total less the %2 fee is closest to the line")
                         .arg(methodName, setting),
                     QStringLiteral("أيام مبيعات %1 قيد التحويل · المقترح: أقدم الأيام التي يكون مجموعها ناقص رسوم %2 أقرب للسطر").arg(methodName, setting))
               : ToveraLanguage::tr(
                     QStringLiteral("Card sales days still in transit · suggested: the oldest days whose total less the %1 fee is closest to the line").arg(setting),
                     QStringLiteral("أيام مبيعات البطاقة قيد التحويل · المقترح: أقدم الأيام التي يكون مجموعها ناقص رسوم %1 أقرب للسطر").arg(setting))));
    if (!method) {
        children.push_back(new TextView(ToveraLanguage::tr(QStringLiteral("No card sales are waiting for this bank account."),
                                                           QStringLiteral("لا توجد مبيعات بطاقات بانتظار هذا الحساب البنكي.")),
                                        {.size = 14}));
    }
    for (const CardDate& date : state_.dates()) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("card-day-") + text(date.date));
        // Inside this loop line is the row's layout and hides the statement line of the same name
        // outside it.
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(12);
        auto* box = new QCheckBox;
        box->setObjectName(QStringLiteral("card-tick-") + text(date.date));
        // Set before the signal is connected. The other way round, drawing a ticked day would fire
        // toggled and start another rebuild from within this one.
        box->setChecked(date.ticked);
        // The day is captured by value because date exists only during the loop, while the handler
        // runs on a later click.
        connect(box, &QCheckBox::toggled, this, [this, day = date.date](bool on) {
            state_.tick(day, on);
            rebuild();
        });
        line->addWidget(box);
        auto* day = new TextView(accounting::shortDay(text(date.date)), {.size = 14});
        day->setFixedWidth(phone ? 64 : 100);
        line->addWidget(day);
        QStringList branches;
        // One row stands for a date, which can cover several branches; their names are joined and
        // the row shows the date's total.
        for (const TransitDay* each : date.days) branches << text(each->branchName);
        auto* names = new TextView(branches.join(QStringLiteral(", ")), {.size = 14});
        names->setMaxLines(2);
        line->addWidget(names, 1);
        line->addWidget(new MoneyText(unitsText(date.total), scope_.workspace().currency(), {.size = 14, .weight = QFont::DemiBold}));
        children.push_back(row);
    }
    children.push_back(thinDivider(4));
    const qsizetype dates = state_.tickedDates();
    // The count is filled in after the language is chosen, so both texts need to carry the %1
    // marker.
    children.push_back(amountLine(ToveraLanguage::tr(QStringLiteral("Card sales ticked (%1 days)"), QStringLiteral("مبيعات البطاقة المحددة (%1 أيام)")).arg(dates),
                                  accounting::money(scope_, unitsText(check.sales())), false, std::nullopt, QStringLiteral("card-sales")));
    children.push_back(amountLine(ToveraLanguage::tr(QStringLiteral("On the bank line"), QStringLiteral("في سطر البنك")),
                                  accounting::money(scope_, text(line.amount))));
    const QString percent = check.actualPercent();
    const QString allowed = accounting::money(scope_, unitsText(check.allowed()));
    const QString expected = accounting::money(scope_, unitsText(check.expected()));
    // With sales of 1,000.00 and a bank line of 975.00 the fee is 25.00, or 2.5% of the sales, and
    // the allowed distance is 5.00. A usual fee of 22.00 is 3.00 away and gets the first note; a
    // usual fee of 15.00 is 10.00 away and gets the second, which announces the question asked by
    // match.
    children.push_back(amountLine(
        ToveraLanguage::tr(QStringLiteral("Fee = sales − bank line · %1% of sales (setting: %2)"), QStringLiteral("الرسوم = المبيعات − سطر البنك · %1% من المبيعات (الإعداد: %2)"))
            .arg(percent, setting),
        accounting::money(scope_, unitsText(check.fee())), true,
        check.within()
            ? ToveraLanguage::tr(QStringLiteral("Within 0.5% of the sales (%1) of the usual %2"), QStringLiteral("ضمن 0.5% من المبيعات (%1) من المعتاد %2")).arg(allowed, expected)
            : ToveraLanguage::tr(QStringLiteral("More than 0.5% of the sales (%1) away from the usual %2: you will be asked to confirm"),
                                 QStringLiteral("أبعد من 0.5% من المبيعات (%1) عن المعتاد %2: سيُطلب منك التأكيد"))
                  .arg(allowed, expected),
        QStringLiteral("card-fee")));

    // Each rebuilt button receives the body's one lock, so a page redrawn during a request does
    // not start out with a fresh lock. The reload is handed over as the step for a change whose
    // outcome could not be confirmed.
    SubmitButton::Setup matchSetup{.label = ToveraLanguage::tr(QStringLiteral("Match"), QStringLiteral("طابِق")),
                                   .list = thisStatementWords(),
                                   .onUnconfirmed = reload_,
                                   .key = QStringLiteral("card-match"),
                                   .lock = lock_};
    // The action is left empty while the ticked days cannot be matched. It has to be set before
    // matchSetup is moved into the button below.
    if (state_.matchable()) matchSetup.action = [this] { return match(); };
    auto* cancel = new TvButton(actionStyle(TvButtonKind::secondary, 46), ToveraLanguage::tr(QStringLiteral("Cancel"), QStringLiteral("إلغاء")));
    cancel->setObjectName(QStringLiteral("card-cancel"));
    const QString reconcile = QStringLiteral("/accounting/banks/statements/") + text(statement.id);
    // Captures copies of the navigate callback and the path, so the handler reads nothing from the
    // body when it runs.
    connect(cancel, &QPushButton::clicked, this, [navigate = links_.navigate, reconcile] { navigate(reconcile); });
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(12);
    actionRow->addWidget(new SubmitButton(std::move(matchSetup)), 0, Qt::AlignTop);
    actionRow->addWidget(cancel, 0, Qt::AlignTop);
    TextView* why = noteText(ToveraLanguage::tr(QStringLiteral("A fee far from the setting (more than 0.5% off) asks you to check before matching."),
                                                QStringLiteral("الرسوم البعيدة عن الإعداد (أكثر من 0.5%) تطلب منك المراجعة قبل المطابقة.")));
    // A phone has no room beside the buttons: the note goes under them.
    if (phone) actionRow->addStretch(1);
    else actionRow->addWidget(why, 1);
    children.push_back(actions);
    if (phone) children.push_back(why);
    // send stores the refusal and calls rebuild, which is how its words reach the page.
    if (refusal_) {
        auto* refused = errorLine(*refusal_, QStringLiteral("card-refusal"));
        children.push_back(refused);
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (QWidget* child : children) column->addWidget(child);
    const QString day = accounting::day(text(line.postedOn));
    const QString description = text(line.description);
    return new TitledPanel({.title = ToveraLanguage::tr(QStringLiteral("Bank line · %1 · %2").arg(description, day),
                                                        QStringLiteral("سطر البنك · %1 · %2").arg(description, day)),
                            .subtitle = subtitle.join(QStringLiteral(" · ")),
                            .child = content,
                            .phone = phone});
}

// Previews the posting, whose two sides balance because the fee is sales minus bank line. Sales of
// 1,000.00 against a line of 975.00 give debits of 975.00 and 25.00 and a credit of 1,000.00.
QWidget* CardSalesBody::postsPanel() {
    const FeeCheck check = state_.feeCheck();
    const TransitMethod* method = state_.method();
    const QString bank = data_.bank ? placeName(*data_.bank) : text(data_.statement.accountName);
    const Words debit{QStringLiteral("Debit"), QStringLiteral("مدين")};
    const Words credit{QStringLiteral("Credit"), QStringLiteral("دائن")};
    const QString methodName = method ? text(method->name) : QString();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(postingRow(bank, ToveraLanguage::tr(debit), accounting::money(scope_, text(data_.line.amount)), QStringLiteral("card-post-bank")));
    // A bank line larger than the ticked sales makes the fee negative, which moves it to the
    // credit side with its sign dropped. Sales of 970.00 against a line of 975.00 give a fee of
    // -5.00: a debit of 975.00 against credits of 5.00 and 970.00.
    column->addWidget(postingRow(ToveraLanguage::tr(QStringLiteral("Card and wallet fees"), QStringLiteral("رسوم البطاقات والمحافظ")),
                                 ToveraLanguage::tr(check.fee() < 0 ? credit : debit),
                                 accounting::money(scope_, unitsText(magnitude(check.fee()))), QStringLiteral("card-post-fee")));
    column->addWidget(postingRow(ToveraLanguage::tr(QStringLiteral("Payments in transit · %1"), QStringLiteral("مدفوعات في الطريق · %1")).arg(methodName),
                                 ToveraLanguage::tr(credit), accounting::money(scope_, unitsText(check.sales())), QStringLiteral("card-post-transit")));
    // Takes up the spare height so that the rows stay together at the top of the panel.
    column->addStretch(1);
    return new TitledPanel({.title = ToveraLanguage::tr(QStringLiteral("What this posts"), QStringLiteral("ما يُرحّله هذا")),
                            .subtitle = ToveraLanguage::tr(QStringLiteral("When you press Match"), QStringLiteral("عند الضغط على طابِق")),
                            .child = content,
                            .phone = phone_});
}

// The action behind the Match button. A fee outside the allowed distance is confirmed before
// anything is sent; declining ends here with nothing posted and no message.
QCoro::Task<void> CardSalesBody::match() {
    QPointer<CardSalesBody> self(this);
    bool confirmFee = false;
    if (!state_.feeCheck().within()) {
        QCoro::Task<bool> asking = confirm();
        // The wait comes first in the condition, so self is tested after the dialog has closed.
        // The body may have been destroyed while it was open.
        if (!co_await std::move(asking) || !self) co_return;
        confirmFee = true;
    }
    QCoro::Task<bool> sending = send(confirmFee);
    const bool done = co_await std::move(sending);
    // Leaves only after a successful match. When send returns false the user stays, either to read
    // the refusal or because the body is gone.
    if (done && self) links_.navigate(QStringLiteral("/accounting/banks/statements/") + text(data_.statement.id));
}

// Returns true once the match is posted and false when a refusal was shown, the user declined or
// the body went away. Other failures are thrown on through match to whoever awaits it.
QCoro::Task<bool> CardSalesBody::send(bool confirmFee) {
    QPointer<CardSalesBody> self(this);
    const CloudBanksApi api = banksApiOf(scope_);
    // Carries the failure out of the catch block, because C++ does not allow co_await inside a
    // handler and the question has to be awaited.
    std::optional<AccountingFailure> feeCheck;
    // The days as pressed: a tick while the request runs changes the page, not what was sent.
    const auto ticked = state_.tickedIds();
    try {
        QCoro::Task<Match> matching = api.cardMatch(data_.statement.id, data_.line.id, ticked, confirmFee);
        co_await std::move(matching);
        co_return true;
    } catch (const AccountingFailure& failure) {
        // Only a refusal can be explained on this page. Anything else, or a refusal that arrives
        // after the body is gone, goes on to the caller without touching a member.
        if (failure.kind() != AccountingFailure::Kind::refused || !self) throw;
        // The question is asked only if the fee was not confirmed already. With confirmFee set,
        // the same code is shown as an ordinary refusal, so the user is not asked twice in one
        // press.
        if (failure.code() == "CARD_FEE_CHECK" && !confirmFee) {
            feeCheck = failure;
        } else {
            refusal_ = refusalWords(scope_, failure, QString());
            rebuild();
            co_return false;
        }
    }
    // The service's own fee check: asked once, then sent once more with the fee confirmed.
    QCoro::Task<bool> asking = confirm();
    const bool confirmed = co_await std::move(asking);
    // Tested before the answer is looked at, because the declined path writes refusal_ and
    // rebuilds, which needs a living body.
    if (!self) co_return false;
    // Declining here differs from declining in match: the service has already refused, so its
    // words are put on the page.
    if (!confirmed) {
        refusal_ = refusalWords(scope_, *feeCheck, QString());
        rebuild();
        co_return false;
    }
    // Sends the ids kept from the first request, now with the fee confirmed. This call stands
    // outside the try block, so a failure here is thrown to the caller and is not turned into a
    // refusal line.
    QCoro::Task<Match> again = api.cardMatch(data_.statement.id, data_.line.id, ticked, true);
    co_await std::move(again);
    co_return true;
}

// Asks whether to accept the unusual fee and gives true for yes. It decides nothing itself: match
// calls it when the page's own check fails, and send when the service's check does.
QCoro::Task<bool> CardSalesBody::confirm() {
    const FeeCheck check = state_.feeCheck();
    const QString fee = accounting::money(scope_, unitsText(check.fee()));
    const QString percent = check.actualPercent();
    const QString setting = check.settingText(scope_);
    const QString expected = accounting::money(scope_, unitsText(check.expected()));
    const QString allowed = accounting::money(scope_, unitsText(check.allowed()));
    // The message is complete before the wait begins, and no member is read after it. The callers
    // can therefore test their own pointer to the body once the answer is in.
    QCoro::Task<bool> asking = showTvConfirm(
        this,
        {.title = ToveraLanguage::tr(QStringLiteral("Check the fee"), QStringLiteral("راجع الرسوم")),
         .message = ToveraLanguage::tr(
             QStringLiteral("The fee %1 is %2% of the sales. The setting %3 would be %4. That is more than 0.5% of the sales (%5) away. Match anyway?")
                 .arg(fee, percent, setting, expected, allowed),
             QStringLiteral("الرسوم %1 تساوي %2% من المبيعات. الإعداد %3 يعطي %4. الفرق أكثر من 0.5% من المبيعات (%5). هل تطابق على أي حال؟")
                 .arg(fee, percent, setting, expected, allowed)),
         .confirmLabel = ToveraLanguage::tr(QStringLiteral("Match with this fee"), QStringLiteral("طابِق بهذه الرسوم")),
         .confirmKey = QStringLiteral("card-confirm-yes"),
         .key = QStringLiteral("card-confirm")});
    co_return co_await std::move(asking);
}

}  // namespace tovera::banks
