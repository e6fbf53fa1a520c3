#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_accounting_answers.h"

namespace tovera::test {

// The banks and sales routes of the fake accounting service and the books
// they keep: money accounts with their balances, money moves and their
// reversal, bank statements with their lines read in pages, the statement
// import (multipart, with the `map` and `saveMap` fields) and the saved
// column maps, the payments in transit and the card money found in
// statements. Every change is applied before its answer, so a lost reply
// leaves it done.
//
// Refusals: a move that takes a drawer or petty cash below zero is refused
// 409 "INSUFFICIENT_BALANCE" with its "balance" and "amount"; a move from a
// drawer that is in use 409 "DRAWER_IN_USE"; a bad move 400
// "MONEY_MOVE_INVALID"; reversing a reversed move 409 "MONEY_MOVE_REVERSED";
// an unknown account, move or statement 404. A statement that overlaps
// another of its bank is refused 409 "STATEMENT_OVERLAP", one whose opening
// is not the closing of the bank's statement before it 409
// "STATEMENT_OPENING_MISMATCH" with "previousClosing" and "previousEndsOn". An import without a file of CSV
// or spreadsheet type is refused 400 "STATEMENT_FILE_INVALID", one without a
// map when the account has none saved 400 "COLUMN_MAP_REQUIRED"; starting a
// statement that does not balance 409 "STATEMENT_NOT_BALANCED" with its
// "difference". Told to post to shared books, each account's balance is the
// books', and a move and its reversal are entries there.
class FakeAccountingBanks : public FakeAccountingFamily, public FakeAccountingPostable {
public:
    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

    // Money accounts in the service's order; a new bank gets the id "bank-<n>".
    void setAccounts(std::vector<Json> accounts) { accounts_ = std::move(accounts); }
    const std::vector<Json>& accounts() const noexcept { return accounts_; }
    const Json* account(const std::string& id) const;
    // A drawer whose till is open cannot send money.
    void setDrawerInUse(std::string accountId) { drawersInUse_.insert(std::move(accountId)); }

    // The moves applied, oldest first; a test may start with some.
    const std::vector<Json>& moves() const noexcept { return moves_; }
    void setMoves(std::vector<Json> moves) { moves_ = std::move(moves); }

    // A statement and its lines; its count, total and difference follow the lines.
    void addStatement(Json statement, std::vector<Json> lines = {});
    const Json* statement(const std::string& id) const;
    const std::vector<Json>& linesOf(const std::string& statementId) const;
    // The "total" the lines pages report instead of the real count; null leaves it out.
    void setReportedTotal(const std::string& statementId, Json total) { reportedTotals_[statementId] = std::move(total); }

    // The saved column map of an account.
    void setColumnMap(std::string accountId, Json map) { columnMaps_[std::move(accountId)] = std::move(map); }
    const Json* columnMap(const std::string& accountId) const;
    // Every import received: {"statement", "fields", "file"} with the file part's name, file name, type and content.
    const std::vector<Json>& imports() const noexcept { return imports_; }

    void setTransit(Json transit) { transit_ = std::move(transit); }
    // The payments in transit, for the routes that take days out of it and put them back.
    Json& transit() noexcept { return transit_; }
    // A statement finished on a day, or back in progress without one.
    // The statement's bank is reconciled to the last day of its latest finished statement, or not at all.
    void setStatus(const std::string& statementId, const std::string& status, const std::optional<std::string>& finishedOn);
    // How many statements are being matched.
    int statementsInProgress() const;
    void setFound(std::vector<Json> found) { found_ = std::move(found); }
    void setCardSuggestions(const std::string& statementId, const std::string& lineId, Json suggestions) {
        suggestions_[statementId + "/" + lineId] = std::move(suggestions);
    }

private:
    std::optional<FakeAnswer> routeAccounts(const RecordedRequest& request, const std::vector<std::string>& parts);
    std::optional<FakeAnswer> routeMoves(const RecordedRequest& request, const std::vector<std::string>& parts);
    std::optional<FakeAnswer> routeStatements(const RecordedRequest& request, const std::vector<std::string>& parts);
    FakeAnswer addBank(const RecordedRequest& request);
    FakeAnswer addMove(const RecordedRequest& request);
    FakeAnswer reverseMove(const RecordedRequest& request, const std::string& id);
    // The entry of a move, or of its reversal: {"id", "number"}.
    Json postMove(const Json& move, bool reversal);
    FakeAnswer createStatement(const RecordedRequest& request);
    FakeAnswer readLines(const RecordedRequest& request, const std::string& id);
    FakeAnswer startStatement(const std::string& id);
    FakeAnswer importFile(const RecordedRequest& request, const std::string& id);
    Json* findAccount(const std::string& id);
    void followReconciled(const std::string& accountId);
    Json* findStatement(const std::string& id);
    // The statement with its figures worked out from its lines.
    Json withFigures(const Json& statement) const;

    std::vector<Json> accounts_;
    std::set<std::string> drawersInUse_;
    std::vector<Json> moves_;
    std::vector<Json> statements_;
    std::map<std::string, std::vector<Json>> lines_;
    std::map<std::string, Json> reportedTotals_;
    std::map<std::string, Json> columnMaps_;
    std::vector<Json> imports_;
    Json transit_ = {{"methods", Json::array()}};
    std::vector<Json> found_;
    std::map<std::string, Json> suggestions_;
    int nextId_ = 1;
};

}  // namespace tovera::test
