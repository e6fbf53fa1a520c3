/*
 * Drives the transfer controller through a fixture whose fake service records each request and
 * counts what it applied. A test puts a transfer on the service, opens it, runs one action to its
 * end with runTask(), then compares the controller's code() with what was sent and applied.
 * Failures are staged before the action: deliverNext() with closeAfterRequest loses an answer,
 * refuseNext() makes the service say no, and changeTransfer() alters the service's copy behind the
 * controller's back. The controller, the store and the service are shared within a test, so the
 * order of steps carries meaning: load() opens editing, and a read() settles what an earlier lost
 * answer left open.
 */
#include <gtest/gtest.h>

#include <array>

#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "support/event_loop_wait.h"
#include "support/refusal.h"
#include "transfer_fixture.h"

namespace tovera::test {
namespace {

// Adds a stocked product to the shared fixture. The ids stay empty until stockProduct() has run,
// so a test that adds lines calls it first.
class TransferManagementTest : public TransferFixture {
protected:
    // The product "Panadol" with a box of 12 and a strip of 3, an active and a recalled batch.
    void stockProduct() {
        product_ = transfers_.addProduct("Panadol");
        box_ = transfers_.addUnit(product_, "Box", "12");
        strip_ = transfers_.addUnit(product_, "Strip", "3");
        batch_ = transfers_.addBatch(product_, "LOT-7");
        recalled_ = transfers_.addBatch(product_, "LOT-8", "RECALLED");
        // Loading comes first because editing is closed until the journal was read, and the tests
        // add lines right after this helper.
        runTask(manage().load());
        runTask(manage().selectProduct("CENTRAL", product_));
        // A failed ASSERT leaves only this helper, not the test that called it; the streamed
        // code() then tells why the product is missing.
        ASSERT_TRUE(manage().product().has_value()) << code();
    }

    std::string product_, box_, strip_, batch_, recalled_;
};

TEST_F(TransferManagementTest, EditingOpensOnlyOnceTheJournalWasRead) {
    // Nothing was loaded yet, so even a healthy store does not open editing.
    EXPECT_FALSE(manage().canEdit());
    store_.setReadsFail(true);
    runTask(manage().load());
    // A journal that cannot be read may hide an unsettled action, so the failed load leaves
    // editing closed instead of taking the history as empty.
    EXPECT_EQ(code(), "HISTORY_UNAVAILABLE");
    EXPECT_FALSE(manage().historyLoaded());
    EXPECT_FALSE(manage().canEdit());
    store_.setReadsFail(false);
    runTask(manage().load());
    EXPECT_EQ(code(), "none");
    EXPECT_TRUE(manage().canEdit());
    // Editing and creating are separate: the journal is read here, but no line was added.
    EXPECT_FALSE(manage().canCreate());
}

TEST_F(TransferManagementTest, LinesCarryExactQuantitiesAndOnlyActiveBatches) {
    stockProduct();
    // The recalled batch is refused as a matter of state, while the quantity below is refused as a
    // matter of format: seven decimals, where six are the most.
    EXPECT_EQ(refusalOf<StateError>([&] { manage().addLine(recalled_, "1", box_); }), "Original active batch required");
    EXPECT_EQ(formatRefusal([&] { manage().addLine(std::nullopt, "0.1234567", box_); }), "Exact positive quantity6 required");
    EXPECT_TRUE(manage().lines().empty());

    manage().addLine(std::nullopt, "2", box_);
    manage().addLine(batch_, "1.5", strip_);
    ASSERT_EQ(manage().lines().size(), 2u);
    // Two boxes of 12 make 24 base units, both written with six decimals. The comparison covers
    // the whole text, so it also proves that a line without a batch carries no requested_batch_id
    // key.
    EXPECT_EQ(WireJson::javascript(manage().lines()[0]),
              R"({"product_ref":{"kind":"CENTRAL","id":")" + product_ + R"("},"packaging_unit_id":")" + box_ +
                  R"(","requested_quantity":"2.000000","requested_base_quantity":"24.000000"})");
    // 1.5 strips of 3 give 4.5 base units.
    EXPECT_EQ(manage().lines()[1]["requested_base_quantity"], "4.500000");
    EXPECT_EQ(manage().lines()[1]["requested_batch_id"], batch_);
    EXPECT_EQ(manage().lineLabels(), (std::vector<std::string>{"Panadol · Box", "Panadol · Strip"}));
    EXPECT_EQ(manage().lineBatches(), (std::vector<std::optional<std::string>>{std::nullopt, "LOT-7"}));
    // Removal goes by position: the strip line, second before, is now the first.
    manage().removeLine(0);
    EXPECT_EQ(manage().lineLabels(), (std::vector<std::string>{"Panadol · Strip"}));
}

