/*
 * Sends supplier invoices through MainPurchaseReceiptService on a seeded Main and checks the
 * stored rows, the refusal texts and what a retry gets. The shape() override adds the supplier,
 * batches and purchase order that the payloads refer to. A test builds a payload, changes it where
 * needed and passes it with a request id to receive(), or to refusal(), which turns the outcome
 * into text. The request id ties the attempts together: the same id with the same payload is a
 * retry, and with another payload it is a conflict.
 */
#include "main_runtime/receiving/purchase_receipt_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main_runtime/receiving/receipt_samples.h"
#include "main_runtime/receiving/receiving_fixture.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

// The first number of countedId keeps the kinds of record apart: 0x61 for suppliers, 0x62 and 0x63
// for orders and their line, 0x64 for batches, 0x65 for stocks and 0x66 for recalls.
const std::string kSupplier = countedId(0x61, 1);
const std::string kForeignSupplier = countedId(0x61, 2);
const std::string kOrder = countedId(0x62, 1);
const std::string kDraftOrder = countedId(0x62, 2);
const std::string kOrderLine = countedId(0x63, 1);
const std::string kNewBatch = countedId(0x64, 1);
const std::string kNoNumberBatch = countedId(0x64, 2);
const std::string kNewStock = countedId(0x65, 1);
const std::string kOtherNewStock = countedId(0x65, 2);
const std::string kCentralNoNumberBatch = countedId(0x64, 3);
const std::string kRecallRoot = countedId(0x66, 1);
const std::string kLaterRecall = countedId(0x66, 2);

using namespace receipt_samples;
// A Main receiving supplier invoices: the seeded catalogue with numbered
// batches, an active supplier and one of another pharmacy, a sent purchase
// order for 100 tablets of which 40 are received, and an own product without
// batch numbers whose stock without a number lives in its server batch (the
// central product has such a batch too, though it has batch numbers).
class PurchaseReceiptTest : public ReceivingTest {
protected:
    void SetUp() override {
        ReceivingTest::SetUp();
        // Built after the base SetUp, which provides the storage, the execution helpers and the
        // days used here. The id source counts up from 1 under 0x99, so ids made by the service
        // cannot be mistaken for those a payload supplies.
        service_ = std::make_unique<MainPurchaseReceiptService>(
            *storage_, [this] { return countedId(0x99, ++ids_); }, receiptTimeCheck(*executions_, *days_),
            executions_->leaseVerifier());
    }

    void shape(SaleCatalogueRecords& catalogue) override {
        const std::string& pharmacy = sample::kPharmacyId;
        // Lines that name these batches must repeat these numbers exactly; another number for the
        // same batch is refused.
        catalogue.record("catalog.manufacturing_batches", kCentralBatch)["batch_number"] = "LOT-1";
        catalogue.record("catalog.manufacturing_batches", kOwnBatch)["batch_number"] = "OWN-1";
        catalogue.record("catalog.pharmacy_products", kOwnProduct)["local_has_batch_numbers"] = false;
        // A null batch_number together with no_batch_number marks the batch that holds stock
        // without a number.
        catalogue.kinds["catalog.manufacturing_batches"].push_back(
            {{"id", kNoNumberBatch}, {"product_id", nullptr}, {"pharmacy_product_id", kOwnProduct},
             {"local_pharmacy_id", pharmacy}, {"catalog_scope", "PHARMACY"}, {"batch_number", nullptr},
             {"no_batch_number", true}});
        // With this batch in place, the refusal for a central line without a number comes from the
        // product having batch numbers and not from a missing batch.
        catalogue.kinds["catalog.manufacturing_batches"].push_back(
            {{"id", kCentralNoNumberBatch}, {"product_id", kCentralProduct}, {"pharmacy_product_id", nullptr},
             {"local_pharmacy_id", nullptr}, {"catalog_scope", "CENTRAL"}, {"batch_number", nullptr},
             {"no_batch_number", true}});
        catalogue.kinds["inventory.suppliers"] = {
            {{"id", kSupplier}, {"pharmacy_id", pharmacy}, {"status", "ACTIVE"}},
            {{"id", kForeignSupplier}, {"pharmacy_id", sample::kOther}, {"status", "ACTIVE"}}};
        // A receipt that came with the installed data, so that its number is taken before any
        // local receipt exists.
        catalogue.kinds["inventory.purchase_receipts"] = {
            {{"id", countedId(0x6f, 1)}, {"receipt_number", "INV-INSTALLED"}}};
        const auto order = [&](const std::string& id, const char* status) {
            return Json{{"id", id}, {"pharmacy_id", pharmacy}, {"receiving_branch_id", sample::kBranchId},
                        {"supplier_id", kSupplier}, {"status", status}};
        };
        catalogue.kinds["inventory.purchase_orders"] = {order(kOrder, "SENT"), order(kDraftOrder, "DRAFT")};
        // 100 ordered less 40 received leaves room for 60 tablets, which the cases about the
        // order's limit work against.
        catalogue.kinds["inventory.purchase_order_lines"] = {
            {{"id", kOrderLine}, {"purchase_order_id", kOrder}, {"product_id", kCentralProduct},
             {"pharmacy_product_id", nullptr}, {"local_pharmacy_id", nullptr}, {"packaging_unit_id", kBox},
             {"ordered_base_quantity", "100.000000"}, {"received_base_quantity_projection", "40.000000"}}};
    }

