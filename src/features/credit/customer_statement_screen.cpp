/*
 * Shows one customer's statement for a chosen period and lets the user print it or record a
 * payment. The loader fetches the statement with the bounds held in a shared pair, then hands the
 * JSON to the view builder, which makes either phone cards or a table with figures and ages.
 * Changing a bound rewrites that pair and then the loader's reload key. Figures arrive as text
 * from the statement, and the running balance is shown as given, not added up here. Printing and
 * payment run as coroutines that may outlast the widget, so they hold it through a guarded
 * pointer.
 */
#include "features/credit/customer_statement_screen.h"

#include <QDate>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/credit/account_payment_dialog.h"
#include "features/credit/credit_api.h"
#include "features/credit/credit_days.h"
#include "features/credit/credit_loaded.h"
#include "features/credit/credit_parts.h"
#include "features/credit/credit_print.h"
#include "features/credit/credit_scope.h"
#include "features/credit/credit_words.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/date_field.h"
#include "ui/controls/kpi_tile.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tv_button.h"
#include "ui/design/tv_tone.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera::credit {
namespace {

using L = ToveraLanguage;

const Json& linesOf(const Json& statement) { return creditList(statement, "rows"); }

// Takes the front row as it comes and sorts nothing, so this is the earliest day only when the
// rows arrive oldest first. A statement without rows gives an empty string, which callers read as
// no known start.
QString firstLineDay(const Json& statement) {
    const Json& rows = linesOf(statement);
    return rows.empty() ? QString() : creditText(rows.front(), "date");
}

// The button is both sender and context of the connection, so the pick action goes away with the
// button when the page is rebuilt. A wide field stretches across the row, as the phone layout
// asks; otherwise the button keeps its own width.
QWidget* boundField(const QString& label, const QString& key, const QString& shown, std::function<void()> pick,
                    bool wide) {
    auto* button = new TvButton(actionStyle(TvButtonKind::secondary, 44), shown);
    button->setObjectName(key);
    QObject::connect(button, &QPushButton::clicked, button, std::move(pick));
    if (wide) button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return labeledField(label, button);
}

// "+added" or "−paid", in accounting form, with the balance after it.
QString slipValue(const Json& line) {
    // One figure stands for the line: `added` wins when given, otherwise the paid amount is shown
    // behind a true minus sign (U+2212). An empty paid or balance text becomes "0" before
    // formatting. A line that adds 150 and leaves 400 reads as plus 150, equals 400; a payment of
    // 50 after it reads as minus 50, equals 350.
    const QString figure = creditGiven(line, "added")
                               ? u'+' + accountingAmount(creditText(line, "added"))
                               : QChar(0x2212) + accountingAmount(creditText(line, "paid").isEmpty()
                                                                       ? QStringLiteral("0")
                                                                       : creditText(line, "paid"));
    return figure + QStringLiteral(" = ") + accountingAmount(creditText(line, "balance").isEmpty()
                                                                 ? QStringLiteral("0")
                                                                 : creditText(line, "balance"));
}

}  // namespace

QString statementPeriod(const Json& statement) {
    const QString start = creditGiven(statement, "from") ? creditText(statement, "from") : firstLineDay(statement);
    // An empty `to` counts as no end, so the `today` fallback below can still apply.
    const QString end = creditGiven(statement, "to") && !creditText(statement, "to").isEmpty() ? creditText(statement, "to")
                                                                                            : QString();
    // With no bounds, a first line dated 2024-03-05 and a `today` of 2024-03-20, the period runs
    // from 5 to 20 March. The `today` fallback is used only beside a known start: a statement with
    // neither start nor end gives an empty period, and the panel title then leaves out its
    // separator.
    if (!start.isEmpty()) {
        return creditShortDay(start) + QStringLiteral(" – ") + creditDay(end.isEmpty() ? creditText(statement, "today") : end);
    }
    if (!end.isEmpty()) return creditDay(end);
    return {};
}

