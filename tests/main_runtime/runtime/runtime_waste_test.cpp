#include <gtest/gtest.h>

#include <string>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/fake_branch_service.h"
#include "support/fake_main_waste_service.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

const std::string kWaste = countedId(0x81, 1);
const std::string kCommand = countedId(0x82, 1);

// The seeded Main under its lease alone, sent WASTE commands by a stateful
// service that applies each upload and echoes the Waste it confirmed.
class RuntimeWasteTest : public SellingRuntimeTest {
protected:
    void SetUp() override {
        SellingRuntimeTest::SetUp();
        branch_ = std::make_unique<FakeBranchService>(cloud_, scope(), activeLogin().token());
        for (const char* list : {FakeMainWasteService::kTerminalOperations, "/api/v1/sync/source-effects/",
                                 "/api/v1/sync/retail-directives"}) {
            branch_->requiredWork(list, {});
        }
        cloud_.handleWith([services = cloud_.handler()](const RecordedRequest& request) {
            if (request.path() == "/api/v1/sync/full-sync/active") return std::optional(FakeAnswer::json(200, "null"));
            if (request.path() == "/api/v1/sync/retail-directives/catalogue") {
                return std::optional(FakeAnswer::problem(404, "NOT_FOUND", "No directive"));
            }
            return services(request);
        });
        waste_ = std::make_unique<FakeMainWasteService>(cloud_, *branch_, scope(), activeLogin().token());
        branch_->echoWith([this](const OperationEnvelope& envelope) { return waste_->changes(envelope); });
    }

    void TearDown() override {
        if (runtime_) runTask(runtime_->close());
        waste_.reset();
        branch_.reset();
        SellingRuntimeTest::TearDown();
    }

    // The late lot of 40 as the Main installed it.
    Json lateLot() const {
        const SeededMainDatabase seed;
        for (const Json& lot : seed.records().kinds.at("inventory.inventory_lots")) {
            if (lot.at("id") == kLateLot) return Json::parse(inScope(WireJson::javascript(lot)));
        }
        return nullptr;
    }

    // Routine passes until the service has taken everything the Main uploaded and echoed.
    void syncUntilSettled(MainRuntime& runtime) {
        for (int pass = 0; pass < 4; ++pass) {
            EXPECT_EQ(errorOf(runTask(runtime.refresh())), "none") << pass;
            if (!branch_->applied().empty() && branch_->acknowledged() == branch_->revision()) return;
        }
    }

    MainStorage& storage() { return runtime_->services().storage(); }
    std::string working() { return runTask(storage().workingQuantity(kLateLot)).toWire(); }
    std::optional<Json> document(const std::string& kind, const std::string& id) {
        const auto kept = runTask(LocalDocuments::read(storage(), kind, id));
        return kept ? std::optional<Json>(syncObject(*kept)) : std::nullopt;
    }

    std::unique_ptr<FakeBranchService> branch_;
    std::unique_ptr<FakeMainWasteService> waste_;
};

TEST_F(RuntimeWasteTest, AWasteCommandIsAppliedInARoutinePassOutsideAnyFullSyncAndItsEchoesPass) {
    MainRuntime& runtime = attachRuntime();
    waste_->waste(kWaste, kCommand, lateLot(), "6.000000");

    syncUntilSettled(runtime);
    EXPECT_EQ(working(), "34.000000");
    ASSERT_EQ(branch_->applied().size(), 1u);
    EXPECT_EQ(branch_->acknowledged(), branch_->revision()) << "every echo was taken by its owner";
    EXPECT_EQ(waste_->commandOf(kCommand).at("state"), "ACKNOWLEDGED");

    const Json applied = document("WASTE_COMMAND_LOCAL_APPLICATION", kCommand).value();
    EXPECT_EQ(applied.at("local_state"), "APPLIED_PENDING_UPLOAD");
    const Json projected = document("WASTE_OPERATION", kWaste).value();
    EXPECT_EQ(projected.at("status"), "CONFIRMED");
    EXPECT_EQ(projected.at("stock_movement_id"), applied.at("application").at("effects").at(0).at("movement_id"));
    EXPECT_TRUE(document("STOCK_MOVEMENT", projected.at("stock_movement_id").get<std::string>()));
    EXPECT_EQ(document("INVENTORY_LOT", kLateLot).value().at("physical_on_hand_projection"), "34.000000");

    // Later passes meet the acknowledged command and write nothing more off.
    EXPECT_EQ(errorOf(runTask(runtime.refresh())), "none");
    EXPECT_EQ(working(), "34.000000");
    EXPECT_EQ(branch_->applied().size(), 1u);
}

TEST_F(RuntimeWasteTest, AWasteOneUnitLargerThanItsLotIsReportedOnceAndNeverWrittenOff) {
    MainRuntime& runtime = attachRuntime();
    waste_->waste(kWaste, kCommand, lateLot(), "40.000001");

    for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(errorOf(runTask(runtime.refresh())), "none") << pass;
    EXPECT_EQ(working(), "40.000000");
    EXPECT_TRUE(branch_->applied().empty());
    EXPECT_TRUE(runTask(storage().outbox()).empty());
    EXPECT_EQ(waste_->commandOf(kCommand).at("state"), "FAILED");

    const std::string key = kCommand + "/1/0";
    const Json failure = document("WASTE_VERIFIED_LOCAL_FAILURE", key).value();
    EXPECT_EQ(failure.at("available_quantity"), "40.000000");
    EXPECT_EQ(failure.at("requested_quantity"), "40.000001");
    ASSERT_EQ(waste_->reportsOf(kCommand).size(), 1u);
    EXPECT_EQ(waste_->reportsOf(kCommand).front(), failure.at("raw_request"));
    EXPECT_EQ(document("WASTE_LOCAL_FAILURE_RECEIPT", key).value().at("state"), "FAILED");
}

}  // namespace
}  // namespace tovera::test
