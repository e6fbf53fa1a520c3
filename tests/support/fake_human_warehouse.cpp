/*
 * Plays the inventory server for tests, holding stock counts, batches, receipts and storage places
 * in memory. serves must claim a request before route handles it, because route looks up counts
 * and splits branch paths without testing them again. Access to the branch is asked of the account
 * service, and each area then has its own handler. The areas share state: a receipt line must name
 * a known batch, and both receipts and approved counts mark products as stocked, which bars them
 * from a later import of starting stock. Requests that carry an id of their own are remembered, so
 * that sending one twice does not do the work twice.
 */
#include "support/fake_human_warehouse.h"

#include <algorithm>
#include <cstdio>

#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "support/fake_accounting_answers.h"

namespace tovera::test {

namespace {

constexpr char kBranches[] = "/api/v1/inventory/branches/";
constexpr char kCounts[] = "/api/v1/inventory/counts/";
constexpr char kReceipts[] = "/api/v1/inventory/receipts";
// Ids are cut out of paths by this length, not by looking for the next slash, so ids from newId
// and ids sent by clients must both have 36 characters.
constexpr std::size_t kIdLength = 36;

// A value that is not text reads as empty, so the callers' tests for an empty or unequal text also
// refuse numbers and nulls.
std::string text(const Json& object, const char* key) {
    const Json& value = memberOrNull(object, key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// The branch id and what follows it of a branch path, or none.
std::optional<std::pair<std::string, std::string>> branchPart(const std::string& path) {
    // The size test makes sure that a full id follows the prefix, so both substr calls below start
    // inside the path or at its end. The prefix has 27 characters without its NUL: the id takes
    // positions 27 to 62 and the rest starts at 63.
    if (!path.starts_with(kBranches) || path.size() < sizeof kBranches - 1 + kIdLength) return std::nullopt;
    const std::size_t at = sizeof kBranches - 1;
    return std::pair(path.substr(at, kIdLength), path.substr(at + kIdLength));
}

// tolower is undefined for negative values, hence the unsigned char. Bytes are folded one at a
// time, so in the default C locale just A to Z change.
std::string lower(std::string value) {
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return value;
}

FakeAnswer conflict(const std::string& code, const std::string& detail) { return FakeAnswer::problem(409, code, detail); }

// These two states block a new count of the same branch in start and are the ones that can be
// cancelled by request; CONFIRMED and CANCELLED are final.
bool isOpen(const Json& count) { return count.at("status") == "DRAFT" || count.at("status") == "PENDING_REVIEW"; }

}  // namespace

FakeHumanWarehouse::FakeHumanWarehouse(FakeHumanService& accounts, std::string pharmacyId)
    : accounts_(accounts), pharmacyId_(std::move(pharmacyId)) {}

// Builds a 36-character id whose first letter tells the kind of record: kind c with nextId_ at 7
// gives c0000007-0000-4000-8000-000000000007. One counter runs for all kinds, so the numbers do
// not repeat between them either.
std::string FakeHumanWarehouse::newId(char kind) {
    char id[40];
    std::snprintf(id, sizeof id, "%c%07d-0000-4000-8000-%012d", kind, nextId_, nextId_);
    ++nextId_;
    return id;
}

bool FakeHumanWarehouse::serves(const RecordedRequest& request) const {
    const std::string path = request.path();
    if (path == kReceipts || path == std::string(kCounts) + "start") return true;
    // A count is claimed only if it is held here, which lets countsRoute fetch it with at(). The
    // start path has to be tested earlier, since its last part is no count id.
    if (path.starts_with(kCounts)) return counts_.count(path.substr(sizeof kCounts - 1, kIdLength)) != 0;
    const auto branch = branchPart(path);
    if (!branch) return false;
    const std::string& rest = branch->second;
    // The list of counts is claimed only with this exact status filter, the same two states that
    // isOpen accepts; route can therefore list open counts without reading the query.
    return rest == "/batches" || rest.starts_with("/storage-places") ||
           (rest.starts_with("/products/") && rest.ends_with("/storage-place")) ||
           (rest == "/counts" && request.target.find("status=DRAFT,PENDING_REVIEW") != std::string::npos);
}

FakeAnswer FakeHumanWarehouse::route(const RecordedRequest& request, const FakeHumanService::Account& caller) {
    const std::string path = request.path();
    // A body that yields no object is replaced by an empty one, so the handlers refuse it through
    // their own field tests.
    const Json body = objectBody(request).value_or(Json::object());
    if (path == kReceipts && request.method == "POST") return receipt(body, caller);
    // Counts leave before the branch test below because their path names no branch; countsRoute
    // and start take it from the stored count or the body.
    if (path.starts_with(kCounts)) return countsRoute(request, caller);
    const auto [branchId, rest] = *branchPart(path);
    if (!accounts_.worksIn(caller, branchId)) return FakeAnswer::problem(403, "FORBIDDEN", "Branch not open to this user");
    if (rest == "/counts") {
        Json open = Json::array();
        // counts_ is read through countOrder_ to list counts in the order they were made. Whatever
        // adds a count must therefore write to both.
        for (const std::string& id : countOrder_) {
            const Json& count = counts_.at(id);
            if (count.at("branch_id") == branchId && isOpen(count)) open.push_back(count);
        }
        return jsonAnswer(200, {{"counts", open}});
    }
    // Stands before the section test, so making a batch takes access to the branch but not the
    // storage_places section.
    if (rest == "/batches" && request.method == "POST") return batch(branchId, body);
    if (!FakeHumanService::opens(caller, "storage_places")) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Storage places section required");
    }
    if (rest.starts_with("/products/")) {
        if (request.method != "PUT") return FakeAnswer::problem(405, "METHOD", "Not allowed");
        // The text "/products/" has 10 characters, so the product id starts there; serves has
        // already checked that the path ends in "/storage-place".
        return setPlace(branchId, rest.substr(10, kIdLength), body);
    }
    // For a storage place path the remainder is empty for the whole list, "/products" for the
    // products, or a slash and a place id.
    return placesRoute(request, branchId, rest.substr(std::string("/storage-places").size()));
}

// ---- Counts ----

std::string FakeHumanWarehouse::addOpenCount(const std::string& branchId, std::string type, std::string status) {
    // Skips the tests of start, so a test can set up a count of another type or a second open one.
    // The version begins at 3, so the first change has to send "3" as its expected version.
    const std::string id = newId('c');
    counts_[id] = {{"id", id},         {"pharmacy_id", pharmacyId_}, {"branch_id", branchId},
                   {"count_type", std::move(type)}, {"status", std::move(status)}, {"row_version", 3},
                   {"lines", Json::array()}};
    countOrder_.push_back(id);
    return id;
}

// Acts as a change from elsewhere: it tests no status, and the raised version makes a client that
// still holds the old one run into ROW_VERSION_CONFLICT. An unknown id throws.
void FakeHumanWarehouse::cancelCount(const std::string& countId) {
    Json& count = counts_.at(countId);
    count["status"] = "CANCELLED";
    bump(count);
}

// Returns copies in the order of creation whatever their status, so cancelled and confirmed counts
// are included.
std::vector<Json> FakeHumanWarehouse::initialCounts(const std::string& branchId) const {
    std::vector<Json> found;
    for (const std::string& id : countOrder_) {
        const Json& count = counts_.at(id);
        if (count.at("branch_id") == branchId && count.at("count_type") == "INITIAL") found.push_back(count);
    }
    return found;
}

// A count never approved gives 0. A repeated approval is refused, since the count is CONFIRMED by
// then, so the number does not grow with retries.
int FakeHumanWarehouse::approvals(const std::string& countId) const {
    const auto found = approvals_.find(countId);
    return found == approvals_.end() ? 0 : found->second;
}

// Has to follow every stored change of a count, because change compares this number to tell
// whether the client saw the latest state.
void FakeHumanWarehouse::bump(Json& count) const { count["row_version"] = count.at("row_version").get<int>() + 1; }

FakeAnswer FakeHumanWarehouse::countsRoute(const RecordedRequest& request, const FakeHumanService::Account& caller) {
    const std::string path = request.path();
    const Json body = objectBody(request).value_or(Json::object());
    if (path == std::string(kCounts) + "start") {
        if (request.method != "POST") return FakeAnswer::problem(405, "METHOD", "Not allowed");
        return start(body, caller);
    }
    const std::string id = path.substr(sizeof kCounts - 1, kIdLength);
    Json& count = counts_.at(id);
    // The branch is taken from the stored count, so a caller cannot reach a count of another
    // branch by what the request says.
    if (!accounts_.worksIn(caller, count.at("branch_id").get<std::string>())) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Branch not open to this user");
    }
    const std::string action = path.substr(sizeof kCounts - 1 + kIdLength);
    if (action.empty() && request.method == "GET") return jsonAnswer(200, count);
    if (request.method != "POST") return FakeAnswer::problem(405, "METHOD", "Not allowed");
    return change(count, action, body);
}

FakeAnswer FakeHumanWarehouse::start(const Json& body, const FakeHumanService::Account& caller) {
    if (std::optional<FakeAnswer> unknown = unknownField(body, {"count_id", "branch_id", "count_type"})) return *unknown;
    const std::string id = text(body, "count_id");
    const std::string branchId = text(body, "branch_id");
    if (id.size() != kIdLength || text(body, "count_type") != "INITIAL") {
        return FakeAnswer::problem(400, "VALIDATION_FAILED", "An INITIAL count id is required");
    }
    if (!accounts_.worksIn(caller, branchId)) return FakeAnswer::problem(403, "FORBIDDEN", "Branch not open to this user");
    // A repeated start has to be recognised before the search for open counts, or it would find
    // its own count and be refused. It gets 200 and the count as it stands now, even if that was
    // cancelled meanwhile; the same id for another branch is a conflict.
    if (const auto known = counts_.find(id); known != counts_.end()) {
        if (known->second.at("branch_id") != branchId) return conflict("COUNT_ID_TAKEN", "The count id is taken");
        return jsonAnswer(200, known->second);
    }
    // Looks at counts of every type, so an open count that is not INITIAL blocks the start as
    // well.
    for (const auto& [otherId, other] : counts_) {
        if (other.at("branch_id") == branchId && isOpen(other)) {
            return conflict("COUNT_ALREADY_OPEN", "Another count of the branch is open");
        }
    }
    counts_[id] = {{"id", id},           {"pharmacy_id", pharmacyId_}, {"branch_id", branchId},
                   {"count_type", "INITIAL"}, {"status", "DRAFT"},        {"row_version", 1},
                   {"lines", Json::array()}};
    countOrder_.push_back(id);
    return jsonAnswer(201, counts_.at(id));
}

// Runs one action on a count in a fixed order: replay of a known edit, version test, then the
// action itself. The status tests belong to the actions, and each successful one raises the
// version once.
FakeAnswer FakeHumanWarehouse::change(Json& count, const std::string& action, const Json& body) {
    const bool edit = action == "/initialization/import" || action == "/lines";
    const std::string editId = action == "/lines" ? text(body, "entry_id") : text(body, "import_id");
    const std::string sent = WireJson::canonical(body);
    // A replay must come before the version test, because the first attempt raised the version. An
    // import sent with "1" moves the count to 2; sent again, still with "1", it gets the recorded
    // answer instead of a conflict. Seal, approve and cancel carry no such id, so their repeats
    // fail on the version.
    if (edit) {
        if (const auto seen = edits_.find(editId); seen != edits_.end()) {
            if (seen->second.first != sent) return conflict("IDEMPOTENCY_CONFLICT", "Another body under this id");
            return seen->second.second;
        }
    }
    // The version is expected as text: "2" matches a stored 2, while the JSON number 2 reads as
    // empty and is refused.
    if (text(body, "expected_row_version") != std::to_string(count.at("row_version").get<int>())) {
        return conflict("ROW_VERSION_CONFLICT", "The count changed meanwhile");
    }
    const std::string status = count.at("status");
    // Stays the answer if no branch below knows the action, but a stale version is reported first.
    FakeAnswer answer = FakeAnswer::problem(404, "NOT_FOUND", "No such route");
    if (action == "/initialization/import") {
        answer = import(count, body);
    } else if (action == "/lines") {
        answer = record(count, body);
    } else if (action == "/seal") {
        const Json& lines = count.at("lines");
        // all_of is true for an empty list, so a draft without lines can be sealed too.
        const bool counted = std::all_of(lines.begin(), lines.end(), [](const Json& l) { return l.at("line_status") == "COUNTED"; });
        if (status != "DRAFT" || !counted) return conflict("COUNT_NOT_READY", "The count cannot be sealed");
        count["status"] = "PENDING_REVIEW";
        bump(count);
        answer = jsonAnswer(200, count);
    } else if (action == "/approve") {
        if (status != "PENDING_REVIEW") return conflict("COUNT_NOT_SEALED", "The count is not sealed");
        count["status"] = "CONFIRMED";
        bump(count);
        ++approvals_[count.at("id").get<std::string>()];
        // From here on import refuses these products for this branch.
        for (const Json& line : count.at("lines")) {
            stocked_.insert({count.at("branch_id").get<std::string>(), line.at("pharmacy_product_id").get<std::string>()});
        }
        answer = jsonAnswer(200, count);
    } else if (action == "/cancel") {
        if (!isOpen(count)) return conflict("COUNT_NOT_OPEN", "The count is not open");
        count["status"] = "CANCELLED";
        bump(count);
        answer = jsonAnswer(200, count);
    }
    // Refusals are not recorded, so a client may correct the body and send it again under the same
    // id.
    if (edit && answer.status < 300) edits_[editId] = {sent, answer};
    return answer;
}

FakeAnswer FakeHumanWarehouse::import(Json& count, const Json& body) {
    // Lines have to be empty, which makes the import a single event per count; a retry of it is
    // answered earlier, in change.
    if (count.at("status") != "DRAFT" || count.at("count_type") != "INITIAL" || !count.at("lines").empty()) {
        return conflict("COUNT_NOT_IMPORTABLE", "Starting stock is imported once into a draft INITIAL count");
    }
    const Json& rows = memberOrNull(body, "rows");
    if (text(body, "source_kind") != "MANUAL" || !rows.is_array() || rows.empty()) {
        return FakeAnswer::problem(400, "VALIDATION_FAILED", "Rows required");
    }
    const std::string branchId = count.at("branch_id");
    // Lines are gathered aside and moved into the count after the last row, so a refused row
    // leaves the count and its version untouched.
    Json lines = Json::array();
    for (const Json& row : rows) {
        const std::string product = text(row, "pharmacy_product_id");
        if (stocked_.count({branchId, product}) != 0) {
            // Echoes the row value the client sent, so that it can point to the offending row.
            return jsonAnswer(422, {{"status", 422},
                                    {"code", "ITEM_ALREADY_STOCKED"},
                                    {"detail", "The product already has stock in the branch"},
                                    {"details", {{"reason", "ITEM_ALREADY_STOCKED"}, {"row", row.at("row")}}}});
        }
        // Every line begins UNCOUNTED with a fresh branch_batch_stock_id, the key by which record
        // finds it later. Seal then waits until each line has been recorded.
        lines.push_back({{"id", newId('d')},
                         {"line_status", "UNCOUNTED"},
                         {"pharmacy_product_id", product},
                         {"branch_batch_stock_id", newId('e')},
                         {"manufacturing_batch_id", row.at("manufacturing_batch_id")},
                         {"expected_base_quantity_snapshot", row.at("opening_base_quantity")},
                         {"unit_acquisition_cost", row.at("unit_acquisition_cost")}});
    }
    count["lines"] = std::move(lines);
    bump(count);
    return jsonAnswer(200, count);
}

FakeAnswer FakeHumanWarehouse::record(Json& count, const Json& body) {
    if (count.at("status") != "DRAFT") return conflict("COUNT_NOT_OPEN", "The count takes no lines");
    for (Json& line : count["lines"]) {
        if (line.at("branch_batch_stock_id") != text(body, "branch_batch_stock_id")) continue;
        // A line is counted once; a second entry under a new entry_id is refused, while a repeat
        // of the same entry never gets here because change replays it.
        if (line.at("line_status") != "UNCOUNTED") return conflict("LINE_COUNTED", "The line is counted");
        line["line_status"] = "COUNTED";
        line["counted_base_quantity"] = text(body, "counted_base_quantity");
        bump(count);
        return jsonAnswer(200, count);
    }
    return FakeAnswer::problem(404, "NOT_FOUND", "No such line");
}

// ---- Batches and receipts ----

FakeAnswer FakeHumanWarehouse::batch(const std::string& branchId, const Json& body) {
    if (std::optional<FakeAnswer> unknown = unknownField(body, {"pharmacy_product_id", "batch_number"})) return *unknown;
    const std::string product = text(body, "pharmacy_product_id");
    const std::string number = text(body, "batch_number");
    if (product.empty() || number.empty()) return FakeAnswer::problem(400, "VALIDATION_FAILED", "Product and number required");
    // Branch, product and number together identify a batch, so no request id is needed: asking
    // again gives 200 and the batch already made, not a second one.
    for (const Json& made : batches_) {
        if (made.at("branch_id") == branchId && made.at("pharmacy_product_id") == product && made.at("batch_number") == number) {
            return jsonAnswer(200, made);
        }
    }
    addBatch(branchId, product, number);
    return jsonAnswer(201, batches_.back());
}

// Adds without looking for a duplicate; batch does that search before it calls this and then
// answers with the last element.
std::string FakeHumanWarehouse::addBatch(const std::string& branchId, const std::string& pharmacyProductId,
                                         std::string number) {
    batches_.push_back({{"id", newId('b')}, {"branch_id", branchId}, {"pharmacy_product_id", pharmacyProductId},
                        {"batch_number", std::move(number)}});
    return batches_.back().at("id");
}

std::vector<Json> FakeHumanWarehouse::receipts() const {
    std::vector<Json> taken;
    // Parses the canonical text kept for comparing retries back into JSON, so a test sees the
    // accepted bodies in the order they were posted.
    for (const std::string& id : receiptOrder_) taken.push_back(Json::parse(receipts_.at(id).first));
    return taken;
}

FakeAnswer FakeHumanWarehouse::receipt(const Json& body, const FakeHumanService::Account& caller) {
    const std::string id = text(body, "id");
    const std::string sent = WireJson::canonical(body);
    // Tested first, so a receipt sent again gets its first answer, 201 included, and is not posted
    // twice. Any difference in the body under the same id is a conflict.
    if (const auto seen = receipts_.find(id); seen != receipts_.end()) {
        return seen->second.first == sent ? seen->second.second : conflict("IDEMPOTENCY_CONFLICT", "Another body under this id");
    }
    if (std::optional<FakeAnswer> unknown = unknownField(body, {"id", "pharmacy_id", "receiving_branch_id", "supplier_id",
                                                                "receipt_number", "invoice_total", "lines"})) {
        return *unknown;
    }
    const std::string branchId = text(body, "receiving_branch_id");
    if (text(body, "pharmacy_id") != pharmacyId_ || !accounts_.worksIn(caller, branchId)) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Branch not open to this user");
    }
    const Json& lines = memberOrNull(body, "lines");
    if (id.size() != kIdLength || text(body, "receipt_number").empty() || !lines.is_array() || lines.empty()) {
        return FakeAnswer::problem(400, "VALIDATION_FAILED", "A receipt needs an id, a number and lines");
    }
    for (const Json& line : lines) {
        // The batch must belong to the receiving branch; one with the same product in another
        // branch does not count.
        const auto made = std::find_if(batches_.begin(), batches_.end(), [&](const Json& b) {
            return b.at("id") == text(line, "manufacturing_batch_id") && b.at("branch_id") == branchId;
        });
        if (made == batches_.end()) return FakeAnswer::problem(422, "BATCH_NOT_FOUND", "A line names no batch of the branch");
        // The product is taken from the batch, since the line is matched by its batch id alone.
        stocked_.insert({branchId, made->at("pharmacy_product_id").get<std::string>()});
    }
    const FakeAnswer answer = jsonAnswer(201, {{"id", id}, {"status", "POSTED"}, {"line_count", lines.size()}});
    // Only accepted receipts are kept, so an id whose receipt was refused remains free.
    // receiptOrder_ must grow along with receipts_, as receipts walks it.
    receipts_[id] = {sent, answer};
    receiptOrder_.push_back(id);
    return answer;
}

