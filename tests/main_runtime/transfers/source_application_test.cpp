/*
 * Drives source effects through their owner and checks the local rows, the stock and the reports
 * that result. An effect first lowers the lot's stock and hold in local storage, and then its
 * report goes out; a report row without raw_response is still waiting for its answer. A later call
 * with the same work item settles that stored report or finds nothing left to do. An effect that
 * the installed checkpoint already lists is reported as incorporated and leaves the stock alone.
 * Most tests talk to the fixture's fake service, and the last one goes through the HTTP client.
 */
#include "main_runtime/transfers/source_application.h"

#include <gtest/gtest.h>

#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/transfers/source_effect_fixture.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/fake_cloud.h"
#include "support/manual_transport_clock.h"
#include "support/refusal.h"
#include "support/run_task.h"
#include "transport/main_cloud_client.h"

namespace tovera::test {
namespace {

class SourceApplicationTest : public SourceEffectTest {
protected:
    // The report sent as `index`, decoded.
    Json sentReport(std::size_t index) { return parseJsonText(service_.sent.at(index)); }
    // The service's view of the effect once it applied `report`.
    Json appliedView(const Json& report) {
        // Built from the fixture's default payload, so this view fits only reports of that effect.
        // The report itself becomes the result, which is what the owner compares with its stored
        // report.
        Json view = workObject(payloadObject(), "APPLIED");
        view["applied_session_id"] = kSession;
        view["result"] = report;
        return view;
    }
};

TEST_F(SourceApplicationTest, AnEffectLowersWorkingStockAndHoldOnceAndIsReportedAppliedOnce) {
    EXPECT_EQ(workingQuantity(), "40.000000");
    EXPECT_EQ(hold(), "10.000000");
    const Json pending = workObject(payloadObject());
    // True means that the call settled a report. The effect of 4 leaves the hold for outside, so
    // both figures drop by it: 40 to 36 in stock and 10 to 6 on hold.
    EXPECT_TRUE(apply(pending));

    EXPECT_EQ(workingQuantity(), "36.000000");
    EXPECT_EQ(hold(), "6.000000");
    // applied_at is the fixture's clock at 10:00, not the 09:00 at which the effect took place.
    EXPECT_EQ(scalar("SELECT physical_delta||' '||hold_delta||' '||session_id||' '||applied_at||' '||after_sequence "
                     "FROM local_source_effect_applications"),
              "-4.000000 -4.000000 " + kSession + " 2025-03-01T10:00:00Z 0");
    EXPECT_EQ(scalar("SELECT raw_payload FROM local_source_effect_applications"),
              WireJson::javascript(payloadObject()));
    ASSERT_EQ(service_.sent.size(), 1u);
    // Compared as text, so the order of the members counts too. The id is the first one the
    // fixture hands out, 900, which also shows that no id was drawn for anything else before it.
    EXPECT_EQ(service_.sent.front(), R"({"id":")" + testUuid(900) + R"(","payload_hash":")" +
                                         WireJson::canonicalHash(payloadObject()) +
                                         R"(","expected_retry_count":0,"kind":"APPLIED","applied_at":"2025-03-01T10:00:00Z"})");
    EXPECT_EQ(count("SELECT count(*) FROM local_source_applied_reports WHERE raw_response IS NOT NULL"), 1);

    // Again as pending, and as the service now has it: nothing more is applied or sent.
    EXPECT_FALSE(apply(pending));
    // Here the item is final on the service, and the local application row is the evidence that
    // lets it pass. Without such a row the same state is refused, as the refusal cases below show.
    EXPECT_FALSE(apply(appliedView(sentReport(0))));
    EXPECT_EQ(workingQuantity(), "36.000000");
    EXPECT_EQ(hold(), "6.000000");
    EXPECT_EQ(applications(), 1);
    EXPECT_EQ(service_.sent.size(), 1u);
    EXPECT_EQ(count("SELECT count(*) FROM local_source_incorporation_reports"), 0);
}