TEST_F(TransferManagementTest, ACreationNeedsTwoActiveBranchesOfThePharmacyAndAFreshNumber) {
    const std::string closed = accounts_.addBranch("Old quay", "RETAIL_BRANCH", "INACTIVE");
    // The branches are read again after the closed one was added, so that it is refused as
    // inactive and not as unknown.
    readBranches();
    stockProduct();
    manage().addLine(std::nullopt, "1", box_);
    const struct {
        const char* name;
        std::string source;
        std::string destination;
    } refused[] = {{"same branch", downtown_, downtown_}, {"inactive destination", downtown_, closed},
                   {"unknown source", "b9999999-0000-4000-8000-000000000999", warehouse_}};
    for (const auto& c : refused) {
        runTask(manage().create(c.destination, "TR-1", c.source));
        EXPECT_EQ(code(), "BRANCH_ACCESS_UNAVAILABLE") << c.name;
    }
    // All three were refused on this side; the service saw no creation.
    EXPECT_EQ(sentTo(FakeTransferService::kTransfers), 0);

    // The number is typed with spaces around it and counts as "TR-1", which is why the plain
    // "TR-1" below is already used.
    runTask(manage().create(warehouse_, " TR-1 ", downtown_));
    ASSERT_TRUE(manage().detail().has_value()) << code();
    EXPECT_EQ(manage().detail()->status(), "DRAFT");
    EXPECT_TRUE(manage().lines().empty());
    // The successful creation emptied the lines, so the second attempt needs a new one; otherwise
    // it could fail for having no lines and not for its number.
    manage().addLine(std::nullopt, "1", strip_);
    runTask(manage().create(warehouse_, "TR-1", downtown_));
    EXPECT_EQ(code(), "REQUEST_NUMBER_USED");
    EXPECT_EQ(sentTo(FakeTransferService::kTransfers), 1);
}

TEST_F(TransferManagementTest, ALostCreationClosesEditingUntilItsRequestIsSentAgain) {
    stockProduct();
    manage().addLine(batch_, "1", box_);
    // The service applies this creation but closes the connection before answering, so the
    // controller cannot know the outcome.
    transfers_.deliverNext(FakeTransferService::kTransfers, FakeAnswer::Delivery::closeAfterRequest);
    runTask(manage().create(warehouse_, "TR-9", downtown_));
    EXPECT_EQ(code(), "SERVICE_UNAVAILABLE");
    ASSERT_NE(manage().pendingCreation(), nullptr);
    EXPECT_FALSE(manage().canEdit());
    // The typed line survives the doubt; only a confirmed creation empties the request.
    EXPECT_EQ(manage().lines().size(), 1u);
    EXPECT_EQ(refusalOf<StateError>([&] { manage().addLine(std::nullopt, "1", box_); }), "Active selected product required");

    restart();
    // The pending creation has to come back from the journal after the restart, so load() goes
    // before the recovery.
    runTask(manage().load());
    runTask(manage().recoverCreation());
    EXPECT_EQ(code(), "none");
    EXPECT_EQ(manage().pendingCreation(), nullptr);
    ASSERT_TRUE(manage().detail().has_value());
    // The service has met this creation twice, once with its answer lost and once on recovery, yet
    // holds it once.
    EXPECT_EQ(transfers_.applied("CREATE"), 1);
    EXPECT_EQ(transfers_.transfer(manage().detail()->id())["request_number"], "TR-9");
    // With nothing pending any more, a second recovery is refused instead of creating another
    // transfer.
    runTask(manage().recoverCreation());
    EXPECT_EQ(code(), "ORIGINAL_ACTION_UNRESOLVED");
}

