/*
 * Decodes the replies behind the accounting settings: the settings themselves, taxes, account
 * mappings and the opening entry, and converts percentages and amounts typed into forms. Decoding
 * is less forgiving here than in the payment and receivable records: some nested members must be
 * objects or absent, and a wrong type there throws and abandons the whole reply. Account trees are
 * flattened into sorted lists by one recursive walk with two selection rules. The text helpers at
 * the end work on decimal digits and not on floating point, so no rounding creeps in.
 */
#include "protocol/accounting/settings.h"

#include <algorithm>

#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

// A JSON integer, else the fallback.
std::int64_t integerOr(const Json& value, std::string_view key, std::int64_t fallback) {
    return jsonInt64Member(value, key).value_or(fallback);
}

// An object or absent (null reading as absent); anything else fails the decode.
const Json& strictObjectAt(const Json& value, std::string_view key) {
    // The result is dropped because this call is made only for its check. Without it a text or a
    // number under the key would pass silently as an empty object.
    lenientNullableObject(value, key);
    return objAt(value, key);
}

// Walks the tree depth first and appends to one shared list, a parent before its children. The
// flag picks between expense accounts without children and accounts deep enough in the tree.
void collectChoices(const std::vector<const Json*>& nodes, bool expenseLeavesOnly,
                    std::vector<AccountChoice>& choices) {
    for (const Json* node : nodes) {
        // The children serve twice: to decide whether the node is a leaf, and for the descent
        // below.
        const std::vector<const Json*> children = onlyObjectsIn(*node, "children");
        // For expenses the level plays no part, and a node with only archived children is still
        // not a leaf. In the other mode level 3 is offered and level 2 is not; a missing level
        // reads as 0 and so is not offered either.
        const bool offered = expenseLeavesOnly ? children.empty() && memberIs(*node, "type", "EXPENSE")
                                               : integerOr(*node, "level", 0) > 2;
        if (offered && !memberIsTrue(*node, "archived")) {
            choices.push_back({textMemberOrEmpty(*node, "id"), textMemberOrEmpty(*node, "code"),
                               textMemberOrEmpty(*node, "name"), nonEmptyTextOrNone(*node, "nameAr")});
        }
        // The descent stands outside the condition, because a node that is archived or not offered
        // may still have children that are.
        collectChoices(children, expenseLeavesOnly, choices);
    }
}

std::vector<AccountChoice> choicesOf(const Json& reply, bool expenseLeavesOnly) {
    std::vector<AccountChoice> choices;
    collectChoices(onlyObjectsIn(reply, "items"), expenseLeavesOnly, choices);
    // Codes are compared as texts, so "1000" comes before "200". The sort is stable, so accounts
    // with the same code keep the order of the tree.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const AccountChoice& a, const AccountChoice& b) { return a.code < b.code; });
    return choices;
}

std::string withoutTrailingZeros(std::string digits) {
    // When the text is all zeros or empty, the search returns npos, and npos + 1 wraps to 0, so
    // everything is erased. "2500" becomes "25" and "000" becomes the empty text, which callers
    // have to handle.
    digits.erase(digits.find_last_not_of('0') + 1);
    return digits;
}

}  // namespace

// Besides the decoded fields the record keeps a copy of the whole settings object, or an empty
// object when the value is something else. Members not decoded here are therefore still at hand.
AccountingSettings AccountingSettings::fromJson(const Json& value) {
    // Any mode other than "CUSTOM", a missing one included, becomes "AUTOMATIC", and in the same
    // way any "salesEntries" other than "PER_ORDER" becomes "PER_DAY". Code that reads these
    // fields needs to handle just two values each. Supplier accounts are on unless the member is
    // false, whereas the other flags are off unless it is true.
    return {memberIs(value, "mode", "CUSTOM") ? "CUSTOM" : "AUTOMATIC",
            memberIsTrue(value, "vatRegistered"),
            nonEmptyTextOrNone(value, "vatNumber"),
            nonEmptyTextOrNone(value, "vatSince"),
            textMemberOrEmpty(value, "accountingStartDate"),
            memberIs(value, "salesEntries", "PER_ORDER") ? "PER_ORDER" : "PER_DAY",
            nonEmptyTextOrNone(value, "salesEntriesNext"),
            nonEmptyTextOrNone(value, "salesEntriesNextFrom"),
            integerOr(value, "fiscalYearStartMonth", 1),
            memberIsTrue(value, "branchAccounts"),
            nonEmptyTextOrNone(value, "approvalLimit"),
            nonEmptyTextOrNone(value, "withholdingSupplies"),
            nonEmptyTextOrNone(value, "withholdingServices"),
            nonEmptyTextOrNone(value, "withholdingCommissions"),
            nonEmptyTextOrNone(value, "withholdingFloor"),
            memberIsNotFalse(value, "supplierAccounts"),
            nonEmptyTextOrNone(value, "supplierAccountsBasis"),
            value.is_object() ? value : Json::object()};
}

