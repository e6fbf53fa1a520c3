#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "support/fake_accounting_answers.h"
#include "support/fake_accounting_journal.h"
#include "support/fake_accounting_ledger.h"
#include "support/fake_accounting_reports.h"

namespace tovera::test {

// An amount of an answer, in its smallest units.
BigInteger answerUnits(const Json& amount);
// Gross profit as a percentage of sales with one decimal, rounded half up; none without sales.
std::optional<std::string> marginPercent(const BigInteger& gross, const BigInteger& sales);

// The posted journal of a seeded pharmacy and the figures worked out from it:
// the accounting home of a month, the income statement, the trial balance,
// the balance sheet, the cash flow, the margins, the aged receivables and
// the customer statements, each from the same entries, so the
// home's sales, the statements and the journal agree. The seed posts the
// entries, and so do the families that keep money once they post here; each
// entry is numbered as it is posted, in one series. GET "/home", GET
// "/accounts" and GET "/reports/<statement>" are answered from them, and the
// journal and the general ledger are kept as copies of them.
class SeededBooks : public FakeAccountingFamily, public FakeAccountingPostings {
public:
    struct Line {
        std::string account;  // a code of the chart below
        BigInteger debit = 0;
        BigInteger credit = 0;
    };
    // Who made an entry, as the audit trail names them.
    struct Maker {
        std::string id;
        std::string name;
    };
    struct Entry {
        std::string day;  // "YYYY-MM-DD"
        std::string sourceType;
        std::string narration;
        std::vector<Line> lines;
        // None: the system posted it.
        std::optional<Maker> madeBy;
    };

    // `today` and the books' first day, "YYYY-MM-DD"; the one branch the entries belong to.
    SeededBooks(std::string today, std::string start, std::string branchId, std::string branchName);

    // One order line a sales day's entry holds, for the margins.
    struct Sold {
        std::string day;
        std::string product;
        int boxes = 0;
        BigInteger revenue = 0;
        BigInteger cost = 0;
    };

    // What a customer or an insurance company owes, open since its oldest sale's business day.
    struct Receivable {
        std::string contactId;
        std::string name;
        std::string kind;  // "Customer" or "Insurance"
        BigInteger amount = 0;
        std::string since;
        // A customer's phone and credit limit; empty for a company.
        std::string phone;
        std::string creditLimit;
        // What was paid or written off of it since, by day.
        std::vector<Settled> settled;
        // What is still owed at the end of `day`.
        BigInteger owedOn(const std::string& day) const;
    };

    // Posts the entry, numbered next; refused when it does not balance or names an account not in the chart.
    void post(Entry entry);
    Json post(const std::string& day, const std::string& sourceType, const std::string& narration,
              std::vector<FakeAccountingPostings::Line> lines) override;
    std::optional<std::string> moneyAccountCode(const std::string& moneyAccountId) const override;
    bool hasAccount(const std::string& code) const override;
    BigInteger balanceToday(const std::string& account) const override { return balance(account, {}, today_); }
    void setReconciledTo(const std::string& moneyAccountId, const std::optional<std::string>& endsOn) override;
    void settled(const std::string& contactId, Settled settled) override;
    // From now on an entry the service posts is made by whoever `signedIn` names: the user whose request it answers.
    void takeMakersFrom(std::function<std::optional<Maker>()> signedIn) { signedIn_ = std::move(signedIn); }
    // From now on every entry posted is added to the journal's entries and the ledger's lines too.
    void copyTo(FakeAccountingJournal& journal, FakeAccountingLedger& ledger);
    // Owed money the entries hold on account 1130, from the books' first day.
    void addReceivable(Receivable owed) { owed_.push_back(std::move(owed)); }
    void recordSold(Sold sold) { sold_.push_back(std::move(sold)); }
    // The drawers and banks, each an account of the chart and the row the home
    // shows of it ("id", "kind", "name", ...) before its book balance.
    void addMoneyAccount(std::string code, Json shown) { money_.emplace_back(std::move(code), std::move(shown)); }
    // The members of the home answer that the journal does not give (what is
    // coming up, the lock); the profit, the money held, what customers,
    // companies and suppliers are owed are worked out for the month asked.
    void setHomeFrame(Json frame) { frame_ = std::move(frame); }
    // From now on the home's statements being matched, which stop the lock, are counted here at each ask.
    void countStatementsWith(std::function<int()> inProgress) { statementsInProgress_ = std::move(inProgress); }
    // From now on the home's attention items that stop the lock are counted here at each ask, and the month at
    // stake is the one named here: the earliest month not locked.
    void countAttentionWith(std::function<int()> open, std::function<std::string()> monthAtStake) {
        openAttention_ = std::move(open);
        monthAtStake_ = std::move(monthAtStake);
    }

