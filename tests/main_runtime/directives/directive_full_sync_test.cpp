// Retail directives carried by a USER Full Sync through a real runtime against the fake cloud.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/directives/directive_evidence.h"
#include "main_runtime/directives/directive_fixture.h"
#include "main_runtime/directives/directive_full_sync_scenario.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/sync/full_sync_cloud_fixture.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/fake_directive_service.h"

namespace tovera::test {
namespace {

const std::string& kLotA = DirectiveFullSyncScenario::kLotA;
const std::string& kLotB = DirectiveFullSyncScenario::kLotB;
// Expired on the business day.
const std::string& kLotC = DirectiveFullSyncScenario::kLotC;
const std::string& kRecallOne = DirectiveFullSyncScenario::kRecallOne;
const std::string& kRecallTwo = DirectiveFullSyncScenario::kRecallTwo;

Json recallPayload(int n) { return DirectiveFullSyncScenario::recallPayload(n); }

class DirectiveFullSyncTest : public FullSyncCloudTest {
protected:
    void SetUp() override {
        FullSyncCloudTest::SetUp();
        inJob([this](StorageTransaction& transaction) { scenario_.seed(transaction, kCheckpoint); });
        scenario_.serve(cloud_, *branch_, activeLogin().token());
        moreCheckpointRows_ = [this] { return scenario_.checkpointRows(); };
        lastCheckpointChange_ = [this](CheckpointPages& pages) {
            DirectiveFullSyncScenario::captureAtRequestTime(pages);
            if (shortCheckpoints_ == 0) return;
            --shortCheckpoints_;
            const Json manifest = pages.manifest();
            const std::string through = manifest.at("incorporated_through_sequence").get<std::string>();
            pages.manifestKey("incorporated_through_sequence", std::to_string(std::stoll(through) - 1));
        };
    }

    void TearDown() override {
        if (runtime_) closeRuntime();
        scenario_.stop();
        FullSyncCloudTest::TearDown();
    }

    void offer(const std::string& id, int n, const std::string& createdAt) {
        offer(id, "RECALL", recallPayload(n), createdAt);
    }
    void offer(const std::string& id, const std::string& kind, const Json& payload, const std::string& createdAt) {
        scenario_.offer(id, kind, payload, createdAt);
    }

    std::optional<std::string> document(const std::string& kind, const std::string& id) {
        return runTask(LocalDocuments::read(*shared_, kind, id));
    }
    std::string quarantineOf(const std::string& lotId) {
        for (const FefoLot& lot : runTask(MainSaleLots(*shared_).load(DirectiveTest::kStock))) {
            if (lot.lotId() == lotId) return lot.quarantine().toWire();
        }
        return "absent";
    }
    // "<physical>/<quarantine>" of the lot as the Main sells from it.
    std::string bucketsOf(const std::string& lotId) {
        for (const FefoLot& lot : runTask(MainSaleLots(*shared_).load(DirectiveTest::kStock))) {
            if (lot.lotId() == lotId) return lot.physical().toWire() + "/" + lot.quarantine().toWire();
        }
        return "absent";
    }
    // "<physical>/<quarantine> v<row version>" of the echo of a lot or stock the Main kept.
    std::string echoedBuckets(const std::string& entity, const std::string& id) {
        const std::optional<std::string> kept = document(entity, id);
        if (!kept) return "absent";
        const Json row = syncObject(*kept);
        return row.at("physical_on_hand_projection").get<std::string>() + "/" +
               row.at("quarantine_projection").get<std::string>() + " v" + row.at("row_version").get<std::string>();
    }
    std::string outcomeOf(const std::string& id) {
        const Json& application = directives_.directive(id).at("application");
        return application.at("local_sequence").get<std::string>() + " " + application.at("outcome").get<std::string>();
    }

    // The request through the runtime; each directive captures and installs its own checkpoint, so a
    // loaded machine needs longer than the usual bound on a hung task.
    std::string performAll(const FullSyncRequest& request) {
        return errorOf(runTask(performFullSyncRequest(*runtime_, request, kRequestId), std::chrono::minutes(3)));
    }