std::optional<AccountingSettings> AccountingSettings::maybe(const Json& reply) {
    // The optional keeps a reply without settings apart from settings at their defaults, which
    // fromJson would make even from an empty object.
    return recordAt<AccountingSettings>(reply, "settings");
}

TaxView TaxView::fromJson(const Json& value) {
    // The next rate is none when the member is missing, null or not an object. An object without a
    // "rate" gives an empty text instead, so a coming change is still noticed.
    const Json* next = findMember(value, "nextRate");
    return {textMemberOrEmpty(value, "id"),
            textMemberOrEmpty(value, "name"),
            textMemberOrEmpty(value, "nameAr"),
            textMemberOrEmpty(value, "rate"),
            next != nullptr && next->is_object() ? std::optional(textMemberOrEmpty(*next, "rate")) : std::nullopt,
            memberIsTrue(value, "archived"),
            wholeAt(value, "productsCount"),
            textMemberOrEmpty(value, "productsCountBasis")};
}

TaxList TaxList::fromJson(const Json& value) {
    return {memberIsTrue(value, "calculated"), textMemberOrEmpty(value, "calculatedBasis"),
            decodeAll<TaxView>(onlyObjectsIn(value, "items"))};
}

RecommendedTax RecommendedTax::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "category"), textMemberOrEmpty(value, "taxName"),
            textMemberOrEmpty(value, "taxNameAr"), textOrNone(value, "rate")};
}

RecommendedTaxes RecommendedTaxes::fromJson(const Json& value) {
    return {decodeAll<RecommendedTax>(onlyObjectsIn(value, "items")), textMemberOrEmpty(value, "basis")};
}

TaxProduct TaxProduct::fromJson(const Json& value) {
    // None means that the product has no current tax object; an object without a name gives the
    // empty text.
    const Json* current = findMember(value, "currentTax");
    return {textMemberOrEmpty(value, "productKey"), textMemberOrEmpty(value, "name"),
            textMemberOrEmpty(value, "category"),
            current != nullptr && current->is_object() ? std::optional(textMemberOrEmpty(*current, "name"))
                                                       : std::nullopt,
            memberIsTrue(value, "usesThisTax")};
}

TaxProductsPage TaxProductsPage::fromJson(const Json& value) {
    std::vector<TaxProduct> items = decodeAll<TaxProduct>(onlyObjectsIn(value, "items"));
    // The count is taken before the items are moved out, since the initialisers run from left to
    // right and the vector could not be relied on by then. It stands in for a missing total: 20
    // items without "total" give 20.
    const auto count = static_cast<std::int64_t>(items.size());
    return {std::move(items), integerOr(value, "total", count)};
}

ReplacedTax ReplacedTax::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "name"), wholeAt(value, "count")};
}

AssignSummary AssignSummary::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "appliesFrom"), wholeAt(value, "willUse"),
            wholeAt(value, "alreadyUse"), decodeAll<ReplacedTax>(onlyObjectsIn(value, "replaced"))};
}

MappingRule MappingRule::fromJson(const Json& value) {
    // The conditions of a rule treat an empty text as none, so a rule with category "" is the same
    // as one that names no category.
    return {textMemberOrEmpty(value, "role"),
            nonEmptyTextOrNone(value, "category"),
            nonEmptyTextOrNone(value, "paymentMethodId"),
            nonEmptyTextOrNone(value, "branchId"),
            nonEmptyTextOrNone(value, "supplierId"),
            textMemberOrEmpty(value, "accountCode"),
            textMemberOrEmpty(value, "accountName"),
            nonEmptyTextOrNone(value, "accountNameAr"),
            textMemberOrEmpty(value, "effectiveFrom"),
            nonEmptyTextOrNone(value, "effectiveTo")};
}

