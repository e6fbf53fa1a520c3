/*
 * Turns reconciliation records into the short texts the bank pages show, in English or Arabic. The
 * functions keep no state and read only what they are given plus the current language, so a text
 * made before a language change stays as it was. A missing value falls through a fixed order of
 * substitutes, down to a plain field such as the entry number. matchWords goes by the kind text of
 * a match and treats a kind it does not name as a match with book lines.
 */
#include "features/accounting/banks/recon_words.h"

#include <algorithm>
#include <set>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/recon_data.h"
#include "ui/tovera_language.h"

namespace tovera::banks {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// The range from the first to the last of the days, sorted as texts; empty without days.
QString daysRange(std::vector<std::string> days) {
    // Text order equals day order only for days written year first: 2024-03-05 and 2024-03-02 give
    // the range from 2 to 5 March.
    if (days.empty()) return {};
    std::ranges::sort(days);
    return dayRange(text(days.front()), text(days.back()));
}

bool present(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

QString thisStatementWords() { return ToveraLanguage::tr(QStringLiteral("this statement"), QStringLiteral("هذا الكشف")); }

QString bankStatementsWords() { return ToveraLanguage::tr(QStringLiteral("Bank statements"), QStringLiteral("كشوف البنك")); }

QString reconBankName(const ReconData& data) {
    if (data.place()) return placeName(*data.place());
    const Statement& statement = data.statement();
    if (ToveraLanguage::isArabic() && !statement.accountNameAr.empty()) return text(statement.accountNameAr);
    return text(statement.accountName);
}

QString matchWords(const Match& match) {
    // Used by the bank-only kind alone; the other kinds leave the entry number out.
    const QString entry = match.entry ? QStringLiteral(" · ") + text(match.entry->number) : QString();
    if (match.kind == "CARD_SETTLEMENT") {
        const QString method = match.cardMethodName ? text(*match.cardMethodName)
                                                    : ToveraLanguage::tr(QStringLiteral("card"), QStringLiteral("البطاقة"));
        const QString days = daysRange(match.cardDates);
        return ToveraLanguage::tr(QStringLiteral("Matched · %1 sales %2").arg(method, days),
                                  QStringLiteral("مطابق · مبيعات %1 %2").arg(method, days));
    }
    if (match.kind == "BANK_ONLY") {
        return ToveraLanguage::tr(QStringLiteral("Bank-only entry"), QStringLiteral("قيد من البنك فقط")) + entry;
    }
    if (match.kind == "OPENING_ITEM") {
        return ToveraLanguage::tr(QStringLiteral("Matched · opening item"), QStringLiteral("مطابق · بند افتتاحي"));
    }
    if (match.kind == "CLEARED_BEFORE") {
        return ToveraLanguage::tr(QStringLiteral("Cleared before this statement"), QStringLiteral("صُرف قبل هذا الكشف"));
    }
    // Reached by book matches and by an unknown kind as well. Three lines dated the 2nd, 2nd and
    // 5th leave two days, shown as the range from the 2nd to the 5th.
    std::set<std::string> distinct;
    for (const BookLine& line : match.bookLines) distinct.insert(line.entryDate);
    const QString days = daysRange({distinct.begin(), distinct.end()});
    const QString automatic = match.autoMatched ? ToveraLanguage::tr(QStringLiteral(" · auto"), QStringLiteral(" · تلقائي")) : QString();
    return ToveraLanguage::tr(QStringLiteral("Matched · books %1").arg(days), QStringLiteral("مطابق · الدفاتر %1").arg(days)) +
           automatic;
}

QString bookTitle(const BookLine& line) {
    for (const std::optional<std::string>* part : {&line.narration, &line.memo, &line.sourceRef}) {
        if (present(*part)) return text(**part);
    }
    return text(line.entryNumber);
}

// Without a narration and a memo, bookTitle ends at this same text.
QString bookReference(const BookLine& line) {
    return present(line.sourceRef) ? text(*line.sourceRef) : text(line.entryNumber);
}

}  // namespace tovera::banks
