// The warehouse's supplier returns over the user-account service: the
// service's rows as batches and records, and the returns kept until the
// service answers them.

#include <gtest/gtest.h>

#include "features/auth/human_session_fixture.h"
#include "features/journals/supplier_return_intents.h"
#include "features/supplier_returns/cloud_warehouse_supplier_returns.h"
#include "protocol/core/failures.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "support/fake_supplier_return_service.h"
#include "support/fake_transfer_service.h"

namespace tovera::test {
namespace {

// Each row that lotRow makes carries this one stock id, so two rows can fall into different
// batches only through their supplier.
const std::string kStock = "51000000-0000-4000-8000-000000000001";
const std::string kNile = "52000000-0000-4000-8000-000000000001";
const std::string kDelta = "52000000-0000-4000-8000-000000000002";

// The quantity and the cost are Json so that a test can send them as a string or as a number.
// Without an expiry the key is left out of the row altogether, not sent as null. The supplier's
// name is built from the product's, so another product name changes both.
Json lotRow(const std::string& lot, const std::string& supplier, Json available, std::optional<std::string> expiry,
            std::string name = "Calmol", Json cost = "2.0000") {
    Json row{{"branch_batch_stock_id", kStock}, {"supplier_id", supplier}, {"supplier_name", name + " supplier"},
             {"product_kind", "CENTRAL"},       {"product_id", "p-1"},      {"product_name_en", name},
             {"batch_number", "LOT-1"},         {"inventory_lot_id", lot},  {"available", std::move(available)},
             {"quarantine", "0"},               {"unit_cost", std::move(cost)}};
    if (expiry) row["expiry_date"] = *expiry;
    return row;
}

// Gives the message of the exception that the call throws, or an empty string when it returns
// normally. Comparing the result with a message therefore also fails when nothing was thrown. Only
// types derived from std::exception are caught; others pass through to the test.
std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return {};
}

// Rows are folded by stock id and supplier id together, and the lots keep the order of their rows.
// Of the four rows the first three share kNile and become one batch with three lots; the fourth
// differs only in its supplier and becomes the second batch.
TEST(SupplierReturnRows, LotRowsOfOneStockAndSupplierMakeOneBatchInRowOrder) {
    const std::vector<ReturnableBatch> batches = returnableBatchesFromServer(
        {lotRow("l-1", kNile, "12.3456789", std::nullopt), lotRow("l-2", kNile, 5, "2027-01-31", "Calmol Forte"),
         lotRow("l-3", kNile, "1.2.3", "2026-05-31"), lotRow("l-4", kDelta, "3", "2028-01-31")});
    ASSERT_EQ(batches.size(), 2u) << "the same stock from another supplier is another batch";
    const ReturnableBatch& nile = batches[0];
    ASSERT_EQ(nile.lots().size(), 3u);
    EXPECT_EQ(nile.lots()[0].inventoryLotId(), "l-1");
    // Quantities have six decimals: 12.3456789 becomes 12.345678, where rounding would have given
    // 12.345679.
    EXPECT_EQ(nile.lots()[0].available().toWire(), "12.345678") << "cut, never rounded";
    EXPECT_EQ(nile.lots()[1].available().toWire(), "5.000000");
    EXPECT_EQ(nile.lots()[2].available().toWire(), "1.200000") << "a third piece is dropped";
    // The first row has no date, the second has 2027-01-31 and the third an earlier 2026-05-31, so
    // the batch's date is neither the earliest nor the last one seen.
    EXPECT_EQ(nile.expiryDate(), "2027-01-31") << "the first row that has one";
    EXPECT_EQ(nile.productName(), "Calmol") << "the key's last row";
    EXPECT_EQ(nile.supplierName(), "Calmol supplier");
    EXPECT_EQ(batches[1].supplierId(), kDelta);
    EXPECT_EQ(batches[1].key(), kStock + "/" + kDelta);

    // A cost is stricter than a quantity: 1.23456 has five decimals where four are allowed, and it
    // throws instead of being cut.
    EXPECT_EQ(errorOf([] { returnableBatchesFromServer({lotRow("l-1", kNile, "1", std::nullopt, "Calmol", "1.23456")}); }),
              "Excess decimal scale");
    // A row without its lot id fails the whole reading with an error that names the key; the row
    // is not skipped.
    Json unnamed = lotRow("l-1", kNile, "1", std::nullopt);
    unnamed.erase("inventory_lot_id");
    EXPECT_EQ(errorOf([&] { returnableBatchesFromServer({unnamed}); }), "Expected string inventory_lot_id");
}

TEST(SupplierReturnRows, AReturnRowTotalsItsLinesAtTheirCostAndKeepsTheServiceTotal) {
    // The service's total of 9.0000 is far from what the single line comes to, so the test can
    // tell a total that was taken over from one that was summed.
    const Json row{{"id", "r-1"},
                   {"return_number", "SR-7"},
                   {"created_at", "2026-12-19T09:05:00Z"},
                   {"supplier_name", "Nile Pharma"},
                   {"branch_name", "Central store"},
                   {"total_cost", "9.0000"},
                   {"lines", {{{"product_name", "Calmol"}, {"batch_number", "LOT-1"}, {"from_bucket", "QUARANTINE"},
                               {"base_unit_quantity", "0.333333"}, {"unit_cost", "1.2345"}}}}};
    const SupplierReturnRecord record = supplierReturnFromServer(row);
    EXPECT_EQ(record.number(), "SR-7");
    EXPECT_EQ(record.totalCost().toWire(), "9.0000") << "the lines are not summed";
    ASSERT_EQ(record.lines().size(), 1u);
    // 0.333333 x 1.2345 is 0.41149958..., which is cut to four decimals; rounding would have given
    // 0.4115.
    EXPECT_EQ(record.lines()[0].total().toWire(), "0.4114");
    EXPECT_EQ(record.lines()[0].quantity(), "0.333333");
    EXPECT_TRUE(record.lines()[0].fromQuarantine());
    // The row has no unit name, and that reads as an empty string, not as an error.
    EXPECT_EQ(record.lines()[0].unitName(), "");
    EXPECT_FALSE(record.syncState());

    // Lines and total may be missing and read as no lines and zero. The creation time may not:
    // once it is erased too, the same row throws.
    Json bare = row;
    bare.erase("lines");
    bare.erase("total_cost");
    const SupplierReturnRecord empty = supplierReturnFromServer(bare);
    EXPECT_TRUE(empty.lines().empty());
    EXPECT_EQ(empty.totalCost().toWire(), "0.0000");
    bare.erase("created_at");
    EXPECT_EQ(errorOf([&] { supplierReturnFromServer(bare); }), "Expected string created_at");
}

// A warehouse user signed in against the user-account, transfer catalogue and supplier return services.
class CloudWarehouseSupplierReturnsTest : public HumanSessionFixture {
protected:
    // The staff member has to exist with this warehouse before signing in, because branch_ is then
    // looked up among the controller's branches. backend() dereferences branch_, and a fatal
    // failure here keeps the test body from running.
    void SetUp() override {
        service_.addStaff("sami", "sami-password", {"transfers"}, {warehouse_});
        signIn("sami", "sami-password");
        for (const OwnerBranch& branch : controller_->branches()) {
            if (branch.id() == warehouse_) branch_ = branch;
        }
        ASSERT_TRUE(branch_);
        product_ = catalogue_.addProduct("Calmol");
        catalogue_.addUnit(product_, "Tablet", "1");
        catalogue_.addUnit(product_, "Box", "10");
        // Both lots share stock and supplier, so a search finds one batch of 30 tablets. Their
        // costs differ, 2.0000 and 3.0000, so a return's total shows how its quantity was split
        // between them.
        Json first = lotRow("l-1", kNile, "10", "2027-03-31");
        Json second = lotRow("l-2", kNile, "20", "2027-06-30", "Calmol", "3.0000");
        // The rows must name the catalogue's own product, since a batch's units are asked for by
        // its product id.
        first["product_id"] = second["product_id"] = product_;
        returns_.addLotRow(warehouse_, first);
        returns_.addLotRow(warehouse_, second);
    }

