/*
 * Follows a Waste from its confirmation in the user account to its application at the Main. A
 * confirmation is matched to the Main's own lot and handed to the Main's waste service, and
 * commands_ remembers which Waste each command stands for. That map then serves both writeOffs(),
 * which tells the lot movement of a command, and applied(), which reports the application back to
 * the user account.
 */
#include "local_cloud/local_waste.h"

#include "local_cloud/service_clock.h"
#include "protocol/core/utc_text.h"

#include "protocol/core/members.h"

namespace tovera::local {
namespace {

std::string textOf(const Json& row, const char* key) {
    const std::string* found = textMember(row, key);
    return found != nullptr ? *found : std::string();
}

// The Main's installed lot of the batch numbered `batchNumber` that expires on `expiry`.
std::optional<Json> mainLot(const test::SeededMainDatabase& seed, const std::string& batchNumber, const std::string& expiry) {
    // Goes from batch to stock to lot and returns the first fit. A batch with the right number but
    // no lot of that expiry does not end the search, as another batch may bear the same number.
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

}  // namespace

LocalWaste::LocalWaste(test::FakeWasteService& userWaste, test::FakeMainWasteService& mainWaste,
                       std::function<test::SeededMainDatabase()> held)
    : userWaste_(userWaste), mainWaste_(mainWaste), held_(std::move(held)) {
    // A Waste the back office confirms today reads as made today at the Main, in a new session too.
    mainWaste_.dateBy([] { return utcIsoText(serviceNow()); });
    userWaste_.followConfirmations([this](const Json& waste, const std::string& commandId) { confirmed(waste, commandId); });
}

void LocalWaste::confirmed(const Json& waste, const std::string& commandId) {
    const std::optional<Json> listed = userWaste_.lot(textOf(waste, "inventory_lot_id"));
    if (!listed) return;
    // The service reads the lot as the Main's uploads left it: the Main checks its echo so.
    const test::SeededMainDatabase held = held_();
    // The two sides are matched by batch number and expiry date, not by lot id. Without a match no
    // command reaches the Main.
    const std::optional<Json> lot = mainLot(held, textOf(*listed, "batch_number"), textOf(*listed, "expiry_date"));
    if (!lot) return;
    const std::string wasteId = textOf(waste, "id");
    mainWaste_.waste(wasteId, commandId, *lot, textOf(waste, "base_unit_quantity"), textOf(waste, "reason_code"),
                     waste.at("notes"));
    // Only a Waste handed to the Main is noted, so commands not found here are ignored later.
    commands_[commandId] = wasteId;
}

CommandMoves LocalWaste::writeOffs() const {
    // The function reads commands_ when it is called, so it also knows commands added after it was
    // made. It holds `this` and must not outlive the object.
    return [this](const std::string& commandId) -> std::vector<LotMove> {
        const auto command = commands_.find(commandId);
        if (command == commands_.end()) return {};
        const Json& waste = mainWaste_.wasteOf(command->second);
        // A write-off takes stock away, so the quantity gets a minus sign: "12" becomes "-12".
        return {LotMove{textOf(waste, "inventory_lot_id"), "-" + textOf(waste, "base_unit_quantity")}};
    };
}

void LocalWaste::applied(const OperationEnvelope& envelope) {
    if (envelope.operation().operationType() != "MAIN_COMMAND_APPLICATION") return;
    const auto command = commands_.find(textOf(envelope.payload(), "command_id"));
    if (command == commands_.end()) return;
    const Json& waste = mainWaste_.wasteOf(command->second);
    // The status is the one the Main's waste service holds, so the upload must be applied there
    // first. A Waste not confirmed there is not reported as applied.
    if (textOf(waste, "status") == "CONFIRMED") userWaste_.appliedOnMain(command->second, textOf(waste, "stock_movement_id"));
}

}  // namespace tovera::local
