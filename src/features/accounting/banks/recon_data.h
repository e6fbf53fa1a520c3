#pragma once

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/accounting/bank_statements.h"
#include "protocol/accounting/money.h"
#include "protocol/core/exact_values.h"

namespace tovera::banks {

class CloudBanksApi;

// Everything the reconciliation of one bank statement shows, as last read,
// and the sets worked out from it. Nothing changes it after the read: every
// command is followed by a new read. Copies share one state, so the sets are
// worked out once, on first use.
class ReconData {
public:
    struct Read {
        Statement statement;
        std::vector<StatementLine> lines;
        // The server's count of lines when the read stopped short of it.
        std::optional<std::int64_t> linesTotal;
        std::vector<Match> matches;
        std::vector<BookLine> bookLines;
        std::vector<OpenItem> openItems;
        ReconReport report;
        std::optional<MoneyPlace> place;
    };

    explicit ReconData(Read read);

    const Statement& statement() const noexcept { return state_->read.statement; }
    const std::vector<StatementLine>& lines() const noexcept { return state_->read.lines; }
    const std::optional<std::int64_t>& linesTotal() const noexcept { return state_->read.linesTotal; }
    const std::vector<Match>& matches() const noexcept { return state_->read.matches; }
    const std::vector<BookLine>& bookLines() const noexcept { return state_->read.bookLines; }
    const std::vector<OpenItem>& openItems() const noexcept { return state_->read.openItems; }
    const ReconReport& report() const noexcept { return state_->read.report; }
    const std::optional<MoneyPlace>& place() const noexcept { return state_->read.place; }

    // The live match naming a bank line (the last one when several do), or null.
    const Match* matchOf(const std::string& lineId) const;
    // The open item kept on this statement for a bank line, or null.
    const OpenItem* keptOf(const std::string& lineId) const;
    std::size_t matchedLineCount() const;
    std::size_t keptCount() const;
    // The open items kept on this statement, in the order they were kept.
    const std::vector<const OpenItem*>& keptHere() const;
    // Open items carried in from earlier statements, in answer order.
    const std::vector<const OpenItem*>& carriedIn() const;
    // Lines neither matched nor kept open, in order.
    const std::vector<const StatementLine*>& unmatched() const;
    // Book lines that no live match takes, in order.
    const std::vector<const BookLine*>& freeBook() const;
    bool bookMatched(const std::string& journalLineId) const;
    // closing − (opening + the matched and kept lines), in 1/10,000.
    const BigInteger& difference() const;
    // In progress, nothing unmatched, and both this difference and the report's are zero.
    bool canFinish() const;
    // The matching window of the bank account, 3 when the account is not known.
    std::int64_t matchingWindow() const;

private:
    struct Sets {
        std::unordered_map<std::string, const Match*> matchOfLine;
        std::unordered_map<std::string, bool> matchedBook;
        std::unordered_map<std::string, const OpenItem*> keptOf;
        std::vector<const OpenItem*> keptHere;
        std::vector<const OpenItem*> carriedIn;
        std::vector<const StatementLine*> unmatched;
        std::vector<const BookLine*> freeBook;
        BigInteger difference;
    };
    struct State {
        Read read;
        std::optional<Sets> sets;
    };

    const Sets& sets() const;

    std::shared_ptr<State> state_;
};

// Reads the statement, then its lines, matches, book lines, open items,
// report and the money accounts together; waits for all of them and fails
// with the first failure among them, so no partial reading is ever shown.
QCoro::Task<ReconData> readRecon(CloudBanksApi api, std::string statementId);

}  // namespace tovera::banks
