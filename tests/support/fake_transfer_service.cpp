/*
 * Plays the transfer and catalogue routes on rows held in memory, in front of the handler the
 * cloud had before. handle settles who may call and whether a scripted refusal waits, route finds
 * the transfer, and act hands the change to approve, release, cancel or receive. A transfer goes
 * from DRAFT to APPROVED, may be dispatched to IN_TRANSIT, and is then received in part or in
 * full; its allocations carry the quantities from remaining to received or released. Creations,
 * releases, cancellations and receipts are remembered with their raw body: the same text again
 * gets the first answer, another text a 409.
 */
#include "support/fake_transfer_service.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "support/scripted_calls.h"

namespace tovera::test {

namespace {

constexpr char kCatalogProducts[] = "/api/v1/catalog/products";
// Stands for the time of each event, so answers do not vary from run to run.
constexpr char kStamp[] = "2025-03-01T10:00:00Z";

FakeAnswer jsonAnswer(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }
FakeAnswer conflict(const std::string& detail) { return FakeAnswer::problem(409, "CONFLICT", detail); }
FakeAnswer invalid(const std::string& detail) { return FakeAnswer::problem(400, "VALIDATION_FAILED", detail); }

// Malformed text and JSON of another kind, such as an array, both give no value, so callers need
// one test.
std::optional<Json> objectOf(const std::string& body) {
    const Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_object()) return parsed;
    return std::nullopt;
}

// A missing, null or non-text member reads as empty instead of throwing.
std::string textAt(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Quantities are compared and added as whole units, not as text; wire turns the result back into
// the text the rows carry.
BigInteger units(const Json& object, const char* key) { return Quantity(textAt(object, key)).units(); }
std::string wire(const BigInteger& value) { return Quantity::fromUnits(value).toWire(); }

std::string lower(std::string text) {
    // The cast matters: tolower is undefined for the negative values a plain char can hold.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The segment after `prefix`, up to the next slash, and what follows.
std::pair<std::string, std::string> splitAfter(const std::string& path, const std::string& prefix) {
    // After the prefix "/x/", the path "/x/t1/receive" gives "t1" and "/receive", and "/x/t1"
    // gives "t1" and an empty rest. The path has to be at least as long as the prefix, since
    // substr throws beyond the end.
    const std::string rest = path.substr(prefix.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos) return {rest, ""};
    return {rest.substr(0, slash), rest.substr(slash)};
}

// The 400 of a creation body, a line or a product reference with a member the service does not know.
std::optional<FakeAnswer> unknownCreationField(const Json& body) {
    // Reports unknown names alone; members that are missing or hold the wrong value are left to
    // create.
    if (std::optional<FakeAnswer> unknown = unknownField(body, {"pharmacy_id", "source_branch_id",
                                                               "destination_branch_id", "request_number",
                                                               "requested_by_user_id", "lines"})) {
        return unknown;
    }
    const auto lines = body.find("lines");
    // Without an array there are no line names to check; create refuses such a body itself.
    if (lines == body.end() || !lines->is_array()) return std::nullopt;
    for (const Json& line : *lines) {
        if (!line.is_object()) continue;
        if (std::optional<FakeAnswer> unknown =
                unknownField(line, {"product_id", "product_ref", "packaging_unit_id", "requested_quantity",
                                    "requested_base_quantity", "requested_batch_id"})) {
            return unknown;
        }
        const auto reference = line.find("product_ref");
        if (reference == line.end() || !reference->is_object()) continue;
        if (std::optional<FakeAnswer> unknown = unknownField(*reference, {"kind", "id"})) return unknown;
    }
    return std::nullopt;
}

}  // namespace

FakeTransferService::FakeTransferService(FakeCloud& cloud, FakeHumanService& accounts)
    : cloud_(cloud), accounts_(accounts), next_(cloud.handler()) {
    // next_ already holds the earlier handler, which handle needs for the routes that are not its
    // own.
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

// Hands the earlier handler back, so a fake put on the cloud after this one has to go first.
FakeTransferService::~FakeTransferService() { cloud_.handleWith(next_); }

std::string FakeTransferService::newId() {
    char id[40];
    // The counter stands at both ends: 12 gives "b0000012-0000-4000-8000-000000000012", 36
    // characters that fit the buffer with their terminator. All kinds of rows draw on the one
    // counter, so a line and its transfer differ in id.
    std::snprintf(id, sizeof id, "b%07d-0000-4000-8000-%012d", nextId_, nextId_);
    ++nextId_;
    return id;
}

std::string FakeTransferService::localProducts(const std::string& pharmacyId) {
    return "/api/v1/catalog/pharmacies/" + pharmacyId + "/local-products";
}

std::string FakeTransferService::path(const std::string& transferId, const std::string& rest) {
    return std::string(kTransfers) + "/" + transferId + rest;
}

std::string FakeTransferService::addProduct(std::string name, std::string status) {
    // The product starts without units or batches; addUnit and addBatch need the id returned here,
    // as they throw for a product that is not held.
    const std::string id = newId();
    products_[id].row = {{"id", id}, {"canonical_name", std::move(name)}, {"status", std::move(status)}};
    return id;
}

void FakeTransferService::addProduct(Product product) {
    // Read before the move, which may leave the row empty. A product already held under this id is
    // replaced.
    const std::string id = textAt(product.row, "id");
    products_[id] = std::move(product);
}

std::string FakeTransferService::addUnit(const std::string& productId, std::string name, std::string factor,
                                         std::optional<std::string> code, bool base, bool sellable) {
    const std::string id = newId();
    // Without a code the unit gets its name in lower case, so "Box" has the code "box".
    std::string unitCode = code.value_or(lower(name));
    products_.at(productId).units.push_back({{"id", id},
                                            {"product_id", productId},
                                            {"catalog_scope", "CENTRAL"},
                                            {"display_name", name},
                                            {"unit_code", std::move(unitCode)},
                                            {"base_unit_factor", std::move(factor)},
                                            {"is_base_unit", base},
                                            {"is_sellable", sellable}});
    return id;
}

std::string FakeTransferService::addBatch(const std::string& productId, std::string number, std::string status) {
    const std::string id = newId();
    products_.at(productId).batches.push_back({{"id", id},
                                              {"product_id", productId},
                                              {"catalog_scope", "CENTRAL"},
                                              {"batch_number", std::move(number)},
                                              {"status", std::move(status)}});
    return id;
}

// Sets up a transfer as if it had already reached `status`, with one line for each quantity in
// `remaining`. Its createdFrom stays empty, which keeps it out of the count of creations and out
// of the search for repeated request numbers.
std::string FakeTransferService::addTransfer(const std::string& sourceId, const std::string& destinationId,
                                             std::string status, std::vector<std::string> remaining, bool dispatched) {
    const std::string id = newId();
    Json lines = Json::array();
    Json allocations = Json::array();
    for (const std::string& quantity : remaining) {
        const std::string line = newId();
        // A draft has nothing set aside yet: its lines show an approved quantity of zero and it
        // gets no allocations. With any other status the whole quantity counts as approved and
        // still remaining.
        const bool approved = status != "DRAFT";
        lines.push_back({{"id", line},
                         {"stock_transfer_id", id},
                         {"packaging_unit_id", newId()},
                         {"requested_quantity", quantity},
                         {"requested_base_quantity", quantity},
                         {"approved_base_quantity", approved ? quantity : "0.000000"}});
        if (approved) allocations.push_back({{"id", newId()},
                               {"transfer_line_id", line},
                               {"source_inventory_lot_id", newId()},
                               {"base_unit_quantity", quantity},
                               {"received_quantity", "0.000000"},
                               {"released_quantity", "0.000000"},
                               {"remaining_quantity", quantity},
                               {"unit_cost_snapshot", "1.0000"}});
    }
    // The request number takes the seven digits after the id's first letter, so "b0000012-..."
    // gives "TR-0000012". The first account stands as requester, so the accounts must hold at
    // least one.
    transfers_[id].row = {{"id", id},
                          {"pharmacy_id", accounts_.pharmacyId()},
                          {"source_branch_id", sourceId},
                          {"destination_branch_id", destinationId},
                          {"request_number", "TR-" + id.substr(1, 7)},
                          {"requested_by_user_id", accounts_.accounts().front().id},
                          {"status", std::move(status)},
                          {"lines", std::move(lines)},
                          {"allocations", std::move(allocations)},
                          {"created_at", kStamp},
                          {"dispatched_at", dispatched ? Json(kStamp) : Json(nullptr)}};
    // Keeps the order of making, which the list route walks backwards.
    order_.push_back(id);
    return id;
}

std::vector<std::string> FakeTransferService::transferIds() const { return order_; }

int FakeTransferService::applied(const std::string& kind) const {
    if (kind == "CREATE") {
        int made = 0;
        // Counts the transfers that came in by request; those a test set up have no creation body.
        for (const auto& [id, transfer] : transfers_) made += transfer.createdFrom.empty() ? 0 : 1;
        return made;
    }
    // These count remembered entries, so a repeat that got its first answer again adds nothing. A
    // kind other than the three named here counts receipts.
    if (kind == "RELEASE") return static_cast<int>(releases_.size());
    if (kind == "CANCEL") return static_cast<int>(cancels_.size());
    return static_cast<int>(receipts_.size());
}

const FakeHumanService::Branch* FakeTransferService::branch(const std::string& id) const {
    for (const FakeHumanService::Branch& candidate : accounts_.branches()) {
        // Ids match whatever their case, and an unknown id gives nullptr, which callers turn into
        // a refusal or a null name.
        if (lower(candidate.id) == lower(id)) return &candidate;
    }
    return nullptr;
}

std::optional<FakeAnswer> FakeTransferService::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    // The local products route is matched for the accounts' own pharmacy; that of another pharmacy
    // goes on to the earlier handler.
    if (!path.starts_with(kTransfers) && !path.starts_with(kCatalogProducts) && path != localProducts(accounts_.pharmacyId())) {
        return next_ ? next_(request) : std::nullopt;
    }
    const FakeHumanService::Account* caller = bearerUser(accounts_, request);
    if (caller == nullptr) return FakeAnswer::problem(401, "UNAUTHENTICATED", "Bearer token required");
    // The catalogue asks for a sign-in alone, so a user without the transfers section can still
    // search products.
    if (path.starts_with(kTransfers) && !FakeHumanService::opens(*caller, "transfers")) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Transfers section required");
    }
    // Keyed by path without the method, so the next signed-in request there takes it, be it GET or
    // POST. It returns before route runs, which leaves the transfer unchanged and a planned
    // delivery waiting.
    if (const auto refusal = refusals_.find(path); refusal != refusals_.end()) {
        FakeAnswer answer = refusal->second;
        refusals_.erase(refusal);
        return answer;
    }
    FakeAnswer answer = route(request, *caller);
    // Told after a POST that succeeded. A repeat answered from memory also has a status below 300,
    // so the follower can hear of the same transfer again.
    if (follower_ && request.method == "POST" && path.starts_with(kTransfers) && answer.status < 300) {
        // A creation's path holds no id, so it is read from the answer; for the other actions it
        // is the segment in the path. The follower gets the whole stored row, not the shorter
        // answer.
        const std::string changed = path == kTransfers ? textAt(Json::parse(answer.body), "id")
                                                       : splitAfter(path, std::string(kTransfers) + "/").first;
        if (const auto found = transfers_.find(changed); found != transfers_.end()) follower_(found->second.row);
    }
    // Changes how the answer travels after the work is done, so a lost answer still leaves the
    // transfer changed. It applies to one request.
    if (const auto how = deliveries_.find(path); how != deliveries_.end()) {
        answer.delivery = how->second;
        deliveries_.erase(how);
    }
    return answer;
}

FakeAnswer FakeTransferService::route(const RecordedRequest& request, const FakeHumanService::Account& caller) {
    const std::string path = request.path();
    if (path.starts_with(kCatalogProducts)) return catalogue(request);
    // The pharmacy has no medicines of its own.
    if (path == localProducts(accounts_.pharmacyId())) return jsonAnswer(200, Json::array());
    if (path == kTransfers && request.method == "GET") {
        Json rows = Json::array();
        // Newest first. The limit counts rows that were added, so transfers of other branches do
        // not use up the hundred.
        for (auto id = order_.rbegin(); id != order_.rend() && rows.size() < 100; ++id) {
            const Json& row = transfers_.at(*id).row;
            // Only the transfers of the caller's branches are listed.
            if (!accounts_.worksIn(caller, textAt(row, "source_branch_id")) &&
                !accounts_.worksIn(caller, textAt(row, "destination_branch_id"))) {
                continue;
            }
            rows.push_back(listRow(row));
        }
        return jsonAnswer(200, {{"items", rows}});
    }
    if (path == kTransfers && request.method == "POST") return create(request, caller);
    // Both bare list routes are answered above, so from here on the path is read as naming one
    // transfer.
    const auto [id, action] = splitAfter(path, std::string(kTransfers) + "/");
    const auto found = transfers_.find(id);
    if (found == transfers_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "Transfer not found");
    Transfer& transfer = found->second;
    if (action.empty() && request.method == "GET") return jsonAnswer(200, transfer.row);
    if (action == "/terminal-application" && request.method == "GET") {
        // The hold's id reuses the last twelve characters of the transfer's, so it is the same on
        // every request. The version is the one that cancel demands back as "payload_version".
        return jsonAnswer(200, {{"id", "c0000000-0000-4000-8000-" + id.substr(id.size() - 12)},
                                {"terminal_id", FakeHumanService::kMainTerminal},
                                {"state", "APPLIED"},
                                {"payload_version", holdVersion_},
                                {"retry_count", 0},
                                {"payload_hash", std::string(64, 'a')}});
    }
    // The known GETs have been answered by now, so a GET with an unknown action gets 405, while a
    // POST with one and an object body gets 404 from act.
    if (request.method != "POST") return FakeAnswer::problem(405, "METHOD_NOT_ALLOWED", "Method not allowed");
    return act(transfer, action, request, caller);
}

FakeAnswer FakeTransferService::catalogue(const RecordedRequest& request) const {
    const std::string path = request.path();
    if (path == kCatalogProducts) {
        // An absent "q" becomes empty text, which is found in every name, so the whole catalogue
        // is listed. Products that are not active are listed too, although create refuses them.
        const std::string query = lower(queryValue(request, "q").value_or(""));
        Json page = Json::array();
        for (const auto& [id, product] : products_) {
            if (lower(textAt(product.row, "canonical_name")).find(query) != std::string::npos) page.push_back(product.row);
        }
        return jsonAnswer(200, page);
    }
    // The rest tells the product itself from its lists: "/batches" gives the batches, an empty
    // rest the row.
    const auto [id, rest] = splitAfter(path, std::string(kCatalogProducts) + "/");
    const auto found = products_.find(id);
    if (found == products_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "Product not found");
    if (rest.empty()) return jsonAnswer(200, found->second.row);
    if (rest == "/packaging-units") return jsonAnswer(200, Json(found->second.units));
    if (rest == "/batches") return jsonAnswer(200, Json(found->second.batches));
    return FakeAnswer::problem(404, "NOT_FOUND", "Route not found");
}

Json FakeTransferService::listRow(const Json& row) const {
    const FakeHumanService::Branch* source = branch(textAt(row, "source_branch_id"));
    const FakeHumanService::Branch* destination = branch(textAt(row, "destination_branch_id"));
    // A short form without lines or allocations. Branch names are looked up at each listing, and a
    // branch that is not known gives null.
    return {{"id", row.at("id")},
            {"request_number", row.at("request_number")},
            {"status", row.at("status")},
            {"source_branch_id", row.at("source_branch_id")},
            {"source_branch_name", source ? Json(source->name) : Json(nullptr)},
            {"destination_branch_id", row.at("destination_branch_id")},
            {"destination_branch_name", destination ? Json(destination->name) : Json(nullptr)},
            {"created_at", row.at("created_at")}};
}

FakeAnswer FakeTransferService::create(const RecordedRequest& request, const FakeHumanService::Account& caller) {
    const std::optional<Json> body = objectOf(request.body);
    if (body) {
        // Unknown members are refused with 400 before the requester is compared, so a body with
        // both troubles gets the 400.
        if (std::optional<FakeAnswer> unknown = unknownCreationField(*body)) return *unknown;
    }
    if (!body || textAt(*body, "pharmacy_id") != accounts_.pharmacyId() ||
        textAt(*body, "requested_by_user_id") != caller.id) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Another requester");
    }
    const std::string number = textAt(*body, "request_number");
    // Looks for a repeat before branches and products are checked, so it is answered even if a
    // product has since stopped being active. Raw texts are compared: the same members with other
    // spacing count as another request and get 409.
    for (auto& [id, transfer] : transfers_) {
        if (transfer.createdFrom.empty() || textAt(transfer.row, "request_number") != number) continue;
        if (transfer.createdFrom != request.body) return conflict("Request number already used");
        // Works on a copy, so the stored row keeps the members dropped here; a client has to GET
        // the transfer to see its lines.
        Json answer = transfer.row;
        for (const char* key : {"lines", "allocations", "created_at", "dispatched_at"}) answer.erase(key);
        return jsonAnswer(201, answer);
    }
    const FakeHumanService::Branch* source = branch(textAt(*body, "source_branch_id"));
    const FakeHumanService::Branch* destination = branch(textAt(*body, "destination_branch_id"));
    const auto lines = body->find("lines");
    // Comparing the two pointers catches a transfer from a branch to itself even when its id is
    // spelled in different case.
    if (!source || !destination || source == destination || lines == body->end() || !lines->is_array() ||
        lines->empty()) {
        return invalid("Transfer request differs from schema");
    }
    // Drawn first because the lines carry it. The transfer is stored after the last line has
    // passed, so a refusal in between leaves nothing behind but unused ids.
    const std::string id = newId();
    Json stored = Json::array();
    for (const Json& line : *lines) {
        // A line without a reference reads as one with an empty id and is looked up like any
        // other.
        const Json reference = line.value("product_ref", Json::object());
        const auto product = products_.find(textAt(reference, "id"));
        if (product == products_.end() || textAt(product->second.row, "status") != "ACTIVE") {
            return invalid("Active product required");
        }
        const std::string unitId = textAt(line, "packaging_unit_id");
        // Searches the units of this product alone, so a real unit of another product is refused.
        const auto unit = std::find_if(product->second.units.begin(), product->second.units.end(),
                                       [&](const Json& candidate) { return textAt(candidate, "id") == unitId; });
        if (unit == product->second.units.end()) return invalid("Packaging unit of the product required");
        // The unit's name and factor are copied, so the line keeps them if the product changes
        // later. A reference of kind "PHARMACY" is stored as "pharmacy_product_id", any other kind
        // as "product_id".
        Json kept = {{"id", newId()},
                     {"stock_transfer_id", id},
                     {textAt(reference, "kind") == "PHARMACY" ? "pharmacy_product_id" : "product_id", product->first},
                     {"packaging_unit_id", unitId},
                     {"packaging_unit_name", unit->at("display_name")},
                     {"base_unit_factor", unit->at("base_unit_factor")},
                     {"requested_quantity", line.at("requested_quantity")},
                     {"requested_base_quantity", line.at("requested_base_quantity")},
                     {"approved_base_quantity", "0.000000"}};
        if (line.contains("requested_batch_id")) kept["requested_batch_id"] = line.at("requested_batch_id");
        stored.push_back(std::move(kept));
    }
    Transfer& transfer = transfers_[id];
    // Keeps the exact text for the comparison with a repeat, and marks the transfer as made by
    // request.
    transfer.createdFrom = request.body;
    // Branch ids are written as the accounts spell them, not as the request did.
    transfer.row = {{"id", id},
                    {"pharmacy_id", accounts_.pharmacyId()},
                    {"source_branch_id", source->id},
                    {"destination_branch_id", destination->id},
                    {"request_number", number},
                    {"requested_by_user_id", caller.id},
                    {"status", "DRAFT"},
                    {"lines", std::move(stored)},
                    {"allocations", Json::array()},
                    {"created_at", kStamp},
                    {"dispatched_at", nullptr}};
    order_.push_back(id);
    Json answer = transfer.row;
    for (const char* key : {"lines", "allocations", "created_at", "dispatched_at"}) answer.erase(key);
    return jsonAnswer(201, answer);
}

