/*
 * Judges a typed manual entry against the posting rules and words the outcome in the user's
 * language. checkManualEntry walks the rows once, adding up the well-formed amounts as exact units
 * and keeping the first row problem that rowProblem finds. Then date, description, row problem and
 * balance are tested in that order, and the first that fails gives the text; only when none fails
 * is the entry postable. It works from its arguments alone and leaves the draft as it was.
 */
#include "features/accounting/journal/journal_manual_check.h"

#include <QRegularExpression>

#include "features/accounting/journal/journal_parts.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// Takes 1 to 15 digits, with an optional point and 1 to 4 decimals, that are not all zero: "12.5"
// and "0.0001" pass, while "0.00", ".5", "-3" and "1,000" do not. The whole text has to match, so
// callers trim it first.
bool wellFormed(const QString& amount) {
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,15}(\\.[0-9]{1,4})?")));
    static const QRegularExpression zero(QRegularExpression::anchoredPattern(QStringLiteral("0+(\\.0+)?")));
    return shape.match(amount).hasMatch() && !zero.match(amount).hasMatch();
}

std::optional<QString> rowProblem(const ManualRow& row, int n, bool needsBranch) {
    const QString debit = trimmedText(row.debit);
    const QString credit = trimmedText(row.credit);
    if (!row.accountCode) return ToveraLanguage::tr(QStringLiteral("line %1 has no account").arg(n), QStringLiteral("السطر %1 بلا حساب").arg(n));
    // Equal here means both sides are filled or both are empty; past this test exactly one side
    // holds text, which the next test relies on.
    if (debit.isEmpty() == credit.isEmpty()) {
        return ToveraLanguage::tr(QStringLiteral("line %1 needs a debit or a credit, not both").arg(n),
                                  QStringLiteral("السطر %1 يحتاج مدينًا أو دائنًا، لا الاثنين").arg(n));
    }
    if (!wellFormed(debit.isEmpty() ? credit : debit)) {
        return ToveraLanguage::tr(QStringLiteral("the amount on line %1 is not a number above 0 (up to 4 decimals)").arg(n),
                                  QStringLiteral("المبلغ في السطر %1 ليس رقمًا أكبر من 0 (حتى 4 أرقام عشرية)").arg(n));
    }
    if (needsBranch && !row.branchId) {
        return ToveraLanguage::tr(QStringLiteral("line %1 needs one of your branches").arg(n), QStringLiteral("السطر %1 يحتاج أحد فروعك").arg(n));
    }
    return std::nullopt;
}

}  // namespace

ManualCheck checkManualEntry(const ManualDraft& draft, const ManualRules& rules) {
    ManualCheck check;
    for (std::size_t at = 0; at < draft.rows.size(); ++at) {
        const ManualRow& row = draft.rows[at];
        if (!check.lineProblem) check.lineProblem = rowProblem(row, static_cast<int>(at) + 1, rules.needsBranch);
        // A malformed amount adds nothing but does not stop the sums, so the totals stay usable
        // while the user is still typing.
        if (wellFormed(trimmedText(row.debit))) check.debits += journalUnits(row.debit);
        if (wellFormed(trimmedText(row.credit))) check.credits += journalUnits(row.credit);
    }
    // Two totals of zero are equal but do not count as balanced.
    check.balanced = check.debits == check.credits && check.debits > 0;
    const auto money = [&](const BigInteger& units) { return unitsMoney(rules.currency, units); };
    const QString off = ToveraLanguage::tr(QStringLiteral("Post is off: "), QStringLiteral("القيد متوقف: "));
    if (const auto problem = businessDateProblem(draft.date, rules.periods, rules.booksStart, rules.today)) {
        check.why = off + *problem;
    } else if (trimmedText(draft.narration).isEmpty()) {
        check.why = ToveraLanguage::tr(QStringLiteral("Post is off: type a description."), QStringLiteral("القيد متوقف: اكتب البيان."));
    } else if (check.lineProblem) {
        check.why = off + *check.lineProblem + QStringLiteral(".");
    } else if (!check.balanced) {
        check.why = ToveraLanguage::tr(
            QStringLiteral("Post is off: debits %1 and credits %2 are not equal.").arg(money(check.debits), money(check.credits)),
            QStringLiteral("القيد متوقف: المدين %1 والدائن %2 غير متساويين.").arg(money(check.debits), money(check.credits)));
    } else {
        check.postable = true;
        check.why = ToveraLanguage::tr(QStringLiteral("Post is on because debits equal credits and every line has an account."),
                                       QStringLiteral("القيد متاح لأن المدين يساوي الدائن ولكل سطر حساب."));
    }
    return check;
}

}  // namespace tovera
