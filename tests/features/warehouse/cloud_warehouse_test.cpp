// The warehouse adapter against the user-account service: the products found,
// the supplier receipt, and the starting stock count through its states.

#include <gtest/gtest.h>

#include "features/auth/human_session_fixture.h"
#include "features/journals/starting_stock_attempts.h"
#include "features/warehouse/cloud_warehouse.h"
#include "features/warehouse/warehouse_samples.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "support/fake_human_warehouse.h"
#include "support/fake_setup_catalogue.h"

namespace tovera::test {
namespace {

// Runs the adapter against a fake service that keeps its own counts, batches and receipts. Tests
// check both sides: the requests in the order they were sent, and the state the service ended up
// in. Faults are armed on a path before the call, so a request can be applied while its answer is
// lost.
class CloudWarehouseTest : public HumanSessionFixture {
protected:
    void SetUp() override {
        // The adapter is built from the login response, which exists only after signing in.
        signInOwner();
        warehouse_.emplace(client_, *controller_->response(), *attempts_);
    }
    FakeHumanWarehouse& fake() { return service_.warehouse(); }

    // A carried central product, with its pharmacy row id as the line's product.
    WarehouseProduct carried(const std::string& name) {
        const std::string id = catalogue_.addCentralProduct(name);
        return {.kind = "CENTRAL", .name = name, .pharmacyProductId = catalogue_.rowOf(id)->at("id"), .productId = id};
    }
    // The fixed values are a box cost of 12.5, 3 base units to the box and no bonus, so the
    // default 2 boxes make 6 base units.
    WarehouseLine line(const WarehouseProduct& product, const std::string& batch, const std::string& quantity = "2") {
        return sampleLine(quantity, "12.5", "3", "0", batch, product);
    }
    // The method and path of every request from the `from`th on.
    std::vector<std::string> callsFrom(std::size_t from) const {
        // Known ids are replaced by a placeholder so that whole call lists can be compared. An id
        // has to be in ids_ beforehand, and its first occurrence in a path is the one replaced.
        std::vector<std::string> calls;
        for (std::size_t i = from; i < cloud_.requests().size(); ++i) {
            const RecordedRequest& request = cloud_.requests()[i];
            std::string path = request.path();
            for (const std::string& id : ids_) {
                if (const std::size_t at = path.find(id); at != std::string::npos) path.replace(at, id.size(), "{id}");
            }
            calls.push_back(request.method + " " + path);
        }
        return calls;
    }
    void save(const std::string& countId, std::vector<WarehouseLine> lines) {
        // Noted before the save runs, so the count's path is shortened even when the save throws.
        ids_.push_back(countId);
        runTask(warehouse_->saveStartingStock(store_, countId, std::move(lines)));
    }
    // Hands the exception back so that the caller can rethrow it and check its type and contents.
    // A save that goes through is recorded as a failure and gives null.
    std::exception_ptr failedSave(const std::string& countId, std::vector<WarehouseLine> lines) {
        try {
            save(countId, std::move(lines));
        } catch (...) {
            return std::current_exception();
        }
        ADD_FAILURE() << "the save went through";
        return nullptr;
    }
    static std::string importPath(const std::string& countId) {
        return "/api/v1/inventory/counts/" + countId + "/initialization/import";
    }

