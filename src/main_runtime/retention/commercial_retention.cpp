/*
 * Decides from constant tables and a document's JSON which commercial class it has, whether a
 * status finishes it, which ids it is known by and which ids it refers to. The kind gives the
 * class through classOf, and the class together with a status gives the answer of final. The sets
 * from aliases and references are both lower-cased and can be compared directly. Nothing here
 * touches the database or keeps state between calls; parent reaches other documents only through
 * the finder its caller passes.
 */
#include "main_runtime/retention/commercial_retention.h"

#include <array>
#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// Kinds that share a class share its final statuses: MAIN_LOCAL_ORDER and POS_ORDER are both
// ORDER. A kind without a row here has no class, and parent does not accept it as a root.
constexpr std::array<Pair, 9> kRootClasses = {{
    {"MAIN_LOCAL_ORDER", "ORDER"},
    {"POS_ORDER", "ORDER"},
    {"MAIN_LOCAL_RECEIPT", "RECEIPT"},
    {"PURCHASE_RECEIPT", "RECEIPT"},
    {"MAIN_LOCAL_TRANSFER_RECEIPT", "TRANSFER_RECEIPT"},
    {"TRANSFER_RECEIPT", "TRANSFER_RECEIPT"},
    {"MAIN_LOCAL_PAID_RETURN", "RETURN"},
    {"SALE_RETURNS", "RETURN"},
    {"STOCK_TRANSFER", "TRANSFER"},
}};

// A class has one row per status, so final scans the rows for the pair instead of using lookup,
// which stops at the first match. The class matters as much as the status: CLOSED ends an ORDER or
// a TRANSFER but not a RECEIPT.
constexpr std::array<Pair, 13> kFinalStatuses = {{
    {"ORDER", "CLOSED"},
    {"ORDER", "DECLINED"},
    {"ORDER", "RETURNED_PARTIALLY"},
    {"ORDER", "RETURNED_FULLY"},
    {"RECEIPT", "CONFIRMED"},
    {"RECEIPT", "CONFIRMED_LOCALLY"},
    {"TRANSFER_RECEIPT", "CONFIRMED"},
    {"TRANSFER_RECEIPT", "CONFIRMED_LOCALLY"},
    {"RETURN", "CONFIRMED"},
    {"RETURN", "COMMITTED_LOCALLY"},
    {"TRANSFER", "CLOSED"},
    {"TRANSFER", "RECEIVED"},
    {"TRANSFER", "CANCELLED"},
}};

// Line kinds and the field naming their parent; they walk up to their root.
constexpr std::array<Pair, 5> kLineParents = {{
    {"PURCHASE_RECEIPT_LINE", "purchase_receipt_id"},
    {"TRANSFER_RECEIPT_LINE", "transfer_receipt_id"},
    {"RETURN_LINES", "sale_return_id"},
    {"RETURN_ALLOCATIONS", "return_line_id"},
    {"REFUNDS", "sale_return_id"},
}};

// Kinds whose parent field only adds an alias.
constexpr std::array<Pair, 3> kAliasParents = {{
    {"STOCK_COUNT_LINE", "stock_count_id"},
    {"STOCK_COUNT_ALLOCATION", "stock_count_line_id"},
    {"PURCHASE_ORDER_LINE", "purchase_order_id"},
}};

constexpr std::array<std::string_view, 7> kActivityFields = {
    "latest_event_at", "confirmed_at", "closed_at", "updated_at", "occurred_at", "created_at", "completed_at"};

constexpr std::array<std::string_view, 40> kReferenceKeys = {
    "order_id",           "original_order_id",        "order_line_id",          "original_order_line_id",
    "sale_allocation_id", "purchase_receipt_id",      "purchase_receipt_line_id", "transfer_receipt_id",
    "transfer_receipt_line_id", "receipt_id",         "return_id",              "sale_return_id",
    "refund_id",          "stock_transfer_id",        "transfer_id",            "transfer_line_id",
    "transfer_allocation_id", "inventory_lot_id",     "source_inventory_lot_id", "destination_inventory_lot_id",
    "original_inventory_lot_id", "purchase_order_id", "purchase_order_line_id", "stock_count_id",
    "count_id",           "stock_count_line_id",      "stock_count_allocation_id", "directive_id",
    "operation_id",       "event_id",                 "approval_id",            "closure_id",
    "command_id",         "movement_id",              "stock_movement_id",      "initialization_count_id",
    "lot_ids",            "movement_ids",             "source_out_movement_ids", "destination_in_movement_ids"};