FakeAnswer FakeTransferService::act(Transfer& transfer, const std::string& action, const RecordedRequest& request,
                                    const FakeHumanService::Account& caller) {
    const std::optional<Json> body = objectOf(request.body);
    if (!body) return invalid("Object body required");
    Json& row = transfer.row;
    const std::string status = textAt(row, "status");
    // Approval and dispatch belong to the source side; the actions further down do not look at the
    // caller's branches.
    if ((action == "/approve" || action == "/dispatch") && !accounts_.worksIn(caller, textAt(row, "source_branch_id"))) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Source branch not open to this user");
    }
    if (action == "/approve") {
        // An empty object is meant; no body at all has been refused above.
        if (!body->empty()) return invalid("Empty body required");
        // There is no memory of approvals, so a second one finds the status APPROVED and gets 409.
        if (status != "DRAFT") return conflict("Only a draft is approved");
        return approve(transfer);
    }
    if (action == "/dispatch") {
        if (!body->empty()) return invalid("Empty body required");
        if (status != "APPROVED") return conflict("Only an approved transfer is dispatched");
        // Quantities stay as they are; the stamp set next is what lets receive accept goods from a
        // source that is no warehouse.
        row["status"] = "IN_TRANSIT";
        row["dispatched_at"] = kStamp;
        return jsonAnswer(200, row);
    }
    if (action == "/releases") return release(transfer, *body, request.body, caller);
    if (action == "/cancel") return cancel(transfer, *body, request.body);
    if (action == "/receive") return receive(transfer, *body, request.body, caller);
    return FakeAnswer::problem(404, "NOT_FOUND", "Route not found");
}

