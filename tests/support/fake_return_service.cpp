/*
 * Acts as the service that prepares, authorizes and cancels returns for one Main, and turns a
 * finished return into the rows it changes. A preparation is stored with its intent, quote and
 * hashes, and later calls work on that stored answer, so amounts stay as first quoted. Its state
 * starts at PREPARED and moves to AUTHORIZED, CANCELLED or APPLIED. Requests pass the route match,
 * the token check and any planned refusal before they reach this work.
 */
#include "support/fake_return_service.h"

#include "protocol/core/failures.h"
#include "protocol/core/utc_text.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

// How long after its issue an authorization may still be started; authorize adds it to issued_at
// to get execute_before.
constexpr std::chrono::seconds kStartWindow{60};

FakeAnswer answerOf(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

}  // namespace

// Keeps the handler it finds before setting its own, so that requests to other routes can be
// passed on and the destructor can put it back.
FakeReturnService::FakeReturnService(FakeCloud& cloud, MainStoreScope scope, std::string token, std::string sessionId,
                                     Now now)
    : cloud_(cloud), next_(cloud.handler()), scope_(std::move(scope)), token_(std::move(token)),
      sessionId_(std::move(sessionId)), now_(std::move(now)) {
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

// With several fakes on one cloud the last made must go first, or a handler of a destroyed fake
// could be put back.
FakeReturnService::~FakeReturnService() { cloud_.handleWith(next_); }

// Marks the return applied without building its rows; from then on authorize and cancel answer
// 409. An unknown id throws.
void FakeReturnService::apply(const std::string& preparationId) {
    preparations_.at(preparationId).answer["state"] = "APPLIED";
}

// Builds the rows from the stored intent and quote and takes the times from the envelope's
// payload. Other operation types give no rows, and a SALE_RETURN whose preparation is unknown
// throws. Calling it also moves the preparation to APPLIED.
std::vector<Json> FakeReturnService::changes(const OperationEnvelope& envelope) {
    if (envelope.operation().operationType() != "SALE_RETURN") return {};
    const Json payload = envelope.payload();
    const std::string id = payload.at("preparation_id");
    Json& answer = preparations_.at(id).answer;
    answer["state"] = "APPLIED";
    const Json& intent = answer.at("intent");
    const Json& quote = answer.at("quote");
    const std::string returnId = intent.at("return_id");
    std::vector<Json> rows;
    // The entity id is read from the row itself, so the two cannot differ; a row must therefore
    // have a text "id".
    const auto add = [&rows](const char* type, Json row) {
        const std::string entity = row.at("id");
        rows.push_back(Json{{"entity_type", type}, {"entity_id", entity}, {"schema_version", "2"}, {"payload", row}});
    };
    add("SALE_RETURNS", Json{{"id", returnId}, {"pharmacy_id", scope_.pharmacyId()}, {"branch_id", scope_.branchId()},
                             {"original_order_id", intent.at("original_order_id")},
                             {"created_by_user_id", intent.at("created_by_user_id")},
                             {"business_date", intent.at("business_date")}, {"status", "CONFIRMED"},
                             {"subtotal", quote.at("subtotal")}, {"tax_total", quote.at("tax_total")},
                             {"grand_total", quote.at("grand_total")}, {"confirmed_at", payload.at("confirmed_at")},
                             {"row_version", "1"}});
    // Lines come from the quote because it holds the prices, while the allocations below name
    // their line by the intent's id. The two sets of rows join only if the quoter keeps the
    // intent's line ids.
    for (const Json& line : quote.at("lines")) {
        add("RETURN_LINES", Json{{"id", line.at("id")}, {"sale_return_id", returnId},
                                 {"original_order_line_id", line.at("original_order_line_id")},
                                 {"sale_quantity", line.at("sale_quantity")},
                                 {"base_unit_quantity", line.at("base_unit_quantity")},
                                 {"unit_price_snapshot", line.at("unit_price_snapshot")},
                                 {"line_total", line.at("line_total")},
                                 {"discount_snapshot", line.at("discount_snapshot")},
                                 {"tax_snapshot", line.at("tax_snapshot")}});
    }
    // Runs on across lines and is not reset. With two allocations on the first line and one on the
    // second, they use entries 0, 1 and 2 of the payload's movements, which must therefore stand
    // in the intent's order. Too few entries make at() throw.
    std::size_t movement = 0;
    for (const Json& line : intent.at("lines")) {
        for (const Json& allocation : line.at("allocations")) {
            const Json& times = payload.at("movements").at(movement++);
            add("RETURN_ALLOCATIONS", Json{{"id", allocation.at("id")}, {"return_line_id", line.at("id")},
                                           {"sale_allocation_id", allocation.at("sale_allocation_id")},
                                           {"inventory_lot_id", allocation.at("inventory_lot_id")},
                                           {"stock_movement_id", allocation.at("movement_id")},
                                           {"base_unit_quantity", allocation.at("base_unit_quantity")}});
            // The fields that the incoming movement and a write-off have in common; each takes its
            // own copy and adds its id, type, buckets and time.
            const Json moved{{"pharmacy_id", scope_.pharmacyId()},
                             {"inventory_lot_id", allocation.at("inventory_lot_id")},
                             {"sync_bundle_id", envelope.id()},
                             {"base_unit_quantity", allocation.at("base_unit_quantity")}};
            Json in = moved;
            in["id"] = allocation.at("movement_id");
            in["correlation_id"] = intent.at("correlation_id");
            in["movement_type"] = "SALE_RETURN_IN";
            in["from_bucket"] = "OUTSIDE";
            in["to_bucket"] = "PHYSICAL_ON_HAND";
            in["occurred_at"] = times.at("occurred_at");
            add("STOCK_MOVEMENT", in);
            // Goods that cannot be sold again come in and go out with the same quantity: an
            // allocation of 3 gives a SALE_RETURN_IN of 3 and a write-off of 3. Both times come
            // from the same payload entry, so the index does not move on again.
            if (allocation.contains("write_off_movement_id")) {
                Json off = moved;
                off["id"] = allocation.at("write_off_movement_id");
                off["correlation_id"] = intent.at("correlation_id");
                off["movement_type"] = "SALE_RETURN_WRITE_OFF";
                off["from_bucket"] = "AVAILABLE";
                off["to_bucket"] = "OUTSIDE";
                off["occurred_at"] = times.at("write_off_occurred_at");
                add("STOCK_MOVEMENT", off);
            }
        }
    }
    // The intent must hold "refund_id" even when there is no refund; a null there means no refund
    // is built.
    if (intent.at("refund_id").is_string()) {
        Json refund{{"id", intent.at("refund_id")}, {"sale_return_id", returnId}, {"method", intent.at("refund_method")},
                    {"status", "COMPLETED"}, {"created_by_user_id", intent.at("created_by_user_id")},
                    {"amount", quote.at("grand_total")}, {"completed_at", payload.at("refund_completed_at")}};
        if (!intent.contains("refund_split")) add("REFUNDS", refund);
    }
    add("POS_ORDER", Json{{"id", intent.at("original_order_id")}, {"pharmacy_id", scope_.pharmacyId()},
                          {"branch_id", scope_.branchId()}, {"status", "RETURNED_PARTIALLY"}});
    return rows;
}

// Returns a copy, so a test must ask again to see a later state.
std::optional<Json> FakeReturnService::preparation(const std::string& id) const {
    const auto found = preparations_.find(id);
    if (found == preparations_.end()) return std::nullopt;
    return found->second.answer;
}

// Looks up with find, so asking about a call that never came gives 0 and adds no entry.
int FakeReturnService::callsOf(const std::string& call) const {
    const auto found = calls_.find(call);
    return found == calls_.end() ? 0 : found->second;
}

std::optional<FakeAnswer> FakeReturnService::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    const std::string prefix = std::string(kPreparations);
    // The slash keeps a longer route name with the same beginning out; such requests go to the
    // earlier handler, if there was one.
    if (path != prefix && !path.starts_with(prefix + "/")) return next_ ? next_(request) : std::nullopt;
    std::string rest = path.substr(prefix.size());
    std::string call;
    std::string id;
    if (rest.empty() && request.method == "POST") {
        call = "prepare";
    } else {
        rest = rest.substr(1);
        const std::size_t slash = rest.find('/');
        // For "p1/authorize" the id is "p1" and the action "authorize"; for "p1" alone the action
        // is empty, which only a GET may use, as "recover".
        id = rest.substr(0, slash);
        const std::string action = slash == std::string::npos ? "" : rest.substr(slash + 1);
        if (action.empty() && request.method == "GET") call = "recover";
        if (action == "authorize" && request.method == "POST") call = "authorize";
        if (action == "cancel" && request.method == "POST") call = "cancel";
    }
    if (call.empty()) return FakeAnswer::problem(404, "NOT_FOUND", "No such route");
    // Counts the call before the token check and any planned refusal, so tests see refused
    // attempts as well.
    ++calls_[call];
    if (const auto refused = FakeAnswer::refusedBearer(request, token_)) return *refused;
    if (const auto refusal = refusals_.find(call); refusal != refusals_.end()) {
        // Copied because erasing the entry ends the iterator's use. Erasing it makes the refusal
        // hold for one call, so a repeat gets through.
        const Refusal refused = refusal->second;
        refusals_.erase(refusal);
        return FakeAnswer::problem(refused.status, refused.code, "Refused before any work");
    }
    FakeAnswer answer = serve(call, id, request);
    // Checked after the work, so the preparation has changed although the caller gets no answer.
    // The flag is cleared at once and the next call of this name is answered normally.
    if (lost_[call]) {
        lost_[call] = false;
        answer.delivered(FakeAnswer::Delivery::closeAfterRequest);
    }
    return answer;
}

