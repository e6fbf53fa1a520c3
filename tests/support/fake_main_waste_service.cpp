/*
 * Plays the service side of stock write-offs and their cancellations for one Main. A test creates
 * a Waste or cancels one, which stores a command and publishes it as required work through the
 * branch fake. The Main then reads the Waste, reports a failure, sends a cancellation receipt or
 * applies the command; HTTP requests arrive in handle(), applications in changes(), which returns
 * the rows that result. Both paths work on the same maps of Wastes, commands, cancellations and
 * applications, so a receipt is judged by the applications seen before it.
 */
#include "support/fake_main_waste_service.h"

#include <algorithm>
#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

constexpr std::string_view kWastes = "/api/v1/inventory/waste/";
constexpr char kCancelledBy[] = "ab000000-0000-4000-8000-000000000002";

FakeAnswer jsonAnswer(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

Json change(const char* type, const Json& entityId, const Json& payload) {
    return Json{{"entity_type", type}, {"entity_id", entityId}, {"schema_version", "1"}, {"payload", payload}};
}

// The command's final state as the service echoes it, under the application that settled it.
Json commandEcho(const Json& command, const std::string& applicationId) {
    return Json{{"id", command.at("id")},
                {"application_id", applicationId},
                {"state", command.at("state")},
                {"payload_version", command.at("payload_version")},
                {"payload_hash", command.at("payload_hash")}};
}

// Row versions travel as decimal text, so "7" is parsed, raised and written back as "8".
std::string nextRowVersion(const Json& row) {
    return std::to_string(std::stoll(row.at("row_version").get<std::string>()) + 1);
}

}  // namespace

FakeMainWasteService::FakeMainWasteService(FakeCloud& cloud, FakeBranchService& branch, MainStoreScope scope,
                                           std::string token)
    : cloud_(cloud), branch_(branch), scope_(std::move(scope)), token_(std::move(token)), next_(cloud.handler()) {
    // This fake looks at a request first and gives up those it does not know by returning nothing,
    // which sends them to the handler that was set before it.
    cloud_.handleWith([this](const RecordedRequest& request) {
        if (std::optional<FakeAnswer> answer = handle(request)) return answer;
        return next_ ? next_(request) : std::nullopt;
    });
}

FakeMainWasteService::~FakeMainWasteService() { cloud_.handleWith(next_); }

void FakeMainWasteService::waste(const std::string& wasteId, const std::string& commandId, Json lot,
                                 const std::string& quantity, const std::string& reason, const Json& notes) {
    // The id is copied out here because the lot itself is moved into lots_ further down.
    const std::string lotId = stringField(lot, "id");
    wastes_.insert_or_assign(wasteId, Json{{"id", wasteId},
                                           {"pharmacy_id", scope_.pharmacyId()},
                                           {"branch_id", scope_.branchId()},
                                           {"inventory_lot_id", lotId},
                                           {"created_by_user_id", "ab000000-0000-4000-8000-000000000001"},
                                           {"base_unit_quantity", quantity},
                                           {"reason_code", reason},
                                           {"notes", notes},
                                           {"status", "PENDING"},
                                           {"stock_movement_id", nullptr},
                                           {"created_at", createdAt_()},
                                           {"updated_at", createdAt_()}});
    // This manifest becomes the command's payload and the source of its hash, so a change to its
    // members also changes the hash the Main has to send back.
    const Json manifest{{"waste_id", wasteId},
                        {"pharmacy_id", scope_.pharmacyId()},
                        {"branch_id", scope_.branchId()},
                        {"inventory_lot_id", lotId},
                        {"branch_batch_stock_id", stringField(lot, "branch_batch_stock_id")},
                        {"base_unit_quantity", quantity},
                        {"reason_code", reason},
                        {"notes", notes}};
    addCommand(commandId, wasteId, 1, manifest);
    // Later Wastes of a lot take from what the earlier ones left.
    lots_.try_emplace(lotId, std::move(lot));
    publishCommands();
}

