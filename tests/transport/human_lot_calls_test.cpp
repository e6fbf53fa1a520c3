/*
 * Drives the client's lot, waste, recall, supplier and storage place calls against a fake cloud
 * and checks both directions of each exchange. A test queues its answers first, and the client
 * consumes them in order, one for each request it sends. Afterwards line(n) and body(n) show the
 * nth request as text, so query order and JSON key order are part of what is asserted. Refusals
 * are compared by message through outcomeOf, where "accepted" means the call went through. A call
 * refused before sending takes no answer, which is why the request counts matter.
 */
#include <gtest/gtest.h>

#include "human_calls_fixture.h"

namespace tovera::test {
namespace {

using namespace human_sample;

const std::string kLot = "a1a1a1a1-1111-4111-8111-111111111111";
const std::string kBatch = "b2b2b2b2-2222-4222-8222-222222222222";

class HumanLotCallsTest : public HumanCallsFixture {
protected:
    std::string branch() const { return "/api/v1/inventory/branches/" + kBranch; }
};

TEST_F(HumanLotCallsTest, LotSearchesTrimBoundAndOrderTheirParts) {
    for (int i = 0; i < 4; ++i) answer({{"items", Json::array()}});
    // The raw text is 203 characters, yet it passes and 200 remain in the query, so the length
    // limit applies after trimming.
    const std::string query200 = "  " + std::string(200, 'q') + " ";
    runTask(client_.lotDiscounts(login_, kBranch, {query200}, false, std::nullopt));
    // Blank parts vanish altogether instead of being sent as empty values, leaving a bare "?" in
    // the path.
    runTask(client_.lotDiscounts(login_, kBranch, {" ", "  ", ""}, false, std::nullopt));
    // Covers all parameters at once: the space becomes %20 and the ampersand %26, so "B&1" cannot
    // split into a second parameter.
    runTask(client_.lotDiscounts(login_, kBranch, {"pan adol", "622", "B&1"}, true, kLot));
    runTask(client_.branchLots(login_, kBranch, {}));
    EXPECT_EQ(line(0), "GET " + branch() + "/lot-discounts?q=" + std::string(200, 'q'));
    EXPECT_EQ(line(1), "GET " + branch() + "/lot-discounts?");
    EXPECT_EQ(line(2), "GET " + branch() + "/lot-discounts?q=pan%20adol&code=622&batch=B%261&stock=" + kLot +
                           "&discounted=1");
    EXPECT_EQ(line(3), "GET " + branch() + "/lots?limit=50");
    // Each search is exactly one over a limit: 200 for the query, 64 for the code, 100 for the
    // batch.
    const LotSearch tooLong[] = {
        {std::string(201, 'q')},
        {"", std::string(65, 'c')},
        {"", std::nullopt, std::string(101, 'b')},
    };
    for (const LotSearch& search : tooLong) {
        EXPECT_EQ(outcomeOf([&] { runTask(client_.lotPrices(login_, kBranch, search)); }).message,
                  "Bounded lot search required");
    }
    answer({{"items", Json::array()}});
    // A 200-character code passes here, although lotPrices refused one of 65, so the two calls do
    // not share their limit for that part.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.branchLots(login_, kBranch, {"", std::string(200, 'c')})); }).message,
              "accepted");
    // Four searches at the top and the one just above make five; the three refused ones never
    // reached the cloud.
    EXPECT_EQ(cloud_.requests().size(), 5u);
}

TEST_F(HumanLotCallsTest, LotPriceAndDiscountChangesCheckTheirAnswer) {
    answer({{"percent", nullptr}});
    // The price arrives as the JSON number 12.5 and is refused, while the string "12.50" in the
    // next answer passes.
    cloud_.answer(FakeAnswer::json(200, R"({"box_selling_price":12.5})"));
    answer({{"box_selling_price", "12.50"}});
    runTask(client_.setLotDiscount(login_, kLot, kRequest, "5.00", std::nullopt));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.changeLotPrice(login_, kLot, kRequest, "10.00", "12.50", {})); }).message,
              "Lot price change required");
    runTask(client_.changeLotPrice(login_, kLot, kRequest, "10.00", "12.50", "New list"));
    EXPECT_EQ(line(0), "PUT /api/v1/inventory/lot-discounts/" + kLot);
    // A missing new percent is sent as an explicit null, next to the old value the caller expects
    // to replace.
    EXPECT_EQ(body(0), R"({"request_id":")" + kRequest + R"(","percent":null,"expected_percent":"5.00"})");
    EXPECT_EQ(line(1), "POST /api/v1/inventory/lot-prices/" + kLot);
    // This request did go out even though its answer was refused. An absent reason leaves the key
    // out instead of sending null.
    EXPECT_EQ(body(1), R"({"request_id":")" + kRequest + R"(","box_selling_price":"12.50","expected_price":"10.00"})");
    EXPECT_EQ(body(2), R"({"request_id":")" + kRequest +
                           R"(","box_selling_price":"12.50","expected_price":"10.00","reason":"New list"})");
}

