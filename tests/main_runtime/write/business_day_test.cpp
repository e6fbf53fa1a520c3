/*
 * Checks what MainBusinessDay says about the branch's day and which feed changes it accepts.
 * Controls, openings and counts can come from local documents or from the replica rows of an
 * installed checkpoint, and the tests fill both to see which one counts. A control alone does not
 * prove a day: its opening must be found in the replica or in a full sync run that the Main
 * consumed itself. The tests add one piece of evidence at a time and ask again after each, so the
 * order of their steps matters. Feed changes are applied inside a write job, while the questions
 * run as separate tasks.
 */
#include "main_runtime/write/business_day.h"

#include <gtest/gtest.h>

#include <string>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/write_failures.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"

namespace tovera {
namespace {

using test::runTask;
using test::testUuid;

// These ids tie the records together. The control names kOpening as its opening and, unless it is
// OPEN, kCount as its active count.
const std::string kCheckpoint = testUuid(500);
const std::string kControl = testUuid(501);
const std::string kOpening = testUuid(502);
const std::string kCount = testUuid(503);

class BusinessDayTest : public test::WritePathTest {
protected:
    void SetUp() override {
        WritePathTest::SetUp();
        // Installed before any test adds a replica row, since those rows are filed under this
        // checkpoint.
        installCheckpoint(kCheckpoint, "{}");
    }

    // Only an OPEN control has no active count. control(9) gives row_version "9" and a null count,
    // and control(8, "COUNTING_LOCKED") names kCount.
    Json control(int version, const std::string& state = "OPEN", const std::string& date = "2025-03-01") const {
        return Json{{"id", kControl},
                    {"pharmacy_id", scope().pharmacyId()},
                    {"branch_id", scope().branchId()},
                    {"count_workflow_version", 2},
                    {"state", state},
                    {"current_business_date", date},
                    {"active_stock_count_id", state == "OPEN" ? Json() : Json(kCount)},
                    {"business_day_opening_id", kOpening},
                    {"row_version", std::to_string(version)},
                    {"opened_at", "2025-03-01T06:00:00Z"}};
    }

    // Opened at 08:00 with an offset of +02:00, which is the same instant as the control's 06:00Z.
    // The two agree only when compared as instants, not as text.
    Json opening() const {
        return Json{{"id", kOpening},
                    {"pharmacy_id", scope().pharmacyId()},
                    {"branch_id", scope().branchId()},
                    {"main_terminal_id", scope().terminalId()},
                    {"business_date", "2025-03-01"},
                    {"opened_at", "2025-03-01T08:00:00+02:00"},
                    {"opening_kind", "BOUNDARY"},
                    {"full_sync_run_id", testUuid(504)},
                    {"session_id", testUuid(505)}};
    }

    // Each count has the same id, so putting another one replaces the document before it.
    Json stockCount(const std::string& type, const std::string& status, int version = 1) const {
        return Json{{"id", kCount},
                    {"pharmacy_id", scope().pharmacyId()},
                    {"branch_id", scope().branchId()},
                    {"terminal_id", scope().terminalId()},
                    {"workflow_version", 2},
                    {"count_type", type},
                    {"status", status},
                    {"business_date", "2025-03-01"},
                    {"row_version", std::to_string(version)}};
    }

    // The entity id is passed apart from the payload, so a test can build a change whose outer
    // identity disagrees with the id inside it.
    static BranchChange change(const std::string& entityType, const Json& payload, const std::string& entityId) {
        return BranchChange::fromJson(Json{{"id", testUuid(600)},
                                           {"branch_id", test::MainStorageFixture::scope().branchId()},
                                           {"branch_revision", "1"},
                                           {"entity_type", entityType},
                                           {"entity_id", entityId},
                                           {"operation", "UPSERT"},
                                           {"schema_version", "1"},
                                           {"correlation_id", entityId},
                                           {"created_at", "2025-03-01T06:00:00Z"},
                                           {"payload", payload}});
    }

