/*
 * Checks when a payment authority is made for an order and what it holds. The order document names
 * an approval by actor and request id, and the committed approval's payload tells whether a call
 * centre asked for it. Refusals come back as message text through outcome(), so tests compare
 * plain strings.
 */
#include "main_runtime/sales/payment_execution.h"

#include <gtest/gtest.h>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

const std::string kOrder = testUuid(800);

class PaymentAuthorityTest : public AuthorityTest {
protected:
    MainSaleContext mainContext(const std::string& time = "2025-03-01T09:00:00Z") const {
        return MainSaleContext(authority().actorKey(), scope().terminalId(), "2025-03-01", kOpening, "2025-03-01",
                               ProtocolInstant::parse(time));
    }

    // An approval with this payload, and the order document naming it.
    void approvedWith(const Json& payload) {
        // The document below must repeat this intent's actor and request id, as these are the link
        // to the approval.
        const MainCommitIntent intent = commandIntent("ORDER_APPROVAL", "2", 1);
        commit(intent, [payload](const MainTransaction&) { return CommitProjection{payload, Json::object()}; },
               [](StorageTransaction&, const std::string&) {});
        putDocument("MAIN_LOCAL_ORDER", kOrder,
                    Json{{"order_id", kOrder}, {"approval_actor", intent.actorKey},
                         {"approval_request_id", intent.requestId}});
    }

    // Returns "made" on success and the failure's message otherwise. The answer is written just on
    // success, so after a refusal it keeps its starting value.
    std::string outcome(const MainSaleContext& context, PaymentExecutionAuthority* answer = nullptr) {
        const MainExecutionAuthority checked = authority();
        try {
            const PaymentExecutionAuthority made = runTask(storage_->read([&](StorageTransaction& transaction) {
                return mainPaymentExecution(transaction, checked, *clock_, context, kOrder);
            }));
            if (answer) *answer = made;
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
        return "made";
    }
};

TEST_F(PaymentAuthorityTest, TheOrderNeedsItsApprovalAndTheContextItsRecordedDay) {
    EXPECT_EQ(outcome(mainContext()), "Known Main counter order required");
    // Names a request that was not committed, so the order is known but its approval cannot be
    // found.
    putDocument("MAIN_LOCAL_ORDER", kOrder,
                Json{{"order_id", kOrder}, {"approval_actor", "MAIN_ORDER/test"}, {"approval_request_id", testUuid(9)}});
    EXPECT_EQ(outcome(mainContext()), "Original Main approval evidence required");
    // The approval is still missing, yet the context is what gets refused: it is checked before
    // the approval is looked up.
    EXPECT_EQ(outcome(mainContext("2025-03-01T06:30:00Z")), "Authenticated Main execution context required");
}

TEST_F(PaymentAuthorityTest, ACallCentreApprovalIsMarkedAndTheAuthorityCarriesTheClock) {
    approvedWith(Json{{"status", "APPROVED"}, {"call_center_request_id", testUuid(801)}});
    // Starts with the opposite flag and an old time, so a value left unset would fail the checks.
    PaymentExecutionAuthority made{false, ProtocolInstant::parse("2000-01-01T00:00:00Z")};
    EXPECT_EQ(outcome(mainContext(), &made), "made");
    EXPECT_TRUE(made.callCenter);
    // The issue time is the clock's 10:00, not the 09:00 carried by the context.
    EXPECT_EQ(made.issuedAt.text(), "2025-03-01T10:00:00Z");
}

TEST_F(PaymentAuthorityTest, ACounterApprovalIsNoCallCentreOne) {
    // The member is present but null, which marks an ordinary counter approval.
    approvedWith(Json{{"status", "APPROVED"}, {"call_center_request_id", nullptr}});
    PaymentExecutionAuthority made{true, ProtocolInstant::parse("2000-01-01T00:00:00Z")};
    EXPECT_EQ(outcome(mainContext(), &made), "made");
    EXPECT_FALSE(made.callCenter);
}

TEST_F(PaymentAuthorityTest, AMalformedCallCentreRequestIsRefused) {
    // Text that is no UUID is refused, and is not taken as either kind of approval.
    approvedWith(Json{{"status", "APPROVED"}, {"call_center_request_id", "request-7"}});
    EXPECT_EQ(outcome(mainContext()), "Expected UUID call_center_request_id");
}

}  // namespace
}  // namespace tovera::test
