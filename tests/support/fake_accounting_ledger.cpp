/*
 * Answers requests on a small chart of accounts and its posted lines, held as a JSON tree and a
 * flat list set from outside. route picks a handler by method and path; addAccount and archive
 * change the tree in place, so a later GET of the accounts shows their effect. The ledger report
 * finds its account in the tree, then makes one pass over the lines for opening, totals and
 * running balances. Tree and lines are not tied together: a line does not move a node's "balance",
 * which is what archive goes by.
 */
#include "support/fake_accounting_ledger.h"

#include <cstdlib>
#include <functional>
#include <set>

namespace tovera::test {
namespace {

using Units = long long;

// "-12.5" as -125000; the fake's books hold small amounts only.
Units unitsOf(const std::string& text) {
    // The sign is taken off first so that "-0.5" keeps it, as its whole part alone reads as 0. The
    // fraction is padded or cut to four digits, not rounded: "12.5" gives 12 * 10000 + 5000 =
    // 125000.
    const bool negative = text.starts_with('-');
    const std::string digits = negative ? text.substr(1) : text;
    const std::size_t point = digits.find('.');
    std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
    fraction.resize(4, '0');
    const Units whole = std::atoll(digits.substr(0, point).c_str()) * 10000 + std::atoll(fraction.c_str());
    return negative ? -whole : whole;
}

// The inverse of unitsOf, with four decimals: -50 leaves the remainder "50", padded to "0050", and
// becomes "-0.0050".
std::string textOf(Units units) {
    const Units magnitude = units < 0 ? -units : units;
    std::string fraction = std::to_string(magnitude % 10000);
    fraction.insert(0, 4 - fraction.size(), '0');
    return (units < 0 ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
}

// Searches depth first, a node before its children. The subscript adds a null "children" to a node
// without one, and a loop over null does nothing, so leaves need no check. The pointer leads into
// the tree itself, so callers can change the node through it.
Json* findNode(Json& nodes, const std::function<bool(const Json&)>& wanted) {
    for (Json& node : nodes) {
        if (wanted(node)) return &node;
        if (Json* found = findNode(node["children"], wanted)) return found;
    }
    return nullptr;
}

void collectIds(const Json& node, std::set<std::string>& ids) {
    ids.insert(node.value("id", ""));
    // The node is const, and subscripting a const object with a missing key is undefined, hence
    // the check.
    if (node.contains("children")) {
        for (const Json& child : node["children"]) collectIds(child, ids);
    }
}

bool blank(const Json& body, const char* key) {
    return !body.contains(key) || !body[key].is_string() || body[key].get<std::string>().find_first_not_of(' ') == std::string::npos;
}

}  // namespace

std::optional<FakeAnswer> FakeAccountingLedger::route(const RecordedRequest& request, const std::string& path) {
    if (path == "/accounts" && request.method == "GET") return jsonAnswer(200, {{"items", roots_}});
    if (path == "/accounts" && request.method == "POST") return addAccount(request);
    // 10 is the length of "/accounts/", so "/accounts/acc-new-1" passes on "acc-new-1".
    if (path.starts_with("/accounts/") && request.method == "PATCH") return archive(request, path.substr(10));
    if (path == "/reports/ledger" && request.method == "GET") return ledger(request);
    return std::nullopt;
}

FakeAnswer FakeAccountingLedger::addAccount(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    if (!body || blank(*body, "parentCode") || blank(*body, "branchId")) {
        return accountingRefusal(400, "VALIDATION_FAILED", "parentCode and branchId are required");
    }
    if (blank(*body, "name") || blank(*body, "nameAr")) return accountingRefusal(400, "ACCOUNT_NAME_REQUIRED", "Names required");
    const std::string parentCode = (*body)["parentCode"];
    Json* parent = findNode(roots_, [&](const Json& node) { return node.value("code", "") == parentCode; });
    if (!parent) return accountingRefusal(404, "ACCOUNT_NOT_FOUND", "No such parent");
    // A new account gets level 4, so it cannot become a parent in turn.
    if (parent->value("level", 0) != 3) return accountingRefusal(409, "ACCOUNT_TOO_DEEP", "Only under level 3");
    Json& children = (*parent)["children"];
    // A parent that had no children holds null here, and the count and the push need an array.
    if (!children.is_array()) children = Json::array();
    // Archived children stay in the array and still count towards the number. After two children
    // comes "003"; the size test keeps the unsigned subtraction from wrapping once the number has
    // more than three digits.
    std::string number = std::to_string(children.size() + 1);
    number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
    const std::string code = parentCode + "-" + number;
    const std::string id = "acc-new-" + std::to_string(++added_);
    children.push_back({{"id", id},
                        {"code", code},
                        {"name", (*body)["name"]},
                        {"nameAr", (*body)["nameAr"]},
                        {"level", 4},
                        {"type", parent->value("type", "")},
                        {"normalSide", parent->value("normalSide", "DEBIT")},
                        {"branchId", (*body)["branchId"]},
                        {"cashFlowLine", body->value("cashFlowLine", "")},
                        {"balance", "0.0000"},
                        {"children", Json::array()}});
    return jsonAnswer(201, {{"id", id}, {"code", code}, {"name", (*body)["name"]}});
}

FakeAnswer FakeAccountingLedger::archive(const RecordedRequest& request, const std::string& id) {
    const std::optional<Json> body = objectBody(request);
    if (!body || !body->contains("archive") || !(*body)["archive"].is_boolean() || !(*body)["archive"].get<bool>()) {
        return accountingRefusal(400, "VALIDATION_FAILED", "archive must be true");
    }
    // The lookup comes before the mode check, so an unknown id is a 404 in Automatic mode too.
    Json* account = findNode(roots_, [&](const Json& node) { return node.value("id", "") == id; });
    if (!account) return accountingRefusal(404, "ACCOUNT_NOT_FOUND", "No such account");
    if (!custom_) return accountingRefusal(409, "CUSTOM_MODE_ONLY", "Custom mode only");
    if (account->value("reserved", false)) return accountingRefusal(409, "ACCOUNT_RESERVED", "Built in");
    if (unitsOf(account->value("balance", "0")) != 0) return accountingRefusal(409, "ACCOUNT_NOT_EMPTY", "Balance is not zero");
    for (const Json& child : account->value("children", Json::array())) {
        if (!child.value("archived", false)) return accountingRefusal(409, "ACCOUNT_HAS_CHILDREN", "Open sub-accounts");
    }
    (*account)["archived"] = true;
    return jsonAnswer(200, {{"id", id}, {"code", account->value("code", "")}, {"name", account->value("name", "")}});
}

FakeAnswer FakeAccountingLedger::ledger(const RecordedRequest& request) {
    const std::optional<std::string> accountId = queryValue(request, "accountId");
    const std::optional<std::string> from = queryValue(request, "from");
    const std::optional<std::string> to = queryValue(request, "to");
    const std::optional<std::string> subs = queryValue(request, "includeSubAccounts");
    const std::optional<std::string> page = queryValue(request, "page");
    // A missing includeSubAccounts is an empty optional, unequal to both texts, so it is refused
    // like a wrong value. Only branchId may be left out.
    if (!accountId || !from || !to || !page || (subs != "true" && subs != "false") || queryValue(request, "pageSize") != "50") {
        return accountingRefusal(400, "VALIDATION_FAILED", "accountId, from, to, includeSubAccounts, page and pageSize 50");
    }
    Json* account = findNode(roots_, [&](const Json& node) { return node.value("id", "") == *accountId; });
    if (!account) return accountingRefusal(404, "ACCOUNT_NOT_FOUND", "No such account");
    std::set<std::string> ids{*accountId};
    if (subs == "true") collectIds(*account, ids);
    const std::optional<std::string> branchId = queryValue(request, "branchId");
    Units opening = 0;
    Units debit = 0;
    Units credit = 0;
    std::vector<Json> period;
    // The lines must already be in date order, because each balance shown uses the opening summed
    // so far. From an opening of 100.0000, a debit of 30.0000 shows 130.0000, then a credit of
    // 50.0000 shows 80.0000.
    for (const Line& line : lines_) {
        // Dates compare as text, which works for YYYY-MM-DD. When a branch is asked for, a line
        // without one is skipped, since an empty optional differs from a set one.
        if (!ids.contains(line.accountId) || (branchId && line.branchId != branchId) || line.entryDate > *to) continue;
        const Units change = unitsOf(line.debit) - unitsOf(line.credit);
        if (line.entryDate < *from) {
            opening += change;
            continue;
        }
        debit += unitsOf(line.debit);
        credit += unitsOf(line.credit);
        Json shown = {{"entryId", line.entryId.value_or("entry-" + line.number)}, {"number", line.number},   {"entryDate", line.entryDate},
                      {"sourceType", line.sourceType},     {"debit", line.debit},     {"credit", line.credit},
                      {"balance", textOf(opening + debit - credit)}};
        if (line.narration) shown["narration"] = *line.narration;
        if (line.memo) shown["memo"] = *line.memo;
        if (line.contact) shown["contact"] = {{"name", *line.contact}};
        period.push_back(std::move(shown));
    }
    // atoi gives 0 for text that is no number, so such a page, like any below 1, becomes page 1.
    // Page 2 starts at index 50; a page past the end has no lines, but the totals still cover the
    // whole period.
    const int asked = std::max(1, std::atoi(page->c_str()));
    const std::size_t first = static_cast<std::size_t>(asked - 1) * 50;
    Json lines = Json::array();
    for (std::size_t at = first; at < period.size() && at < first + 50; ++at) lines.push_back(period[at]);
    return jsonAnswer(200, {{"account",
                             {{"id", *accountId},
                              {"code", account->value("code", "")},
                              {"name", account->value("name", "")},
                              {"nameAr", account->value("nameAr", "")},
                              {"includeSubAccounts", subs == "true"}}},
                            {"from", *from},
                            {"to", *to},
                            {"opening", textOf(opening)},
                            {"closing", textOf(opening + debit - credit)},
                            {"totals", {{"debit", textOf(debit)}, {"credit", textOf(credit)}}},
                            {"total", period.size()},
                            {"page", asked},
                            {"pageSize", 50},
                            {"lines", std::move(lines)}});
}

}  // namespace tovera::test
