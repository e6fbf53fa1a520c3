/*
 * Holds what the directive kinds share and the recall kind's own rules. A kind name picks a rules
 * object; that object checks the recovered intent, gathers the lots it acts on and turns them into
 * effects with an outcome and a document. Later the same rules compare a server result, and then
 * checkpoint rows, with those effects. The steps that read local data go through one store, whose
 * catalogue snapshot is built on first use and then reused. State that disagrees is thrown as
 * StateError and a malformed or differing document as FormatException, while rows that are merely
 * not there yet give false.
 */
#include "main_runtime/directives/directive_kind_rules.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main_runtime/catalogue/current_rows.h"
#include "main_runtime/directives/expiry_directive_rules.h"
#include "main_runtime/directives/supplier_return_directive_rules.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/sales/sale_lot_rows.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/bounded_text.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/wire_json.h"
#include "protocol/directives/directive_fields.h"
#include "protocol/directives/directive_recovery.h"

namespace tovera {
namespace {

std::string labelled(std::string_view label, std::string_view text) { return std::string(label) + std::string(text); }

// The query runs on the transaction's own connection, so it also sees rows this transaction has
// written and not yet committed. One row is enough, and its content is not read.
bool locallyInitialized(const DirectiveStore& store, const std::string& pharmacyProductId) {
    auto row = store.transaction.connection().prepare(
        "SELECT 1 FROM local_initialization_items WHERE pharmacy_product_id=?");
    row.bindText(1, pharmacyProductId);
    return row.step();
}

// The member's value taken out of the object, null when absent.
Json takenMember(Json& object, std::string_view key) {
    // Anything but an object yields null here, so the lookup below runs on objects alone. The key
    // itself stays behind in the object; just its value is moved out.
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? Json() : std::move(*found);
}

// The stock's lots as stockLots gives them, built from their rows' stored texts rather than the catalogue's
// decoding of each row; none where the two readings could differ.
std::optional<std::vector<FefoLot>> lotsFromStoredTexts(const DirectiveStore& store, const std::string& stockId) {
    // An empty result means the stored texts could not be used, not that the stock has no lots.
    // The caller must then read through stockLots.
    const std::optional<StoredStockLots> stored = storedStockLots(store.transaction, {stockId});
    if (!stored) return std::nullopt;
    return MainSaleLots(store.storage).loadFrom(*stored, SaleLotStates(store.transaction, stored->lots.lotIds()), stockId);
}

}  // namespace

const MainStoreScope& DirectiveStore::scope() const { return storage.scope(); }

const SaleCatalogueSnapshot& DirectiveStore::catalogue() const {
    // The snapshot is read inside the store's transaction and kept, so rules that ask repeatedly
    // compare against one state of the catalogue and pay for the read once.
    if (!catalogue_) {
        // The snapshot can be neither copied nor moved: `new` builds it in place from the returned value.
        catalogue_.reset(new SaleCatalogueSnapshot(LocalSaleCatalogue(storage).snapshotInTransaction(transaction)));
    }
    return *catalogue_;
}

// The statics are built on the first call and last until the program ends, so the pointers handed
// out need no owner and may be kept.
const std::vector<const DirectiveKindRules*>& allDirectiveRules() {
    static const RecallDirectiveRules recall;
    // One class serves two entries, told apart by the constructor's flag.
    static const ExpiryDirectiveRules sweep(false);
    static const ExpiryDirectiveRules manual(true);
    static const SupplierReturnDirectiveRules supplierReturn;
    static const std::vector<const DirectiveKindRules*> rules{&recall, &sweep, &manual, &supplierReturn};
    return rules;
}

// The first entry whose kind matches wins. An unknown kind gives null rather than an exception, so
// the caller must test the pointer.
const DirectiveKindRules* directiveRulesFor(std::string_view kind) {
    for (const DirectiveKindRules* rules : allDirectiveRules()) {
        if (rules->kind() == kind) return rules;
    }
    return nullptr;
}

// Returns quietly when the batch leads to exactly one product of this pharmacy and that product is
// initialized; every other case throws. The label only words the error, so different directive
// kinds can share the check.
void requireInitializedItem(const DirectiveStore& store, const SaleCatalogueSnapshot& snapshot, const Json& batch,
                            std::string_view label) {
    const MainStoreScope& scope = store.scope();
    const Json& pharmacyProduct = memberOrNull(batch, "pharmacy_product_id");
    const Json& product = memberOrNull(batch, "product_id");
    // A batch tied to a pharmacy's own product must also name this pharmacy. A batch of a central
    // product skips this test.
    if (!pharmacyProduct.is_null() && !memberIs(batch, "local_pharmacy_id", scope.pharmacyId())) {
        throw StateError(labelled(label, " batch ancestry differs"));
    }
    // Equal null states mean both ids are given or neither is. Exactly one must be present, since
    // it decides which of the two matches below applies.
    if (pharmacyProduct.is_null() == product.is_null()) throw StateError(labelled(label, " batch ancestry differs"));
    std::vector<Json> candidates;
    for (const Json& row : *snapshot.decodedRecords("catalog.pharmacy_products")) {
        if (!memberIs(row, "pharmacy_id", scope.pharmacyId())) continue;
        // A central batch is matched through the row's product_id. An own batch is matched through
        // the row's id, and then only if that row has no product_id.
        const bool central = !product.is_null() && memberOrNull(row, "product_id") == product;
        const bool own = !pharmacyProduct.is_null() && memberOrNull(row, "id") == pharmacyProduct &&
                         memberOrNull(row, "product_id").is_null();
        if (central || own) candidates.push_back(row);
    }
    // None and several are both refused: with two candidates, the initialization check below could
    // be passed by the wrong one.
    if (candidates.size() != 1) throw StateError(labelled(label, " product identity unavailable"));
    const std::string id = uuidField(candidates.front(), "id");
    // The catalogue is asked first, and a row must match product, branch and pharmacy together.
    // Initialization in another branch does not count.
    for (const Json& row : *snapshot.decodedRecords("inventory.item_initializations")) {
        if (memberIs(row, "pharmacy_product_id", id) && memberIs(row, "branch_id", scope.branchId()) &&
            memberIs(row, "pharmacy_id", scope.pharmacyId())) {
            return;
        }
    }
    // The local table is the second source, queried only after the catalogue shows no
    // initialization for this branch.
    if (!locallyInitialized(store, id)) throw StateError(labelled(label, " stock item is uninitialized"));
}

// Keeps the effects' order and any repeated texts, which matters because requireResult compares
// the lists position by position.
std::vector<std::string> effectTexts(const Json& effects, std::string_view key) {
    std::vector<std::string> texts;
    for (const Json& effect : effects) texts.push_back(stringField(effect, key));
    return texts;
}

// Turns a list into one text so that two lists can be compared as strings. Order counts, and an
// empty list becomes an empty array, not null.
std::string canonicalTexts(const std::vector<std::string>& texts) { return WireJson::canonical(Json(texts)); }

// Tests the form alone and returns no value. The limits are 14 integer and 6 fraction digits.
bool isDirectiveQuantity(std::string_view text) {
    return matchDecimal(text, {.integerDigits = 14, .fractionDigits = 6, .noLeadingZero = true}).has_value();
}

// Costs have their own limits, 15 integer and 4 fraction digits, so this check and the one for
// quantities are not interchangeable.
bool isDirectiveCost(std::string_view text) {
    return matchDecimal(text, {.integerDigits = 15, .fractionDigits = 4, .noLeadingZero = true}).has_value();
}

// Compares amounts by their units, not by their spelling. A text that Quantity rejects, on either
// side, counts as a difference and gives false.
bool sameQuantityMember(const Json& row, std::string_view key, const Json& expected) {
    // Read outside the try block, so an error raised while fetching the row's member reaches the
    // caller instead of becoming false.
    const std::string text = stringField(row, key);
    if (!expected.is_string()) return false;
    try {
        return Quantity(text).units() == Quantity(expected.get<std::string>()).units();
    } catch (const FormatException&) {
        return false;
    }
}

// Works as the quantity comparison does, but with Money's own parsing and units.
bool sameMoneyMember(const Json& row, std::string_view key, const Json& expected) {
    const std::string text = stringField(row, key);
    if (!expected.is_string()) return false;
    try {
        return Money(text).units() == Money(expected.get<std::string>()).units();
    } catch (const FormatException&) {
        return false;
    }
}

// Returns copies, in the order of the given rows. A kind with no entry gives an empty list, just
// as a kind with no matching row does.
std::vector<Json> rowsWhere(const DirectiveRowsByKind& rows, const std::string& kind, std::string_view member,
                            const Json& value) {
    std::vector<Json> found;
    const auto ofKind = rows.find(kind);
    if (ofKind == rows.end()) return found;
    for (const Json& row : ofKind->second) {
        const Json* given = findMember(row, member);
        // The type is compared as well because JSON equality treats numbers of different types as
        // equal: 1 and 1.0 would match by value, but here they do not.
        if (given != nullptr && *given == value && given->type() == value.type()) found.push_back(row);
    }
    return found;
}

std::vector<Json> recordsWithIds(const SaleCatalogueSnapshot& snapshot, std::string_view kind,
                                 const std::vector<std::string>& ids) {
    const std::set<std::string> wanted(ids.begin(), ids.end());
    // The index read ignores case; the directive's ids are matched exactly.
    std::vector<Json> found = snapshot.recordsById(kind, ids);
    // Rows with a missing or non-text id are dropped too. If "ab" is wanted and the index read
    // also returns "AB", only "ab" stays.
    std::erase_if(found, [&wanted](const Json& row) {
        const Json* id = findMember(row, "id");
        return id == nullptr || !id->is_string() || !wanted.contains(id->get_ref<const std::string&>());
    });
    return found;
}

// An id that is null or not text finds nothing instead of throwing, so callers may pass an
// optional member as it is.
std::vector<Json> recordsWithId(const SaleCatalogueSnapshot& snapshot, std::string_view kind, const Json& id) {
    if (!id.is_string()) return {};
    return recordsWithIds(snapshot, kind, {id.get<std::string>()});
}

// The route through the decoded catalogue, used when the stored texts cannot serve. It builds the
// store's snapshot if no earlier step has.
std::vector<FefoLot> stockLots(const DirectiveStore& store, const std::string& stockId) {
    const MainSaleLots reader(store.storage);
    const SaleLotRows rows = MainSaleLots::rows(store.transaction, store.catalogue(), {stockId});
    return reader.loadFrom(store.transaction, rows, stockId);
}

// Takes a stock whole or not at all. If at least one lot is acted on, all its lots are kept, each
// with its own flag; if none is, or the stock is empty, nothing is added.
void DirectiveLotsGathering::add(std::vector<FefoLot> ofStock, const std::function<bool(const FefoLot&)>& acts) {
    std::vector<bool> picked(ofStock.size());
    bool any = false;
    for (std::size_t index = 0; index < ofStock.size(); ++index) {
        // The test runs once for each lot, even after one has been picked, because every flag is
        // needed later.
        picked[index] = acts(ofStock[index]);
        any = any || picked[index];
    }
    if (!any) return;
    // Room grows as push_back would: a lot's exact figures make moving it costly.
    const std::size_t needed = lots_.size() + ofStock.size();
    // Reserving only the exact need would move all lots again on each add. With a capacity of 100
    // and 90 lots held, adding 30 needs 120 but asks for 200; adding 150 needs 240 and asks for
    // 240.
    if (lots_.capacity() < needed) lots_.reserve(std::max(needed, 2 * lots_.capacity()));
    for (FefoLot& lot : ofStock) lots_.push_back(std::move(lot));
    // Flags are appended in the same order as the lots, so one index must always mean the same lot
    // in both vectors.
    picked_.insert(picked_.end(), picked.begin(), picked.end());
}

// Callable only on an expiring gathering, because the lots are moved out of it.
DirectiveLots DirectiveLotsGathering::ordered() && {
    // Positions are sorted, not lots, and each lot is then moved once into its place.
    std::vector<std::size_t> order(lots_.size());
    for (std::size_t index = 0; index < order.size(); ++index) order[index] = index;
    // A lot's id is UUID text, all ASCII, whose byte order is its code unit order.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t left, std::size_t right) {
        // Equal ids keep the order in which they were added, as the sort is stable.
        return lots_[left].lotId() < lots_[right].lotId();
    });
    DirectiveLots lots;
    lots.acted.reserve(static_cast<std::size_t>(std::count(picked_.begin(), picked_.end(), true)));
    lots.ofTheirStocks.reserve(lots_.size());
    for (const std::size_t index : order) {
        // The copy must come before the move on the next statement, or the acted list would
        // receive an emptied lot. Lots c, a, b with c and b picked give b, c as acted and a, b, c
        // as the lots of their stocks.
        if (picked_[index]) lots.acted.push_back(lots_[index]);
        lots.ofTheirStocks.push_back(std::move(lots_[index]));
    }
    return lots;
}