// The table pins which decisions are offered. Approval belongs to a draft and receipt to a
// transfer bound for a warehouse; an approved transfer can be cancelled only when a branch is its
// source. RECEIVED and a status the controller does not know offer nothing.
TEST_F(TransferManagementTest, DecisionsAreOfferedByStatusAndBranch) {
    const struct {
        const char* name;
        std::string status;
        bool fromWarehouse;
        bool toWarehouse;
        bool dispatched;
        // approve, dispatch, cancel, release, receive
        std::array<bool, 5> offered;
    } cases[] = {
        {"draft", "DRAFT", false, true, false, {true, false, false, false, false}},
        {"approved at a branch", "APPROVED", false, true, false, {false, true, true, true, false}},
        {"approved at the warehouse", "APPROVED", true, false, false, {false, true, false, true, false}},
        {"warehouse to warehouse", "APPROVED", true, true, false, {false, true, false, true, true}},
        {"pending terminal", "PENDING_TERMINAL_APPLY", false, true, false, {false, false, true, false, false}},
        {"in transit to the warehouse", "IN_TRANSIT", false, true, true, {false, false, false, true, true}},
        {"partly received", "PARTIALLY_RECEIVED", false, true, true, {false, false, false, true, true}},
        {"received", "RECEIVED", false, true, true, {false, false, false, false, false}},
        {"unknown", "ON_HOLD", false, true, true, {false, false, false, false, false}},
    };
    const std::string otherWarehouse = accounts_.addBranch("North store", "WAREHOUSE");
    // The second warehouse exists only on the service until the branches are read again.
    readBranches();
    for (const auto& c : cases) {
        const std::string source = c.fromWarehouse ? warehouse_ : downtown_;
        // A warehouse-to-warehouse case needs two different warehouses; a case not bound for a
        // warehouse goes to the harbour branch.
        const std::string destination = c.toWarehouse ? (c.fromWarehouse ? otherWarehouse : warehouse_) : harbour_;
        open(transfers_.addTransfer(source, destination, c.status, {"5.000000"}, c.dispatched));
        // The order here must match the order of the offered column, or the comparison would mix
        // up decisions.
        const std::array<bool, 5> offered = {manage().canApprove(), manage().canDispatch(), manage().canCancel(),
                                             manage().canRelease(), manage().canReceive()};
        EXPECT_EQ(offered, c.offered) << c.name;
    }
}

TEST_F(TransferManagementTest, ALostApprovalWithholdsDecisionsUntilARefreshSettlesIt) {
    const std::string id = transfers_.addTransfer(downtown_, warehouse_, "DRAFT", {"4.000000"});
    open(id);
    transfers_.deliverNext(FakeTransferService::path(id, "/approve"), FakeAnswer::Delivery::closeAfterRequest);
    runTask(manage().approve());
    EXPECT_EQ(code(), "SERVICE_UNAVAILABLE");
    EXPECT_TRUE(manage().unresolvedDetail());
    // The service already holds the approval, but while its outcome is unknown here no next step
    // is offered on top of it.
    EXPECT_FALSE(manage().canDispatch());
    // The read finds the transfer APPROVED, which is proof enough: the journal entry is confirmed
    // without sending the approval again, as the count of one at the end shows.
    runTask(manage().read(id));
    EXPECT_EQ(manage().detail()->status(), "APPROVED");
    EXPECT_FALSE(manage().unresolvedDetail());
    EXPECT_TRUE(manage().canDispatch());
    EXPECT_EQ(manage().history().back().state(), "CONFIRMED");
    runTask(manage().dispatch());
    EXPECT_EQ(manage().detail()->status(), "IN_TRANSIT");
    EXPECT_EQ(sentTo(FakeTransferService::path(id, "/approve")), 1);
}

TEST_F(TransferManagementTest, AReleaseIsCheckedAgainstTheRemainderReadJustNow) {
    const std::string id = transfers_.addTransfer(downtown_, warehouse_, "IN_TRANSIT", {"5.000000"}, true);
    open(id);
    const std::string allocation = manage().detail()->allocations()[0]["id"];
    // Another device released most of it since it was shown.
    Json& held = transfers_.changeTransfer(id)["allocations"][0];
    // The change is made after open(), so the controller still shows 5 remaining while the service
    // has 2.
    held["released_quantity"] = "3.000000";
    held["remaining_quantity"] = "2.000000";
    // 2.5 fits the 5 on screen but not the 2 just read, so the release is refused before anything
    // is sent.
    runTask(manage().release(allocation, "2.5", "Expired"));
    EXPECT_EQ(code(), "REMAINDER_EXCEEDED");
    EXPECT_EQ(sentTo(FakeTransferService::path(id, "/releases")), 0);
    // Exactly the remainder is allowed, 2 of 2, and leaves zero. The reason is sent without its
    // outer spaces.
    runTask(manage().release(allocation, "2", " Expired "));
    EXPECT_EQ(code(), "none");
    EXPECT_EQ(manage().detail()->allocations()[0]["remaining_quantity"], "0.000000");
    EXPECT_EQ(Json::parse(lastBodyTo(FakeTransferService::path(id, "/releases")))["reason"], "Expired");
    EXPECT_EQ(transfers_.applied("RELEASE"), 1);
}

