/*
 * Plays the service's side of retail directives in memory, both as direct calls and as HTTP routes
 * on a FakeCloud. Every directive is one JSON record that starts with its delivery and intent and
 * gains boundary, drain_authorization and application members as the calls arrive. Applying an
 * upload files the owner result, moves the held stock and returns the feed changes, while
 * checkpointRows later rebuilds the same facts as table rows. A directive has to be added before
 * it is used and its application uploaded before it is acknowledged; stock has to be held before
 * the upload that moves it. The routes decode requests and pass them to the same service object,
 * so calls, reports and lost answers are shared by both ways in.
 */
#include "support/fake_directive_service.h"

#include <algorithm>

#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

// Keeps the order of the effects, so entry n of line_ids and entry n of movement_ids in a result
// belong to the same effect. No effects gives an empty array, not null.
Json idsOf(const Json& effects, const char* key) {
    Json ids = Json::array();
    for (const Json& effect : effects) ids.push_back(effect.at(key));
    return ids;
}

// The owner result the service files for an applied directive of the kind.
Json resultOf(const std::string& kind, const std::string& applicationId, const Json& application,
              const Json& manifest) {
    Json result{{"application_id", applicationId},
                {"directive_id", application.at("directive_id")},
                {"outcome", application.at("outcome")}};
    const Json& effects = application.at("effects");
    const Json& document = application.at("document");
    if (kind == "RECALL") {
        result["recall_id"] = manifest.at("recall_id");
        result["human_request_id"] = manifest.at("human_request_id");
        result["line_ids"] = idsOf(effects, "line_id");
    } else if (kind == "SUPPLIER_RETURN") {
        // Read whatever the outcome is, so a document that declines the return must still carry
        // this member, or the upload throws.
        result["supplier_return_id"] = document.at("supplier_return_id");
        result["line_ids"] = idsOf(effects, "line_id");
    } else {
        // Every kind other than the two above is treated as an expiry, here as well as in echoes
        // and rowsOf.
        result["expiry_key"] = document.at("expiry_key");
        result["write_off_ids"] = idsOf(effects, "line_id");
        if (kind == "EXPIRY_MANUAL") {
            result["requested_quantity"] = manifest.at("base_unit_quantity");
            // A document without an available quantity counts as having had all that was asked
            // for. With 10 requested and 6 stated the result says 10 and 6; with nothing stated it
            // says 10 and 10.
            result["available_quantity"] = document.contains("available_quantity") ? document.at("available_quantity")
                                                                                    : manifest.at("base_unit_quantity");
        }
    }
    result["movement_ids"] = idsOf(effects, "movement_id");
    return result;
}

}  // namespace

// The key is the delivery's id. Adding the same id again replaces the whole record, its stored
// boundary and application included, but leaves the reports filed under that id.
void FakeDirectiveService::add(const Json& directive) {
    directives_[directive.at("delivery").at("id").get<std::string>()] = directive;
}

std::string FakeDirectiveService::state(const std::string& id) const {
    return directives_.at(id).at("delivery").at("state").get<std::string>();
}

// Counts calls by the exact names the methods record, such as "ack" or "drain-authorization". A
// call is recorded on entry, so one that throws or loses its answer is counted too.
int FakeDirectiveService::count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// Stands for an answer that never arrives. Callers run it after storing their change, so the
// service has moved on while its caller sees a failure. The name is erased as it is used, so a
// repeat of the call gets its answer.
void FakeDirectiveService::answered(const std::string& call) {
    if (loseAnswer.erase(call) > 0) throw StateError("Answer lost");
}

RetailDirectiveRecovery FakeDirectiveService::read(const std::string& id) {
    calls.push_back("read");
    return RetailDirectiveRecovery(WireJson::javascript(directives_.at(id)), scope_);
}

