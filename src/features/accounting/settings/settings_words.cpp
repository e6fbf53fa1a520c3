/*
 * Supplies the bilingual words, the choice lists and the amount texts of the settings pages. The
 * language is read at each call, so a text fetched earlier keeps the language it was fetched in.
 * Amounts pass through here both ways: plainAmount prepares a stored one for a field, and
 * typedMoneyOr turns the typed text back into a stored one.
 */
#include "features/accounting/settings/settings_words.h"

#include "protocol/accounting/settings.h"
#include "protocol/core/failures.h"
#include "ui/display_formats.h"
#include "ui/problem_text.h"

namespace tovera::settings {

// The codes are compared exactly, case included, so "medicine" falls through to the words for
// other.
QString categoryName(const QString& category) {
    if (category == u"MEDICINE") return ToveraLanguage::tr(QStringLiteral("Medicine"), QStringLiteral("الأدوية"));
    if (category == u"MEDICAL_DEVICE") {
        return ToveraLanguage::tr(QStringLiteral("Medical device"), QStringLiteral("الأجهزة الطبية"));
    }
    if (category == u"MEDICAL_SUPPLY") {
        return ToveraLanguage::tr(QStringLiteral("Medical supplies"), QStringLiteral("المستلزمات الطبية"));
    }
    if (category == u"SKINCARE") return ToveraLanguage::tr(QStringLiteral("Skincare"), QStringLiteral("العناية بالبشرة"));
    if (category == u"VITAMIN") return ToveraLanguage::tr(QStringLiteral("Vitamins"), QStringLiteral("الفيتامينات"));
    return otherWords();
}

// Counted from 0, so March is at index 2 and a calendar month needs 1 taken off. The array is
// built on the first call and the reference stays valid afterwards.
const std::array<Words, 12>& monthNames() {
    static const std::array<Words, 12> names{{
        {QStringLiteral("January"), QStringLiteral("يناير")},   {QStringLiteral("February"), QStringLiteral("فبراير")},
        {QStringLiteral("March"), QStringLiteral("مارس")},      {QStringLiteral("April"), QStringLiteral("أبريل")},
        {QStringLiteral("May"), QStringLiteral("مايو")},        {QStringLiteral("June"), QStringLiteral("يونيو")},
        {QStringLiteral("July"), QStringLiteral("يوليو")},      {QStringLiteral("August"), QStringLiteral("أغسطس")},
        {QStringLiteral("September"), QStringLiteral("سبتمبر")}, {QStringLiteral("October"), QStringLiteral("أكتوبر")},
        {QStringLiteral("November"), QStringLiteral("نوفمبر")}, {QStringLiteral("December"), QStringLiteral("ديسمبر")},
    }};
    return names;
}

// Nothing is caught here, unlike in typedMoneyOr: an exception from the conversion reaches the
// caller.
QString ratePercent(const QString& fraction) {
    return QString::fromStdString(fractionToPercent(fraction.toStdString())) + u'%';
}

QString plainAmount(const std::optional<std::string>& amount) {
    if (!amount) return {};
    // The display form groups its digits, which a field to be edited should not: "1250.500"
    // becomes "1,250.5" and then "1250.5".
    return displayDecimal(QString::fromStdString(*amount), 0).remove(u',');
}

// Empty text comes back as no value and unreadable text as a FormatException; both end as "0". A
// caller that must tell a typing error from a real zero has to check the text itself.
QString typedMoneyOr(const QString& text) {
    try {
        return QString::fromStdString(typedMoney(text.toStdString()).value_or("0"));
    } catch (const FormatException&) {
        return QStringLiteral("0");
    }
}

// In each choice the first text is the value that ChoiceRow compares and hands to onChanged, and
// the second only ends the button's key. A stored value that matches neither choice leaves both
// unselected.
std::vector<ValueChoice<QString>> modeChoices() {
    return {{QStringLiteral("AUTOMATIC"), QStringLiteral("automatic"), {QStringLiteral("Automatic"), QStringLiteral("تلقائي")}},
            {QStringLiteral("CUSTOM"), QStringLiteral("custom"), {QStringLiteral("Custom"), QStringLiteral("مخصص")}}};
}

std::vector<ValueChoice<QString>> salesChoices() {
    return {{QStringLiteral("PER_DAY"), QStringLiteral("per-day"),
             {QStringLiteral("One per business day"), QStringLiteral("قيد لكل يوم عمل")}},
            {QStringLiteral("PER_ORDER"), QStringLiteral("per-order"),
             {QStringLiteral("One per order"), QStringLiteral("قيد لكل طلب")}}};
}

// The values are real booleans, so one of the two is selected for whatever value the row is given.
std::vector<ValueChoice<bool>> vatChoices() {
    return {{false, QStringLiteral("no"), {QStringLiteral("No"), QStringLiteral("لا")}},
            {true, QStringLiteral("yes"), {QStringLiteral("Yes"), QStringLiteral("نعم")}}};
}

QString accountChoiceText(const AccountChoice& account) {
    // An Arabic name that is present but empty still counts as present, and then only the code and
    // the blank are shown.
    const std::string& name = ToveraLanguage::isArabic() && account.nameAr ? *account.nameAr : account.name;
    return QString::fromStdString(account.code) + u' ' + QString::fromStdString(name);
}

// The pointer leads into the caller's vector: it is valid only while that vector lives and is not
// changed, so do not pass a temporary one. The code must match exactly.
const AccountChoice* accountWithCode(const std::vector<AccountChoice>& accounts, const std::string& code) {
    for (const AccountChoice& account : accounts) {
        if (account.code == code) return &account;
    }
    return nullptr;
}

// Written to stand inside a sentence, hence the small first letter in English.
QString settingsListWords() { return ToveraLanguage::tr(QStringLiteral("the settings"), QStringLiteral("الإعدادات")); }
QString vatNumberLabel() {
    return ToveraLanguage::tr(QStringLiteral("VAT registration number"), QStringLiteral("رقم التسجيل الضريبي"));
}
QString vatSinceLabel() { return ToveraLanguage::tr(QStringLiteral("Registered since"), QStringLiteral("مسجلة منذ")); }
QString chooseDateWords() { return ToveraLanguage::tr(QStringLiteral("Choose the date"), QStringLiteral("اختر التاريخ")); }
QString stockCostLine() {
    return ToveraLanguage::tr(QStringLiteral("Stock cost: each batch's own cost (FIFO by batch)"),
                              QStringLiteral("تكلفة المخزون: تكلفة كل تشغيلة (الوارد أولًا بالتشغيلة)"));
}
QString lockedWords() { return ToveraLanguage::tr(QStringLiteral("locked"), QStringLiteral("مقفل")); }

}  // namespace tovera::settings
