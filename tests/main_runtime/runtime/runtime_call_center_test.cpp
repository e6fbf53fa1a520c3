/*
 * Takes a runtime through call-centre work: a request the stock covers, one it does not, and then
 * a stock refresh. Two fakes share one cloud and depend on each other: the branch service asks the
 * call-centre service which changes to echo for an upload, and the call-centre service asks the
 * branch service how far the Main has come. The outcome is checked in the published snapshot, the
 * service's own views, the Main's documents and its order journal.
 */
#include <gtest/gtest.h>

#include "main_runtime/call_center/call_center_fixture.h"
#include "main_runtime/call_center/order_journal.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/fake_branch_service.h"
#include "support/fake_call_center_service.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

const std::string kApproved = countedId(0xc, 31);
const std::string kShort = countedId(0xc, 32);
const std::string kRefresh = countedId(0xd, 31);

// A Main of the seeded catalogue taking call-centre orders from a stateful
// service that applies each upload, echoes each decision and answers stock
// refreshes only once the Main has caught up.
class RuntimeCallCenterTest : public SellingRuntimeTest {
protected:
    void SetUp() override {
        SellingRuntimeTest::SetUp();
        branch_ = std::make_unique<FakeBranchService>(cloud_, scope(), activeLogin().token());
        for (const char* list : {"/api/v1/sync/terminal-operations", "/api/v1/sync/source-effects/",
                                 "/api/v1/sync/retail-directives"}) {
            branch_->requiredWork(list, {});
        }
        // The lambda reads the branch's progress at each call instead of once here, so a refresh
        // held back in one pass can be answered in a later one.
        callCenter_ = std::make_unique<FakeCallCenterService>(
            cloud_, scope(), activeLogin().token(),
            [this] { return std::pair{branch_->appliedThrough(), branch_->acknowledged()}; });
        branch_->echoWith([this](const OperationEnvelope& envelope) { return callCenter_->changes(envelope); });
        // The present handler is captured before handleWith replaces it, so this one must be set
        // after the fakes: it answers two paths itself and hands the other requests on to them.
        cloud_.handleWith([services = cloud_.handler()](const RecordedRequest& request) {
            if (request.path() == "/api/v1/sync/full-sync/active") return std::optional(FakeAnswer::json(200, "null"));
            if (request.path() == "/api/v1/sync/retail-directives/catalogue") {
                return std::optional(FakeAnswer::problem(404, "NOT_FOUND", "No directive"));
            }
            return services(request);
        });
    }

    // The runtime is closed while both fakes still stand, because each reaches the other through
    // this fixture and neither can answer once its partner is gone.
    void TearDown() override {
        if (runtime_) runTask(runtime_->close());
        callCenter_.reset();
        branch_.reset();
        SellingRuntimeTest::TearDown();
    }

    Json requestFor(const std::string& requestId, unsigned long long order, const std::string& boxCount) {
        return Json::parse(inScope(WireJson::javascript(
            callCenterView(requestId, countedId(0x7, order), {boxes(1, boxCount)}))));
    }

    // A document that is not stored gives nullopt; the tests call value() on the answer, so a
    // missing one ends the test with an exception.
    std::optional<Json> document(MainRuntime& runtime, const std::string& kind, const std::string& id) {
        const auto kept = runTask(LocalDocuments::read(runtime.services().storage(), kind, id));
        return kept ? std::optional<Json>(syncObject(*kept)) : std::nullopt;
    }

    // What the pass put off and why it failed, for a failure's message.
    std::string described(const CallCenterActivity& activity) {
        std::string text = "refresh deferred:";
        for (const std::string& id : activity.refreshDeferred) text += " " + id;
        // The errors are kept as exception pointers, so each is rethrown to get at its text.
        for (const auto& [key, error] : activity.errors) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& failure) {
                text += "; " + key + ": " + failure.what();
            }
        }
        for (const RecordedRequest& request : cloud_.requests()) text += "\n" + request.method + " " + request.path();
        return text;
    }

    std::unique_ptr<FakeBranchService> branch_;
    std::unique_ptr<FakeCallCenterService> callCenter_;
};

TEST_F(RuntimeCallCenterTest, RequestsAreApprovedOrRejectedForShortageEchoedAndAStockRefreshIsAnswered) {
    MainRuntime& runtime = attachRuntime();
    // Both requests wait before the first pass, so that one pass has to decide them both: one box
    // can be supplied, ten cannot.
    callCenter_->order(requestFor(kApproved, 31, "1"));
    callCenter_->order(requestFor(kShort, 32, "10"));

    const MainRuntimeSnapshot first = runTask(runtime.refresh());
    EXPECT_EQ(errorOf(first), "none");
    EXPECT_EQ(first.callCenter.decisions,
              (std::map<std::string, std::string>{{kApproved, "ORDER_APPROVAL"}, {kShort, "CALL_CENTER_ORDER_REJECTION"}}));
    EXPECT_FALSE(first.callCenter.unresolved);

    // The next passes upload the decisions, check their echoes and answer the refresh once caught up.
    callCenter_->refresh(kRefresh);
    MainRuntimeSnapshot last = runTask(runtime.refresh());
    // At most four passes run, ending with the first that reports a refresh. The checks below look
    // at the last snapshot, so an error in a middle pass does not fail the test.
    for (int pass = 0; pass < 3 && last.callCenter.refreshed.empty(); ++pass) last = runTask(runtime.refresh());
    EXPECT_EQ(errorOf(last), "none");
    EXPECT_EQ(last.callCenter.refreshed, std::vector<std::string>{kRefresh}) << described(last.callCenter);
    EXPECT_TRUE(last.callCenter.errors.empty());
    // Counted at the service, where a refresh completed by two different passes would show as 2.
    EXPECT_EQ(callCenter_->completionsOf(kRefresh), 1);

    EXPECT_EQ(callCenter_->orderView(kApproved).at("state"), "APPROVED");
    EXPECT_EQ(callCenter_->orderView(kShort).at("state"), "REJECTED");
    EXPECT_EQ(document(runtime, "CALL_CENTER_ORDER_REQUEST", kApproved).value().at("state"), "APPROVED");
    EXPECT_EQ(document(runtime, "CALL_CENTER_ORDER_REQUEST", kShort).value().at("code"), "INSUFFICIENT_STOCK");
    EXPECT_TRUE(document(runtime, "MAIN_CALL_CENTER_REFRESH_RESULT", kRefresh + "/1"));

    const std::vector<CallCenterOrderRecord> activity = runTask(runtime.services().callCenterOrders().activity());
    // An assertion that stops the test, since the lines below index both entries.
    ASSERT_EQ(activity.size(), 2u);
    EXPECT_EQ(activity[0].receiptStatus, "APPLIED");
    EXPECT_EQ(activity[1].receiptStatus, "APPLIED");
    EXPECT_EQ(activity[1].currencyCode, "EGP");
}

}  // namespace
}  // namespace tovera::test
