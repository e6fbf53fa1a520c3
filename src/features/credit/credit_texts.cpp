/*
 * Turns refusal codes, insurance price rules and sync times into words in the language in force.
 * Refusals come from a fixed table with a general sentence for the rest, and price reasons are
 * picked by the rule on the order line. The public functions are independent of each other and
 * keep no state.
 */
#include "features/credit/credit_texts.h"

#include <array>

#include "main_runtime/credit/credit_math.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

struct Refusal {
    const char* code;
    const char* en;
    const char* ar;
};

// Codes are compared whole and in their exact case. The array's size must follow the entries: one
// entry too many does not compile, and one too few leaves null pointers at the end.
constexpr std::array<Refusal, 9> refusals{{
    {"NO_CUSTOMER_ACCOUNT",
     "This customer does not buy on account. Turn on \"Buys on account\" for them in the user account, then sync.",
     "هذا العميل لا يشتري على الحساب. فعّل \"يشتري على الحساب\" له من حساب المستخدم ثم زامن."},
    {"OVER_CREDIT_LIMIT", "The On account amount is above Available. Lower it or add another payment method.",
     "مبلغ \"على الحساب\" أعلى من المتاح. اخفضه أو أضف طريقة دفع أخرى."},
    {"INSURANCE_DETAILS_REQUIRED",
     "Add the insurance details: the company, the co-pay, the member card number and the member name.",
     "أضف بيانات التأمين: الشركة ونسبة التحمل ورقم كارت العضو واسم العضو."},
    {"APPROVAL_NUMBER_REQUIRED", "This company needs an approval number.", "هذه الشركة تطلب رقم موافقة."},
    {"INSURANCE_PRICE_NOT_SET",
     "This company charges the latest market price at co-pay 0%. Set \"Insurance price\" to it on the order before "
     "Approve.",
     "هذه الشركة تحاسب بآخر سعر سوق عند تحمل 0%. اختر \"سعر التأمين\" لها على الطلب قبل الاعتماد."},
    {"INSURANCE_PRICE_COMPANY",
     "This order was priced for another company or a co-pay above 0%. Pay it with the company it was priced for, at "
     "co-pay 0%.",
     "سُعّر هذا الطلب لشركة أخرى أو بنسبة تحمل أكبر من 0%. ادفعه مع الشركة التي سُعّر لها بتحمل 0%."},
    {"LAST_BATCH_PRICE_UNKNOWN", "Main does not know the last batch price of a line. Run Full Sync, then try again.",
     "لا تعرف المحطة الرئيسية سعر آخر تشغيلة لسطر. شغّل المزامنة الكاملة ثم حاول مرة أخرى."},
    {"INSURANCE_AMOUNTS_MISMATCH", "The insurance amounts changed. Open the insurance details again.",
     "تغيّرت مبالغ التأمين. افتح بيانات التأمين مرة أخرى."},
    {"INSURANCE_PRICE_WITHOUT_INSURANCE",
     "This order was priced for an insurance company. Add an Insurance payment for it before the order is paid in "
     "full.",
     "سُعّر هذا الطلب لشركة تأمين. أضف دفع \"تأمين\" له قبل سداد الطلب بالكامل."},
}};

QString shownMoney(const Json& line, const char* key) {
    const std::string text = stringField(line, key);
    return QString::fromStdString(show(ExactDecimal::parseUnits(text, Money::kScale, Money::kDigits)));
}

}  // namespace

QString creditRefusalText(const QString& code) {
    for (const Refusal& refusal : refusals)
        if (code == QLatin1String(refusal.code))
            return ToveraLanguage::tr(QString::fromUtf8(refusal.en), QString::fromUtf8(refusal.ar));
    return ToveraLanguage::tr(QStringLiteral("The payment was not saved. Check it, then try again."),
                              QStringLiteral("لم يُحفظ الدفع. راجعه ثم حاول مرة أخرى."));
}

QString insurancePriceWhy(const QString& name, const Json& line) {
    // Read before the rule is looked at, because each of the three sentences names it.
    const QString last = shownMoney(line, "last_batch_price");
    const auto rule = line.find("rule");
    // A missing rule, or one that is not text, becomes empty and ends at the last sentence, as an
    // unknown rule does.
    const std::string ruleText = rule != line.end() && rule->is_string() ? rule->get<std::string>() : std::string();
    if (ruleText == "MARKET") {
        const QString market = shownMoney(line, "market_price");
        // The arguments go in with one call, so a name that itself contains "%2" is not filled in
        // by mistake.
        return ToveraLanguage::tr(
            QStringLiteral("%1 %2 · latest market price (above the last batch price %3)").arg(name, market, last),
            QStringLiteral("%1 %2 · آخر سعر سوق (أعلى من سعر آخر تشغيلة %3)").arg(name, market, last));
    }
    // Here the last batch price is the one given first and the market price moves into the
    // brackets: a last batch price of 50 and a market price of 45 read as 50, then 45 as the
    // lower.
    if (ruleText == "LAST_BATCH_MARKET_LOWER") {
        const QString market = shownMoney(line, "market_price");
        return ToveraLanguage::tr(
            QStringLiteral("%1 %2 · last batch price (market %3 is lower)").arg(name, last, market),
            QStringLiteral("%1 %2 · سعر آخر تشغيلة (سعر السوق %3 أقل)").arg(name, last, market));
    }
    return ToveraLanguage::tr(QStringLiteral("%1 %2 · last batch price (no market price set)").arg(name, last),
                              QStringLiteral("%1 %2 · سعر آخر تشغيلة (لا يوجد سعر سوق)").arg(name, last));
}

QString syncedWhen(const QString& time, const std::optional<QString>& day) {
    if (!day) return time;
    QString date = formatBusinessDate(*day, ToveraLanguage::isArabic());
    const qsizetype size = date.size();
    // Cuts a year off the end if the last five characters are a space and four digits: "5 Mar
    // 2025" has 10 characters, a space at index 5 and digits at 6 to 9, so "5 Mar" is left. Just
    // the digits 0 to 9 count, and another ending keeps the date whole.
    if (size >= 5 && date[size - 5] == u' ') {
        bool year = true;
        for (qsizetype i = size - 4; i < size; ++i) year = year && date[i] >= u'0' && date[i] <= u'9';
        if (year) date.chop(5);
    }
    return date + u' ' + time;
}

}  // namespace tovera
