/*
 * Checks how the service's echo of a call-centre decision is matched with the local request and
 * operation, and how the worker lists its activity. SetUp runs real passes to leave one approved,
 * one rejected and one undecided request. The echo tests then build payloads from the stored
 * envelopes, send them through a feed page and compare the outcome as text, while the activity
 * test reads the same three requests back.
 */
#include <gtest/gtest.h>

#include "main_runtime/call_center/call_center_fixture.h"
#include "main_runtime/call_center/order_echo.h"
#include "main_runtime/call_center/order_journal.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_page.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

const std::string kApproved = countedId(0xc, 11);
const std::string kRejected = countedId(0xc, 12);
const std::string kUndecided = countedId(0xc, 13);

// Three requests of this session: one approved, one rejected for shortage, one still short.
class OrderEchoTest : public CallCenterWorkerTest {
protected:
    // The order of the steps matters: the approval is uploaded and settled before the rejection is
    // made, and the rejection is never settled. The activity test relies on this difference in
    // receipts.
    void SetUp() override {
        CallCenterWorkerTest::SetUp();
        const auto view = [](const std::string& id, unsigned long long order, const std::string& count) {
            return CallCenterOrderView(WireJson::javascript(callCenterView(id, countedId(0x7, order), {boxes(1, count)})),
                                       sample::kBranchId);
        };
        // Each step replaces the pending list, so a pass is offered one request. Looking the
        // decision up with at() throws when the pass did not decide it, which ends the setup
        // there.
        pending_ = {view(kApproved, 21, "1")};
        approval_ = pass().decided.at(kApproved).envelope();
        // A shortage is rejected only once every earlier upload is applied.
        settleUploads();
        // Ten boxes are more than the stock can cover, whereas the single box above was approved.
        pending_ = {view(kRejected, 22, "10")};
        rejection_ = pass().decided.at(kRejected).envelope();
        // With the upload reported as bounded and no longer empty, the same shortage of ten boxes
        // stays open. The request is journalled but gets no decision.
        report_.upload.state = UploadState::bounded;
        pending_ = {view(kUndecided, 23, "10")};
        pass();
    }

    // The service's echo of a decision, as its change payload carries it.
    Json echoOf(const OperationEnvelope& envelope, const std::string& requestId, unsigned long long order) {
        // The bundle id is the id of the decision's own operation, and the state follows from its
        // type, so the unchanged payload agrees with what is stored locally.
        Json payload{{"request_id", requestId},
                     {"order_id", countedId(0x7, order)},
                     {"bundle_id", envelope.id()},
                     {"state", envelope.operation().operationType() == "ORDER_APPROVAL" ? "APPROVED" : "REJECTED"}};
        // Only a rejection carries a code and a commit state. The refusal cases below show that an
        // approval with a code is turned away, as is a rejection that lacks its commit state.
        if (payload["state"] == "REJECTED") {
            payload["code"] = "INSUFFICIENT_STOCK";
            payload["commit_state"] = "BEFORE_COMMIT";
        }
        return payload;
    }

    // Sends one change through a feed page and returns "accepted" or the failure as "Type:
    // message". An empty branch stands for this Main's own branch.
    std::string echo(const std::string& requestId, const std::string& correlation, const Json& payload,
                     const std::string& type = "CALL_CENTER_ORDER_REQUEST", const std::string& branch = "") {
        const BranchChange change =
            feedChange(branch.empty() ? sample::kBranchId : branch, type, "1", requestId, correlation, payload);
        // Only ToveraFailure becomes text. Another kind of exception leaves the helper and fails
        // the test.
        try {
            applyInPage(*storage_, change, [this](const BranchChange& c, const FeedTransaction& t) { owner_.applyFeed(c, t); });
        } catch (const ToveraFailure& failure) {
            return std::string(failure.typeName()) + ": " + failure.message();
        }
        return "accepted";
    }

    CallCenterOrderEcho owner_{SeededMainDatabase::scope()};
    std::optional<OperationEnvelope> approval_;
    std::optional<OperationEnvelope> rejection_;
};

