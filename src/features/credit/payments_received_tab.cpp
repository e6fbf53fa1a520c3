/*
 * Shows the payments received for a chosen month and kind of payer, as a table on a wide screen
 * and as cards on a phone, and starts the recording of a new one. The filters live in one shared
 * object that the loader reads at each load, so setFilters() changes that object and then the
 * reload key of body_. Loaded payments go to view(), which gives CreditPage a builder for both
 * layouts. The record button leads to record(), a coroutine that asks who paid and then opens the
 * company screen or the customer payment dialog.
 */
#include "features/credit/payments_received_tab.h"

#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/credit/account_payment_dialog.h"
#include "features/credit/credit_api.h"
#include "features/credit/credit_days.h"
#include "features/credit/credit_dialog.h"
#include "features/credit/credit_loaded.h"
#include "features/credit/credit_parts.h"
#include "features/credit/credit_scope.h"
#include "features/credit/credit_words.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/modal_spinner.h"
#include "ui/counted_words.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using L = ToveraLanguage;

QString customerAccount() { return L::tr(QStringLiteral("Customer account"), QStringLiteral("حساب عميل")); }

// A payment of kind CUSTOMER shows the fixed words for a customer account. Any other kind shows
// its own "paid" text, isolated as left-to-right so that it keeps its order within Arabic.
QString paidText(const Json& payment) {
    return creditText(payment, "kind") == u"CUSTOMER" ? customerAccount() : ltrIsolate(creditText(payment, "paid"));
}

QString intoText(const Json& payment) { return serverLine(payment, "into"); }

QString noPayment() {
    return L::tr(QStringLiteral("No payment received in this period."), QStringLiteral("لا توجد مدفوعات مستلمة في هذه الفترة."));
}

// A missing amount gives an empty cell, so the table doesn't show a zero the payment never stated.
TvRowCell optionalMoney(const CreditScope& scope, const Json& payment, const char* key) {
    return creditGiven(payment, key) ? moneyCell(scope, creditText(payment, key)) : TvRowCell{};
}

}  // namespace

// Goes to the first of the next month and one day back, which handles month lengths and leap
// years: 2024-02-01 becomes 2024-03-01, then 2024-02-29. `firstDay` must be the first of a month;
// text that isn't an ISO date gives an empty string.
QString monthEnd(const QString& firstDay) {
    const QDate first = QDate::fromString(firstDay, Qt::ISODate);
    return first.addMonths(1).addDays(-1).toString(Qt::ISODate);
}

// The first days of twelve months, the current one first. For 2024-03-31 they run from 2024-03-01
// back to 2023-04-01. Counting from day 1 matters for the result, since addMonths() moves a day
// such as the 31st to the end of a shorter month.
std::vector<QString> offeredMonths(const QDate& today) {
    std::vector<QString> months;
    const QDate first(today.year(), today.month(), 1);
    for (int back = 0; back < 12; ++back) months.push_back(first.addMonths(-back).toString(Qt::ISODate));
    return months;
}

PaymentsReceivedTab::PaymentsReceivedTab(const CreditScope& scope, QWidget* parent)
    : QWidget(parent), scope_(scope), filters_(std::make_shared<Filters>()) {
    // The month filter is stored as the first day of the month, the form offeredMonths() gives its
    // choices in, so the picker can match the two. A Cairo date of 2024-03-15 gives 2024-03-01.
    filters_->month = cairoToday().left(7) + QStringLiteral("-01");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The loader holds the shared filters, not `this`. It sees later changes because setFilters()
    // writes into the same object.
    const auto filters = filters_;
    body_ = creditLoaded<std::vector<Json>>(
        scope, CreditTab::payments,
        [filters](CreditApi& api) {
            const auto text = [](const std::optional<QString>& value) {
                return value ? std::optional(value->toStdString()) : std::nullopt;
            };
            // The month's first day starts the period and monthEnd() closes it. With "All dates"
            // both are sent as none, so the period has no bounds.
            return api.payments(text(filters->month), text(filters->kind),
                                filters->month ? std::optional(monthEnd(*filters->month).toStdString()) : std::nullopt);
        },
        [this](const std::vector<Json>& payments, accounting::LoadedBody::Reload reload) {
            return view(payments, std::move(reload));
        });
    layout->addWidget(body_);
}

