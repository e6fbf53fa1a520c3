/*
 * Turns each banking operation into a request on the accounting client and reads the JSON answer
 * into the protocol's records. Most methods take one round trip: build the path, start the
 * request, await it, then parse the answer or drop it. lines() is the exception, joining several
 * pages into one result. No state passes between calls, so a change made by one method shows in
 * another's result only after a new read. The object must outlive its running tasks, since the
 * coroutines reach client_ through it.
 */
#include "features/accounting/banks/cloud_banks_api.h"

#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/money.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "transport/url_encoding.h"

namespace tovera::banks {
namespace {

// Ids are encoded before they are joined, since a raw "/" or "?" in one would change which path is
// asked for.
std::string statementPath(const std::string& statementId) {
    return "/bank-statements/" + encodePathComponent(statementId);
}

std::string linePath(const std::string& statementId, const std::string& lineId) {
    return statementPath(statementId) + "/lines/" + encodePathComponent(lineId);
}

std::string accountPath(const std::string& accountId) {
    return "/money-accounts/" + encodePathComponent(accountId);
}

}  // namespace

// The result refers into `read`, so it must not be kept longer than that variant, nor taken from a
// temporary for later use.
const std::vector<StatementLine>& linesOf(const StatementLines& read) {
    if (const auto* capped = std::get_if<CappedLines>(&read)) return capped->lines();
    return std::get<std::vector<StatementLine>>(read);
}

std::string statementFileType(const std::string& fileName) {
    // Letter case does not matter: "MAY.XLSX" is a spreadsheet. Any other ending, ".xls" or none
    // included, falls through to CSV.
    if (lowerAscii(fileName).ends_with(".xlsx")) return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    return "text/csv";
}

QCoro::Task<std::vector<MoneyPlace>> CloudBanksApi::moneyAccounts() const {
    QCoro::Task<Json> reading = client_.get("/money-accounts");
    const Json answer = co_await std::move(reading);
    co_return recordsAt<MoneyPlace>(answer, "items");
}

QCoro::Task<MoneyPlace> CloudBanksApi::addBank(Json fields) const {
    Json body = {{"kind", "BANK"}};
    // Copied after "kind" is set, so that a caller's own kind wins; the other way round "BANK"
    // would overwrite it.
    for (const auto& [key, value] : obj(fields).items()) body[key] = value;
    QCoro::Task<Json> sending = client_.post("/money-accounts", std::move(body));
    const Json answer = co_await std::move(sending);
    co_return MoneyPlace::fromJson(answer);
}

// The changes go as they are given, without a merge or a check here; the returned account is built
// from the answer, not from the changes.
QCoro::Task<MoneyPlace> CloudBanksApi::editAccount(std::string accountId, Json changes) const {
    QCoro::Task<Json> sending = client_.patch(accountPath(accountId), std::move(changes));
    const Json answer = co_await std::move(sending);
    co_return MoneyPlace::fromJson(answer);
}

QCoro::Task<std::optional<ColumnMap>> CloudBanksApi::columnMap(std::string accountId) const {
    QCoro::Task<Json> reading = client_.get(accountPath(accountId) + "/column-map");
    const Json answer = co_await std::move(reading);
    co_return recordAt<ColumnMap>(answer, "map");
}

QCoro::Task<MoneyMovePage> CloudBanksApi::moves() const {
    // Asks once, without a page number, so at most the service's first page is read and no later
    // one follows.
    QCoro::Task<Json> reading = client_.get("/money-moves", {{"pageSize", std::to_string(movesPageSize)}});
    const Json answer = co_await std::move(reading);
    co_return MoneyMovePage::fromJson(answer);
}

QCoro::Task<MoneyMove> CloudBanksApi::move(Json body) const {
    QCoro::Task<Json> sending = client_.post("/money-moves", std::move(body));
    const Json answer = co_await std::move(sending);
    co_return MoneyMove::fromJson(answer);
}

QCoro::Task<MoneyMove> CloudBanksApi::reverseMove(std::string moveId, std::string reason) const {
    QCoro::Task<Json> sending =
        client_.post("/money-moves/" + encodePathComponent(moveId) + "/reverse", Json{{"reason", reason}});
    const Json answer = co_await std::move(sending);
    co_return MoneyMove::fromJson(answer);
}

// The answer is dropped, but awaiting it still matters: the task ends only when the request has,
// and a failure reaches the caller.
QCoro::Task<void> CloudBanksApi::undoWalletClearing(std::string clearingId, std::string reason) const {
    QCoro::Task<Json> sending =
        client_.post("/wallet-clearings/" + encodePathComponent(clearingId) + "/undo", Json{{"reason", reason}});
    co_await std::move(sending);
}

QCoro::Task<TransitList> CloudBanksApi::transit() const {
    QCoro::Task<Json> reading = client_.get("/transit");
    const Json answer = co_await std::move(reading);
    co_return TransitList::fromJson(answer);
}

QCoro::Task<std::vector<Statement>> CloudBanksApi::statements() const {
    QCoro::Task<Json> reading = client_.get("/bank-statements");
    const Json answer = co_await std::move(reading);
    co_return recordsAt<Statement>(answer, "items");
}

QCoro::Task<Statement> CloudBanksApi::createStatement(Json body) const {
    QCoro::Task<Json> sending = client_.post("/bank-statements", std::move(body));
    const Json answer = co_await std::move(sending);
    co_return Statement::fromJson(answer);
}

QCoro::Task<Statement> CloudBanksApi::statement(std::string statementId) const {
    QCoro::Task<Json> reading = client_.get(statementPath(statementId));
    const Json answer = co_await std::move(reading);
    co_return Statement::fromJson(answer);
}

// Pages are read one after another, and client_ is used again after each wait. A statement of 450
// lines takes three requests, of 200, 200 and 50 lines, and comes back as a plain vector.
QCoro::Task<StatementLines> CloudBanksApi::lines(std::string statementId) const {
    const std::string path = statementPath(statementId) + "/lines";
    std::vector<StatementLine> read;
    std::int64_t total = 0;
    // Page numbers start at 1, so the limit allows 99 × 200 = 19,800 lines.
    for (int page = 1; page <= linesPageLimit; ++page) {
        QCoro::Task<Json> reading =
            client_.get(path, {{"page", std::to_string(page)}, {"pageSize", std::to_string(linesPageSize)}});
        const Json answer = co_await std::move(reading);
        std::vector<StatementLine> items = recordsAt<StatementLine>(answer, "items");
        // Taken anew from each page, so the last answer's count decides whether the result is
        // capped.
        total = wholeAt(answer, "total");
        const bool full = items.size() >= static_cast<std::size_t>(linesPageSize);
        read.insert(read.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        // A short page is the last one. The count check spares an empty request when the lines
        // fill their pages exactly: 400 lines stop after page 2.
        if (!full || static_cast<std::int64_t>(read.size()) >= total) break;
    }
    // Reached by the page limit, as with 20,000 lines of which 19,800 were read, or by a short
    // page that came before the reported total. Either way the caller can tell that lines are
    // absent.
    if (static_cast<std::int64_t>(read.size()) < total) co_return CappedLines(std::move(read), total);
    co_return read;
}

QCoro::Task<Statement> CloudBanksApi::start(std::string statementId) const {
    QCoro::Task<Json> sending = client_.post(statementPath(statementId) + "/start", Json::object());
    const Json answer = co_await std::move(sending);
    co_return Statement::fromJson(answer);
}

QCoro::Task<ImportResult> CloudBanksApi::import(std::string statementId, std::string bytes, std::string fileName,
                                                std::optional<ColumnMap> map, bool saveMap) const {
    AccountingQuery fields;
    // Without a map neither field is sent, so saveMap has no effect then. Both values travel as
    // text beside the file.
    if (map) {
        fields.emplace_back("map", WireJson::javascript(map->toJson()));
        fields.emplace_back("saveMap", saveMap ? "true" : "false");
    }
    // Worked out before the upload call, because fileName is moved away there.
    const std::string type = statementFileType(fileName);
    QCoro::Task<Json> sending =
        client_.upload(statementPath(statementId) + "/import", std::move(bytes), type, std::move(fileName), std::move(fields));
    const Json answer = co_await std::move(sending);
    co_return ImportResult::fromJson(answer);
}

QCoro::Task<Statement> CloudBanksApi::clearLines(std::string statementId) const {
    QCoro::Task<Json> sending = client_.remove(statementPath(statementId) + "/lines");
    const Json answer = co_await std::move(sending);
    // The statement sits under "statement" in this answer, while the other statement calls read it
    // from the top level.
    co_return Statement::fromJson(objAt(answer, "statement"));
}

// CardSalesState starts from the front suggestion, so the order of this list decides the first
// choice on the page.
QCoro::Task<std::vector<CardSuggestion>> CloudBanksApi::cardSuggestions(std::string statementId, std::string lineId) const {
    QCoro::Task<Json> reading =
        client_.get(linePath(statementId, lineId) + "/card-suggestions");
    const Json answer = co_await std::move(reading);
    co_return recordsAt<CardSuggestion>(answer, "suggestions");
}

QCoro::Task<ReconReport> CloudBanksApi::report(std::string statementId) const {
    QCoro::Task<Json> reading = client_.get(statementPath(statementId) + "/report");
    const Json answer = co_await std::move(reading);
    co_return ReconReport::fromJson(answer);
}

QCoro::Task<std::vector<OpenItem>> CloudBanksApi::openItems(std::string statementId) const {
    QCoro::Task<Json> reading = client_.get(statementPath(statementId) + "/open-items");
    const Json answer = co_await std::move(reading);
    co_return recordsAt<OpenItem>(answer, "items");
}

QCoro::Task<std::vector<BookLine>> CloudBanksApi::bookLines(std::string statementId) const {
    QCoro::Task<Json> reading = client_.get(statementPath(statementId) + "/book-lines");
    const Json answer = co_await std::move(reading);
    co_return recordsAt<BookLine>(answer, "items");
}

QCoro::Task<std::vector<Match>> CloudBanksApi::matches(std::string statementId) const {
    QCoro::Task<Json> reading = client_.get(statementPath(statementId) + "/matches");
    const Json answer = co_await std::move(reading);
    co_return recordsAt<Match>(answer, "items");
}

// Here the whole answer is one record, unlike cardSuggestions(), which takes a list out of it.
QCoro::Task<Suggestions> CloudBanksApi::suggestions(std::string statementId, std::string lineId) const {
    QCoro::Task<Json> reading = client_.get(linePath(statementId, lineId) + "/suggestions");
    const Json answer = co_await std::move(reading);
    co_return Suggestions::fromJson(answer);
}

QCoro::Task<Match> CloudBanksApi::match(std::string statementId, std::vector<std::string> bankLineIds,
                                        std::vector<std::string> bookLineIds) const {
    // Both id lists go as given, an empty one included; nothing here compares their amounts.
    QCoro::Task<Json> sending = client_.post(statementPath(statementId) + "/matches",
                                             Json{{"bankLineIds", bankLineIds}, {"bookLineIds", bookLineIds}});
    const Json answer = co_await std::move(sending);
    co_return Match::fromJson(answer);
}

QCoro::Task<void> CloudBanksApi::undoMatch(std::string statementId, std::string matchId) const {
    QCoro::Task<Json> sending =
        client_.post(statementPath(statementId) + "/matches/" + encodePathComponent(matchId) + "/undo", Json::object());
    co_await std::move(sending);
}

// Returns only a count. The matches themselves have to be read again with matches().
QCoro::Task<std::int64_t> CloudBanksApi::autoMatch(std::string statementId) const {
    QCoro::Task<Json> sending = client_.post(statementPath(statementId) + "/auto-match", Json::object());
    const Json answer = co_await std::move(sending);
    co_return wholeAt(answer, "matched");
}

QCoro::Task<void> CloudBanksApi::keepOpen(std::string statementId, std::string lineId,
                                          std::optional<std::string> note) const {
    Json body = Json::object();
    // No note leaves the member out, while an empty note is still sent as an empty string.
    if (note) body["note"] = *note;
    QCoro::Task<Json> sending = client_.post(linePath(statementId, lineId) + "/open-item", std::move(body));
    co_await std::move(sending);
}

// The counterpart of keepOpen(): the same path, with a remove request in place of a post.
QCoro::Task<void> CloudBanksApi::stopKeepingOpen(std::string statementId, std::string lineId) const {
    QCoro::Task<Json> sending = client_.remove(linePath(statementId, lineId) + "/open-item");
    co_await std::move(sending);
}

QCoro::Task<void> CloudBanksApi::bankOnly(std::string statementId, std::string lineId, std::string accountCode) const {
    // The line's id travels in the body here, not in the path as for keepOpen().
    QCoro::Task<Json> sending = client_.post(statementPath(statementId) + "/bank-only",
                                             Json{{"statementLineId", lineId}, {"accountCode", accountCode}});
    co_await std::move(sending);
}

QCoro::Task<void> CloudBanksApi::clearedBefore(std::string statementId, std::vector<std::string> bookLineIds) const {
    QCoro::Task<Json> sending =
        client_.post(statementPath(statementId) + "/cleared-before", Json{{"bookLineIds", bookLineIds}});
    co_await std::move(sending);
}

// The body passes through unchanged, so its members are the caller's to get right.
QCoro::Task<void> CloudBanksApi::openingItem(std::string statementId, Json body) const {
    QCoro::Task<Json> sending = client_.post(statementPath(statementId) + "/opening-items", std::move(body));
    co_await std::move(sending);
}

QCoro::Task<Match> CloudBanksApi::cardMatch(std::string statementId, std::string lineId,
                                            std::vector<std::string> transitDayIds, bool confirmFee) const {
    Json body{{"statementLineId", lineId}, {"transitDayIds", transitDayIds}};
    // Left out rather than sent as false. FeeCheck is not consulted here: the caller decides, and
    // must pass true only after the user has agreed.
    if (confirmFee) body["confirmFee"] = true;
    QCoro::Task<Json> sending = client_.post(statementPath(statementId) + "/card-matches", std::move(body));
    const Json answer = co_await std::move(sending);
    co_return Match::fromJson(answer);
}

// Gives back no statement, so a caller that shows its state has to read it again with statement();
// the same holds for undoFinish().
QCoro::Task<void> CloudBanksApi::finish(std::string statementId) const {
    QCoro::Task<Json> sending = client_.post(statementPath(statementId) + "/finish", Json::object());
    co_await std::move(sending);
}

QCoro::Task<void> CloudBanksApi::undoFinish(std::string statementId, std::string reason) const {
    QCoro::Task<Json> sending = client_.post(statementPath(statementId) + "/undo-finish", Json{{"reason", reason}});
    co_await std::move(sending);
}

// Returned by value with its own client_ member. Keep it in a variable when a task is stored and
// awaited later, as a temporary would be gone before the task ends.
CloudBanksApi banksApiOf(const AccountingScope& scope) { return CloudBanksApi(scope.workspace().client()); }

}  // namespace tovera::banks
