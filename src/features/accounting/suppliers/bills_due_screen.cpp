/*
 * Builds the screen of bills that are late or due soon: an export button above a report that is
 * loaded once and laid out as a table or as cards. Each reading goes into a DueBody that holds its
 * own scope, links and report, so the layout can be built for either width without another
 * request. Rows, cards and pay buttons take their navigation from one method, which gives nothing
 * to a user without the right to post. Notes with the totals and the bills left out of the list
 * follow it.
 */
#include "features/accounting/suppliers/bills_due_screen.h"

#include <QPushButton>
#include <QStringList>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/page.h"
#include "features/accounting/reports/export_button.h"
#include "features/accounting/suppliers/payables_parts.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "features/accounting/suppliers/suppliers_api.h"
#include "protocol/accounting/bills.h"
#include "protocol/core/business_days.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/tv_table.h"
#include "ui/controls/two_line.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {
namespace {

using accounting::qtext;

// Keeps a missing count missing instead of making it zero, because lateOf() passes both optional
// counts on. The cast assumes that a number of days fits an int.
std::optional<int> days(const std::optional<std::int64_t>& count) {
    return count ? std::optional(static_cast<int>(*count)) : std::nullopt;
}

QString lateOf(const DueBill& bill) { return accounting::lateWords(days(bill.daysLate), days(bill.dueIn)); }

// The supplier's invoice number is preferred, and the bill's own number stands in when there is
// none.
QString billName(const DueBill& bill) { return qtext(bill.invoiceNumber.value_or(bill.number)); }

// The text starts with its own separator, so callers append it directly and an unheld bill adds
// nothing. Only a hold reason marks a bill as held here.
QString holdPart(const DueBill& bill) {
    if (!bill.holdReason) return {};
    return ToveraLanguage::tr(QStringLiteral(" · on hold: "), QStringLiteral(" · معلقة: ")) + qtext(*bill.holdReason);
}

// One reading of the report, laid out for the window's width.
class DueBody {
public:
    // The right to post is read once, when the report arrives. A later change of rights shows only
    // after another DueBody is made.
    DueBody(const AccountingScope& scope, const AccountingLinks& links, BillsDue report)
        : scope_(scope), links_(links), report_(std::move(report)), canPay_(scope.workspace().can("post")) {}

    QWidget* build(bool phone) const {
        std::vector<QWidget*> parts;
        if (phone) {
            for (const DueBill& bill : report_.items) parts.push_back(card(bill));
        } else {
            auto* panel = new TitledPanel({.title = ToveraLanguage::tr(QStringLiteral("%1 bills due by %2"), QStringLiteral("%1 فاتورة مستحقة حتى %2"))
                                                        .arg(report_.total)
                                                        .arg(accounting::day(qtext(report_.through))),
                                           .child = table(),
                                           .flush = true});
            panel->setObjectName(QStringLiteral("due-panel"));
            parts.push_back(panel);
        }
        // notes() returns at least the summary, so the page still says something on the phone when
        // the report has no bills.
        for (QWidget* note : notes()) parts.push_back(note);
        if (!phone && report_.items.empty()) {
            parts.push_back(noteText(ToveraLanguage::tr(QStringLiteral("No bill is due."), QStringLiteral("لا فواتير مستحقة.")),
                                     QStringLiteral("due-none")));
        }
        return column(parts, phone ? 8 : 6);
    }

private:
    QString money(const std::string& amount) const { return accounting::money(scope_, qtext(amount)); }

    // An empty function means that the user may not pay, so callers must test it before calling
    // it. For supplier s1 and bill b7 the path ends in "pay?supplier=s1&bill=b7". Both ids go into
    // a single arg() call, which keeps a percent sign in the first from being taken as a marker
    // for the second.
    std::function<void()> payer(const DueBill& bill) const {
        if (!canPay_) return {};
        return [navigate = links_.navigate, path = QStringLiteral("/accounting/suppliers/pay?supplier=%1&bill=%2")
                                                       .arg(qtext(bill.supplier.id), qtext(bill.billId))] { navigate(path); };
    }

    QWidget* payButton(const DueBill& bill) const {
        auto* button = new TvButton(actionStyle(TvButtonKind::primary, 36), ToveraLanguage::tr(QStringLiteral("Pay"), QStringLiteral("ادفع")));
        button->setObjectName(QStringLiteral("due-pay-") + qtext(bill.billId));
        // The button needs both the right to post and a bill without a hold reason, whereas the
        // tap on the row depends on the right alone.
        button->setEnabled(canPay_ && !bill.holdReason);
        // The button is also the context of the connection, so the handler goes away together with
        // it.
        if (auto pay = payer(bill)) QObject::connect(button, &QPushButton::clicked, button, std::move(pay));
        return button;
    }

