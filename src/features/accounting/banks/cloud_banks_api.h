#pragma once

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/accounting/common/accounting_http.h"
#include "protocol/accounting/bank_statements.h"
#include "protocol/core/json.h"

namespace tovera {

class AccountingScope;
struct MoneyMove;
struct MoneyMovePage;
struct MoneyPlace;

namespace banks {

// The lines read of a statement that holds more than were read; `total` is
// the line count the service reported.
class CappedLines {
public:
    CappedLines(std::vector<StatementLine> lines, std::int64_t total) : lines_(std::move(lines)), total_(total) {}

    std::int64_t total() const noexcept { return total_; }
    const std::vector<StatementLine>& lines() const noexcept { return lines_; }
    std::size_t size() const noexcept { return lines_.size(); }
    StatementLine& operator[](std::size_t at) { return lines_[at]; }
    const StatementLine& operator[](std::size_t at) const { return lines_[at]; }
    void resize(std::size_t size) { lines_.resize(size); }

private:
    std::vector<StatementLine> lines_;
    std::int64_t total_;
};

// Every line of a statement, or the first ones of a very long one.
using StatementLines = std::variant<std::vector<StatementLine>, CappedLines>;

// The lines at hand, capped or not.
const std::vector<StatementLine>& linesOf(const StatementLines& read);

// The money accounts, money moves, bank statements and their import of the
// accounting API. It keeps nothing and never retries; every failure is the
// client's AccountingFailure, unchanged.
class CloudBanksApi {
public:
    static constexpr int linesPageSize = 200;
    static constexpr int linesPageLimit = 99;
    static constexpr int movesPageSize = 20;

    explicit CloudBanksApi(AccountingHttp client) : client_(std::move(client)) {}

    QCoro::Task<std::vector<MoneyPlace>> moneyAccounts() const;
    // Sent as {"kind": "BANK", ...fields}; a `kind` among the fields replaces that first one.
    QCoro::Task<MoneyPlace> addBank(Json fields) const;
    QCoro::Task<MoneyPlace> editAccount(std::string accountId, Json changes) const;
    // None when the account has no saved map.
    QCoro::Task<std::optional<ColumnMap>> columnMap(std::string accountId) const;

    QCoro::Task<MoneyMovePage> moves() const;
    QCoro::Task<MoneyMove> move(Json body) const;
    QCoro::Task<MoneyMove> reverseMove(std::string moveId, std::string reason) const;
    QCoro::Task<void> undoWalletClearing(std::string clearingId, std::string reason) const;
    QCoro::Task<TransitList> transit() const;

    QCoro::Task<std::vector<Statement>> statements() const;
    QCoro::Task<Statement> createStatement(Json body) const;
    QCoro::Task<Statement> statement(std::string statementId) const;
    // Page after page, at most 99 pages of 200; a failure on any page fails the whole read.
    QCoro::Task<StatementLines> lines(std::string statementId) const;
    QCoro::Task<Statement> start(std::string statementId) const;
    // The file goes as a spreadsheet when its name ends in ".xlsx", else as CSV;
    // with a map, `map` and `saveMap` go beside it.
    QCoro::Task<ImportResult> import(std::string statementId, std::string bytes, std::string fileName,
                                     std::optional<ColumnMap> map, bool saveMap) const;
    QCoro::Task<Statement> clearLines(std::string statementId) const;
    QCoro::Task<std::vector<CardSuggestion>> cardSuggestions(std::string statementId, std::string lineId) const;

    // The reconciliation of one statement.
    QCoro::Task<ReconReport> report(std::string statementId) const;
    QCoro::Task<std::vector<OpenItem>> openItems(std::string statementId) const;
    QCoro::Task<std::vector<BookLine>> bookLines(std::string statementId) const;
    QCoro::Task<std::vector<Match>> matches(std::string statementId) const;
    QCoro::Task<Suggestions> suggestions(std::string statementId, std::string lineId) const;
    QCoro::Task<Match> match(std::string statementId, std::vector<std::string> bankLineIds,
                             std::vector<std::string> bookLineIds) const;
    QCoro::Task<void> undoMatch(std::string statementId, std::string matchId) const;
    // How many lines the service matched.
    QCoro::Task<std::int64_t> autoMatch(std::string statementId) const;
    QCoro::Task<void> keepOpen(std::string statementId, std::string lineId, std::optional<std::string> note) const;
    QCoro::Task<void> stopKeepingOpen(std::string statementId, std::string lineId) const;
    QCoro::Task<void> bankOnly(std::string statementId, std::string lineId, std::string accountCode) const;
    QCoro::Task<void> clearedBefore(std::string statementId, std::vector<std::string> bookLineIds) const;
    QCoro::Task<void> openingItem(std::string statementId, Json body) const;
    // "confirmFee" goes only when the user accepted a fee far from the setting.
    QCoro::Task<Match> cardMatch(std::string statementId, std::string lineId, std::vector<std::string> transitDayIds,
                                 bool confirmFee) const;
    QCoro::Task<void> finish(std::string statementId) const;
    QCoro::Task<void> undoFinish(std::string statementId, std::string reason) const;

private:
    AccountingHttp client_;
};

// The content type an imported statement file is sent with.
std::string statementFileType(const std::string& fileName);

// A new client over the workspace's.
CloudBanksApi banksApiOf(const AccountingScope& scope);

}  // namespace banks
}  // namespace tovera