FakeAnswer FakeReturnService::serve(const std::string& call, const std::string& id, const RecordedRequest& request) {
    // Comes before the lookup because a new preparation brings its id in the body, not in the
    // path.
    if (call == "prepare") return prepare(Json::parse(request.body));
    const auto found = preparations_.find(id);
    if (found == preparations_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "Unknown return preparation");
    // Answered before the body is parsed, since a recovery is a GET and needs no intent hash.
    if (call == "recover") return answerOf(200, found->second.answer);
    const Json body = Json::parse(request.body);
    // The caller must prove it means the same intent. A missing hash reads as empty text and is
    // refused like a wrong one.
    if (body.value("intent_hash", "") != found->second.answer.at("intent_hash")) {
        return FakeAnswer::problem(409, "INTENT_HASH_DIFFERS", "The intent hash is not the preparation's");
    }
    return call == "authorize" ? authorize(found->second, body) : cancel(found->second, body);
}

FakeAnswer FakeReturnService::prepare(const Json& intent) {
    if (intent.value("originating_terminal_id", "") != scope_.terminalId()) {
        return FakeAnswer::problem(403, "TERMINAL_DIFFERS", "Only the bound Main prepares returns");
    }
    const std::string id = intent.at("id");
    const std::string intentHash = WireJson::canonicalHash(intent);
    // The same intent sent again gets the stored answer with its first quote and present state,
    // without asking the quoter again. This lets the Main repeat a prepare whose answer was lost.
    if (const auto known = preparations_.find(id); known != preparations_.end()) {
        if (known->second.answer.at("intent_hash") != intentHash) {
            return FakeAnswer::problem(409, "INTENT_DIFFERS", "Another intent holds this identity");
        }
        return answerOf(201, known->second.answer);
    }
    Json quote;
    // The quoter has two ways to say no: a StateError becomes 422 with its text, and a null quote
    // means that the order is unknown and becomes 404. Other exceptions pass through. Nothing is
    // stored in any of these cases.
    try {
        quote = quoter_(intent);
    } catch (const StateError& refused) {
        // A return the sale does not allow, such as more than is left of a line, is refused, as the service refuses it.
        return FakeAnswer::problem(422, "RETURN_NOT_ALLOWED", refused.what());
    }
    if (quote.is_null()) return FakeAnswer::problem(404, "ORDER_NOT_FOUND", "The original order is not known to the service");
    Json answer{{"id", id},
                {"state", "PREPARED"},
                {"original_order_id", intent.at("original_order_id")},
                {"return_id", intent.at("return_id")},
                {"event_id", intent.at("event_id")},
                {"pharmacy_id", scope_.pharmacyId()},
                {"branch_id", scope_.branchId()},
                {"main_terminal_id", scope_.terminalId()},
                {"session_id", sessionId_},
                {"intent_hash", intentHash},
                {"intent", intent},
                {"quote", quote},
                {"quote_hash", WireJson::canonicalHash(quote)},
                {"created_at", utcIsoText(now_())}};
    // Stored only once the quote has succeeded, and with no authorizations yet.
    preparations_[id] = Preparation{answer, {}};
    return answerOf(201, answer);
}