TEST_F(SourceApplicationTest, ALostAnswerIsSettledBySendingTheSameReportAgain) {
    // The fake keeps the report's result and then throws, so the service has applied a report that
    // the caller knows nothing about.
    service_.answersToLose = 1;
    const Json pending = workObject(payloadObject());
    EXPECT_EQ(refusalOf([&] { apply(pending); }), "StateError: Answer lost");
    // The application outlives the failed send, so it was stored before the report went out. Stock
    // must not be lowered again on the next call.
    EXPECT_EQ(applications(), 1);
    EXPECT_EQ(count("SELECT count(*) FROM local_source_applied_reports WHERE raw_response IS NULL"), 1);

    EXPECT_TRUE(apply(pending));
    ASSERT_EQ(service_.sent.size(), 2u);
    // Equal text includes the report id. A freshly built report would carry the next id, 901, and
    // the service would take it for a different report.
    EXPECT_EQ(service_.sent[1], service_.sent[0]);
    EXPECT_EQ(workingQuantity(), "36.000000");
    EXPECT_EQ(count("SELECT count(*) FROM local_source_applied_reports"), 1);
    EXPECT_FALSE(apply(pending));
    EXPECT_EQ(service_.sent.size(), 2u);
}

TEST_F(SourceApplicationTest, ALostAnswerIsSettledByTheServicesAppliedViewWithoutSending) {
    service_.answersToLose = 1;
    EXPECT_EQ(refusalOf([&] { apply(workObject(payloadObject())); }), "StateError: Answer lost");

    // The service's view carries the stored report as its result, which closes the open row
    // without another request. The call still returns true because it settled something.
    EXPECT_TRUE(apply(appliedView(sentReport(0))));
    EXPECT_EQ(service_.sent.size(), 1u);
    EXPECT_EQ(count("SELECT count(*) FROM local_source_applied_reports WHERE raw_response IS NOT NULL"), 1);
}

TEST_F(SourceApplicationTest, AnAnswerThatIsNotTheReportsResultIsRefusedAndTheReportStaysOpen) {
    // The fake now answers in the name of another session, while the report belongs to kSession.
    // The answer must not be stored, or the report would count as settled by a result that is not
    // its own.
    service_.appliedSession = testUuid(9);
    EXPECT_EQ(refusalOf([&] { apply(workObject(payloadObject())); }), "FormatException: Source APPLIED result differs from original report");
    EXPECT_EQ(count("SELECT count(*) FROM local_source_applied_reports WHERE raw_response IS NULL"), 1);

    service_.appliedSession = kSession;
    EXPECT_TRUE(apply(workObject(payloadObject())));
    // After the refusal the stored report goes out again unchanged, and the correct answer closes
    // it.
    EXPECT_EQ(service_.sent[1], service_.sent[0]);
}

