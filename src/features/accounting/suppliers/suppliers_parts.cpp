#include "features/accounting/suppliers/suppliers_parts.h"

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/money_text.h"
#include "protocol/accounting/bills.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {
namespace {

QString text(const std::optional<std::string>& value) { return QString::fromStdString(value.value_or("")); }

QString tr(const char* english, const char* arabic) {
    return ToveraLanguage::tr(QString::fromUtf8(english), QString::fromUtf8(arabic));
}

// How far above the approval limit a waiting bill is; a whole limit shows without decimals.
QString limitWords(const AccountingScope& scope, const std::optional<std::string>& limit) {
    if (!limit) return tr("above the approval limit", "فوق حد الموافقة");
    return tr("above ", "أكثر من ") + money(scope, text(limit)).remove(QStringLiteral(".00"));
}

}  // namespace

QString dueWithBasis(const Bill& bill) {
    if (!bill.dueDate) {
        return tr("No due date: the supplier has no payment days, so it is never overdue",
                  "بلا تاريخ استحقاق: المورد بلا أيام سداد، فلا تتأخر أبدًا");
    }
    const QString due = day(text(bill.dueDate));
    if (!bill.dueBasis.paymentDays) return due;
    const QString days = QString::number(*bill.dueBasis.paymentDays);
    return due + tr(" (bill date + ", " (تاريخ الفاتورة + ") + days + tr(" days, supplier's terms)", " يومًا، شروط المورد)");
}

BillStatusWords billStatus(const AccountingScope& scope, const Bill& bill) {
    const std::string& status = bill.status;
    if (status == "DRAFT") {
        return {tr("Draft · not in the books until sent", "مسودة · خارج الدفاتر حتى الإرسال"), TvTone::neutral};
    }
    if (status == "WAITING_APPROVAL") {
        return {tr("Waiting for approval · ", "بانتظار الموافقة · ") + limitWords(scope, bill.approvalLimit),
                TvTone::info};
    }
    if (status == "DECLINED") return {tr("Declined · ", "مرفوضة · ") + text(bill.declineReason), TvTone::error};
    if (status == "DISCARDED") return {tr("Discarded draft", "مسودة محذوفة"), TvTone::neutral};
    if (status == "REVERSED") return {tr("Reversed · ", "معكوسة · ") + text(bill.reverseReason), TvTone::error};
    if (status == "PAID") return {tr("Paid", "مدفوعة"), TvTone::ok};
    if (bill.onHold) return {tr("On hold · ", "معلّقة · ") + text(bill.holdReason), TvTone::warn};
    if (bill.overdueDays.value_or(0) >= 1 && bill.dueDate) {
        return {tr("Overdue · due ", "متأخرة · استحقت ") + shortDay(text(bill.dueDate)), TvTone::error};
    }
    if (status == "PARTLY_PAID") {
        return {tr("Part paid · ", "مدفوعة جزئيًا · ") + accountingAmount(QString::fromStdString(bill.paid)),
                TvTone::info};
    }
    if (!bill.dueDate) {
        return {tr("No due date · supplier has no payment days", "بلا تاريخ استحقاق · المورد بلا أيام سداد"),
                TvTone::neutral};
    }
    return {tr("Due ", "تستحق ") + shortDay(text(bill.dueDate)), TvTone::neutral};
}

}  // namespace tovera::accounting
