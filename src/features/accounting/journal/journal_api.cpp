/*
 * Turns each call into one HTTP request and its answer into a typed value. The methods take one
 * path: build the query or body, start the request, await it, and hand the JSON to the result
 * type's reader; only the ledger is read from text. Parameters come by value because the
 * coroutine's frame must own them across the await. client_ is used before a coroutine first
 * suspends, and afterwards only the frame's own values are read.
 */
#include "features/accounting/journal/journal_api.h"

#include "features/accounting/common/accounting_scope.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "transport/url_encoding.h"

namespace tovera {
namespace {

// Read from its text, a page being long; a body that is not JSON is the empty object, as get reads it.
LedgerPage ledgerPageOf(const std::optional<std::string>& text) {
    // No body and a body that throws FormatException end in the same empty object; other
    // exceptions pass through to the caller.
    if (text) {
        try {
            return LedgerPage::fromText(*text);
        } catch (const FormatException&) {
            // Malformed JSON reads as no JSON.
        }
    }
    return LedgerPage::fromJson(Json::object());
}

}  // namespace

// A side or branch that is not given is left out of the object and not sent as null. A memo of "
// rent " is sent as "rent".
Json ManualLine::toJson() const {
    Json line = {{"accountCode", accountCode}};
    if (debit) line["debit"] = *debit;
    if (credit) line["credit"] = *credit;
    if (branchId) line["branchId"] = *branchId;
    const std::string trimmed(trimWhiteSpace(memo));
    if (!trimmed.empty()) line["memo"] = trimmed;
    return line;
}

QCoro::Task<std::vector<AccountNode>> CloudJournalApi::accounts(std::optional<std::string> asOf,
                                                                std::optional<std::string> branchId) const {
    AccountingQuery query;
    if (asOf) query.emplace_back("asOf", *asOf);
    if (branchId) query.emplace_back("branchId", *branchId);
    QCoro::Task<Json> reading = client_.get("/accounts", std::move(query));
    const Json answer = co_await std::move(reading);
    co_return AccountNode::listFromJson(answer);
}

EchoedEntry EchoedEntry::fromJson(const Json& value) {
    return {JournalEntrySummary::fromJson(value), textOrNone(value, "requestId")};
}

// Fetches a page of the journal as raw JSON, so that journal and manualEntriesOn can share the
// request and read the answer each in its own way.
QCoro::Task<Json> CloudJournalApi::journalAnswer(std::string from, std::string to, std::optional<std::string> branchId,
                                                 std::optional<std::string> sourceType, int page) const {
    AccountingQuery query{{"from", from}, {"to", to}};
    if (branchId) query.emplace_back("branchId", *branchId);
    if (sourceType) query.emplace_back("sourceType", *sourceType);
    // Pages count from 1, so page 2 with a size of 50 asks for entries 51 to 100.
    query.emplace_back("page", std::to_string(page));
    query.emplace_back("pageSize", std::to_string(pageSize));
    QCoro::Task<Json> reading = client_.get("/journal", std::move(query));
    co_return co_await std::move(reading);
}

QCoro::Task<JournalPage> CloudJournalApi::journal(std::string from, std::string to, std::optional<std::string> branchId,
                                                  std::optional<std::string> sourceType, int page) const {
    QCoro::Task<Json> reading = journalAnswer(std::move(from), std::move(to), std::move(branchId), std::move(sourceType), page);
    const Json answer = co_await std::move(reading);
    co_return JournalPage::fromJson(answer);
}

QCoro::Task<ManualDayPage> CloudJournalApi::manualEntriesOn(std::string day, int page) const {
    // Both ends of the range are included, so the same day as start and end covers just that day.
    QCoro::Task<Json> reading = journalAnswer(day, day, std::nullopt, "MANUAL", page);
    const Json answer = co_await std::move(reading);
    // The answer is read twice: JournalPage gives the total, and the items are read again as
    // EchoedEntry to keep the request id beside each summary.
    co_return ManualDayPage{.total = JournalPage::fromJson(answer).total, .items = objectRecordsInList<EchoedEntry>(answer, "items")};
}

QCoro::Task<JournalEntry> CloudJournalApi::entry(std::string id) const {
    // The id is encoded because a slash or question mark in it would otherwise change the path
    // that is asked for.
    QCoro::Task<Json> reading = client_.get("/journal/" + encodePathComponent(id));
    const Json answer = co_await std::move(reading);
    co_return JournalEntry::fromJson(answer);
}

QCoro::Task<PostedEntry> CloudJournalApi::postManual(std::string date, std::string narration,
                                                     std::vector<ManualLine> lines, std::string requestId) const {
    // Starting from an array keeps `lines` a list even when there are none. The lines are sent in
    // the order given.
    Json sent = Json::array();
    for (const ManualLine& line : lines) sent.push_back(line.toJson());
    QCoro::Task<Json> sending = client_.post(
        "/journal/manual",
        Json{{"date", date}, {"narration", narration}, {"lines", std::move(sent)}, {"requestId", requestId}});
    const Json answer = co_await std::move(sending);
    co_return PostedEntry::fromJson(answer);
}

QCoro::Task<PostedEntry> CloudJournalApi::reverse(std::string id, std::string date, std::string reason) const {
    QCoro::Task<Json> sending = client_.post("/journal/" + encodePathComponent(id) + "/reverse", Json{{"date", date}, {"reason", reason}});
    const Json answer = co_await std::move(sending);
    co_return PostedEntry::fromJson(answer);
}

QCoro::Task<std::vector<AccountingPeriod>> CloudJournalApi::periods() const {
    QCoro::Task<Json> reading = client_.get("/periods");
    const Json answer = co_await std::move(reading);
    co_return AccountingPeriod::listFromJson(answer);
}

// Holds what the ledger and its export have in common; ledger adds the paging itself, so it must
// not be put in here.
AccountingQuery LedgerQuery::query() const {
    AccountingQuery query{{"accountId", accountId}, {"from", from}, {"to", to}};
    if (branchId) query.emplace_back("branchId", *branchId);
    // Sent in both cases, so that false is stated and does not rest on a default of the service.
    query.emplace_back("includeSubAccounts", includeSubAccounts ? "true" : "false");
    return query;
}

// The parent is named by its code, whereas archiveAccount names its account by id. Both names are
// sent even when empty; only the cash flow line is left out when not given.
QCoro::Task<SavedAccount> CloudJournalApi::addAccount(std::string parentCode, std::string branchId, std::string name,
                                                      std::string nameAr, std::optional<std::string> cashFlowLine) const {
    Json body{{"parentCode", parentCode}, {"branchId", branchId}, {"name", name}, {"nameAr", nameAr}};
    if (cashFlowLine) body["cashFlowLine"] = *cashFlowLine;
    QCoro::Task<Json> sending = client_.post("/accounts", std::move(body));
    const Json answer = co_await std::move(sending);
    co_return SavedAccount::fromJson(answer);
}

QCoro::Task<SavedAccount> CloudJournalApi::archiveAccount(std::string id) const {
    // The body carries nothing but the archive flag, so the request names no other field of the
    // account.
    QCoro::Task<Json> sending = client_.patch("/accounts/" + encodePathComponent(id), Json{{"archive", true}});
    const Json answer = co_await std::move(sending);
    co_return SavedAccount::fromJson(answer);
}

QCoro::Task<LedgerPage> CloudJournalApi::ledger(LedgerQuery query, int page) const {
    AccountingQuery asked = query.query();
    asked.emplace_back("page", std::to_string(page));
    asked.emplace_back("pageSize", std::to_string(pageSize));
    // Asks for the body as text and not as parsed JSON, since LedgerPage does its own reading;
    // ledgerPageOf deals with a missing or malformed body.
    QCoro::Task<std::optional<std::string>> reading = client_.getJsonText("/reports/ledger", std::move(asked));
    const std::optional<std::string> text = co_await std::move(reading);
    co_return ledgerPageOf(text);
}

CloudJournalApi journalApiOf(const AccountingScope& scope) { return CloudJournalApi(scope.workspace().client()); }

}  // namespace tovera