// ---- Storage places ----

void FakeHumanWarehouse::addProduct(std::string pharmacyProductId, std::string name, std::optional<std::string> heldAt) {
    products_.push_back({{"pharmacy_product_id", std::move(pharmacyProductId)}, {"name", std::move(name)}});
    // The id was moved into the new product above, so the key has to be read back from there. A
    // product without heldAt gets no entry and is listed in every branch.
    if (heldAt) productBranches_[products_.back().at("pharmacy_product_id")] = std::move(*heldAt);
}

Json FakeHumanWarehouse::placeJson(const Json& place) const {
    Json shown = place;
    const std::string id = place.at("id");
    // The number is counted anew on each call instead of being stored, so setPlace and the
    // deletion of a place need not keep it up to date.
    shown["product_count"] = std::count_if(productPlaces_.begin(), productPlaces_.end(), [&](const auto& kept) { return kept.second == id; });
    return shown;
}

std::vector<Json> FakeHumanWarehouse::places(const std::string& branchId) const {
    std::vector<Json> listed;
    for (const Json& place : places_) {
        if (place.at("branch_id") == branchId) listed.push_back(placeJson(place));
    }
    return listed;
}

std::optional<std::string> FakeHumanWarehouse::placeOf(const std::string& branchId, const std::string& productId) const {
    // The key is branch and product, so a product has at most one place in a branch but may have a
    // place in each of several branches.
    const auto found = productPlaces_.find({branchId, productId});
    if (found == productPlaces_.end()) return std::nullopt;
    return found->second;
}