// The payload must be an object, or taking its members by reference throws. Their order is kept,
// and the added count only reserves room; it puts in no members.
Json directiveDocument(Json payload, std::size_t added) {
    // Each value is moved into a document made with the room: growing the payload's own members
    // would copy them, as a member's constant key keeps it from being moved.
    Json::object_t& given = payload.get_ref<Json::object_t&>();
    Json document = Json::object();
    Json::object_t& members = document.get_ref<Json::object_t&>();
    members.reserve(given.size() + added);
    for (auto& [key, value] : given) members.emplace_back(key, std::move(value));
    return document;
}

// Builds the members common to the kinds' effects. The identity is taken by value so that its two
// ids can be moved out; an id it lacks becomes null in the effect.
Json directiveEffect(Json identity, const FefoLot& lot, const std::string& batchId,
                     const std::string& correlationId, const Quantity& quantity, const ProtocolInstant& instant,
                     std::string_view movementType, std::string_view fromBucket, std::string_view toBucket) {
    // Appended member by member: a braced list copies each of a thousand effects' values twice.
    Json effect = Json::object();
    Json::object_t& members = effect.get_ref<Json::object_t&>();
    // Eleven members are appended here, which leaves room for five more before the storage must
    // grow. Recall uses two of them.
    members.reserve(16);  // with room for the kind's own members
    members.emplace_back("line_id", takenMember(identity, "line_id"));
    members.emplace_back("movement_id", takenMember(identity, "movement_id"));
    members.emplace_back("inventory_lot_id", lot.lotId());
    members.emplace_back("branch_batch_stock_id", lot.stockId());
    members.emplace_back("manufacturing_batch_id", batchId);
    members.emplace_back("movement_correlation_id", correlationId);
    members.emplace_back("base_unit_quantity", quantity.toWire());
    members.emplace_back("occurred_at", instant.text());
    members.emplace_back("movement_type", movementType);
    members.emplace_back("from_bucket", fromBucket);
    members.emplace_back("to_bucket", toBucket);
    return effect;
}

