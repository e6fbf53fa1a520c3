/*
 * Words a bill's due date and state and the reason behind a payment's withholding, in the language
 * in force at the call. The functions read values already worked out, such as overdueDays or the
 * reason code, and calculate no amounts or dates themselves. Sentences are joined from translated
 * fragments with the figures between them, so the spaces at the ends of fragments matter. Two
 * helpers make the muted and error lines that can carry such text.
 */
#include "features/accounting/suppliers/suppliers_parts.h"

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/money_text.h"
#include "protocol/accounting/bills.h"
#include "protocol/accounting/withholding.h"
#include "ui/design/text_view.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {
namespace {

// A missing value and an empty one both come out as an empty string, so callers that must tell
// them apart test the optional first.
QString text(const std::optional<std::string>& value) { return QString::fromStdString(value.value_or("")); }

QString tr(const char* english, const char* arabic) {
    return ToveraLanguage::tr(QString::fromUtf8(english), QString::fromUtf8(arabic));
}

// How far above the approval limit a waiting bill is; a whole limit shows without decimals.
QString limitWords(const AccountingScope& scope, const std::optional<std::string>& limit) {
    // The words name the limit itself, not the difference between it and the bill.
    if (!limit) return tr("above the approval limit", "فوق حد الموافقة");
    // Drops ".00" but keeps other decimals: 5,000.00 shows as 5,000, while 5,000.50 stays as it
    // is.
    return tr("above ", "أكثر من ") + money(scope, text(limit)).remove(QStringLiteral(".00"));
}

}  // namespace

QString dueWithBasis(const Bill& bill) {
    if (!bill.dueDate) {
        return tr("No due date: the supplier has no payment days, so it is never overdue",
                  "بلا تاريخ استحقاق: المورد بلا أيام سداد، فلا تتأخر أبدًا");
    }
    const QString due = day(text(bill.dueDate));
    // A date without payment days stands alone, since there is no rule to explain. With 30 days
    // the text goes on " (bill date + 30 days, supplier's terms)".
    if (!bill.dueBasis.paymentDays) return due;
    const QString days = QString::number(*bill.dueBasis.paymentDays);
    return due + tr(" (bill date + ", " (تاريخ الفاتورة + ") + days + tr(" days, supplier's terms)", " يومًا، شروط المورد)");
}

// The order of the tests is the rule. The states that settle the wording by themselves come first,
// then hold, lateness, part payment and finally the due date. Moving a test changes what bills
// matching several of them show.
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
    // Stands before the part-paid test, so a partly paid bill 5 days late reads "Overdue" and its
    // paid amount isn't shown. With overdueDays at 0 or absent it reads "Part paid".
    if (bill.overdueDays.value_or(0) >= 1 && bill.dueDate) {
        return {tr("Overdue · due ", "متأخرة · استحقت ") + shortDay(text(bill.dueDate)), TvTone::error};
    }
    if (status == "PARTLY_PAID") {
        return {tr("Part paid · ", "مدفوعة جزئيًا · ") + accountingAmount(QString::fromStdString(bill.paid)),
                TvTone::info};
    }
    // Reached by every status not returned above, so a status unknown here is also described by
    // its due date alone.
    if (!bill.dueDate) {
        return {tr("No due date · supplier has no payment days", "بلا تاريخ استحقاق · المورد بلا أيام سداد"),
                TvTone::neutral};
    }
    return {tr("Due ", "تستحق ") + shortDay(text(bill.dueDate)), TvTone::neutral};
}

// An empty optional equals none of the literals, so a missing type and an unknown one both end at
// "No withholding".
QString withholdingTypeText(const std::optional<std::string>& type) {
    if (type == "SUPPLIES") return tr("Supplies", "توريدات");
    if (type == "SERVICES") return tr("Services", "خدمات");
    if (type == "COMMISSIONS") return tr("Commissions", "عمولات");
    if (type == "MIXED") return tr("Mixed types", "أنواع مختلفة");
    return tr("No withholding", "بدون خصم منبع");
}

// The reason code picks the sentence; the amounts are only shown, never compared here. The first
// branch explains a withholding that applies, the others why there is none.
QString withholdingBasisText(const AccountingScope& scope, const std::string& base,
                             const std::optional<std::string>& floor, const std::optional<std::string>& rate,
                             const std::string& reason, const std::optional<std::string>& type) {
    const QString baseMoney = money(scope, QString::fromStdString(base));
    // Empty when there is no floor, so the branches below can join it without testing again.
    const QString floorMoney = floor ? money(scope, text(floor)) : QString();
    if (reason == "ABOVE_FLOOR" || reason == "NO_FLOOR") {
        QString typeWords = withholdingTypeText(type);
        if (rate) typeWords += u' ' + QString::fromStdString(ratePercent(*rate)) + u'%';
        // Follows the presence of `floor`, not the reason code. Type SUPPLIES with a rate shown as
        // 1 and no floor reads "Supplies 1% (pharmacy setting) × <base> before VAT · no minimum
        // set".
        const QString floorWords = floor ? tr("above ", "أكثر من ") + floorMoney : tr("no minimum set", "بدون حد أدنى");
        return typeWords + tr(" (pharmacy setting) × ", " (إعداد الصيدلية) × ") + baseMoney +
               tr(" before VAT · ", " قبل ض.ق.م · ") + floorWords;
    }
    if (reason == "AT_OR_BELOW_FLOOR") {
        return tr("None: ", "لا يوجد: ") + baseMoney +
               tr(" before VAT is not above the pharmacy minimum ", " قبل ض.ق.م لا يتجاوز الحد الأدنى للصيدلية ") +
               floorMoney;
    }
    if (reason == "RATE_NOT_SET") {
        return tr("None: the pharmacy set no rate for ", "لا يوجد: لم تحدد الصيدلية نسبة لـ") +
               withholdingTypeText(type) + tr(" (Settings)", " (الإعدادات)");
    }
    if (reason == "COVERED_BY_CREDIT_NOTES") {
        return tr("None: credit notes cover everything, no money is paid",
                  "لا يوجد: إشعارات الدائن تغطي كل شيء ولا تُدفع أموال");
    }
    // Also the answer for any reason code not matched above, so a new code needs its own branch to
    // be worded properly.
    return tr("None: the supplier has no withholding type", "لا يوجد: المورد ليس له نوع خصم منبع");
}

TextView* noteLine(const QString& text, const QString& key) {
    auto* line = new TextView(text, {.size = 13, .color = &ToveraColors::mutedText});
    line->setContentsMargins(0, 6, 0, 0);
    // An empty key leaves the object name unset; a given one lets the line be found by name.
    if (!key.isEmpty()) line->setObjectName(key);
    return line;
}

TextView* errorLine(const QString& text, const QString& key) {
    auto* line = new TextView(text, {.size = 13, .color = toneRoles(TvTone::error).foreground});
    line->setContentsMargins(0, 8, 0, 0);
    if (!key.isEmpty()) line->setObjectName(key);
    return line;
}

}  // namespace tovera::accounting