    FakeSetupCatalogue catalogue_{cloud_, service_};
    // Hides the base fixture's member of the same name: here it is the id of a warehouse branch,
    // there the secure store. That is why the journal below names the base explicitly.
    const std::string store_ = service_.addBranch("Central store", "WAREHOUSE");
    std::unique_ptr<StartingStockAttempts> attempts_ = std::make_unique<StartingStockAttempts>(HumanSessionFixture::store_, cloud_.origin());
    // Optional because it cannot be built until the owner has signed in, and so that a test can
    // build it again over a new journal. Declared after the journal, it is destroyed before it.
    std::optional<CloudWarehouse> warehouse_;
    std::vector<std::string> ids_{store_};
};

// Ids are chosen by the caller and not by the service, which is what lets a lost request be
// repeated under the same id. They serve as receipt ids in one test and as count ids in the
// others.
const std::string kFirst = "e1000000-0000-4000-8000-000000000001";
const std::string kSecond = "e1000000-0000-4000-8000-000000000002";

TEST_F(CloudWarehouseTest, SearchOffersCarriedCentralProductsThenThePharmacysOwnAndReadsTheMapOnce) {
    const WarehouseProduct calmol = carried("Calmol 500");
    const std::string local = catalogue_.addLocalProduct("Calmol syrup", std::nullopt, "ACTIVE", "كالمول شراب");
    // The lower-case text matches both names; the central product has to come first, whatever
    // order the service keeps them in.
    const std::vector<WarehouseProduct> found = runTask(warehouse_->search("calmol"));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].kind, "CENTRAL");
    EXPECT_EQ(found[0].pharmacyProductId, calmol.pharmacyProductId);
    EXPECT_EQ(found[0].productId, calmol.productId);
    EXPECT_EQ(found[1].kind, "PHARMACY");
    EXPECT_EQ(found[1].name, "Calmol syrup");
    EXPECT_EQ(found[1].pharmacyProductId, local);
    EXPECT_EQ(found[1].productId, local);

    runTask(warehouse_->search("syrup"));
    // Two searches, one read of the rows. Products carried after the first search are not covered
    // by this test.
    EXPECT_EQ(catalogue_.rowListReads(), 1) << "the product map is read at the first search only";
}

TEST_F(CloudWarehouseTest, AReceiptMakesOneBatchPerLineAndSendsTheLinesInTheServicesTerms) {
    const WarehouseProduct calmol = carried("Calmol");
    const std::string supplier = "f1000000-0000-4000-8000-000000000001";
    // Both lines carry the batch number B-1 on purpose, to show that the adapter does not merge
    // them into one batch request.
    std::vector<WarehouseLine> lines{sampleLine("10", "12", "10", "2", "B-1", calmol, "15.5"),
                                     sampleLine("3", "1.3333", "1", "0", "B-1", calmol)};
    // Marks where the receipt's own requests begin.
    const std::size_t from = cloud_.requests().size();
    runTask(warehouse_->receive(store_, kFirst, std::nullopt, lines, "INV-7", supplier));

    EXPECT_EQ(callsFrom(from), (std::vector<std::string>{"POST /api/v1/inventory/branches/{id}/batches",
                                                         "POST /api/v1/inventory/branches/{id}/batches",
                                                         "POST /api/v1/inventory/receipts"}))
        << "every line asks for its batch, also when two share a number";
    ASSERT_EQ(fake().receipts().size(), 1u);
    // The body as sent, its keys in their order.
    const Json receipt = Json::parse(cloud_.requests().back().body);
    // No invoice total was given, so the key is left out and not sent as null.
    EXPECT_FALSE(receipt.contains("invoice_total"));
    EXPECT_EQ(receipt.at("supplier_id"), supplier);
    const Json& first = receipt.at("lines").at(0);
    // The first line pays for 10 boxes at 12 and gets 2 free, with 10 base units to a box.
    // Received is 10 + 2 = 12. The 120 paid is spread over all 12 boxes, 10 a box, and over 10
    // units each that gives a unit cost of 1.0000, while the paid cost stays 12.0000.
    EXPECT_EQ(WireJson::javascript(first),
              WireJson::javascript(Json{{"manufacturing_batch_id", fake().batches().front().at("id")},
                                        {"packaging_unit_id", kSampleUnit},
                                        {"received_quantity", "12.000000"},
                                        {"unit_cost", "1.0000"},
                                        {"paid_quantity", "10.000000"},
                                        {"bonus_quantity", "2.000000"},
                                        {"paid_unit_cost", "12.0000"},
                                        {"effective_expiry_date", "2027-11-30"},
                                        {"expiry_precision", "MONTH"},
                                        {"original_expiry_value", "2027-11"},
                                        {"box_selling_price", "15.5"}}));
    // A receipt line without a selling price leaves the key out, whereas a starting stock row
    // sends it as null.
    EXPECT_FALSE(receipt.at("lines").at(1).contains("box_selling_price"));

    // A receipt whose answer was lost is sent again under its id and taken once.
    service_.deliverNext("/api/v1/inventory/receipts", FakeAnswer::Delivery::closeAfterRequest);
    // The service takes this receipt before the connection closes, so the caller sees a failure
    // although the stock is in.
    EXPECT_THROW(runTask(warehouse_->receive(store_, kSecond, "1250.5", lines, "INV-8", supplier)), ProblemFailure);
    runTask(warehouse_->receive(store_, kSecond, "1250.5", lines, "INV-8", supplier));
    // One receipt from the first call and one from the pair of calls under the second id, so the
    // repeat added nothing.
    ASSERT_EQ(fake().receipts().size(), 2u);
    EXPECT_EQ(fake().receipts().back().at("invoice_total"), "1250.5000");
}