TEST_F(SourceApplicationTest, AnEffectThatIsNotThisBranchsToApplyNowIsRefusedWithNothingWrittenOrSent) {
    const auto opening = [](const std::string& id, const std::string& date, const std::string& openedAt) {
        return Json{{"id", id},
                    {"pharmacy_id", scope().pharmacyId()},
                    {"branch_id", scope().branchId()},
                    {"main_terminal_id", scope().terminalId()},
                    {"business_date", date},
                    {"opened_at", openedAt}};
    };
    // Each changes the case: its payload, transfer and work header, the permit's
    // attempt, extra gates and opening rows; the work is built from the payload.
    const std::vector<NamedMutation> cases = {
        {"hash of another payload",
         [](Json& c) { c["header"]["payload_hash"] = std::string(64, 'f'); },
         "FormatException: Source-effect canonical payload hash differs"},
        {"header of another transfer",
         [](Json& c) { c["header"]["transfer_id"] = testUuid(1); },
         "FormatException: Source effect header/provenance differs"},
        {"already final without evidence", [](Json& c) { c["state"] = "APPLIED"; },
         "StateError: Finalized source effect lacks original local or installed checkpoint evidence"},
        {"failed on the service", [](Json& c) { c["state"] = "FAILED"; },
         "StateError: Pending source effect and actual application time required"},
        {"occurs after the application", [](Json& c) { c["payload"]["occurred_at"] = "2025-03-01T10:30:00Z"; },
         "StateError: Pending source effect and actual application time required"},
        {"count gate held", [](Json& c) { c["gates"].push_back("COUNT"); }, "BranchBusinessBlocked: BranchBusinessBlocked"},
        {"permit of another attempt", [](Json& c) { c["attempt"] = 2; }, "BranchBusinessBlocked: BranchBusinessBlocked"},
        {"legacy effect without opening", [](Json& c) { c["payload"]["business_day_opening_id"] = nullptr; },
         "StateError: Source delta needs its original recorded opening; legacy effects require incorporated baseline"},
        {"unknown opening", [](Json& c) { c["payload"]["business_day_opening_id"] = testUuid(2); },
         "StateError: Original source recorded-day evidence missing"},
        {"opening of another date", [](Json& c) { c["payload"]["business_date"] = "2025-02-28"; },
         "StateError: Original source recorded-day evidence missing"},
        {"before the opening", [](Json& c) { c["payload"]["occurred_at"] = "2025-03-01T05:59:59Z"; },
         "StateError: Source movement differs from durable opening interval"},
        {"after a later opening",
         [&](Json& c) { c["openings"].push_back(opening(testUuid(3), "2025-03-02", "2025-03-01T08:30:00Z")); },
         "StateError: Source movement differs from durable opening interval"},
        {"dispatched from another branch",
         [](Json& c) {
             // This branch stays part of the transfer but as its destination, so the refusal rests
             // on its role and not on its absence.
             c["transfer"]["source_branch_id"] = testUuid(4);
             c["transfer"]["destination_branch_id"] = scope().branchId();
         },
         "StateError: Original dispatched source transfer evidence required"},
        {"not dispatched", [](Json& c) { c["transfer"]["status"] = "APPROVED"; },
         "StateError: Original dispatched source transfer evidence required"},
        {"without dispatch time", [](Json& c) { c["transfer"]["dispatched_at"] = nullptr; },
         "StateError: Original dispatched source transfer evidence required"},
        {"received from another lot",
         [](Json& c) { c["transfer"]["allocations"][0]["source_inventory_lot_id"] = testUuid(5); },
         "StateError: Original source allocation missing"},
        {"more than was received",
         [](Json& c) {
             // The allocation still adds up, 3 received and 7 remaining of 10, so the refusal
             // comes from the effect of 4 being more than the 3 received.
             c["transfer"]["allocations"][0]["received_quantity"] = "3.000000";
             c["transfer"]["allocations"][0]["remaining_quantity"] = "7.000000";
         },
         "StateError: Source effect exceeds original received allocation evidence"},
        {"more than is on hold",
         [](Json& c) {
             // The allocation is raised along with the effect: 11 received and 4 remaining make
             // 15. The effect thus passes the allocation check and is below the 40 in stock, and
             // only the hold of 10 is too small.
             c["payload"]["quantity"] = "11.000000";
             c["transfer"]["allocations"][0]["received_quantity"] = "11.000000";
             c["transfer"]["allocations"][0]["base_unit_quantity"] = "15.000000";
         },
         "StateError: Source effect exceeds local physical/Hold stock"},
    };
    for (const NamedMutation& row : cases) {
        SCOPED_TRACE(row.fault);
        Json c{{"payload", payloadObject()}, {"transfer", transferObject()}, {"header", Json::object()},
               {"state", "PENDING"}, {"attempt", 1}, {"gates", Json::array()}, {"openings", Json::array()}};
        // Mutations come before the work item is built, so a changed payload gets a matching hash.
        // The case then reaches the check it is meant for and does not stop at the hash
        // comparison.
        row.mutate(c);
        // The owner 'x' sets these gates apart from the fixture's own FULL_SYNC gate, which must
        // survive the cleanup below.
        for (const Json& gate : c["gates"]) exec("INSERT INTO local_business_gates VALUES('" + gate.get<std::string>() + "','x')");
        for (const Json& extra : c["openings"]) addReplicaRow(kCheckpoint, "inventory.business_day_openings", extra);
        // The owner's fetch reads transfer_ when it is called, so replacing the member is enough
        // and the owner need not be rebuilt.
        transfer_ = c["transfer"];
        const std::string result = refusalOf([&] {
            apply(workObject(c["payload"], c["state"].get<std::string>(), c["header"]),
                  permit(c["attempt"].get<int>()));
        });
        EXPECT_EQ(result, row.expected);
        // The database and the fake are shared by the whole loop, so a case that wrote or sent
        // something would also upset the cases after it.
        EXPECT_EQ(applications(), 0);
        EXPECT_TRUE(service_.sent.empty());
        // Back to the fixture's state for the next case.
        exec("DELETE FROM local_business_gates WHERE owner='x'");
        // The fixture's opening stays, since the next cases need it as the recorded day of their
        // effect.
        exec("DELETE FROM local_replica_rows WHERE kind='inventory.business_day_openings' AND "
             "json_extract(raw_json,'$.id')!='" + kOpening + "'");
    }
}