std::vector<DirectiveReport> FakeDirectiveService::reports(const std::string& id) {
    calls.push_back("reports");
    std::vector<DirectiveReport> filed;
    // The lookup creates an empty list for an id that has no reports, so such an id gives an empty
    // answer and not an error.
    for (const Json& report : reports_[id]) filed.emplace_back(WireJson::javascript(report), id, scope_);
    return filed;
}

// Stores the boundary under the directive and answers with the request's own members plus the
// scope, session and retry count. A repeat replaces the stored boundary.
DirectiveBoundaryReceipt FakeDirectiveService::recordBoundary(const DirectiveBoundaryRequest& request,
                                                              int fullSyncRetryCount) {
    calls.push_back("boundary");
    Json& directive = directives_.at(request.directiveId());
    directive["boundary"] =
        Json{{"request", request.toJson()}, {"session_id", sessionId_}, {"full_sync_retry_count", fullSyncRetryCount}};
    directive["delivery"]["state"] = "SENT";
    Json answer = request.toJson();
    answer["pharmacy_id"] = scope_.pharmacyId();
    answer["branch_id"] = scope_.branchId();
    answer["main_terminal_id"] = scope_.terminalId();
    answer["session_id"] = sessionId_;
    answer["full_sync_retry_count"] = fullSyncRetryCount;
    // Must stay below the writes above: a lost boundary answer has to leave the directive SENT
    // with its boundary stored, so that a caller can find it by reading the directive again.
    answered("boundary");
    return DirectiveBoundaryReceipt(WireJson::javascript(answer), fullSyncRetryCount, request, scope_, sessionId_);
}

DirectiveDrainAuthorizationReceipt FakeDirectiveService::authorizeDrain(
    const DirectiveDrainAuthorizationRequest& request) {
    calls.push_back("drain-authorization");
    directives_.at(request.directiveId())["drain_authorization"] = request.toJson();
    answered("drain-authorization");
    // The receipt is the request's stored text unchanged; nothing of the service's own is added.
    return DirectiveDrainAuthorizationReceipt(request.storedText(), request);
}

// Lots and stocks are kept by id, and a later row replaces an earlier one. A lot points to its
// stock through branch_batch_stock_id. Hold that stock as well, and all of its lots: moveStock
// looks the stock up without a fallback and recomputes its totals from the held lots.
void FakeDirectiveService::holdStock(const std::vector<Json>& lots, const std::vector<Json>& stocks) {
    for (const Json& lot : lots) lots_[lot.at("id").get<std::string>()] = lot;
    for (const Json& stock : stocks) stocks_[stock.at("id").get<std::string>()] = stock;
}

// Takes in one uploaded envelope and returns the feed changes it causes; operations of other types
// give none. The directive must already be known, since its intent decides the shape of the result
// and of the changes.
std::vector<Json> FakeDirectiveService::applyUpload(const OperationEnvelope& envelope) {
    if (envelope.operation().operationType() != "RETAIL_DIRECTIVE_APPLICATION") return {};
    const Json application = envelope.payload();
    Json& directive = directives_.at(application.at("directive_id").get<std::string>());
    // The service applies a directive once: the same envelope again changes nothing.
    if (directive.contains("application")) {
        // The envelope id tells a resend from a second application: the same id returns no
        // changes, another id throws and leaves the first application in place.
        if (directive.at("application").at("id") != envelope.id()) throw StateError("Directive applied twice");
        return {};
    }
    const std::string kind = directive.at("intent").at("kind").get<std::string>();
    const std::string id = envelope.id();
    // The presence of this member marks the directive as applied. Acknowledge, checkpointRows and
    // the ack route all read from it, so it keeps the full payload beside the result.
    directive["application"] = Json{{"id", id},
                                    {"application_hash", envelope.payloadHash()},
                                    {"payload", application},
                                    {"outcome", application.at("outcome")},
                                    {"local_sequence", envelope.localSequence().toWire()},
                                    {"result", resultOf(kind, id, application, directive.at("intent").at("payload"))}};
    // The upload itself settles the delivery, and from here on the directive is missing from the
    // pending list. A later ack just returns the stored result and changes no state.
    directive["delivery"]["state"] = "ACKNOWLEDGED";
    // This call also moves the held stock, so it must run once per application; the early return
    // above keeps a resend away from it.
    return echoes(directive, envelope);
}