// Ids that unrelated documents can have in common, such as two orders of one branch. Counted as
// references, they would link those documents to each other.
constexpr std::array<std::string_view, 18> kScopeKeys = {
    "pharmacy_id",         "branch_id",           "source_branch_id",      "destination_branch_id",
    "terminal_id",         "main_terminal_id",    "main_id",               "device_id",
    "session_id",          "created_by_user_id",  "requested_by_user_id",  "approved_by_user_id",
    "customer_id",         "product_id",          "pharmacy_product_id",   "manufacturing_batch_id",
    "packaging_unit_id",   "branch_batch_stock_id"};

constexpr std::array<std::string_view, 7> kEmbeddedJsonKeys = {
    "raw_payload", "commercial", "payload_text", "command_identity", "raw_intent", "identity_json", "raw_latest"};

// The first match wins. The view returned points at a string literal of the table, so it stays
// valid after the call.
template <std::size_t N>
std::optional<std::string_view> lookup(const std::array<Pair, N>& pairs, std::string_view key) {
    for (const auto& [first, second] : pairs) {
        if (first == key) return second;
    }
    return std::nullopt;
}

// A key in neither list is judged by its ending, so a new field such as "batch_ids" counts as a
// reference until it is added to kScopeKeys. A plain "id" does not end in "_id" and is left out: a
// document's own id is not a reference.
bool isReferenceKey(std::string_view key) {
    return isOneOf(key, kReferenceKeys) ||
           (!isOneOf(key, kScopeKeys) && (key.ends_with("_id") || key.ends_with("_ids")));
}

void addText(std::set<std::string>& ids, const Json& value) {
    if (value.is_string()) ids.insert(lowerAscii(value.get_ref<const std::string&>()));
}

// Collects ids in depth, adding to the set the caller owns. For
// {"order_id":"AB","lines":[{"lot_ids":["X1"]}]} the set becomes ab and x1. A member under a
// reference key is still walked afterwards when it is an object or array, since objects inside it
// can hold further references.
void visit(const Json& value, std::set<std::string>& ids) {
    if (value.is_array()) {
        for (const Json& element : value) visit(element, ids);
        return;
    }
    if (!value.is_object()) return;
    for (const auto& [key, member] : value.items()) {
        if (isReferenceKey(key)) {
            addText(ids, member);
            if (member.is_array()) {
                for (const Json& element : member) addText(ids, element);
            }
        }
        // Text is decoded only under these names; any other string stays plain text even if it
        // looks like JSON.
        if (isOneOf(key, kEmbeddedJsonKeys) && member.is_string()) {
            visit(syncObject(member.get_ref<const std::string&>()), ids);
        } else if (member.is_object() || member.is_array()) {
            visit(member, ids);
        }
    }
}

std::optional<std::string_view> parentFieldOf(std::string_view kind) {
    if (auto field = lookup(kLineParents, kind)) return field;
    return lookup(kAliasParents, kind);
}

// A missing list, a value that is no array and elements without a text id are passed over, so
// callers can hand in the result of findMember unchecked.
void addIdsOfElements(std::set<std::string>& ids, const Json* list) {
    if (list == nullptr || !list->is_array()) return;
    for (const Json& element : *list) {
        if (const std::string* id = element.is_object() ? textMember(element, "id") : nullptr) ids.insert(lowerAscii(*id));
    }
}

// The two line kinds are named here because they have no row in kRootClasses and thus no class of
// their own.
bool isReceiptKind(std::string_view kind) {
    const auto commercialClass = MainCommercialRetention::classOf(kind);
    return (commercialClass && (*commercialClass == "RECEIPT" || *commercialClass == "TRANSFER_RECEIPT")) ||
           kind == "PURCHASE_RECEIPT_LINE" || kind == "TRANSFER_RECEIPT_LINE";
}

void addLotIds(std::set<std::string>& ids, const Json& object) {
    for (std::string_view key : {"inventory_lot_id", "destination_inventory_lot_id"}) {
        if (const std::string* lot = textMember(object, key)) ids.insert(lowerAscii(*lot));
    }
}

}  // namespace

std::optional<std::string_view> MainCommercialRetention::classOf(std::string_view kind) {
    return lookup(kRootClasses, kind);
}

bool MainCommercialRetention::final(std::string_view commercialClass, std::string_view status) {
    for (const auto& [owner, finalStatus] : kFinalStatuses) {
        if (owner == commercialClass && finalStatus == status) return true;
    }
    return false;
}