TEST_F(CloudWarehouseTest, StartingStockIsStartedImportedCountedSealedAndApprovedInThatOrder) {
    const WarehouseProduct calmol = carried("Calmol");
    const WarehouseProduct tussin = carried("Tussin");
    // Only Calmol's B-1 is known to the service beforehand; Tussin's T-9 is not. The two rows of
    // the import show the difference.
    const std::string known = catalogue_.addBatch(calmol.productId, "B-1");
    // The product ids are added so that the batch lookups below read as the same path.
    ids_.push_back(calmol.productId);
    ids_.push_back(tussin.productId);
    const std::size_t from = cloud_.requests().size();
    save(kFirst, {line(calmol, "B-1"), line(tussin, "T-9", "0.333333")});

    // The batches are looked up once for each product before the import, which needs their ids.
    // The count is read back after the import, and then each line is counted on its own before the
    // seal and the approval.
    EXPECT_EQ(callsFrom(from), (std::vector<std::string>{
                                   "GET /api/v1/inventory/branches/{id}/counts",
                                   "POST /api/v1/inventory/counts/start",
                                   "GET /api/v1/catalog/products/{id}/batches",
                                   "GET /api/v1/catalog/products/{id}/batches",
                                   "POST /api/v1/inventory/counts/{id}/initialization/import",
                                   "GET /api/v1/inventory/counts/{id}",
                                   "POST /api/v1/inventory/counts/{id}/lines",
                                   "POST /api/v1/inventory/counts/{id}/lines",
                                   "POST /api/v1/inventory/counts/{id}/seal",
                                   "POST /api/v1/inventory/counts/{id}/approve",
                               }));
    const Json& count = fake().count(kFirst);
    EXPECT_EQ(count.at("status"), "CONFIRMED");
    EXPECT_EQ(fake().approvals(kFirst), 1);
    // The fifth call from the mark is the import, after the list, the start and two batch lookups.
    const RecordedRequest& import = cloud_.requests()[from + 4];
    const Json rows = Json::parse(import.body).at("rows");
    EXPECT_EQ(rows.at(0).at("manufacturing_batch_id"), known) << "a known batch number names its batch";
    // A row names its batch either by id or by number: the known batch is sent by id without its
    // number, the unknown one by number.
    EXPECT_FALSE(rows.at(0).contains("batch_number"));
    // 2 boxes of 3 base units make 6, and the box cost 12.5 / 3 = 4.1666… is rounded to four
    // places as 4.1667.
    EXPECT_EQ(rows.at(0).at("opening_base_quantity"), "6.000000");
    EXPECT_EQ(rows.at(0).at("unit_acquisition_cost"), "4.1667");
    EXPECT_TRUE(rows.at(0).at("box_selling_price").is_null());
    EXPECT_EQ(rows.at(1).at("batch_number"), "T-9");
    // 0.333333 of a box times 3 is 0.999999; the product is sent as it comes and is not rounded up
    // to a whole unit.
    EXPECT_EQ(rows.at(1).at("opening_base_quantity"), "0.999999");
    // Rows are numbered from 1, so the second line is row 2. A refusal names its line by the same
    // numbering.
    EXPECT_EQ(rows.at(1).at("row"), 2);
    // The counted quantity of each line has to equal what the count expects from the import, so
    // that approving it leaves no difference.
    for (const Json& entry : count.at("lines")) {
        EXPECT_EQ(entry.at("counted_base_quantity"), entry.at("expected_base_quantity_snapshot"));
    }
}