    // The backend as the warehouse page makes it, over a journal of the device's store.
    std::unique_ptr<CloudWarehouseSupplierReturns> backend() {
        return std::make_unique<CloudWarehouseSupplierReturns>(client_, *controller_->response(), *branch_, journal_);
    }
    // 2.5 boxes of the Calmol batch: 10 tablets of the first lot, 15 of the second.
    SupplierReturnDraft draft(CloudWarehouseSupplierReturns& backend, std::string notes = "   ") {
        // Sends two requests of its own, one for the lots and one for the units, before anything
        // is submitted. at() throws if the search found nothing.
        const std::vector<ReturnableBatch> found = runTask(backend.search("calmol", std::nullopt));
        const std::vector<ReturnUnit> units = runTask(backend.units(found.at(0)));
        // units.at(0) is the box, as the largest factor comes first. The spaces around the
        // quantity, and the default notes made only of spaces, are there to be trimmed.
        return SupplierReturnDraft(kNile, "Nile Pharma", {SupplierReturnDraftLine(found.at(0), false, units.at(0), " 2.5 ")},
                                   std::move(notes));
    }
    // Lists each request the fake cloud has recorded, oldest first, including those sent before
    // the test body began. Tests therefore count from an earlier size or look only at the last
    // entry.
    std::vector<std::string> targets() const {
        std::vector<std::string> seen;
        for (const RecordedRequest& request : cloud_.requests()) seen.push_back(request.method + " " + request.target);
        return seen;
    }

