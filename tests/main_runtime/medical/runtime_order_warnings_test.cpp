// Order warnings through a running Main: its medical data and display document
// come from the fake service, its order from its own counter backend.

#include <gtest/gtest.h>

#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "support/fake_medical_service.h"
#include "support/fake_product_service.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// A second central medicine sold by the box, with its stock and a lot.
const std::string kSecondMedicine = countedId(0xc, 31);
const std::string kSecondAdoption = countedId(0xd, 31);
const std::string kSecondBatch = countedId(0xe, 31);
const std::string kSecondBox = countedId(0xb, 31);
const std::string kSecondStock = countedId(0xa, 31);
const std::string kSecondLot = countedId(9, 31);

// Builds the whole chain a sale needs: central product, adoption, batch, box, stock and lot. Each
// row names the one it hangs on, so a wrong id in one place breaks the medicine as a whole. The
// stock initialization is keyed by the adoption, not by the central product.
SeededMainDatabase withSecondMedicine() {
    SeededMainDatabase seed;
    seed.change([](SaleCatalogueRecords& records) {
            records.kinds["catalog.central_products"].push_back(
                {{"id", kSecondMedicine}, {"status", "ACTIVE"}, {"category", "MEDICINE"}, {"canonical_name", "Aspro"}});
            // Copied by value, so the edits below leave the first adoption as it is and the
            // push_back into the same list cannot invalidate it.
            Json adoption = records.record("catalog.pharmacy_products", kAdoption);
            adoption["id"] = kSecondAdoption;
            adoption["product_id"] = kSecondMedicine;
            records.kinds["catalog.pharmacy_products"].push_back(adoption);
            Json batch = SaleCatalogueRecords::centralBatch(kSecondBatch);
            batch["product_id"] = kSecondMedicine;
            records.kinds["catalog.manufacturing_batches"].push_back(batch);
            Json box = SaleCatalogueRecords::centralUnit(kSecondBox, "BOX", "1", true);
            box["product_id"] = kSecondMedicine;
            records.kinds["catalog.packaging_units"].push_back(box);
            records.kinds["inventory.branch_batch_stocks"].push_back(
                SaleCatalogueRecords::stock(kSecondStock, kSecondBatch, "20.0000"));
            records.kinds["inventory.item_initializations"].push_back(
                SaleCatalogueRecords::initialization(kSecondAdoption, 31));
        })
        .with("inventory.inventory_lots", SeededMainDatabase::lot(kSecondLot, kSecondStock, "2027-06-30", "10.000000"));
    return seed;
}

class RuntimeOrderWarningsTest : public CounterRuntimeTest {
protected:
    // Hands the extended seed to the base fixture in place of calling its SetUp without arguments.
    void SetUp() override { CounterRuntimeTest::SetUp(withSecondMedicine()); }
    void TearDown() override {
        // Both fakes were built on cloud_, which belongs to the base fixture, so they are released
        // before the base is torn down.
        medical_.reset();
        product_.reset();
        CounterRuntimeTest::TearDown();
    }

    std::unique_ptr<FakeProductService> product_;
    std::unique_ptr<FakeMedicalService> medical_;
};

TEST_F(RuntimeOrderWarningsTest, TwoInteractingMedicinesWarnOnceEveryPartIsHeld) {
    MainRuntime& runtime = open();
    product_ = std::make_unique<FakeProductService>(cloud_, scope(), activeLogin().token());
    // A copy of the fixture's display document with warnings switched on; the Main learns of the
    // switch through refreshDisplay().
    Json display = display_;
    display["interaction_warnings_enabled"] = true;
    product_->display(display);
    medical_ = std::make_unique<FakeMedicalService>(cloud_, activeLogin().token());
    // Kept once both fakes are in place and before the override below, so that the full service
    // can be put back later in the test.
    const FakeCloud::Handler medicalHandler = cloud_.handler();
    // The Main's first download lacks the interactions, which the service lists but no longer holds.
    for (MedicalPartBody& body : sevenMedicalParts(kCentralProduct, kSecondMedicine)) {
        medical_->offer(std::move(body), "v1");
    }
    const auto served = [](const RecordedRequest& request) -> std::optional<FakeAnswer> {
        // Matches just the request for the body of this part. The manifest itself still passes
        // through, so the Main sees the part listed and then fails to fetch it.
        if (request.path() == std::string(FakeMedicalService::kManifest) + "/INTERACTIONS") {
            return FakeAnswer::problem(404, "NOT_FOUND", "No such part");
        }
        // No value means "not handled here", and the wrapper passes the request on.
        return std::nullopt;
    };
    // The current handler is captured while the argument is being built, before it is replaced.
    // Looking it up at request time would find this wrapper and call it without end.
    cloud_.handleWith([served, next = cloud_.handler()](const RecordedRequest& request) {
        std::optional<FakeAnswer> answer = served(request);
        return answer ? answer : next(request);
    });
    // Must come before the warnings are asked for: with the switch off, an order gives neither
    // warnings nor a request for medical data.
    runTask(runtime.refreshDisplay());
    const MedicalRefreshResult first = runTask(runtime.refreshMedical());
    // Six of the seven parts are applied although one fails, so a failed part does not undo the
    // others.
    EXPECT_EQ(first.applied.size(), 6u);
    ASSERT_EQ(first.failed.size(), 1u);
    EXPECT_EQ(first.failed[0].first, "INTERACTIONS");

    MainCounterBackend backend(counterServices(runtime));
    const CounterCartLine second{kSecondStock, kSecondBox, "1", "0", std::nullopt};
    // The order has two lines, the seeded central medicine and then the second one. It is executed
    // before the warnings are read, since they are asked for by order id.
    const CounterAction opened = runTask(backend.prepare(openSale(nextAction(), {box(kCentralStock), second})));
    runTask(backend.execute(opened));
    const OrderWarnings missing = runTask(backend.warningsFor(opened.orderId()));
    // With both medicines known but the interactions missing, the empty list comes with the flag,
    // so it does not read as "no interaction".
    EXPECT_TRUE(missing.warnings.empty());
    EXPECT_TRUE(missing.needMedicalData);

    cloud_.handleWith(medicalHandler);
    const MedicalRefreshResult completed = runTask(runtime.refreshMedical());
    // The second refresh applies only the part that failed before; the six others still have the
    // version already held and count as unchanged.
    EXPECT_EQ(completed.applied, std::vector<std::string>{"INTERACTIONS"});
    EXPECT_EQ(completed.unchanged.size(), 6u);

    // The same order is asked about again without being touched, so the warning comes from the
    // data held now and not from an answer stored with the order.
    const OrderWarnings warned = runTask(backend.warningsFor(opened.orderId()));
    EXPECT_FALSE(warned.needMedicalData);
    ASSERT_EQ(warned.warnings.size(), 1u);
    const InteractionWarning& bleeding = warned.warnings[0];
    EXPECT_EQ(bleeding.effectEn(), "Risk of bleeding");
    EXPECT_EQ(bleeding.severity(), "AVOID");
    // The medicines stand in the order of the sale's lines.
    EXPECT_EQ(bleeding.products(), (std::vector<std::string>{kCentralProduct, kSecondMedicine}));
    // Reading the order gives a view that carries the same result, so a reader of the view needs
    // no separate call for the warnings.
    const CounterView view = runTask(backend.read(opened.orderId()));
    EXPECT_EQ(view.warnings.size(), 1u);
    EXPECT_FALSE(view.warningsNeedMedicalData);
}

}  // namespace
}  // namespace tovera::test
