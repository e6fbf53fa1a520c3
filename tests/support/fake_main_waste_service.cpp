#include "support/fake_main_waste_service.h"

#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

constexpr std::string_view kWastes = "/api/v1/inventory/waste/";
constexpr char kCreatedAt[] = "2025-01-01T08:00:00Z";

FakeAnswer jsonAnswer(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

std::string nextRowVersion(const Json& row) {
    return std::to_string(std::stoll(row.at("row_version").get<std::string>()) + 1);
}

}  // namespace

FakeMainWasteService::FakeMainWasteService(FakeCloud& cloud, FakeBranchService& branch, MainStoreScope scope,
                                           std::string token)
    : cloud_(cloud), branch_(branch), scope_(std::move(scope)), token_(std::move(token)), next_(cloud.handler()) {
    cloud_.handleWith([this](const RecordedRequest& request) {
        if (std::optional<FakeAnswer> answer = handle(request)) return answer;
        return next_ ? next_(request) : std::nullopt;
    });
}

FakeMainWasteService::~FakeMainWasteService() { cloud_.handleWith(next_); }

void FakeMainWasteService::waste(const std::string& wasteId, const std::string& commandId, Json lot,
                                 const std::string& quantity) {
    const std::string lotId = stringField(lot, "id");
    wastes_.insert_or_assign(wasteId, Json{{"id", wasteId},
                                           {"pharmacy_id", scope_.pharmacyId()},
                                           {"branch_id", scope_.branchId()},
                                           {"inventory_lot_id", lotId},
                                           {"created_by_user_id", "ab000000-0000-4000-8000-000000000001"},
                                           {"base_unit_quantity", quantity},
                                           {"reason_code", "DAMAGED"},
                                           {"notes", "Dropped box"},
                                           {"status", "PENDING"},
                                           {"stock_movement_id", nullptr},
                                           {"created_at", kCreatedAt},
                                           {"updated_at", kCreatedAt}});
    const Json manifest{{"waste_id", wasteId},
                        {"pharmacy_id", scope_.pharmacyId()},
                        {"branch_id", scope_.branchId()},
                        {"inventory_lot_id", lotId},
                        {"branch_batch_stock_id", stringField(lot, "branch_batch_stock_id")},
                        {"base_unit_quantity", quantity},
                        {"reason_code", "DAMAGED"},
                        {"notes", "Dropped box"}};
    commands_.insert_or_assign(commandId, Json{{"id", commandId},
                                               {"pharmacy_id", scope_.pharmacyId()},
                                               {"branch_id", scope_.branchId()},
                                               {"terminal_id", scope_.terminalId()},
                                               {"operation_type", "WASTE"},
                                               {"aggregate_type", "WASTE_OPERATION"},
                                               {"aggregate_id", wasteId},
                                               {"payload_version", 1},
                                               {"payload_hash", WireJson::canonicalHash(manifest)},
                                               {"payload_text", WireJson::javascript(manifest)},
                                               {"payload", manifest},
                                               {"state", "PENDING"},
                                               {"retry_count", 0},
                                               {"created_at", kCreatedAt}});
    commandOrder_.push_back(commandId);
    lots_.insert_or_assign(wasteId, std::move(lot));
    publishCommands();
}

std::vector<std::string> FakeMainWasteService::reportsOf(const std::string& commandId) const {
    const auto found = reports_.find(commandId);
    return found == reports_.end() ? std::vector<std::string>{} : found->second;
}

void FakeMainWasteService::publishCommands() {
    std::vector<Json> listed;
    for (const std::string& id : commandOrder_) listed.push_back(commands_.at(id));
    branch_.requiredWork(kTerminalOperations, std::move(listed));
}

std::optional<FakeAnswer> FakeMainWasteService::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    const std::string failurePrefix = std::string(kTerminalOperations) + "/";
    const bool wasteRead = request.method == "GET" && path.starts_with(kWastes);
    const bool failure = request.method == "POST" && path.starts_with(failurePrefix) && path.ends_with("/failure");
    if (!wasteRead && !failure) return std::nullopt;
    if (std::optional<FakeAnswer> refused = FakeAnswer::refusedBearer(request, token_)) return refused;
    if (wasteRead) {
        const auto found = wastes_.find(path.substr(kWastes.size()));
        if (found == wastes_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "No such Waste");
        return jsonAnswer(200, found->second);
    }
    const std::string id = path.substr(failurePrefix.size(), path.size() - failurePrefix.size() - 8);
    const auto command = commands_.find(id);
    if (command == commands_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "No such command");
    return report(command->second, request.body);
}