// Loses the answer at each later step in turn, then saves again with the same id and the same
// lines. The service has already applied the step that was cut off, so the second save has to go
// on from there and not start or approve anew.
TEST_F(CloudWarehouseTest, ASaveCutOffAtAnyStepResumesUnderTheSameIdIntoOneCountApprovedOnce) {
    const WarehouseProduct calmol = carried("Calmol");
    const std::pair<const char*, const char*> steps[] = {
        {"/initialization/import", "e2000000-0000-4000-8000-000000000001"},
        {"/lines", "e2000000-0000-4000-8000-000000000002"},
        {"/seal", "e2000000-0000-4000-8000-000000000003"},
        {"/approve", "e2000000-0000-4000-8000-000000000004"},
    };
    // Each step gets its own branch and count id, so a count left by one round cannot get in the
    // way of the next.
    for (const auto& [step, id] : steps) {
        SCOPED_TRACE(step);
        const std::string branch = service_.addBranch(std::string("Store ") + step, "WAREHOUSE");
        service_.deliverNext(std::string("/api/v1/inventory/counts/") + id + step, FakeAnswer::Delivery::closeAfterRequest);
        try {
            runTask(warehouse_->saveStartingStock(branch, id, {line(calmol, "B-1")}));
            ADD_FAILURE() << "the lost answer ends the save";
        } catch (const ProblemFailure& failure) {
            // Status 0 stands for a request that got no answer, as opposed to a refusal by the
            // service.
            EXPECT_EQ(failure.problem().status(), 0);
        }
        runTask(warehouse_->saveStartingStock(branch, id, {line(calmol, "B-1")}));
        const std::vector<Json> counts = fake().initialCounts(branch);
        ASSERT_EQ(counts.size(), 1u);
        EXPECT_EQ(counts.front().at("status"), "CONFIRMED");
        // Matters most for the last step, where the approval was already applied when its answer
        // was lost.
        EXPECT_EQ(fake().approvals(id), 1);
    }
}

TEST_F(CloudWarehouseTest, AnotherUsersOpenCountStopsTheSaveNamedAndOnlyTheOwnEarlierAttemptIsCancelled) {
    const WarehouseProduct calmol = carried("Calmol");
    // An earlier attempt of the page, cut off after its start.
    service_.deliverNext(importPath(kFirst), FakeAnswer::Delivery::closeAfterRequest);
    EXPECT_NE(failedSave(kFirst, {line(calmol, "B-1")}), nullptr);
    // Of another type and already waiting for review, and not started through this adapter, so the
    // user's journal does not hold it.
    const std::string other = fake().addOpenCount(store_, "FULL", "PENDING_REVIEW");

    const std::exception_ptr stopped = failedSave(kSecond, {line(calmol, "B-1")});
    try {
        std::rethrow_exception(stopped);
    } catch (const OpenCountInTheWay& count) {
        EXPECT_EQ(count.countId(), other);
        EXPECT_EQ(count.countType(), "FULL");
        EXPECT_EQ(count.status(), "PENDING_REVIEW");
    } catch (...) {
        ADD_FAILURE() << "another failure";
    }
    EXPECT_EQ(fake().count(other).at("status"), "PENDING_REVIEW") << "another user's count is never cancelled";
    EXPECT_EQ(fake().count(kFirst).at("status"), "DRAFT") << "nothing changes while it is in the way";
    // The one starting stock count is still the first attempt, so the blocked save stopped before
    // starting its own.
    EXPECT_EQ(fake().initialCounts(store_).size(), 1u);

    fake().cancelCount(other);
    // With the other count out of the way, the same id is used again: the save first cancels the
    // user's own earlier draft and then runs its new count to the end.
    save(kSecond, {line(calmol, "B-1")});
    EXPECT_EQ(fake().count(kFirst).at("status"), "CANCELLED");
    EXPECT_EQ(fake().count(kSecond).at("status"), "CONFIRMED");
    EXPECT_EQ(fake().approvals(kSecond), 1);
}