    // Fixes the supplier and the day opening, so a test varies only the receipt's number and its
    // lines.
    static Json payloadObject(unsigned receipt, const std::vector<Json>& lines) {
        return purchasePayload(receipt, lines, kSupplier, kOpening);
    }

    // The recall goes in as a replica row, as if it had arrived from the server, and is active
    // from effectiveAt.
    void addRecall(const std::string& id, const std::string& batch, const std::string& effectiveAt) {
        addReplicaRow(kCheckpoint, "inventory.batch_recalls",
                      Json{{"id", id}, {"manufacturing_batch_id", batch}, {"pharmacy_id", scope().pharmacyId()},
                           {"status", "ACTIVE"}, {"issuance_kind", "HUMAN"}, {"effective_at", effectiveAt}});
    }

    // Puts all lines of the payload on one order line. The payload is taken by value, so the
    // caller's copy stays without an order.
    static Json onOrder(Json payload, const std::string& order = kOrder, const std::string& line = kOrderLine) {
        payload["receipt"]["purchase_order_id"] = order;
        for (Json& entry : payload["lines"]) entry["purchase_order_line_id"] = line;
        return payload;
    }

    StoredLocalResult receive(const Json& payload, const std::string& requestId, const std::string& schema = "4") {
        // The context is taken anew on each call, so a test that moves clock_ sends the same
        // payload in a different context.
        return runTask(service_->receive(context(), PurchaseReceiptPayload(payload, schema), requestId));
    }

    // The refusal's text (its type when it has none), or "accepted".
    std::string refusal(const Json& payload, const std::string& requestId, const std::string& schema = "4") {
        // Only a ToveraFailure becomes text. Any other exception passes through and fails the
        // test.
        try {
            receive(payload, requestId, schema);
        } catch (const ToveraFailure& failure) {
            return failure.message().empty() ? failure.typeName() : failure.message();
        }
        return "accepted";
    }

    // Declared before service_, so it outlives the id source that counts it up.
    int ids_ = 0;
    std::unique_ptr<MainPurchaseReceiptService> service_;
};