    // The entries as GET "/journal/<id>" answers them, in the order they were posted and numbered.
    std::vector<Json> journalEntries() const;
    // When the entry posted `at`th was posted: the seed's on the evening of their day, the
    // service's on today at the moment of the request.
    const std::string& postedAt(std::size_t at) const { return postedAt_.at(at); }
    const std::optional<Maker>& madeBy(std::size_t at) const { return entries_.at(at).madeBy; }
    const std::string& today() const { return today_; }
    const std::string& branchId() const { return branchId_; }
    const std::string& branchName() const { return branchName_; }
    // The chart the entries post to, as GET "/accounts" answers it: a root per
    // account class and under it each account, open to entries by hand, with
    // its balance as of the day (none: today) on its own side; every one built
    // in, as the pharmacy's chart comes. A year not closed yet keeps its result
    // on revenue and expenses until its close moves it to retained earnings,
    // so the chart adds up to nothing before and after.
    Json chart(const std::optional<std::string>& asOf = std::nullopt) const;
    // Every line of those entries, for the general ledger, in the entries' order.
    std::vector<FakeAccountingLedger::Line> ledgerLines() const;
    // The income statement's sales of a period, days included.
    BigInteger sales(const std::string& from, const std::string& to) const;
    // Debits less credits of `account` on the entries a report from `from` (empty: the start) to `to`, days
    // included, holds: a year close only when the report goes on past its day.
    BigInteger balance(const std::string& account, const std::string& from, const std::string& to) const;
    // Debits less credits of `account` on every entry dated before `day`: what a period from that day opens with,
    // the close of the year before among them.
    BigInteger openingBalance(const std::string& account, const std::string& day) const;
    // The same of the business the entries record: a year close's entry left out, so a closed year's sales,
    // costs and profit read as they were.
    BigInteger earned(const std::string& account, const std::string& from, const std::string& to) const;
    // The month's depreciation ("YYYY-MM-01") as a lock's preview reads it: the fixed assets' charges dated in
    // it, their "amount", one per asset ("assets"), and each asset's charge as its "basis".
    Json depreciationOf(const std::string& month) const;
    // The close of the fiscal year ending `lastDay`: one entry on that day moves what revenue and expenses hold
    // to 3201 Retained earnings, so the next year opens them at nothing.
    void closeYear(const std::string& lastDay);

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

    Json home(const ReportQuery& query) const;
    Json incomeStatement(const ReportQuery& query) const;
    Json trialBalance(const ReportQuery& query) const;
    Json balanceSheet(const ReportQuery& query) const;
    Json cashFlow(const ReportQuery& query) const;
    // By product (paged), category or branch; every sold line is a medicine of the one branch.
    Json margins(const ReportQuery& query) const;
    // Each running-cost account month by month.
    Json expensesByCategory(const ReportQuery& query) const;
    // Each receivable by its age on "on" (else today); one opened after that day is left out.
    Json agedReceivables(const ReportQuery& query) const;
    // The receivables as statement contacts, and one's statement from "from" to "to": what it owed
    // when the books started, brought forward or on the day; none for another contact.
    Json statementContacts() const;
    std::optional<Json> customerStatement(const std::string& contactId, const ReportQuery& query) const;

private:
    struct Period {
        std::string from;
        std::string to;
    };
    struct Profit {
        BigInteger sales = 0;
        BigInteger cost = 0;
        // Each running-cost account's debits less credits, in the chart's order.
        std::vector<std::pair<std::string, BigInteger>> costs;
        // Each revenue account but sales, credits less debits.
        std::vector<std::pair<std::string, BigInteger>> income;
        BigInteger expenses() const;
        BigInteger otherIncome() const;
        BigInteger net() const { return sales - cost - expenses() + otherIncome(); }
    };

    // The entry posted `at`th, as GET "/journal/<id>" answers it.
    Json entryJson(std::size_t at) const;
    void copyLast();
    Period periodOf(const ReportQuery& query) const;
    BigInteger moneyHeld(const std::string& to) const;
    // The cash flow line of an entry's money movement: by what made the entry, or, for one made by hand, by the
    // other accounts it moves ("CUSTOMERS", "SUPPLIERS", "EXPENSES", "INVESTING", "OWNER"); "OPENING" for an opening.
    std::string flowLine(const Entry& entry) const;
    // Debits to the money accounts less credits, of the entries of the period on this cash flow line.
    BigInteger moneyMoved(const std::string& flowLine, const Period& period) const;
    Profit profit(const Period& period) const;
    Json profitSections(const Profit& profit, const std::optional<Profit>& compare, bool byBranch) const;

    std::string today_;
    std::string start_;
    std::string branchId_;
    std::string branchName_;
    std::vector<Entry> entries_;
    std::vector<std::string> postedAt_;
    std::vector<Sold> sold_;
    std::vector<Receivable> owed_;
    std::vector<std::pair<std::string, Json>> money_;
    Json frame_ = Json::object();
    std::function<int()> statementsInProgress_;
    std::function<int()> openAttention_;
    std::function<std::string()> monthAtStake_;
    std::function<std::optional<Maker>()> signedIn_;
    // The seeded "reconciledTo" and "reconciledBasis" of a money account, kept while a finished statement shows instead.
    std::map<std::string, Json> reconciledAtSeed_;
    FakeAccountingJournal* journal_ = nullptr;
    FakeAccountingLedger* ledger_ = nullptr;
};

}  // namespace tovera::test