// The page that started a save is gone, and the program with it: the user's
// journal still holds its count (the count itself names no user), so the same
// user's next save cancels it, while another user's starting stock left open
// is named and left alone. A save that went through settles them all.
TEST_F(CloudWarehouseTest, AnEarlierSessionsAttemptIsKnownByTheUsersJournalAndAnotherUsersIsNot) {
    const WarehouseProduct calmol = carried("Calmol");
    service_.deliverNext(importPath(kFirst), FakeAnswer::Delivery::closeAfterRequest);
    EXPECT_NE(failedSave(kFirst, {line(calmol, "B-1")}), nullptr);
    // Of the same type as the user's own draft and just as open, so the type and status cannot
    // tell the two apart; only the journal can.
    const std::string elsewhere = fake().addOpenCount(store_, "INITIAL");

    // The program started again: a new journal over the same secure store, and a page opened again.
    attempts_ = std::make_unique<StartingStockAttempts>(HumanSessionFixture::store_, cloud_.origin());
    // Built after the new journal, because the adapter before it was given the journal that has
    // just been replaced.
    warehouse_.emplace(client_, *controller_->response(), *attempts_);
    const std::exception_ptr stopped = failedSave(kSecond, {line(calmol, "B-1")});
    try {
        std::rethrow_exception(stopped);
    } catch (const OpenCountInTheWay& count) {
        EXPECT_EQ(count.countId(), elsewhere);
        EXPECT_EQ(count.countType(), "INITIAL");
    } catch (...) {
        ADD_FAILURE() << "another failure";
    }
    EXPECT_EQ(fake().count(elsewhere).at("status"), "DRAFT");
    // The user's own draft is left alone too: nothing is cancelled until no foreign count stands
    // in the way.
    EXPECT_EQ(fake().count(kFirst).at("status"), "DRAFT");

    fake().cancelCount(elsewhere);
    save(kSecond, {line(calmol, "B-1")});
    EXPECT_EQ(fake().count(kFirst).at("status"), "CANCELLED") << "the user's own attempt of the earlier page";
    EXPECT_EQ(fake().count(kSecond).at("status"), "CONFIRMED");
    const std::string next = "e1000000-0000-4000-8000-000000000003";
    // Keeping a new id returns the attempts held for this branch. Had the first or second count
    // still been in the journal, it would be listed beside the new one.
    EXPECT_EQ(runTask(attempts_->keep(*controller_->response(), store_, next)), std::vector<std::string>{next})
        << "the saved attempts are dropped";
}

TEST_F(CloudWarehouseTest, ARefusedImportCancelsTheOwnCountAndPassesTheRefusalOn) {
    const WarehouseProduct calmol = carried("Calmol");
    save(kFirst, {line(calmol, "B-1")});
    // The first save has already stocked this product, so a second starting stock for it is
    // refused even though the batch number differs.
    const std::exception_ptr refused = failedSave(kSecond, {line(calmol, "B-2")});
    try {
        std::rethrow_exception(refused);
    } catch (const ProblemFailure& failure) {
        // The refusal reaches the caller with its details intact, and row 1 points to the first
        // line of the save.
        EXPECT_EQ(failure.problem().status(), 422);
        ASSERT_TRUE(failure.problem().details().has_value());
        EXPECT_EQ(failure.problem().details()->at("reason"), "ITEM_ALREADY_STOCKED");
        EXPECT_EQ(failure.problem().details()->at("row"), 1);
    } catch (...) {
        ADD_FAILURE() << "another failure";
    }
    // A refusal is a definite answer, so the count started for this save is cancelled and does not
    // stay open to block the next one. After a lost answer the count is left as a draft, since the
    // same id may still resume it.
    EXPECT_EQ(fake().count(kSecond).at("status"), "CANCELLED");
}

}  // namespace
}  // namespace tovera::test