// Builds the feed changes in a fixed order: the owner's rows, a movement per effect, then the lots
// and stocks that moved. It is more than a formatter, since moveStock updates the held rows on the
// way.
std::vector<Json> FakeDirectiveService::echoes(const Json& directive, const OperationEnvelope& envelope) {
    const Json& intent = directive.at("intent");
    const Json& manifest = intent.at("payload");
    const std::string kind = intent.at("kind").get<std::string>();
    const Json application = envelope.payload();
    const Json& appliedAt = application.at("applied_at");
    const Json& requester = intent.at("requested_by_user_id");
    std::map<std::string, std::vector<Json>> rows;
    // The rows come from the same builder as the checkpoint's, so ids, quantities and statuses
    // agree in both. Members that just the feed carries are added to copies below.
    rowsOf(rows, intent, application);
    std::vector<Json> changes;
    const auto change = [&changes](const char* type, const Json& id, Json payload) {
        changes.push_back(
            Json{{"entity_type", type}, {"entity_id", id}, {"schema_version", "1"}, {"payload", std::move(payload)}});
    };
    // A dataset without rows sends nothing, because the lookup creates an empty list. The root
    // rows below are fetched with at and front instead, which need the row to exist.
    const auto each = [&](const char* type, const char* dataset) {
        for (const Json& row : rows[dataset]) change(type, row.at("id"), row);
    };
    if (kind == "RECALL") {
        const Json& requestId = manifest.at("human_request_id");
        Json root = rows.at("inventory.batch_recalls").front();
        root["request_id"] = requestId;
        // Hashes the same manifest as recallRows does for the request row, so the recall and its
        // request carry equal hashes.
        root["request_hash"] = WireJson::canonicalHash(manifest);
        root["created_at"] = appliedAt;
        root["updated_at"] = appliedAt;
        // The recall goes out first, then its request, then the lines, so a reader working in
        // order has the recall before the rows that refer to it.
        change("BATCH_RECALL", root.at("id"), root);
        Json request = rows.at("inventory.batch_recall_requests").front();
        request["created_at"] = appliedAt;
        change("BATCH_RECALL_REQUEST", requestId, request);
        each("BATCH_RECALL_LINE", "inventory.batch_recall_lines");
    } else if (kind == "SUPPLIER_RETURN" && application.at("outcome") == "APPLIED") {
        // The row is present because supplierReturnRows adds it under the same APPLIED test; the
        // two conditions have to change together.
        Json root = rows.at("inventory.supplier_returns").front();
        root["notes"] = manifest.at("notes");
        root["created_by_user_id"] = requester;
        root["confirmed_by_user_id"] = requester;
        change("SUPPLIER_RETURN", root.at("id"), root);
        each("SUPPLIER_RETURN_LINE", "inventory.supplier_return_lines");
    } else {
        // Two cases reach this branch: any expiry, and a supplier return whose outcome is not
        // APPLIED. The second has no return rows to send, so it reports the decision document
        // instead.
        const bool expiry = kind != "SUPPLIER_RETURN";
        // The result takes the directive's id as its own, and the envelope's id appears as
        // application_id.
        Json result{{"id", application.at("directive_id")},
                    {"kind", kind},
                    {"pharmacy_id", scope_.pharmacyId()},
                    {"branch_id", scope_.branchId()},
                    {"application_id", envelope.id()},
                    {"outcome", application.at("outcome")},
                    {"payload", manifest},
                    {"applied_at", appliedAt}};
        const Json& document = application.at("document");
        if (expiry) {
            result["expiry_key"] = document.at("expiry_key");
            result["execution_eligibility_date"] = document.at("execution_eligibility_date");
        } else {
            result["decision"] = document;
        }
        change(expiry ? "RETAIL_EXPIRY_EPISODE" : "SUPPLIER_RETURN_REQUEST_RESULT", result.at("id"), result);
        // Sends nothing for a declined supplier return, as rowsOf makes no write-offs for that
        // kind.
        each("EXPIRY_WRITE_OFF", "inventory.expiry_write_offs");
    }
    // Runs for every kind and outcome; an application without effects gives no movements.
    for (const Json& effect : application.at("effects")) {
        const bool recall = kind == "RECALL";
        const bool supplierReturn = kind == "SUPPLIER_RETURN";
        // The type comes from the directive's kind, not from the effect's own movement_type. The
        // correlation differs too: all movements of a recall share the recall id, a supplier
        // return uses the id its effect names, and an expiry uses the effect's line id.
        change("STOCK_MOVEMENT", effect.at("movement_id"),
               Json{{"id", effect.at("movement_id")},
                    {"pharmacy_id", scope_.pharmacyId()},
                    {"inventory_lot_id", effect.at("inventory_lot_id")},
                    {"movement_type", recall ? "RECALL_TO_QUARANTINE"
                                             : (supplierReturn ? "SUPPLIER_RETURN_OUT" : "EXPIRY_OUT")},
                    {"from_bucket", effect.at("from_bucket")},
                    {"to_bucket", effect.at("to_bucket")},
                    {"correlation_id", recall ? manifest.at("recall_id")
                                              : effect.at(supplierReturn ? "movement_correlation_id" : "line_id")},
                    {"sync_bundle_id", envelope.id()},
                    {"base_unit_quantity", effect.at("base_unit_quantity")},
                    {"occurred_at", effect.at("occurred_at")}});
    }
    moveStock(application.at("effects"), changes);
    return changes;
}