// Appends without looking for the key, so it must not be in the effect already; a repeated key
// would stand there twice.
void addEffectMember(Json& effect, std::string_view key, Json value) {
    effect.get_ref<Json::object_t&>().emplace_back(std::string(key), std::move(value));
}

// These are the kinds rootsIncorporated looks up. Without recall or request rows it returns false;
// line rows matter only if the application has effects.
std::vector<std::string> RecallDirectiveRules::rootKinds() const {
    return {"inventory.batch_recalls", "inventory.batch_recall_requests", "inventory.batch_recall_lines"};
}

void RecallDirectiveRules::validate(const RetailDirectiveRecovery& recovery) const {
    // Kept in a named value because the payload below is a reference into it.
    const Json intent = recovery.intent();
    const Json& payload = objectField(intent, "payload");
    receiptFields(payload, {"recall_id", "human_request_id", "manufacturing_batch_id", "reason", "source_reference"});
    for (const char* key : {"recall_id", "human_request_id", "manufacturing_batch_id"}) directiveUuid(payload, key);
    const std::string reason = stringField(payload, "reason");
    const Json& source = memberOrNull(payload, "source_reference");
    // A recall needs a requesting user and a non-blank reason within the bound of 2000. The source
    // reference may be null, but if given it must be text.
    if (memberOrNull(intent, "requested_by_user_id").is_null() || !isBoundedNonBlank(reason, 2000) ||
        !(source.is_null() || source.is_string())) {
        throw FormatException("Original Human Recall manifest required");
    }
}