// Withdraws a write-off by marking its command CANCELLED and issuing a second command for the same
// Waste. The original command must exist, as at() throws otherwise. Both changes go out in one
// publication at the end, so the branch fake is not handed the cancelled original without its
// cancelling command.
void FakeMainWasteService::cancel(const std::string& wasteId, const std::string& originalId,
                                  const std::string& commandId, const std::string& cancellationId) {
    // This reference is read again after addCommand() has inserted another command, so commands_
    // has to be a container whose references survive insertion, as those of std::map do.
    Json& original = commands_.at(originalId);
    original["state"] = "CANCELLED";
    // The cancelling manifest is a copy of the original with the cancellation's members added; it
    // names the original by id and hash, which ties it to the exact payload that was withdrawn.
    Json manifest = original.at("payload");
    manifest["action"] = "CANCEL";
    manifest["cancellation_id"] = cancellationId;
    manifest["original_operation_id"] = originalId;
    manifest["original_payload_hash"] = original.at("payload_hash");
    // Payload version 2 is what marks a cancellation: changes() chooses its branch by it, and a
    // cancellation receipt has to state it.
    addCommand(commandId, wasteId, 2, manifest);
    const Json& cancelling = commands_.at(commandId);
    // Both payload hashes are kept on the record so that a later receipt can be checked against it
    // without looking up either command.
    cancellations_.insert_or_assign(cancellationId, Json{{"id", cancellationId},
                                                         {"waste_id", wasteId},
                                                         {"pharmacy_id", scope_.pharmacyId()},
                                                         {"branch_id", scope_.branchId()},
                                                         {"requested_by_user_id", kCancelledBy},
                                                         {"reason", "Entered twice"},
                                                         {"created_at", createdAt_()},
                                                         {"status", "PENDING"},
                                                         {"original_operation_id", originalId},
                                                         {"cancellation_operation_id", commandId},
                                                         {"terminal_id", scope_.terminalId()},
                                                         {"original_payload_hash", original.at("payload_hash")},
                                                         {"cancellation_payload_hash", cancelling.at("payload_hash")},
                                                         {"resolved_at", nullptr}});
    publishCommands();
}

// Stores a command in its first state, PENDING with no retries. The hash is taken over the
// manifest's canonical form while the text is a separate rendering of the same manifest, so both
// must come from one value. Command ids must be new: a repeated id would replace the stored record
// yet add a second entry to the order list.
void FakeMainWasteService::addCommand(const std::string& commandId, const std::string& wasteId, int version,
                                      const Json& manifest) {
    commands_.insert_or_assign(commandId, Json{{"id", commandId},
                                               {"pharmacy_id", scope_.pharmacyId()},
                                               {"branch_id", scope_.branchId()},
                                               {"terminal_id", scope_.terminalId()},
                                               {"operation_type", "WASTE"},
                                               {"aggregate_type", "WASTE_OPERATION"},
                                               {"aggregate_id", wasteId},
                                               {"payload_version", version},
                                               {"payload_hash", WireJson::canonicalHash(manifest)},
                                               {"payload_text", WireJson::javascript(manifest)},
                                               {"payload", manifest},
                                               {"state", "PENDING"},
                                               {"retry_count", 0},
                                               {"created_at", createdAt_()}});
    commandOrder_.push_back(commandId);
}

// Gives the bodies of the accepted failure reports in order of arrival, or an empty list for a
// command that has none.
std::vector<std::string> FakeMainWasteService::reportsOf(const std::string& commandId) const {
    const auto found = reports_.find(commandId);
    return found == reports_.end() ? std::vector<std::string>{} : found->second;
}

std::vector<std::string> FakeMainWasteService::receiptsOf(const std::string& commandId) const {
    const auto found = receipts_.find(commandId);
    return found == receipts_.end() ? std::vector<std::string>{} : found->second;
}