// Applies the effects to the held lots, then rebuilds the totals of the stocks they belong to, and
// appends one change per touched row. Lots come first because the totals are summed from their new
// values.
void FakeDirectiveService::moveStock(const Json& effects, std::vector<Json>& changes) {
    // Quantities are stored as strings, so they are turned into whole units for the arithmetic and
    // written back in wire form.
    const auto units = [](const Json& row, const char* key) {
        return Quantity(row.at(key).get<std::string>()).units();
    };
    // The version is a decimal string as well: "7" becomes "8".
    const auto raise = [](Json& row) {
        row["row_version"] = std::to_string(std::stoll(row.at("row_version").get<std::string>()) + 1);
    };
    // Sets, so a lot or stock touched by several effects has its version raised once and is sent
    // once, with its final quantities.
    std::set<std::string> lots;
    std::set<std::string> stocks;
    for (const Json& effect : effects) {
        const auto lot = lots_.find(effect.at("inventory_lot_id").get<std::string>());
        // An effect on a lot that is not held changes no stock here. Its STOCK_MOVEMENT change has
        // been added all the same.
        if (lot == lots_.end()) continue;
        Json& row = lot->second;
        const BigInteger quantity = units(effect, "base_unit_quantity");
        // Read from the held row for each effect, so a second effect on the same lot starts from
        // the first one's outcome.
        BigInteger physical = units(row, "physical_on_hand_projection");
        BigInteger quarantine = units(row, "quarantine_projection");
        const std::string type = effect.at("movement_type").get<std::string>();
        // A recall leaves the goods on the shelf count and adds to quarantine, an expiry takes
        // from physical stock alone, and a supplier return takes from both. From 10 physical and 4
        // quarantined, a quantity of 3 gives 10 and 7 for a recall, 7 and 4 for an expiry, 7 and 1
        // for a supplier return. These names are the effect's own: the recall's differs from the
        // type sent in the feed.
        if (type == "RECALL_QUARANTINE") quarantine += quantity;
        if (type == "EXPIRY_OUT" || type == "SUPPLIER_RETURN_OUT") physical -= quantity;
        if (type == "SUPPLIER_RETURN_OUT") quarantine -= quantity;
        row["physical_on_hand_projection"] = Quantity::fromUnits(physical).toWire();
        row["quarantine_projection"] = Quantity::fromUnits(quarantine).toWire();
        lots.insert(lot->first);
        stocks.insert(row.at("branch_batch_stock_id").get<std::string>());
    }
    for (const std::string& id : lots) {
        raise(lots_.at(id));
        changes.push_back(Json{{"entity_type", "INVENTORY_LOT"}, {"entity_id", id}, {"schema_version", "1"},
                               {"payload", lots_.at(id)}});
    }
    // Totals are summed afresh over all held lots of the stock, moved or not, and replace the old
    // figures. Two lots with 7 and 5 physical units give a stock of 12. Each of those lots needs
    // all three projection members, the on-hold one included, though no effect changes it.
    for (const std::string& id : stocks) {
        Json& stock = stocks_.at(id);
        BigInteger sums[3];
        const char* keys[3] = {"physical_on_hand_projection", "on_hold_projection", "quarantine_projection"};
        for (const auto& [lotId, lot] : lots_) {
            if (lot.at("branch_batch_stock_id") != id) continue;
            for (int bucket = 0; bucket < 3; ++bucket) sums[bucket] += units(lot, keys[bucket]);
        }
        for (int bucket = 0; bucket < 3; ++bucket) stock[keys[bucket]] = Quantity::fromUnits(sums[bucket]).toWire();
        raise(stock);
        changes.push_back(Json{{"entity_type", "BRANCH_BATCH_STOCK"}, {"entity_id", id}, {"schema_version", "1"},
                               {"payload", stock}});
    }
}