DirectiveLots RecallDirectiveRules::lots(const DirectiveStore& store, const Json& payload) const {
    const SaleCatalogueSnapshot& snapshot = store.catalogue();
    const std::string batchId = stringField(payload, "manufacturing_batch_id");
    const std::vector<Json> stocks =
        snapshot.recordsByMember("inventory.branch_batch_stocks", RowMember::batchId, {batchId});
    const std::vector<Json> batches = recordsWithIds(snapshot, "catalog.manufacturing_batches", {batchId});
    const MainStoreScope& scope = store.scope();
    // The counts are tested first, so front() is reached only when there is exactly one row. A
    // batch with no stock row in the snapshot is therefore an error here, not an empty result.
    if (stocks.size() != 1 || batches.size() != 1 || !memberIs(stocks.front(), "pharmacy_id", scope.pharmacyId()) ||
        !memberIs(stocks.front(), "branch_id", scope.branchId())) {
        throw StateError("Complete scoped Recall stock/batch metadata required");
    }
    // Done before any lot is read, so an uninitialized item stops the directive early.
    requireInitializedItem(store, snapshot, batches.front(), "Recall");
    const std::string stockId = stringField(stocks.front(), "id");
    std::optional<std::vector<FefoLot>> stored = lotsFromStoredTexts(store, stockId);
    DirectiveLotsGathering lots;
    // A recall acts on every lot of the stock, so the acted lots and the lots of their stocks are
    // the same here. Lots with nothing available are passed over later, in plan.
    lots.add(stored ? std::move(*stored) : stockLots(store, stockId), [](const FefoLot&) { return true; });
    return std::move(lots).ordered();
}