TEST_F(SourceApplicationTest, EffectsOfOneAllocationTogetherStayWithinWhatWasReceived) {
    // The first effect uses 4 of the 6 received, which leaves 2 for other effects of this
    // allocation.
    EXPECT_TRUE(apply(workObject(payloadObject())));
    Json second = payloadObject();
    second["id"] = testUuid(820);
    second["quantity"] = "3.000000";
    // The fake checks the effect id and builds its answers from this item, so it has to follow the
    // effect being applied.
    service_.effect = workObject(second);
    // Alone, 3 would fit into the 6 received. Together with the earlier 4 it makes 7, so the check
    // has to add up what was applied before.
    EXPECT_EQ(refusalOf([&] { apply(workObject(second)); }), "StateError: Source effect exceeds original received allocation evidence");

    // 4 and 2 make exactly 6, so the limit itself is allowed. The id is that of the refused effect
    // with another quantity, which works only because the refusal recorded nothing under it.
    second["quantity"] = "2.000000";
    service_.effect = workObject(second);
    EXPECT_TRUE(apply(workObject(second)));
    EXPECT_EQ(workingQuantity(), "34.000000");
    EXPECT_EQ(hold(), "4.000000");
}

TEST_F(SourceApplicationTest, ARecordedApplicationOfAnotherIdentityIsAConflict) {
    EXPECT_TRUE(apply(workObject(payloadObject())));
    Json changed = payloadObject();
    // The id stays the same and workObject hashes the new payload, so the item agrees with itself.
    // The conflict is with the application already recorded under that id.
    changed["quantity"] = "5.000000";
    EXPECT_THROW(apply(workObject(changed)), RequestIntentConflict);
}

TEST_F(SourceApplicationTest, AnEffectTheInstalledCheckpointListsIsReportedIncorporatedAndNeverApplied) {
    Json earlier = payloadObject();
    earlier["occurred_at"] = "2025-03-01T08:30:00Z";
    const Json listed{{"id", kEffect}, {"payload_hash", WireJson::canonicalHash(earlier)}, {"payload", earlier}};
    installListing(listed);
    service_.effect = workObject(earlier);

    // True although nothing is applied: the call sent and settled an incorporation report. The
    // stock stays at 40 because the effect counts as part of the checkpoint, and lowering it here
    // would count it twice.
    EXPECT_TRUE(apply(workObject(earlier)));
    EXPECT_EQ(applications(), 0);
    EXPECT_EQ(workingQuantity(), "40.000000");
    ASSERT_EQ(service_.sent.size(), 1u);
    const Json sent = sentReport(0);
    EXPECT_EQ(sent["kind"], "INCORPORATED");
    EXPECT_EQ(sent["checkpoint_id"], kLaterCheckpoint);
    // The time of the checkpoint's installation, not the 10:00 of the fixture's clock.
    EXPECT_EQ(sent["applied_at"], "2025-03-01T11:00:00Z");

    // Reported once; the service's final view asks for nothing.
    EXPECT_FALSE(apply(workObject(earlier)));
    // The installed listing is the evidence for a final item here, although no application row
    // exists.
    EXPECT_FALSE(apply(workObject(earlier, "APPLIED")));
    EXPECT_EQ(service_.sent.size(), 1u);
    EXPECT_EQ(count("SELECT count(*) FROM local_source_applied_reports"), 0);
}

TEST_F(SourceApplicationTest, AnAppliedEffectThatALaterCheckpointListsIsNotReportedIncorporatedToo) {
    EXPECT_TRUE(apply(workObject(payloadObject())));
    // This listing has no payload member. The local application is already reported, so the
    // listing must not lead to a second report of another kind.
    installListing(Json{{"id", kEffect}, {"payload_hash", WireJson::canonicalHash(payloadObject())}});

    EXPECT_FALSE(apply(workObject(payloadObject())));
    EXPECT_EQ(service_.sent.size(), 1u);
    EXPECT_EQ(count("SELECT count(*) FROM local_source_incorporation_reports"), 0);
}

