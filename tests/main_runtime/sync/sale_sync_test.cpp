/*
 * Takes one sale through a whole synchronization round and back: its commands go from the outbox
 * to the fake branch service, which turns each applied envelope into feed changes that the Main
 * applies to its own documents. The fixture joins the real uploader, catalogue sync, feed owners
 * and synchronizer over one storage. A second round then shows that neither the uploads nor the
 * echoes are repeated.
 */
#include "main_runtime/sync/routine_synchronizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/catalogue/catalogue_page_samples.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/payment_fixture.h"
#include "main_runtime/sales/sale_echoes.h"
#include "main_runtime/sales/sale_feed_owner.h"
#include "main_runtime/sync/branch_service_fixture.h"
#include "main_runtime/sync/catalogue_sync.h"
#include "main_runtime/sync/feed_samples.h"
#include "main_runtime/sync/routine_uploader.h"
#include "protocol/core/wire_json.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// A counter sale of the seeded Main synchronized with the stateful branch
// service: the real uploader drains the outbox through the Main client, the
// service echoes each envelope it applies, and the echoes come back through
// the Main's owner table to the sale owner.
class SaleSyncTest : public PaymentEventTest {
protected:
    // Built from the inside out: the synchronizer takes the catalogue, the owners and the drain,
    // so these must exist before it.
    void SetUp() override {
        PaymentEventTest::SetUp();
        branch_.service.echoWith([this](const OperationEnvelope& envelope) { return echoes_.changes(envelope); });
        sales_ = std::make_unique<MainSaleFeedOwner>(*storage_);
        MainFeedRouteOwners routes;
        routes.saleFeeds = [this](const BranchChange& change, const FeedTransaction& feed) {
            // Counted before the apply, so an echo whose apply throws is counted too.
            ++saleEchoesApplied_;
            sales_->apply(change, feed);
        };
        services_ = std::make_unique<MainFeedServices>(*storage_, mainClock_, std::move(routes));
        uploader_ = std::make_unique<RoutineUploader>(SyncStore(*storage_),
                                                      RoutineUploader::uploadWith(branch_.client, branch_.login));
        catalogue_ = CatalogueSync::forMain(*storage_, branch_.login, branch_.client, catalogueSchemas(), clock_);
        // The drain holds a bare pointer, so uploader_ must outlive sync_.
        RoutineSynchronizer::Drain drain = [uploader = uploader_.get()](int limit) { return uploader->drain(limit); };
        sync_ = RoutineSynchronizer::forMain(*storage_, branch_.login, *catalogue_, branch_.client,
                                             services_->owners(), std::move(drain), scheduler_);
    }

    void TearDown() override {
        // The synchronizer is closed while the storage it works on still exists. The test for null
        // covers a set-up that failed before building it.
        if (sync_) runTask(sync_->close());
        PaymentEventTest::TearDown();
    }

    // The order of these members matters. They are destroyed from the last to the first, so sync_
    // goes before the uploader, catalogue and services it uses, and scheduler_ before the clock_
    // it refers to.
    SignedInBranchService branch_{SeededMainDatabase::scope()};
    SaleEchoes echoes_{SeededMainDatabase::scope().terminalId()};
    std::atomic<int> saleEchoesApplied_ = 0;
    SetMainClock mainClock_{"2025-03-01T10:00:00Z"};
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    std::unique_ptr<MainSaleFeedOwner> sales_;
    std::unique_ptr<MainFeedServices> services_;
    std::unique_ptr<RoutineUploader> uploader_;
    std::unique_ptr<CatalogueSync> catalogue_;
    std::unique_ptr<RoutineSynchronizer> sync_;
};

TEST_F(SaleSyncTest, ASaleUploadsOnceAndItsEchoesApplyOnceUnderTheFakeClock) {
    approveOneBox();
    pay({cash("10.0000", 1)}, "2", 1);
    pay({cash(grandPlus(-100000), 2, "09:40:30")}, "3", 2, at("09:41:00"));
    close("4", 3);
    std::vector<std::string> sent;
    // The ids are taken before the round so that the service's order of applying can be compared
    // with the order of the outbox.
    for (const OperationEnvelope& envelope : outbox()) sent.push_back(envelope.id());
    // The counts and revisions below all rest on five envelopes, so the test stops here if the
    // sale made another number.
    ASSERT_EQ(sent.size(), 5u);
    branch_.cloud.answer(FakeAnswer::json(404, R"({"detail":"Not found"})"));  // no catalogue directive

    const RoutineReport report = runTask(sync_->synchronize());
    EXPECT_TRUE(report.clean());
    EXPECT_EQ(report.upload.uploaded, 5);
    EXPECT_EQ(branch_.service.applied(), sent);
    for (const std::string& id : sent) EXPECT_EQ(branch_.service.uploadsOf(id), 1);
    // Five envelopes give five revisions; the round must apply them and also acknowledge them to
    // the service.
    EXPECT_EQ(report.appliedRevision.value(), 5);
    EXPECT_EQ(report.acknowledgedRevision.value(), 5);
    EXPECT_EQ(branch_.service.acknowledged(), 5);
    EXPECT_EQ(saleEchoesApplied_, 5);
    // The last envelope is the closing one, so its echo carries the finished order with both
    // payments.
    const Json closed = echoes_.order(outbox().back());
    EXPECT_EQ(closed.at("captured_payments").size(), 2u);
    // Compares the stored text with the echo's, so a difference in any field shows.
    EXPECT_EQ(runTask(LocalDocuments::read(*storage_, "POS_ORDER", kPaidOrder)), WireJson::javascript(closed));

    // With nothing new on either side, this round must leave the revision and the echo count at
    // five.
    const RoutineReport again = runTask(sync_->synchronize());
    EXPECT_TRUE(again.clean());
    EXPECT_EQ(again.upload.uploaded, 0);
    EXPECT_EQ(again.appliedRevision.value(), 5);
    EXPECT_EQ(branch_.service.applied().size(), 5u);
    EXPECT_EQ(branch_.service.revision(), 5);
    EXPECT_EQ(saleEchoesApplied_, 5) << "no echo is applied twice";
    // The one scripted catalogue answer was used, so the rounds did ask for it.
    EXPECT_EQ(branch_.cloud.scriptLeft(), 0u);
}

}  // namespace
}  // namespace tovera::test