TEST_F(PurchaseReceiptTest, AReceiptWritesItsRowsEffectsAndDocumentsAndARetryReturnsIt) {
    // The later recall is stored first, so taking the first stored one would pick the wrong root:
    // the companion must name the recall with the earlier effective date.
    addRecall(kLaterRecall, kOwnBatch, "2025-02-01T00:00:00Z");
    addRecall(kRecallRoot, kOwnBatch, "2025-01-01T00:00:00Z");
    Json own = purchaseLine(2, ownJar());
    own["recall_companion"] = recallCompanion(1, kRecallRoot, "3");
    const Json payload = payloadObject(1, {purchaseLine(1, {}), own});
    const StoredLocalResult first = receive(payload, countedId(0x3, 1));

    const Json result = parseJsonText(first.resultJson());
    EXPECT_EQ(first.envelope().operation().operationType(), "PURCHASE_RECEIPT");
    EXPECT_EQ(result["operation_id"], first.envelope().id());
    EXPECT_EQ(result["operation_id"], scalar("SELECT operation_id FROM local_receipt_intents"));
    EXPECT_EQ(result["lot_ids"], Json::array({countedId(0x68, 1), countedId(0x68, 2)}));
    // The movements of the lines come first, in line order, and the movement of the recall
    // companion follows them.
    EXPECT_EQ(result["movement_ids"], Json::array({countedId(0x69, 1), countedId(0x69, 2), countedId(0x6d, 1)}));
    EXPECT_EQ(result["initialized_products"], Json::array());
    EXPECT_EQ(result["business_day_opening_id"], kOpening);
    EXPECT_EQ(result["local_state"], "COMMITTED_PENDING_UPLOAD");
    // The kept document is the result plus two fields, the payload text and the confirmation time.
    // With these removed, the rest must match the result text character for character.
    Json kept = *document("MAIN_LOCAL_RECEIPT", countedId(0x6e, 1));
    EXPECT_EQ(kept["raw_payload"], PurchaseReceiptPayload(payload, "4").storedText());
    // The context's 10:00:00Z, written at the pharmacy's offset of two hours.
    EXPECT_EQ(kept["confirmed_at"], "2025-03-01T12:00:00+02:00");
    kept.erase("raw_payload");
    kept.erase("confirmed_at");
    EXPECT_EQ(WireJson::javascript(kept), first.resultJson());

    // Existing batches and stocks are written as provisional rows too; the recalled jar starts in quarantine.
    EXPECT_EQ(receiptMetadata("catalog.manufacturing_batches", kCentralBatch)["batch_number"], "LOT-1");
    EXPECT_EQ(receiptMetadata("inventory.branch_batch_stocks", kOwnStock)["box_selling_price"], "1.0000");
    const Json jar = receiptMetadata("inventory.inventory_lots", countedId(0x68, 2));
    // All three received jars are in quarantine from the start.
    EXPECT_EQ(jar["quarantine_projection"], "3.000000");
    EXPECT_EQ(jar["unit_acquisition_cost"], "2.5000");
    EXPECT_EQ(receiptMetadata("inventory.inventory_lots", countedId(0x68, 1))["received_quantity"], "40.000000");
    // A receipt movement adds its full quantity, while the recall movement has a delta of zero: it
    // moves jars into quarantine and changes no total.
    EXPECT_EQ(scalar("SELECT delta FROM local_effects WHERE effect_id='" + countedId(0x69, 1) + "'"), "40.000000");
    EXPECT_EQ(scalar("SELECT delta FROM local_effects WHERE effect_id='" + countedId(0x6d, 1) + "'"), "0.000000");
    const Json recall = *document("MAIN_LOCAL_RECEIPT_RECALL", countedId(0x6b, 1));
    EXPECT_EQ(recall["trigger_movement_id"], countedId(0x69, 2));
    EXPECT_EQ(recall["operation_id"], first.envelope().id());

    // The authority would now refuse the receipt as already existing: the stored result answers.
    EXPECT_EQ(receive(payload, countedId(0x3, 1)).resultJson(), first.resultJson());
    // One changed field under a used request id is a conflict, not a new receipt.
    Json changed = payload;
    changed["receipt"]["receipt_number"] = "INV-9";
    EXPECT_EQ(refusal(changed, countedId(0x3, 1)), "RequestIntentConflict");
    // The payload is unchanged here, but the context is one second later, and that alone makes it
    // a conflict. A retry has to run with the context of the first attempt.
    clock_->set("2025-03-01T10:00:01Z");
    EXPECT_EQ(refusal(payload, countedId(0x3, 1)), "RequestIntentConflict");
    // Neither the retry nor the two conflicts added anything to upload.
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 1);
}