FakeAnswer FakeMainWasteService::report(Json& command, const std::string& body) {
    const Json sent = syncObject(body);
    const bool attempt = memberIs(sent, "terminal_id", scope_.terminalId()) &&
                         sent.value("payload_version", Json()) == command.at("payload_version") &&
                         sent.value("payload_hash", Json()) == command.at("payload_hash") &&
                         sent.value("retry_count", Json()) == command.at("retry_count");
    if (!attempt) return FakeAnswer::problem(409, "STALE_ATTEMPT", "Report does not name the current attempt");
    const bool open = memberIs(command, "state", "PENDING") || memberIs(command, "state", "SENT");
    if (!open && !memberIs(command, "state", "FAILED")) {
        return FakeAnswer::problem(409, "COMMAND_FINAL", "Command is final");
    }
    reports_[stringField(command, "id")].push_back(body);
    command["state"] = "FAILED";
    publishCommands();
    return jsonAnswer(200, command);
}

std::vector<Json> FakeMainWasteService::changes(const OperationEnvelope& envelope) {
    if (envelope.operation().operationType() != "MAIN_COMMAND_APPLICATION") return {};
    const Json application = envelope.payload();
    const auto command = commands_.find(stringField(application, "command_id"));
    if (command == commands_.end()) return {};
    Json& waste = wastes_.at(stringField(command->second, "aggregate_id"));
    const Json& effect = application.at("effects").at(0);
    const std::string movement = stringField(effect, "movement_id");
    const std::string quantity = stringField(waste, "base_unit_quantity");

    command->second["state"] = "ACKNOWLEDGED";
    publishCommands();
    waste["status"] = "CONFIRMED";
    waste["stock_movement_id"] = movement;
    Json& lot = lots_.at(stringField(waste, "id"));
    const BigInteger left = ExactDecimal::parseUnits(stringField(lot, "physical_on_hand_projection"),
                                                     Quantity::kScale, Quantity::kDigits) -
                            ExactDecimal::parseUnits(quantity, Quantity::kScale, Quantity::kDigits);
    lot["physical_on_hand_projection"] = Quantity::fromUnits(left).toWire();
    lot["row_version"] = nextRowVersion(lot);

    const std::string& id = envelope.id();
    const Json result{{"application_id", id},
                      {"command_id", command->first},
                      {"outcome", "APPLIED"},
                      {"applied_retry_count", command->second.at("retry_count")},
                      {"movement_ids", Json::array({movement})}};
    const Json acknowledged{{"id", command->first},
                            {"application_id", id},
                            {"state", "ACKNOWLEDGED"},
                            {"payload_version", command->second.at("payload_version")},
                            {"payload_hash", command->second.at("payload_hash")}};
    const Json moved{{"id", movement},
                     {"pharmacy_id", scope_.pharmacyId()},
                     {"inventory_lot_id", waste.at("inventory_lot_id")},
                     {"movement_type", "WASTE_OUT"},
                     {"from_bucket", "AVAILABLE"},
                     {"to_bucket", "OUTSIDE"},
                     {"base_unit_quantity", quantity},
                     {"correlation_id", waste.at("id")},
                     {"sync_bundle_id", id},
                     {"occurred_at", effect.at("occurred_at")}};
    const auto change = [](const char* type, const Json& entityId, const Json& payload) {
        return Json{{"entity_type", type}, {"entity_id", entityId}, {"schema_version", "1"}, {"payload", payload}};
    };
    return {change("MAIN_COMMAND_APPLICATION", id, result), change("TERMINAL_APPLY_OPERATION", command->first, acknowledged),
            change("WASTE_OPERATION", waste.at("id"), waste), change("STOCK_MOVEMENT", movement, moved),
            change("INVENTORY_LOT", lot.at("id"), lot)};
}

}  // namespace tovera::test