// Both values are taken by copy, so a caller can pass a member of filters_ that the assignment is
// about to overwrite.
void PaymentsReceivedTab::setFilters(std::optional<QString> month, std::optional<QString> kind) {
    *filters_ = {std::move(month), std::move(kind)};
    // Set after the filters, so that a load for the new key reads the new values. The key joins
    // both filters, such as "2024-03-01|all", and "all" stands for an unset one, so different
    // choices give different keys.
    body_->setReloadKey(filters_->month.value_or(QStringLiteral("all")) + u'|' + filters_->kind.value_or(QStringLiteral("all")));
}

// Asks who paid, then continues by the answer. The tab can be destroyed at any of the waits, so
// `self` is checked before members are used again. `reload` is taken by value and so lives as long
// as the coroutine.
QCoro::Task<void> PaymentsReceivedTab::record(std::function<QCoro::Task<void>()> reload) {
    QPointer<PaymentsReceivedTab> self(this);
    QCoro::Task<std::optional<QString>> asked = showCreditDialog<QString>(
        this, scope_, [](const CreditScope&, bool fullScreen, std::function<void(std::optional<QString>)> close) -> QWidget* {
            // Holding `close` by reference is fine for this helper, which runs only while the
            // dialog is being built. The click handler outlives that call and so takes its own
            // copy.
            const auto option = [&close](const QString& key, const QString& label, const QString& result) -> QWidget* {
                auto* button = new TvButton(actionStyle(TvButtonKind::secondary, 48), label);
                button->setObjectName(key);
                button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                QObject::connect(button, &QPushButton::clicked, button, [close, result] { close(result); });
                return button;
            };
            return creditDialogFrame(
                {.title = L::tr(QStringLiteral("Record payment"), QStringLiteral("تسجيل سداد")),
                 .body = {option(QStringLiteral("record-customer-payment"), L::tr(QStringLiteral("From a customer"), QStringLiteral("من عميل")),
                                 QStringLiteral("customer")),
                          option(QStringLiteral("record-company-payment"),
                                 L::tr(QStringLiteral("From an insurance company"), QStringLiteral("من شركة تأمين")),
                                 QStringLiteral("company"))},
                 .width = 400},
                fullScreen, [close] { close(std::nullopt); });
        });
    const std::optional<QString> choice = co_await std::move(asked);
    // Covers both a destroyed tab and a dialog closed without a choice.
    if (!self || !choice) co_return;
    if (*choice == u"company") {
        // navigate can be unset, and then choosing the company does nothing more.
        if (self->scope_.navigate) self->scope_.navigate(QStringLiteral("/human/credit/company-payment"));
        co_return;
    }
    // Stays empty when the accounts can't be read. The failure is logged and the payment dialog
    // still opens, with no customers handed to it.
    std::vector<Json> customers;
    try {
        std::shared_ptr<CreditApi> api = self->scope_.api;
        QCoro::Task<Json> reading = withSpinner(self.data(), api->accounts());
        const Json accounts = co_await std::move(reading);
        for (const Json& customer : creditList(accounts, "customers")) customers.push_back(customer);
    } catch (const std::exception& error) {
        logFailure("payments_received_tab", error);
    }
    // Reading the accounts takes time. If the tab was closed or hidden meanwhile, the dialog must
    // not open over whatever is showing now.
    if (!self || !self->isVisible()) co_return;
    QCoro::Task<std::optional<AccountPaymentResult>> shown =
        showAccountPaymentDialog(self, self->scope_, reload, std::nullopt, customers);
    co_await std::move(shown);
}