// Hands over the whole list in order of issue, including settled commands with their current
// state. The entries are copies, so each change of a command's state has to be followed by a call
// here, or the branch fake would be left with the old state.
void FakeMainWasteService::publishCommands() {
    std::vector<Json> listed;
    for (const std::string& id : commandOrder_) listed.push_back(commands_.at(id));
    branch_.requiredWork(kTerminalOperations, std::move(listed));
}

std::optional<FakeAnswer> FakeMainWasteService::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    const std::string failurePrefix = std::string(kTerminalOperations) + "/";
    constexpr std::string_view receiptSuffix = "/cancellation-receipt";
    const bool wasteRead = request.method == "GET" && path.starts_with(kWastes);
    const bool failure = request.method == "POST" && path.starts_with(failurePrefix) && path.ends_with("/failure");
    const bool receipt = request.method == "POST" && path.starts_with(kWastes) && path.ends_with(receiptSuffix);
    // Routes are told apart before the token is checked, so a request meant for another handler is
    // not refused for lacking this fake's token.
    if (!wasteRead && !failure && !receipt) return std::nullopt;
    if (std::optional<FakeAnswer> refused = FakeAnswer::refusedBearer(request, token_)) return refused;
    if (wasteRead || receipt) {
        // Cuts the Waste id out of the path. For "/api/v1/inventory/waste/w1/cancellation-receipt"
        // the length is 47, the suffix takes 21 and the prefix 24, so end is 26 and two characters
        // remain, "w1". A plain read has no suffix to remove.
        const std::size_t end = receipt ? path.size() - receiptSuffix.size() : path.size();
        const auto found = wastes_.find(path.substr(kWastes.size(), end - kWastes.size()));
        if (found == wastes_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "No such Waste");
        return receipt ? cancellationReceipt(found->second, request.body) : jsonAnswer(200, found->second);
    }
    // The 8 is the length of "/failure", so what is left between the prefix and that ending is the
    // command id.
    const std::string id = path.substr(failurePrefix.size(), path.size() - failurePrefix.size() - 8);
    const auto command = commands_.find(id);
    if (command == commands_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "No such command");
    return report(command->second, request.body);
}

FakeAnswer FakeMainWasteService::cancellationReceipt(const Json& waste, const std::string& body) {
    const Json sent = syncObject(body);
    const std::string operationId = sent.value("operation_id", std::string());
    // The map is keyed by cancellation id while the receipt names the cancelling command, hence
    // the search by value. The Waste in the path must match too, so a receipt sent under another
    // Waste gets a 404.
    const auto cancelled = std::find_if(cancellations_.begin(), cancellations_.end(), [&](const auto& entry) {
        return memberIs(entry.second, "cancellation_operation_id", operationId) &&
               memberIs(entry.second, "waste_id", stringField(waste, "id"));
    });
    if (cancelled == cancellations_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "No such cancellation");
    Json& cancellation = cancelled->second;
    const std::string outcome = sent.value("outcome", std::string());
    // The service knows whether it holds the original's application: a Main may not void what it applied.
    const bool originalApplied = applications_.contains(stringField(cancellation, "original_operation_id"));
    // A receipt has to repeat the version and both hashes, and its outcome has to agree with what
    // was applied: with the original's application on record, "VOIDED" makes the comparison false
    // == true and ends in a 409. Once settled, the same outcome is accepted again but a different
    // one is not.
    const bool same = sent.value("payload_version", Json()) == 2 &&
                      memberIs(cancellation, "cancellation_payload_hash", sent.value("payload_hash", std::string())) &&
                      memberIs(cancellation, "original_payload_hash",
                               sent.value("original_payload_hash", std::string())) &&
                      (outcome == "EXECUTED") == originalApplied && outcome != "PENDING" &&
                      (memberIs(cancellation, "status", "PENDING") || memberIs(cancellation, "status", outcome));
    if (!same) return FakeAnswer::problem(409, "CANCELLATION_OUTCOME_CONFLICT", "Receipt differs from the record");
    // Bodies are kept after the checks, so receiptsOf() shows accepted receipts, with repeats
    // included.
    receipts_[operationId].push_back(body);
    cancellation["status"] = outcome;
    cancellation["resolved_at"] = resolvedAt_();
    return jsonAnswer(200, Json{{"cancellation_id", cancellation.at("id")},
                                {"terminal_id", scope_.terminalId()},
                                {"outcome", outcome},
                                {"original_payload_hash", cancellation.at("original_payload_hash")},
                                {"cancellation_payload_hash", cancellation.at("cancellation_payload_hash")},
                                {"recorded_at", resolvedAt_()}});
}