TEST_F(TransferManagementTest, AReleaseOrCancellationWhoseAnswerWasLostIsSentAgainAsRetainedByTheNextRead) {
    const std::string released = transfers_.addTransfer(downtown_, warehouse_, "IN_TRANSIT", {"5.000000"}, true);
    const std::string cancelled = transfers_.addTransfer(downtown_, harbour_, "APPROVED", {"3.000000"});
    // Both actions take the same path, so one loop covers them; only the call that starts each
    // differs.
    for (const auto& [id, action] : {std::pair{released, "/releases"}, std::pair{cancelled, "/cancel"}}) {
        SCOPED_TRACE(action);
        open(id);
        const std::string path = FakeTransferService::path(id, action);
        transfers_.deliverNext(path, FakeAnswer::Delivery::closeAfterRequest);
        if (id == released) {
            runTask(manage().release(manage().detail()->allocations()[0]["id"], "1", "Broken box"));
        } else {
            runTask(manage().cancel("Wrong branch"));
        }
        EXPECT_EQ(code(), "SERVICE_UNAVAILABLE");
        EXPECT_TRUE(manage().unresolvedDetail());
        // Kept to prove below that the repeat is the same request byte for byte, not one built
        // anew.
        const std::string first = lastBodyTo(path);
        // Unlike an approval, these are settled by sending the retained request again: the read
        // brings the count to 2, and the next read leaves it there because the entry is confirmed.
        runTask(manage().read(id));
        EXPECT_EQ(code(), "none");
        EXPECT_FALSE(manage().unresolvedDetail());
        EXPECT_EQ(manage().history().back().state(), "CONFIRMED");
        EXPECT_EQ(sentTo(path), 2);
        EXPECT_EQ(lastBodyTo(path), first);
        runTask(manage().read(id));
        EXPECT_EQ(sentTo(path), 2);
    }
    // Each was sent twice and applied once.
    EXPECT_EQ(transfers_.applied("RELEASE"), 1);
    EXPECT_EQ(transfers_.applied("CANCEL"), 1);
    EXPECT_EQ(manage().detail()->status(), "CANCELLED");
    runTask(manage().read(released));
    // One of the 5 units was released, so 4 remain; a release applied twice would leave 3.
    EXPECT_EQ(manage().detail()->allocations()[0]["remaining_quantity"], "4.000000");
}

TEST_F(TransferManagementTest, ACancellationNeedsHoldEvidenceOfTheFirstVersion) {
    const std::string id = transfers_.addTransfer(downtown_, harbour_, "APPROVED", {"3.000000"});
    open(id);
    // Only version 1 of the hold evidence is accepted. The refusal leaves the transfer
    // cancellable, so the same call succeeds once the version is back to 1.
    transfers_.setHoldVersion(2);
    runTask(manage().cancel("Wrong branch"));
    EXPECT_EQ(code(), "ORIGINAL_HOLD_EVIDENCE_UNAVAILABLE");
    transfers_.setHoldVersion(1);
    runTask(manage().cancel("  Wrong branch "));
    EXPECT_EQ(code(), "none");
    EXPECT_EQ(manage().detail()->status(), "CANCELLED");
    EXPECT_EQ(Json::parse(lastBodyTo(FakeTransferService::path(id, "/cancel")))["reason"], "Wrong branch");
    EXPECT_FALSE(manage().canCancel());
}

TEST_F(TransferManagementTest, AWarehouseReceiptUsesItsNumberOnceUnlessRefused) {
    const std::string id = transfers_.addTransfer(downtown_, warehouse_, "IN_TRANSIT", {"5.000000", "2.000000"}, true);
    open(id);
    const std::string first = manage().detail()->allocations()[0]["id"];
    const std::string receive = FakeTransferService::path(id, "/receive");
    // The first receipt reaches the service and is refused there; the second, 6 out of 5, is
    // stopped by the remainder. Neither uses up "WR-1".
    transfers_.refuseNext(receive, FakeAnswer::problem(422, "BRANCH_DAY_CLOSED", "Closed for a count"));
    runTask(manage().receive(std::vector<std::pair<std::string, std::string>>{{first, "1"}}, "WR-1"));
    EXPECT_EQ(code(), "REQUEST_REJECTED");
    // A refused receipt leaves its number free for the corrected one.
    runTask(manage().receive(std::vector<std::pair<std::string, std::string>>{{first, "6"}}, "WR-1"));
    EXPECT_EQ(code(), "REMAINDER_EXCEEDED");
    // 1.5 of the first allocation's 5 leaves the rest open, hence PARTIALLY_RECEIVED.
    runTask(manage().receive(std::vector<std::pair<std::string, std::string>>{{first, "1.5"}}, "WR-1"));
    EXPECT_EQ(code(), "none");
    EXPECT_EQ(manage().detail()->status(), "PARTIALLY_RECEIVED");
    // The leading space does not make a new number: "WR-1" was confirmed just above.
    runTask(manage().receive(std::nullopt, " WR-1"));
    EXPECT_EQ(code(), "RECEIPT_NUMBER_USED");
    runTask(manage().receive(std::nullopt, "WR-2"));
    EXPECT_EQ(code(), "none");
    // A receipt without quantities takes all that remains, and its body then has no "lines" key at
    // all.
    EXPECT_FALSE(Json::parse(lastBodyTo(receive)).contains("lines"));
    EXPECT_EQ(manage().detail()->status(), "RECEIVED");
    EXPECT_EQ(transfers_.applied("WAREHOUSE_RECEIVE"), 2);
}

