/*
 * Runs paid returns through the real backend and a real local database, while fakes answer for the
 * cloud's quotes, authorizations and approvals. A test sells boxes, drafts portions of that sale,
 * then prepares and executes the return, and checks the view, the stored history and the calls the
 * fakes received. Approval requests take a second path: they are saved as a screen state, asked of
 * the service, decided there, and only then prepared. Most state sits in the runtime's storage, so
 * a new controller or backend over the same runtime picks up where the last one stopped. The later
 * tests cover what the sales list carries, how it fails on malformed documents and how it survives
 * a database upgrade.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "features/returns/main_paid_return_backend.h"
#include "features/returns/paid_return_controller.h"
#include "features/returns/return_quantities.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/data/returns_records.h"
#include "main_runtime/data/screen_states.h"
#include "main_runtime/returns/paid_return_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/migrated_database.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failures.h"
#include "protocol/core/problem_details.h"
#include "support/fake_human_service.h"
#include "support/fake_return_requests.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// Adds the approval service to the paid return fixture. The base SetUp must run first, because the
// fakes built here need its cloud, its runtime's storage scope and the active login's token.
class MainPaidReturnBackendTest : public PaidReturnTest {
protected:
    void SetUp() override {
        PaidReturnTest::SetUp();
        users_.emplace(cloud_);
        // Takes the users fake by dereferencing it, so users_ must be filled already. The clock
        // gives the same default time on each call.
        requests_.emplace(cloud_, *users_, runtime_->services().storage().scope(), activeLogin().token(),
                          [] { return UtcDateTime{}; });
    }
    void TearDown() override {
        // Torn down in the reverse order of SetUp: the requests fake was built on the users fake,
        // and the base fixture owns the cloud under both.
        requests_.reset();
        users_.reset();
        PaidReturnTest::TearDown();
    }
    // Sells the boxes and has the returns fake quote against that sale. The lambda keeps its own
    // copy of the sale as it stood right after selling, so later returns do not change what the
    // quote is worked out from. The parameter hides the method of the same name, hence this->.
    std::string sold(int sale, const std::string& boxes) {
        const std::string orderId = sellBoxes(sale, boxes);
        returns_->quoteWith([original = this->sale(orderId)](const Json& asked) { return paidQuote(asked, original); });
        return orderId;
    }
    // Each call builds a new controller with its own backend over the shared runtime, so whatever
    // a second controller finds must have come from storage.
    std::unique_ptr<PaidReturnController> controller() {
        return std::make_unique<PaidReturnController>(std::make_unique<MainPaidReturnBackend>(*runtime_));
    }
    MainPaidReturnBackend backend() { return MainPaidReturnBackend(*runtime_); }

    // The approvals of the cloud; their own users are not signed in here.
    std::optional<FakeHumanService> users_;
    // Optional because its arguments exist only once SetUp has run. It is declared after users_,
    // so plain member destruction would also remove it first.
    std::optional<FakeReturnRequests> requests_;
    // The first allocation of the sale's one line, for `boxes`.
    void draftFirst(PaidReturnController& controller, const Json& sale, const std::string& boxes) {
        const Json& line = sale.at("lines").at(0);
        // A portion names the sale's line, the allocation the goods came from and the quantity to
        // give back, counted in the unit sold.
        controller.addDraftPortion(sale.at("id"), {line.at("id"), sale.at("allocations").at(0).at("id"), boxes});
    }
    // Every allocation of the sale's one line, each for all it took.
    void draftWhole(PaidReturnController& controller, const Json& sale) {
        const Json& line = sale.at("lines").at(0);
        for (const Json& allocation : sale.at("allocations")) {
            // An allocation records base units while a portion counts units sold, so the quantity
            // is converted with the factor saved on the line. The result is dereferenced
            // unchecked: the sales made here are expected to convert.
            controller.addDraftPortion(sale.at("id"), {line.at("id"), allocation.at("id"),
                                                       *ReturnQuantities::soldFrom(allocation.at("base_unit_quantity").get<std::string>(),
                                                                                   line.at("conversion_factor_snapshot").get<std::string>())});
        }
    }
    // Gives the newest history entry of one kind for a return, or nothing if that kind was never
    // recorded.
    std::optional<Json> latestEvent(const std::string& returnId, const std::string& kind) {
        return runTask(runtime_->services().storage().read([=](StorageTransaction& transaction) {
            return ReturnsRecords(transaction.connection()).latestHistory(returnId, kind);
        }));
    }
    // Reads the saved request straight from storage, so a test sees the raw answer, including a
    // null one, and not just what the view makes of it.
    std::optional<Json> savedApproval(const MainPaidReturnBackend& returns) {
        return runTask(ScreenStates(runtime_->services().storage()).read(returns.approvalKey()));
    }
    // Replaces the branch's whole display document, so a setting left out of the new JSON is gone
    // afterwards and not merged with the old one.
    void putDisplay(const Json& display) {
        const std::string branch = runtime_->services().storage().scope().branchId();
        runTask(runtime_->services().storage().serialized([=](StorageTransaction& transaction) {
            LocalDocuments documents(transaction.connection());
            // A stored document is changed with put and a new one needs add. The lookup and the
            // write share one serialized transaction, so the choice still holds when the write
            // happens.
            if (documents.one("MAIN_BRANCH_DISPLAY", branch)) {
                documents.put("MAIN_BRANCH_DISPLAY", branch, display.dump());
            } else {
                documents.add("MAIN_BRANCH_DISPLAY", branch, display.dump());
            }
        }));
    }
};

TEST_F(MainPaidReturnBackendTest, ACashReturnIsPreparedAndRecordedThroughTheControllerAndFoundAgain) {
    const std::string orderId = sold(1, "3");
    auto screen = controller();
    runTask(screen->open(orderId));
    ASSERT_TRUE(screen->view());
    ASSERT_EQ(screen->view()->sales().size(), 1u);
    // A copy, because the controller's view changes as the return moves on and the draft still
    // needs the sale as it was opened.
    const Json sale = screen->view()->sales().at(0);
    EXPECT_EQ(sale.at("id"), orderId);
    EXPECT_EQ(sale.at("status"), "CLOSED");
    EXPECT_TRUE(sale.at("lines").at(0).at("name").is_string());
    EXPECT_TRUE(sale.at("lines").at(0).contains("unit_name"));
    EXPECT_EQ(sale.at("allocations").at(0).at("expiry"), "2026-03-31");
    EXPECT_EQ(sale.at("payments").at(0).at("method"), "CASH");
    EXPECT_FALSE(screen->view()->problemCode());

    draftFirst(*screen, sale, "1");
    const ReturnDraft draft(false, orderId, testUuid(990), screen->draftPortions());
    runTask(screen->prepare(draft, ReturnNote("WRONG_MEDICINE", "SEALED")));
    ASSERT_EQ(messageOf(screen->failure()), "none");
    ASSERT_TRUE(screen->activeReturn());
    EXPECT_EQ(screen->activeReturn()->at("stage"), "PREPARED");
    EXPECT_TRUE(screen->activeReturn()->at("quote").at("grand_total").is_string());
    EXPECT_EQ(screen->activeReturn()->at("order").at("id"), orderId);

    // Covers both remaining steps, authorizing and committing. The result waits in the outbox, so
    // the stage is pending upload and not yet finished.
    runTask(screen->execute(true));
    ASSERT_EQ(messageOf(screen->failure()), "none");
    EXPECT_EQ(screen->activeReturn()->at("stage"), "COMMITTED_PENDING_UPLOAD");
    EXPECT_TRUE(screen->rawResult());
    EXPECT_EQ(returnsInOutbox().size(), 1u);
    // One of three boxes went back, so the sale is only partly returned and stays in the list for
    // further returns.
    EXPECT_EQ(screen->view()->sales().at(0).at("status"), "RETURNED_PARTIALLY");

    // The id is copied out before the controller that holds it is destroyed.
    const std::string returnId = *screen->activeId();
    screen.reset();
    auto again = controller();
    // load() is given no order or return id, so the active return and its note can only be found
    // through what was stored.
    runTask(again->load());
    EXPECT_EQ(again->activeId(), returnId);
    EXPECT_EQ(again->noteOf(returnId)->reason(), "WRONG_MEDICINE");
}

TEST_F(MainPaidReturnBackendTest, AFullyReturnedOrderLeavesTheSalesButItsReturnStillShowsIt) {
    const std::string orderId = sold(1, "2");
    auto screen = controller();
    runTask(screen->open(orderId));
    // Both boxes go back, through as many allocations as the sale drew on, which leaves nothing
    // returnable and takes the sale off the list.
    draftWhole(*screen, screen->view()->sales().at(0));
    runTask(screen->prepare(ReturnDraft(false, orderId, testUuid(990), screen->draftPortions()), std::nullopt));
    runTask(screen->execute(true));
    ASSERT_EQ(messageOf(screen->failure()), "none");
    EXPECT_TRUE(screen->view()->sales().empty());
    EXPECT_EQ(screen->view()->returns().at(0).at("order").at("status"), "RETURNED_FULLY");
}

TEST_F(MainPaidReturnBackendTest, APreparationRefusedIsStillTheActiveReturn) {
    const std::string orderId = sold(1, "3");
    auto screen = controller();
    runTask(screen->open(orderId));
    draftFirst(*screen, screen->view()->sales().at(0), "1");
    // A 422 is a final answer: the return is kept and marked as rejected, and its quote is present
    // but null because none was ever given.
    returns_->refuseNext("prepare", 422);
    runTask(screen->prepare(ReturnDraft(false, orderId, testUuid(990), screen->draftPortions()), std::nullopt));
    EXPECT_NE(messageOf(screen->failure()), "none");
    ASSERT_TRUE(screen->activeReturn());
    EXPECT_EQ(screen->activeReturn()->at("stage"), "PREPARE_REJECTED");
    EXPECT_TRUE(screen->activeReturn()->at("quote").is_null());
}

TEST_F(MainPaidReturnBackendTest, AnAuthorizationWhoseAnswerWasLostIsAskedAgainUnderTheSameRequest) {
    const std::string orderId = sold(1, "3");
    auto screen = controller();
    runTask(screen->open(orderId));
    draftFirst(*screen, screen->view()->sales().at(0), "1");
    runTask(screen->prepare(ReturnDraft(false, orderId, testUuid(990), screen->draftPortions()), std::nullopt));
    const std::string returnId = *screen->activeId();
    // The service's answer to the authorization goes missing, so the Main cannot tell whether it
    // was granted. The return is therefore held as unknown and not as rejected, which lets execute
    // run again.
    returns_->loseNextAnswer("authorize");
    runTask(screen->execute(true));
    EXPECT_NE(messageOf(screen->failure()), "none");
    EXPECT_EQ(stageOf(returnId), "AUTHORIZE_UNKNOWN");
    // The request id is recorded with the unknown outcome, so it can be read from the history and
    // compared after the second attempt.
    const std::string lost = latestEvent(returnId, "AUTHORIZE_UNKNOWN")->at("authorization_request_id");

    runTask(screen->execute(true));
    EXPECT_EQ(messageOf(screen->failure()), "none");
    EXPECT_EQ(stageOf(returnId), "COMMITTED_PENDING_UPLOAD");
    EXPECT_EQ(latestEvent(returnId, "AUTHORIZE_UNKNOWN")->at("authorization_request_id"), lost);
}

TEST_F(MainPaidReturnBackendTest, ApprovalIsNeededUnlessTheBranchSaysOtherwiseAndASwitchOffDropsAWaitingRequest) {
    MainPaidReturnBackend returns = backend();
    // No display document has been written yet, and without a setting approval is required.
    EXPECT_TRUE(runTask(returns.read(std::nullopt)).needsApproval());

    MainStorage& storage = runtime_->services().storage();
    // A saved request in the shape the backend stores, written by hand so that its state can be
    // set without asking the service.
    const Json waiting{{"order_id", "order"}, {"intent", Json::object()}, {"display", Json::object()},
                       {"answer", Json{{"state", "WAITING"}}}};
    runTask(ScreenStates(storage).save(returns.approvalKey(), waiting));
    putDisplay(Json{{"paid_returns", Json{{"need_approval", true}, {"owner_user_id", "owner-1"}}}});
    PaidReturnView view = runTask(returns.read(std::nullopt));
    EXPECT_TRUE(view.needsApproval());
    EXPECT_EQ(view.ownerUserId(), "owner-1");
    EXPECT_TRUE(view.pendingApproval());

    // With approval switched off, a request still waiting has no purpose. The read itself deletes
    // it from storage, as the last check of this step shows, so reading is not free of side
    // effects here.
    putDisplay(Json{{"paid_returns", Json{{"need_approval", false}}}});
    view = runTask(returns.read(std::nullopt));
    EXPECT_FALSE(view.needsApproval());
    EXPECT_FALSE(view.pendingApproval());
    EXPECT_FALSE(runTask(ScreenStates(storage).read(returns.approvalKey())));

    // An approved request is treated differently from a waiting one: it survives the switch-off,
    // since its return can still be prepared.
    Json approved = waiting;
    approved["answer"]["state"] = "APPROVED";
    runTask(ScreenStates(storage).save(returns.approvalKey(), approved));
    EXPECT_TRUE(runTask(returns.read(std::nullopt)).pendingApproval());
    // One saved request blocks another, whatever the new draft holds. The order id here matches no
    // sale, yet the refusal is about the existing request, and that request stays unchanged.
    EXPECT_EQ(refusalOf<StateError>([&] {
                  runTask(returns.requestApproval(ReturnDraft(false, "order", "user", {}), {}, std::nullopt));
              }),
              "A return already waits for approval");
    EXPECT_EQ(runTask(ScreenStates(storage).read(returns.approvalKey())), approved);
}

TEST_F(MainPaidReturnBackendTest, AnApprovalAskedWhileTheServiceIsDownIsAskedAgainAndASecondWaitingOneIsNotAccepted) {
    const std::string orderId = sold(1, "3");
    MainPaidReturnBackend returns = backend();
    // A 503 says nothing about the request itself, so requestApproval does not fail. It keeps the
    // request with a null answer.
    requests_->refuseNext("ask", FakeAnswer::problem(503, "UNAVAILABLE", "Try again later"));
    runTask(returns.requestApproval(draftOf(orderId, "1"), {}, "A-17"));
    std::optional<Json> saved = savedApproval(returns);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->at("answer").is_null()) << "a 503 leaves the request to ask again";

    // With no answer saved, checking means asking again, which makes two calls in all. The service
    // then holds the request under the id of the saved intent.
    runTask(returns.checkApproval());
    saved = savedApproval(returns);
    EXPECT_EQ(saved->at("answer").at("state"), "WAITING");
    EXPECT_EQ(requests_->callsOf("ask"), 2);
    EXPECT_EQ(requests_->request(saved->at("intent").at("id"))->at("state"), "WAITING");

    // The Main let its request go while the service still holds it waiting.
    runTask(returns.dropApproval());
    runTask(returns.requestApproval(draftOf(orderId, "2"), {}, "A-17"));
    saved = savedApproval(returns);
    EXPECT_EQ(saved->at("answer").at("state"), "NOT_ACCEPTED");
    EXPECT_EQ(saved->at("answer").at("code"), "RETURN_UNRESOLVED");
    EXPECT_EQ(saved->at("answer").at("reason"), "Main already has an unresolved return waiting");
    // NOT_ACCEPTED is final, so this check calls nothing. The count of three is the 503, its
    // repeat and the second request; no read is made for either.
    runTask(returns.checkApproval());
    EXPECT_EQ(requests_->callsOf("ask"), 3) << "a request not accepted is never asked again";
    EXPECT_EQ(requests_->callsOf("read"), 0);
    EXPECT_EQ(savedApproval(returns), saved);

    // The refusal comes before any call to the returns service, and the saved request is left as
    // it was.
    EXPECT_EQ(refusalOf<StateError>([&] { runTask(returns.prepareApproved()); }), "Only an approved return is prepared");
    EXPECT_EQ(returns_->callsOf("prepare"), 0);
    EXPECT_EQ(savedApproval(returns), saved);
}

TEST_F(MainPaidReturnBackendTest, AnApprovedReturnWhosePreparationFailedStaysApprovedAndIsPreparedAgainUnderItsIntent) {
    const std::string orderId = sold(1, "3");
    MainPaidReturnBackend returns = backend();
    runTask(returns.requestApproval(draftOf(orderId, "1"), {}, "A-17"));
    // The intent id is fixed when approval is asked and later becomes the id of the return itself,
    // so it is kept to follow the return through.
    const std::string intentId = savedApproval(returns)->at("intent").at("id");
    EXPECT_EQ(refusalOf<StateError>([&] { runTask(returns.prepareApproved()); }), "Only an approved return is prepared")
        << "a waiting request is not prepared";
    const std::string approver = "0a0a0a0a-0000-4000-8000-000000000001";
    requests_->decide(intentId, true, approver, "Hana Samir");
    // The decision is made at the service and reaches the saved request only through this check;
    // prepareApproved goes by the saved state.
    runTask(returns.checkApproval());
    ASSERT_EQ(savedApproval(returns)->at("answer").at("state"), "APPROVED");

    // Unlike the 422 above, a 503 leaves the matter open. The failure is thrown to the caller and
    // the approval must stay saved, or the return would need approving a second time.
    returns_->refuseNext("prepare", 503);
    EXPECT_THROW(runTask(returns.prepareApproved()), ProblemFailure);
    const std::optional<Json> kept = savedApproval(returns);
    ASSERT_TRUE(kept) << "the approved request stays after a failed preparation";
    EXPECT_EQ(kept->at("answer").at("state"), "APPROVED");

    // The second try succeeds under the same intent id. Only now is the saved request removed,
    // once the prepared return has taken its place.
    EXPECT_EQ(runTask(returns.prepareApproved()), intentId);
    EXPECT_FALSE(savedApproval(returns));
    EXPECT_EQ(stageOf(intentId), "PREPARED");
    const PaidReturnView view = runTask(returns.read(std::nullopt));
    ASSERT_EQ(view.returns().size(), 1u);
    // The return counts as created by the user who approved it.
    EXPECT_EQ(view.returns().at(0).at("intent").at("created_by_user_id"), approver);
}

// The list carries what it shows of every returnable sale; the opened sale and
// the original sales of the returns come in full, as their documents hold them.
TEST_F(MainPaidReturnBackendTest, EverySaleIsListedAndOnlyTheOpenedOneAndTheReturnedOnesComeInFull) {
    const std::string older = sold(1, "1");
    const std::string newer = sold(2, "1");
    MainPaidReturnBackend returns = backend();
    const PaidReturnView listed = runTask(returns.read(std::nullopt));
    ASSERT_EQ(listed.sales().size(), 2u);
    // The newest sale comes first.
    EXPECT_EQ(listed.sales().at(0).at("id"), newer);
    EXPECT_EQ(listed.sales().at(1).at("id"), older);
    for (const Json& entry : listed.sales()) {
        EXPECT_FALSE(entry.contains("lines")) << entry.dump();
        // Each sale is opened in turn and compared with its own list entry, so the short and the
        // full form must agree on what both carry.
        const PaidReturnView opened = runTask(returns.read(entry.at("id").get<std::string>()));
        const auto full = std::find_if(opened.sales().begin(), opened.sales().end(),
                                       [&](const Json& sale) { return sale.at("id") == entry.at("id"); });
        ASSERT_NE(full, opened.sales().end());
        EXPECT_EQ(full->at("status"), entry.at("status"));
        EXPECT_FALSE(full->at("lines").empty());
        EXPECT_TRUE(full->at("order").at("business_date").is_string());
        // A missing field reads as null on both sides, so a value absent from the sale must be
        // absent from the list entry too.
        for (const char* shown : {"order_number", "business_date"}) {
            EXPECT_EQ(full->at("order").value(shown, Json()), entry.at("order").value(shown, Json())) << shown;
        }
        // Opening one sale must not bring the others in full: exactly one entry has lines.
        EXPECT_EQ(std::count_if(opened.sales().begin(), opened.sales().end(),
                                [](const Json& sale) { return sale.contains("lines"); }),
                  1);
    }

    auto screen = controller();
    runTask(screen->open(newer));
    const Json sale = screen->view()->sales().at(0);
    draftFirst(*screen, sale, "1");
    runTask(screen->prepare(ReturnDraft(false, newer, testUuid(990), screen->draftPortions()), std::nullopt));
    ASSERT_EQ(messageOf(screen->failure()), "none");
    // Read with no sale opened, so the list entry is short again, while the return still carries
    // the lines of its original sale.
    const PaidReturnView withReturn = runTask(returns.read(std::nullopt));
    EXPECT_FALSE(withReturn.sales().at(0).contains("lines"));
    EXPECT_EQ(withReturn.returns().at(0).at("order").at("lines"), sale.at("lines"));
}

// A document the list cannot show is decoded whole, so the read fails as it always did.
TEST_F(MainPaidReturnBackendTest, AnOrderDocumentThatCannotBeListedFailsTheReadWithItsOwnFault) {
    // Each document gets one step further before it fails: not an object, then no receipt, then no
    // approval actor, then a request id that is a number and not a string. The third shows that a
    // fully returned order is decoded too, although it is not offered as a sale.
    const struct {
        std::string document;
        std::string failure;
    } cases[] = {
        {"[1]", "Expected direct Full Sync object"},
        {R"({"status":"CLOSED"})", "Expected object receipt"},
        {R"({"status":"RETURNED_FULLY","receipt":{}})", "Expected string approval_actor"},
        {R"({"status":"RETURNED_PARTIALLY","receipt":{},"approval_actor":"a","approval_request_id":7})",
         "Expected string approval_request_id"},
    };
    // One good sale stands beside the broken document. It does not save the read from failing, and
    // it is the one sale counted once the document is harmless.
    sold(1, "3");
    MainPaidReturnBackend returns = backend();
    for (const auto& c : cases) {
        runTask(runtime_->services().storage().serialized([&](StorageTransaction& transaction) {
            LocalDocuments(transaction.connection()).add("MAIN_LOCAL_ORDER", "broken", c.document);
        }));
        EXPECT_EQ(refusalOf<FormatException>([&] { runTask(returns.read(std::nullopt)); }), c.failure) << c.document;
        // An open order is never listed, so it is never decoded.
        runTask(runtime_->services().storage().serialized([&](StorageTransaction& transaction) {
            LocalDocuments(transaction.connection()).put("MAIN_LOCAL_ORDER", "broken", R"({"status":"OPEN"})");
        }));
        EXPECT_EQ(runTask(returns.read(std::nullopt)).sales().size(), 1u) << c.document;
        // Removed at the end of each round, because the next one adds a document under the same
        // id.
        runTask(runtime_->services().storage().serialized([](StorageTransaction& transaction) {
            transaction.connection().exec("DELETE FROM local_documents WHERE id='broken'");
        }));
    }
}

// A file of the release before the listed rows: its upgrade fills them from
// the documents it holds, so it lists the same sales and returns as before.
TEST_F(MainPaidReturnBackendTest, AnUpgradedDatabaseListsTheSameSalesAndReturns) {
    sold(1, "1");
    const std::string returned = sold(2, "2");
    {
        auto screen = controller();
        runTask(screen->open(returned));
        draftFirst(*screen, screen->view()->sales().at(0), "1");
        runTask(screen->prepare(ReturnDraft(false, returned, testUuid(990), screen->draftPortions()), std::nullopt));
        runTask(screen->execute(true));
        ASSERT_EQ(messageOf(screen->failure()), "none");
    }
    // Asks for a new backend on each call, so the same lambda works on the reopened runtime after
    // the first one is gone. The view is turned into JSON to compare all sales and returns at
    // once.
    const auto viewJson = [this](const std::optional<std::string>& opened) {
        const PaidReturnView view = runTask(backend().read(opened));
        return Json{{"sales", view.sales()}, {"returns", view.returns()}};
    };
    const Json before = viewJson(std::nullopt);
    const Json openedBefore = viewJson(returned);
    ASSERT_EQ(before.at("sales").size(), 2u);
    EXPECT_EQ(before.at("sales").at(0).at("status"), "RETURNED_PARTIALLY");

    // Turns the file back into an older one. The listed rows go together with their view and
    // triggers, and the lowered user_version makes the next opening run the upgrade. The documents
    // stay, since the rows are refilled from them.
    runTask(runtime_->services().storage().serialized([](StorageTransaction& transaction) {
        transaction.connection().exec(
            "DROP TRIGGER return_order_document; DROP TRIGGER return_order_document_change;"
            "DROP TRIGGER return_order_document_removal; DROP TRIGGER return_order_approval; DROP VIEW local_return_order_view;"
            "DROP TABLE local_return_orders; DROP TABLE local_medical_live_slots;"
            "DROP INDEX local_documents_transfer_receipts; PRAGMA user_version=29");
        dropCounterChoices(transaction.connection());
    }));
    // The runtime must be closed and released before the file is opened again, as the upgrade runs
    // during opening.
    runTask(runtime_->close());
    runtime_.reset();
    openRuntime();

    // Compared both with no sale opened and with the returned one opened, so the short rows and
    // the full documents must both come through the upgrade unchanged.
    EXPECT_EQ(viewJson(std::nullopt), before);
    EXPECT_EQ(viewJson(returned), openedBefore);
}

}  // namespace
}  // namespace tovera::test