    // Applies one change as a feed page would, inside one write job.
    void applyChange(void (MainBusinessDay::*owner)(const BranchChange&, const FeedTransaction&) const,
                     const BranchChange& change) {
        const MainBusinessDay day(*storage_);
        inJob([&](StorageTransaction& transaction) {
            // Wraps the transaction of the running job, so the owner's reads and writes belong to
            // that one job. The owner is whichever of the three feed methods the test passes.
            FeedTransaction feed(transaction);
            (day.*owner)(change, feed);
        });
    }

    // Turns the outcome into text, the refusal's message or "admitted", so that one comparison
    // covers both. Only StateError counts as a refusal; another exception fails the test.
    std::string executionAt(const std::string& instant) {
        const MainBusinessDay day(*storage_);
        try {
            runTask(storage_->read([&](StorageTransaction& transaction) {
                day.execution(transaction.connection(), ProtocolInstant::parse(instant));
            }));
        } catch (const StateError& failure) {
            return failure.message();
        }
        return "admitted";
    }

    // Made anew for each question, so an answer cannot rest on something an earlier object
    // remembered.
    MainBusinessDay day() const { return MainBusinessDay(*storage_); }
};

TEST_F(BusinessDayTest, ExecutionNeedsAProvedOpeningFromItsInstantOnAndNoDayOrCountGate) {
    EXPECT_EQ(executionAt("2025-03-01T07:00:00Z"), "No recorded day interval for business execution");
    EXPECT_FALSE(runTask(day().recorded()).has_value());

    putDocument("BRANCH_DAY_CONTROL", scope().branchId(), control(7));
    EXPECT_FALSE(runTask(day().recorded()).has_value()) << "the opening is not proved yet";
    // The replica row for the opening named by the control is what turns the same control into a
    // recorded day.
    addReplicaRow(kCheckpoint, "inventory.business_day_openings", opening());
    const auto recorded = runTask(day().recorded());
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(recorded->control.businessDayOpeningId(), kOpening);

    // One microsecond before the opening is still outside. The opening instant itself is inside.
    EXPECT_EQ(executionAt("2025-03-01T05:59:59.999999Z"), "No recorded day interval for business execution");
    EXPECT_EQ(executionAt("2025-03-01T06:00:00Z"), "admitted");
    EXPECT_EQ(executionAt("2025-04-01T06:00:00Z"), "admitted") << "no upper bound";
    // The day is still proved and the instant lies within it, so the gate alone causes the
    // refusal.
    exec("INSERT INTO local_business_gates VALUES('COUNT','" + kCount + "')");
    EXPECT_EQ(executionAt("2025-03-01T07:00:00Z"), "Count/day gate blocks business execution");
}

TEST_F(BusinessDayTest, TheHighestRowVersionIsLatestAndTheFeedKeepsItAndTakesTheGates) {
    putDocument("BRANCH_DAY_CONTROL", scope().branchId(), control(7));
    // The document holds version 7 and the replica row version 9. The higher one is the latest,
    // whichever source it comes from.
    addReplicaRow(kCheckpoint, "inventory.branch_day_controls", control(9, "OPEN", "2025-03-02"));
    EXPECT_EQ(runTask(day().latestControl())->rowVersion().toWire(), "9");

    // Version 8 is newer than the document but older than the replica row. Comparing it with the
    // document alone would wrongly take the gates.
    applyChange(&MainBusinessDay::applyFeed, change("BRANCH_DAY_CONTROL", control(8, "COUNTING_LOCKED"), kControl));
    EXPECT_EQ(count("SELECT count(*) FROM local_business_gates"), 0) << "an older echo is ignored";

    // The version equals the latest but the state differs. One version cannot have two contents,
    // so this is a conflict and not an echo to ignore.
    EXPECT_THROW(applyChange(&MainBusinessDay::applyFeed,
                             change("BRANCH_DAY_CONTROL", control(9, "CLOSED_PENDING_NEXT_DAY", "2025-03-02"),
                                    kControl)),
                 RequestIntentConflict);

    // Version 10 is newer and its state is locked, so applying it takes both gates: COUNT for the
    // active count and DAY for the control.
    applyChange(&MainBusinessDay::applyFeed, change("BRANCH_DAY_CONTROL", control(10, "COUNTING_LOCKED"), kControl));
    // The inner query sorts by name so that COUNT comes before DAY in the joined text.
    EXPECT_EQ(scalar("SELECT group_concat(name||'='||owner) FROM "
                     "(SELECT * FROM local_business_gates ORDER BY name)"),
              "COUNT=" + kCount + ",DAY=" + kControl);
    // No opening is proved in this test, yet the answer names the gate, so the gates are looked at
    // before the day interval.
    EXPECT_EQ(executionAt("2025-03-01T07:00:00Z"), "Count/day gate blocks business execution");

    try {
        // The change names entity testUuid(9) while its payload carries kControl. Version 11 is
        // newer than the stored one, so age is not the reason for the refusal.
        applyChange(&MainBusinessDay::applyFeed, change("BRANCH_DAY_CONTROL", control(11), testUuid(9)));
        ADD_FAILURE();
    } catch (const FormatException& failure) {
        EXPECT_EQ(failure.message(), "Day control feed identity differs");
    }
}

TEST_F(BusinessDayTest, ASettledDayGateIsReleasedOnlyForTheProvedOpenControlThatOwnsIt) {
    putDocument("BRANCH_DAY_CONTROL", scope().branchId(), control(7));
    exec("INSERT INTO local_business_gates VALUES('DAY','" + kControl + "')");
    // An unproved day leaves the gate in place without an error, so the call can be repeated once
    // the evidence has arrived.
    runTask(day().releaseSettledDayGate());
    EXPECT_EQ(count("SELECT count(*) FROM local_business_gates"), 1) << "the day is not proved";

    addReplicaRow(kCheckpoint, "inventory.business_day_openings", opening());
    // The opening is proved by now, so only the foreign owner keeps the gate in place.
    exec("UPDATE local_business_gates SET owner='" + testUuid(9) + "'");
    runTask(day().releaseSettledDayGate());
    EXPECT_EQ(count("SELECT count(*) FROM local_business_gates"), 1) << "another control's gate";

    exec("UPDATE local_business_gates SET owner='" + kControl + "'");
    runTask(day().releaseSettledDayGate());
    EXPECT_EQ(count("SELECT count(*) FROM local_business_gates"), 0);
}

TEST_F(BusinessDayTest, CountIntentNewDayAndCountSlotFollowTheCountsOfTheDay) {
    // With no control recorded both questions answer false instead of throwing.
    EXPECT_FALSE(runTask(day().hasCountIntent()));
    EXPECT_FALSE(runTask(day().clockNewDayDue("2025-03-02")));

    putDocument("BRANCH_DAY_CONTROL", scope().branchId(), control(7));
    addReplicaRow(kCheckpoint, "inventory.business_day_openings", opening());
    // The recorded day is 2025-03-01. A clock date of 2025-03-02 makes a new day due, and the same
    // date does not.
    EXPECT_TRUE(runTask(day().clockNewDayDue("2025-03-02")));
    EXPECT_FALSE(runTask(day().clockNewDayDue("2025-03-01")));

    putDocument("BRANCH_DAY_CONTROL", scope().branchId(), control(8, "COUNTING_LOCKED"));
    // An INITIAL count under review is no count intent. It is reported by firstCountAwaitsOwner
    // instead.
    putDocument("STOCK_COUNT", kCount, stockCount("INITIAL", "PENDING_REVIEW"));
    EXPECT_FALSE(runTask(day().hasCountIntent()));
    EXPECT_TRUE(runTask(day().firstCountAwaitsOwner()));
    // The same status on a FULL count is an intent, so the type decides here and the status in the
    // next step.
    putDocument("STOCK_COUNT", kCount, stockCount("FULL", "PENDING_REVIEW"));
    EXPECT_TRUE(runTask(day().hasCountIntent()));
    putDocument("STOCK_COUNT", kCount, stockCount("FULL", "DRAFT"));
    EXPECT_FALSE(runTask(day().hasCountIntent()));
    // The replica row has the same id and row version as the DRAFT document, so the version cannot
    // decide between them.
    addReplicaRow(kCheckpoint, "inventory.stock_counts", stockCount("FULL", "CONFIRMED"));
    EXPECT_TRUE(runTask(day().hasCountIntent())) << "a DRAFT document is passed over for the CONFIRMED row";

    putDocument("BRANCH_DAY_CONTROL", scope().branchId(), control(9));
    // The day already has a FULL count, but an INITIAL one does not compete for the slot.
    EXPECT_NO_THROW(runTask(day().requireCountSlot("INITIAL")));
    try {
        // The slot is shared by both operational types, so the FULL count also refuses a CYCLE
        // count.
        runTask(day().requireCountSlot("CYCLE"));
        ADD_FAILURE();
    } catch (const StateError& failure) {
        EXPECT_EQ(failure.message(), "An operational Count already exists for this branch business day");
    }
    // An unknown type is an error of format and gets neither of the slot's answers.
    EXPECT_THROW(runTask(day().requireCountSlot("WEEKLY")), FormatException);
}

// The branch takes one Full or Cycle Count a business day, in whatever state it ended; a starting stock count, or one
// of another day, leaves the day's slot free.
TEST_F(BusinessDayTest, AFullOrCycleCountOfTheDayTakesTheDaysOneSlotForEitherType) {
    putDocument("BRANCH_DAY_CONTROL", scope().branchId(), control(7));
    addReplicaRow(kCheckpoint, "inventory.business_day_openings", opening());
    struct Case {
        const char* type;
        const char* date;
        bool taken;
    };
    const std::vector<Case> cases{{"FULL", "2025-03-01", true},
                                  {"CYCLE", "2025-03-01", true},
                                  {"INITIAL", "2025-03-01", false},
                                  {"CYCLE", "2025-02-28", false}};
    for (const Case& c : cases) {
        Json held = stockCount(c.type, "CANCELLED");
        held["business_date"] = c.date;
        // Replaces the count of the case before, so only one count is present when the slot is
        // asked for.
        putDocument("STOCK_COUNT", kCount, held);
        for (const char* next : {"FULL", "CYCLE"}) {
            // requireCountSlot returns nothing when the slot is free, so this text stands unless a
            // refusal replaces it.
            std::string refusal = "free";
            try {
                runTask(day().requireCountSlot(next));
            } catch (const StateError& failure) {
                refusal = failure.message();
            }
            EXPECT_EQ(refusal, c.taken ? "An operational Count already exists for this branch business day" : "free")
                << c.type << " of " << c.date << ", then " << next;
        }
    }
}

TEST_F(BusinessDayTest, CountAndOpeningFeedsNeedTheirOwnIdentityAndEvidence) {
    // Version 2 is stored first, which makes the version 1 that follows an older echo. It is
    // passed over although its status is further on, so the status stays DRAFT.
    applyChange(&MainBusinessDay::applyCountFeed, change("STOCK_COUNT", stockCount("FULL", "DRAFT", 2), kCount));
    applyChange(&MainBusinessDay::applyCountFeed, change("STOCK_COUNT", stockCount("FULL", "CONFIRMED", 1), kCount));
    EXPECT_EQ(scalar("SELECT json_extract(raw_json,'$.status') FROM local_documents WHERE kind='STOCK_COUNT'"),
              "DRAFT");
    // Version 2 again with another status is a conflict, as it is for day controls.
    EXPECT_THROW(applyChange(&MainBusinessDay::applyCountFeed,
                             change("STOCK_COUNT", stockCount("FULL", "CONFIRMED", 2), kCount)),
                 RequestIntentConflict);
    // Version 3 is newer, yet it turns a FULL count into a CYCLE count. The type of a count is
    // fixed, so a higher version does not excuse the change.
    EXPECT_THROW(applyChange(&MainBusinessDay::applyCountFeed,
                             change("STOCK_COUNT", stockCount("CYCLE", "DRAFT", 3), kCount)),
                 RequestIntentConflict);

    try {
        // The feed cannot serve as its own proof. The opening is refused until the replica or a
        // consumed run holds it.
        applyChange(&MainBusinessDay::applyOpeningFeed, change("BUSINESS_DAY_OPENING", opening(), kOpening));
        ADD_FAILURE();
    } catch (const StateError& failure) {
        EXPECT_EQ(failure.message(), "Opening feed lacks original consumed or incorporated evidence");
    }
    // The same change is accepted and stored once the replica has the opening.
    addReplicaRow(kCheckpoint, "inventory.business_day_openings", opening());
    applyChange(&MainBusinessDay::applyOpeningFeed, change("BUSINESS_DAY_OPENING", opening(), kOpening));
    EXPECT_EQ(count("SELECT count(*) FROM local_documents WHERE kind='BUSINESS_DAY_OPENING'"), 1);

    Json foreign = opening();
    // The id stays that of the accepted opening and only the terminal differs. This is refused as
    // a FormatException, unlike missing evidence, which is a StateError.
    foreign["main_terminal_id"] = testUuid(9);
    try {
        applyChange(&MainBusinessDay::applyOpeningFeed, change("BUSINESS_DAY_OPENING", foreign, kOpening));
        ADD_FAILURE();
    } catch (const FormatException& failure) {
        EXPECT_EQ(failure.message(), "Foreign opening feed");
    }
}

// A day the Main opened itself through a NEW_DAY Full Sync, proved by its own consume.
class DayAuthorityTest : public test::AuthorityTest {
protected:
    // Names an opening that no test here puts into the replica, so only the consumed run can prove
    // it.
    Json ownControl() const {
        return Json{{"id", testUuid(708)},
                    {"pharmacy_id", scope().pharmacyId()},
                    {"branch_id", scope().branchId()},
                    {"count_workflow_version", 2},
                    {"state", "OPEN"},
                    {"current_business_date", "2025-03-02"},
                    {"active_stock_count_id", nullptr},
                    {"business_day_opening_id", kOwnOpening},
                    {"row_version", "4"},
                    {"opened_at", "2025-03-02T06:00:00Z"}};
    }