TEST_F(PurchaseReceiptTest, AFailedReceiptKeepsItsIntentForTheRetry) {
    const std::string lateSupplier = countedId(0x61, 3);
    Json payload = payloadObject(1, {purchaseLine(1, {})});
    payload["receipt"]["supplier_id"] = lateSupplier;
    // The supplier is not on the Main yet, so the receipt fails after its intent has been written.
    EXPECT_EQ(refusal(payload, countedId(0x3, 1)), "One authoritative inventory.suppliers record required");
    // The intent outlives the failure and already fixes the operation id, although nothing is in
    // the outbox.
    const auto frozen = scalar("SELECT operation_id FROM local_receipt_intents");
    ASSERT_TRUE(frozen);
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 0);

    // This payload would be fine under another id, but the request id stays bound to the payload
    // that failed.
    EXPECT_EQ(refusal(payloadObject(1, {purchaseLine(1, {})}), countedId(0x3, 1)), "RequestIntentConflict");
    addReplicaRow(kCheckpoint, "inventory.suppliers",
                  Json{{"id", lateSupplier}, {"pharmacy_id", scope().pharmacyId()}, {"status", "ACTIVE"}});
    // Once the supplier has arrived, the retry succeeds under the operation id from the failed
    // attempt.
    EXPECT_EQ(receive(payload, countedId(0x3, 1)).envelope().id(), *frozen);
    EXPECT_EQ(formatRefusal([&] { receive(payload, "request-1"); }), "Expected UUID id");
    // The 0xa gives the id a letter; digits alone would read the same in capitals and the check
    // would not trigger.
    EXPECT_EQ(formatRefusal([&] { receive(payload, upperAscii(countedId(0xa, 2))); }),
              "Receipt protocol requires lowercase UUID");
}