DirectivePlan RecallDirectiveRules::plan(const DirectiveStore& store, const ProtocolInstant& instant,
                                         const std::string&, const DirectiveEffectIds& effectIds,
                                         const std::vector<FefoLot>& lots, Json payload) const {
    // The recall id serves as the correlation id of every effect, which ties the movements of one
    // recall together.
    DirectivePlan plan;
    const std::string batchId = stringField(payload, "manufacturing_batch_id");
    const std::string recallId = stringField(payload, "recall_id");
    for (const FefoLot& lot : lots) {
        const Quantity available = lot.available();
        // A lot with nothing available gets no effect, and no effect ids are asked for it. Lots
        // with 5, 0 and 2.5 available give two effects, each for the lot's whole available
        // quantity.
        if (available.units().is_zero()) continue;
        Json effect = directiveEffect(effectIds(lot.lotId()), lot, batchId, recallId, available, instant,
                                      "RECALL_QUARANTINE", "AVAILABLE", "QUARANTINE");
        addEffectMember(effect, "unit_cost_snapshot", lot.cost().toWire());
        addEffectMember(effect, "reason", payload.at("reason"));
        plan.effects.push_back(std::move(effect));
    }
    // Finding nothing to quarantine is a valid outcome with its own name, not a failure.
    plan.outcome = plan.effects.empty() ? "NO_STOCK_EFFECT" : "APPLIED";
    // Moved only after the loop, which still reads the reason from the payload for each effect.
    plan.document = std::move(payload);
    // Sets the branch from the store's scope, replacing any value the payload carried under that
    // key.
    plan.document["branch_id"] = store.scope().branchId();
    return plan;
}