// Names are compared without regard to case. The place being renamed passes its own id as except,
// so "shelf" can become "Shelf"; a new place passes an empty text, which equals no id.
bool FakeHumanWarehouse::nameTaken(const std::string& branchId, const std::string& name, const std::string& except) const {
    return std::any_of(places_.begin(), places_.end(), [&](const Json& place) {
        return place.at("branch_id") == branchId && place.at("id") != except && lower(place.at("name")) == lower(name);
    });
}

FakeAnswer FakeHumanWarehouse::placesRoute(const RecordedRequest& request, const std::string& branchId, const std::string& rest) {
    const Json body = objectBody(request).value_or(Json::object());
    if (rest.empty() && request.method == "GET") return jsonAnswer(200, Json(places(branchId)));
    // Has to come before the search by id, where "products" would be taken for a place id and end
    // in 404.
    if (rest == "/products" && request.method == "GET") {
        const std::string query = lower(queryValue(request, "q").value_or(""));
        const std::string place = queryValue(request, "place_id").value_or("");
        Json rows = Json::array();
        for (const Json& product : products_) {
            const auto held = productBranches_.find(product.at("pharmacy_product_id"));
            if (held != productBranches_.end() && held->second != branchId) continue;
            const std::optional<std::string> kept = placeOf(branchId, product.at("pharmacy_product_id"));
            // A product without a place holds no value and so differs from any place asked for;
            // filtering by place drops it. An empty query text is found in every name and filters
            // nothing.
            if (!place.empty() && kept != place) continue;
            if (lower(product.at("name")).find(query) == std::string::npos) continue;
            Json row = product;
            row["storage_place_id"] = kept ? Json(*kept) : Json(nullptr);
            rows.push_back(std::move(row));
        }
        return jsonAnswer(200, rows);
    }
    if (rest.empty() && request.method == "POST") {
        if (std::optional<FakeAnswer> unknown = unknownField(body, {"name", "request_id"})) return *unknown;
        const std::string requestId = text(body, "request_id");
        const std::string sent = WireJson::canonical(body);
        // Answers a repeat before the name test, which would otherwise refuse it because of the
        // place that the first request made.
        if (const auto seen = placeRequests_.find(requestId); seen != placeRequests_.end()) {
            return seen->second.first == sent ? seen->second.second : conflict("IDEMPOTENCY_CONFLICT", "Another body under this id");
        }
        const std::string name = text(body, "name");
        // size() counts bytes, so a name with letters of several bytes reaches the limit with
        // fewer than 320 letters.
        if (name.empty() || name.size() > 320) return FakeAnswer::problem(400, "VALIDATION_FAILED", "A name is required");
        if (nameTaken(branchId, name, "")) return conflict("STORAGE_PLACE_NAME_TAKEN", "The branch has a place of this name");
        places_.push_back({{"id", newId('f')}, {"branch_id", branchId}, {"name", name}});
        const FakeAnswer answer = jsonAnswer(201, placeJson(places_.back()));
        placeRequests_[requestId] = {sent, answer};
        return answer;
    }
    // Drops the leading slash. An unhandled method on the list itself leaves an empty id, which
    // matches no place and gives 404.
    const std::string placeId = rest.size() > 1 ? rest.substr(1) : std::string();
    const auto place = std::find_if(places_.begin(), places_.end(), [&](const Json& p) {
        return p.at("id") == placeId && p.at("branch_id") == branchId;
    });
    if (place == places_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "No such storage place");
    if (request.method == "PATCH") {
        if (std::optional<FakeAnswer> unknown = unknownField(body, {"name"})) return *unknown;
        const std::string name = text(body, "name");
        if (name.empty()) return FakeAnswer::problem(400, "VALIDATION_FAILED", "A name is required");
        if (nameTaken(branchId, name, placeId)) return conflict("STORAGE_PLACE_NAME_TAKEN", "The branch has a place of this name");
        (*place)["name"] = name;
        return jsonAnswer(200, placeJson(*place));
    }
    if (request.method == "DELETE") {
        places_.erase(place);
        // Products kept there lose their place as well; otherwise placeOf would go on returning
        // the id of a deleted place. placeId is a text of its own, so it outlives the erased
        // entry.
        std::erase_if(productPlaces_, [&](const auto& kept) { return kept.second == placeId; });
        return FakeAnswer::empty(204);
    }
    return FakeAnswer::problem(405, "METHOD", "Not allowed");
}