FakeAnswer FakeMainWasteService::report(Json& command, const std::string& body) {
    const Json sent = syncObject(body);
    // A report must describe the attempt as the service holds it. If the command has retry_count 0
    // and the report says 1, it is answered 409 and nothing is recorded.
    const bool attempt = memberIs(sent, "terminal_id", scope_.terminalId()) &&
                         sent.value("payload_version", Json()) == command.at("payload_version") &&
                         sent.value("payload_hash", Json()) == command.at("payload_hash") &&
                         sent.value("retry_count", Json()) == command.at("retry_count");
    if (!attempt) return FakeAnswer::problem(409, "STALE_ATTEMPT", "Report does not name the current attempt");
    const bool open = memberIs(command, "state", "PENDING") || memberIs(command, "state", "SENT");
    // A command already FAILED takes the same report again, which lets a Main whose first answer
    // was lost repeat it and get a 200. An ACKNOWLEDGED or CANCELLED command is final and refuses.
    if (!open && !memberIs(command, "state", "FAILED")) {
        return FakeAnswer::problem(409, "COMMAND_FINAL", "Command is final");
    }
    reports_[stringField(command, "id")].push_back(body);
    command["state"] = "FAILED";
    publishCommands();
    FakeAnswer answer = jsonAnswer(200, command);
    // The report is recorded and the new state published before the answer is dropped, so the Main
    // is left unsure about something that did take effect. The flag clears itself, so the next
    // answer is delivered.
    if (std::exchange(loseReportAnswer_, false)) answer.delivered(FakeAnswer::Delivery::closeAfterRequest);
    return answer;
}

// Turns an uploaded application into the changes the service would send back. Other operation
// types and unknown commands yield none. The application's result and the command's echo come
// first, followed by the rows of the write-off or the cancellation.
std::vector<Json> FakeMainWasteService::changes(const OperationEnvelope& envelope) {
    if (envelope.operation().operationType() != "MAIN_COMMAND_APPLICATION") return {};
    const Json application = envelope.payload();
    const auto command = commands_.find(stringField(application, "command_id"));
    if (command == commands_.end()) return {};
    const std::string& id = envelope.id();
    // Recorded under the command id, because a later cancellation receipt asks whether the
    // original was applied and cancellationChanges() needs the id of that application.
    applications_.insert_or_assign(command->first, id);
    // Set before the echo is built below, so the echo carries the ACKNOWLEDGED state.
    command->second["state"] = "ACKNOWLEDGED";
    publishCommands();
    Json movements = Json::array();
    // The ids keep the order of the effects; an application with an empty effects list gives an
    // empty array.
    for (const Json& effect : application.at("effects")) movements.push_back(effect.at("movement_id"));
    const Json result{{"application_id", id},
                      {"command_id", command->first},
                      {"outcome", "APPLIED"},
                      {"applied_retry_count", command->second.at("retry_count")},
                      {"movement_ids", movements}};
    std::vector<Json> changes{change("MAIN_COMMAND_APPLICATION", id, result),
                              change("TERMINAL_APPLY_OPERATION", command->first, commandEcho(command->second, id))};
    const std::vector<Json> more = command->second.at("payload_version") == 2
                                       ? cancellationChanges(command->second)
                                       : writeOffChanges(command->second, envelope);
    changes.insert(changes.end(), more.begin(), more.end());
    return changes;
}