    // Builds the evidence in matching pieces: the consumed run, its raw_run, the DAY_AUTHORITY
    // state and the control document. Run, request and session ids have to agree between them. The
    // parameter is the request id under which the consume is stored.
    void openOwnDay(const std::string& consumeRequestId) {
        storeConsumedRun(kDayRun, "NEW_DAY", consumeRequestId, ownControl(), false);
        // raw_run always names the plain request id, also when the consume itself is stored under
        // the longer form.
        exec("UPDATE local_full_sync_runs SET raw_run=json_set(raw_run,'$.consumed_request_id','" + kDayRequest +
             "') WHERE run_id='" + kDayRun + "'");
        const Json authority{{"control", ownControl()},
                             {"sync_run_id", kDayRun},
                             {"request_id", kDayRequest},
                             {"session_id", kSession}};
        exec("INSERT INTO local_runtime_state VALUES('DAY_AUTHORITY','" + WireJson::javascript(authority) + "')");
        // The document repeats the control held in the authority, so both describe the same
        // version of the day.
        putDocument("BRANCH_DAY_CONTROL", scope().branchId(), ownControl());
    }

    const std::string kDayRun = testUuid(740);
    const std::string kOwnOpening = testUuid(741);
    const std::string kDayRequest = testUuid(742);
};

TEST_F(DayAuthorityTest, TheMainsOwnConsumedOpeningProvesTheDayUnderEitherRequestIdentity) {
    // The consume is stored under the request id and the run id joined by a slash.
    openOwnDay(kDayRequest + "/" + kDayRun);
    const auto recorded = runTask(MainBusinessDay(*storage_).recorded());
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(recorded->control.businessDayOpeningId(), kOwnOpening);

    // Now the consume carries the plain request id. The day has to stay proved, so both forms are
    // accepted.
    exec("UPDATE local_full_sync_actions SET request_id='" + kDayRequest + "' WHERE run_id='" + kDayRun + "'");
    EXPECT_TRUE(runTask(MainBusinessDay(*storage_).recorded()).has_value());

    // Only the stage changes. The action, the authority and the control document are still there,
    // but they prove nothing once the run is not in its consumed stage.
    exec("UPDATE local_full_sync_runs SET stage='SUCCEEDED' WHERE run_id='" + kDayRun + "'");
    EXPECT_FALSE(runTask(MainBusinessDay(*storage_).recorded()).has_value()) << "the day run is not consumed";
}

}  // namespace
}  // namespace tovera