FakeAnswer FakeTransferService::approve(Transfer& transfer) {
    Json& row = transfer.row;
    // Gathered apart from the row, so a line without stock leaves the transfer a DRAFT with its
    // old allocations.
    Json allocations = Json::array();
    for (const Json& line : row.at("lines")) {
        const std::string quantity = wire(units(line, "requested_base_quantity"));
        // The whole requested quantity starts as remaining. Received, released and remaining add
        // up to the base quantity, and the later moves shift amounts between them without changing
        // the sum.
        Json allocation = {{"id", newId()},
                           {"transfer_line_id", line.at("id")},
                           {"source_inventory_lot_id", newId()},
                           {"base_unit_quantity", quantity},
                           {"received_quantity", "0.000000"},
                           {"released_quantity", "0.000000"},
                           {"remaining_quantity", quantity},
                           {"unit_cost_snapshot", "1.0000"}};
        // Without an allocator a line gets a made-up lot and stock is taken as sufficient. With
        // one, the members it answers overwrite the defaults above, and no answer means no stock.
        if (allocator_) {
            const std::optional<Json> lot = allocator_(textAt(row, "source_branch_id"), line);
            if (!lot) return conflict("Not enough stock at the source");
            allocation.update(*lot);
        }
        allocations.push_back(std::move(allocation));
    }
    // Set aside only once every line found its stock.
    for (Json& line : row.at("lines")) line["approved_base_quantity"] = line.at("requested_base_quantity");
    row["allocations"] = std::move(allocations);
    row["status"] = "APPROVED";
    return jsonAnswer(200, row);
}

