/*
 * Checks the fake cloud services by handing requests straight to the handler of one FakeCloud,
 * with no network in between. Each service fake is built over that cloud, and the tests compare
 * the status of an answer with the state the fake kept. Signing in through the human service
 * yields the bearer token that the transfer and waste requests carry. Callbacks given to the fakes
 * supply quotes and stock, and record what the fakes report.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/fake_main_login.h"
#include "support/fake_return_service.h"
#include "support/fake_transfer_service.h"
#include "support/fake_waste_service.h"
#include "support/sample_ids.h"

namespace tovera::test {
namespace {

// Requests answered by the fakes in this process, as a page's request reaches them.
class BranchWorkFakesTest : public ::testing::Test {
protected:
    // An empty result means that nothing on the cloud answered the request. A null body leaves the
    // request's body empty, while Json::object() is sent as "{}". The Authorization header is sent
    // even with an empty token, as the login does.
    std::optional<FakeAnswer> send(const std::string& method, const std::string& target, const Json& body,
                                   const std::string& token) {
        RecordedRequest request{.method = method, .target = target, .headers = {{"Authorization", "Bearer " + token}}};
        if (!body.is_null()) request.body = WireJson::javascript(body);
        return cloud_.handler()(request);
    }
    // A FakeHumanService has to exist on cloud_ before this is called. A failed login gives an
    // empty token instead of a test failure, so it shows only in the requests that use the token.
    std::string signIn(const std::string& username, const std::string& password) {
        const std::optional<FakeAnswer> answer =
            send("POST", "/api/v1/identity/auth/login",
                 {{"accountNumber", FakeHumanService::kAccountNumber}, {"username", username}, {"password", password}}, "");
        return answer ? parseJsonText(answer->body).value("token", "") : std::string();
    }

    FakeCloud cloud_;
};

// One id serves as the intent, the return and the event, so two intents differ in nothing else and
// a test can tell them apart by it.
Json intent(const std::string& id) {
    return {{"id", id}, {"originating_terminal_id", sample::kTerminalId}, {"original_order_id", sample::kRequestId},
            {"return_id", id}, {"event_id", id}};
}

TEST_F(BranchWorkFakesTest, AReturnOfAnOrderTheServiceNeverReceivedIsRefusedAndKeepsNoPreparation) {
    const MainStoreScope scope(sample::kPharmacyId, sample::kBranchId, sample::kTerminalId);
    FakeReturnService returns(cloud_, scope, FakeMainLogin::kToken, sample::kSession, [] { return UtcDateTime{}; });
    const std::string known = "a1000000-0000-4000-8000-000000000001";
    const std::string unknown = "a1000000-0000-4000-8000-000000000002";
    // Plays the service's knowledge of orders: a null quote for any id but the known one means the
    // order was never received.
    returns.quoteWith([&known](const Json& asked) { return asked.at("id") == known ? Json{{"grand_total", "5.0000"}} : Json(); });
    const std::optional<FakeAnswer> refused = send("POST", FakeReturnService::kPreparations, intent(unknown), FakeMainLogin::kToken);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 404) << refused->body;
    // The refusal must leave nothing behind, so the fake's own record is checked as well as the
    // answer.
    EXPECT_FALSE(returns.preparation(unknown));
    // The same request with the known id succeeds, which pins the 404 on the missing quote and not
    // on the token or the shape of the body.
    const std::optional<FakeAnswer> prepared = send("POST", FakeReturnService::kPreparations, intent(known), FakeMainLogin::kToken);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->status, 201) << prepared->body;
}

// The transfer service's warehouse and retail branch, the owner signed in, and one product sold by the box of ten.
class TransferAllocationTest : public BranchWorkFakesTest {
protected:
    // The unit needs the product's id, so the product is added first. Following starts before any
    // request is made, so told_ holds every status from the first draft on.
    void SetUp() override {
        product_ = transfers_.addProduct("Fevrex");
        box_ = transfers_.addUnit(product_, "Box", "10");
        token_ = signIn(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword);
        transfers_.followChanges([this](const Json& row) { told_.push_back(row.value("status", "")); });
    }
    // A request from the warehouse to the branch for `boxes` boxes; its id.
    std::string request(const std::string& number, int boxes) {
        // Quantities travel as text with six decimals, once in boxes and once in base units. Two
        // boxes of ten give "2.000000" and "20.000000".
        const Json line{{"product_ref", {{"kind", "CENTRAL"}, {"id", product_}}},
                        {"packaging_unit_id", box_},
                        {"requested_quantity", std::to_string(boxes) + ".000000"},
                        {"requested_base_quantity", std::to_string(10 * boxes) + ".000000"}};
        const std::optional<FakeAnswer> made =
            send("POST", FakeTransferService::kTransfers,
                 {{"pharmacy_id", users_.pharmacyId()}, {"source_branch_id", warehouse_},
                  {"destination_branch_id", users_.branches().front().id}, {"request_number", number},
                  {"requested_by_user_id", users_.account(FakeHumanService::kOwnerName)->id}, {"lines", Json::array({line})}},
                 token_);
        // An ASSERT cannot be used in a function that returns a value, so a failure is noted here
        // and the caller goes on with an empty id.
        EXPECT_TRUE(made && made->status == 201) << (made ? made->body : "no answer");
        return made ? parseJsonText(made->body).value("id", "") : std::string();
    }
    // Zero stands for no answer, which no HTTP status can be mistaken for.
    int approve(const std::string& id) {
        const std::optional<FakeAnswer> answer = send("POST", FakeTransferService::path(id, "/approve"), Json::object(), token_);
        return answer ? answer->status : 0;
    }

    // The order of these members matters: transfers_ is built from users_, and warehouse_ is the
    // id that users_ returns for the added branch. The cloud they share belongs to the base class
    // and so exists before them.
    FakeHumanService users_{cloud_, sample::kPharmacyId, sample::kBranchId};
    FakeTransferService transfers_{cloud_, users_};
    const std::string warehouse_ = users_.addBranch("Central store", "WAREHOUSE");
    std::string product_;
    std::string box_;
    std::string token_;
    std::vector<std::string> told_;
};

TEST_F(TransferAllocationTest, AnApprovalSetsTheSourcesLotAsideAndIsRefusedWhenTheSourceHoldsTooLittle) {
    // What the source still holds, in the whole-number units of Quantity, so the comparison and
    // the subtraction below are exact.
    BigInteger left = Quantity("30").units();
    transfers_.allocateWith([&](const std::string& source, const Json& line) -> std::optional<Json> {
        EXPECT_EQ(source, warehouse_);
        EXPECT_EQ(line.value("product_id", ""), product_) << "the line keeps its product";
        const BigInteger asked = Quantity(line.at("requested_base_quantity").get<std::string>()).units();
        // Returning no lot is what refuses the approval. It happens before the subtraction, so a
        // refused request takes nothing from the stock: the first takes 20 of 30, and the second
        // asks 20 of the 10 left.
        if (asked > left) return std::nullopt;
        left -= asked;
        // These values are expected back in the transfer's allocation, which ties the approval to
        // the lot chosen here.
        return Json{{"source_inventory_lot_id", sample::kOther}, {"manufacturing_batch_id", sample::kCheckpoint},
                    {"unit_cost_snapshot", "2.5000"}};
    });
    const std::string first = request("TR-1", 2);
    ASSERT_EQ(approve(first), 200);
    const Json& approved = transfers_.transfer(first);
    EXPECT_EQ(approved.value("status", ""), "APPROVED");
    ASSERT_EQ(approved.at("allocations").size(), 1u);
    EXPECT_EQ(approved.at("allocations")[0].value("source_inventory_lot_id", ""), sample::kOther);
    EXPECT_EQ(approved.at("allocations")[0].value("unit_cost_snapshot", ""), "2.5000");
    EXPECT_EQ(approved.value("pharmacy_id", ""), sample::kPharmacyId) << "the accounts' pharmacy";

    // Asks for the same two boxes as the first request, so only the remaining stock can make the
    // outcome differ.
    const std::string second = request("TR-2", 2);
    EXPECT_EQ(approve(second), 409) << "10 left of the 20 asked";
    // A refused approval leaves the transfer as it was created: still a draft, with no allocation
    // and nothing approved on its line.
    EXPECT_EQ(transfers_.transfer(second).value("status", ""), "DRAFT");
    EXPECT_TRUE(transfers_.transfer(second).at("allocations").empty());
    EXPECT_EQ(transfers_.transfer(second).at("lines")[0].value("approved_base_quantity", ""), "0.000000");
    EXPECT_EQ(told_, (std::vector<std::string>{"DRAFT", "APPROVED", "DRAFT"})) << "told of each change, not of the refusal";
}

TEST_F(BranchWorkFakesTest, AConfirmedWasteIsToldWithItsCommandAndTheMainsApplicationConfirmsItAndLowersTheLot) {
    FakeHumanService users(cloud_, sample::kPharmacyId, sample::kBranchId);
    FakeWasteService waste(cloud_, users);
    const std::string lot = waste.addLot(sample::kBranchId, "Fevrex", "6220000000001", "3001", "12", "2027-05-31");
    // Stays empty until the callback runs, so the check further down proves that the confirmation
    // was told at all.
    std::optional<std::pair<Json, std::string>> told;
    waste.followConfirmations([&told](const Json& row, const std::string& command) { told.emplace(row, command); });
    const std::string token = signIn(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword);
    const std::optional<FakeAnswer> made =
        send("POST", "/api/v1/inventory/waste",
             {{"pharmacy_id", sample::kPharmacyId}, {"branch_id", sample::kBranchId}, {"inventory_lot_id", lot},
              {"base_unit_quantity", "2"}, {"reason_code", "EXPIRED"}},
             token);
    ASSERT_TRUE(made && made->status == 201) << (made ? made->body : "no answer");
    const std::string id = parseJsonText(made->body).value("id", "");
    // Confirming answers 202 and not a final result: the waste stays PENDING until the main has
    // applied the command.
    const std::optional<FakeAnswer> confirmed =
        send("POST", "/api/v1/inventory/waste/" + id + "/confirm", {{"request_id", sample::kRequestId}}, token);
    ASSERT_TRUE(confirmed && confirmed->status == 202) << (confirmed ? confirmed->body : "no answer");
    ASSERT_TRUE(told);
    EXPECT_EQ(told->first.value("reason_code", ""), "EXPIRED");
    // The command told to the follower has to be the one the fake keeps for the main, or the two
    // sides would speak of different operations.
    EXPECT_EQ(told->second, waste.mainCommand(id).value("operation_id", ""));
    EXPECT_EQ(waste.waste(id)->value("status", ""), "PENDING");

    // Plays the main's part. This one call moves the waste to CONFIRMED, records the stock
    // movement, acknowledges the command and takes the waste off the lot.
    waste.appliedOnMain(id, sample::kCheckpoint);
    EXPECT_EQ(waste.waste(id)->value("status", ""), "CONFIRMED");
    EXPECT_EQ(waste.waste(id)->value("stock_movement_id", ""), sample::kCheckpoint);
    EXPECT_EQ(waste.mainCommand(id).value("state", ""), "ACKNOWLEDGED");
    // The lot began with 12 and the waste took 2.
    EXPECT_EQ(waste.lot(lot)->value("available_base_quantity", ""), "10.000000");
}

}  // namespace
}  // namespace tovera::test
