/*
 * Plays the cloud's side of stock counts, from draft through seal and decision to the terminal's
 * application. A count enters when adoptStartedCount() sees another handler answer the start route
 * with 201; line, import and seal requests then go through edit(), which enforces draft status,
 * row version and idempotent repeats. The test decides a sealed count with approve() or an open
 * one with cancel(), gets the command for the terminal, and calls applied() once the terminal's
 * envelope is in, to get the changes to echo. The free functions at the end build the rows and
 * echoes of a confirmed initial count from a decision, without using the service's state.
 */
#include "support/fake_count_service.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/new_id.h"
#include "protocol/core/sha256.h"
#include "protocol/core/wire_json.h"
#include "protocol/counts/count_lot_changes.h"
#include "support/fake_full_sync_service.h"

namespace tovera::test {
namespace {

FakeAnswer jsonAnswer(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

FakeAnswer conflict(const std::string& code, const std::string& detail) {
    return FakeAnswer::problem(409, code, detail);
}

// "detail", "line", "preview", "import" or "seal" for a count route, with the count's id.
std::optional<std::pair<std::string, std::string>> routeOf(const RecordedRequest& request) {
    const std::string path = request.path();
    if (!path.starts_with(FakeCountService::kCounts)) return std::nullopt;
    const std::string rest = path.substr(std::string_view(FakeCountService::kCounts).size());
    const std::size_t slash = rest.find('/');
    const std::string countId = rest.substr(0, slash);
    // Everything after the first slash is the action, so "c1/initialization/import" gives the id
    // "c1" and the action "initialization/import".
    const std::string action = slash == std::string::npos ? "" : rest.substr(slash + 1);
    // The start route would otherwise read as a count whose id is "start". Declining it sends it
    // to the next handler, whose answer handle() then inspects.
    if (countId == "start") return std::nullopt;
    if (request.method == "GET" && action.empty()) return std::pair{std::string("detail"), countId};
    if (request.method != "POST") return std::nullopt;
    if (action == "lines") return std::pair{std::string("line"), countId};
    if (action == "initialization/preview") return std::pair{std::string("preview"), countId};
    if (action == "initialization/import") return std::pair{std::string("import"), countId};
    if (action == "seal") return std::pair{std::string("seal"), countId};
    return std::nullopt;
}

Json scopedRow(Json row, const MainStoreScope& scope) {
    row["pharmacy_id"] = scope.pharmacyId();
    row["branch_id"] = scope.branchId();
    return row;
}

// Lists the movements in the order of the payload's effects; both the application echo and the
// stored application result use it.
Json movementIds(const Json& payload) {
    Json ids = Json::array();
    for (const Json& effect : payload.at("effects")) ids.push_back(effect.at("movement_id"));
    return ids;
}

// A lot or stock holding `quantity`, all of it available, at its first version.
Json withBuckets(Json row, const Json& quantity) {
    row["physical_on_hand_projection"] = quantity;
    row["on_hold_projection"] = "0.000000";
    row["quarantine_projection"] = "0.000000";
    row["available_quantity"] = quantity;
    row["row_version"] = "1";
    return row;
}

// A held lot or stock with its buckets: what is neither held nor in quarantine is available.
Json heldBuckets(Json row) {
    // With 10 on hand, 2 on hold and 1 in quarantine, 7 are available. A bucket the row lacks is
    // written in as zero, so the echoed row carries all of them.
    BigInteger available = Quantity(stringField(row, "physical_on_hand_projection")).units();
    for (const char* bucket : {"on_hold_projection", "quarantine_projection"}) {
        if (!row.contains(bucket)) row[bucket] = "0.000000";
        available -= Quantity(stringField(row, bucket)).units();
    }
    row["available_quantity"] = Quantity::fromUnits(available).toWire();
    return row;
}

Json echo(const std::string& type, const Json& entityId, Json payload) {
    return {{"entity_type", type}, {"entity_id", entityId}, {"schema_version", "1"}, {"payload", std::move(payload)}};
}

// The application's outcome and its command acknowledged.
std::vector<Json> applicationEchoes(const OperationEnvelope& application) {
    const Json payload = application.payload();
    // Refers into the local payload copy, which lives until the echoes have been built.
    const Json& commandId = payload.at("command_id");
    return {echo("MAIN_COMMAND_APPLICATION", application.id(),
                 {{"command_id", commandId},
                  {"application_id", application.id()},
                  {"outcome", "APPLIED"},
                  {"movement_ids", movementIds(payload)},
                  {"applied_retry_count", payload.at("expected_retry_count")}}),
            echo("TERMINAL_APPLY_OPERATION", commandId,
                 {{"id", commandId},
                  {"application_id", application.id()},
                  {"state", "ACKNOWLEDGED"},
                  {"payload_version", payload.at("payload_version")},
                  {"payload_hash", payload.at("payload_hash")}})};
}

// The movement and the count allocation one allocation of the decision made.
std::vector<Json> allocationEchoes(const MainStoreScope& scope, const std::string& countId, const Json& allocation,
                                   const OperationEnvelope& application) {
    const Json payload = application.payload();
    const bool in = allocation.at("direction") == "IN";
    // Stays null when no effect of the application carries the allocation's movement id; the
    // movement is echoed all the same.
    Json occurredAt;
    for (const Json& effect : payload.at("effects")) {
        if (effect.at("movement_id") == allocation.at("movement_id")) occurredAt = effect.at("occurred_at");
    }
    return {echo("STOCK_MOVEMENT", allocation.at("movement_id"),
                 {{"id", allocation.at("movement_id")},
                  {"pharmacy_id", scope.pharmacyId()},
                  {"inventory_lot_id", allocation.at("inventory_lot_id")},
                  {"correlation_id", countId},
                  {"sync_bundle_id", application.id()},
                  {"movement_type", in ? "COUNT_ADJUSTMENT_IN" : "COUNT_ADJUSTMENT_OUT"},
                  {"from_bucket", in ? "OUTSIDE" : "AVAILABLE"},
                  {"to_bucket", in ? "PHYSICAL_ON_HAND" : "OUTSIDE"},
                  {"base_unit_quantity", allocation.at("allocated_base_quantity")},
                  {"occurred_at", occurredAt}}),
            echo("STOCK_COUNT_ALLOCATION", allocation.at("id"),
                 scopedRow({{"id", allocation.at("id")},
                            {"stock_count_line_id", allocation.at("stock_count_line_id")},
                            {"inventory_lot_id", allocation.at("inventory_lot_id")},
                            {"branch_batch_stock_id", allocation.at("branch_batch_stock_id")},
                            {"direction", allocation.at("direction")},
                            {"is_new_lot", allocation.at("is_new_lot")},
                            {"allocated_base_quantity", allocation.at("allocated_base_quantity")},
                            {"adjustment_movement_id", allocation.at("movement_id")}},
                           scope))};
}

// The held row with this id, or none.
std::optional<Json> heldRow(const std::function<std::vector<Json>()>& rows, const Json& id) {
    // An unset source counts as holding nothing, so a test that supplies no lots or stocks gets no
    // echo of them.
    if (!rows) return std::nullopt;
    for (Json& row : rows()) {
        // rows() returned a temporary vector that lives as long as the loop, so the match can be
        // moved out instead of copied.
        if (sameIdText(stringField(row, "id"), id.get<std::string>())) return std::move(row);
    }
    return std::nullopt;
}

// A line the service expects a quantity on, counted `counted` with these lot changes, could never be applied.
bool cannotApply(const Json& line, const std::string& counted, const Json& changes) {
    // Lines of an initial count and lines added by applyLine() carry no expected snapshot; with
    // nothing to compare against, they are not refused here.
    const std::string* expected = textMember(line, "expected_base_quantity_snapshot");
    if (expected == nullptr) return false;
    // Holds pointers into `changes`, valid only for the duration of this call.
    std::vector<const Json*> listed;
    for (const Json& change : changes) listed.push_back(&change);
    return countLotChangesOff(Quantity(*expected).units(), Quantity(counted).units(), listed).has_value();
}

FakeAnswer lotChangesRefused() {
    return FakeAnswer::problem(422, "BUSINESS_RULE_VIOLATION", "Count allocations do not add up to the line variance");
}

// The manual rows of a source body; the service takes no CSV from this Main.
const Json& manualRows(const Json& body) {
    if (!memberIs(body, "source_kind", "MANUAL")) throw FormatException("Only manual starting stock is served");
    const Json& rows = listField(body, "rows");
    for (const Json& row : rows) {
        // The results of both calls are dropped: they run only to raise a failure on a malformed
        // row before any row is used.
        uuidField(row, "pharmacy_product_id");
        Quantity(stringField(row, "opening_base_quantity"));
    }
    return rows;
}

}  // namespace

FakeCountService::FakeCountService(FakeCloud& cloud, MainStoreScope scope, std::string token)
    : cloud_(cloud), next_(cloud.handler()), scope_(std::move(scope)), token_(std::move(token)) {
    // handle() itself falls back to next_, which was captured before this installs the new
    // handler. The destructor restores that earlier handler, so stacked fakes must be destroyed
    // last built, first gone.
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

FakeCountService::~FakeCountService() { cloud_.handleWith(next_); }

std::vector<std::string> FakeCountService::countIds() const {
    std::vector<std::string> ids;
    for (const auto& [id, count] : counts_) ids.push_back(id);
    return ids;
}

std::optional<Json> FakeCountService::count(const std::string& countId) const {
    const auto found = counts_.find(countId);
    if (found == counts_.end()) return std::nullopt;
    // Goes through the same answer as a detail request, so a test sees what a client would, with
    // the current version and lines merged in.
    return Json::parse(countAnswer(200, found->second).body);
}

// Takes a count from PENDING_REVIEW to PENDING_TERMINAL_APPLY and returns the command to deliver.
// The count is confirmed only later, by applied(). Calling it in another state is a mistake in the
// test and throws logic_error rather than producing an answer.
Json FakeCountService::approve(const std::string& countId, Json decision) {
    Count& count = counts_.at(countId);
    if (!memberIs(count.row, "status", "PENDING_REVIEW")) throw std::logic_error("only a sealed count is approved");
    count.row["status"] = "PENDING_TERMINAL_APPLY";
    return command(countId, count, "APPLY", std::move(decision));
}

// The status becomes CANCELLED at once, yet a command still goes out, with empty lines and
// allocations, so that the terminal learns of it and applied() can record its acknowledgement.
Json FakeCountService::cancel(const std::string& countId) {
    Count& count = counts_.at(countId);
    if (!memberIs(count.row, "status", "DRAFT") && !memberIs(count.row, "status", "PENDING_REVIEW")) {
        throw std::logic_error("only an open count is cancelled");
    }
    count.row["status"] = "CANCELLED";
    return command(countId, count, "CANCEL", {{"lines", Json::array()}, {"allocations", Json::array()}});
}

Json FakeCountService::command(const std::string& countId, Count& count, const std::string& action, Json decision) {
    // Raised before the decision is stamped, so a count at version 3 sends out a command with
    // count_row_version "4".
    count.version += 1;
    decision["pharmacy_id"] = scope_.pharmacyId();
    decision["branch_id"] = scope_.branchId();
    decision["count_id"] = countId;
    decision["count_row_version"] = std::to_string(count.version);
    decision["business_date"] = count.row.at("business_date");
    decision["action"] = action;
    // Kept for applied(), which takes the allocations to echo from here and not from the
    // terminal's envelope.
    count.decision = decision;
    // Only the application of an initial count uses payload version 2; cancelling an initial count
    // is still version 1.
    const bool establishes = action == "APPLY" && memberIs(count.row, "count_type", "INITIAL");
    // Serialised before the decision is moved into the command. Hash and payload_text come from
    // this one string, so a terminal that hashes the text it received gets the same value.
    const std::string text = WireJson::javascript(decision);
    return {{"id", newId()},
            {"pharmacy_id", scope_.pharmacyId()},
            {"branch_id", scope_.branchId()},
            {"terminal_id", scope_.terminalId()},
            {"operation_type", "COUNT"},
            {"aggregate_type", "STOCK_COUNT"},
            {"aggregate_id", countId},
            {"payload_version", establishes ? 2 : 1},
            {"payload_hash", sha256Hex(text)},
            {"payload_text", text},
            {"payload", std::move(decision)},
            {"state", "PENDING"},
            {"retry_count", 0},
            {"expires_at", "2025-03-06T12:00:00Z"}};
}

// Builds a decision from the lines as they stand and changes nothing in the count. New ids are
// drawn on each call, so pass one result on to approve() instead of calling again and expecting
// equal ids. The decide_ hook, when set, has the last word on the content.
Json FakeCountService::decisionAsCounted(const std::string& countId) const {
    const Count& count = counts_.at(countId);
    Json decision = memberIs(count.row, "count_type", "INITIAL") ? initialDecision(count) : adjustment(count);
    return decide_ ? decide_(std::move(decision)) : decision;
}

// Differs from cancel() in its starting state: the count was already approved. The new command
// replaces the stored decision with an empty one, so a later applied() echoes no movements, and
// the version rises once more.
Json FakeCountService::notApplied(const std::string& countId) {
    Count& count = counts_.at(countId);
    if (!memberIs(count.row, "status", "PENDING_TERMINAL_APPLY")) throw std::logic_error("only an approved count fails");
    count.row["status"] = "CANCELLED";
    return command(countId, count, "CANCEL", {{"lines", Json::array()}, {"allocations", Json::array()}});
}

Json FakeCountService::adjustment(const Count& count) const {
    Json lines = Json::array();
    Json allocations = Json::array();
    for (const Json& line : count.lines) {
        // A line not yet counted holds null, or lacks the member, and is left out; a line counted
        // as zero stays in.
        if (!line.contains("counted_base_quantity") || line.at("counted_base_quantity").is_null()) continue;
        lines.push_back({{"id", line.at("id")},
                         {"branch_batch_stock_id", line.at("branch_batch_stock_id")},
                         {"expected_base_quantity_snapshot", line.at("expected_base_quantity_snapshot")},
                         {"counted_base_quantity", line.at("counted_base_quantity")},
                         {"variance_base_quantity", line.at("variance_base_quantity")},
                         {"line_status", line.at("line_status")}});
        const auto sent = count.allocated.find(stringField(line, "id"));
        // A counted line without stored lot changes still appears among the lines; it only adds no
        // allocations.
        if (sent == count.allocated.end()) continue;
        for (const Json& each : sent->second) allocations.push_back(allocation(line, each));
    }
    return {{"lines", std::move(lines)}, {"allocations", std::move(allocations)}};
}

Json FakeCountService::allocation(const Json& line, const Json& sent) const {
    Json lot;
    // A new lot brings its own cost and expiry in the request, while an existing one is named by
    // id and has them read from the held lots. Either way the lines below can read the same
    // members from `lot`.
    if (const Json* found = findMember(sent, "new_lot")) {
        lot = *found;
    } else {
        const std::optional<Json> held = heldRow(lots_, sent.at("inventory_lot_id"));
        // Raised when no lot source is set as well as when the id is not found in it.
        if (!held) throw FormatException("Count allocation names an unknown lot");
        lot = *held;
    }
    // Allocation and movement ids are made here by the service; the sent change supplies only
    // direction, quantity and lot.
    return {{"id", newId()},
            {"stock_count_line_id", line.at("id")},
            {"movement_id", newId()},
            {"direction", sent.at("direction")},
            {"is_new_lot", sent.contains("new_lot")},
            {"branch_batch_stock_id", line.at("branch_batch_stock_id")},
            {"allocated_base_quantity", sent.at("allocated_base_quantity")},
            {"inventory_lot_id", lot.at("id")},
            {"unit_acquisition_cost", lot.at("unit_acquisition_cost")},
            {"effective_expiry_date", lot.at("effective_expiry_date")},
            {"expiry_precision", lot.at("expiry_precision")},
            {"original_expiry_value", lot.at("original_expiry_value")}};
}

// Closes the cycle begun by approve(), cancel() or notApplied(). An approved count becomes
// CONFIRMED, a cancelled one keeps its status and is only acknowledged. The returned changes run
// from the application and command, through each allocation's movement, allocation and lot, to the
// stocks, and end with the count.
std::vector<Json> FakeCountService::applied(const std::string& countId, const OperationEnvelope& application) {
    Count& count = counts_.at(countId);
    if (memberIs(count.row, "status", "PENDING_TERMINAL_APPLY")) {
        count.row["status"] = "CONFIRMED";
    } else if (!memberIs(count.row, "status", "CANCELLED")) {
        throw std::logic_error("only a decided count is applied");
    }
    count.row["terminal_acknowledged_at"] = application.payload().at("applied_at");
    // Must come before the STOCK_COUNT echo below, which carries the version. From a seal at 4,
    // approval makes 5 and this makes 6.
    count.version += 1;
    std::vector<Json> changes = applicationEchoes(application);
    // Keyed by id so that several allocations on one stock produce a single stock echo, after the
    // lots.
    std::map<std::string, Json> stocks;
    for (const Json& allocation : count.decision.at("allocations")) {
        for (Json& change : allocationEchoes(scope_, countId, allocation, application)) changes.push_back(std::move(change));
        if (std::optional<Json> lot = heldRow(lots_, allocation.at("inventory_lot_id"))) {
            // Copied first because the next line moves the lot away.
            const Json lotId = lot->at("id");
            changes.push_back(echo("INVENTORY_LOT", lotId, scopedRow(heldBuckets(std::move(*lot)), scope_)));
        }
        stocks.emplace(allocation.at("branch_batch_stock_id").get<std::string>(), allocation.at("branch_batch_stock_id"));
    }
    for (const auto& [id, stockId] : stocks) {
        if (std::optional<Json> stock = heldRow(stocks_, stockId)) {
            changes.push_back(echo("BRANCH_BATCH_STOCK", stockId, scopedRow(heldBuckets(std::move(*stock)), scope_)));
        }
    }
    changes.push_back(echo("STOCK_COUNT", countId, Json::parse(countAnswer(200, count).body)));
    return changes;
}

// Turns each counted line into one allocation that brings the whole quantity in as a new lot.
// Expected is zero, so the variance equals the count. The same lots are listed again per product
// in the manifest. Grouping reads pharmacy_product_id from the line, which applyImport() puts
// there.
Json FakeCountService::initialDecision(const Count& count) const {
    Json lines = Json::array();
    Json allocations = Json::array();
    std::map<std::string, Json> items;
    for (const Json& line : count.lines) {
        const std::string quantity = stringField(line, "counted_base_quantity");
        // A line counted as zero creates no lot and so appears in neither the lines, the
        // allocations nor the manifest.
        if (Quantity(quantity).units() == 0) continue;
        lines.push_back({{"id", line.at("id")},
                         {"branch_batch_stock_id", line.at("branch_batch_stock_id")},
                         {"expected_base_quantity_snapshot", "0.000000"},
                         {"counted_base_quantity", quantity},
                         {"variance_base_quantity", quantity},
                         {"line_status", "COUNTED_POSITIVE"},
                         {"initialization_box_selling_price", "0.0000"}});
        // These ids are drawn once and used twice: in the allocation and, below, in the manifest's
        // lot. Separate ids would leave the two parts of the decision describing different lots.
        const std::string allocation = newId();
        const std::string lot = newId();
        const std::string movement = newId();
        allocations.push_back({{"id", allocation},
                               {"stock_count_line_id", line.at("id")},
                               {"movement_id", movement},
                               {"direction", "IN"},
                               {"is_new_lot", true},
                               {"branch_batch_stock_id", line.at("branch_batch_stock_id")},
                               {"allocated_base_quantity", quantity},
                               {"inventory_lot_id", lot},
                               {"unit_acquisition_cost", "0.0000"},
                               {"effective_expiry_date", nullptr},
                               {"expiry_precision", "NONE"},
                               {"original_expiry_value", nullptr}});
        const std::string product = stringField(line, "pharmacy_product_id");
        Json& item = items[product];
        // operator[] has just created a null entry if this is the product's first line; later
        // lines find the item and add to it.
        if (item.is_null()) {
            item = {{"pharmacy_product_id", product},
                    {"catalog_scope", "PHARMACY"},
                    {"total_opening_quantity", "0.000000"},
                    {"lots", Json::array()}};
        }
        // Added as exact units rather than as floating point: lines of 4 and 6 for one product
        // take the total from 0 to 4 to 10.
        item["total_opening_quantity"] =
            Quantity::fromUnits(Quantity(stringField(item, "total_opening_quantity")).units() + Quantity(quantity).units())
                .toWire();
        item["lots"].push_back({{"source_line_id", allocation},
                                {"branch_batch_stock_id", line.at("branch_batch_stock_id")},
                                {"manufacturing_batch_id", newId()},
                                {"inventory_lot_id", lot},
                                {"stock_movement_id", movement},
                                {"opening_quantity", quantity},
                                {"unit_acquisition_cost", "0"},
                                {"box_selling_price", "0"},
                                {"effective_expiry_date", nullptr},
                                {"expiry_precision", "NONE"},
                                {"original_expiry_value", nullptr}});
    }
    Json manifest = Json::array();
    // The map makes the manifest run in order of product id, whatever the order of the lines.
    for (auto& [product, item] : items) manifest.push_back(std::move(item));
    return {{"lines", std::move(lines)},
            {"allocations", std::move(allocations)},
            {"initialization_manifest", {{"items", std::move(manifest)}}}};
}

// Counts how often an edit took effect, not how often it was sent; replays and refusals do not
// raise it.
int FakeCountService::applications(const std::string& editId) const {
    for (const auto& [key, times] : applied_) {
        // Keys look like "line/<entry id>", "import/<import id>" or "seal/<count id>/<expected
        // version>". Matching the end lets a caller pass the bare entry or import id; for a seal,
        // pass the count id and version joined by a slash.
        if (key.ends_with("/" + editId)) return times;
    }
    return 0;
}

// Includes refused calls and calls whose reply was then lost, in the order received.
std::vector<int> FakeCountService::statusesOf(const std::string& call) const {
    std::vector<int> statuses;
    for (const auto& [name, status] : calls_) {
        if (name == call) statuses.push_back(status);
    }
    return statuses;
}

// Checks run from the outside in: bearer, then a refusal set up for this call, then whether the
// count exists, then the work itself. Each outcome on a count route is recorded before a delivery
// change is applied.
std::optional<FakeAnswer> FakeCountService::handle(const RecordedRequest& request) {
    const auto route = routeOf(request);
    if (!route) {
        std::optional<FakeAnswer> answer = next_ ? next_(request) : std::nullopt;
        // The start itself is answered further down the chain; looking at the answer on its way
        // back is how this service learns of new counts.
        if (answer && request.path() == FakeFullSyncService::kCountStart) adoptStartedCount(*answer);
        return answer;
    }
    const auto& [call, countId] = *route;
    FakeAnswer answer;
    const auto found = counts_.find(countId);
    if (const auto refused = FakeAnswer::refusedBearer(request, token_)) {
        answer = *refused;
    } else if (const auto refusal = refusals_.find(call); refusal != refusals_.end()) {
        answer = FakeAnswer::problem(refusal->second, "REFUSED", "Refused before any work");
        // Used up by one request, so the client's retry gets through. A request with a bad bearer
        // does not consume it.
        refusals_.erase(refusal);
    } else if (found == counts_.end()) {
        answer = FakeAnswer::problem(404, "NOT_FOUND", "Count not found");
    } else {
        // Malformed bodies surface as exceptions from the field readers or from the JSON library;
        // turning them into 422 lets a client see a refusal instead of the test ending.
        try {
            answer = serve(call, found->second, request);
        } catch (const ToveraFailure& failure) {
            answer = FakeAnswer::problem(422, "INVALID_REQUEST", failure.message());
        } catch (const Json::exception& failure) {
            answer = FakeAnswer::problem(422, "INVALID_REQUEST", failure.what());
        }
    }
    calls_.emplace_back(call, answer.status);
    if (const auto drop = drops_.find(call); drop != drops_.end()) {
        // Only the delivery changes, after the work is done and recorded. With a closing delivery
        // the edit stands while the client gets no reply, and its retry then meets the kept answer
        // in edit().
        answer.delivery = drop->second;
        drops_.erase(drop);
    }
    return answer;
}

FakeAnswer FakeCountService::serve(const std::string& call, Count& count, const RecordedRequest& request) {
    if (call == "detail") return countAnswer(200, count);
    const Json body = syncObject(request.body);
    if (call == "preview") {
        // Preview bypasses edit(): it neither raises the version nor needs a draft.
        if (!memberIs(count.row, "count_type", "INITIAL")) return conflict("COUNT_NOT_INITIAL", "Not an initial count");
        return preview(body);
    }
    if (call == "line") return edit("line/" + uuidField(body, "entry_id"), body, count, call);
    if (call == "import") return edit("import/" + uuidField(body, "import_id"), body, count, call);
    // A seal has no id of its own, so the count id and the expected version identify it: repeating
    // a seal at version 4 gives the same key, while a seal at 5 is a new edit.
    const std::string sealed = stringField(count.row, "id") + "/" + int64Field(body, "expected_row_version").toWire();
    return edit("seal/" + sealed, body, count, call);
}

// Applies an edit at most once per id. Checks come first, then the change, the version, and
// finally the kept answer. A refused edit is not kept, so the same id may be sent again with a
// corrected body.
FakeAnswer FakeCountService::edit(const std::string& editId, const Json& body, Count& count, const std::string& call) {
    const std::string canonical = WireJson::canonical(body);
    // Looked up before status and version, because the first success has already moved both. An
    // edit sent at version 3 leaves the count at 4; its repeat still expects 3 and would be
    // refused below, but here it gets the first answer again.
    if (const auto kept = edits_.find(editId); kept != edits_.end()) {
        // The canonical text is compared, and an id reused for different content is a conflict,
        // not a replay.
        if (kept->second.canonicalBody != canonical) return conflict("REQUEST_ID_CONFLICT", "Edit differs");
        return kept->second.answer;
    }
    if (!memberIs(count.row, "status", "DRAFT")) return conflict("COUNT_NOT_DRAFT", "Count is not a draft");
    if (int64Field(body, "expected_row_version").value() != count.version) {
        return conflict("ROW_VERSION_CONFLICT", "Count row version moved");
    }
    // Both checks run before anything is changed, so a refusal leaves lines, version and status as
    // they were.
    if (call == "line" && !linesApply(body, count)) return lotChangesRefused();
    if (call == "seal" && !linesApply(std::nullopt, count)) return lotChangesRefused();
    if (call == "line") applyLine(body, count);
    if (call == "import") applyImport(body, count);
    if (call == "seal") count.row["status"] = "PENDING_REVIEW";
    // Raised before the answer is built, so the client receives the version it must expect in its
    // next edit.
    count.version += 1;
    applied_[editId] += 1;
    FakeAnswer answer = call == "import" ? importAnswer(body, count) : countAnswer(200, count);
    edits_[editId] = Edit{canonical, answer};
    // Runs after the edit is kept, and only for the seal that took effect; a replayed seal returns
    // earlier and does not call it again.
    if (call == "seal" && sealed_) sealed_(Json::parse(answer.body));
    return answer;
}

// Works in two ways. With an entry, it tests the new quantity and allocations against the line of
// that stock alone; without one, as for a seal, it tests each counted line with its stored
// allocations. An entry for a stock with no line yet passes.
bool FakeCountService::linesApply(const std::optional<Json>& entry, const Count& count) const {
    if (memberIs(count.row, "count_type", "INITIAL")) return true;
    for (const Json& line : count.lines) {
        if (entry) {
            if (memberIs(line, "branch_batch_stock_id", uuidField(*entry, "branch_batch_stock_id")) &&
                cannotApply(line, stringField(*entry, "counted_base_quantity"), listField(*entry, "allocations"))) {
                return false;
            }
            continue;
        }
        const std::string* counted = textMember(line, "counted_base_quantity");
        const auto changes = count.allocated.find(stringField(line, "id"));
        // Lines not counted yet are skipped. A counted line without stored allocations is tested
        // against an empty list, which lives until the call returns.
        if (counted != nullptr && cannotApply(line, *counted, changes == count.allocated.end() ? Json::array()
                                                                                              : changes->second)) {
            return false;
        }
    }
    return true;
}

// Recounting a stock overwrites its line and its allocations instead of adding to them, so the
// last entry for a stock is the one that counts.
void FakeCountService::applyLine(const Json& body, Count& count) const {
    const std::string stockId = uuidField(body, "branch_batch_stock_id");
    // Passed through Quantity so that the line stores the wire form whatever spelling the client
    // sent.
    const std::string counted = Quantity(stringField(body, "counted_base_quantity")).toWire();
    for (Json& line : count.lines) {
        if (memberIs(line, "branch_batch_stock_id", stockId)) {
            line["counted_base_quantity"] = counted;
            count.allocated[stringField(line, "id")] = listField(body, "allocations");
            // A line the service expected a quantity on carries the difference it computes.
            if (const std::string* expected = textMember(line, "expected_base_quantity_snapshot")) {
                const BigInteger units = Quantity(counted).units();
                // Counted minus expected: 7 counted where 10 were expected gives -3, a loss, and
                // 12 gives 2, a gain.
                line["variance_base_quantity"] = Quantity::fromUnits(units - Quantity(*expected).units()).toWire();
                line["line_status"] = units == 0 ? "COUNTED_ZERO" : "COUNTED_POSITIVE";
            }
            return;
        }
    }
    // A stock outside the snapshot gets a line of its own without an expected quantity, hence
    // without variance or status.
    count.lines.push_back({{"id", newId()},
                           {"stock_count_id", count.row.at("id")},
                           {"branch_batch_stock_id", stockId},
                           {"counted_base_quantity", counted}});
}

void FakeCountService::applyImport(const Json& body, Count& count) const {
    // manualRows() checks every row before it returns, so a bad row makes the import fail before a
    // line has been added.
    for (const Json& row : manualRows(body)) {
        // The service keeps each imported row as a stock of its product, counted as a line.
        count.lines.push_back({{"id", newId()},
                               {"stock_count_id", count.row.at("id")},
                               {"branch_batch_stock_id", newId()},
                               {"pharmacy_product_id", row.at("pharmacy_product_id")},
                               {"counted_base_quantity", row.at("opening_base_quantity")},
                               {"import_id", body.at("import_id")}});
    }
}

FakeAnswer FakeCountService::importAnswer(const Json& body, const Count& count) const {
    const Json& rows = manualRows(body);
    Json entries = Json::array();
    Json mapping = Json::array();
    for (const Json& line : count.lines) {
        // Picks out this import's lines by the mark applyImport() left on them, so lines from
        // other edits do not enter the answer.
        if (!memberIs(line, "import_id", stringField(body, "import_id"))) continue;
        entries.push_back(line.at("id"));
        // The size is read before the new element goes in, so rows number from 1, in body order
        // because the lines were appended that way.
        mapping.push_back({{"row", mapping.size() + 1}, {"entry_id", line.at("id")}});
    }
    // The hashes cover the rows alone, one over their plain serialisation and one over the
    // canonical form. preview() computes them the same way, so a client can match an import with
    // its preview.
    return jsonAnswer(200, Json{{"import_id", body.at("import_id")},
                                {"count_id", count.row.at("id")},
                                {"row_version", std::to_string(count.version)},
                                {"source_kind", "MANUAL"},
                                {"source_content_hash", sha256Hex(WireJson::javascript(rows))},
                                {"normalized_input_hash", sha256Hex(WireJson::canonical(rows))},
                                {"entry_ids", std::move(entries)},
                                {"zero_witnesses", Json::array()},
                                {"row_mapping", std::move(mapping)}});
}

FakeAnswer FakeCountService::preview(const Json& body) const {
    const Json& rows = manualRows(body);
    Json items = Json::array();
    Json mapping = Json::array();
    for (const Json& row : rows) {
        items.push_back({{"pharmacy_product_id", row.at("pharmacy_product_id")},
                         {"opening_base_quantity", row.at("opening_base_quantity")}});
        // The row number starts at 1 and the item index at 0: the third row maps to row 3, item 2.
        mapping.push_back({{"row", mapping.size() + 1}, {"item", mapping.size()}});
    }
    return jsonAnswer(200, Json{{"source_kind", "MANUAL"},
                                {"source_content_hash", sha256Hex(WireJson::javascript(rows))},
                                {"normalized_input_hash", sha256Hex(WireJson::canonical(rows))},
                                {"items", std::move(items)},
                                {"row_mapping", std::move(mapping)},
                                {"execution_business_date", FakeFullSyncService::kBusinessDate},
                                {"opening_balance_business_date", FakeFullSyncService::kBusinessDate}});
}

// Version and lines live in Count, outside the stored row, and are joined only here. Edits
// therefore change them in one place, and each answer shows the current values.
FakeAnswer FakeCountService::countAnswer(int status, const Count& count) const {
    Json row = count.row;
    row["row_version"] = std::to_string(count.version);
    row["lines"] = count.lines;
    return jsonAnswer(status, row);
}

void FakeCountService::adoptStartedCount(const FakeAnswer& answer) {
    // A start that was refused, or answered with a status other than 201, created nothing to
    // adopt.
    if (answer.status != 201) return;
    Json row = syncObject(answer.body);
    // Counts of another pharmacy or branch are ignored and so give 404 on the routes here.
    if (!memberIs(row, "pharmacy_id", scope_.pharmacyId()) || !memberIs(row, "branch_id", scope_.branchId())) return;
    const std::string id = uuidField(row, "id");
    // Keeps the edits already made if the same count comes by again in a start answer.
    if (counts_.contains(id)) return;
    Count count;
    count.version = int64Field(row, "row_version").value();
    // Removed after the version has been read, so that the row holds no stale copy beside the
    // values countAnswer() adds.
    row.erase("lines");
    row.erase("row_version");
    count.row = std::move(row);
    // A full count starts with a line for each stock held; the other types start empty and gain
    // lines through edits.
    if (memberIs(count.row, "count_type", "FULL")) count.lines = stockLines(count.row);
    counts_.emplace(id, std::move(count));
}

// Freezes each stock's on-hand quantity as the expected value at the start of the count. Counted
// and variance stay null until applyLine() fills them in, and adjustment() skips lines that are
// still null.
Json FakeCountService::stockLines(const Json& row) const {
    Json lines = Json::array();
    if (!stocks_) return lines;
    for (const Json& stock : stocks_()) {
        Json line{{"id", newId()},
                  {"stock_count_id", row.at("id")},
                  {"branch_batch_stock_id", stock.at("id")},
                  {"expected_base_quantity_snapshot", stock.at("physical_on_hand_projection")},
                  {"counted_base_quantity", nullptr},
                  {"variance_base_quantity", nullptr},
                  {"line_status", "UNCOUNTED"}};
        // The service names a line by the product and batch of its stock, where the stocks held say them.
        for (const char* name : {"product_name", "batch_number"}) {
            if (stock.contains(name)) line[name] = stock.at(name);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace tovera::test

namespace tovera::test {

// Builds, by table name, the rows of an initial count after its application. It takes everything
// from its arguments, so the decision passed in must be the one that the application carried out,
// or ids and manifest will not agree.
std::map<std::string, std::vector<Json>> confirmedInitialCountRows(const MainStoreScope& scope,
                                                                   const InitialCountDay& day,
                                                                   const std::string& countId, const Json& decision,
                                                                   const OperationEnvelope& application) {
    const Json payload = application.payload();
    const Json& items = decision.at("initialization_manifest").at("items");
    std::map<std::string, std::vector<Json>> rows;
    rows["inventory.stock_counts"] = {scopedRow({{"id", countId},
                                                 {"terminal_id", scope.terminalId()},
                                                 {"count_type", "INITIAL"},
                                                 {"status", "CONFIRMED"},
                                                 {"business_date", day.businessDate},
                                                 {"row_version", "6"},
                                                 {"workflow_version", 2},
                                                 {"terminal_acknowledged_at", payload.at("applied_at")}},
                                                scope)};
    rows["inventory.branch_day_controls"] = {scopedRow({{"id", day.controlId},
                                                        {"state", "OPEN"},
                                                        {"current_business_date", day.businessDate},
                                                        {"active_stock_count_id", nullptr},
                                                        {"business_day_opening_id", day.openingId},
                                                        {"opened_at", day.openedAt},
                                                        {"row_version", "7"},
                                                        {"count_workflow_version", 2}},
                                                       scope)};
    rows["inventory.branch_day_events"] = {
        scopedRow({{"id", day.startEventId},
                   {"stock_count_id", countId},
                   {"event_type", "COUNT_STARTED"},
                   {"details", {{"initialization_day",
                                 {{"preserved_opening_id", day.openingId},
                                  {"execution_business_date", day.businessDate}}}}}},
                  scope)};
    rows["inventory.business_day_openings"] = {scopedRow({{"id", day.openingId},
                                                          {"main_terminal_id", scope.terminalId()},
                                                          {"business_date", day.businessDate},
                                                          {"opened_at", day.openedAt}},
                                                         scope)};
    // Not passed through scopedRow(), unlike the other tables here, so no pharmacy or branch id is
    // added.
    rows["sync.main_command_applications"] = {
        {{"id", application.id()},
         {"main_terminal_id", scope.terminalId()},
         {"command_id", payload.at("command_id")},
         {"payload_version", payload.at("payload_version")},
         {"command_payload_hash", payload.at("payload_hash")},
         {"local_sequence", application.localSequence().toWire()},
         {"payload", payload},
         {"applied_at", payload.at("applied_at")},
         {"applied_retry_count", payload.at("expected_retry_count")},
         {"result", {{"outcome", "APPLIED"},
                     {"application_id", application.id()},
                     {"command_id", payload.at("command_id")},
                     {"movement_ids", movementIds(payload)}}}}};
    // Takes the count's id as its own; the item rows below point back to it through
    // application_id.
    rows["inventory.initialization_applications"] = {scopedRow({{"id", countId},
                                                                {"status", "COMPLETED"},
                                                                {"source_kind", "INITIAL_COUNT"},
                                                                {"source_count_id", countId},
                                                                {"source_bundle_id", application.id()},
                                                                {"main_terminal_id", scope.terminalId()},
                                                                {"execution_business_date", day.businessDate},
                                                                {"source_payload", payload},
                                                                {"establishment_manifest", {{"items", items}}}},
                                                               scope)};
    // Adds one row per product of the manifest. With an empty manifest the table's key is missing
    // from the result altogether, since only this loop creates it.
    for (const Json& item : items) {
        rows["inventory.item_initializations"].push_back(
            scopedRow({{"application_id", countId},
                       {"pharmacy_product_id", item.at("pharmacy_product_id")},
                       {"catalog_scope", item.at("catalog_scope")},
                       {"total_opening_quantity", item.at("total_opening_quantity")}},
                      scope));
    }
    return rows;
}

// The counterpart of applied() for a caller that has only the decision and the envelope. Lots and
// stocks are derived from the decision rather than read from held rows, and no STOCK_COUNT change
// is included.
std::vector<Json> initialCountApplicationEchoes(const MainStoreScope& scope, const std::string& countId,
                                                const Json& decision, const OperationEnvelope& application) {
    std::vector<Json> changes = applicationEchoes(application);
    for (const Json& allocation : decision.at("allocations")) {
        // Movement and allocation go ahead of the lot they concern, the same order as in
        // applied().
        for (Json& change : allocationEchoes(scope, countId, allocation, application)) changes.push_back(std::move(change));
        // Each lot of an initial count is new: it holds what was counted into it.
        changes.push_back(echo("INVENTORY_LOT", allocation.at("inventory_lot_id"),
                               scopedRow(withBuckets({{"id", allocation.at("inventory_lot_id")},
                                                      {"branch_batch_stock_id", allocation.at("branch_batch_stock_id")},
                                                      {"unit_acquisition_cost", allocation.at("unit_acquisition_cost")},
                                                      {"effective_expiry_date", allocation.at("effective_expiry_date")},
                                                      {"expiry_precision", allocation.at("expiry_precision")},
                                                      {"original_expiry_value", allocation.at("original_expiry_value")}},
                                                     allocation.at("allocated_base_quantity")),
                                         scope)));
    }
    // Each stock once, holding what its lots hold.
    std::map<std::string, std::pair<BigInteger, const Json*>> stocks;
    for (const Json& item : decision.at("initialization_manifest").at("items")) {
        for (const Json& lot : item.at("lots")) {
            // The first lot seen for a stock creates the entry and supplies its batch and price;
            // later lots find it and add only their quantity. Lots of 4 and 6 on one stock give a
            // single echo of 10. The stored pointer refers into `decision`, which outlives the
            // map.
            auto& held = stocks.try_emplace(lot.at("branch_batch_stock_id").get<std::string>(), BigInteger(0), &lot)
                             .first->second;
            held.first += Quantity(lot.at("opening_quantity").get<std::string>()).units();
        }
    }
    for (const auto& [stockId, held] : stocks) {
        const auto& [units, lot] = held;
        changes.push_back(echo("BRANCH_BATCH_STOCK", stockId,
                               scopedRow(withBuckets({{"id", stockId},
                                                      {"manufacturing_batch_id", lot->at("manufacturing_batch_id")},
                                                      {"box_selling_price", lot->at("box_selling_price")}},
                                                     Quantity::fromUnits(units).toWire()),
                                         scope)));
    }
    return changes;
}

}  // namespace tovera::test