TEST_F(SourceApplicationTest, AListingThatDiffersFromTheWorkItemIsRefused) {
    // Each changes the work's payload or the listing's members; the listing is
    // otherwise the payload with its hash.
    const std::vector<NamedMutation> cases = {
        {"listed with another hash", [](Json& c) { c["listed"]["payload_hash"] = std::string(64, 'e'); },
         "FormatException: Source checkpoint identity/hash/session differs"},
        {"listed with another payload",
         [](Json& c) {
             // The listing keeps the hash of the unchanged payload, so the hash comparison passes
             // and the payload comparison has to find the difference.
             c["listed"]["payload"] = c["payload"];
             c["listed"]["payload"]["quantity"] = "1.000000";
         },
         "FormatException: Source checkpoint payload differs"},
        {"installed before it occurred", [](Json& c) { c["payload"]["occurred_at"] = "2025-03-01T11:30:00Z"; },
         "StateError: Source installation time precedes actual effect"},
    };
    int checkpoint = 830;
    for (const NamedMutation& row : cases) {
        SCOPED_TRACE(row.fault);
        Json c{{"payload", payloadObject()}, {"listed", Json::object()}};
        // Set before the mutation, so that the last case can replace it with 11:30, half an hour
        // after the checkpoint's installation at 11:00.
        c["payload"]["occurred_at"] = "2025-03-01T08:30:00Z";
        row.mutate(c);
        Json listed{{"id", kEffect}, {"payload_hash", WireJson::canonicalHash(c["payload"])}, {"payload", c["payload"]}};
        // Overrides go in after the hash is computed, so they can make the listing contradict the
        // work item.
        for (const auto& [key, value] : c["listed"].items()) listed[key] = value;
        // Checkpoints of earlier rounds stay in the database, so each round installs its own under
        // a new id, from 830 on.
        installListing(listed, kSession, testUuid(checkpoint++));
        EXPECT_EQ(refusalOf([&] { apply(workObject(c["payload"])); }), row.expected);
        EXPECT_TRUE(service_.sent.empty());
    }
}

TEST_F(SourceApplicationTest, ConcurrentCallsOfOneAttemptShareOneRun) {
    const RemoteRequiredWork item = work(workObject(payloadObject()));
    // A QCoro task starts when it is called, so the first run is already under way when the second
    // call is made.
    QCoro::Task<bool> first = owner_->apply(item, permit());
    QCoro::Task<bool> second = owner_->apply(item, permit());
    EXPECT_TRUE(runTask(std::move(first)));
    // A repeated call after a finished run returns false, as the first test shows. True here means
    // that the second caller received the outcome of the shared run.
    EXPECT_TRUE(runTask(std::move(second)));
    EXPECT_EQ(service_.sent.size(), 1u);
    EXPECT_EQ(applications(), 1);
}

TEST_F(SourceApplicationTest, ThroughTheMainClientAnAnswerLostInTransitIsSettledWithTheSameReport) {
    FakeCloud cloud;
    MainCloudClient client(cloud.origin(), {std::make_shared<ManualTransportClock>(), cloud.clientTls()});
    const MainLoginResponse signedIn = login(1740816000, 1740902400);
    int reports = 0;
    // Answers the transfer's detail and the effect's report, and leaves other requests unanswered
    // by returning nothing. The result is built from the request's own body, as the service would
    // echo the report.
    cloud.handleWith([&](const RecordedRequest& request) -> std::optional<FakeAnswer> {
        if (request.method == "GET" && request.target == "/api/v1/inventory/transfers/" + kTransfer) {
            return FakeAnswer::json(200, WireJson::javascript(transfer_));
        }
        if (request.method != "POST" || request.target != "/api/v1/sync/source-effects/" + kEffect + "/reports") {
            return std::nullopt;
        }
        FakeAnswer answer = FakeAnswer::json(200, WireJson::javascript(appliedView(parseJsonText(request.body))));
        // The connection closes once the first report has arrived, so the client cannot tell
        // whether it was applied.
        if (reports++ == 0) answer.delivered(FakeAnswer::Delivery::closeAfterRequest);
        return answer;
    });
    const SourceReportSend send = sourceReportSendWith(client, signedIn);
    SourceEffectIncorporation incorporation(*storage_, kSession, [] { return testUuid(990); }, send);
    // Uses the fixture's storage but its own sender and transfer source. A constant id is enough
    // because one report is created and then sent twice.
    MainSourceEffectOwner owner({.storage = *storage_,
                                 .clock = clock_,
                                 .authority = authority(),
                                 .sessionId = kSession,
                                 .newId = [] { return testUuid(991); },
                                 .fetchTransfer = MainSourceEffectOwner::fetchWith(client, signedIn),
                                 .send = send,
                                 .incorporation = incorporation});
    const RemoteRequiredWork pending = work(workObject(payloadObject()));

    EXPECT_EQ(refusalOf([&] { runTask(owner.apply(pending, permit())); }),
              "ProblemFailure: HTTP 0 TRANSPORT_UNAVAILABLE: Main cloud response is unknown; retain the original "
              "request identity");
    EXPECT_TRUE(runTask(owner.apply(pending, permit())));
    // One fetch of the transfer and two posts of the report. The second call works from the stored
    // report and does not fetch the transfer again.
    ASSERT_EQ(cloud.requests().size(), 3u);
    EXPECT_EQ(cloud.request(2).body, cloud.request(1).body);
    EXPECT_EQ(workingQuantity(), "36.000000");
}

}  // namespace
}  // namespace tovera::test
