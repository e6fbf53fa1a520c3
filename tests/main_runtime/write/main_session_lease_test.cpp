/*
 * Checks how a session claims the local database and how a released one prepares its successor. A
 * claim is judged by the rows it leaves: the gates with their owners, the sequence boundary and
 * the stored session. Leases built in one test share the database and one id counter, so a later
 * lease meets what an earlier one stored.
 */
#include "main_runtime/write/main_session_lease.h"

#include <gtest/gtest.h>

#include <string>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/write/write_failures.h"

namespace tovera {
namespace {

using test::runTask;
using test::testUuid;

class MainSessionLeaseTest : public test::AuthorityTest {
protected:
    // Each id request yields a new value (testUuid(801), then 802), even across leases. An id that
    // comes back unchanged must therefore have been read from storage.
    MainSessionLease leaseOf(const std::string& sessionId, const std::string& bootstrapState = "READY") {
        return MainSessionLease(*storage_, login(1740816000, 1740902400, bootstrapState, sessionId),
                                [this] { return testUuid(800 + ++madeIds_); });
    }

    std::string gates() {
        // The inner ORDER BY fixes the order of the joined text. group_concat gives NULL when
        // there are no rows, which becomes empty text here.
        return scalar("SELECT group_concat(name||'='||owner) FROM (SELECT * FROM local_business_gates ORDER BY name)")
            .value_or("");
    }

    int madeIds_ = 0;
    const std::string kNew = testUuid(790);
};

// A database that never held anything, without the authority's evidence.
class FreshLeaseTest : public MainSessionLeaseTest {
protected:
    // Calls the grandparent's SetUp directly, which skips the one that installs the evidence.
    void SetUp() override { WritePathTest::SetUp(); }
};

TEST_F(FreshLeaseTest, AFreshDatabaseIsClaimedWithItsBootstrapGateAndBoundary) {
    exec("UPDATE main_metadata SET last_sequence=NULL");
    runTask(leaseOf(kNew, "REQUIRED").claim());
    EXPECT_EQ(gates(), "BOOTSTRAP=" + kNew + ",LEASE=" + kNew);
    EXPECT_EQ(scalar("SELECT last_sequence FROM main_metadata"), "0");
    EXPECT_EQ(scalar("SELECT json_extract(raw_json,'$.id') FROM local_runtime_state WHERE state_key='MAIN_AUTH_SESSION'"),
              kNew);
}

TEST_F(MainSessionLeaseTest, AnotherSessionTakesTheLeaseOnlyOverAProvedRelease) {
    runTask(leaseOf(kSession).claim());
    EXPECT_EQ(gates(), "LEASE=" + kSession) << "a second claim of the owner changes no gate";

    try {
        runTask(leaseOf(kNew).claim());
        ADD_FAILURE();
    } catch (const EarlierMainSessionOwnsDatabase& failure) {
        EXPECT_EQ(failure.owner(), kSession);
        EXPECT_EQ(failure.message(), "Unreleased local Main session owns the lease");
    }

    // A RELEASED state alone does not free the lease: with the run at SUCCEEDED the claim fails
    // and the gate keeps its owner. Restoring CONSUMED completes the proof.
    exec("UPDATE local_runtime_state SET raw_json=json_set(raw_json,'$.state','RELEASED') WHERE state_key='MAIN_SESSION'");
    exec("UPDATE local_full_sync_runs SET stage='SUCCEEDED'");
    try {
        runTask(leaseOf(kNew).claim());
        ADD_FAILURE();
    } catch (const StateError& failure) {
        EXPECT_EQ(failure.message(), "Local release lacks original consumed proof");
    }
    EXPECT_EQ(gates(), "LEASE=" + kSession);

    exec("UPDATE local_full_sync_runs SET stage='CONSUMED'");
    runTask(leaseOf(kNew).claim());
    EXPECT_EQ(gates(), "LEASE=" + kNew);
}

TEST_F(MainSessionLeaseTest, AReleasedSessionKeepsOneSuccessorRequest) {
    const VerifiedMainRelease first = runTask(leaseOf(kSession).releasedAcquisition());
    const VerifiedMainRelease second = runTask(leaseOf(kSession).releasedAcquisition());
    EXPECT_EQ(first.deviceId, kDevice);
    EXPECT_EQ(first.previousRequestId, testUuid(706));
    EXPECT_EQ(first.nextRequestId, second.nextRequestId);

    // Changing the device in the stored successor makes it contradict the request, which must
    // raise a conflict and not be overwritten.
    exec("UPDATE local_runtime_state SET raw_json=json_set(raw_json,'$.device_id','" + testUuid(9) +
         "') WHERE state_key LIKE 'MAIN_ACQUISITION_SUCCESSOR/%'");
    EXPECT_THROW(runTask(leaseOf(kSession).releasedAcquisition()), RequestIntentConflict);
}

}  // namespace
}  // namespace tovera