TEST_F(TransferManagementTest, AReceiptOfATransferThatMovedOnShowsItsFreshState) {
    const std::string id = transfers_.addTransfer(downtown_, warehouse_, "IN_TRANSIT", {"5.000000"}, true);
    open(id);
    runTask(manage().receive(std::nullopt, "WR-1"));
    const std::string again = transfers_.addTransfer(downtown_, warehouse_, "IN_TRANSIT", {"5.000000"}, true);
    open(again);
    // The service moves on after open(), so the controller acts on a stale IN_TRANSIT. The receipt
    // is not recorded; the detail is replaced by the fresh state.
    transfers_.changeTransfer(again)["status"] = "RECEIVED";
    // A new number, because "WR-1" was used for the first transfer and would be refused for that
    // reason instead.
    runTask(manage().receive(std::nullopt, "WR-2"));
    EXPECT_EQ(code(), "REFRESH_REQUIRED");
    EXPECT_EQ(manage().detail()->status(), "RECEIVED");
}

TEST_F(TransferManagementTest, OnlyTheNewestListLoadIsApplied) {
    transfers_.addTransfer(downtown_, warehouse_, "DRAFT");
    // The handler in place is kept, so that the wrapper can pass each request on to it and the end
    // of the test can put it back.
    const FakeCloud::Handler next = cloud_.handler();
    bool held = false;
    cloud_.handleWith([next, &held](const RecordedRequest& request) -> std::optional<FakeAnswer> {
        std::optional<FakeAnswer> answer = next(request);
        // Only the first list read is held. Its answer is already built at this point, so it lists
        // one transfer however late it arrives.
        if (answer && request.path() == FakeTransferService::kTransfers && request.method == "GET" && !held) {
            held = true;
            answer->delivery = FakeAnswer::Delivery::held;
        }
        return answer;
    });
    QCoro::Task<void> older = manage().loadTransfers();
    // The second transfer may be added only after the older answer was built and held; otherwise
    // both reads would list two and the test would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return cloud_.holding(); }));
    transfers_.addTransfer(downtown_, warehouse_, "DRAFT");
    runTask(manage().loadTransfers());
    EXPECT_EQ(manage().transfers().size(), 2u);
    cloud_.releaseHeld();
    runTask(std::move(older));
    // The late answer with one transfer does not overwrite the newer list of two.
    EXPECT_EQ(manage().transfers().size(), 2u);
    EXPECT_FALSE(manage().loadingTransfers());
    // The wrapper refers to the local flag, so it must be gone before the test returns.
    cloud_.handleWith(next);
}

TEST_F(TransferManagementTest, AControllerGoneWhileItsListIsReadLeavesNoCallWaiting) {
    transfers_.deliverNext(FakeTransferService::kTransfers, FakeAnswer::Delivery::held);
    // A QCoro task starts running when it is called, so the request goes out although its task is
    // dropped here.
    static_cast<void>(manage().loadTransfers());
    ASSERT_TRUE(waitUntil([&] { return cloud_.holding(); }));
    // The list read still waits when the client goes after the test: it ends then, and nothing of it is left.
    management_.reset();
}

TEST_F(TransferManagementTest, ARefusedSignInEndsTheBindingAndLateResultsAreDropped) {
    const std::string id = transfers_.addTransfer(downtown_, warehouse_, "DRAFT");
    runTask(manage().load());
    accounts_.revokeAll();
    runTask(manage().read(id));
    EXPECT_EQ(code(), "AUTHENTICATION_REQUIRED");
    // The 401 is handed on exactly once, and the binding ends with it.
    EXPECT_EQ(handed_, std::vector<int>{401});
    EXPECT_FALSE(manage().active());
    // A load after the end does not revive the controller: the code stays as the refusal left it.
    runTask(manage().load());
    EXPECT_EQ(code(), "AUTHENTICATION_REQUIRED");
}

}  // namespace
}  // namespace tovera::test