TEST_F(PurchaseReceiptTest, RefusalsOfTheContextTheIdentityAndTheLines) {
    // The recall stays active for all cases, so a line on kOwnBatch also needs a companion to get
    // past the recall check.
    addRecall(kRecallRoot, kOwnBatch, "2025-01-01T00:00:00Z");
    // The shape sets what PurchaseLine can express, and the change then edits the finished JSON
    // for the other fields.
    const auto line = [](PurchaseLine shape, const std::function<void(Json&)>& change = {}) {
        Json made = purchaseLine(1, shape);
        if (change) change(made);
        return made;
    };
    const auto recalledOwn = [&](const std::string& origin) {
        return line(ownJar(), [&](Json& l) { l["recall_companion"] = recallCompanion(1, origin, "3"); });
    };
    // A jar without a number in the server batch. It is valid as it stands and is accepted as the
    // last case; an earlier case moves it to a new batch to have it refused.
    PurchaseLine noNumber = ownJar();
    noNumber.batch = kNoNumberBatch;
    noNumber.batchNumber = nullptr;
    noNumber.stock = kNewStock;
    PurchaseLine newBatch{.batch = kNewBatch, .batchNumber = "LOT-2", .stock = kNewStock};
    // Each change receives a fresh valid payload and returns it altered; fault names the case when
    // a comparison fails.
    struct Case {
        std::string fault;
        std::function<Json(Json payload)> change;
        std::string expected;
    };
    // Replaces the payload's lines altogether. The inner lambda keeps its own copy, because it
    // runs later from the table.
    const auto lines = [](std::vector<Json> made) {
        return [made](Json payload) {
            payload["lines"] = made;
            return payload;
        };
    };
    const std::vector<Case> cases{
        {"confirmed a microsecond off",
         [](Json p) {
             // The context stands at 10:00:00Z, so one microsecond is enough to be refused.
             // received_at lies an hour earlier, so it is not later than the confirmation.
             p["receipt"]["confirmed_at"] = "2025-03-01T10:00:00.000001Z";
             p["receipt"]["received_at"] = "2025-03-01T09:00:00Z";
             return p;
         },
         "Main receipt requires the current owned execution context"},
        {"another business date", [](Json p) { p["business_date"] = "2025-02-28"; return p; },
         "Main receipt requires the current owned execution context"},
        {"a lot received later", lines({line({}, [](Json& l) { l["lot_received_at"] = "2025-03-01T10:00:00.000001Z"; })}),
         "Future receipt evidence is not allowed"},
        {"before the day opened", lines({line({}, [](Json& l) { l["movement_occurred_at"] = "2025-03-01T05:00:00Z"; })}),
         "No recorded day interval for business execution"},
        {"unknown supplier", [](Json p) { p["receipt"]["supplier_id"] = countedId(0x61, 9); return p; },
         "One authoritative inventory.suppliers record required"},
        {"installed receipt number", [](Json p) { p["receipt"]["receipt_number"] = "INV-INSTALLED"; return p; },
         "Installed receipt identity/number already exists"},
        {"product not adopted", lines({line({.product = countedId(0xc, 9)})}),
         "One active actual adoption/local product required"},
        {"conversion differs", lines({line({.quantity = "4", .base = "40", .factor = "10"})}),
         "Receipt packaging ancestry/conversion differs"},
        {"unit of another product", lines({line({.unit = kOwnUnit, .quantity = "2", .base = "6", .factor = "3"})}),
         "Receipt packaging ancestry/conversion differs"},
        {"batch number differs", lines({line({.batchNumber = "LOT-2"})}), "Original batch identity/number differs"},
        {"batch of another product", lines({line({.batch = kOwnBatch, .batchNumber = "OWN-1"})}),
         "Original batch identity/number differs"},
        {"no number in a new batch", lines({line([&] { PurchaseLine s = noNumber; s.batch = kNewBatch; return s; }())}),
         "Stock without a batch number needs the server batch"},
        {"no number for a numbered product",
         lines({line({.batch = kCentralNoNumberBatch, .batchNumber = nullptr, .stock = kNewStock})}),
         "This product has batch numbers, so its stock needs a batch number"},
        {"no expiry",
         lines({line({}, [](Json& l) {
             // Both dates are cleared and the precision is set to NONE, so the line agrees with
             // itself and the product's need for an expiry date is what refuses it.
             l["effective_expiry_date"] = l["original_expiry_value"] = nullptr;
             l["expiry_precision"] = "NONE";
         })}),
         "This product expires, so its stock needs an expiry date"},
        {"number taken by another batch", lines({line({.batch = kNewBatch, .batchNumber = "LOT-1", .stock = kNewStock})}),
         "Batch identity collision; no replacement UUID allowed"},
        {"another stock for the batch", lines({line({.stock = kNewStock})}), "Batch stock identity or branch differs"},
        {"one new batch in two stocks",
         lines({line(newBatch), [&] {
                    // Neither the batch nor the stocks exist yet: the first line ties kNewBatch to
                    // kNewStock, and the second line of the same payload is checked against that.
                    Json second = purchaseLine(2, newBatch);
                    second["branch_batch_stock_id"] = kOtherNewStock;
                    return second;
                }()}),
         "Batch stock identity or branch differs"},
        {"stock of another batch", lines({line({.batch = kNewBatch, .batchNumber = "LOT-2", .stock = kOwnStock})}),
         "Stock UUID already belongs to another batch"},
        {"reused lot", lines({line({}, [](Json& l) { l["inventory_lot_id"] = kEarlyLot; })}),
         "Every receipt requires a new supplied lot identity"},
        {"price on an existing stock", lines({line({}, [](Json& l) { l["box_selling_price"] = "9"; })}),
         "A receipt line price is only for a new batch"},
        {"recalled batch without companion", lines({line(ownJar())}), "Original active Recall root/companion required"},
        {"companion of another recall", lines({recalledOwn(kLaterRecall)}), "Original active Recall root/companion required"},
        {"companion without a recall",
         lines({line({}, [](Json& l) { l["recall_companion"] = recallCompanion(1, kRecallRoot, "40"); })}),
         "Original active Recall root/companion required"},
        {"manifest for an established product",
         [&](Json p) {
             // The line has the right companion, so the manifest is the one thing wrong: the
             // product was established before.
             p["lines"] = Json::array({recalledOwn(kRecallRoot)});
             p["initialization_manifest"] = ownManifest(p["lines"], "3");
             return p;
         },
         "Already initialized receipt cannot re-establish the item"},
        {"order not sent", [](Json p) { return onOrder(p, kDraftOrder); },
         "Confirmed eligible scoped purchase order required"},
        {"unknown order line", [](Json p) { return onOrder(p, kOrder, countedId(0x63, 9)); },
         "One authoritative inventory.purchase_order_lines record required"},
        {"order line of another unit",
         [&](Json p) {
             // 40 tablets are within the 60 still open, so the refusal comes from the unit: the
             // order line is in kBox and this line in kTablet.
             p["lines"] = Json::array({line({.unit = kTablet, .quantity = "40", .base = "40", .factor = "1"})});
             return onOrder(p);
         },
         "PO source line product/packaging differs"},
        {"beyond the order", [&](Json p) {
             // 3.05 boxes of 20 are 61 tablets, one more than the 60 left on the order line.
             p["lines"] = Json::array({line({.quantity = "3.05", .base = "61"})});
             return onOrder(p);
         },
         "Receipt exceeds cumulative confirmed/pending PO cap"},
        {"the server batch of a product without numbers", lines({line(noNumber)}), "accepted"},
    };
    // Each case gets its own receipt number and request id, so no refusal comes from a clash with
    // an earlier case. The accepted case stands last because it uses up kNewStock, which other
    // cases offer as a new stock.
    unsigned n = 10;
    for (const Case& c : cases) {
        const Json payload = c.change(payloadObject(n, {purchaseLine(1, {})}));
        EXPECT_EQ(refusal(payload, countedId(0x3, n)), c.expected) << c.fault;
        ++n;
    }
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 1);
    // Refused receipts leave their intents behind too, so there are as many intents as cases but a
    // single entry in the outbox.
    EXPECT_EQ(count("SELECT count(*) FROM local_receipt_intents"), static_cast<std::int64_t>(cases.size()));
}

