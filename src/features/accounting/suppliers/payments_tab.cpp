/*
 * Turns one loaded page of supplier payments into a list, laid out as cards on a phone and as a
 * table elsewhere. The tab's constructor starts the load and hands the page to a builder that can
 * make either layout without reading again. Both layouts take their words and tones from the
 * static what() and status() helpers and open a payment through the same navigate callback. The
 * totals above the list are summed here from the loaded rows, so they cover the payments shown and
 * not the supplier's whole history.
 */
#include "features/accounting/suppliers/payments_tab.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/suppliers/supplier_tiles.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "features/accounting/suppliers/suppliers_api.h"
#include "protocol/accounting/payments.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/counted_words.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {
namespace {

using accounting::money;
using accounting::shortDay;
using accounting::units;
using expenses::qtext;
using expenses::say;

// Builds all its children in the constructor and keeps copies of the scope and links, but not the
// page. Code that runs later, such as a tap handler, must therefore carry its own copy of what it
// needs from a payment.
class PaymentsBody : public QWidget {
public:
    // scope_ and links_ are set before the body runs because the helpers called from it read them.
    PaymentsBody(const AccountingScope& scope, const AccountingLinks& links, const PaymentPage& page, bool phone)
        : scope_(scope), links_(links) {
        std::vector<QWidget*> parts;
        if (!phone) {
            // "Record payment" at the end of the first line.
            QWidget* line = row({recordPayment()}, 0, Qt::AlignVCenter);
            // The cast relies on row() having made a horizontal layout. The stretch goes in at
            // index 0, ahead of the button, and takes the free width, which pushes the button to
            // the trailing side.
            static_cast<QHBoxLayout*>(line->layout())->insertStretch(0, 1);
            parts.push_back(line);
        }
        parts.push_back(tiles(page, phone));
        if (phone) {
            for (const Payment& payment : page.items) parts.push_back(card(payment));
            // The phone layout has to show the empty message itself, while table() does the same
            // for the wide one. The button still follows it, so an empty list keeps its way to
            // record a payment.
            if (page.items.empty()) parts.push_back(noPayments());
            parts.push_back(recordPayment());
        } else {
            parts.push_back(table(page));
        }
        banks::holdPage(this, column(parts, phone ? 12 : 20));
    }

private:
    // Makes a new button on each call, and each layout calls it once. The "post" permission is
    // looked up when the button is built and passed to routeButton().
    TvButton* recordPayment() {
        return accounting::routeButton(TvButtonKind::primary, accounting::recordPaymentWords(), QStringLiteral("payments-record"),
                                       QStringLiteral("/accounting/suppliers/pay"), links_, scope_.workspace().can("post"));
    }

    // Sums in BigInteger units and turns the sums back into text at the end, so no floating point
    // rounding gets in. With payments of 950 net and 50 withheld, 400 net and 0 withheld, and a
    // reversed one of 700, the figures are 1350 and 50.
    QWidget* tiles(const PaymentPage& page, bool phone) {
        BigInteger paid = 0;
        BigInteger withheld = 0;
        for (const Payment& payment : page.items) {
            // A reversed payment is left out of both sums but stays in the list, so the rows can
            // add up to more than the figure above them.
            if (payment.reversed()) continue;
            paid += units(qtext(payment.netPaid));
            withheld += units(qtext(payment.withholding));
        }
        return accounting::supplierKpiRow(
            {accounting::supplierKpi(say(u"Paid in the payments shown", u"المدفوع في المدفوعات المعروضة"), money(scope_, qtext(moneyText(paid))),
                                     say(u"Money that left, not reversed", u"الأموال الخارجة غير المعكوسة"), QStringLiteral("payments-paid"),
                                     std::nullopt, phone),
             accounting::supplierKpi(say(u"Withholding taken", u"الخصم تحت حساب الضريبة المأخوذ"), money(scope_, qtext(moneyText(withheld))),
                                     say(u"Owed to the tax authority", u"مستحق لمصلحة الضرائب"), QStringLiteral("payments-withholding"),
                                     std::nullopt, phone)},
            phone);
    }

    // The closure holds copies of the navigate function and the id. It runs on a tap, after the
    // constructor is done with the page, so it must not hold a reference to the payment.
    std::function<void()> opener(const Payment& payment) {
        return [navigate = links_.navigate, id = qtext(payment.id)] { navigate(QStringLiteral("/accounting/suppliers/payments/") + id); };
    }