void RecallDirectiveRules::requireResult(const Json& serverResult, const Json& localResult,
                                         const Json& application) const {
    const Json& manifest = objectField(localResult, "manifest");
    const Json& effects = listField(application, "effects");
    // The id lists must agree in order as well as content: the same line ids in another sequence
    // are refused. With no effects, the server must send empty lists.
    const bool same = memberOrNull(serverResult, "recall_id") == memberOrNull(manifest, "recall_id") &&
                      memberOrNull(serverResult, "human_request_id") == memberOrNull(manifest, "human_request_id") &&
                      WireJson::canonical(memberOrNull(serverResult, "line_ids")) ==
                          canonicalTexts(effectTexts(effects, "line_id")) &&
                      WireJson::canonical(memberOrNull(serverResult, "movement_ids")) ==
                          canonicalTexts(effectTexts(effects, "movement_id"));
    if (!same) throw FormatException("Recall owner result differs from original root/effects");
}

// Has three results: true when all the evidence is present and equal, false when a row is not
// found exactly once, and an exception when a row is present but differs. Callers must keep false
// and the exception apart.
bool RecallDirectiveRules::rootsIncorporated(const Json& localResult, const Json& application,
                                             const DirectiveRowsByKind& rows, const MainStoreScope& scope) const {
    const Json& manifest = objectField(localResult, "manifest");
    const Json& requester = memberOrNull(localResult, "requested_by_user_id");
    const Json& recallId = manifest.at("recall_id");
    const std::vector<Json> roots = rowsWhere(rows, "inventory.batch_recalls", "id", recallId);
    const std::vector<Json> requests =
        rowsWhere(rows, "inventory.batch_recall_requests", "request_id", manifest.at("human_request_id"));
    if (roots.size() != 1 || requests.size() != 1) return false;
    const Json& root = roots.front();
    const Json& request = requests.front();
    // The root is held to the original manifest and requester, and must also be active and issued
    // by a human.
    const bool rootSame = memberIs(root, "pharmacy_id", scope.pharmacyId()) &&
                          memberOrNull(root, "manufacturing_batch_id") == manifest.at("manufacturing_batch_id") &&
                          memberIs(root, "status", "ACTIVE") && memberIs(root, "issuance_kind", "HUMAN") &&
                          memberOrNull(root, "reason") == manifest.at("reason") &&
                          memberOrNull(root, "source_reference") == memberOrNull(manifest, "source_reference") &&
                          memberOrNull(root, "issued_by_user_id") == requester;
    const bool requestSame = memberIs(request, "pharmacy_id", scope.pharmacyId()) &&
                             memberOrNull(request, "batch_recall_id") == recallId &&
                             memberOrNull(request, "issued_by_user_id") == requester;
    if (!rootSame || !requestSame) throw StateError("Checkpoint Recall root/request differs");
    // Called for its check alone; the returned value is not used.
    hashField(request, "request_hash");
    for (const Json& effect : listField(application, "effects")) {
        // Each effect needs its own line row, found by the line id given when the effect was
        // planned. An application without effects skips the loop and rests on the root and request
        // alone.
        const std::vector<Json> lines = rowsWhere(rows, "inventory.batch_recall_lines", "id", effect.at("line_id"));
        // A missing line ends the check with false at once, even if earlier lines matched; the
        // lines after it are not compared.
        if (lines.size() != 1) return false;
        const Json& line = lines.front();
        // Quantities are compared by value, so a different spelling of the same amount is no
        // difference.
        const bool quantitySame = sameQuantityMember(line, "quarantined_quantity", effect.at("base_unit_quantity"));
        const bool same = memberOrNull(line, "batch_recall_id") == recallId &&
                          memberIs(line, "branch_id", scope.branchId()) &&
                          memberOrNull(line, "inventory_lot_id") == effect.at("inventory_lot_id") &&
                          memberOrNull(line, "quarantine_movement_id") == effect.at("movement_id") &&
                          memberIs(line, "terminal_apply_status", "APPLIED") && quantitySame;
        if (!same) throw StateError("Checkpoint Recall line differs");
    }
    return true;
}

}  // namespace tovera
