#include "local_cloud/local_waste.h"

#include <limits>

#include "local_cloud/held_branch_sales.h"
#include "local_cloud/uploaded_members.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"

namespace tovera::local {
namespace {

std::string textOf(const Json& row, const char* key) {
    const std::string* found = textMember(row, key);
    return found != nullptr ? *found : std::string();
}

// The Main's installed lot of the batch numbered `batchNumber` that expires on `expiry`.
std::optional<Json> mainLot(const test::SeededMainDatabase& seed, const std::string& batchNumber, const std::string& expiry) {
    const auto& kinds = seed.records().kinds;
    for (const Json& batch : kinds.at("catalog.manufacturing_batches")) {
        if (textOf(batch, "batch_number") != batchNumber) continue;
        for (const Json& stock : kinds.at("inventory.branch_batch_stocks")) {
            if (textOf(stock, "manufacturing_batch_id") != textOf(batch, "id")) continue;
            for (const Json& lot : kinds.at("inventory.inventory_lots")) {
                if (textOf(lot, "branch_batch_stock_id") == textOf(stock, "id") &&
                    textOf(lot, "effective_expiry_date") == expiry) {
                    return lot;
                }
            }
        }
    }
    return std::nullopt;
}

// What the paid returns the service applied put back on the lot: the quantity of each of its allocations but those
// the return wrote off at once.
BigInteger returnedTo(const std::string& lotId, const std::vector<OperationEnvelope>& applied) {
    BigInteger returned = 0;
    for (const OperationEnvelope& envelope : applied) {
        if (envelope.operation().operationType() != "SALE_RETURN") continue;
        const Json payload = envelope.payload();
        for (const Json& line : memberOr(memberOr(payload, "intent", Json::object()), "lines", Json::array())) {
            for (const Json& allocation : memberOr(line, "allocations", Json::array())) {
                if (textOf(allocation, "inventory_lot_id") != lotId || textMember(allocation, "write_off_movement_id") != nullptr) {
                    continue;
                }
                returned += Quantity(textOf(allocation, "base_unit_quantity")).units();
            }
        }
    }
    return returned;
}

}  // namespace

LocalWaste::LocalWaste(test::FakeWasteService& userWaste, test::FakeMainWasteService& mainWaste,
                       const test::FakeBranchService& branch, const test::SeededMainDatabase& seed)
    : userWaste_(userWaste), mainWaste_(mainWaste), branch_(branch), seed_(seed) {
    mainWaste_.holdLotsWith([this](const Json& lot) {
        const std::vector<OperationEnvelope> applied = branch_.appliedEnvelopes();
        const test::SeededMainDatabase held = heldAfterUploads(seed_, applied, std::numeric_limits<std::int64_t>::max());
        const std::string id = textOf(lot, "id");
        std::string afterSales = textOf(lot, "physical_on_hand_projection");
        for (const Json& each : held.records().kinds.at("inventory.inventory_lots")) {
            if (textOf(each, "id") == id) afterSales = textOf(each, "physical_on_hand_projection");
        }
        return Quantity::fromUnits(Quantity(afterSales).units() + returnedTo(id, applied)).toWire();
    });
    userWaste_.followConfirmations([this](const Json& waste, const std::string& commandId) { confirmed(waste, commandId); });
}

void LocalWaste::confirmed(const Json& waste, const std::string& commandId) {
    const std::optional<Json> listed = userWaste_.lot(textOf(waste, "inventory_lot_id"));
    if (!listed) return;
    const std::optional<Json> lot = mainLot(seed_, textOf(*listed, "batch_number"), textOf(*listed, "expiry_date"));
    if (!lot) return;
    const std::string wasteId = textOf(waste, "id");
    mainWaste_.waste(wasteId, commandId, *lot, textOf(waste, "base_unit_quantity"), textOf(waste, "reason_code"),
                     waste.at("notes"));
    commands_[commandId] = wasteId;
}

void LocalWaste::applied(const OperationEnvelope& envelope) {
    if (envelope.operation().operationType() != "MAIN_COMMAND_APPLICATION") return;
    const auto command = commands_.find(textOf(envelope.payload(), "command_id"));
    if (command == commands_.end()) return;
    const Json& waste = mainWaste_.wasteOf(command->second);
    if (textOf(waste, "status") == "CONFIRMED") userWaste_.appliedOnMain(command->second, textOf(waste, "stock_movement_id"));
}

}  // namespace tovera::local