MappingData MappingData::fromJson(const Json& value) {
    // Without "defaults" the two inner lookups find nothing, both loops run zero times and the
    // lists stay empty.
    const Json& defaults = strictObjectAt(value, "defaults");
    const Json& roleCodes = strictObjectAt(defaults, "roles");
    std::vector<std::pair<std::string, std::string>> roles;
    // The value is fetched again by its key because the helper takes the parent object. Pairs are
    // stored in the order in which the JSON object is walked.
    for (const auto& role : roleCodes.items()) roles.emplace_back(role.key(), textFormOrEmpty(roleCodes, role.key()));
    std::vector<std::pair<std::string, CategoryAccounts>> categories;
    for (const auto& [category, accounts] : strictObjectAt(defaults, "categories").items()) {
        // One category with a value such as 5 or null fails the whole decode, rather than showing
        // up with empty account codes.
        if (!accounts.is_object()) throw TypeError("Expected objects in categories");
        categories.emplace_back(category, CategoryAccounts{textFormOrEmpty(accounts, "sales"), textFormOrEmpty(accounts, "cogs")});
    }
    return {nonEmptyTextOrNone(value, "mode"), decodeAll<MappingRule>(onlyObjectsIn(value, "rules")),
            std::move(roles), std::move(categories)};
}

// The flag false selects by level and true selects expense leaves; both lists come out sorted by
// code.
std::vector<AccountChoice> AccountChoice::fromTree(const Json& reply) { return choicesOf(reply, false); }

std::vector<AccountChoice> AccountChoice::expenseLeaves(const Json& reply) { return choicesOf(reply, true); }

PreviewDocument PreviewDocument::fromJson(const Json& value) {
    // An empty "sourceRef" also gives way to the "number", so the reference is empty only if both
    // are.
    return {textMemberOrEmpty(value, "sourceType"), textMemberOrEmpty(value, "sourceId"),
            nonEmptyTextOrNone(value, "sourceRef").value_or(textMemberOrEmpty(value, "number")),
            textMemberOrEmpty(value, "entryDate"), textMemberOrEmpty(value, "narration")};
}

mapping::PreviewLine mapping::PreviewLine::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "accountCode"), textMemberOrEmpty(value, "accountName"),
            nonEmptyTextOrNone(value, "accountNameAr"), textMemberOrEmpty(value, "debit"),
            textMemberOrEmpty(value, "credit")};
}

EntryPreview EntryPreview::fromJson(const Json& value) {
    // None means that the preview carries no warning object. An object without a reason still
    // yields a value, the empty text, so test for presence and not for a text.
    const Json* attention = findMember(value, "needsAttention");
    return {decodeAll<mapping::PreviewLine>(onlyObjectsIn(value, "lines")),
            attention != nullptr && attention->is_object() ? std::optional(textMemberOrEmpty(*attention, "reason"))
                                                           : std::nullopt};
}

OpeningInventory OpeningInventory::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "branchName"), textMemberOrEmpty(value, "value"),
            integerOr(value, "lotsWithoutCost", 0)};
}

OpeningMoneyAccount OpeningMoneyAccount::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "id"), textMemberOrEmpty(value, "kind"), textMemberOrEmpty(value, "name"),
            textMemberOrEmpty(value, "nameAr")};
}

OpeningBill OpeningBill::fromJson(const Json& value) {
    // A missing supplier gives an empty name, but a supplier sent as a bare text throws, and with
    // it fails the OpeningPreview that holds the bill.
    return {textMemberOrEmpty(strictObjectAt(value, "supplier"), "name"), textMemberOrEmpty(value, "total")};
}

LoyaltyCustomer LoyaltyCustomer::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "amount"), textMemberOrEmpty(value, "name"), textMemberOrEmpty(value, "points")};
}

OpeningLoyalty OpeningLoyalty::fromJson(const Json& value) {
    // The total is never empty, as it falls back to "0"; a customer's amount may be empty.
    return {decodeAll<LoyaltyCustomer>(onlyObjectsIn(value, "customers")), amountTextOrZero(value, "total"),
            textMemberOrEmpty(value, "basis")};
}

OpeningPosted OpeningPosted::fromJson(const Json& value) {
    std::map<std::string, std::string> cash;
    for (const Json* line : onlyObjectsIn(value, "cash")) {
        // Lines are keyed by money account, so a second line for the same account replaces the
        // first and is not added to it. Lines without an account share the empty key.
        cash[textMemberOrEmpty(*line, "moneyAccountId")] = textMemberOrEmpty(*line, "amount");
    }
    return {textMemberOrEmpty(value, "number"),
            textOrNone(value, "capital"),
            textMemberOrEmpty(value, "capitalBasis"),
            textOrNone(value, "retainedEarnings"),
            textMemberOrEmpty(value, "retainedEarningsBasis"),
            std::move(cash)};
}