// The order of the fields does not matter, as each one present is compared: closed_at 09:30 and
// updated_at 10:00 give 10:00. An object with none of them as text gives nothing.
std::optional<ProtocolInstant> MainCommercialRetention::latest(const Json& object) {
    std::optional<ProtocolInstant> kept;
    for (std::string_view field : kActivityFields) {
        const std::string* text = textMember(object, field);
        if (text == nullptr) continue;
        ProtocolInstant instant = ProtocolInstant::parseResponse(*text);
        if (!kept || instant.compareTo(*kept) > 0) kept = std::move(instant);
    }
    return kept;
}

std::set<std::string> MainCommercialRetention::references(const Json& value) {
    std::set<std::string> ids;
    visit(value, ids);
    return ids;
}

// Gathers the ids under which other documents may name this one: its own, its parent's, and those
// of its allocations, movements and lines. Missing members simply add nothing, so the document's
// own id is the least the set holds.
std::set<std::string> MainCommercialRetention::aliases(const CommercialDocument& document) {
    std::set<std::string> ids{lowerAscii(document.id)};
    const Json& raw = document.raw;
    if (const auto field = parentFieldOf(document.kind)) {
        if (const std::string* parentId = textMember(raw, *field)) ids.insert(lowerAscii(*parentId));
    }
    std::optional<Json> commercial;
    if (const std::string* text = textMember(raw, "commercial")) commercial = syncObject(*text);
    std::optional<Json> decodedPayload;
    if (const std::string* text = textMember(raw, "raw_payload")) decodedPayload = syncObject(*text);
    const Json& payload = decodedPayload ? *decodedPayload : raw;
    const Json* commercialLines = commercial ? findMember(*commercial, "lines") : nullptr;
    // The lines of the commercial text come first. Absent or null lines there fall back to the
    // payload, while an empty array does not. The pointer leads into one of the decoded values
    // above or into raw, so those must stay alive and unchanged until the last use of lines.
    const Json* lines = commercialLines != nullptr && !commercialLines->is_null() ? commercialLines
                                                                                  : findMember(payload, "lines");

    addIdsOfElements(ids, findMember(raw, "allocations"));
    addIdsOfElements(ids, findMember(raw, "movements"));
    addIdsOfElements(ids, lines);
    // Lot ids become aliases for receipts and their lines only. In other kinds a field such as
    // inventory_lot_id is a reference to the lot, found by references, and not a name of the
    // document.
    if (isReceiptKind(document.kind)) {
        if (const Json* lots = findMember(raw, "lot_ids"); lots != nullptr && lots->is_array()) {
            for (const Json& lot : *lots) addText(ids, lot);
        }
        addLotIds(ids, raw);
        if (lines != nullptr && lines->is_array()) {
            for (const Json& line : *lines) {
                if (line.is_object()) addLotIds(ids, line);
            }
        }
    }
    return ids;
}

bool MainCommercialRetention::isLineKind(std::string_view kind) { return lookup(kLineParents, kind).has_value(); }

// Climbs through kLineParents until it finds a kind with a class. A RETURN_ALLOCATIONS document
// can lead by return_line_id to RETURN_LINES, and from there by sale_return_id to SALE_RETURNS,
// which is returned. A missing parent field or an id unknown to the finder gives nothing, and so
// does starting from a root, because roots have no row in kLineParents.
std::optional<CommercialDocument> MainCommercialRetention::parent(const CommercialDocument& document,
                                                                  const CommercialDocumentFinder& find) {
    std::set<std::string> visited;
    std::optional<CommercialDocument> current;
    const CommercialDocument* walking = &document;
    for (;;) {
        // A key met twice means the parents form a loop, which would otherwise keep the walk going
        // forever.
        if (!visited.insert(walking->key()).second) return std::nullopt;
        const auto field = lookup(kLineParents, walking->kind);
        const std::string* parentId = field ? textMember(walking->raw, *field) : nullptr;
        if (parentId == nullptr) return std::nullopt;
        std::optional<CommercialDocument> found = find(lowerAscii(*parentId));
        if (!found) return std::nullopt;
        if (classOf(found->kind)) return found;
        // The move replaces the document that walking and parentId may point into, so it comes
        // after the last use of both, and walking is then set to the new one.
        current = std::move(found);
        walking = &*current;
    }
}

}  // namespace tovera