    // These members are initialised in the order they stand, after the base fixture's service_,
    // cloud_ and store_ that they are built from, and before SetUp uses them.
    const std::string warehouse_ = service_.addBranch("Central store", "WAREHOUSE");
    FakeTransferService catalogue_{cloud_, service_};
    FakeSupplierReturnService returns_{cloud_, service_};
    SupplierReturnIntents journal_{store_, cloud_.origin()};
    std::optional<OwnerBranch> branch_;
    std::string product_;
    // The request id is chosen by the caller, so a test can look for it in the body sent and use
    // it again for a retry.
    const std::string request_ = "53000000-0000-4000-8000-000000000001";
};

TEST_F(CloudWarehouseSupplierReturnsTest, SearchesAndUnitsAskTheServiceForTheWarehouse) {
    auto returns = backend();
    // Requests made before this point are counted so that the four searches can be found right
    // after them.
    const std::size_t before = cloud_.requests().size();
    EXPECT_EQ(runTask(returns->search("", std::nullopt)).size(), 1u);
    EXPECT_EQ(runTask(returns->search("   ", kNile)).size(), 1u);
    EXPECT_TRUE(runTask(returns->search("rivo", std::nullopt)).empty());
    const std::vector<ReturnableBatch> found = runTask(returns->search("cal mol", kDelta));
    EXPECT_TRUE(found.empty());
    // The question mark is part of the target even when neither parameter follows it, as in the
    // first search.
    const std::string lots = "GET /api/v1/inventory/branches/" + warehouse_ + "/supplier-return-lots?";
    const std::vector<std::string> seen = targets();
    ASSERT_EQ(seen.size(), before + 4);
    EXPECT_EQ(seen[before], lots);
    EXPECT_EQ(seen[before + 1], lots + "supplier_id=" + kNile) << "a query of spaces sends no q";
    EXPECT_EQ(seen[before + 2], lots + "q=rivo");
    // The space in the query is sent as %20, and q comes before the supplier.
    EXPECT_EQ(seen[before + 3], lots + "q=cal%20mol&supplier_id=" + kDelta);

    const std::vector<ReturnUnit> units = runTask(returns->units(runTask(returns->search("", std::nullopt)).at(0)));
    ASSERT_EQ(units.size(), 2u);
    // The tablet was added to the catalogue first, so this order comes from the factors, 10 before
    // 1, and not from the order of adding.
    EXPECT_EQ(units[0].name(), "Box") << "the largest factor first";
    EXPECT_EQ(units[1].name(), "Tablet");
    EXPECT_EQ(targets().back(), "GET /api/v1/catalog/products/" + product_ + "/packaging-units");
}

TEST_F(CloudWarehouseSupplierReturnsTest, AReturnSendsItsLotPiecesUnderItsRequestIdAndRecordsWhatWasTyped) {
    auto returns = backend();
    const SupplierReturnRecord record = runTask(returns->submit(request_, draft(*returns)));
    ASSERT_EQ(returns_.submitted().size(), 1u);
    // The body is compared as text, so the order of its keys counts too. 2.5 boxes of 10 are 25
    // tablets: the first lot gives all of its 10 and the second the other 15. No boxes are sent,
    // only base units with six decimals.
    EXPECT_EQ(WireJson::javascript(returns_.submitted()[0]),
              R"({"supplier_id":")" + kNile + R"(","notes":null,"lines":[)" +
                  R"({"inventory_lot_id":"l-1","from_bucket":"AVAILABLE","base_unit_quantity":"10.000000"},)" +
                  R"({"inventory_lot_id":"l-2","from_bucket":"AVAILABLE","base_unit_quantity":"15.000000"}],)" +
                  R"("request_id":")" + request_ + R"("})");
    EXPECT_EQ(targets().back(), "POST /api/v1/inventory/branches/" + warehouse_ + "/supplier-returns");
    EXPECT_EQ(record.id(), returns_.returns().at(0)["id"]);
    EXPECT_EQ(record.number(), "SR-000001");
    EXPECT_EQ(record.supplierName(), "Nile Pharma");
    EXPECT_EQ(record.branchName(), "Central store");
    EXPECT_FALSE(record.notes()) << "notes of spaces are none";
    ASSERT_EQ(record.lines().size(), 1u);
    EXPECT_EQ(record.lines()[0].quantity(), "2.5") << "as typed, in the unit typed";
    EXPECT_EQ(record.lines()[0].unitName(), "Box");
    // 10 x 2.0000 from the first lot and 15 x 3.0000 from the second make 65.0000.
    EXPECT_EQ(record.lines()[0].total().toWire(), "65.0000");
    EXPECT_EQ(record.totalCost().toWire(), "65.0000");
    EXPECT_FALSE(record.syncState());
    // The second lot held 20, and the service took 15 from it.
    EXPECT_EQ(returns_.lotRow(1)["available"], "5.000000");

    // An answer without id or number: the record goes by the request id.
    returns_.refuseNext("submit", FakeAnswer::json(201, "{}"));
    const std::string other = "53000000-0000-4000-8000-000000000002";
    const SupplierReturnRecord bare = runTask(returns->submit(other, draft(*returns, " kept ")));
    EXPECT_EQ(bare.id(), other);
    EXPECT_EQ(bare.number(), other);
    EXPECT_EQ(bare.notes(), "kept");

    const std::vector<SupplierReturnRecord> history = runTask(returns->history());
    // Only the first return is listed: the prepared 201 was answered in place of the fake's own
    // handling, so the second one was never added to its returns.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].number(), "SR-000001");
    EXPECT_EQ(targets().back(), "GET /api/v1/inventory/supplier-returns?branch_id=" + warehouse_);
}

TEST_F(CloudWarehouseSupplierReturnsTest, AReturnWhoseAnswerWasLostIsSentAgainUnchangedAndMadeOnce) {
    auto returns = backend();
    // The fake still makes the return and only its answer goes missing, so submit throws although
    // the service now has it.
    returns_.loseNextAnswer("submit");
    EXPECT_ANY_THROW(runTask(returns->submit(request_, draft(*returns))));
    ASSERT_EQ(returns_.returns().size(), 1u) << "the service made it";

    // After a restart the kept return goes out again before the history is read.
    returns.reset();
    // A new journal over the same store and origin, so the kept return can only have come from
    // what the first one wrote to the store.
    SupplierReturnIntents restarted(store_, cloud_.origin());
    CloudWarehouseSupplierReturns again(client_, *controller_->response(), *branch_, restarted);
    const std::vector<SupplierReturnRecord> history = runTask(again.history());
    ASSERT_EQ(returns_.submitted().size(), 2u);
    // The request id is part of the body, so equal bodies also mean the same id.
    EXPECT_EQ(WireJson::canonical(returns_.submitted()[1]), WireJson::canonical(returns_.submitted()[0]));
    EXPECT_EQ(returns_.returns().size(), 1u) << "the same request id is the same return";
    EXPECT_EQ(history.size(), 1u);
    runTask(again.history());
    EXPECT_EQ(returns_.submitted().size(), 2u) << "an answered return is no longer kept";

    // The page's retry of a lost answer is the same return too.
    returns_.loseNextAnswer("submit");
    const std::string second = "53000000-0000-4000-8000-000000000003";
    // The draft is built once and handed to both calls, so the retry has the same contents as well
    // as the same id.
    const SupplierReturnDraft more = draft(again);
    EXPECT_ANY_THROW(runTask(again.submit(second, more)));
    const SupplierReturnRecord retried = runTask(again.submit(second, more));
    // One return from before the restart and one from here; the retry added none.
    EXPECT_EQ(returns_.returns().size(), 2u);
    EXPECT_EQ(retried.id(), returns_.returns().back()["id"]);
}

TEST_F(CloudWarehouseSupplierReturnsTest, ARefusedReturnIsSettledAndAnUnansweredResendWaits) {
    auto returns = backend();
    returns_.refuseNext("submit", FakeAnswer::problem(409, "NOT_ENOUGH_STOCK", "Not enough stock in the lot"));
    try {
        runTask(returns->submit(request_, draft(*returns)));
        // Without this the test would pass silently if submit returned normally, as the catch
        // block would not run.
        ADD_FAILURE() << "the refusal did not reach the page";
    } catch (const ProblemFailure& refused) {
        EXPECT_EQ(refused.problem().status(), 409);
    }
    runTask(returns->history());
    // The prepared refusal is not counted among the submitted bodies, so any resend by the history
    // read would show up here as 1.
    EXPECT_EQ(returns_.submitted().size(), 0u) << "a refused return is not sent again";

    // Unanswered twice: it stays kept through a history read that could not send it.
    returns_.loseNextAnswer("submit");
    EXPECT_ANY_THROW(runTask(returns->submit(request_, draft(*returns))));
    returns_.loseNextAnswer("submit");
    // The resend fails inside this read, yet the read itself succeeds and lists the one return the
    // service already made.
    EXPECT_EQ(runTask(returns->history()).size(), 1u);
    runTask(returns->history());
    // The submit, the resend that lost its answer and the resend that got one make three sends,
    // all under one request id, so the service made a single return.
    EXPECT_EQ(returns_.submitted().size(), 3u);
    EXPECT_EQ(returns_.returns().size(), 1u);
}

}  // namespace
}  // namespace tovera::test
