/*
 * Decodes the chart of accounts, journal entries, an account's ledger and the accounting months,
 * and does the small calculations on them: labels, sign flips, zero tests and a month's last day.
 * Amounts stay decimal texts throughout, so their digits are never rounded. A fromJson reads one
 * record, and the list members go through objectRecordsInList, which brings AccountNode back to
 * its own fromJson for the children. The settings' months take a stricter path of their own.
 * Records are filled by position, so the order in the braces must match the header.
 */
#include "protocol/accounting/ledger.h"

#include <chrono>

#include "protocol/core/business_days.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

// The "0" stands in only for a missing or mistyped totals object; an object that lacks the key
// gives an empty text instead.
std::string totalText(const Json& value, std::string_view key) {
    const Json* totals = findMember(value, "totals");
    return totals != nullptr && totals->is_object() ? textMemberOrEmpty(*totals, key) : std::string("0");
}

// An empty run counts as zeros too, so a number without fraction digits can still pass as zero.
bool allZeros(std::string_view digits) { return digits.find_first_not_of('0') == std::string_view::npos; }

// A zero, signed or not: "-0", "00.000".
bool isZeroText(std::string_view trimmed) {
    // Expects blanks to be gone already, which is why callers trim first. A text that is not a
    // decimal has no parts and so is not zero.
    const std::optional<DecimalParts> parts = matchDecimal(trimmed, {.minus = true});
    return parts && allZeros(parts->integerDigits) && allZeros(parts->fractionDigits);
}

// The digit test comes before the conversion, so a sign or a letter, as in "2a", is refused
// instead of being turned into a number.
int monthDigits(std::string_view digits) {
    if (!isAsciiDigits(digits)) throw FormatException("Expected month YYYY-MM");
    return asciiDigitsValue(digits);
}

// Adds the parent before its children and recurses once per level, so the stack grows with the
// depth of the chart, not with its size.
void walk(const AccountNode& node, std::vector<const AccountNode*>& nodes) {
    nodes.push_back(&node);
    for (const AccountNode& child : node.children) walk(child, nodes);
}

}  // namespace

std::string accountLabel(const std::string& code, const std::string& name, const std::optional<std::string>& nameAr,
                         bool arabic) {
    return code + " " + (arabic && nameAr && !nameAr->empty() ? *nameAr : name);
}

std::string negate(std::string_view text) {
    // Works on the text alone, so the scale survives: "-12.50" gives "12.50" and "3.00" gives
    // "-3.00". The sign is tested before the zero; the other way round, "-0.00" would be returned
    // with its minus.
    const std::string_view trimmed = trimWhiteSpace(text);
    // A negative zero loses its sign as any negative amount does; an unsigned zero stays as it is.
    if (trimmed.starts_with('-')) return std::string(trimmed.substr(1));
    if (isZeroText(trimmed)) return std::string(trimmed);
    return "-" + std::string(trimmed);
}

// The pointers lead into this node's own tree. They hold only while the node lives and no
// `children` vector in it changes, so don't call this on a temporary. The result is never empty,
// as the node itself comes first.
std::vector<const AccountNode*> AccountNode::all() const {
    std::vector<const AccountNode*> nodes;
    walk(*this, nodes);
    return nodes;
}

// Balances arrive debit positive, so a CREDIT account at "-250.00" shows "250.00", and one at
// "100" shows "-100", meaning it stands on its unusual side. A debit balance is returned
// untouched, blanks included.
std::string AccountNode::sideBalance() const { return normalSide == "CREDIT" ? negate(balance) : balance; }

bool AccountNode::zero() const { return isZeroText(trimWhiteSpace(balance)); }

std::string AccountNode::label(bool arabic) const { return tovera::accountLabel(code, name, nameAr, arabic); }

// Any side other than exactly "CREDIT", "credit" included, becomes "DEBIT", so sideBalance has
// just two cases to handle. A missing balance becomes "0", which makes zero() true for it. A
// failure in the children at any depth fails the whole chart.
AccountNode AccountNode::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "id"),
            textMemberOrEmpty(value, "code"),
            textMemberOrEmpty(value, "name"),
            textMemberOrEmpty(value, "type"),
            memberIs(value, "normalSide", "CREDIT") ? "CREDIT" : "DEBIT",
            textOrNone(value, "nameAr"),
            wholeAt(value, "level"),
            memberIsTrue(value, "reserved"),
            memberIsTrue(value, "allowManual"),
            textOrNone(value, "branchId"),
            memberIsTrue(value, "archived"),
            textOr(value, "balance", "0"),
            objectRecordsInList<AccountNode>(value, "children")};
}

std::vector<AccountNode> AccountNode::listFromJson(const Json& answer) {
    return objectRecordsInList<AccountNode>(answer, "items");
}

// The answer is not looked at, so no content of it can make the decode fail.
SavedAccount SavedAccount::fromJson(const Json&) { return {}; }

JournalEntrySummary JournalEntrySummary::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "id"),
            textMemberOrEmpty(value, "number"),
            textMemberOrEmpty(value, "entryDate"),
            textOrNone(value, "referenceDate"),
            textMemberOrEmpty(value, "sourceType"),
            textOrNone(value, "sourceRef"),
            textOrNone(value, "narration"),
            textMemberOrEmpty(value, "status"),
            textOr(value, "totalDebit", "0")};
}

// `total` comes from the answer and is not checked against `items`, so it may well be larger than
// the number of entries held here.
JournalPage JournalPage::fromJson(const Json& value) {
    return {wholeAt(value, "total"),
            objectRecordsInList<JournalEntrySummary>(value, "items")};
}

