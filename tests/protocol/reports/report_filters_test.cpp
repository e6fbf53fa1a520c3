/*
 * Checks that a set of report filters is refused when its parts do not hold together, and that
 * each report's query string carries just the parameters that report takes. The filters helper
 * builds one valid set with two branches and January 2024, and query() then combines it with a
 * report, a pharmacy and an optional product. The expected queries are compared as whole strings,
 * so the order of parameters counts too. The last test fixes the section key and resource name of
 * each report.
 */
#include "protocol/reports/report_filters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

constexpr const char* kBranchA = "aaaaaaaa-0000-4000-8000-000000000001";
// The capitals are deliberate test data: an upper-case UUID is accepted, and the queries below
// expect it back unchanged.
constexpr const char* kBranchB = "BBBBBBBB-0000-4000-8000-000000000002";

ReportFilters filters(std::optional<std::string> category = std::nullopt,
                      std::optional<std::string> supplier = std::nullopt,
                      ReceivingSource source = ReceivingSource::supplier) {
    return ReportFilters({kBranchA, kBranchB}, "2024-01-01", "2024-01-31", std::move(category), std::move(supplier),
                         source);
}

TEST(ReportFilters, RefusesChoicesThatDoNotHoldTogetherInOrder) {
    // The first row breaks two rules at once, a bad branch id and a reversed period, and the
    // branch id is the one reported. A date is refused for its shape (2024-1-01) or because the
    // day does not exist (2024-02-30), each with its own message. Equal first and last days make a
    // valid period of one day.
    const struct {
        std::vector<std::string> branches;
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {{"x"}, "2024-02-01", "2024-01-01", "Expected UUID id"},  // branches come before the period
        {{kBranchA}, "2024-1-01", "2024-01-01", "Expected calendar date"},
        {{kBranchA}, "2024-01-01", "2024-02-30", "Invalid calendar date"},
        {{kBranchA}, "2024-01-02", "2024-01-01", "A period ends on or after its first day"},
        {{}, "2024-01-01", "2024-01-31", "Choose a branch"},
        {{kBranchA}, "2024-01-01", "2024-01-01", "accepted"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRefusal([&] {
                      ReportFilters(c.branches, c.from, c.to, std::nullopt, std::nullopt, ReceivingSource::supplier);
                  }),
                  c.message)
            << c.from << " " << c.to;
    }
}

TEST(ReportFilters, QueryOfEachReport) {
    const std::string pharmacy = "p1";
    const std::string period = "&from=2024-01-01&to=2024-01-31";
    const std::string both = std::string("branch_ids=") + kBranchA + "," + kBranchB;
    const std::string first = std::string("branch_id=") + kBranchA;
    // Category and supplier are both set here, so their absence from a query below shows that the
    // report leaves them out, not that they were missing.
    const ReportFilters chosen = filters("ANTIBIOTIC", "s1");
    // Transfers, receiving and lot discounts send branch_id with the first branch alone; the
    // others send branch_ids with both, joined by a plain comma. Expiration has no period, sales
    // and transfers drop the category, and the supplier goes to receiving only.
    const struct {
        UserReport report;
        std::string query;
    } cases[] = {
        {UserReport::sales, "pharmacy_id=p1&" + both + period},
        {UserReport::profitability, "pharmacy_id=p1&" + both + "&category=ANTIBIOTIC" + period},
        {UserReport::transfers, "pharmacy_id=p1&" + first + period},
        {UserReport::receiving, "pharmacy_id=p1&" + first + "&source=SUPPLIER&category=ANTIBIOTIC&supplier_id=s1" + period},
        {UserReport::expiration, "pharmacy_id=p1&" + both + "&category=ANTIBIOTIC"},
        {UserReport::lotDiscounts, "pharmacy_id=p1&" + first + "&category=ANTIBIOTIC" + period},
        {UserReport::loyalty, "pharmacy_id=p1&" + both + "&category=ANTIBIOTIC" + period},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chosen.query(c.report, pharmacy, std::nullopt), c.query) << reportResource(c.report);
    }
    EXPECT_EQ(filters().query(UserReport::sales, "P", std::nullopt),
              std::string("pharmacy_id=P&branch_ids=") + kBranchA + "," + kBranchB + period);
}

TEST(ReportFilters, ReceivingQueryNamesTheSourceAndTheProduct) {
    // An unset category or supplier leaves no empty parameter behind, and the product id goes just
    // before the period.
    const std::string query = filters(std::nullopt, std::nullopt, ReceivingSource::transfer)
                                  .query(UserReport::receiving, "p1", std::string("prod"));
    EXPECT_EQ(query, std::string("pharmacy_id=p1&branch_id=") + kBranchA +
                         "&source=TRANSFER&product_id=prod&from=2024-01-01&to=2024-01-31");
}

TEST(ReportFilters, ValuesCannotAddParameters) {
    // Each value is percent-encoded before it is joined, so the & and = inside the category become
    // %26 and %3D and its text cannot replace the real end date. A space becomes %20, not +, and
    // the accented letter is encoded as its two UTF-8 bytes, %C3%A9.
    const std::string query =
        filters("A&to=2030-01-01#x", "s 1/2").query(UserReport::receiving, "p=1", std::string("caf\xC3\xA9"));
    EXPECT_EQ(query, std::string("pharmacy_id=p%3D1&branch_id=") + kBranchA +
                         "&source=SUPPLIER&category=A%26to%3D2030-01-01%23x&supplier_id=s%201%2F2"
                         "&product_id=caf%C3%A9&from=2024-01-01&to=2024-01-31");
}

TEST(UserReport, SectionKeysAndResources) {
    // The two names cannot be derived from each other: transfers has the section report_transfers
    // but the resource stock-transfers, and lot discounts swaps the underscore for a hyphen.
    const struct {
        UserReport report;
        const char* section;
        const char* resource;
    } cases[] = {
        {UserReport::sales, "report_sales", "sales"},
        {UserReport::profitability, "report_profitability", "profitability"},
        {UserReport::transfers, "report_transfers", "stock-transfers"},
        {UserReport::receiving, "report_receiving", "receiving"},
        {UserReport::expiration, "report_expiration", "expiration"},
        {UserReport::lotDiscounts, "report_lot_discounts", "lot-discounts"},
        {UserReport::loyalty, "report_loyalty", "loyalty"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sectionKey(c.report), c.section);
        EXPECT_EQ(reportResource(c.report), c.resource);
    }
    EXPECT_EQ(wireText(ReceivingSource::supplier), "SUPPLIER");
    EXPECT_EQ(wireText(ReceivingSource::transfer), "TRANSFER");
}

}  // namespace
}  // namespace tovera