TEST_F(PurchaseReceiptTest, AReceiptNumberBelongsToOneLocalReceiptExactly) {
    ASSERT_EQ(refusal(payloadObject(1, {purchaseLine(1, {})}), countedId(0x3, 1)), "accepted");
    // The receipt of the first call again, under a new request id and with another line: the
    // receipt's own id is what clashes.
    EXPECT_EQ(refusal(payloadObject(1, {purchaseLine(2, {})}), countedId(0x3, 2)), "Receipt identity already exists");
    // Receipt 2 with fresh line ids, so the number taken from receipt 1 is the only clash.
    Json sameNumber = payloadObject(2, {purchaseLine(3, {})});
    sameNumber["receipt"]["receipt_number"] = "INV-1";
    EXPECT_EQ(refusal(sameNumber, countedId(0x3, 3)), "Receipt number already has an original owner");
    // Numbers are compared with their case, so "inv-1" is free. The refusal before it did not
    // claim the identity of receipt 2, which can still be used.
    sameNumber["receipt"]["receipt_number"] = "inv-1";
    EXPECT_EQ(refusal(sameNumber, countedId(0x3, 4)), "accepted");
}

TEST_F(PurchaseReceiptTest, TwoLinesOfAFirstTimeProductEstablishItOnceFromItsManifest) {
    // Removes the record that established the own product, so its next receipt counts as its
    // first.
    exec("DELETE FROM local_replica_rows WHERE kind='inventory.item_initializations' AND "
         "json_extract(raw_json,'$.pharmacy_product_id')='" + kOwnProduct + "'");
    // A new batch also steps around the existing one, so nothing but the missing initialization
    // can stop these lines.
    PurchaseLine jar = ownJar();
    jar.batch = kNewBatch;
    jar.batchNumber = "OWN-2";
    jar.stock = kNewStock;
    const std::vector<Json> lines{purchaseLine(1, jar), purchaseLine(2, jar)};
    EXPECT_EQ(refusal(payloadObject(1, lines), countedId(0x3, 1)),
              "First purchase stock requires exact schema4 initialization");
    // The older schema does not get round the need for a manifest.
    EXPECT_EQ(refusal(payloadObject(2, lines), countedId(0x3, 2), "3"),
              "First purchase stock requires exact schema4 initialization");
    Json priced = payloadObject(3, {lines[0]});
    // The batch is new, and still a price on the line is refused, because the receipt carries a
    // manifest that establishes the product.
    priced["lines"][0]["box_selling_price"] = "13";
    priced["initialization_manifest"] = ownManifest(priced["lines"], "3");
    EXPECT_EQ(refusal(priced, countedId(0x3, 3)), "A receipt line price is only for a new batch");

    Json payload = payloadObject(4, lines);
    // The manifest covers both lines together: two lines of 3 jars make 6.
    payload["initialization_manifest"] = ownManifest(lines, "6");
    const StoredLocalResult stored = receive(payload, countedId(0x3, 4));
    // Listed once, although two lines bring the product in.
    EXPECT_EQ(parseJsonText(stored.resultJson())["initialized_products"], Json::array({kOwnProduct}));
    EXPECT_EQ(count("SELECT count(*) FROM local_initialization_items"), 1);
    const Json stock = receiptMetadata("inventory.branch_batch_stocks", kNewStock);
    EXPECT_EQ(stock["box_selling_price"], "12.5000");
    // The provisional stock row starts at zero; what was received is held as effects, as the first
    // test reads from local_effects.
    EXPECT_EQ(stock["physical_on_hand_projection"], "0.000000");
    const Json batch = receiptMetadata("catalog.manufacturing_batches", kNewBatch);
    // The whole row is compared, so an extra or missing field fails too. An own product fills
    // pharmacy_product_id and leaves product_id null, under the scope PHARMACY.
    EXPECT_EQ(batch, (Json{{"id", kNewBatch}, {"product_id", nullptr}, {"pharmacy_product_id", kOwnProduct},
                           {"local_pharmacy_id", scope().pharmacyId()}, {"catalog_scope", "PHARMACY"},
                           {"batch_number", "OWN-2"}, {"status", "ACTIVE"}, {"created_source", "SCAN"}}));
}