FakeAnswer FakeTransferService::release(Transfer& transfer, const Json& body, const std::string& raw,
                                        const FakeHumanService::Account& caller) {
    const std::string id = lower(textAt(body, "id"));
    // Comes before the status check, so a repeat still gets its answer once the transfer has been
    // received in full. The id is looked up among the releases of all transfers.
    if (const auto seen = releases_.find(id); seen != releases_.end()) {
        if (seen->second.body != raw) return conflict("Release id already used");
        return jsonAnswer(200, seen->second.answer);
    }
    Json& row = transfer.row;
    if (!isOneOf(textAt(row, "status"), {"APPROVED", "IN_TRANSIT", "PARTIALLY_RECEIVED"})) {
        return conflict("Transfer has no remainder to release");
    }
    for (Json& allocation : row.at("allocations")) {
        if (lower(textAt(allocation, "id")) != lower(textAt(body, "transfer_allocation_id"))) continue;
        const BigInteger released = Quantity(textAt(body, "released_quantity")).units();
        // Releasing exactly the remainder is allowed.
        if (released > units(allocation, "remaining_quantity")) return conflict("More than the remainder");
        // Releasing 4 of a remaining 10 leaves 6 and raises the released quantity by 4. The
        // transfer's status does not change, even when nothing remains.
        allocation["remaining_quantity"] = wire(units(allocation, "remaining_quantity") - released);
        allocation["released_quantity"] = wire(units(allocation, "released_quantity") + released);
        Json answer = {{"id", textAt(body, "id")},
                       {"release_movement_id", newId()},
                       {"transfer_allocation_id", allocation.at("id")},
                       {"released_quantity", wire(released)},
                       {"reason", body.at("reason")},
                       {"created_by_user_id", caller.id}};
        // Remembered on success alone, so a refused release may be sent again under its id with a
        // corrected body.
        releases_[id] = {raw, answer};
        return jsonAnswer(200, answer);
    }
    return FakeAnswer::problem(404, "NOT_FOUND", "Allocation not found");
}