OpeningPreview OpeningPreview::fromJson(const Json& value) {
    // If "canPost" is missing, posting counts as allowed: only an explicit false turns it off. A
    // "canPost" that is not an object throws, while a mistyped "loyalty" merely reads as defaults.
    const Json& canPost = strictObjectAt(value, "canPost");
    return {textMemberOrEmpty(value, "startDate"),
            decodeAll<OpeningInventory>(onlyObjectsIn(value, "inventory")),
            textMemberOrEmpty(value, "inventoryTotal"),
            textMemberOrEmpty(value, "inventoryBasis"),
            decodeAll<OpeningMoneyAccount>(onlyObjectsIn(value, "moneyAccounts")),
            decodeAll<OpeningBill>(onlyObjectsIn(value, "openingBills")),
            decodeAll<OpeningReceivable>(onlyObjectsIn(value, "receivables")),
            amountTextOrZero(value, "receivablesTotal"),
            textMemberOrEmpty(value, "receivablesBasis"),
            OpeningLoyalty::fromJson(objAt(value, "loyalty")),
            recordAt<OpeningPosted>(value, "posted"),
            integerOr(value, "nextAttempt", 1),
            memberIsNotFalse(canPost, "allowed"),
            textMemberOrEmpty(canPost, "basis")};
}

OpeningResult OpeningResult::fromJson(const Json& value) {
    return {textMemberOrEmpty(strictObjectAt(value, "entry"), "number")};
}

// Shifts the decimal point two places by cutting the digits: "0.15" gives "15" and "0.025" gives
// "2.5". A text that is no decimal, or whose integer part is not exactly "0", comes back as it was
// given, spaces included.
std::string fractionToPercent(std::string_view text) {
    const std::optional<DecimalParts> parts = matchDecimal(trimWhiteSpace(text));
    if (!parts || parts->integerDigits != "0") return std::string(text);
    std::string digits(parts->fractionDigits);
    // A single fraction digit stands for tens of percent, so "0.5" is padded to "50". A plain "0"
    // becomes "00". The padding also ensures that the cut at position 2 below stays within the
    // text.
    if (digits.size() < 2) digits.resize(2, '0');
    // Going through a number removes the leading zero, so "05" becomes "5" while "00" leaves "0".
    const std::string whole = std::to_string(asciiDigitsValue(std::string_view(digits).substr(0, 2)));
    const std::string fraction = withoutTrailingZeros(digits.substr(2));
    return fraction.empty() ? whole : whole + "." + fraction;
}

// The way back from fractionToPercent, for a percentage typed by hand. Blank input gives none, and
// anything that is not a decimal within the limits throws, so callers must be ready for both.
std::optional<std::string> percentToFraction(std::string_view text) {
    const std::string_view trimmed = trimWhiteSpace(text);
    if (trimmed.empty()) return std::nullopt;
    // Two integer digits are the limit, so "99.9999" passes and "100" is refused.
    const std::optional<DecimalParts> parts = matchDecimal(trimmed, {.integerDigits = 2, .fractionDigits = 4});
    if (!parts) throw FormatException("percent");
    // Pads the integer part to two digits, which puts the point in the right place: "2.5" gives
    // "02" and "5", then "025" and at last "0.025". The subtraction is unsigned and relies on the
    // limit of two digits checked above.
    std::string digits(2 - parts->integerDigits.size(), '0');
    digits += std::string(parts->integerDigits) + std::string(parts->fractionDigits);
    digits = withoutTrailingZeros(std::move(digits));
    // A typed "0" or "0.00" has lost all its digits by now, so it is written as "0" and not as
    // "0." with nothing behind it.
    return digits.empty() ? std::string("0") : "0." + digits;
}

std::optional<std::string> typedMoney(std::string_view text) {
    std::string amount(trimWhiteSpace(text));
    // Commas go first, wherever they stand, since the match below sees only the remaining text:
    // "1,234.50" becomes "1234.50". A lone comma leaves nothing and so counts as blank, giving
    // none instead of an exception.
    std::erase(amount, ',');
    if (amount.empty()) return std::nullopt;
    if (!matchDecimal(amount, {.integerDigits = 15, .fractionDigits = 4})) throw FormatException("money");
    // The amount stays a text with its zeros as typed, so "10.50" is not shortened to "10.5".
    return amount;
}

}  // namespace tovera