// Settles the Waste and takes its quantity off the lot. The movement id and time come from the
// Main's first effect, so there must be at least one, while the quantity comes from the stored
// Waste.
std::vector<Json> FakeMainWasteService::writeOffChanges(const Json& command, const OperationEnvelope& envelope) {
    Json& waste = wastes_.at(stringField(command, "aggregate_id"));
    const Json application = envelope.payload();
    const Json& effect = application.at("effects").at(0);
    const std::string movement = stringField(effect, "movement_id");
    const std::string quantity = stringField(waste, "base_unit_quantity");
    waste["status"] = "CONFIRMED";
    waste["stock_movement_id"] = movement;
    Json& lot = lots_.at(stringField(waste, "inventory_lot_id"));
    // Subtracts whole numbers of the smallest unit, so no rounding creeps in. A lot with 10 on
    // hand and a Waste of 2.5 is left with 7.5, and a second such Waste, working on the stored
    // lot, leaves 5.
    const BigInteger left = ExactDecimal::parseUnits(stringField(lot, "physical_on_hand_projection"),
                                                     Quantity::kScale, Quantity::kDigits) -
                            ExactDecimal::parseUnits(quantity, Quantity::kScale, Quantity::kDigits);
    lot["physical_on_hand_projection"] = Quantity::fromUnits(left).toWire();
    lot["row_version"] = nextRowVersion(lot);
    // The movement points back to the Waste through correlation_id and to the uploaded operation
    // through sync_bundle_id.
    const Json moved{{"id", movement},
                     {"pharmacy_id", scope_.pharmacyId()},
                     {"inventory_lot_id", waste.at("inventory_lot_id")},
                     {"movement_type", "WASTE_OUT"},
                     {"from_bucket", "AVAILABLE"},
                     {"to_bucket", "OUTSIDE"},
                     {"base_unit_quantity", quantity},
                     {"correlation_id", waste.at("id")},
                     {"sync_bundle_id", envelope.id()},
                     {"occurred_at", effect.at("occurred_at")}};
    return {change("WASTE_OPERATION", waste.at("id"), waste), change("STOCK_MOVEMENT", movement, moved),
            change("INVENTORY_LOT", lot.at("id"), lot)};
}

// Reads the status that the receipt stored, so the receipt has to come before the application of
// the cancelling command. With VOIDED the Waste becomes CANCELLED; otherwise its row keeps the
// status it had, and the original's application must be on record because at() throws without it.
std::vector<Json> FakeMainWasteService::cancellationChanges(const Json& command) {
    const Json& manifest = command.at("payload");
    const Json& cancellation = cancellations_.at(stringField(manifest, "cancellation_id"));
    Json& waste = wastes_.at(stringField(command, "aggregate_id"));
    if (memberIs(cancellation, "status", "VOIDED")) {
        waste["status"] = "CANCELLED";
        waste["updated_at"] = resolvedAt_();
    } else {
        // The original stays cancelled on the service although the Main's write-off stands.
        const std::string originalId = stringField(manifest, "original_operation_id");
        const std::string& originalApplication = applications_.at(originalId);
        // This echo is appended separately under the original's application, since the changes
        // returned below belong to the cancelling command's own.
        branch_.appendChange(change("TERMINAL_APPLY_OPERATION", originalId,
                                    commandEcho(commands_.at(originalId), originalApplication)),
                             originalApplication);
    }
    return {change("WASTE_OPERATION", waste.at("id"), waste),
            change("WASTE_CANCELLATION", cancellation.at("id"), cancellation)};
}

}  // namespace tovera::test