    QWidget* table() const {
        std::vector<TvTableRow> rows;
        for (const DueBill& bill : report_.items) {
            // Colour starts at one full day late. A count of 0 or a missing count leaves the text
            // in its normal tone, so a bill due today is not marked.
            const bool late = bill.daysLate.value_or(0) >= 1;
            auto* due = new TwoLine(accounting::shortDay(qtext(bill.dueDate)), lateOf(bill), late ? std::optional(TvTone::error) : std::nullopt);
            due->setObjectName(QStringLiteral("due-when-") + qtext(bill.billId));
            // The phone's card uses the same key, so a bill is found under one name in both
            // layouts.
            rows.push_back({.key = QStringLiteral("due-row-") + qtext(bill.billId),
                            .cells = {due, accounting::payablesCell(qtext(bill.supplier.name)),
                                      accounting::payablesCell(billName(bill) + holdPart(bill)),
                                      accounting::payablesCell(money(bill.leftToPay), true), payButton(bill)},
                            .onTap = payer(bill)});
        }
        auto* shown = new TvTable({{ToveraLanguage::tr(QStringLiteral("Due"), QStringLiteral("الاستحقاق")), 150},
                                   {ToveraLanguage::tr(QStringLiteral("Supplier"), QStringLiteral("المورد")), 300},
                                   {ToveraLanguage::tr(QStringLiteral("Invoice"), QStringLiteral("الفاتورة")), 160},
                                   {ToveraLanguage::tr(QStringLiteral("Left to pay"), QStringLiteral("المتبقي")), 170, true},
                                   {QString(), 160, true}},
                                  std::move(rows), 56);
        shown->setObjectName(QStringLiteral("due-table"));
        return shown;
    }

    ListItemCard* card(const DueBill& bill) const {
        const QString detail = ToveraLanguage::tr(QStringLiteral("Due %1 · %2"), QStringLiteral("تستحق %1 · %2"))
                                   .arg(accounting::shortDay(qtext(bill.dueDate)), lateOf(bill)) +
                               holdPart(bill);
        // The card has no pay button, so its tap is the way to the payment screen on the phone.
        return accounting::payablesCard(QStringLiteral("due-row-") + qtext(bill.billId),
                                        qtext(bill.supplier.name) + QStringLiteral(" · ") + billName(bill), detail,
                                        accounting::cardAmount(money(bill.leftToPay), false), payer(bill));
    }

    std::vector<QWidget*> notes() const {
        const QString through = accounting::day(qtext(report_.through));
        // Each arg() call fills the lowest-numbered marker still left, so the calls must stay in
        // the order %1 to %5, and both languages must give the numbers the same meaning. The
        // counts and sums come from the report and are not recounted from its items.
        std::vector<QWidget*> notes{noteText(
            ToveraLanguage::tr(QStringLiteral("Late and due by %1 · %2 bills · %3 left to pay · %4 late (%5)"),
                               QStringLiteral("المتأخر والمستحق حتى %1 · %2 فاتورة · المتبقي %3 · %4 متأخرة (%5)"))
                .arg(through)
                .arg(report_.total)
                .arg(money(report_.leftToPay))
                .arg(report_.overdueCount)
                .arg(money(report_.overdueLeftToPay)),
            QStringLiteral("due-summary"))};
        // Bills without a due date come only as a count and a sum, so this note is the one place
        // they appear.
        if (report_.noDueDateCount > 0) {
            notes.push_back(noteText(
                ToveraLanguage::tr(QStringLiteral("%1 bills (%2) have no due date: their supplier has no payment days, so they are never overdue."),
                                   QStringLiteral("%1 فواتير (%2) بلا تاريخ استحقاق: المورد بلا أيام سداد، فلا تتأخر."))
                    .arg(report_.noDueDateCount)
                    .arg(money(report_.noDueDateTotal)),
                QStringLiteral("due-no-date")));
        }
        if (!report_.waitingApproval.empty()) {
            QStringList waiting;
            for (const WaitingBill& bill : report_.waitingApproval) {
                waiting.push_back(QStringLiteral("%1 (%2)").arg(qtext(bill.number), money(bill.total)));
            }
            notes.push_back(noteText(ToveraLanguage::tr(QStringLiteral("Waiting for approval, not listed until approved: "),
                                                        QStringLiteral("بانتظار الموافقة ولا تُدرج حتى الموافقة: ")) +
                                         waiting.join(ToveraLanguage::tr(QStringLiteral(", "), QStringLiteral("، "))),
                                     QStringLiteral("due-waiting")));
        }
        return notes;
    }

    // These are held by value because the layout callback keeps the object after the function that
    // received the report has returned.
    AccountingScope scope_;
    AccountingLinks links_;
    BillsDue report_;
    bool canPay_;
};

}  // namespace

BillsDueScreen::BillsDueScreen(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent) : QWidget(parent) {
    using namespace accounting;
    // The date in the file name is fixed when the screen is made; it does not change while the
    // screen stays open.
    auto* exporter = new ExportButton(scope, {.reportKey = QStringLiteral("bills-due"), .fileName = QStringLiteral("Bills due ") + qtext(todayIso())});
    // Both callbacks capture copies and never the screen itself, so they need no guarded pointer
    // to it.
    LoadedBody* body = loaded<BillsDue>(
        [scope]() { return suppliersApiOf(scope).billsDue(); },
        [scope, links](const BillsDue& report, LoadedBody::Reload) -> QWidget* {
            // build() is const and makes new widgets on each call, so the switch can ask for
            // either layout repeatedly from the same reading.
            return new banks::PhoneSwitch([shown = DueBody(scope, links, report)](bool phone) { return shown.build(phone); });
        });
    banks::holdPage(this, new AccountingPage(
        scope, {.title = ToveraLanguage::tr(QStringLiteral("Bills due"), QStringLiteral("الفواتير المستحقة")),
                .permissions = {"post"},
                .subtitle = ToveraLanguage::tr(QStringLiteral("Due date = bill date + the supplier's terms · each row opens the payment screen "
                                                              "with the bill ticked"),
                                               QStringLiteral("تاريخ الاستحقاق = تاريخ الفاتورة + شروط المورد · كل صف يفتح شاشة الدفع والفاتورة محددة")),
                .titleKey = QStringLiteral("bills-due-title"),
                .children = {exporter, body}}));
}

}  // namespace tovera
