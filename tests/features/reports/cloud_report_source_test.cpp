/*
 * Runs the cloud report source against a fake service and checks both directions: the exact query
 * that leaves, and what becomes of the answer. The fixture loads one good answer for each report
 * in SetUp, and a test replaces only the answer it studies. Calls are coroutines, so runTask
 * drives each to its end and lets its exception reach the test. The recorded requests are then
 * read back by path or as the last one sent.
 */
#include "features/reports/cloud_report_source.h"

#include "protocol/core/problem_details.h"
#include "report_fixture.h"
#include "support/refusal.h"

namespace tovera::test {
namespace {

namespace answers = report_answers;

constexpr char kSuppliers[] = "/api/v1/inventory/suppliers";

class CloudReportSourceTest : public ReportFixture {
protected:
    void SetUp() override {
        // The base goes first, because the lines below use the service and the branch id it
        // provides.
        ReportFixture::SetUp();
        reports_.setReport("sales", answers::sales(north_));
        reports_.setReport("profitability", answers::profitability());
        reports_.setReport("stock-transfers", answers::transfers());
        reports_.setReport("receiving", answers::receiving("SUPPLIER"));
        reports_.setReport("receiving/product", answers::receivingEntries("Aspirin"));
        reports_.setReport("expiration", answers::expiration());
        reports_.setReport("loyalty", answers::loyalty());
    }
    // The start that the expected report queries share. Queries are compared as whole strings in
    // the first test, so the order of the parameters is checked too.
    std::string pharmacy() const { return std::string("pharmacy_id=") + FakeHumanService::kPharmacy; }
};

// Sales and expiration list both branches in branch_ids, while transfers and receiving send only
// the first in branch_id.
TEST_F(CloudReportSourceTest, NamesEveryBranchOrTheFirstAndThePeriodByKind) {
    const CloudReportSource reports = source();
    EXPECT_EQ(runTask(reports.sales(march())).totalSales().toWire(), "1500.50");
    const std::string period = "&from=2024-03-01&to=2024-03-31";
    EXPECT_EQ(lastQuery("/api/v1/reports/sales"), pharmacy() + "&branch_ids=" + north_ + "," + south_ + period);
    runTask(reports.transfers(march()));
    EXPECT_EQ(lastQuery("/api/v1/reports/stock-transfers"), pharmacy() + "&branch_id=" + north_ + period);
    // Expiration sends no from or to, although the filters hold a period.
    runTask(reports.expiration(march()));
    EXPECT_EQ(lastQuery("/api/v1/reports/expiration"), pharmacy() + "&branch_ids=" + north_ + "," + south_);
    // The source stands between the branch and the period. Without the third argument march()
    // gives SUPPLIER, as the product query below shows.
    runTask(reports.receiving(march(std::nullopt, std::nullopt, ReceivingSource::transfer)));
    EXPECT_EQ(lastQuery("/api/v1/reports/receiving"), pharmacy() + "&branch_id=" + north_ + "&source=TRANSFER" + period);
    const std::string product = "0b0b0b0b-1111-4222-8333-444444444444";
    EXPECT_EQ(runTask(reports.receivingEntries(march(), product)).productName(), "Aspirin");
    EXPECT_EQ(lastQuery("/api/v1/reports/receiving/product"),
              pharmacy() + "&branch_id=" + north_ + "&source=SUPPLIER&product_id=" + product + period);
}

TEST_F(CloudReportSourceTest, SendsTheCategoryAndSupplierOnlyWhereTheKindTakesThem) {
    const CloudReportSource reports = source();
    const std::string supplier = "5a5a5a5a-1111-4222-8333-444444444444";
    // One set of filters with both values goes to all six reports, so a difference between the
    // queries comes from the kind of report alone.
    const ReportFilters filters = march("VITAMIN", supplier);
    runTask(reports.sales(filters));
    runTask(reports.profitability(filters));
    runTask(reports.transfers(filters));
    runTask(reports.receiving(filters));
    runTask(reports.expiration(filters));
    runTask(reports.loyalty(filters));
    struct Row {
        const char* resource;
        bool category;
        bool supplier;
    };
    // The flags work both ways: true demands the parameter and false demands its absence, so a
    // filter sent where the report does not take it fails as well. Receiving is the one report
    // here that takes the supplier.
    for (const Row& row : {Row{"sales", false, false}, Row{"profitability", true, false},
                           Row{"stock-transfers", false, false}, Row{"receiving", true, true},
                           Row{"expiration", true, false}, Row{"loyalty", true, false}}) {
        // Requests are looked up by path, which is why all six can be sent before the first is
        // examined.
        const std::string query = lastQuery(std::string("/api/v1/reports/") + row.resource);
        EXPECT_EQ(query.find("category=VITAMIN") != std::string::npos, row.category) << row.resource << ": " << query;
        EXPECT_EQ(query.find("supplier_id=" + supplier) != std::string::npos, row.supplier) << row.resource;
    }
}

TEST_F(CloudReportSourceTest, RefusesAnAnswerThatIsNotAnObjectWithStatus200) {
    const CloudReportSource reports = source();
    // Three ways to miss the rule: no body with 204, an array with 200, and an object with 201.
    // The status and the shape must both fit, and the refusal has the same words each time.
    reports_.answerNext("/api/v1/reports/sales", FakeAnswer::empty(204));
    EXPECT_EQ(formatRefusal([&] { runTask(reports.sales(march())); }), "Report GET requires status200");
    reports_.answerNext("/api/v1/reports/loyalty", FakeAnswer::json(200, "[]"));
    EXPECT_EQ(formatRefusal([&] { runTask(reports.loyalty(march())); }), "Report GET requires status200");
    reports_.answerNext("/api/v1/reports/profitability", FakeAnswer::json(201, "{}"));
    EXPECT_EQ(formatRefusal([&] { runTask(reports.profitability(march())); }), "Report GET requires status200");
    // An empty object with status 200 passes that rule and is refused one stage later, when the
    // report is decoded and has no totals.
    reports_.setReport("stock-transfers", Json::object());
    EXPECT_EQ(formatRefusal([&] { runTask(reports.transfers(march())); }), "Expected object totals");
}

TEST_F(CloudReportSourceTest, ServiceProblemsReachTheCallerUnchanged) {
    // Mona may read sales of the north branch only, so each later refusal has one cause: first a
    // branch, then a section, then the token.
    service_.addStaff("mona", "mona-password", {"reports", "report_sales"}, {north_});
    signIn("mona", "mona-password");
    const CloudReportSource reports = source();
    // The same month as march(), but for the one branch open to her.
    const ReportFilters mine({north_}, "2024-03-01", "2024-03-31", std::nullopt, std::nullopt,
                             ReceivingSource::supplier);
    // This read must succeed first; otherwise the 403 answers below could come from a sign-in or
    // grant that never worked.
    EXPECT_NO_THROW(runTask(reports.sales(mine)));
    try {
        runTask(reports.sales(march()));
        // ADD_FAILURE records the failure without throwing, so the catch below is not entered and
        // the test goes on.
        ADD_FAILURE() << "a branch not open to the user was read";
    } catch (const ProblemFailure& failure) {
        EXPECT_EQ(failure.problem().status(), 403);
    }
    try {
        runTask(reports.profitability(mine));
        ADD_FAILURE() << "a report section not open to the user was read";
    } catch (const ProblemFailure& failure) {
        EXPECT_EQ(failure.problem().status(), 403);
    }
    // Revoking comes last, since the checks before it need a token that still works. The same
    // filters that were read at the start now give 401 instead of 403.
    service_.revokeAll();
    try {
        runTask(reports.sales(mine));
        ADD_FAILURE() << "a revoked token was accepted";
    } catch (const ProblemFailure& failure) {
        EXPECT_EQ(failure.problem().status(), 401);
    }
}

TEST_F(CloudReportSourceTest, ChecksTheProductBeforeSending) {
    // The number of requests is compared with an earlier count rather than with zero, so whatever
    // the setup sent does not matter. An equal count proves that "p-1" was refused before anything
    // left.
    const std::size_t before = cloud_.requests().size();
    EXPECT_EQ(formatRefusal([&] { runTask(source().receivingEntries(march(), "p-1")); }), "Expected UUID id");
    EXPECT_EQ(cloud_.requests().size(), before);
}

TEST_F(CloudReportSourceTest, ReadsTheBusinessDateAsARealDay) {
    const CloudReportSource reports = source();
    EXPECT_EQ(runTask(reports.businessDate()), "2024-03-15");
    // The business date depends on the pharmacy alone: no branch and no period are sent.
    EXPECT_EQ(cloud_.requests().back().target,
              std::string("/api/v1/reports/today?pharmacy_id=") + FakeHumanService::kPharmacy);
    struct Row {
        Json body;
        const char* failure;
    };
    // Each row fails at a different stage: 2024-02-30 has the right form but February 2024 ends on
    // the 29th, 15/03/2024 has the wrong form, the number is not text, and the array has no field
    // to look up.
    for (const Row& row : {Row{Json{{"today", "2024-02-30"}}, "Invalid calendar date"},
                           Row{Json{{"today", "15/03/2024"}}, "Expected calendar date"},
                           Row{Json{{"today", 20240315}}, "Expected string today"},
                           Row{Json::array(), "Expected the business date"}}) {
        reports_.setBusinessDate(row.body);
        EXPECT_EQ(formatRefusal([&] { runTask(reports.businessDate()); }), row.failure) << row.body.dump();
    }
}

TEST_F(CloudReportSourceTest, ListsSuppliersWithTextIdsUnderTheirBestName) {
    // Ids that are not text, 7 and null, drop their rows, and the rest keep their order. A null
    // display name falls back to the legal name, no name at all gives an empty one, and the number
    // 42 becomes the text "42".
    reports_.setSuppliers(Json::parse(R"([
        {"id": "s1", "display_name": "Nile Pharma", "legal_name": "Nile Pharma LLC"},
        {"id": 7, "display_name": "Numbered"},
        {"id": "s2", "display_name": null, "legal_name": "Delta Drugs"},
        {"id": "s3"},
        {"id": "s4", "display_name": 42},
        {"id": null, "legal_name": "No id"}])"));
    const std::vector<SupplierChoice> suppliers = runTask(source().suppliers());
    EXPECT_EQ(suppliers, (std::vector<SupplierChoice>{
                             {"s1", "Nile Pharma"}, {"s2", "Delta Drugs"}, {"s3", ""}, {"s4", "42"}}));
    // The list is asked for with an empty search text and a limit of 200.
    EXPECT_EQ(cloud_.requests().back().target, std::string(kSuppliers) + "?q=&limit=200");
    // Unlike a single bad row, which is skipped, an answer that is not a list fails the whole
    // read.
    reports_.setSuppliers(Json::object());
    EXPECT_EQ(formatRefusal([&] { runTask(source().suppliers()); }), "Row list required");
}

}  // namespace
}  // namespace tovera::test