QWidget* PaymentsReceivedTab::view(const std::vector<Json>& payments, std::function<QCoro::Task<void>()> reload) {
    // The builder takes its own copy of the payments and of `reload`, so it doesn't depend on the
    // arguments of view() after the return. It does use the tab through `this`.
    return new CreditPage(scope_, [this, payments, reload](bool phone) {
        const auto recordPressed = [this, reload] {
            // record() is reached only through recordOnce, with a flag kept by the tab and not by
            // the page, so the flag outlasts the page built here.
            static_cast<void>(recordOnce(recording_, [this, reload] { return record(reload); }));
        };
        // The choice without a value comes first and stands for no month filter; the twelve
        // offered months follow.
        PickField<std::optional<QString>>::Choices months{{std::nullopt, L::tr(QStringLiteral("All dates"), QStringLiteral("كل التواريخ"))}};
        for (const QString& month : offeredMonths(QDate::currentDate())) {
            months.emplace_back(month, formatMonthYear(month, L::isArabic()));
        }
        // Each picker passes its new value together with the other filter's current one, so
        // changing the month keeps the payer and the other way round.
        auto* month = new PickField<std::optional<QString>>(filters_->month, std::move(months), [this](const std::optional<QString>& value) {
            setFilters(value, filters_->kind);
        }, QStringLiteral("payments-month"));
        auto* kind = new PickField<std::optional<QString>>(
            filters_->kind,
            {{std::nullopt, L::tr(QStringLiteral("All payers"), QStringLiteral("كل الدافعين"))},
             {QStringLiteral("CUSTOMER"), L::tr(QStringLiteral("Customers"), QStringLiteral("العملاء"))},
             {QStringLiteral("COMPANY"), L::tr(QStringLiteral("Insurance companies"), QStringLiteral("شركات التأمين"))}},
            [this](const std::optional<QString>& value) { setFilters(filters_->month, value); }, QStringLiteral("payments-kind"));
        if (!phone) {
            widenToChoices(*month, 220);
            widenToChoices(*kind, 220);
        }
        CreditPageSetup setup{
            .subtitle = L::tr(QStringLiteral("Money paid against customer accounts and insurance claims"),
                              QStringLiteral("المبالغ المدفوعة على حسابات العملاء ومطالبات التأمين")),
            .tab = CreditTab::payments,
            .filters = {month, kind},
            .phoneTitle = L::tr(QStringLiteral("Payments received"), QStringLiteral("المدفوعات المستلمة")),
            .phoneSubtitle = filters_->month ? formatMonthYear(*filters_->month, L::isArabic())
                                             : L::tr(QStringLiteral("All dates"), QStringLiteral("كل التواريخ"))};
        // The phone layout fills its cards and its action and returns here, so the table, the
        // panel and the wide button below are never built for it.
        if (phone) {
            std::vector<QWidget*> cards;
            if (payments.empty()) cards.push_back(mutedLine(noPayment(), QStringLiteral("payments-empty")));
            for (const Json& payment : payments) {
                // The fourth line starts with where the money went and adds withheld and rejected
                // only when the payment states them, so a plain payment stays short.
                QStringList fourth{intoText(payment)};
                if (creditGiven(payment, "withheld")) {
                    fourth << L::tr(QStringLiteral("withheld %1"), QStringLiteral("المخصوم %1")).arg(bucketLine({creditText(payment, "withheld")}));
                }
                if (creditGiven(payment, "rejected")) {
                    fourth << L::tr(QStringLiteral("rejected %1"), QStringLiteral("المرفوض %1")).arg(bucketLine({creditText(payment, "rejected")}));
                }
                const QString received = creditText(payment, "received");
                cards.push_back(new PhoneCard(
                    {.title = creditText(payment, "from"),
                     .subtitle = accountingMoney(scope_.currency, received.isEmpty() ? QStringLiteral("0") : received, L::isArabic()),
                     .thirdLine = QStringList{creditShortDay(creditText(payment, "date")),
                                              QChar(0x2066) + creditText(payment, "number") + QChar(0x2069), paidText(payment)}
                                      .join(QStringLiteral(" · ")),
                     .fourthLine = fourth.join(QStringLiteral(" · ")),
                     .key = QStringLiteral("payment-row-") + creditText(payment, "id")}));
            }
            setup.phoneCards = cards;
            setup.phoneAction = phoneButton(QStringLiteral("payments-record"),
                                            L::tr(QStringLiteral("Record payment"), QStringLiteral("تسجيل سداد")), recordPressed);
            return setup;
        }
        auto* recordButton = new TvButton(actionStyle(TvButtonKind::primary, 48), L::tr(QStringLiteral("Record payment"), QStringLiteral("تسجيل سداد")));
        recordButton->setObjectName(QStringLiteral("payments-record"));
        recordButton->setFixedWidth(200);
        connect(recordButton, &QPushButton::clicked, this, recordPressed);
        setup.actions = {recordButton};
        QWidget* content = nullptr;
        if (payments.empty()) {
            content = panelNote(noPayment(), QStringLiteral("payments-empty"));
        } else {
            std::vector<CreditRow> rows;
            for (const Json& payment : payments) {
                // The cells are matched to the columns by position alone, so their order has to
                // follow the headings below: date, number, payer, paid, into, received, withheld,
                // rejected. The key has the same form as on the phone cards.
                rows.push_back({.key = QStringLiteral("payment-row-") + creditText(payment, "id"),
                                .cells = {textCell(creditShortDay(creditText(payment, "date"))),
                                          textCell(creditText(payment, "number"), {.size = 15, .weight = QFont::DemiBold}, Qt::LeftToRight),
                                          textCell(creditText(payment, "from")), textCell(paidText(payment)),
                                          textCell(intoText(payment)), moneyCell(scope_, creditText(payment, "received"), true),
                                          optionalMoney(scope_, payment, "withheld"), optionalMoney(scope_, payment, "rejected")}});
            }
            // The last value of a column is true for the three money columns and false for the
            // text ones. Adding a column means adding a cell at the same place in the rows above.
            content = new CreditTable({{L::tr(QStringLiteral("Date"), QStringLiteral("التاريخ")), 8, false},
                                       {L::tr(QStringLiteral("Payment"), QStringLiteral("السداد")), 15, false},
                                       {L::tr(QStringLiteral("From"), QStringLiteral("من")), 17, false},
                                       {L::tr(QStringLiteral("Paid"), QStringLiteral("سدّد")), 16, false},
                                       {L::tr(QStringLiteral("Into"), QStringLiteral("إلى")), 16, false},
                                       {L::tr(QStringLiteral("Received"), QStringLiteral("المستلم")), 13, true},
                                       {L::tr(QStringLiteral("Withheld"), QStringLiteral("المخصوم")), 11, true},
                                       {L::tr(QStringLiteral("Rejected"), QStringLiteral("المرفوض")), 11, true}},
                                      std::move(rows));
        }
        // The empty note and the table go into the same panel, so the heading and the subtitle
        // show either way. Arabic needs five wordings against two in English, because its noun
        // changes for one, two, a few and larger counts; its forms for one and two carry no
        // number.
        setup.body = new TitledPanel(
            {.title = counted(std::ssize(payments), {QStringLiteral("1 payment · newest first"), QStringLiteral("%1 payments · newest first")},
                              {QStringLiteral("دفعة واحدة · الأحدث أولًا"), QStringLiteral("دفعتان · الأحدث أولًا"),
                               QStringLiteral("%1 مدفوعات · الأحدث أولًا"), QStringLiteral("%1 دفعة · الأحدث أولًا"),
                               QStringLiteral("%1 دفعة · الأحدث أولًا")}),
             .subtitle = L::tr(QStringLiteral("A company's payment: claimed = received + withheld + rejected + still open, per claim."),
                               QStringLiteral("سداد الشركة: المطالب به = المستلم + المخصوم + المرفوض + المتبقي، لكل مطالبة.")),
             .child = content,
             .flush = true});
        return setup;
    });
}

}  // namespace tovera