    // The request, prepared and run on a Main with the catalogue; it must end without error.
    FullSyncEndState performed(const FullSyncRequest& request) {
        prepare(request);
        attach(DirectiveFullSyncScenario::schemas());
        EXPECT_EQ(performAll(request), "none");
        return endState();
    }

    int captures() const {
        const std::vector<std::string> names = fullSync_->callNames();
        return static_cast<int>(std::count(names.begin(), names.end(), "capture"));
    }

    DirectiveFullSyncScenario scenario_{scope(), kSession};
    FakeDirectiveService& directives_ = scenario_.service();
    // The next captures are one sequence short of what the Main has.
    int shortCheckpoints_ = 0;
};

TEST_F(DirectiveFullSyncTest, TwoRecallsShareADrainCommitAfterTheBoundaryAndAreProvedByTheCheckpoint) {
    offer(kRecallOne, 0, "2025-03-01T08:00:00Z");
    offer(kRecallTwo, 1, "2025-03-01T08:05:00Z");
    const FullSyncRequest& request = fullSyncRequestNamed("user");
    const FullSyncEndState state = performed(request);
    SCOPED_TRACE(::testing::PrintToString(state));
    EXPECT_EQ(state.runs, std::vector<std::string>{"USER SUCCEEDED attempt 0"});
    EXPECT_EQ(state.gates, request.gatesAfter);
    EXPECT_EQ(directives_.count("boundary"), 2);
    EXPECT_EQ(directives_.count("drain-authorization"), 1);
    EXPECT_EQ(directives_.count("ack"), 2);
    for (const std::string& id : {kRecallOne, kRecallTwo}) {
        EXPECT_EQ(directives_.state(id), "ACKNOWLEDGED") << id;
        EXPECT_TRUE(document(std::string(kPostAckCheckpointKind), id).has_value()) << id;
    }
    // The first recall quarantined the whole batch at B+1; the second had nothing left to quarantine.
    EXPECT_EQ(directives_.directive(kRecallOne).at("application").at("local_sequence"), "4");
    EXPECT_EQ(directives_.directive(kRecallOne).at("application").at("outcome"), "APPLIED");
    EXPECT_EQ(directives_.directive(kRecallTwo).at("application").at("local_sequence"), "5");
    EXPECT_EQ(directives_.directive(kRecallTwo).at("application").at("outcome"), "NO_STOCK_EFFECT");
    EXPECT_EQ(quarantineOf(kLotA), "10.000000");
    EXPECT_EQ(quarantineOf(kLotB), "4.000000");
    EXPECT_EQ(quarantineOf(kLotC), "3.000000");
    EXPECT_FALSE(document("MAIN_DIRECTIVE_SEQUENCE_SLOT", scope().terminalId()).has_value());
    // One fresh checkpoint proves each recall; the run ends on the second.
    EXPECT_EQ(captures(), 2);
    // The branch feed echoed both applications and the Main kept every echo; the second moved nothing.
    EXPECT_EQ(branch_->acknowledged(), branch_->revision());
    for (const int n : {0, 1}) {
        const Json payload = recallPayload(n);
        EXPECT_TRUE(document("BATCH_RECALL", payload.at("recall_id").get<std::string>()).has_value()) << n;
        EXPECT_TRUE(document("BATCH_RECALL_REQUEST", payload.at("human_request_id").get<std::string>()).has_value())
            << n;
    }
    const Json effects = directives_.directive(kRecallOne).at("application").at("payload").at("effects");
    ASSERT_EQ(effects.size(), 3u);
    for (const Json& effect : effects) {
        EXPECT_TRUE(document("BATCH_RECALL_LINE", effect.at("line_id").get<std::string>()).has_value());
        EXPECT_TRUE(document("STOCK_MOVEMENT", effect.at("movement_id").get<std::string>()).has_value());
    }
    EXPECT_EQ(echoedBuckets("INVENTORY_LOT", kLotA), "10.000000/10.000000 v2");
    EXPECT_EQ(echoedBuckets("BRANCH_BATCH_STOCK", DirectiveTest::kStock), "17.000000/17.000000 v2");
}

TEST_F(DirectiveFullSyncTest, EveryKindOfDirectiveInOneRunCommitsInTurnAndIsProvedByTheCheckpoint) {
    const std::string& sweep = DirectiveFullSyncScenario::kSweep;
    const std::string& manual = DirectiveFullSyncScenario::kManual;
    const std::string& supplierReturn = DirectiveFullSyncScenario::kSupplierReturn;
    scenario_.offerEveryKind();
    const FullSyncRequest& request = fullSyncRequestNamed("user");
    const FullSyncEndState state = performed(request);
    SCOPED_TRACE(::testing::PrintToString(state));
    EXPECT_EQ(state.runs, std::vector<std::string>{"USER SUCCEEDED attempt 0"});
    EXPECT_EQ(state.gates, request.gatesAfter);
    // The recalls first, then the rest in the order the service made them, each at the sequence after
    // the one before. The first recall quarantined every lot, so the expired lot has nothing available.
    EXPECT_EQ(outcomeOf(kRecallOne), "4 APPLIED");
    EXPECT_EQ(outcomeOf(kRecallTwo), "5 NO_STOCK_EFFECT");
    EXPECT_EQ(outcomeOf(sweep), "6 NO_STOCK_EFFECT");
    EXPECT_EQ(outcomeOf(manual), "7 DECLINED_BEFORE_COMMIT");
    EXPECT_EQ(outcomeOf(supplierReturn), "8 APPLIED");
    EXPECT_EQ(directives_.count("drain-authorization"), 1);
    for (const std::string& id : {sweep, manual, kRecallOne, kRecallTwo, supplierReturn}) {
        EXPECT_EQ(directives_.state(id), "ACKNOWLEDGED") << id;
        EXPECT_TRUE(document(std::string(kPostAckCheckpointKind), id).has_value()) << id;
    }
    EXPECT_EQ(bucketsOf(kLotA), "7.000000/7.000000");
    EXPECT_EQ(bucketsOf(kLotB), "4.000000/4.000000");
    EXPECT_EQ(bucketsOf(kLotC), "3.000000/3.000000");
    EXPECT_FALSE(document("MAIN_DIRECTIVE_SEQUENCE_SLOT", scope().terminalId()).has_value());
    // The branch feed echoed every application, and the Main kept each echo.
    EXPECT_EQ(branch_->acknowledged(), branch_->revision());
    for (const std::string& id : {sweep, manual}) EXPECT_TRUE(document("RETAIL_EXPIRY_EPISODE", id).has_value()) << id;
    const Json returned = directives_.directive(supplierReturn).at("application").at("payload");
    const std::string returnId = returned.at("document").at("supplier_return_id").get<std::string>();
    const std::string lineId = returned.at("effects").at(0).at("line_id").get<std::string>();
    EXPECT_TRUE(document("SUPPLIER_RETURN", returnId).has_value());
    EXPECT_TRUE(document("SUPPLIER_RETURN_LINE", lineId).has_value());
    EXPECT_EQ(echoedBuckets("INVENTORY_LOT", kLotA), "7.000000/7.000000 v3");
    EXPECT_EQ(echoedBuckets("INVENTORY_LOT", kLotB), "4.000000/4.000000 v2");
    EXPECT_EQ(echoedBuckets("BRANCH_BATCH_STOCK", DirectiveTest::kStock), "14.000000/14.000000 v3");
}

TEST_F(DirectiveFullSyncTest, ACheckpointOneSequenceShortMakesTheRunCaptureAnother) {
    offer(kRecallOne, 0, "2025-03-01T08:00:00Z");
    shortCheckpoints_ = 1;
    const FullSyncRequest& request = fullSyncRequestNamed("user");
    const FullSyncEndState state = performed(request);
    SCOPED_TRACE(::testing::PrintToString(state));
    EXPECT_EQ(state.runs, std::vector<std::string>{"USER SUCCEEDED attempt 0"});
    // The short one is invalidated; the next is fresh and proves the recall.
    EXPECT_EQ(captures(), 2);
    EXPECT_TRUE(document(std::string(kPostAckCheckpointKind), kRecallOne).has_value());
    EXPECT_EQ(directives_.count("ack"), 1);
}

}  // namespace
}  // namespace tovera::test