FakeAnswer FakeReturnService::authorize(Preparation& preparation, const Json& body) {
    const std::string state = preparation.answer.at("state");
    // Checked before the request id, so even a repeated authorization is refused once the return
    // is closed.
    if (state == "CANCELLED" || state == "APPLIED") {
        return FakeAnswer::problem(409, "RETURN_CLOSED", "The return is " + state);
    }
    const std::string requestId = body.value("authorization_request_id", "");
    // A known request id inserts nothing and gets its first authorization back with the original
    // times, however far the clock has moved. A new id on an open preparation gets a window of its
    // own.
    auto [at, fresh] = preparation.authorizations.try_emplace(requestId);
    if (fresh) {
        // The lead shifts the issue time away from the fake's clock. At 10:00:00 with a lead of 5
        // seconds, issued_at is 10:00:05 and execute_before 10:01:05.
        const UtcDateTime issued = now_() + lead_;
        at->second = Json{{"id", requestId},
                          {"preparation_id", preparation.answer.at("id")},
                          {"intent_hash", preparation.answer.at("intent_hash")},
                          {"issued_at", utcIsoText(issued)},
                          {"execute_before", utcIsoText(issued + kStartWindow)},
                          {"quote", preparation.answer.at("quote")},
                          {"quote_hash", preparation.answer.at("quote_hash")}};
        preparation.answer["state"] = "AUTHORIZED";
    }
    return answerOf(200, at->second);
}

// Only an applied return refuses. An authorized one can still be cancelled, and cancelling twice
// answers 200 both times.
FakeAnswer FakeReturnService::cancel(Preparation& preparation, const Json&) {
    if (preparation.answer.at("state") == "APPLIED") {
        return FakeAnswer::problem(409, "RETURN_APPLIED", "An applied return cannot be cancelled");
    }
    preparation.answer["state"] = "CANCELLED";
    return answerOf(200, preparation.answer);
}

}  // namespace tovera::test