TEST_F(PurchaseReceiptTest, TheOrderCapCountsCommittedReceiptsUntilTheyAreIncorporated) {
    const auto onLine = [](unsigned n, const std::string& quantity, const std::string& base) {
        return onOrder(payloadObject(n, {purchaseLine(n, {.quantity = quantity, .base = base})}));
    };
    // The 40 already received and these 40 make 80 of the 100 ordered.
    ASSERT_EQ(refusal(onLine(1, "2", "40"), countedId(0x3, 1)), "accepted");
    // 80 and 24 would make 104, so this is refused and takes no share of the order.
    EXPECT_EQ(refusal(onLine(2, "1.2", "24"), countedId(0x3, 2)), "Receipt exceeds cumulative confirmed/pending PO cap");
    // 80 and 20 make exactly 100, which is still allowed.
    ASSERT_EQ(refusal(onLine(3, "1", "20"), countedId(0x3, 3)), "accepted");
    // Once the checkpoint incorporates both, they count only through the order line's projection.
    exec("UPDATE main_metadata SET incorporated_sequence='2' WHERE id=1");
    // Both committed receipts are covered by sequence 2 and no longer count as pending. The
    // projection still reads 40 here, so 40 and 24 make 64 and the quantity refused before now
    // fits.
    EXPECT_EQ(refusal(onLine(4, "1.2", "24"), countedId(0x3, 4)), "accepted");
}

}  // namespace
}  // namespace tovera::test