QString statementWhat(const QString& what) {
    if (!L::isArabic()) return what;
    // split() returns at least one part even for an empty text, so front() below is valid for
    // whatever the line holds.
    QStringList parts = what.split(QStringLiteral(" · "));
    // The pairs hold fixed words and not the result of L::tr, so building them once does not
    // freeze the language that was active at the first call.
    static const std::vector<std::pair<QString, QString>> known{
        {QStringLiteral("Sale on account"), QStringLiteral("بيع على الحساب")},
        {QStringLiteral("Return to the account"), QStringLiteral("مرتجع إلى الحساب")},
        {QStringLiteral("Payment"), QStringLiteral("سداد")}};
    for (const auto& [english, arabic] : known) {
        // The whole first part must match, so "Payment · Cash" is translated but "Payment by cash"
        // is not. The parts after it stay as they came, each isolated so that Latin text or
        // numbers inside it cannot reorder the Arabic line around them.
        if (parts.front() != english) continue;
        parts.front() = arabic;
        for (qsizetype at = 1; at < parts.size(); ++at) parts[at] = firstStrongIsolate(parts[at]);
        return parts.join(QStringLiteral(" · "));
    }
    // An unknown text is kept in its own words, isolated as one piece.
    return firstStrongIsolate(what);
}

QString statementSubtitle(const Json& statement) {
    const Json& customer = creditObject(statement, "customer");
    // The name leads the list even when it is empty; phone and limit join only when present, so no
    // separator is left hanging between missing parts.
    QStringList parts{creditText(customer, "name")};
    if (!creditText(customer, "phone").isEmpty()) parts << phoneText(creditText(customer, "phone"));
    if (creditGiven(customer, "creditLimit")) {
        parts << L::tr(QStringLiteral("limit %1"), QStringLiteral("الحد %1")).arg(accountingAmount(creditText(customer, "creditLimit")));
    }
    return parts.join(QStringLiteral(" · "));
}

std::vector<std::pair<QString, QString>> statementSlipRows(const CreditScope& scope, const Json& statement) {
    std::vector<std::pair<QString, QString>> rows;
    // Lines keep the statement's order, because each value ends in the balance after that line and
    // reads as a running total only in sequence. The two totals below come from the statement as
    // well, so they are printed even when there are no lines.
    for (const Json& line : linesOf(statement)) {
        rows.emplace_back(creditShortDay(creditText(line, "date")) + u' ' + creditText(line, "document") + u' ' +
                              statementWhat(creditText(line, "what")),
                          slipValue(line));
    }
    rows.emplace_back(L::tr(QStringLiteral("Balance"), QStringLiteral("الرصيد")), creditMoney(scope, statement, "balance"));
    rows.emplace_back(L::tr(QStringLiteral("Available"), QStringLiteral("المتاح")), creditMoney(scope, statement, "available"));
    return rows;
}

