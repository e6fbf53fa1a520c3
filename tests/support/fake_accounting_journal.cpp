/*
 * Keeps a small chart of accounts and a list of journal entries, and answers requests to read,
 * post and reverse them. Manual entries are checked line by line against the chart and the
 * branches, then as a whole for balance and a locked month. Manual entries and reversals both go
 * through one posting step, which either numbers the entry itself or hands it to shared books when
 * these are set. That step can grow the entry list, so pointers into the list must not be used
 * after it.
 */
#include "support/fake_accounting_journal.h"

#include <algorithm>
#include <ranges>
#include <regex>

#include "protocol/accounting/withholding.h"
#include "protocol/core/exact_values.h"

namespace tovera::test {
namespace {

// An account made without children gets an empty array, not a missing member, because account()
// and postManual read "children" on every node.
Json chartAccount(const std::string& id, const std::string& code, const std::string& name, int level, bool manual,
             Json children = Json::array()) {
    return {{"id", id},          {"code", code},        {"name", name},
            {"level", level},    {"allowManual", manual}, {"archived", false},
            {"balance", "0.0000"}, {"children", std::move(children)}};
}

// The pattern runs first, so only well-formed text reaches the amount parser: "12.5" passes, while
// "-3", "12." and "1.23456" do not. The last test then refuses zero written in any form, such as
// "0.00".
bool positive(const Json& side) {
    static const std::regex amount(R"(\d{1,15}(\.\d{1,4})?)");
    return side.is_string() && std::regex_match(side.get<std::string>(), amount) && amountUnits(side.get<std::string>()) > 0;
}

// A side that is absent or not text counts as zero, so both sides of a line can be summed without
// asking which one it has.
BigInteger unitsOf(const Json& line, const char* side) {
    return line.contains(side) && line[side].is_string() ? amountUnits(line[side].get<std::string>()) : BigInteger(0);
}

}  // namespace

// Three levels, with only the lowest open to manual entries. Account 5120 is a lowest-level
// account that is closed to them, so the ACCOUNT_NOT_MANUAL refusal can be reached without naming
// a group.
FakeAccountingJournal::FakeAccountingJournal()
    : accounts_(Json::array({chartAccount("acc-1", "1", "Assets", 1, false,
                                     Json::array({chartAccount("acc-11", "11", "Cash and banks", 2, false,
                                                          Json::array({chartAccount("acc-1110", "1110", "Cash in drawer", 3, true),
                                                                       chartAccount("acc-1120", "1120", "Bank", 3, true)}))})),
                             chartAccount("acc-5", "5", "Expenses", 1, false,
                                     Json::array({chartAccount("acc-51", "51", "Running costs", 2, false,
                                                          Json::array({chartAccount("acc-5110", "5110", "Rent", 3, true),
                                                                       chartAccount("acc-5120", "5120", "Cost of goods", 3, false)}))}))})) {}

// Numbering starts at 1 on each call. The entries skip posted(), so they do not reach shared
// books, and having no lines they drop out of a list filtered by branch.
void FakeAccountingJournal::addSalesEntries(int count, const std::string& day) {
    for (int at = 1; at <= count; ++at) {
        const std::string number = "JE-S" + std::to_string(at);
        addEntry({{"id", "sales-" + std::to_string(at)},
                  {"number", number},
                  {"entryDate", day},
                  {"sourceType", "SALES_DAY"},
                  {"status", "POSTED"},
                  {"totalDebit", "100.0000"},
                  {"lines", Json::array()}});
    }
}

// The pointer leads into the entry list and holds only until the next posting.
const Json* FakeAccountingJournal::entry(const std::string& id) const {
    for (const Json& kept : entries_) {
        if (kept["id"] == id) return &kept;
    }
    return nullptr;
}

std::optional<FakeAnswer> FakeAccountingJournal::route(const RecordedRequest& request, const std::string& path) {
    if (path == "/accounts" && request.method == "GET") return jsonAnswer(200, {{"items", accounts_}});
    if (path == "/periods" && request.method == "GET") return jsonAnswer(200, {{"items", Json(periods_)}});
    if (path == "/journal" && request.method == "GET") return list(request);
    if (path == "/journal/manual" && request.method == "POST") return postManual(request);
    const std::string journal = "/journal/";
    if (!path.starts_with(journal)) return std::nullopt;
    const std::string rest = path.substr(journal.size());
    // The 8 is the length of "/reverse", so "manual-3/reverse" gives the id "manual-3". This comes
    // before the test below, which turns away any rest that still holds a slash.
    if (rest.ends_with("/reverse") && request.method == "POST") return reverse(request, rest.substr(0, rest.size() - 8));
    if (request.method != "GET" || rest.find('/') != std::string::npos) return std::nullopt;
    if (const Json* found = entry(rest)) return jsonAnswer(200, *found);
    return accountingRefusal(404, "ENTRY_NOT_FOUND", "No such entry");
}

FakeAnswer FakeAccountingJournal::list(const RecordedRequest& request) const {
    // Days are compared as ISO text, so an empty start lies before every day and the default end
    // after any day of a four-digit year.
    const std::string from = queryValue(request, "from").value_or("");
    const std::string to = queryValue(request, "to").value_or("9999-12-31");
    const std::optional<std::string> kind = queryValue(request, "sourceType");
    const std::optional<std::string> branch = queryValue(request, "branchId");
    std::vector<Json> shown;
    // Newest first: the later day, and on one day the one posted later.
    for (const Json& kept : std::ranges::reverse_view(entries_)) {
        const std::string day = kept["entryDate"];
        if (day < from || day > to || (kind && kept["sourceType"] != *kind)) continue;
        // One line naming the branch is enough to show the entry. Lines without a branch do not
        // match any branch filter.
        if (branch && std::ranges::none_of(kept["lines"], [&](const Json& line) {
                return line.contains("branch") && line["branch"]["id"] == *branch;
            })) {
            continue;
        }
        Json summary = kept;
        summary.erase("lines");
        shown.push_back(std::move(summary));
    }
    // The sort must be stable: entries of one day compare as equal and have to keep the reversed
    // order set by the loop above.
    std::ranges::stable_sort(shown, [](const Json& a, const Json& b) { return a["entryDate"] > b["entryDate"]; });
    const int page = std::stoi(queryValue(request, "page").value_or("1"));
    const int size = std::stoi(queryValue(request, "pageSize").value_or("50"));
    Json items = Json::array();
    // With five entries shown and a size of 2, page 3 starts at index 4 and holds one item. A page
    // past the end is empty, while "total" still counts all that matched.
    for (std::size_t at = static_cast<std::size_t>((page - 1) * size); at < shown.size() && items.size() < static_cast<std::size_t>(size); ++at) {
        items.push_back(shown[at]);
    }
    return jsonAnswer(200, {{"total", shown.size()}, {"page", page}, {"items", std::move(items)}});
}

bool FakeAccountingJournal::locked(const std::string& day) const {
    // A period is named by the first day of its month, so "2025-06-15" is looked up as
    // "2025-06-01". A month without a period counts as open.
    const std::string month = day.substr(0, 8) + "01";
    return std::ranges::any_of(periods_, [&](const Json& period) { return period["month"] == month && period["status"] == "LOCKED"; });
}

const Json* FakeAccountingJournal::account(const std::string& code) const {
    // Walks the tree with a list of child arrays still to visit instead of recursion. The pointers
    // stay good because the chart is not changed during the walk.
    std::vector<const Json*> open{&accounts_};
    while (!open.empty()) {
        const Json* list = open.back();
        open.pop_back();
        for (const Json& node : *list) {
            if (node["code"] == code) return &node;
            open.push_back(&node["children"]);
        }
    }
    return nullptr;
}

// Takes an entry without id or number and returns only {"entryId"}. Callers check balance and
// locked months first, as nothing is refused here.
Json FakeAccountingJournal::posted(Json entry) {
    if (postings_ != nullptr) {
        std::vector<FakeAccountingPostings::Line> lines;
        for (const Json& line : entry["lines"]) {
            lines.push_back({line["accountCode"].get<std::string>(), unitsOf(line, "debit"), unitsOf(line, "credit")});
        }
        const Json numbered = postings_->post(entry["entryDate"].get<std::string>(), entry["sourceType"].get<std::string>(),
                                              entry.value("narration", ""), std::move(lines));
        // The books gave their copy back; it keeps what the entry answers to besides its lines, and each line's
        // branch as the entry names it: none for a line of all branches.
        if (!entries_.empty() && entries_.back()["id"] == numbered["id"]) {
            Json& copy = entries_.back();
            // The posting call carries only day, source type, narration and lines, so a reversal's
            // link to its original has to be added to the copy here.
            for (const char* key : {"sourceId", "sourceRef"}) {
                if (entry.contains(key)) copy[key] = entry[key];
            }
            // Lines are paired by position, which relies on the copy having them in the order they
            // were sent. The two bounds stop at the shorter list.
            for (std::size_t at = 0; at < copy["lines"].size() && at < entry["lines"].size(); ++at) {
                Json& line = copy["lines"][at];
                const Json& named = entry["lines"][at];
                if (named.contains("branch")) {
                    line["branch"] = named["branch"];
                } else {
                    line.erase("branch");
                }
            }
        }
        return {{"entryId", numbered["id"]}};
    }
    // Id and number come from the count before the entry is added: with two entries kept, the next
    // is "manual-3" and "JE-1003". Reversals numbered here get a "manual-" id as well.
    const std::string id = "manual-" + std::to_string(entries_.size() + 1);
    entry["id"] = id;
    entry["number"] = "JE-" + std::to_string(1000 + entries_.size() + 1);
    entry["status"] = "POSTED";
    BigInteger debits = 0;
    // Debits alone give the total, since postManual has checked that both sides agree and a
    // reversal swaps lines that already balance.
    for (Json& line : entry["lines"]) debits += unitsOf(line, "debit");
    entry["totalDebit"] = moneyText(debits);
    entries_.push_back(std::move(entry));
    return {{"entryId", id}};
}

// The order of the checks decides which refusal is sent when several apply: readable body, Custom
// mode, each line in turn, balance, then the locked month. Nothing is stored until all have
// passed.
FakeAnswer FakeAccountingJournal::postManual(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    if (!body || !(*body)["lines"].is_array() || !(*body)["date"].is_string()) {
        return accountingRefusal(422, "INVALID_LINE", "The entry is not readable");
    }
    if (!custom_) return accountingRefusal(409, "CUSTOM_MODE_ONLY", "Manual entries need Custom mode");
    const Json& sent = (*body)["lines"];
    if (sent.size() < 2) return accountingRefusal(422, "INVALID_LINE", "Two lines at least");
    Json lines = Json::array();
    BigInteger debits = 0;
    BigInteger credits = 0;
    for (const Json& line : sent) {
        const Json* target = line.contains("accountCode") && line["accountCode"].is_string() ? account(line["accountCode"]) : nullptr;
        if (!target) return accountingRefusal(422, "INVALID_LINE", "Unknown account");
        // An account with children is a group and is refused even if it is marked as manual.
        if (!(*target)["allowManual"].get<bool>() || !(*target)["children"].empty()) {
            return accountingRefusal(422, "ACCOUNT_NOT_MANUAL", "Not open to manual entries");
        }
        // The two tests are equal when a line has both sides or neither, and both cases are
        // refused. Past that, exactly one side is present, and it must be a positive amount.
        if (line.contains("debit") == line.contains("credit") || !positive(line.contains("debit") ? line["debit"] : line["credit"])) {
            return accountingRefusal(422, "INVALID_LINE", "One positive side per line");
        }
        debits += unitsOf(line, "debit");
        credits += unitsOf(line, "credit");
        // Line numbers start at 1. Id, code and name come from the chart, so names sent with the
        // request are not kept.
        Json kept = {{"lineNo", lines.size() + 1},
                     {"accountId", (*target)["id"]},
                     {"accountCode", (*target)["code"]},
                     {"accountName", (*target)["name"]}};
        for (const char* key : {"debit", "credit", "memo"}) {
            if (line.contains(key)) kept[key] = line[key];
        }
        if (line.contains("branchId")) {
            const auto branch = line["branchId"].is_string() ? branches_.find(line["branchId"]) : branches_.end();
            if (branch == branches_.end()) return accountingRefusal(422, "INVALID_LINE", "Unknown branch");
            kept["branch"] = {{"id", branch->first}, {"name", branch->second}};
        }
        lines.push_back(std::move(kept));
    }
    // The sums are whole units, so the comparison is exact and no rounding can hide or cause a
    // difference.
    if (debits != credits) return accountingRefusal(422, "UNBALANCED", "Debits and credits differ");
    const std::string date = (*body)["date"];
    if (locked(date)) return accountingRefusal(409, "MONTH_LOCKED", "The month is locked");
    Json made = {{"entryDate", date}, {"sourceType", "MANUAL"}, {"narration", (*body).value("narration", "")}, {"lines", std::move(lines)}};
    if (echoRequestIds_ && body->contains("requestId")) made["requestId"] = (*body)["requestId"];
    return jsonAnswer(201, posted(std::move(made)));
}

FakeAnswer FakeAccountingJournal::reverse(const RecordedRequest& request, const std::string& id) {
    const Json* original = entry(id);
    if (!original) return accountingRefusal(404, "ENTRY_NOT_FOUND", "No such entry");
    // A reversal has the source type "REVERSAL", so it cannot be reversed in turn.
    if ((*original)["sourceType"] != "MANUAL") return accountingRefusal(409, "REVERSE_THE_DOCUMENT", "Reverse the document");
    if (original->contains("reversedBy")) return accountingRefusal(409, "ALREADY_REVERSED", "Already reversed");
    const std::optional<Json> body = objectBody(request);
    // An unreadable body leaves the reason empty and so ends in REASON_REQUIRED, not in a refusal
    // of its own.
    const std::string reason = body ? body->value("reason", "") : "";
    const std::string date = body ? body->value("date", "") : "";
    if (reason.empty()) return accountingRefusal(422, "REASON_REQUIRED", "A reason is required");
    if (locked(date)) return accountingRefusal(409, "MONTH_LOCKED", "The month is locked");
    // Works on a copy, as the original entry must keep its own sides.
    Json lines = (*original)["lines"];
    for (Json& line : lines) {
        // Both sides are removed before either is set, so a debit of 100 becomes a credit of 100
        // and no old side stays behind. Account, memo and branch carry over unchanged.
        Json swapped = line;
        swapped.erase("debit");
        swapped.erase("credit");
        if (line.contains("debit")) swapped["credit"] = line["debit"];
        if (line.contains("credit")) swapped["debit"] = line["credit"];
        line = std::move(swapped);
    }
    // Copied out before posting, because the pointer to the original may no longer hold
    // afterwards.
    const std::string number = (*original)["number"];
    Json answer = posted({{"entryDate", date},
                          {"sourceType", "REVERSAL"},
                          {"sourceId", id},
                          {"sourceRef", number},
                          {"narration", "Reversal of " + number + ": " + reason},
                          {"lines", std::move(lines)}});
    // The list may have moved the original: find it again.
    for (Json& kept : entries_) {
        // This mark is what makes a second reversal answer ALREADY_REVERSED.
        if (kept["id"] == id) kept["reversedBy"] = answer["entryId"];
    }
    return jsonAnswer(201, answer);
}

}  // namespace tovera::test
