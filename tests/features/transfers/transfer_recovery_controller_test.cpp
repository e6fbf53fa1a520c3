/*
 * Checks that a warehouse receipt left in doubt can be sent again from the journal without being
 * applied twice. A test lets the management controller send a receipt whose answer is dropped,
 * loads the recovery controller, and resends the saved entry by its id. The fake service's applied
 * count is set against the requests sent, which separates a repeated request from a repeated
 * effect. Entries are empty until the recovery controller loads, so a load comes before any look
 * at the last entry.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "transfer_fixture.h"

namespace tovera::test {
namespace {

class TransferRecoveryTest : public TransferFixture {
protected:
    // A receipt into the warehouse whose answer was lost after the service applied it.
    std::string lostReceipt() {
        const std::string id = transfers_.addTransfer(downtown_, warehouse_, "IN_TRANSIT", {"5.000000"}, true);
        runTask(manage().load());
        runTask(manage().read(id));
        // Has to be armed before the receipt goes out: the service applies the request and then
        // closes, so the controller sees a failure for work that was done.
        transfers_.deliverNext(FakeTransferService::path(id, "/receive"), FakeAnswer::Delivery::closeAfterRequest);
        runTask(manage().receive(std::nullopt, "WR-1"));
        EXPECT_EQ(code(), "SERVICE_UNAVAILABLE");
        return id;
    }
    TransferRecoveryController& recovery() { return *recovery_; }
    // Needs a non-empty list, and the reference points into the controller's own entries, so it is
    // fetched anew after each step.
    const StoredTransferIntent& last() { return recovery().entries().back(); }
    std::string recoveryCode() const { return recovery_->problemCode().value_or("none"); }
};

TEST_F(TransferRecoveryTest, AWarehouseReceiptInDoubtIsSentAgainAndAppliedOnce) {
    const std::string id = lostReceipt();
    EXPECT_EQ(transfers_.applied("WAREHOUSE_RECEIVE"), 1);
    EXPECT_TRUE(recovery().entries().empty());
    runTask(recovery().load());
    ASSERT_EQ(last().kind(), "WAREHOUSE_RECEIVE");
    EXPECT_EQ(recovery().warehouse(last())->name(), "Central store");
    EXPECT_TRUE(recovery().canRecover(last()));
    EXPECT_EQ(TransferRecoveryController::request(last())["receipt_number"], "WR-1");

    runTask(recovery().recover(last().id()));
    EXPECT_EQ(recoveryCode(), "none");
    EXPECT_EQ(last().state(), "CONFIRMED");
    EXPECT_EQ(transfers_.applied("WAREHOUSE_RECEIVE"), 1);
    // Two requests, the lost one and the resend, against one applied receipt.
    EXPECT_EQ(sentTo(FakeTransferService::path(id, "/receive")), 2);
    EXPECT_FALSE(recovery().canRecover(last()));
}

TEST_F(TransferRecoveryTest, OnlyWarehouseReceiptsOfAnActiveWarehouseAreOffered) {
    const std::string id = transfers_.addTransfer(downtown_, warehouse_, "DRAFT", {"1.000000"});
    runTask(manage().load());
    runTask(manage().read(id));
    transfers_.deliverNext(FakeTransferService::path(id, "/approve"), FakeAnswer::Delivery::closeAfterRequest);
    runTask(manage().approve());
    runTask(recovery().load());
    EXPECT_EQ(last().kind(), "APPROVE");
    // An approval in doubt has no warehouse to offer, so it cannot be resent from here.
    EXPECT_FALSE(recovery().warehouse(last()).has_value());
    EXPECT_FALSE(recovery().canRecover(last()));

    lostReceipt();
    // Taking the branch out of the list stands for lost access; the saved receipt itself stays in
    // the journal.
    branches_.erase(std::remove_if(branches_.begin(), branches_.end(),
                                   [this](const OwnerBranch& branch) { return branch.id() == warehouse_; }),
                    branches_.end());
    runTask(recovery().load());
    EXPECT_FALSE(recovery().warehouse(last()).has_value());
    EXPECT_FALSE(recovery().canRecover(last()));
    // Recovering despite canRecover being false gives a code of its own, distinct from the one for
    // an id that is not in the journal.
    runTask(recovery().recover(last().id()));
    EXPECT_EQ(recoveryCode(), "WAREHOUSE_ACCESS_UNAVAILABLE");
    runTask(recovery().recover("b9999999-0000-4000-8000-000000000999"));
    EXPECT_EQ(recoveryCode(), "RECOVERY_UNRESOLVED");
}

TEST_F(TransferRecoveryTest, ARefusedResendLeavesTheReceiptNotConfirmed) {
    const std::string id = lostReceipt();
    runTask(recovery().load());
    transfers_.refuseNext(FakeTransferService::path(id, "/receive"), FakeAnswer::problem(409, "CONFLICT", "Moved"));
    runTask(recovery().recover(last().id()));
    EXPECT_EQ(recoveryCode(), "REQUEST_UNAVAILABLE");
    // A refused resend does not prove the first request failed; here it was applied, so the entry
    // stays in doubt and can be tried again.
    EXPECT_EQ(last().state(), "UNKNOWN");
    EXPECT_TRUE(recovery().canRecover(last()));
}

TEST_F(TransferRecoveryTest, AnUnreadableJournalAndAnEndedLoginChangeNothing) {
    store_.setReadsFail(true);
    runTask(recovery().load());
    EXPECT_EQ(recoveryCode(), "HISTORY_UNAVAILABLE");
    EXPECT_FALSE(recovery().historyLoaded());
    store_.setReadsFail(false);
    lostReceipt();
    runTask(recovery().load());
    // Copied, because signing in empties the list that last() refers into.
    const std::string entry = last().id();
    signIn();
    EXPECT_EQ(recovery().entries().size(), 0u);
    runTask(recovery().load());
    ASSERT_EQ(recovery().entries().size(), 1u);
    // A controller whose login ended sends nothing.
    TransferRecoveryController old(inputs());
    // The old controller is built while the login still holds, then the login ends under it.
    login_.reset();
    runTask(old.recover(entry));
    EXPECT_FALSE(old.busy());
    EXPECT_EQ(transfers_.applied("WAREHOUSE_RECEIVE"), 1);
}

}  // namespace
}  // namespace tovera::test