// Collects what a checkpoint would hold now, by dataset name. Directives without an application
// add nothing, while all held lots and stocks are listed whether they moved or not.
std::map<std::string, std::vector<Json>> FakeDirectiveService::checkpointRows() const {
    std::map<std::string, std::vector<Json>> rows;
    for (const auto& [id, directive] : directives_) {
        if (!directive.contains("application")) continue;
        const Json& application = directive.at("application");
        const Json& payload = application.at("payload");
        // Two hashes from two places: application_hash was taken from the envelope at upload,
        // payload_hash is a member of the payload itself and must be present there.
        rows["sync.incorporated_directive_applications"].push_back(
            Json{{"id", application.at("id")},
                 {"directive_id", id},
                 {"application_hash", application.at("application_hash")},
                 {"payload_hash", payload.at("payload_hash")},
                 {"local_sequence", application.at("local_sequence")},
                 {"outcome", application.at("outcome")},
                 {"result", application.at("result")}});
        // Appends to the lists already filled by earlier directives, so rows of the same dataset
        // gather under one key.
        rowsOf(rows, directive.at("intent"), payload);
    }
    for (const auto& [id, lot] : lots_) rows["inventory.inventory_lots"].push_back(lot);
    for (const auto& [id, stock] : stocks_) rows["inventory.branch_batch_stocks"].push_back(stock);
    return rows;
}

// Chooses the owner rows by kind and appends them to the caller's map. Both echoes and
// checkpointRows depend on it, so a member added here shows up in the feed and in the checkpoint.
void FakeDirectiveService::rowsOf(std::map<std::string, std::vector<Json>>& rows, const Json& intent,
                                  const Json& application) const {
    const std::string kind = intent.at("kind").get<std::string>();
    if (kind == "RECALL") {
        recallRows(rows, intent, application.at("effects"));
    } else if (kind == "SUPPLIER_RETURN") {
        supplierReturnRows(rows, application);
    } else {
        const Json& document = application.at("document");
        for (const Json& effect : application.at("effects")) {
            // The effect's line id becomes the write-off's id, which is the id that resultOf lists
            // in write_off_ids.
            rows["inventory.expiry_write_offs"].push_back(
                Json{{"id", effect.at("line_id")},
                     {"inventory_lot_id", effect.at("inventory_lot_id")},
                     {"expiry_key", document.at("expiry_key")},
                     {"stock_movement_id", effect.at("movement_id")},
                     {"effective_business_date", document.at("execution_eligibility_date")},
                     {"base_unit_quantity", effect.at("base_unit_quantity")}});
        }
    }
}

