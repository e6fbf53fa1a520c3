/*
 * Checks how the receiving backend reads its view from the local store and how it turns a typed
 * draft into an action to carry out. The runtime tests go through backend(): read() gives the
 * view, prepare() checks a draft and builds the action under a given id, and receive() carries it
 * out. Display changes and receipts alter the store between reads, and the next read has to show
 * them. MainReceivingBackendTest starts with its own product already set up, while
 * FirstReceiptTest removes that record so that the rules for a first receipt apply. The last two
 * tests need no runtime and call static functions on records built in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "features/receiving/receiving_catalogue_lists.h"
#include "features/receiving/receiving_fixture.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/bundle_receipt.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

class MainReceivingBackendTest : public PurchaseReceivingTest {
protected:
    // Makes a new object on each call. Whatever one read reuses from the read before it must
    // therefore be held outside this object.
    MainReceivingBackend backend() { return MainReceivingBackend(*runtime_); }
    // Uses the fixed action id 900. A test that prepares a second action passes another id, as two
    // actions under one id would not be told apart.
    ReceivingAction prepared(const ReceivingDraft& draft) { return runTask(backend().prepare(testUuid(900), draft)); }
    // Gives the refusal's text, or "none" when prepare goes through, so that an unexpected success
    // shows up as a text that differs from the expected one.
    std::string prepareFailure(const ReceivingDraft& draft, const std::string& actionId = testUuid(900)) {
        try {
            runTask(backend().prepare(actionId, draft));
        } catch (...) {
            return messageOf(std::current_exception());
        }
        return "none";
    }
    // The result may refer into the view, so the view has to outlive it. A missing id throws,
    // which ends the test with that id in the message.
    const Json& productOf(const ReceivingView& view, const std::string& id) {
        for (const Json& product : view.products) {
            if (product.at("id") == id) return product;
        }
        throw std::out_of_range(id);
    }
    // Puts both lists into one text, so a single comparison covers the fields and the order of the
    // rows.
    static std::string catalogueListsOf(const ReceivingRows& products, const ReceivingRows& units) {
        return Json{{"products", Json(products.toVector())}, {"units", Json(units.toVector())}}.dump();
    }

    // One change to the store, with the words a failed check prints for it.
    struct Move {
        const char* what;
        std::function<void()> make;
    };

    // After each move the view, whose lists build on those of the read before
    // it, shows what lists built afresh show, and differs from the view before.
    void expectListsAsBuiltAfresh(const std::vector<Move>& moves) {
        MainStorage& storage = runtime_->services().storage();
        const auto afresh = [&] {
            // The snapshot and the rows read through the connection come from one serialized
            // transaction, so no write can fall between them.
            return runTask(storage.serialized([&storage](StorageTransaction& transaction) {
                const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
                // The null stands for having no earlier lists to build on. This makes the result
                // the measure for the lists that were carried over.
                const ReceivingCatalogueLists lists(snapshot, transaction.connection(), storage.scope(), nullptr);
                return catalogueListsOf(lists.products(), lists.units());
            }));
        };
        for (const Move& move : moves) {
            // This read does two jobs: it leaves the lists that the read after the move builds on,
            // and it is the state that the last check compares with.
            const ReceivingView before = runTask(backend().read());
            move.make();
            const ReceivingView after = runTask(backend().read());
            const std::string shown = catalogueListsOf(after.products, after.units);
            EXPECT_EQ(shown, afresh()) << move.what;
            // Without this a move that changed nothing would pass, since both ways of building
            // would agree on the old lists.
            EXPECT_NE(shown, catalogueListsOf(before.products, before.units)) << move.what;
        }
    }

    // Each receipt under an action id of its own.
    void receive(const ReceivingDraft& draft) {
        // The counter goes up first, so the ids run from 951 and stay clear of the 900 and 901
        // used elsewhere. The inner prepare has finished before receive starts.
        runTask(backend().receive(runTask(backend().prepare(testUuid(950 + ++received_), draft))));
    }
    int received_ = 0;

    // Replaces the branch's whole display document. What an earlier call set is gone unless the
    // new document repeats it.
    void putDisplay(const Json& display) {
        const std::string branch = runtime_->services().storage().scope().branchId();
        // The task copies the document and the branch id, so it does not depend on the caller's
        // variables.
        runTask(runtime_->services().storage().serialized([=](StorageTransaction& transaction) {
            LocalDocuments documents(transaction.connection());
            // An existing document is replaced and a first one added. The look-up shares the
            // transaction with the write, so its answer still holds when the write happens.
            if (documents.one("MAIN_BRANCH_DISPLAY", branch)) {
                documents.put("MAIN_BRANCH_DISPLAY", branch, display.dump());
            } else {
                documents.add("MAIN_BRANCH_DISPLAY", branch, display.dump());
            }
        }));
    }
};

TEST_F(MainReceivingBackendTest, TheViewListsActiveSuppliersAndProductsWithWhatReceivingNeedsOfThem) {
    putDisplay({{"removed_packaging_unit_ids", Json::array({kStrip})}});
    const ReceivingView view = runTask(backend().read());
    ASSERT_EQ(view.suppliers.size(), 1u);
    EXPECT_EQ(view.suppliers[0].at("id"), kReceivingSupplier);
    EXPECT_FALSE(view.blocked);
    ASSERT_EQ(view.products.size(), 2u);
    const Json& adopted = productOf(view, kAdoption);
    EXPECT_EQ(adopted.at("name"), "Calmol");
    EXPECT_EQ(adopted.at("initialized"), true);
    EXPECT_EQ(adopted.at("stocked_batches"), Json::array({"LOT-1"}));
    EXPECT_EQ(adopted.at("known_box_price"), "50.0000");
    EXPECT_EQ(adopted.at("has_batch_numbers"), true);
    const Json& own = productOf(view, kOwnProduct);
    EXPECT_EQ(own.at("stocked_batches"), Json::array({""}));
    EXPECT_EQ(own.at("known_box_price"), "1.0000");
    // Collects the removed units over the whole list, so the check also proves that no other unit
    // is marked. A unit without the field counts as in use.
    std::set<std::string> removed;
    for (const Json& unit : view.units) {
        if (unit.value("removed", false)) removed.insert(unit.at("id").get<std::string>());
    }
    EXPECT_EQ(removed, std::set<std::string>{kStrip});
    EXPECT_TRUE(view.receipts.empty());
}

// The lists a view read again shows: the same while nothing moved, and what
// moved as soon as it did, a receipt and a removed unit alike.
TEST_F(MainReceivingBackendTest, AViewReadAgainShowsWhatMovedSinceItsLastRead) {
    // Turns six lists of the view into one text. Equal texts mean equal rows in the same order, so
    // a mere reordering would fail as well.
    const auto lists = [](const ReceivingView& view) {
        Json shown = Json::object();
        shown["products"] = Json(view.products.toVector());
        shown["units"] = Json(view.units.toVector());
        shown["order_lines"] = Json(view.orderLines.toVector());
        shown["receipts"] = view.receipts;
        shown["suppliers"] = view.suppliers;
        shown["orders"] = view.orders;
        return shown.dump();
    };
    const std::string first = lists(runTask(backend().read()));
    // Nothing was written between the two reads, so reusing what the first one built must not
    // change a single row.
    EXPECT_EQ(lists(runTask(backend().read())), first);

    putDisplay({{"removed_packaging_unit_ids", Json::array({kStrip})}});
    const ReceivingView removed = runTask(backend().read());
    EXPECT_NE(lists(removed), first);
    EXPECT_TRUE(std::any_of(removed.units.begin(), removed.units.end(),
                            [](const Json& unit) { return unit.at("id") == kStrip && unit.value("removed", false); }));

    runTask(backend().receive(prepared(invoice({boxes("2")}))));
    const ReceivingView received = runTask(backend().read());
    ASSERT_EQ(received.receipts.size(), 1u);
    // The same check once a receipt is in: the read that took up the change must leave lists that
    // the next read repeats exactly.
    EXPECT_EQ(lists(runTask(backend().read())), lists(received));
}

TEST_F(MainReceivingBackendTest, ListsBuiltOnTheLastReadEqualListsBuiltAfreshAfterEachMove) {
    ReceivingLineDraft newBatch = boxes();
    newBatch.batchNumber = kNewCentralBatchNumber;
    newBatch.boxSellingPrice = "60";
    // Carries no selling price. It is accepted because the first move has already stocked this
    // batch, so the order of the moves matters.
    ReceivingLineDraft sameNewBatch = boxes("3");
    sameNewBatch.batchNumber = kNewCentralBatchNumber;
    ReceivingLineDraft dearer = boxes();
    // A batch number not received before, so this line needs a price of its own.
    dearer.batchNumber = "LOT-10";
    dearer.boxSellingPrice = "70";
    // The moves run on one store, one after another, and each starts from what the earlier ones
    // left. The last shows that lists marked by a removed unit still take in a new batch.
    expectListsAsBuiltAfresh({
        {"a new priced batch of the central product", [&] { receive(invoice({newBatch}, "INV-1")); }},
        {"the new batch received again, with another", [&] { receive(invoice({sameNewBatch, dearer}, "INV-2")); }},
        {"a unit taken out of use",
         [&] { putDisplay({{"removed_packaging_unit_ids", Json::array({kStrip})}}); }},
        {"a newer priced batch after the unit", [&] {
             ReceivingLineDraft newest = dearer;
             newest.batchNumber = "LOT-11";
             newest.boxSellingPrice = "75";
             receive(invoice({newest}, "INV-3"));
         }},
    });
}

TEST_F(MainReceivingBackendTest, AHeldGateBlocksTheViewWithOneLogEntryAndTheReadGoesOn) {
    // Held before the log capture starts, so the single entry counted below comes from the read.
    holdFullSyncGate();
    FailureLogCapture log;
    const ReceivingView view = runTask(backend().read());
    EXPECT_EQ(view.blocked, "MAIN_BLOCKED");
    // The block is reported in the view and not thrown, and the products are still listed beside
    // it.
    EXPECT_EQ(view.products.size(), 2u);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.main_receiving_backend");
}

TEST_F(MainReceivingBackendTest, LinesOfOneBatchShareItsBatchAndStockButEachHasItsOwnLotAndMovement) {
    const ReceivingAction action = prepared(invoice({boxes("2"), boxes("1"), jars(), jars()}));
    const Json envelope = action.toJson();
    EXPECT_EQ(envelope.at("id"), testUuid(900));
    EXPECT_EQ(envelope.at("schema_version"), "6");
    EXPECT_EQ(envelope.at("context").at("day"), "2025-03-01");
    const Json payload = payloadOf(action);
    const Json& lines = payload.at("lines");
    ASSERT_EQ(lines.size(), 4u);
    // Steps through the first line of each pair and compares it with the one after it.
    for (unsigned pair : {0u, 2u}) {
        EXPECT_EQ(lines[pair].at("manufacturing_batch_id"), lines[pair + 1].at("manufacturing_batch_id"));
        EXPECT_EQ(lines[pair].at("branch_batch_stock_id"), lines[pair + 1].at("branch_batch_stock_id"));
    }
    // The stock already held for the batch is used again, so a receipt adds to it and opens no
    // second stock for the same batch.
    EXPECT_EQ(lines[0].at("branch_batch_stock_id"), kCentralStock);
    EXPECT_EQ(lines[2].at("manufacturing_batch_id"), kOwnBatch);
    EXPECT_EQ(lines[2].at("branch_batch_stock_id"), kOwnStock);
    std::set<std::string> own;
    for (const Json& line : lines) {
        for (const char* key : {"id", "inventory_lot_id", "receipt_in_movement_id", "movement_correlation_id"}) {
            own.insert(line.at(key).get<std::string>());
        }
    }
    // Four lines with four ids each make 16 different values. One id shared between two lines, or
    // between two fields of a line, would bring the count down to 15.
    EXPECT_EQ(own.size(), 16u);
    // A set-up product receiving a batch already stocked here needs no price.
    EXPECT_FALSE(lines[0].contains("box_selling_price"));
    EXPECT_FALSE(payload.contains("initialization_manifest"));
    EXPECT_EQ(lines[0].at("product_ref"), Json({{"kind", "CENTRAL"}, {"id", kCentralProduct}}));
    EXPECT_EQ(lines[2].at("product_ref"), Json({{"kind", "PHARMACY"}, {"id", kOwnProduct}}));
    // Quantities are texts with six decimals and costs texts with four, so the digits are compared
    // exactly and without floating point.
    EXPECT_EQ(lines[0].at("received_base_quantity"), "40.000000");
    EXPECT_EQ(lines[0].at("unit_cost"), "1.5000");
    // An expiry given to the month lasts to the month's last day: 2027-03 becomes 2027-03-31. The
    // precision and the typed value are kept beside it, so the day is not mistaken for one printed
    // on the box.
    EXPECT_EQ(lines[0].at("effective_expiry_date"), "2027-03-31");
    EXPECT_EQ(lines[0].at("expiry_precision"), "MONTH");
    EXPECT_EQ(lines[0].at("original_expiry_value"), "2027-03");
    EXPECT_EQ(lines[2].at("expiry_precision"), "NONE");
    EXPECT_TRUE(lines[2].at("effective_expiry_date").is_null());
    // Without a purchase order, invoice total or cash paid.
    const Json& receipt = payload.at("receipt");
    EXPECT_TRUE(receipt.at("purchase_order_id").is_null());
    EXPECT_TRUE(lines[0].at("purchase_order_line_id").is_null());
    // An unset total or payment is left out altogether, whereas the missing purchase order is
    // present as null. The two forms are not interchangeable in the payload.
    EXPECT_FALSE(receipt.contains("invoice_total"));
    EXPECT_FALSE(receipt.contains("cash_paid"));

    // The same goods under another action id get a receipt and a lot of their own, so two like
    // deliveries remain two.
    const Json again = payloadOf(runTask(backend().prepare(testUuid(901), invoice({boxes()}))));
    EXPECT_NE(again.at("receipt").at("id"), receipt.at("id"));
    EXPECT_NE(again.at("lines")[0].at("inventory_lot_id"), lines[0].at("inventory_lot_id"));
}

TEST_F(MainReceivingBackendTest, ANewBatchOfAProductSetUpHereCarriesTheFirstLinesPriceOnEveryLine) {
    ReceivingLineDraft first = boxes();
    // This batch has no stock in the branch yet, which is what makes a selling price necessary.
    first.batchNumber = kNewCentralBatchNumber;
    first.boxSellingPrice = "60";
    ReceivingLineDraft second = first;
    second.boxSellingPrice = "65";
    ReceivingDraft draft = invoice({first, second});
    draft.invoiceTotal = "120.0000";
    draft.cashPaid = "50.0000";
    const Json payload = payloadOf(prepared(draft));
    const Json& lines = payload.at("lines");
    EXPECT_EQ(lines[0].at("box_selling_price"), "60.0000");
    // The 65 typed on the second line gives way without a refusal. Both lines are of one new
    // batch, and the batch has one price.
    EXPECT_EQ(lines[1].at("box_selling_price"), "60.0000");
    EXPECT_EQ(lines[0].at("manufacturing_batch_id"), lines[1].at("manufacturing_batch_id"));
    // The product already has stock of another batch, but the new batch must not be added to it.
    EXPECT_NE(lines[0].at("branch_batch_stock_id"), kCentralStock);
    EXPECT_EQ(payload.at("receipt").at("invoice_total"), "120.0000");
    EXPECT_EQ(payload.at("receipt").at("cash_paid"), "50.0000");
}

// The same store, except that the pharmacy's own product has never been set up. The central
// product keeps its record, so both cases can be tried side by side.
class FirstReceiptTest : public MainReceivingBackendTest {
protected:
    void SetUp() override {
        // Called by name because this SetUp takes the records to start from. The SetUp of the
        // classes in between does not run, so attachRuntime() has to follow here.
        SellingRuntimeTest::SetUp(receivingSeed().change([](SaleCatalogueRecords& records) {
            // Removes only the record that the product was set up. The product itself stays in the
            // catalogue and can still be received.
            std::erase_if(records.kinds["inventory.item_initializations"],
                          [](const Json& row) { return row.at("pharmacy_product_id") == kOwnProduct; });
        }));
        attachRuntime();
    }
};

TEST_F(FirstReceiptTest, TheFirstReceiptOfAProductCarriesItsPriceInTheInitializationLots) {
    ReceivingLineDraft line = jars();
    line.boxSellingPrice = "12.5";
    ReceivingLineDraft more = line;
    // One paid jar and one bonus jar, so this line brings in two jars although one is paid for.
    more.paidQuantity = "1";
    more.bonusQuantity = "1";
    const Json payload = payloadOf(prepared(invoice({line, more})));
    // On a first receipt the price travels in the manifest's lots. The lines must not repeat it.
    for (const Json& object : payload.at("lines")) EXPECT_FALSE(object.contains("box_selling_price"));
    const Json& item = payload.at("initialization_manifest").at("items").at(0);
    EXPECT_EQ(item.at("pharmacy_product_id"), kOwnProduct);
    EXPECT_EQ(item.at("catalog_scope"), "PHARMACY");
    // 3 jars and 2 jars, 3 base units each.
    EXPECT_EQ(item.at("total_opening_quantity"), "15.000000");
    ASSERT_EQ(item.at("lots").size(), 2u);
    EXPECT_EQ(item.at("lots")[0].at("box_selling_price"), "12.5000");
    // The lots follow the order of the lines, and each names its line by id. That link ties the
    // price in the manifest to the goods in the receipt.
    EXPECT_EQ(item.at("lots")[1].at("source_line_id"), payload.at("lines")[1].at("id"));
    // Costs are rounded to four decimals: two thirds becomes 0.6667, where cutting off would give
    // 0.6666.
    EXPECT_EQ(item.at("lots")[1].at("unit_acquisition_cost"), "0.6667");
}

TEST_F(FirstReceiptTest, OnlyInstalledInitializationsOfThisBranchSetAProductUp) {
    // The view is a temporary here. The lambda returns the value by copy, so nothing refers to the
    // view after it is gone.
    const auto ownInitialized = [&] { return productOf(runTask(backend().read()), kOwnProduct).at("initialized"); };
    const auto install = [&](const Json& row) {
        runTask(runtime_->services().storage().serialized([row](StorageTransaction& transaction) {
            // Writes straight into the installed rows. The key is the hash of the row itself, so
            // rows that differ in a single field do not collide.
            transaction.connection()
                .prepare("INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) VALUES(?,?,?,?)")
                .bindText(1, kCheckpoint)
                .bindText(2, "inventory.item_initializations")
                .bindText(3, WireJson::canonicalHash(row))
                .bindText(4, WireJson::javascript(row))
                .run();
        }));
    };
    EXPECT_EQ(ownInitialized(), false);
    const MainStoreScope& scope = runtime_->services().storage().scope();
    // The row that does count: it names this product, this pharmacy and this branch. The three
    // variants below each spoil one field of it.
    const Json here{{"pharmacy_product_id", kOwnProduct}, {"pharmacy_id", scope.pharmacyId()},
                    {"branch_id", scope.branchId()}, {"application_id", countedId(8, 7)},
                    {"total_opening_quantity", "1.000000"}};
    Json elsewhere = here;
    elsewhere["branch_id"] = countedId(0xb, 9);
    Json foreign = here;
    foreign["pharmacy_id"] = countedId(0xa, 9);
    // The right branch id, but wrapped in an array. It must count as no match and must not make
    // the read throw.
    Json untyped = here;
    untyped["branch_id"] = Json::array({scope.branchId()});
    // All three go in before the check, so neither one alone nor the three together may set the
    // product up.
    for (const Json& row : {elsewhere, foreign, untyped}) install(row);
    EXPECT_EQ(ownInitialized(), false);
    // What the earlier reads held is read again once the installed rows moved.
    install(here);
    EXPECT_EQ(ownInitialized(), true);
    ReceivingLineDraft priced = jars();
    priced.boxSellingPrice = "12.5";
    // A price is typed, yet no manifest is made: whether the product is set up decides that, not
    // the price.
    EXPECT_FALSE(payloadOf(prepared(invoice({priced}))).contains("initialization_manifest"));
}

TEST_F(FirstReceiptTest, PrepareRefusesWhatCannotBeReceivedWithTheTextsTheScreenMatches) {
    ReceivingLineDraft unpriced = jars();
    ReceivingLineDraft cheap = jars();
    // Prices of 10 and 11 for one batch. On a first receipt this is refused, whereas for a new
    // batch of a product already set up the first line's price is taken.
    cheap.boxSellingPrice = "10";
    ReceivingLineDraft dear = jars();
    dear.boxSellingPrice = "11";
    ReceivingLineDraft newBatch = boxes();
    newBatch.batchNumber = kNewCentralBatchNumber;
    ReceivingLineDraft noNumber = boxes();
    // Has no batch number at all, which differs from naming a batch that is not known yet.
    noNumber.batchNumber.reset();
    ReceivingLineDraft badExpiry = boxes();
    badExpiry.expiry = "soon";
    // Nothing paid and no bonus fails on the conversion. With a bonus of 2 and still nothing paid,
    // the refusal is the one about the paid quantity.
    ReceivingLineDraft nothing = boxes("0");
    ReceivingLineDraft onlyBonus = boxes("0");
    onlyBonus.bonusQuantity = "2";
    // Seven decimals, one more than a quantity can hold. It is refused and not rounded.
    ReceivingLineDraft tooFine = boxes("1.1234567");
    ReceivingLineDraft words = boxes("two");
    ReceivingDraft cashAboveTotal = invoice({boxes()});
    cashAboveTotal.invoiceTotal = "10.0000";
    cashAboveTotal.cashPaid = "20.0000";
    struct Case {
        const char* what;
        ReceivingDraft draft;
        // Compared in full, because the screen matches on these texts. A reworded refusal would no
        // longer be recognised there.
        std::string message;
    };
    // Each draft departs from a receivable one in its own way, so the text that comes back belongs
    // to that cause.
    const std::vector<Case> cases{
        {"first receipt without price", invoice({unpriced}), "First receipt requires explicit shared BOX selling price"},
        {"first receipt, two prices", invoice({cheap, dear}), "Initialization batch ownership or shared price differs"},
        {"new batch without price", invoice({newBatch}), "A new batch needs its BOX selling price"},
        {"no batch number, no no-batch batch", invoice({noNumber}),
         "This product has no batch numbers on Main yet; synchronize first"},
        {"unreadable expiry", invoice({badExpiry}), "The expiry soon is not a date"},
        {"nothing received", invoice({nothing}), "Sale conversion must be exact at six decimals"},
        {"bonus without paid", invoice({onlyBonus}), "The paid quantity must be above zero"},
        {"seven decimals", invoice({tooFine}), "Excess decimal scale"},
        {"not a number", invoice({words}), "Expected decimal text"},
        {"cash above total", cashAboveTotal, "Cash paid must be above 0 and at most the invoice total"},
        {"no invoice number", invoice({boxes()}, ""), "Receipt number required"},
    };
    for (const Case& c : cases) EXPECT_EQ(prepareFailure(c.draft), c.message) << c.what;
    // A well-formed id in capitals is refused too, with a text that differs from the one for
    // something that is no UUID.
    EXPECT_EQ(prepareFailure(invoice({boxes()}), upperAscii(countedId(0xa, 900))),
              "Receipt protocol requires lowercase UUID");
    EXPECT_EQ(prepareFailure(invoice({boxes()}), "not-an-id"), "Expected UUID id");
}

TEST_F(MainReceivingBackendTest, AReceivingUnitRemovedFromTheDisplayIsRefused) {
    // The display document is the only thing changed. That is enough for prepare to refuse the
    // unit, even though the catalogue still has it.
    putDisplay({{"removed_packaging_unit_ids", Json::array({kBox})}});
    EXPECT_EQ(prepareFailure(invoice({boxes()})), "UNIT_REMOVED: receive in another unit");
}

TEST(ReceivingKnownPrice, TheNewestPricedStockHereThenTheFirstPrintedPriceThenNone) {
    SaleCatalogueRecords records;
    const std::string later = countedId(0xe, 9);
    records.kinds["catalog.manufacturing_batches"].push_back(SaleCatalogueRecords::centralBatch(later));
    // Three stocks: 50 from January 2025, 57 from February 2025, and 99 from 2026 in another
    // branch. The last is the newest of all but does not count here, so the answer is 57.
    Json older = SaleCatalogueRecords::stock(kCentralStock, kCentralBatch, "50.0000");
    older["created_at"] = "2025-01-01T00:00:00Z";
    Json newer = SaleCatalogueRecords::stock(countedId(0xa, 9), later, "57.0000");
    newer["created_at"] = "2025-02-01T00:00:00Z";
    Json elsewhere = SaleCatalogueRecords::stock(countedId(0xa, 8), later, "99.0000");
    elsewhere["branch_id"] = countedId(0x44, 1);
    elsewhere["created_at"] = "2026-01-01T00:00:00Z";
    records.kinds["inventory.branch_batch_stocks"] = {older, newer, elsewhere};
    const Json adoption = records.record("catalog.pharmacy_products", kAdoption);
    EXPECT_EQ(MainReceivingBackend::knownPrice(records.snapshot(), adoption, sample::kBranchId), "57.0000");

    // With no stock left the price falls back to the one printed for a batch, 55. The own product
    // has no such price either, and the result is empty, not zero.
    records.kinds["inventory.branch_batch_stocks"].clear();
    EXPECT_EQ(MainReceivingBackend::knownPrice(records.snapshot(), adoption, sample::kBranchId), "55.0000");
    const Json own = records.record("catalog.pharmacy_products", kOwnProduct);
    EXPECT_EQ(MainReceivingBackend::knownPrice(records.snapshot(), own, sample::kBranchId), std::nullopt);
}

TEST(ReceivingSyncState, TheUploadAnswerReadsAsTheReceiptsSyncWord) {
    // Builds the answer to an upload as it would come over HTTP. Without a code the field is left
    // out of the body, not set to null.
    const auto answer = [](const char* status, const char* code) {
        Json body{{"id", testUuid(1)},          {"pharmacy_id", sample::kPharmacyId},
                  {"branch_id", sample::kBranchId}, {"terminal_id", sample::kTerminalId},
                  {"local_sequence", "1"},          {"status", status}};
        if (code != nullptr) body["error_code"] = code;
        // The HTTP status goes with the word in the body: 422 for a rejection, 201 otherwise.
        return std::optional(BundleReceipt::fromHttpJson(std::string(status) == "REJECTED" ? 422 : 201, body));
    };
    // No answer at all means the upload is still to come, which is not a failure.
    EXPECT_EQ(MainReceivingBackend::syncState(std::nullopt), "pending");
    EXPECT_EQ(MainReceivingBackend::syncState(answer("APPLIED", nullptr)), "applied");
    // Both of these are rejections, and the error code alone separates them. UNSUPPORTED_OPERATION
    // says the server does not know the operation, while INVALID reads as a plain rejection.
    EXPECT_EQ(MainReceivingBackend::syncState(answer("REJECTED", "UNSUPPORTED_OPERATION")), "server_too_old");
    EXPECT_EQ(MainReceivingBackend::syncState(answer("REJECTED", "INVALID")), "rejected");
}

}  // namespace
}  // namespace tovera::test
