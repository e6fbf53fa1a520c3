/*
 * Links the transfer service of the user account with the receiving service of the Main. The
 * constructor builds the warehouse's lots from the seed and registers two hooks: one takes stock
 * off a lot when a line is allocated, the other copies transfers under way to the receiving
 * service. Receipts come back through applied(), which writes the Main's figures into the user
 * account's row. All of this shares lots_ and the two services, and the first transfer is sent
 * last because it runs through the hooks.
 */
#include "local_cloud/local_transfers.h"

#include <algorithm>

#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "support/seeded_pharmacy.h"

namespace tovera::local {
namespace {

// What the warehouse holds of each batch, in base units.
constexpr const char* kWarehouseHolds = "1000";

// Gives an empty string when textMember() finds nothing, so callers can test for empty where at()
// would throw.
std::string text(const Json& row, const char* key) {
    const std::string* found = textMember(row, key);
    return found != nullptr ? *found : std::string();
}

// The shelf product the transfer on its way at the start brings: one sold by the box.
const test::ShelfProduct& transferredProduct() {
    const std::vector<test::ShelfProduct>& shelf = test::pharmacyShelf();
    // The search starts at the third product, so the shelf must hold at least two. If no later one
    // is sold by the box and far from expiry, the last product on the shelf stands in.
    const auto boxed = std::find_if(shelf.begin() + 2, shelf.end(),
                                    [](const test::ShelfProduct& product) { return product.perBox > 1 && !product.nearExpiry; });
    return boxed != shelf.end() ? *boxed : shelf.back();
}

}  // namespace

LocalTransfers::LocalTransfers(test::FakeCloud& cloud, test::FakeTransferService& transfers,
                               test::FakeReceivingService& receiving, const test::FakeHumanService& users,
                               const test::SeededMainDatabase& seed, const MainStoreScope& main)
    : transfers_(transfers), receiving_(receiving), users_(users), main_(main) {
    // If several branches are warehouses the last one counts. With none the id stays empty, and no
    // first transfer is sent.
    for (const test::FakeHumanService::Branch& branch : users_.branches()) {
        if (branch.locationType == "WAREHOUSE") warehouseId_ = branch.id;
    }
    // The warehouse keeps each central batch the Main holds, at the cost and latest expiry of the Main's lots of it.
    const auto& kinds = seed.records().kinds;
    std::map<std::string, std::string> batchOfStock;
    // A lot names only its stock row, so two maps lead from the stock row to the batch and from
    // the batch to the product.
    for (const Json& stock : kinds.at("inventory.branch_batch_stocks")) batchOfStock[text(stock, "id")] = text(stock, "manufacturing_batch_id");
    std::map<std::string, std::string> productOfBatch;
    for (const Json& batch : kinds.at("catalog.manufacturing_batches")) {
        if (!text(batch, "product_id").empty()) productOfBatch[text(batch, "id")] = text(batch, "product_id");
    }
    for (const Json& lot : kinds.at("inventory.inventory_lots")) {
        const std::string batch = batchOfStock[text(lot, "branch_batch_stock_id")];
        const auto product = productOfBatch.find(batch);
        // A lot whose batch has no product is skipped here, before lots_ gains an entry for it.
        if (product == productOfBatch.end()) continue;
        WarehouseLot& held = lots_[batch];
        if (held.lotId.empty()) {
            // The entry already exists when its id is made, so size() counts it: the first lot
            // gets 0x601, the second 0x602. The empty expiry lets the first dated lot win the
            // comparison below.
            held = {test::countedId(2, 0x600 + lots_.size()), product->second, "0", "", Quantity(kWarehouseHolds).units()};
        }
        // Dates are compared as text, which orders them rightly only when written year first. Cost
        // and expiry change together, so both come from the same lot; on equal dates the earlier
        // one read stays.
        if (text(lot, "effective_expiry_date") > held.expiry) {
            held.expiry = text(lot, "effective_expiry_date");
            held.cost = lot.value("unit_acquisition_cost", "0");
        }
    }
    // Both hooks must be set before the first transfer is sent, as its approval needs allocate()
    // and its dispatch needs changed().
    transfers_.allocateWith([this](const std::string& source, const Json& line) { return allocate(source, line); });
    transfers_.followChanges([this](const Json& row) { changed(row); });
    sendFirstTransfer(cloud, seed);
}

std::map<std::string, LocalTransfers::WarehouseLot>::iterator LocalTransfers::lotFor(const Json& line) {
    const std::string asked = text(line, "requested_batch_id");
    const std::string product = text(line, "product_id");
    // Without a named batch the product's first lot in batch id order is taken, whatever is left
    // in it; a line is not split over lots. A named batch must also belong to the line's product,
    // or the result is end().
    auto lot = asked.empty() ? std::find_if(lots_.begin(), lots_.end(), [&](const auto& each) { return each.second.productId == product; })
                             : lots_.find(asked);
    return lot != lots_.end() && lot->second.productId == product ? lot : lots_.end();
}

bool LocalTransfers::holdsAll(const Json& lines) {
    std::map<std::string, BigInteger> wanted;
    for (const Json& line : lines) {
        const auto lot = lotFor(line);
        if (lot == lots_.end()) return false;
        // Lines may draw on the same lot, so their quantities are summed by batch first. Two lines
        // of 600 would each fit into 1000, but together they ask 1200 and the request is refused.
        wanted[lot->first] += Quantity(text(line, "requested_base_quantity")).units();
    }
    return std::all_of(wanted.begin(), wanted.end(), [this](const auto& each) { return each.second <= lots_.at(each.first).left; });
}

// Taking the stock is part of answering: a second call for the same line would take its quantity
// again. Nothing is taken when the answer is nullopt.
std::optional<Json> LocalTransfers::allocate(const std::string& sourceBranchId, const Json& line) {
    // A retail branch's stock is its Main's: only the warehouse's lots are known here.
    if (sourceBranchId != warehouseId_) return Json::object();
    // An approval sets the whole request aside or none of it: its first line answers for them all.
    const Json& lines = transfers_.transfer(text(line, "stock_transfer_id")).at("lines");
    // Only the first line may run this test, since later ones find the lot already reduced. With
    // 1000 held and two lines of 400, a repeat at the second would compare 800 with the 600 left
    // and wrongly refuse.
    if (lines.front().at("id") == line.at("id") && !holdsAll(lines)) return std::nullopt;
    const auto lot = lotFor(line);
    if (lot == lots_.end()) return std::nullopt;
    const BigInteger quantity = Quantity(text(line, "requested_base_quantity")).units();
    if (quantity > lot->second.left) return std::nullopt;
    lot->second.left -= quantity;
    return Json{{"source_inventory_lot_id", lot->second.lotId},
                {"manufacturing_batch_id", lot->first},
                {"unit_cost_snapshot", Money(lot->second.cost).toWire()},
                {"effective_expiry_date", lot->second.expiry},
                {"expiry_precision", "DAY"},
                {"original_expiry_value", lot->second.expiry}};
}

void LocalTransfers::changed(const Json& row) {
    // Only transfers bound for this Main and already under way pass; a requested or merely
    // approved one does not reach the receiving service.
    if (text(row, "destination_branch_id") != main_.branchId() ||
        !isOneOf(findMember(row, "status"), {"IN_TRANSIT", "PARTIALLY_RECEIVED"})) {
        return;
    }
    Json detail = row;
    detail.erase("created_at");
    const std::string id = text(row, "id");
    // The receiving service's copy keeps its own version count: 1 when the transfer is new there,
    // otherwise one above the version it holds, so each change passed on reads as newer.
    std::int64_t version = 1;
    if (receiving_.knows(id)) version = std::stoll(text(receiving_.transferDetail(id), "row_version")) + 1;
    detail["row_version"] = std::to_string(version);
    for (const test::FakeHumanService::Branch& branch : users_.branches()) {
        if (branch.id == text(row, "source_branch_id")) detail["source_branch_name"] = branch.name;
    }
    receiving_.transfer(std::move(detail));
}

// Reads the outcome from the receiving service, so that service must have applied the same upload
// beforehand. Other operations, and receipts of transfers it does not know, change nothing.
void LocalTransfers::applied(const OperationEnvelope& envelope) {
    if (envelope.operation().operationType() != "TRANSFER_RECEIPT") return;
    const std::string id = text(envelope.payload(), "stock_transfer_id");
    if (!receiving_.knows(id)) return;
    const Json& received = receiving_.transferDetail(id);
    Json& row = transfers_.changeTransfer(id);
    row["status"] = received.at("status");
    for (Json& allocation : row.at("allocations")) {
        for (const Json& taken : received.at("allocations")) {
            // Allocations are paired by id, not by position. One without a counterpart keeps its
            // quantities.
            if (taken.at("id") != allocation.at("id")) continue;
            allocation["received_quantity"] = taken.at("received_quantity");
            allocation["remaining_quantity"] = taken.at("remaining_quantity");
        }
    }
}

void LocalTransfers::sendFirstTransfer(test::FakeCloud& cloud, const test::SeededMainDatabase& seed) {
    const auto owner = std::find_if(users_.accounts().begin(), users_.accounts().end(),
                                    [](const test::FakeHumanService::Account& account) { return account.owner; });
    const test::ShelfProduct& product = transferredProduct();
    std::string box;
    for (const Json& unit : seed.records().kinds.at("catalog.packaging_units")) {
        // The box is the product's packaging unit whose factor equals its units per box; if
        // several match, the last is used.
        if (text(unit, "product_id") == product.productId && text(unit, "base_unit_factor") == std::to_string(product.perBox)) {
            box = text(unit, "id");
        }
    }
    // Without an owner, a warehouse or a box the start simply has no transfer. The test also
    // guards the uses of `owner` below, which must not be the end iterator.
    if (owner == users_.accounts().end() || warehouseId_.empty() || box.empty()) return;
    // As the owner would, through the service's own routes.
    const auto send = [&cloud](const std::string& path, const Json& body, const std::string& token) {
        test::RecordedRequest request{.method = "POST", .target = path, .headers = {}, .body = WireJson::javascript(body)};
        if (!token.empty()) request.headers.push_back({"Authorization", "Bearer " + token});
        const std::optional<test::FakeAnswer> answer = cloud.handler()(request);
        // A missing answer or a status of 300 or more becomes an empty object, so the token or id
        // read from it is an empty string.
        return answer && answer->status < 300 ? parseJsonText(answer->body) : Json::object();
    };
    const std::string token = send("/api/v1/identity/auth/login",
                                   {{"accountNumber", test::FakeHumanService::kAccountNumber},
                                    {"username", owner->username},
                                    {"password", owner->password}},
                                   "")
                                  .value("token", "");
    // Both quantities state the same amount: with 10 units a box, 2 boxes are 20 base units.
    // allocate() reckons with the base quantity only.
    const Json line{{"product_ref", {{"kind", "CENTRAL"}, {"id", product.productId}}},
                    {"packaging_unit_id", box},
                    {"requested_quantity", Quantity("2").toWire()},
                    {"requested_base_quantity", Quantity(std::to_string(2 * product.perBox)).toWire()}};
    const std::string id = send(test::FakeTransferService::kTransfers,
                                {{"pharmacy_id", users_.pharmacyId()},
                                 {"source_branch_id", warehouseId_},
                                 {"destination_branch_id", main_.branchId()},
                                 {"request_number", kOnItsWay},
                                 {"requested_by_user_id", owner->id},
                                 {"lines", Json::array({line})}},
                                token)
                               .value("id", "");
    // Approval comes first because it sets the stock aside; dispatch then puts the transfer on its
    // way, the state in which changed() hands it to the Main.
    send(test::FakeTransferService::path(id, "/approve"), Json::object(), token);
    send(test::FakeTransferService::path(id, "/dispatch"), Json::object(), token);
}

}  // namespace tovera::local
