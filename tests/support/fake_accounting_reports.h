#pragma once

#include <map>
#include <optional>
#include <string>

#include "protocol/core/json.h"
#include "support/fake_accounting_answers.h"

namespace tovera::test {

// A report query as the service reads it: every parameter, decoded.
using ReportQuery = std::map<std::string, std::string>;
// The query of a request's target, decoded.
ReportQuery reportQueryOf(const RecordedRequest& request);

// The seeded pharmacy's reports, small and realistic, answered for a query:
// each answer's totals are the sums of its own lines, worked out by hand, so
// a test can check every figure against the same books. The tests and the
// local cloud share them.
namespace seeded_reports {

// Two branches ("b1" Downtown, "b2" Heliopolis); with "compareFrom" the
// month before beside each figure, with "columns=branch" a column per branch
// and one of no branch.
Json incomeStatement(const ReportQuery& query);
// Six accounts whose debits and credits agree.
Json trialBalance(const ReportQuery& query);
// The same books on "asOf": owns 410,500.25 = owes 210,000.00 + share 200,500.25.
Json balanceSheet(const ReportQuery& query);
// Money from 25,000.00 to 78,949.75 in the period, every movement on a line.
Json cashFlow(const ReportQuery& query);

// A registered month ("month", else March 2025): output 14% and 5% against
// deductible bills and expenses, 3,640.00 due on the 15th of the next month.
Json vatReturn(const ReportQuery& query);
// Two suppliers and the reversal of an earlier payment, with the books check.
Json withholding(const ReportQuery& query);

// A customer, an insurance company and a customer who paid ahead on "on",
// owing 12,450.00 in all, which account 1130 holds too.
Json agedReceivables(const ReportQuery& query);

// Downtown's shifts: one short by 12.50, one over by 5.00 without the cash
// taken, one exact; a day without a count; two drawer days.
Json cashDrawer(const ReportQuery& query);

// Three months of rent, salaries and a category without an account whose
// months cancel out.
Json expensesByCategory(const ReportQuery& query);
// Two branches, one matching and one with movements still to cost, and the
// loyalty points; a day before today ("asOf") has no differences.
Json inventoryVsBooks(const ReportQuery& query);

// 120 products ("page" of "pageSize"), or by category and branch a few
// rows, with the check against the income statement.
Json margins(const ReportQuery& query);
// Write-offs by branch (one of them "NONE") or by category, checked.
Json writeOffs(const ReportQuery& query);

// Two companies: one paying on a day, one whose claim is not sent yet.
Json insuranceClaims(const ReportQuery& query);

// The three debtors of the aged receivables as statement contacts.
Json statementContacts();
// The statement of "c-1" (a customer with a limit and a balance brought
// forward) or "i-1" (an insurance company), for the query's "from" and
// "to"; none for another contact.
std::optional<Json> customerStatement(const std::string& contactId, const ReportQuery& query);
// 130 changes by two people and the system, newest first, narrowed by
// "userId" and "targetType" and paged by "page" and "pageSize".
Json auditTrail(const ReportQuery& query);
// The audit trail's answer of `kept`, the changes newest first, paged by the
// query's "page" and "pageSize".
Json auditPage(const Json& kept, const ReportQuery& query);

// The seeded answer of a report key, none for a key without one.
std::optional<Json> answer(const std::string& key, const ReportQuery& query);

}  // namespace seeded_reports

// The accounting reports: GET "/reports/<key>" (and "/audit") answers the
// answer set for the key, else the seeded one, else nothing (the service's
// own). GET "/reports/<key>/export.xlsx" answers the bytes set for the key,
// as they are; a key without any is refused 404 "REPORT_NOT_FOUND".
class FakeAccountingReports : public FakeAccountingFamily {
public:
    void setSheet(std::string key, std::string bytes) { sheets_[std::move(key)] = std::move(bytes); }
    // Another export is still being made: the next download is refused 409,
    // coded "EXPORT_RUNNING" or, without `code`, with no code at all.
    void exportRunning(bool code) { running_ = code; }
    // Answered in place of the seeded answer, whatever the query.
    void setAnswer(std::string key, Json answer) { answers_[std::move(key)] = std::move(answer); }
    // Serve the seeded answers of every key without an answer set.
    void seed() { seeded_ = true; }

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

private:
    std::optional<FakeAnswer> sheet(const std::string& key);
    std::optional<FakeAnswer> read(const RecordedRequest& request, const std::string& key) const;

    std::map<std::string, std::string> sheets_;
    std::map<std::string, Json> answers_;
    std::optional<bool> running_;
    bool seeded_ = false;
};

}  // namespace tovera::test