    QWidget* noPayments() {
        auto* none = new TextView(say(u"No payment to a supplier yet.", u"لا توجد دفعات للموردين بعد."), {15, QFont::Normal, &ToveraColors::mutedText});
        none->setObjectName(QStringLiteral("payments-none"));
        none->setContentsMargins(24, 24, 24, 24);
        return none;
    }

    TextView* amount(const Payment& payment, QFont::Weight weight, bool oneLine = false) {
        return accounting::amountCell(accountingMoney(scope_.workspace().currency(), qtext(payment.netPaid), ToveraLanguage::isArabic()),
                                      weight, oneLine);
    }

    QWidget* card(const Payment& payment) {
        // A payment without a money account is worded as credit notes only on a card, where there
        // is no column heading to explain a dash. The table shows a dash in its place.
        const QString from = payment.moneyAccountName ? qtext(*payment.moneyAccountName) : say(u"credit notes only", u"إشعارات دائن فقط");
        const accounting::BillStatusWords status = PaymentsTab::status(payment);
        auto* chip = new StatusChip(status.words, status.tone);
        chip->setObjectName(QStringLiteral("payment-status-") + qtext(payment.id));
        auto* card = new ListItemCard(qtext(payment.number),
                                      qtext(payment.supplierName) + QStringLiteral(" · ") + shortDay(qtext(payment.date)) +
                                          QStringLiteral(" · ") + from,
                                      column({amount(payment, QFont::DemiBold, true), chip}, 4));
        // The same "payment-row-" name with the id is used as the key of the table row, so a
        // payment is found by one name in both layouts.
        card->setObjectName(QStringLiteral("payment-row-") + qtext(payment.id));
        card->setOnTap(opener(payment));
        return card;
    }

    QWidget* table(const PaymentPage& page) {
        // Arabic gets five forms here, and those for one and two payments carry no number
        // placeholder.
        QString title = counted(page.total, {QStringLiteral("1 payment"), QStringLiteral("%1 payments")},
                                {QStringLiteral("دفعة واحدة"), QStringLiteral("دفعتان"), QStringLiteral("%1 دفعات"),
                                 QStringLiteral("%1 دفعةً"), QStringLiteral("%1 دفعة")});
        // The total can be larger than the number of rows loaded: with 100 rows of 240 the title
        // gets the extra text, with 40 of 40 it does not. The cast keeps the comparison signed on
        // both sides.
        if (static_cast<std::int64_t>(page.items.size()) < page.total) title += accounting::showingLatestText(page.items.size());
        QWidget* child = nullptr;
        if (page.items.empty()) {
            child = noPayments();
        } else {
            std::vector<TvTableRow> rows;
            for (const Payment& payment : page.items) {
                const QString id = qtext(payment.id);
                auto* supplier = new TextView(qtext(payment.supplierName), {15, QFont::Normal, &ToveraColors::text});
                supplier->setMaxLines(2);
                const accounting::BillStatusWords status = PaymentsTab::status(payment);
                // The cells are matched to the headings by position, so their order must stay the
                // same as in the column list below: payment, supplier, date, paid from, paid,
                // amount, status.
                rows.push_back({.key = QStringLiteral("payment-row-") + id,
                                .cells = {new TextView(qtext(payment.number), {15, QFont::Medium, &ToveraColors::text}), supplier,
                                          new TextView(shortDay(qtext(payment.date)), {14, QFont::Normal, &ToveraColors::text}),
                                          new TextView(qtext(payment.moneyAccountName.value_or("—")), {14, QFont::Normal, &ToveraColors::text}),
                                          new TextView(PaymentsTab::what(payment), {14, QFont::Normal, &ToveraColors::text}),
                                          amount(payment, QFont::Normal),
                                          expenses::endChip({status.words, status.tone}, QStringLiteral("payment-status-") + id)},
                                .onTap = opener(payment)});
            }
            child = new TvTable({{say(u"Payment", u"الدفعة"), 160},
                                 {say(u"Supplier", u"المورد"), 200},
                                 {say(u"Date", u"التاريخ"), 70},
                                 {say(u"Paid from", u"الدفع من"), 140},
                                 {say(u"Paid", u"سدد"), 150},
                                 {say(u"Amount", u"المبلغ"), 130, true},
                                 {say(u"Status", u"الحالة"), 250, true}},
                                std::move(rows), 58);
        }
        auto* panel = new TitledPanel({.title = title, .child = child, .flush = true});
        panel->setObjectName(QStringLiteral("payments-list"));
        return panel;
    }