// Writes one recall and one request even when there are no effects; echoes relies on both being
// there. Lines follow one per effect.
void FakeDirectiveService::recallRows(std::map<std::string, std::vector<Json>>& rows, const Json& intent,
                                      const Json& effects) const {
    const Json& manifest = intent.at("payload");
    const Json& recallId = manifest.at("recall_id");
    // The recall takes effect at the time it was requested, not at the time the branch applied it.
    rows["inventory.batch_recalls"].push_back(Json{{"id", recallId},
                                                   {"pharmacy_id", scope_.pharmacyId()},
                                                   {"manufacturing_batch_id", manifest.at("manufacturing_batch_id")},
                                                   {"status", "ACTIVE"},
                                                   {"issuance_kind", "HUMAN"},
                                                   {"effective_at", intent.at("requested_at")},
                                                   {"reason", manifest.at("reason")},
                                                   {"source_reference", manifest.at("source_reference")},
                                                   {"issued_by_user_id", intent.at("requested_by_user_id")}});
    // The human request id serves as both the row's id and its request_id.
    rows["inventory.batch_recall_requests"].push_back(Json{{"id", manifest.at("human_request_id")},
                                                           {"pharmacy_id", scope_.pharmacyId()},
                                                           {"batch_recall_id", recallId},
                                                           {"request_id", manifest.at("human_request_id")},
                                                           {"issued_by_user_id", intent.at("requested_by_user_id")},
                                                           {"request_hash", WireJson::canonicalHash(manifest)}});
    for (const Json& effect : effects) {
        rows["inventory.batch_recall_lines"].push_back(Json{{"id", effect.at("line_id")},
                                                            {"batch_recall_id", recallId},
                                                            {"branch_id", scope_.branchId()},
                                                            {"inventory_lot_id", effect.at("inventory_lot_id")},
                                                            {"quarantine_movement_id", effect.at("movement_id")},
                                                            {"terminal_apply_status", "APPLIED"},
                                                            {"quarantined_quantity", effect.at("base_unit_quantity")}});
    }
}

void FakeDirectiveService::supplierReturnRows(std::map<std::string, std::vector<Json>>& rows,
                                              const Json& application) const {
    // Leaves before the document is read, so a declined return needs no supplier or return number,
    // and the checkpoint shows no return for it.
    if (application.at("outcome") != "APPLIED") return;
    const Json& document = application.at("document");
    const Json& returnId = document.at("supplier_return_id");
    rows["inventory.supplier_returns"].push_back(Json{{"id", returnId},
                                                      {"pharmacy_id", scope_.pharmacyId()},
                                                      {"branch_id", scope_.branchId()},
                                                      {"supplier_id", document.at("supplier_id")},
                                                      {"return_number", document.at("return_number")},
                                                      {"status", "CONFIRMED"}});
    for (const Json& effect : application.at("effects")) {
        rows["inventory.supplier_return_lines"].push_back(Json{{"id", effect.at("line_id")},
                                                               {"supplier_return_id", returnId},
                                                               {"inventory_lot_id", effect.at("inventory_lot_id")},
                                                               {"stock_movement_id", effect.at("movement_id")},
                                                               {"reason", effect.at("reason")},
                                                               {"base_unit_quantity", effect.at("base_unit_quantity")},
                                                               {"unit_cost_snapshot", effect.at("unit_cost_snapshot")}});
    }
}