// The scope is kept by reference and must outlive this widget. The period starts with both bounds
// absent, which asks for the whole statement.
CustomerStatementScreen::CustomerStatementScreen(const CreditScope& scope, QString customerId, QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      customerId_(std::move(customerId)),
      period_(std::make_shared<std::pair<std::optional<QString>, std::optional<QString>>>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The fetch captures the shared pair and a copy of the id, not `this`, so it reads no member
    // of the widget. Because it holds the pair and not the values, each later fetch sees the
    // bounds as they are at that time.
    const auto period = period_;
    const std::string id = customerId_.toStdString();
    body_ = creditLoaded<Json>(
        scope, CreditTab::accounts,
        [period, id](CreditApi& api) {
            // An absent bound stays absent and is not turned into an empty string, so the request
            // can tell "no bound" from a day.
            const auto bound = [](const std::optional<QString>& day) {
                return day ? std::optional(day->toStdString()) : std::nullopt;
            };
            return api.statement(id, bound(period->first), bound(period->second));
        },
        [this](const Json& statement, accounting::LoadedBody::Reload reload) { return view(statement, std::move(reload)); });
    layout->addWidget(body_);
}

// The bounds come by value because pickBound() passes one side of the very pair that is
// overwritten here; a reference would read from the pair while it is being replaced.
void CustomerStatementScreen::setPeriod(std::optional<QString> from, std::optional<QString> to) {
    *period_ = {std::move(from), std::move(to)};
    // The pair is written before the key, so a fetch started by the key change already reads the
    // new bounds. The key joins the id and both bounds with bars: customer 7 from 2024-03-01 with
    // no end gives "7|2024-03-01|", and the whole statement gives "7||". Keeping both bars tells a
    // start alone from an end alone.
    body_->setReloadKey(customerId_ + u'|' + period_->first.value_or(QString()) + u'|' + period_->second.value_or(QString()));
}

void CustomerStatementScreen::pickBound(bool from, const Json& statement) {
    const QDate today = cairoTodayDate();
    const std::optional<QString>& chosen = from ? period_->first : period_->second;
    // The picker opens on the bound already chosen, otherwise on the day the statement shows in
    // its place: the first line's day for From, its `today` for To.
    const QString start = chosen.value_or(from ? firstLineDay(statement) : creditText(statement, "today"));
    // Only the first ten characters are parsed, so "2024-03-05T10:00" still gives 5 March. An
    // empty or unreadable text gives an invalid date, and the picker then opens on today.
    const QDate initial = QDate::fromString(start.left(10), Qt::ISODate);
    // With today at 2024-03-20 the choice runs from 2019-01-01 to 2024-03-20. The callback
    // replaces one bound and passes the other on as it stands at that moment, since it reads
    // period_ when the day is picked and not when the dialog opens.
    pickDate(this, QDate(today.year() - 5, 1, 1), today, initial.isValid() ? initial : today, [this, from](QDate day) {
        const QString picked = day.toString(Qt::ISODate);
        if (from) setPeriod(picked, period_->second);
        else setPeriod(period_->first, picked);
    });
}

void CustomerStatementScreen::showNote() {
    // The pointer is null before the first view and again once its banner has been destroyed. The
    // note itself stays in note_, and the next banner built starts from it.
    if (!noteBanner_) return;
    noteBanner_->setVisible(note_.has_value());
    noteBanner_->setDetail(note_.value_or(QString()));
}

// The statement is taken by value so that the coroutine frame owns it; a reference could dangle
// once the first co_await suspends.
QCoro::Task<void> CustomerStatementScreen::print(Json statement) {
    QPointer<CustomerStatementScreen> self(this);
    std::optional<QString> note;
    try {
        QCoro::Task<std::optional<bool>> printing =
            creditPrint(scope_, creditText(creditObject(statement, "customer"), "name"), statementSubtitle(statement),
                        statementSlipRows(scope_, statement), scope_.userName);
        const std::optional<bool> printed = co_await std::move(printing);
        // Both outcomes only fill the local note. The catch block touches no member either, since
        // the screen may already be gone when an awaited print fails.
        note = printedText(printed);
    } catch (const std::exception& error) {
        logFailure("customer_statement_screen", error);
        note = L::tr(QStringLiteral("The statement could not be printed. Use Print again."),
                     QStringLiteral("تعذرت طباعة الكشف. استخدم طباعة مرة أخرى."));
    }
    // From here on the screen is used only through the guarded pointer: a member reached through
    // `this` after the co_await could belong to a destroyed widget. A note without a value clears
    // an earlier message and hides the banner.
    if (!self) co_return;
    self->note_ = note;
    self->showNote();
}

QCoro::Task<void> CustomerStatementScreen::recordPayment(Json statement, std::function<QCoro::Task<void>()> reload) {
    QPointer<CustomerStatementScreen> self(this);
    // This reference points into the statement copy held by the coroutine frame, and the row is
    // built from it before anything suspends.
    const Json& customer = creditObject(statement, "customer");
    Json row{{"customerId", creditText(customer, "id").toStdString()},
             {"name", creditText(customer, "name").toStdString()},
             {"balance", creditText(statement, "balance").toStdString()}};
    // recording_ is a shared flag rather than a plain member, so whoever holds it during the
    // payment can still reach it after the screen has gone. The lambda tests the guarded pointer
    // before it uses the scope. The reload is handed to the dialog and not called here, and
    // nothing after the dialog touches the screen.
    QCoro::Task<void> recording = recordOnce(recording_, [self, row, reload]() -> QCoro::Task<void> {
        if (!self) co_return;
        QCoro::Task<std::optional<AccountPaymentResult>> shown = showAccountPaymentDialog(self, self->scope_, reload, row);
        co_await std::move(shown);
    });
    co_await std::move(recording);
}

QWidget* CustomerStatementScreen::view(const Json& statement, std::function<QCoro::Task<void>()> reload) {
    // The builder keeps its own copy of the statement, so it does not depend on how long the
    // loader's reference stays valid. It makes fresh widgets on each run, for the layout that
    // `phone` names. The button actions below copy the statement again, because a press comes
    // after the builder has returned.
    return new CreditPage(scope_, [this, statement, reload](bool phone) {
        const Json& customer = creditObject(statement, "customer");
        const Json& basis = creditObject(statement, "basis");
        const Json& rows = linesOf(statement);
        // Payment is offered only against a positive balance. With a balance of 0, or one in the
        // customer's favour, the button is still shown but disabled.
        const bool owes = accounting::units(creditText(statement, "balance")) > 0;
        const bool bounded = period_->first || period_->second;
        // Both layouts use these same widgets. Only one of the two branches runs for each build,
        // so they are placed once.
        std::vector<QWidget*> bounds{
            boundField(L::tr(QStringLiteral("From"), QStringLiteral("من")), QStringLiteral("statement-from"),
                       period_->first ? creditDay(*period_->first) : L::tr(QStringLiteral("The first entry"), QStringLiteral("أول قيد")),
                       [this, statement] { pickBound(true, statement); }, phone),
            boundField(L::tr(QStringLiteral("To"), QStringLiteral("إلى")), QStringLiteral("statement-to"),
                       period_->second ? creditDay(*period_->second) : L::tr(QStringLiteral("Today"), QStringLiteral("اليوم")),
                       [this, statement] { pickBound(false, statement); }, phone)};
        // The way back to the whole statement appears as soon as one bound is set, and clears
        // both.
        if (bounded) {
            auto* all = new TvButton(tvButton(TvButtonKind::ghost), L::tr(QStringLiteral("Whole statement"), QStringLiteral("الكشف كاملًا")));
            all->setObjectName(QStringLiteral("statement-all"));
            connect(all, &QPushButton::clicked, this, [this] { setPeriod(std::nullopt, std::nullopt); });
            bounds.push_back(all);
        }
        const auto payButton = [this, statement, reload, owes](QWidget* button) {
            button->setEnabled(owes);
            return button;
        };
        // A QCoro task runs from the call onward, so dropping the returned Task does not stop the
        // payment. Printing returns its Task instead, which lets the busy button follow it until
        // it ends.
        const auto pay = [this, statement, reload] { static_cast<void>(recordPayment(statement, reload)); };
        const auto printAction = [this, statement]() { return print(statement); };
        // The banner is built even without a note, only hidden, so that a finished print can show
        // its message in place with no rebuild. noteBanner_ must follow the newest banner, or
        // showNote() would write to one that is no longer on the page.
        auto* banner = new NoticeBanner(TvTone::info, note_.value_or(QString()));
        banner->setObjectName(QStringLiteral("statement-print-note"));
        banner->setVisible(note_.has_value());
        noteBanner_ = banner;
        CreditPageSetup setup{.subtitle = statementSubtitle(statement), .tab = CreditTab::accounts, .notices = {banner}};
        const auto what = [](const Json& line) { return statementWhat(creditText(line, "what")); };
        if (phone) {
            setup.phoneTitle = creditText(customer, "name");
            setup.phoneSubtitle = L::tr(QStringLiteral("Balance %1 · available %2"), QStringLiteral("الرصيد %1 · المتاح %2"))
                                      .arg(creditMoney(scope_, statement, "balance"),
                                           accountingAmount(creditText(statement, "available").isEmpty()
                                                                ? QStringLiteral("0")
                                                                : creditText(statement, "available")));
            std::vector<QWidget*> cards;
            // The balance carried in from before the period goes ahead of the lines, since their
            // running balances continue from it.
            if (creditGiven(statement, "broughtForward")) {
                cards.push_back(new PhoneCard({.title = L::tr(QStringLiteral("Balance brought forward"), QStringLiteral("رصيد منقول")),
                                               .subtitle = creditMoney(scope_, statement, "broughtForward"),
                                               .thirdLine = creditShortDay(creditText(statement, "from")),
                                               .key = QStringLiteral("statement-forward")}));
            }
            for (std::size_t at = 0; at < rows.size(); ++at) {
                const Json& line = rows[at];
                // A card has room for one amount where the table has two columns, so the sign
                // carries the meaning: a sale of 150 shows as it is, and a payment of 50 is
                // negated first.
                const QString amount = creditGiven(line, "added") ? creditMoney(scope_, line, "added")
                                                                  : creditMoney(scope_, negatedDecimal(creditText(line, "paid")));
                cards.push_back(new PhoneCard(
                    {.title = what(line),
                     .subtitle = amount,
                     .thirdLine = QStringList{creditShortDay(creditText(line, "date")), ltrIsolate(creditText(line, "document")),
                                              L::tr(QStringLiteral("balance %1"), QStringLiteral("الرصيد %1"))
                                                  .arg(accountingAmount(creditText(line, "balance").isEmpty()
                                                                            ? QStringLiteral("0")
                                                                            : creditText(line, "balance")))}
                                      .join(QStringLiteral(" · ")),
                     .key = QStringLiteral("statement-row-%1").arg(at)}));
            }
            setup.phoneCards = cards;
            setup.phoneAction = payButton(phoneButton(QStringLiteral("statement-record-payment"),
                                                      L::tr(QStringLiteral("Record payment"), QStringLiteral("تسجيل سداد")), pay));
            auto* printLink = new BusyButton(L::tr(QStringLiteral("Print"), QStringLiteral("طباعة")), TvButtonKind::ghost, printAction);
            printLink->setButtonKey(QStringLiteral("statement-print"));
            setup.phoneFooter = {printLink};
            // The period fields come first, followed by the explanations of the figures, which the
            // wide layout puts in its tiles and its age panel.
            std::vector<QWidget*> tools = bounds;
            tools.push_back(mutedLine(L::tr(QStringLiteral("Available"), QStringLiteral("المتاح")) + QStringLiteral(": ") +
                                      serverLine(basis, "available")));
            tools.push_back(mutedLine(serverLine(basis, "balance")));
            tools.push_back(mutedLine(serverLine(basis, "ages")));
            setup.phoneTools = tools;
            return setup;
        }
        setup.filters = bounds;
        auto* printButton = new BusyButton(L::tr(QStringLiteral("Print"), QStringLiteral("طباعة")), TvButtonKind::secondary, printAction);
        printButton->setButtonKey(QStringLiteral("statement-print"));
        auto* payNow = new TvButton(actionStyle(TvButtonKind::primary, 48), L::tr(QStringLiteral("Record payment"), QStringLiteral("تسجيل سداد")));
        payNow->setObjectName(QStringLiteral("statement-record-payment"));
        connect(payNow, &QPushButton::clicked, this, pay);
        setup.actions = {printButton, payButton(payNow)};
        const Json& oldest = creditObject(statement, "oldestUnpaid");
        // The contains() test must come before the lookup: on a const JSON object, operator[] with
        // a missing key is undefined behaviour.
        const bool anyOldest = statement.is_object() && statement.contains("oldestUnpaid") && statement["oldestUnpaid"].is_object();
        // A missing or non-integer `days` counts as 0, which only keeps the warning tone off. The
        // tone starts above 60, so 60 days stays plain and 61 is marked.
        const long long days = oldest.contains("days") && oldest["days"].is_number_integer() ? oldest["days"].get<long long>() : 0;
        QString availableLabel = L::tr(QStringLiteral("Available"), QStringLiteral("المتاح"));
        if (creditGiven(basis, "available")) availableLabel += QStringLiteral(" · ") + serverLine(basis, "available");
        setup.kpis = std::vector<QWidget*>{
            creditKpi(creditMoney(scope_, statement, "balance"),
                      L::tr(QStringLiteral("Balance on %1"), QStringLiteral("الرصيد في %1")).arg(creditShortDay(creditText(statement, "today")))),
            creditKpi(creditMoney(scope_, statement, "available"), availableLabel),
            creditKpi(anyOldest ? L::tr(QStringLiteral("%1 days"), QStringLiteral("%1 يومًا")).arg(creditText(oldest, "days"))
                                : QStringLiteral("—"),
                      anyOldest ? L::tr(QStringLiteral("Oldest unpaid: %1"), QStringLiteral("أقدم غير مدفوع: %1")).arg(creditText(oldest, "document"))
                                : L::tr(QStringLiteral("Nothing unpaid"), QStringLiteral("لا يوجد غير مدفوع")),
                      days > 60 ? std::optional(TvTone::warn) : std::optional<TvTone>())};
        // Cells are matched to the columns by position, so each row needs six in the order of the
        // headings below. Empty cells hold the places of Document, Added and Paid in the
        // brought-forward row; without them its balance would slide to the left.
        std::vector<CreditRow> tableRows;
        if (creditGiven(statement, "broughtForward")) {
            tableRows.push_back({.key = QStringLiteral("statement-forward"),
                                 .cells = {textCell(creditShortDay(creditText(statement, "from"))), TvRowCell{},
                                           textCell(L::tr(QStringLiteral("Balance brought forward"), QStringLiteral("رصيد منقول"))),
                                           TvRowCell{}, TvRowCell{},
                                           moneyCell(scope_, creditText(statement, "broughtForward"))}});
        }
        // Keys count from 0, so the second line is "statement-row-1" with its balance at
        // "statement-balance-1". The phone cards use the same row keys, and the brought-forward
        // row has its own key and does not shift the count.
        for (std::size_t at = 0; at < rows.size(); ++at) {
            const Json& line = rows[at];
            tableRows.push_back(
                {.key = QStringLiteral("statement-row-%1").arg(at),
                 .cells = {textCell(creditShortDay(creditText(line, "date"))),
                           textCell(creditText(line, "document"), {.size = 15}, Qt::LeftToRight),
                           textCell(what(line)),
                           creditGiven(line, "added") ? moneyCell(scope_, creditText(line, "added")) : TvRowCell{},
                           creditGiven(line, "paid") ? moneyCell(scope_, creditText(line, "paid")) : TvRowCell{},
                           moneyCell(scope_, creditText(line, "balance"), true, QStringLiteral("statement-balance-%1").arg(at))}});
        }
        auto* table = new CreditTable({{L::tr(QStringLiteral("Date"), QStringLiteral("التاريخ")), 9, false},
                                       {L::tr(QStringLiteral("Document"), QStringLiteral("المستند")), 20, false},
                                       {L::tr(QStringLiteral("What"), QStringLiteral("البيان")), 28, false},
                                       {L::tr(QStringLiteral("Added"), QStringLiteral("أُضيف")), 13, true},
                                       {L::tr(QStringLiteral("Paid"), QStringLiteral("المدفوع")), 13, true},
                                       {L::tr(QStringLiteral("Balance"), QStringLiteral("الرصيد")), 14, true}},
                                      std::move(tableRows));
        const QString period = statementPeriod(statement);
        auto* statementPanel = new TitledPanel(
            {.title = L::tr(QStringLiteral("Statement"), QStringLiteral("كشف الحساب")) +
                      (period.isEmpty() ? QString() : QStringLiteral(" · ") + period),
             .subtitle = L::tr(QStringLiteral("Payments settle the oldest unpaid sales first. A return shows the returned "
                                              "order's number."),
                               QStringLiteral("المدفوعات تسدد أقدم المبيعات غير المدفوعة أولًا. المرتجع يظهر برقم الطلب المرتجع.")),
             .child = table,
             .flush = true});
        const Json& ages = creditObject(statement, "ages");
        auto* agesColumn = new QWidget;
        auto* agesLayout = new QVBoxLayout(agesColumn);
        agesLayout->setContentsMargins(0, 0, 0, 0);
        // The four figures and the caption beside them are matched only by order, youngest first.
        // Moving one bucket means moving its words in both languages.
        agesLayout->addWidget(new TextView(
            bucketLine({creditText(ages, "d0_30"), creditText(ages, "d31_60"), creditText(ages, "d61_90"), creditText(ages, "over90")}) +
                QStringLiteral("  ·  ") +
                L::tr(QStringLiteral("0–30 · 31–60 · 61–90 · over 90 days"), QStringLiteral("0–30 · 31–60 · 61–90 · أكثر من 90 يومًا")),
            {.size = 15, .weight = QFont::DemiBold}));
        agesLayout->addWidget(mutedLine(serverLine(basis, "ages"), QStringLiteral("statement-ages-basis")));
        agesLayout->addWidget(mutedLine(serverLine(basis, "balance")));
        // The statement decides whether the limit is passed and by how much; no balance is
        // compared with a limit here. The line is added only when that figure is given.
        if (creditGiven(statement, "overLimit")) {
            auto* over = new TextView(L::tr(QStringLiteral("Over the limit by %1"), QStringLiteral("فوق الحد بـ %1"))
                                          .arg(creditMoney(scope_, statement, "overLimit")),
                                      {.size = 13, .color = toneRoles(TvTone::error).foreground});
            over->setObjectName(QStringLiteral("statement-over-limit"));
            agesLayout->addWidget(over);
        }
        agesLayout->addWidget(mutedLine(L::tr(QStringLiteral("Age counts from the sale day; customers have no due date."),
                                              QStringLiteral("العمر يُحسب من يوم البيع؛ لا يوجد تاريخ استحقاق للعملاء."))));
        auto* agesPanel = new TitledPanel(
            {.title = L::tr(QStringLiteral("Balance and age"), QStringLiteral("الرصيد والعمر")), .child = agesColumn});
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(statementPanel);
        column->addWidget(agesPanel);
        setup.body = content;
        return setup;
    });
}

}  // namespace tovera::credit