    AccountingScope scope_;
    AccountingLinks links_;
};

}  // namespace

// An advance returns at once, so its bills and credit notes are not looked at. Otherwise the count
// of bills comes first and credit notes are added if there are some: 1 note gives " · 1 credit
// note", 2 give " · 2 credit notes".
QString PaymentsTab::what(const Payment& payment) {
    if (payment.advance()) return say(u"Advance", u"دفعة مقدمة");
    const std::size_t bills = payment.bills.size();
    QString words = accounting::billsCount(static_cast<std::int64_t>(bills));
    if (const std::size_t notes = payment.creditNotes.size(); notes > 0) {
        words += ToveraLanguage::tr(QStringLiteral(" · %1 credit note%2").arg(notes).arg(notes == 1 ? QString() : QStringLiteral("s")),
                                    QStringLiteral(" · %1 إشعار دائن").arg(notes));
    }
    return words;
}

// The order of the tests matters: a reversed advance must read as reversed and not by the state of
// its credit note, so the reversal is tested before advance().
accounting::BillStatusWords PaymentsTab::status(const Payment& payment) {
    if (payment.reversed()) {
        QString detail;
        // The first ten characters of the timestamp are its day in year-month-day form, which is
        // what shortDay() is given. Without a timestamp the day is left out and the reason follows
        // directly.
        if (payment.reversedAt) detail = u' ' + shortDay(qtext(payment.reversedAt->substr(0, 10)));
        detail += QStringLiteral(" · ") + qtext(payment.reversalReason.value_or(""));
        return {say(u"Reversed", u"معكوسة") + detail, TvTone::error};
    }
    if (!payment.advance()) return {say(u"Posted", u"مسجلة"), TvTone::ok};
    // A missing status becomes an empty string, matches none of the tests below and ends at
    // "Advance unused", as does a status that is not listed here.
    const std::string note = payment.advanceCreditNoteStatus.value_or("");
    if (note == "USED") return {say(u"Advance used", u"دفعة مقدمة مستخدمة"), TvTone::ok};
    if (note == "PARTLY_USED") return {say(u"Advance part used", u"دفعة مقدمة مستخدمة جزئيًا"), TvTone::info};
    if (note == "REFUNDED") return {say(u"Advance refunded", u"دفعة مقدمة مستردة"), TvTone::ok};
    return {say(u"Advance unused", u"دفعة مقدمة غير مستخدمة"), TvTone::info};
}

// The way in to PaymentsBody, which is in the unnamed namespace and so cannot be named from
// another source file.
QWidget* paymentsTabBody(const AccountingScope& scope, const AccountingLinks& links, const PaymentPage& page, bool phone) {
    return new PaymentsBody(scope, links, page, phone);
}

// The lambdas outlive this constructor, so they capture copies of the scope and links instead of
// its reference parameters.
PaymentsTab::PaymentsTab(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent) : QWidget(parent) {
    const AccountingScope kept = scope;
    auto* loader = accounting::loaded<PaymentPage>(
        [kept]() -> QCoro::Task<PaymentPage> { return suppliersApiOf(kept).payments(); },
        [kept, links](const PaymentPage& page, accounting::LoadedBody::Reload) -> QWidget* {
            // The page is captured by value, so the body can be built for either value of phone
            // from the same loaded data.
            return new banks::PhoneSwitch([kept, links, page](bool phone) { return paymentsTabBody(kept, links, page, phone); });
        });
    // The tabs are placed beside the loader and not inside it, so they do not depend on the
    // payments having been read.
    auto* view = new AccountingPage(scope, {.title = ToveraLanguage::tr(accounting::suppliersWords()),
                                            .permissions = {"post"},
                                            .subtitle = say(u"Every payment made to suppliers, with what it paid", u"كل دفعة للموردين وما سددته"),
                                            .children = {new accounting::SupplierTabs(2, links), loader}});
    banks::holdPage(this, view);
}

}  // namespace tovera
