/*
 * Checks the request targets that CloudReportsApi builds for reading and exporting reports, and
 * that the answers come back intact. Each call goes through the fixture's HTTP client, and the
 * request recorded in accounting_ is compared with the expected path and query.
 */
#include "features/accounting/reports/reports_api.h"

#include "features/accounting/common/accounting_http_fixture.h"

namespace tovera::test {
namespace {

class ReportsApiTest : public AccountingHttpFixture {
protected:
    // The target of the one request a call sent, whatever its answer.
    template <class T>
    std::string targetOf(QCoro::Task<T> task) {
        const std::size_t before = accounting_.requests().size();
        // failureOf runs the task and takes up a refusal, so targets can be checked without
        // preparing an answer for each key.
        static_cast<void>(failureOf(std::move(task)));
        // EXPECT is needed here, as ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(accounting_.requests().size(), before + 1);
        return accounting_.requests().back().target;
    }

    accounting::CloudReportsApi api_{http_};
};

TEST_F(ReportsApiTest, ReadsGoToTheReportsPathAndTheAuditAndStatementTheirOwn) {
    struct Case {
        const char* key;
        AccountingQuery query;
        const char* target;
    };
    // A contactId moves from the query into the path and is percent-encoded, so "a b" becomes
    // a%20b; without one the path simply ends at the key. Only the exact key "audit" leaves the
    // reports path: "Audit" stays under it.
    const Case cases[] = {
        {"balance-sheet", {{"asOf", "2025-03-31"}}, "/api/v1/accounting/reports/balance-sheet?asOf=2025-03-31"},
        {"customer-statement", {{"contactId", "a b"}, {"from", "2025-01-01"}},
         "/api/v1/accounting/reports/customer-statement/a%20b?from=2025-01-01"},
        {"customer-statement", {{"from", "2025-01-01"}}, "/api/v1/accounting/reports/customer-statement?from=2025-01-01"},
        {"audit", {{"page", "2"}}, "/api/v1/accounting/audit?page=2"},
        {"Audit", {}, "/api/v1/accounting/reports/Audit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(targetOf(api_.read(c.key, c.query)), c.target);
    }
    accounting_.setReport("balance-sheet", {{"asOf", "2025-03-31"}});
    EXPECT_EQ(runTask(api_.read("balance-sheet", {}))["asOf"], "2025-03-31");
}

TEST_F(ReportsApiTest, AnExportDownloadsTheSheetInThePageLanguageWithoutSpecialPaths) {
    // The length is given because the bytes include a zero; without it the string would end after
    // four bytes.
    sheets_.setSheet("audit", std::string("PK\x03\x04\x00\xff", 6));
    RequestLanguage::setCode("ar");
    EXPECT_EQ(runTask(api_.exportSheet("audit", {{"from", "2025-01-01"}})), std::string("PK\x03\x04\x00\xff", 6));
    EXPECT_EQ(accounting_.requests().back().target, "/api/v1/accounting/reports/audit/export.xlsx?lang=ar&from=2025-01-01");
    // Exports keep one path form for all keys: contactId stays in the query, and the audit export
    // lies under reports, unlike its read. The language comes first, before the caller's own
    // values.
    EXPECT_EQ(targetOf(api_.exportSheet("customer-statement", {{"contactId", "c1"}})),
              "/api/v1/accounting/reports/customer-statement/export.xlsx?lang=ar&contactId=c1");
}

}  // namespace
}  // namespace tovera::test