FakeAnswer FakeHumanWarehouse::setPlace(const std::string& branchId, const std::string& productId, const Json& body) {
    if (std::optional<FakeAnswer> unknown = unknownField(body, {"storage_place_id"})) return *unknown;
    const bool known = std::any_of(products_.begin(), products_.end(), [&](const Json& p) { return p.at("pharmacy_product_id") == productId; });
    if (!known) return FakeAnswer::problem(404, "NOT_FOUND", "No such product");
    const Json& wanted = memberOrNull(body, "storage_place_id");
    // A missing key and an explicit null both arrive as null in wanted, but they differ in
    // meaning: the first is a mistake, the second takes the product off its place.
    if (!body.contains("storage_place_id")) return FakeAnswer::problem(400, "VALIDATION_FAILED", "storage_place_id required");
    if (wanted.is_null()) {
        // Erasing an absent key does nothing, so clearing twice gives 204 both times.
        productPlaces_.erase({branchId, productId});
        return FakeAnswer::empty(204);
    }
    // A value that is not text equals no id and ends in the 404, so the conversion to text below
    // sees only text. The place must also lie in the same branch.
    const auto place = std::find_if(places_.begin(), places_.end(), [&](const Json& p) {
        return p.at("id") == wanted && p.at("branch_id") == branchId;
    });
    if (place == places_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "No such storage place");
    // Overwrites an earlier place, so moving a product takes one request and leaves no second
    // entry.
    productPlaces_[{branchId, productId}] = wanted.get<std::string>();
    return FakeAnswer::empty(204);
}

}  // namespace tovera::test
