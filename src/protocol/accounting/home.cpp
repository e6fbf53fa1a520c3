/*
 * Turns the accounting home answer into one AccountingHome value. AccountingHome::fromJson is the
 * way in: it hands the parts of the answer to the fromJson of their records, which do the same
 * with their own nested parts, down to AccountingFigure and HomeDue. The functions depend only on
 * their arguments, so they share no state and need no order of calls. Records are filled by
 * position, so the expressions in the braces must follow the field order in the header; two
 * swapped texts would still compile.
 */
#include "protocol/accounting/home.h"

#include "protocol/core/members.h"

namespace tovera {
namespace {

// Has three outcomes, so that a caller can tell "not said" from false: the text "true" or the
// number 1 gives none, not true.
std::optional<bool> flagOrNone(const Json& object, std::string_view key) {
    const Json& value = memberOrNull(object, key);
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

// A list that may be absent or null; anything else but a list cannot be read.
Json listOrNone(const Json& object, std::string_view key) {
    // Returned by value because the fallback array is a temporary, which a reference would
    // outlive. With it, a loop over an absent list simply runs zero times.
    return optionalOf(object, key, listField).value_or(Json::array());
}

}  // namespace

AccountingFigure AccountingFigure::fromJson(const Json& value) {
    const Json& object = obj(value);
    // The two members are read independently, so a figure without an amount can still carry its
    // explanation.
    return {textOrNone(object, "amount"), textMemberOrEmpty(object, "basis")};
}

HomeProfit HomeProfit::fromJson(const Json& value) {
    const Json& object = obj(value);
    return {textMemberOrEmpty(object, "from"),
            textMemberOrEmpty(object, "to"),
            AccountingFigure::fromJson(memberOrNull(object, "sales")),
            AccountingFigure::fromJson(memberOrNull(object, "grossProfit")),
            AccountingFigure::fromJson(memberOrNull(object, "grossMarginPct")),
            AccountingFigure::fromJson(memberOrNull(object, "netProfit"))};
}

HomeMoneyAccount HomeMoneyAccount::fromJson(const Json& value) {
    const Json& object = obj(value);
    // A missing balance stays none instead of becoming "0", so an unknown balance cannot be taken
    // for an empty account.
    return {textMemberOrEmpty(object, "id"),           textMemberOrEmpty(object, "kind"),
            textMemberOrEmpty(object, "name"),         textOrNone(object, "balance"),
            textMemberOrEmpty(object, "basis"),        textOrNone(object, "reconciledTo"),
            textOrNone(object, "reconciledBasis"),      textMemberOrEmpty(object, "nameAr")};
}

HomeMoney HomeMoney::fromJson(const Json& value) {
    const Json& object = obj(value);
    std::vector<HomeMoneyAccount> accounts;
    // Nothing is filtered here, so the accounts keep the answer's number and order.
    for (const Json& account : listOrNone(object, "accounts")) accounts.push_back(HomeMoneyAccount::fromJson(account));
    return {textMemberOrEmpty(object, "asOf"), std::move(accounts),
            AccountingFigure::fromJson(memberOrNull(object, "inTransit")),
            AccountingFigure::fromJson(memberOrNull(object, "total"))};
}

HomeDue HomeDue::fromJson(const Json& value) {
    const Json& object = obj(value);
    std::vector<std::string> moved;
    for (const Json& day : listOrNone(object, "moved")) {
        // The type test drops a stray element instead of failing the whole answer: ["2025-03-02",
        // 7] gives one day.
        if (day.is_string()) moved.push_back(day.get<std::string>());
    }
    return {textOrNone(object, "ruleDate"), textOrNone(object, "dueOn"), std::move(moved),
            textMemberOrEmpty(object, "basis")};
}

HomeBillsDue HomeBillsDue::fromJson(const Json& value) {
    const Json& object = obj(value);
    return {textMemberOrEmpty(object, "from"), textMemberOrEmpty(object, "to"),
            textOrNone(object, "total").value_or("0"), whole(memberOrNull(object, "count")),
            textMemberOrEmpty(object, "basis")};
}

HomeVatReturn HomeVatReturn::fromJson(const Json& value) {
    const Json& object = obj(value);
    // `netDue` has no "0" fallback, unlike the total of the bills due: an unknown amount must not
    // read as nothing to pay.
    return {textMemberOrEmpty(object, "month"), textOrNone(object, "netDue"), recordAt<HomeDue>(object, "due"),
            textMemberOrEmpty(object, "basis"), flagOrNone(object, "wholePharmacyOnly")};
}

HomeWithholding HomeWithholding::fromJson(const Json& value) {
    const Json& object = obj(value);
    return {textMemberOrEmpty(object, "from"),  textMemberOrEmpty(object, "to"),
            textOrNone(object, "withheld"),     recordAt<HomeDue>(object, "due"),
            textMemberOrEmpty(object, "basis"), flagOrNone(object, "wholePharmacyOnly")};
}

HomeComingUp HomeComingUp::fromJson(const Json& value) {
    const Json& object = obj(value);
    return {HomeBillsDue::fromJson(memberOrNull(object, "billsDue")),
            HomeVatReturn::fromJson(memberOrNull(object, "vatReturn")),
            HomeWithholding::fromJson(memberOrNull(object, "withholding"))};
}

HomeAttention HomeAttention::fromJson(const Json& value) {
    const Json& object = obj(value);
    return {textMemberOrEmpty(object, "month"), whole(memberOrNull(object, "blockingItems")),
            whole(memberOrNull(object, "statementsInProgress")), whole(memberOrNull(object, "blockingLock")),
            textMemberOrEmpty(object, "basis")};
}

AccountingHome AccountingHome::fromJson(const Json& value) {
    const Json& object = obj(value);
    // Looked up as a pointer because an absent key has a meaning of its own here. The parts are
    // read from inside the same member, so they can be present only when the figure is.
    const Json* owe = findMember(object, "customersAndCompaniesOwe");
    return {textMemberOrEmpty(object, "month"),
            textMemberOrEmpty(object, "today"),
            textOrNone(object, "branchId"),
            HomeProfit::fromJson(memberOrNull(object, "profit")),
            HomeMoney::fromJson(memberOrNull(object, "money")),
            AccountingFigure::fromJson(memberOrNull(object, "weOweSuppliers")),
            owe ? std::optional(AccountingFigure::fromJson(*owe)) : std::nullopt,
            owe ? OwedParts::maybe(memberOrNull(obj(*owe), "parts")) : std::nullopt,
            HomeComingUp::fromJson(memberOrNull(object, "comingUp")),
            HomeAttention::fromJson(memberOrNull(object, "attention"))};
}

}  // namespace tovera