FakeAnswer FakeTransferService::cancel(Transfer& transfer, const Json& body, const std::string& raw) {
    const std::string id = lower(textAt(body, "id"));
    // Has to precede the status check: the first cancellation leaves the status CANCELLED, which
    // would turn its own repeat into a conflict.
    if (const auto seen = cancels_.find(id); seen != cancels_.end()) {
        if (seen->second.body != raw) return conflict("Cancellation id already used");
        return jsonAnswer(200, seen->second.answer);
    }
    Json& row = transfer.row;
    // Once dispatched, a transfer can no longer be cancelled; release is the way to give up what
    // remains.
    if (!isOneOf(textAt(row, "status"), {"APPROVED", "PENDING_TERMINAL_APPLY"})) {
        return conflict("Only a reservation before dispatch is cancelled");
    }
    // The caller proves it saw the current hold by sending the version the terminal application
    // route answers. The presence test goes first because at throws on a missing member.
    if (!body.contains("payload_version") || body.at("payload_version") != holdVersion_) {
        return conflict("Hold evidence differs");
    }
    row["status"] = "CANCELLED";
    // Keeps a copy of the row as answered.
    cancels_[id] = {raw, row};
    return jsonAnswer(200, row);
}

FakeAnswer FakeTransferService::receive(Transfer& transfer, const Json& body, const std::string& raw,
                                        const FakeHumanService::Account& caller) {
    // Receipt numbers are told apart by branch: "R-7" for "B1" is kept as "b1|R-7" and does not
    // clash with "R-7" elsewhere.
    const std::string key = lower(textAt(body, "destination_branch_id")) + "|" + textAt(body, "receipt_number");
    if (const auto seen = receipts_.find(key); seen != receipts_.end()) {
        if (seen->second.body != raw) return conflict("Receipt number already used");
        return jsonAnswer(200, seen->second.answer);
    }
    Json& row = transfer.row;
    const FakeHumanService::Branch* destination = branch(textAt(body, "destination_branch_id"));
    const FakeHumanService::Branch* source = branch(textAt(row, "source_branch_id"));
    // The destination must be the transfer's own and a warehouse; a receipt for any other type of
    // branch gets 403.
    if (!destination || lower(destination->id) != lower(textAt(row, "destination_branch_id")) ||
        destination->locationType != "WAREHOUSE") {
        return FakeAnswer::problem(403, "FORBIDDEN", "Warehouse destination required");
    }
    const bool fromWarehouse = source && source->locationType == "WAREHOUSE";
    // Goods from a warehouse can be received straight after approval. From any other source the
    // dispatch stamp is needed as well, so a transfer set up as IN_TRANSIT without it is still
    // refused.
    if (!isOneOf(textAt(row, "status"), {"APPROVED", "IN_TRANSIT", "PARTIALLY_RECEIVED"}) ||
        (!fromWarehouse && row.at("dispatched_at").is_null())) {
        return conflict("Transfer cannot be received now");
    }
    std::map<std::string, BigInteger> taken;
    if (body.contains("lines")) {
        for (const Json& line : body.at("lines")) {
            taken[lower(textAt(line, "transfer_allocation_id"))] = Quantity(textAt(line, "received_base_unit_quantity")).units();
        }
    }
    // Checks all allocations before the loop below writes, so if the second of two asks for too
    // much, the first keeps its remainder too.
    for (const Json& allocation : row.at("allocations")) {
        const auto asked = taken.find(lower(textAt(allocation, "id")));
        if (asked != taken.end() && asked->second > units(allocation, "remaining_quantity")) {
            return conflict("More than the remainder");
        }
    }
    BigInteger left = 0;
    Json lines = Json::array();
    for (Json& allocation : row.at("allocations")) {
        const auto asked = taken.find(lower(textAt(allocation, "id")));
        // With lines, an allocation they do not name takes zero; without them, each takes all it
        // has left. The amount is fixed before the remainder is rewritten.
        const BigInteger quantity =
            body.contains("lines") ? (asked == taken.end() ? BigInteger(0) : asked->second) : units(allocation, "remaining_quantity");
        allocation["remaining_quantity"] = wire(units(allocation, "remaining_quantity") - quantity);
        allocation["received_quantity"] = wire(units(allocation, "received_quantity") + quantity);
        // Summed after the subtraction. With allocations of 10 and 5 and a line taking the 10, 5
        // is left and the transfer is PARTIALLY_RECEIVED; a second receipt without lines takes the
        // 5 and makes it RECEIVED.
        left += units(allocation, "remaining_quantity");
        // Allocations that took nothing are left out of the receipt.
        if (quantity > 0) {
            lines.push_back({{"transfer_allocation_id", allocation.at("id")}, {"received_base_unit_quantity", wire(quantity)}});
        }
    }
    row["status"] = left == 0 ? "RECEIVED" : "PARTIALLY_RECEIVED";
    Json answer = {{"id", newId()},
                   {"stock_transfer_id", row.at("id")},
                   {"destination_branch_id", destination->id},
                   {"created_by_user_id", caller.id},
                   {"receipt_number", body.at("receipt_number")},
                   {"terminal_id", nullptr},
                   {"status", "CONFIRMED"},
                   {"request_mode", body.contains("lines") ? "EXPLICIT" : "FULL_REMAINDER"},
                   {"received_at", kStamp},
                   {"confirmed_at", kStamp},
                   {"lines", std::move(lines)}};
    // Stored after the quantities have moved, so sending the receipt again answers it without
    // taking them a second time.
    receipts_[key] = {raw, answer};
    return jsonAnswer(200, answer);
}

}  // namespace tovera::test