// Debit and credit stay optional, so the side a line does not use is none instead of a zero
// amount. The branch is a nested object of which only the name is kept.
JournalLine JournalLine::fromJson(const Json& value) {
    return {wholeAt(value, "lineNo"),
            textMemberOrEmpty(value, "accountId"),
            textMemberOrEmpty(value, "accountCode"),
            textMemberOrEmpty(value, "accountName"),
            textOrNone(value, "accountNameAr"),
            textOrNone(objAt(value, "branch"), "name"),
            textOrNone(value, "debit"),
            textOrNone(value, "credit"),
            textOrNone(value, "memo")};
}

JournalEntry JournalEntry::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "id"),
            textOrNone(value, "sourceId"),
            textOrNone(value, "reversedBy"),
            textMemberOrEmpty(value, "number"),
            textMemberOrEmpty(value, "entryDate"),
            textMemberOrEmpty(value, "sourceType"),
            textMemberOrEmpty(value, "status"),
            textOrNone(value, "referenceDate"),
            textOrNone(value, "sourceRef"),
            textOrNone(value, "narration"),
            objectRecordsInList<JournalLine>(value, "lines")};
}

PostedEntry PostedEntry::fromJson(const Json& value) { return {textMemberOrEmpty(value, "entryId")}; }

AccountingPeriod AccountingPeriod::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "month"), textMemberOrEmpty(value, "status")};
}

std::vector<AccountingPeriod> AccountingPeriod::listFromJson(const Json& answer) {
    return objectRecordsInList<AccountingPeriod>(answer, "items");
}

std::string PeriodRow::lastDay() const {
    // Makes sure that both substr calls below find their full four and two characters. Anything
    // after the seventh character is not read.
    if (month.size() < 7) throw ArgumentError("Expected month YYYY-MM");
    const int year = monthDigits(std::string_view(month).substr(0, 4));
    const int number = monthDigits(std::string_view(month).substr(5, 2));
    // Day 0 of the following month: month 00 is December of the year before.
    const int months = year * 12 + number - 1 + 12;  // never negative: month 0000-00 is -1 before the shift
    // Undoes the shift of twelve months. "2024-02" gives 24301, so year 2025 - 1 and month 1 + 1:
    // February 2024, ending on the 29th. "2024-00" gives 24299, hence December 2023. Without the
    // shift a negative count would leave a negative remainder and no valid month.
    const std::chrono::year_month_day_last last{
        std::chrono::year(months / 12 - 1), std::chrono::month_day_last(std::chrono::month(months % 12 + 1))};
    return isoDay(UtcDateTime(std::chrono::sys_days(last)));
}

// Only an absent or null status means "OPEN"; an empty text stays empty.
PeriodRow PeriodRow::fromJson(const Json& value) {
    return {textFormOrEmpty(value, "month"),
            isAbsentOrNull(value, "status") ? std::string("OPEN") : textFormOrEmpty(value, "status"),
            textOrNone(value, "lockedAt"),
            textOrNone(value, "lockedByName"),
            textOrNone(value, "closedByName"),
            textOrNone(value, "closedAt")};
}

// Stricter than AccountingPeriod::listFromJson on the same key: [{...}, 5] gives one month there
// and a failure here. The first call is made only for the failure it raises, so its unused result
// is no reason to remove it.
std::vector<PeriodRow> PeriodRow::listFromJson(const Json& answer) {
    lenientNullableList(answer, "items");  // a value that is not a list fails as well
    return decodeAll<PeriodRow>(onlyObjectsIn(answer, "items"));
}

YearClosed YearClosed::fromJson(const Json&) { return {}; }

// Amounts missing from a line become empty texts, not "0" as in the page's totals, so they can't
// be taken for real zeros.
LedgerLine LedgerLine::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "entryId"),
            textMemberOrEmpty(value, "number"),
            textMemberOrEmpty(value, "entryDate"),
            textMemberOrEmpty(value, "sourceType"),
            textOrNone(value, "narration"),
            textOrNone(value, "memo"),
            textOrNone(objAt(value, "contact"), "name"),
            textMemberOrEmpty(value, "debit"),
            textMemberOrEmpty(value, "credit"),
            textMemberOrEmpty(value, "balance")};
}

// The tovera:: is needed: inside the class the plain name finds this one-argument member and hides
// the free function.
std::string LedgerPage::accountLabel(bool arabic) const { return tovera::accountLabel(code, name, nameAr, arabic); }

// The account's own details come from the nested "account", the rest from the answer itself. The
// paging defaults replace only a missing number. The header promises that fromText gives the same
// result, so a default changed here must change there as well.
LedgerPage LedgerPage::fromJson(const Json& value) {
    const Json& account = objAt(value, "account");
    return {textMemberOrEmpty(account, "code"),
            textMemberOrEmpty(account, "name"),
            textOrNone(account, "nameAr"),
            memberIsNotFalse(account, "includeSubAccounts"),
            textMemberOrEmpty(value, "from"),
            textMemberOrEmpty(value, "to"),
            textMemberOrEmpty(value, "opening"),
            textMemberOrEmpty(value, "closing"),
            totalText(value, "debit"),
            totalText(value, "credit"),
            optionalWholeAt(value, "total").value_or(0),
            optionalWholeAt(value, "page").value_or(1),
            optionalWholeAt(value, "pageSize").value_or(50),
            objectRecordsInList<LedgerLine>(value, "lines")};
}

}  // namespace tovera
