/*
 * Checks the report, business date and notification calls, which mostly read. The helpers build
 * complete answers, and each test then bends one property, such as a status, a date or a repeated
 * identifier, to find out what the client refuses. Requests are recorded even when their answer is
 * refused, so the paths can be asserted afterwards by index.
 */
#include <gtest/gtest.h>

#include "human_calls_fixture.h"

namespace tovera::test {
namespace {

using namespace human_sample;

// Its branch_id is null, and the test accepts it for the whole pharmacy as well as for kBranch, so
// the client does not match that field to the request.
Json overviewAnswer() {
    return {{"branch_id", nullptr},
            {"from_date", "2024-01-01"},
            {"to_date", "2024-01-07"},
            {"sales",
             {{"orders_count", 1}, {"gross_sales", "9.00"}, {"returns_count", 0}, {"returns_total", "0.00"},
              {"net_sales", "9.00"}}},
            {"sales_by_day", Json::array()},
            {"inventory", Json::array()},
            {"recent", Json::array()}};
}

Json notification(const std::string& id, const char* readState = "UNREAD") {
    return {{"id", id},
            {"pharmacy_id", kPharmacy},
            {"type", "RECALL_ISSUED"},
            {"title", "Recall"},
            {"body", "Lot B-1 is recalled"},
            {"severity", "WARNING"},
            {"read_state", readState},
            {"delivery_state", "DELIVERED"},
            {"payload", Json::object()},
            {"created_at", "2024-05-01 08:00:00+02"},
            {"read_at", std::string(readState) == "READ" ? Json("2024-05-01 09:00:00+02") : Json()}};
}

class HumanReportCallsTest : public HumanCallsFixture {
protected:
    // One branch and a range of seven days, both ends included; the remaining filters stay empty.
    ReportFilters filters() const { return ReportFilters({kBranch}, "2024-01-01", "2024-01-07", {}, {}, {}); }
};

TEST_F(HumanReportCallsTest, TheOverviewAndTheBusinessDateAskForThePharmacy) {
    answer(overviewAnswer());
    answer(overviewAnswer());
    answer({{"today", "2025-02-28"}});
    // February 2025 has 28 days, so the 30th has the right format but is no calendar date and must
    // be refused.
    answer({{"today", "2025-02-30"}});
    runTask(client_.overview(login_, std::nullopt));
    runTask(client_.overview(login_, kBranch));
    EXPECT_EQ(runTask(client_.reportsBusinessDate(login_)), "2025-02-28");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.reportsBusinessDate(login_)); }).message, "Invalid calendar date");
    EXPECT_EQ(line(0), "GET /api/v1/reports/overview?pharmacy_id=" + kPharmacy + "&days=7");
    EXPECT_EQ(line(1), "GET /api/v1/reports/overview?pharmacy_id=" + kPharmacy + "&branch_id=" + kBranch + "&days=7");
    EXPECT_EQ(line(2), "GET /api/v1/reports/today?pharmacy_id=" + kPharmacy);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.overview(login_, "b/1")); }).message, "Expected UUID id");
    // Two overviews and two dates make four; "b/1" was refused before a request was made.
    EXPECT_EQ(cloud_.requests().size(), 4u);
}

TEST_F(HumanReportCallsTest, AReportNeedsExactly200AndAnObject) {
    // A 204 without a body and an array lead to the same message, so the text alone does not tell
    // a wrong status from a wrong shape.
    cloud_.answer(FakeAnswer::empty(204));
    answer(Json::array());
    EXPECT_EQ(outcomeOf([&] { runTask(client_.salesReport(login_, filters())); }).message,
              "Report GET requires status200");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.receivingEntries(login_, filters(), kOther)); }).message,
              "Report GET requires status200");
    // The expected query is built by ReportFilters itself. This checks the path and the arguments
    // passed on, not how the query is spelled.
    EXPECT_EQ(line(0), "GET /api/v1/reports/sales?" + filters().query(UserReport::sales, kPharmacy, std::nullopt));
    EXPECT_EQ(line(1), "GET /api/v1/reports/receiving/product?" +
                           filters().query(UserReport::receiving, kPharmacy, kOther));
}

TEST_F(HumanReportCallsTest, TheInboxIsBoundedAndItsAnswerMatchesWhatWasAsked) {
    // The limits 0 and 201 lie just outside the range and send nothing: the first recorded request
    // below is the one with 200.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.notificationInbox(login_, 0, false)); }).message,
              "Inbox limit must be1–200");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.notificationInbox(login_, 201, false)); }).message,
              "Inbox limit must be1–200");
    const std::string first = "aaaaaaaa-1111-4111-8111-111111111111";
    const Json readOne = Json::array({notification(first), notification(kOther, "READ")});
    answer(readOne);
    // The same two rows are accepted when all are asked for, but refused with unread only, since
    // the second is READ.
    answer(readOne);
    // The identifiers differ only in letter case, and the list is refused as if one notification
    // appeared twice.
    answer(Json::array({notification(first), notification("AAAAAAAA-1111-4111-8111-111111111111")}));
    // The empty array would be a valid inbox; status 201 is what makes it fail.
    answer(Json::array(), 201);
    EXPECT_EQ(runTask(client_.notificationInbox(login_, 200, false)).size(), 2u);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.notificationInbox(login_, 5, true)); }).message,
              "Inbox filter or identity differs");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.notificationInbox(login_, 5, false)); }).message,
              "Inbox filter or identity differs");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.notificationInbox(login_, 5, false)); }).message,
              "Direct notification array required");
    EXPECT_EQ(line(0), "GET /api/v1/notifications/?unread_only=false&limit=200");
    EXPECT_EQ(line(1), "GET /api/v1/notifications/?unread_only=true&limit=5");
}

TEST_F(HumanReportCallsTest, MarkingReadNeedsTheExactTrue) {
    answer({{"success", true}});
    // The text "true" does not count as success; only the JSON boolean does.
    answer({{"success", "true"}});
    runTask(client_.markNotificationRead(login_, kOther));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.markNotificationRead(login_, kOther)); }).message,
              "Exact notification read success required");
    EXPECT_EQ(line(0), "POST /api/v1/notifications/" + kOther + "/read");
    EXPECT_EQ(body(0), "{}");
}

}  // namespace
}  // namespace tovera::test