// Hands back the result stored at upload. Without an application the lookup throws, and an ack
// that names another application's id is turned down with a StateError.
DirectiveOwnerResult FakeDirectiveService::acknowledge(const std::string& id, const DirectiveAckRequest& request,
                                                       const std::string& outcome) {
    calls.push_back("ack");
    const Json& application = directives_.at(id).at("application");
    if (!memberIs(application, "id", request.applicationId())) throw StateError("Unknown directive application");
    answered("ack");
    return DirectiveOwnerResult(WireJson::javascript(application.at("result")), request.applicationId(), id, outcome);
}

// Files what was asked and what was answered, so a caller who lost the answer can find it through
// reports. Callers change the delivery first, because the response is a copy taken here and later
// changes do not reach it.
Json FakeDirectiveService::fileReport(const std::string& id, const std::string& action, const Json& request) {
    Json hashed{{"directive_id", id}, {"action", action}};
    // The directive id and action are hashed along with the request's members, so equal requests
    // for two directives get different hashes.
    for (const auto& [key, value] : request.items()) hashed[key] = value;
    const Json response = directives_.at(id).at("delivery");
    // The report goes by the request's id and keeps the count the request expected. For a retry
    // that expects 2 on a delivery at 2, the report says 2 while its response says 3.
    reports_[id].push_back(Json{{"id", request.at("request_id")},
                                {"session_id", sessionId_},
                                {"action", action},
                                {"retry_count", request.at("expected_retry_count")},
                                {"request", request},
                                {"request_hash", WireJson::canonicalHash(hashed)},
                                {"response", response}});
    return response;
}

DirectiveDeliveryRecord FakeDirectiveService::fail(const std::string& id, const DirectiveFailureRequest& request) {
    calls.push_back("failures");
    // Set before the report is filed, so the stored response already shows FAILED.
    directives_.at(id)["delivery"]["state"] = "FAILED";
    const Json response = fileReport(id, "FAILURE", request.toJson());
    answered("failures");
    return DirectiveDeliveryRecord(WireJson::javascript(response), id, scope_);
}

DirectiveDeliveryRecord FakeDirectiveService::retry(const std::string& id, const DirectiveRetryRequest& request) {
    calls.push_back("retry");
    Json& delivery = directives_.at(id)["delivery"];
    // Puts the delivery back to PENDING and raises its count before the report copies it. If the
    // answer is then lost, both the new state and the report remain.
    delivery["state"] = "PENDING";
    delivery["retry_count"] = delivery.at("retry_count").get<int>() + 1;
    const Json response = fileReport(id, "RETRY", request.toJson());
    answered("retry");
    return DirectiveDeliveryRecord(WireJson::javascript(response), id, scope_);
}