// First has both genuine echoes accepted and stored word for word under their request ids, then
// alters one aspect at a time and expects the matching refusal. The accepted echoes come first so
// that the final check can show the stored approval is untouched.
TEST_F(OrderEchoTest, TheEchoesOfBothDecisionsAreKeptAsProjectionsAndDifferencesAreRefused) {
    const Json approved = echoOf(*approval_, kApproved, 21);
    const Json rejected = echoOf(*rejection_, kRejected, 22);
    EXPECT_EQ(echo(kApproved, approval_->id(), approved), "accepted");
    EXPECT_EQ(journal("CALL_CENTER_ORDER_REQUEST", kApproved).value(), approved);
    EXPECT_EQ(echo(kRejected, rejection_->id(), rejected), "accepted");
    EXPECT_EQ(journal("CALL_CENTER_ORDER_REQUEST", kRejected).value(), rejected);

    // One altered echo with the exact text expected from echo(). The fault names the case in the
    // failure output.
    struct Case {
        std::string fault;
        std::string requestId;
        std::string correlation;
        Json payload;
        std::string type;
        std::string branch;
        std::string expected;
    };
    // Takes the payload by value, so every case starts from the unchanged echo and not from an
    // earlier alteration.
    const auto changed = [](Json payload, const std::string& key, const Json& value) {
        payload[key] = value;
        return payload;
    };
    const std::string scopeText = "StateError: Call Center echo differs from original scope/decision";
    // Refusals fall into two kinds: UnsupportedFeedOwner when the scope does not fit or no local
    // request or operation is found, and StateError when both exist but disagree with the echo. In
    // the case of the other request's decision the bundle id is changed along with the
    // correlation, so those two agree and only the link to the request is wrong.
    const std::vector<Case> cases{
        {"of another entity type", kApproved, approval_->id(), approved, "CALL_CENTER_ORDER", "",
         "UnsupportedFeedOwner: Unsupported feed owner: Unsupported Call Center result scope/shape"},
        {"of another branch", kApproved, approval_->id(), approved, "CALL_CENTER_ORDER_REQUEST", countedId(0x2, 9),
         "UnsupportedFeedOwner: Unsupported feed owner: Unsupported Call Center result scope/shape"},
        {"of a request never journalled", countedId(0xc, 19), approval_->id(), approved, "CALL_CENTER_ORDER_REQUEST",
         "", "UnsupportedFeedOwner: Unsupported feed owner: Call Center echo has no original local request"},
        {"of no outbox operation", kApproved, countedId(0xe, 9), approved, "CALL_CENTER_ORDER_REQUEST", "",
         "UnsupportedFeedOwner: Unsupported feed owner: Call Center echo has no original operation"},
        {"of the other request's decision", kApproved, rejection_->id(), changed(approved, "bundle_id", rejection_->id()),
         "CALL_CENTER_ORDER_REQUEST", "", scopeText},
        {"with another bundle", kApproved, approval_->id(), changed(approved, "bundle_id", countedId(0xe, 9)),
         "CALL_CENTER_ORDER_REQUEST", "", scopeText},
        {"an approval told rejected", kApproved, approval_->id(), changed(approved, "state", "REJECTED"),
         "CALL_CENTER_ORDER_REQUEST", "", scopeText},
        {"an approval carrying a code", kApproved, approval_->id(), changed(approved, "code", "INSUFFICIENT_STOCK"),
         "CALL_CENTER_ORDER_REQUEST", "", "StateError: Call Center approval echo differs from its full original quote"},
        {"a rejection of another code", kRejected, rejection_->id(), changed(rejected, "code", "OTHER"),
         "CALL_CENTER_ORDER_REQUEST", "", "StateError: Call Center rejection echo differs from original shortage"},
        {"a rejection without its commit state", kRejected, rejection_->id(),
         [&] { Json p = rejected; p.erase("commit_state"); return p; }(), "CALL_CENTER_ORDER_REQUEST", "",
         "StateError: Call Center rejection echo differs from original shortage"},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(echo(row.requestId, row.correlation, row.payload, row.type, row.branch), row.expected) << row.fault;
    }
    EXPECT_EQ(journal("CALL_CENTER_ORDER_REQUEST", kApproved).value(), approved) << "refusals roll their page back";
}

// Reads the three requests from SetUp back through the worker. They come in the reverse of the
// order in which they were made: undecided, rejected, approved.
TEST_F(OrderEchoTest, TheActivityListsEveryJournalledRequestNewestFirstWithItsDecisionAndItems) {
    const std::vector<CallCenterOrderRecord> records = runTask(worker_->activity());
    ASSERT_EQ(records.size(), 3u);
    // Intent ids descend: the undecided request comes first.
    EXPECT_EQ(records[0].decisionType, std::nullopt);
    // An undecided request shows the same receipt status as a decision not yet uploaded, so the
    // status alone does not tell them apart; decisionType does.
    EXPECT_EQ(records[0].receiptStatus, "NOT_RECEIVED");
    EXPECT_EQ(records[1].decisionType, std::optional<std::string>("CALL_CENTER_ORDER_REJECTION"));
    EXPECT_EQ(records[1].receiptStatus, "NOT_RECEIVED") << "the rejection was not uploaded";
    EXPECT_EQ(records[2].decisionType, std::optional<std::string>("ORDER_APPROVAL"));
    EXPECT_EQ(records[2].receiptStatus, "APPLIED") << "the approval was applied before the rejection";
    const CallCenterOrderRecord& approved = records[2];
    EXPECT_TRUE(approved.ofThisSession);
    EXPECT_EQ(approved.lineCount, 1);
    // Name and phone are those that callCenterView puts in the request's customer member.
    EXPECT_EQ(approved.customerName, std::optional<std::string>("Mona Adel"));
    EXPECT_EQ(approved.customerPhone, std::optional<std::string>("+201000000001"));
    EXPECT_FALSE(approved.orderNumber.empty());
    ASSERT_EQ(approved.items.size(), 1u);
    EXPECT_FALSE(approved.items[0].name.empty());
    // The request asked for "1", and the activity gives the quantity with six decimals.
    EXPECT_EQ(approved.items[0].quantity, "1.000000");
    EXPECT_FALSE(approved.items[0].unit.empty());
    EXPECT_FALSE(approved.currencyCode.empty());
}

}  // namespace
}  // namespace tovera::test