TEST_F(HumanLotCallsTest, WasteAndRecallCommandsNeedTheirOwnPharmacyAndStatus) {
    const Json wasteRequest = {{"pharmacy_id", kPharmacy},      {"branch_id", kBranch}, {"inventory_lot_id", kLot},
                               {"base_unit_quantity", "2.5"},   {"reason_code", "DAMAGED"}};
    Json foreignWaste = wasteRequest;
    foreignWaste["pharmacy_id"] = kOther;
    const Json recall = {{"request_id", kRequest},
                         {"pharmacy_id", "22222222-2222-4222-8222-22222222222A"},
                         {"manufacturing_batch_id", kBatch},
                         {"reason", "Contaminated batch"}};
    Json foreignRecall = recall;
    foreignRecall["pharmacy_id"] = kOther;
    EXPECT_EQ(outcomeOf([&] { runTask(client_.createWaste(login_, WasteCreateRequest(foreignWaste))); }).message,
              "Foreign Waste creation");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.issueRecall(login_, RecallIssueRequest(foreignRecall))); }).message,
              "Foreign Recall issuance");
    // Both ownership checks run before anything is sent, so no answer had to be queued for them.
    EXPECT_EQ(cloud_.requests().size(), 0u);

    // The two statuses are deliberately crossed: creating waste insists on 201 and gets 200, while
    // confirming it refuses 201.
    answer({{"id", kLot}}, 200);
    answer({{"id", kLot}}, 201);
    cloud_.answer(FakeAnswer::text(200, "application/json", R"({"id": 1})"));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.createWaste(login_, WasteCreateRequest(wasteRequest))); }).message,
              "Direct201 Waste operation required");
    EXPECT_EQ(outcomeOf([&] {
                  runTask(client_.confirmWaste(login_, kLot, kBranch, WasteConfirmRequest(kRequest)));
              }).message,
              "Direct Waste confirmation required");
    const RecallIssueRequest issue(recall);
    const RecallIssueResponse issued = runTask(client_.issueRecall(login_, issue));
    EXPECT_EQ(issued.statusCode, 200);
    // The space after the colon survives, so the response text is kept as received and not rebuilt
    // from parsed JSON.
    EXPECT_EQ(issued.rawResponse, R"({"id": 1})");
    EXPECT_EQ(line(0), "POST /api/v1/inventory/waste");
    EXPECT_EQ(body(0), WasteCreateRequest(wasteRequest).storedText());
    EXPECT_EQ(line(1), "POST /api/v1/inventory/waste/" + kLot + "/confirm");
    EXPECT_EQ(body(1), R"({"request_id":")" + kRequest + R"("})");
    EXPECT_EQ(line(2), "POST /api/v1/inventory/recalls");
    EXPECT_EQ(body(2), issue.rawRequest());
}

TEST_F(HumanLotCallsTest, ARecallBatchIsLabelledByItsProductAndBatchNumber) {
    answer({{"product_name", "Panadol"}, {"batch_number", "B-7"}});
    answer({{"product_name", "Panadol"}});
    // An empty product name gives no label at all, even with a batch number present; a missing
    // batch number only shortens the label.
    answer({{"product_name", ""}, {"batch_number", "B-7"}});
    // The same content gave a label two answers earlier, so here it is status 203 that leads to no
    // label.
    answer({{"product_name", "Panadol"}}, 203);
    EXPECT_EQ(runTask(client_.recallBatchLabel(login_, kBatch)), "Panadol · B-7");
    EXPECT_EQ(runTask(client_.recallBatchLabel(login_, kBatch)), "Panadol");
    EXPECT_FALSE(runTask(client_.recallBatchLabel(login_, kBatch)));
    EXPECT_FALSE(runTask(client_.recallBatchLabel(login_, kBatch)));
    EXPECT_EQ(line(0), "GET /api/v1/inventory/recalls/batches/" + kBatch);
}

TEST_F(HumanLotCallsTest, SuppliersAndStoragePlacesKeepToTheirPharmacyAndBranch) {
    answer({{"id", kOther}, {"pharmacy_id", kPharmacy}});
    answer(Json::array());
    answer(Json::array());
    // The branch_id here is not accepted as kBranch, so the rename fails on its answer, after the
    // PATCH has been sent.
    answer({{"id", kLot}, {"branch_id", "33333333-3333-4333-8333-33333333333B"}});
    answer(Json::array());
    answer(Json::object());
    runTask(client_.addSupplier(login_, kRequest, "Pharco", std::nullopt));
    runTask(client_.supplierReturnLots(login_, kBranch, "  ", std::nullopt));
    runTask(client_.supplierReturns(login_, kBranch));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.renameStoragePlace(login_, kBranch, kLot, "Shelf A")); }).message,
              "Storage place of the branch required");
    // Unlike the lot searches, this text keeps its outer spaces, which show up as %20 on both
    // sides of "pan".
    runTask(client_.storagePlaceProducts(login_, kBranch, " pan ", kLot));
    // No place means an explicit null in the body, not a missing key.
    runTask(client_.setProductStoragePlace(login_, kBranch, kOther, std::nullopt));
    // The pharmacy is not an argument of addSupplier, yet it is in the body; the absent last
    // argument adds no key.
    EXPECT_EQ(body(0), R"({"pharmacy_id":")" + kPharmacy + R"(","legal_name":"Pharco","request_id":")" + kRequest +
                           R"("})");
    EXPECT_EQ(line(1), "GET " + branch() + "/supplier-return-lots?");
    EXPECT_EQ(line(2), "GET /api/v1/inventory/supplier-returns?branch_id=" + kBranch);
    EXPECT_EQ(line(3), "PATCH " + branch() + "/storage-places/" + kLot);
    EXPECT_EQ(line(4), "GET " + branch() + "/storage-places/products?q=%20pan%20&limit=200&place_id=" + kLot);
    EXPECT_EQ(line(5), "PUT " + branch() + "/products/" + kOther + "/storage-place");
    EXPECT_EQ(body(5), R"({"storage_place_id":null})");
}

}  // namespace
}  // namespace tovera::test