// The earlier handler is saved before this one replaces it. The new handler holds a pointer to
// this object, so the object has to stay in place until its destructor puts the earlier handler
// back. Fakes stacked on one cloud must therefore be destroyed in reverse order.
FakeDirectiveRoutes::FakeDirectiveRoutes(FakeCloud& cloud, FakeDirectiveService& service, std::string token)
    : cloud_(cloud), next_(cloud.handler()), service_(service), token_(std::move(token)) {
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

FakeDirectiveRoutes::~FakeDirectiveRoutes() { cloud_.handleWith(next_); }

// Sorts out whose request it is, checks the bearer, then serves it. Whatever is not for this
// service goes to the earlier handler, or gets no answer if there was none.
std::optional<FakeAnswer> FakeDirectiveRoutes::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    const std::string prefix = std::string(kDirectives) + "/";
    std::optional<std::string> directiveId;
    std::string call;
    if (path != kDirectives) {
        if (!path.starts_with(prefix)) return next_ ? next_(request) : std::nullopt;
        const std::string rest = path.substr(prefix.size());
        const std::size_t slash = rest.find('/');
        // After the prefix, "d1/ack" splits into directive "d1" and call "ack". A bare "d1" has no
        // slash, so the whole rest is the id and the call stays empty.
        directiveId = rest.substr(0, slash);
        if (slash != std::string::npos) call = rest.substr(slash + 1);
        // The catalogue and snapshot routes share the prefix.
        if (!service_.directives().contains(*directiveId)) return next_ ? next_(request) : std::nullopt;
    }
    // Checked after other routes have been passed on, so their requests are not refused over this
    // service's token.
    if (const std::optional<FakeAnswer> refused = FakeAnswer::refusedBearer(request, token_)) return refused;
    // Takes the loss before the service can see it. Otherwise answered would throw and the caller
    // would get a 409 problem, which is an answer. This way the work is completed and the
    // connection is closed instead. A GET leaves the entry for a later POST.
    const bool lost = request.method == "POST" && service_.loseAnswer.erase(call) > 0;
    FakeAnswer answer;
    try {
        const std::optional<std::string> body =
            directiveId ? serve(request.method, *directiveId, call, request.body) : std::optional(pending());
        // No body means serve has no such route, which is different from a failure: the request
        // moves on to the earlier handler.
        if (!body) return next_ ? next_(request) : std::nullopt;
        answer = FakeAnswer::json(200, *body);
    } catch (const ToveraFailure& failure) {
        answer = FakeAnswer::problem(409, "STATE_CONFLICT", failure.message());
    } catch (const Json::exception& failure) {
        // A missing member counts as a conflict too. An ack sent before the application was
        // uploaded ends here, as the directive has no application member yet.
        answer = FakeAnswer::problem(409, "STATE_CONFLICT", failure.what());
    }
    if (lost) answer.delivered(FakeAnswer::Delivery::closeAfterRequest);
    return answer;
}

std::string FakeDirectiveRoutes::pending() const {
    Json items = Json::array();
    for (const auto& [id, directive] : service_.directives()) {
        // Just ACKNOWLEDGED deliveries are left out, so SENT and FAILED ones are still listed. The
        // listing is not recorded in calls.
        if (memberIs(directive.at("delivery"), "state", "ACKNOWLEDGED")) continue;
        Json item = directive.at("delivery");
        item["intent"] = directive.at("intent");
        items.push_back(std::move(item));
    }
    return WireJson::javascript(items);
}

std::optional<std::string> FakeDirectiveRoutes::serve(const std::string& method, const std::string& directiveId,
                                                      const std::string& call, const std::string& body) {
    if (method == "GET" && call.empty()) {
        // Recorded by hand because the stored record is sent as it is, without going through the
        // service's read. The reports route below needs no such line, since reports records
        // itself.
        service_.calls.push_back("read");
        return WireJson::javascript(service_.directive(directiveId));
    }
    if (method == "GET" && call == "reports") {
        Json reports = Json::array();
        for (const DirectiveReport& report : service_.reports(directiveId)) reports.push_back(report.toJson());
        return WireJson::javascript(reports);
    }
    // Stands before the body is parsed, so an unknown GET or another method is passed on without
    // its body being looked at.
    if (method != "POST") return std::nullopt;
    // Bodies become the same request types that direct callers pass, so state changes, reports and
    // call records come out the same either way.
    const Json request = syncObject(body);
    if (call == "boundary") {
        // The retry count is taken from fullSyncRetryCount and not from the request body.
        return service_.recordBoundary(DirectiveBoundaryRequest(request), fullSyncRetryCount).storedText();
    }
    if (call == "drain-authorization") {
        return service_.authorizeDrain(DirectiveDrainAuthorizationRequest(request)).storedText();
    }
    if (call == "ack") {
        // The outcome handed to acknowledge is the stored one, as the route takes none from the
        // request.
        const Json& application = service_.directive(directiveId).at("application");
        return service_
            .acknowledge(directiveId, DirectiveAckRequest(request), application.at("outcome").get<std::string>())
            .storedText();
    }
    if (call == "failures") return service_.fail(directiveId, DirectiveFailureRequest(request)).storedText();
    if (call == "retry") return service_.retry(directiveId, DirectiveRetryRequest(request)).storedText();
    return std::nullopt;
}

}  // namespace tovera::test
