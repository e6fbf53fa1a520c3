#include "main_runtime/sales/local_catalogue.h"

#include <algorithm>
#include <set>

#include "main_runtime/catalogue/current_rows.h"
#include "main_runtime/catalogue/lot_discounts.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/data/main_display.h"
#include "main_runtime/loyalty/loyalty_settings.h"
#include "main_runtime/sales/lot_change_readers.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/checkpoint_manifest.h"

namespace tovera {
namespace {

using Texts = std::vector<std::string>;

std::set<std::string> idsOf(const Texts& texts) {
    std::set<std::string> ids;
    for (const std::string& text : texts) {
        if (std::optional<std::string> id = textOrNone(syncObject(text), "id")) ids.insert(std::move(*id));
    }
    return ids;
}

// Appends each document of the kinds whose id no record of `records` has.
void addNewDocuments(SqliteConnection& db, std::initializer_list<std::string_view> kinds, Texts& records) {
    std::set<std::string> ids = idsOf(records);
    auto statement = db.prepare(kinds.size() == 1 ? "SELECT id,raw_json FROM local_documents WHERE kind=?"
                                                  : "SELECT id,raw_json FROM local_documents WHERE kind IN (?,?)");
    int index = 1;
    for (std::string_view kind : kinds) statement.bindText(index++, kind);
    while (statement.step()) {
        std::string raw = statement.text(1);
        if (std::optional<std::string> id = textOrNone(syncObject(raw), "id"); id && ids.insert(*id).second) {
            records.push_back(std::move(raw));
        }
    }
}

std::string checkpointIdOf(SqliteConnection& db, const MainStoreScope& scope) {
    auto statement = db.prepare(
        "SELECT s.raw_manifest,i.installed_at FROM main_metadata m JOIN local_checkpoint_installations i "
        "ON i.checkpoint_id=m.checkpoint_id JOIN local_checkpoint_stage s ON s.id=i.checkpoint_id WHERE m.id=1");
    if (!statement.step()) throw StateError("Installed catalogue checkpoint required");
    const CheckpointManifest manifest = CheckpointManifest::decode(statement.text(0));
    if (manifest.pharmacyId() != scope.pharmacyId() || manifest.branchId() != scope.branchId() ||
        manifest.mainTerminalId() != scope.terminalId()) {
        throw FormatException("Foreign catalogue checkpoint");
    }
    ProtocolInstant::parse(statement.text(1));
    return manifest.checkpointId();
}

void overlayPendingReceipts(SqliteConnection& db, SaleCatalogueSnapshot::RecordsByKind& records) {
    auto statement = db.prepare(
        "SELECT p.kind,p.id,p.raw_json,o.local_sequence,m.incorporated_sequence FROM local_receipt_metadata p "
        "JOIN local_outbox o ON o.operation_id=p.operation_id JOIN main_metadata m ON m.id=1");
    while (statement.step()) {
        const ProtocolInt64 local = ProtocolInt64::parse(statement.text(3));
        const ProtocolInt64 incorporated = ProtocolInt64::parse(statement.text(4));
        if (local.compareTo(incorporated) <= 0) continue;
        const std::string id = statement.text(1);
        Texts& texts = records[statement.text(0)];
        std::erase_if(texts, [&](const std::string& text) { return memberIs(syncObject(text), "id", id); });
        texts.push_back(statement.text(2));
    }
}

// A member's text, a value of another kind in its JSON form; none when absent.
std::optional<std::string> textForm(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr) return std::nullopt;
    return value->is_string() ? value->get<std::string>() : value->dump();
}

std::optional<UtcDateTime> updatedAt(const Json& object, const LocalZone& zone) {
    const std::optional<std::string> text = textForm(object, "updated_at");
    return text ? instantOfIsoText(*text, zone) : std::nullopt;
}

void applyCustomerChanges(SqliteConnection& db, const LocalZone& zone, Texts& customers) {
    for (const std::string& changeText : LocalDocuments(db).allOf("MAIN_CUSTOMER_CHANGE")) {
        const Json change = syncObject(changeText);
        const std::optional<UtcDateTime> changedAt = updatedAt(change, zone);
        const std::optional<std::string> changeId = textForm(change, "id");
        for (std::string& customerText : customers) {
            Json customer = syncObject(customerText);
            const std::optional<std::string> customerId = textForm(customer, "id");
            if (!changeId || !customerId || !sameIdText(*customerId, *changeId)) continue;
            const std::optional<UtcDateTime> customerAt = updatedAt(customer, zone);
            if (!changedAt || (customerAt && *customerAt >= *changedAt)) continue;
            customer["phone_normalized"] = memberOrNull(change, "phone_normalized");
            customer["updated_at"] = memberOrNull(change, "updated_at");
            customerText = WireJson::javascript(customer);
        }
    }
}

void addWalkInCustomer(SqliteConnection& db, const MainStoreScope& scope, Texts& customers) {
    const std::optional<Json> display = readMainDisplay(db, scope);
    if (!display) return;
    const Json* walkIn = findMember(*display, "walk_in_customer");
    if (walkIn == nullptr || !walkIn->is_object()) return;
    const std::optional<std::string> id = textOrNone(*walkIn, "id");
    if (id && !idsOf(customers).contains(*id)) customers.push_back(WireJson::javascript(*walkIn));
}

std::vector<Json> initializationItems(SqliteConnection& db) {
    auto statement = db.prepare("SELECT pharmacy_product_id,operation_id,raw_json FROM local_initialization_items");
    std::vector<Json> items;
    while (statement.step()) {
        Json item = Json::object();
        item["product_id"] = statement.text(0);
        item["operation_id"] = statement.text(1);
        item["raw"] = statement.text(2);
        items.push_back(std::move(item));
    }
    return items;
}

using SourceRows = std::vector<std::vector<std::optional<std::string>>>;

SourceRows rowsOf(SqliteConnection& db, std::string_view sql) {
    auto statement = db.prepare(sql);
    SourceRows rows;
    while (statement.step()) {
        std::vector<std::optional<std::string>>& row = rows.emplace_back();
        for (int column = 0; column < statement.columnCount(); ++column) row.push_back(statement.optionalText(column));
    }
    return rows;
}

// Everything a snapshot is read from: the installed checkpoint generation by
// the writes this connection made to its tables, the rest as stored.
struct SnapshotSources {
    std::vector<std::uint64_t> checkpointWrites;
    SourceRows metadata;
    std::shared_ptr<const std::vector<ReplicaRow>> separateCatalogue;
    SourceRows receipts;
    SourceRows documents;
    SourceRows initializationItems;
    bool medicinesAllowed = false;
    const LocalZone* zone = nullptr;

    bool operator==(const SnapshotSources&) const = default;
};

SnapshotSources sourcesOf(SqliteConnection& db, const MainStoreScope& scope, const LocalZone& zone) {
    SnapshotSources sources;
    for (std::string_view table : {"local_replica_rows", "local_checkpoint_stage", "local_checkpoint_installations"}) {
        sources.checkpointWrites.push_back(db.rowWrites(table));
    }
    sources.metadata = rowsOf(db,
        "SELECT m.checkpoint_id,m.incorporated_sequence,s.raw_manifest,i.installed_at FROM main_metadata m "
        "LEFT JOIN local_checkpoint_installations i ON i.checkpoint_id=m.checkpoint_id "
        "LEFT JOIN local_checkpoint_stage s ON s.id=m.checkpoint_id WHERE m.id=1");
    if (separateCatalogueInstalled(db)) sources.separateCatalogue = heldCatalogue(db);
    sources.receipts = rowsOf(db,
        "SELECT p.kind,p.id,p.raw_json,o.local_sequence FROM local_receipt_metadata p "
        "JOIN local_outbox o ON o.operation_id=p.operation_id");
    sources.documents = rowsOf(db,
        "SELECT kind,id,raw_json FROM local_documents WHERE kind IN ('TRANSFER_BATCH','MAIN_CALL_CENTER_CUSTOMER',"
        "'MAIN_TERMINAL_CUSTOMER','MAIN_CUSTOMER_CHANGE','MAIN_BRANCH_DISPLAY','MAIN_TERMINAL_SUPPLIER',"
        "'LOT_PRICE_CHANGE','LOT_DISCOUNT_CHANGE') ORDER BY kind,id");
    sources.initializationItems =
        rowsOf(db, "SELECT pharmacy_product_id,operation_id,raw_json FROM local_initialization_items");
    sources.medicinesAllowed = loyaltySettingsOf(db, scope.branchId()).medicinesAllowed;
    sources.zone = &zone;
    return sources;
}

// The snapshot a connection holds, with what it was read from.
struct HeldSnapshot {
    SnapshotSources sources;
    std::shared_ptr<const SaleCatalogueSnapshot> snapshot;
};

std::map<std::string, std::string> lotDiscounts(const StorageTransaction& transaction, const Texts& replicaTexts) {
    std::vector<Json> replicaRows;
    for (const std::string& text : replicaTexts) replicaRows.push_back(syncObject(text));
    return currentLotDiscounts(replicaRows, readLotDiscountChanges(transaction));
}

}  // namespace

MedicalSwitches medicalSwitches(const std::optional<Json>& display) {
    if (!display) return {};
    return {memberIsTrue(*display, "alternatives_enabled"), memberIsTrue(*display, "interaction_warnings_enabled")};
}

SaleCatalogueSnapshot LocalSaleCatalogue::snapshotInTransaction(const StorageTransaction& transaction) const {
    SqliteConnection& db = transaction.connection();
    const MainStoreScope& scope = storage_.scope();
    std::string checkpointId = checkpointIdOf(db, scope);

    SaleCatalogueSnapshot::RecordsByKind records;
    for (ReplicaRow& row : currentRows(db)) records[row.kind].push_back(std::move(row.rawJson));
    overlayPendingReceipts(db, records);
    addNewDocuments(db, {"TRANSFER_BATCH"}, records["catalog.manufacturing_batches"]);

    std::vector<LotPriceChange> priceChanges = readLotPriceChanges(transaction);
    overlayLotPrices(records["inventory.branch_batch_stocks"], priceChanges);

    Texts& customers = records["pos.customers"];
    addNewDocuments(db, {"MAIN_CALL_CENTER_CUSTOMER", "MAIN_TERMINAL_CUSTOMER"}, customers);
    applyCustomerChanges(db, zone_, customers);
    addWalkInCustomer(db, scope, customers);
    addNewDocuments(db, {"MAIN_TERMINAL_SUPPLIER"}, records["inventory.suppliers"]);

    const std::vector<Json> items = initializationItems(db);
    std::map<std::string, std::string> discounts = lotDiscounts(transaction, records["inventory.lot_discounts"]);
    const bool medicinesAllowed = loyaltySettingsOf(db, scope.branchId()).medicinesAllowed;
    return SaleCatalogueSnapshot(scope, std::move(checkpointId), std::move(records), items, std::move(priceChanges),
                                 std::move(discounts), medicinesAllowed);
}

std::shared_ptr<const SaleCatalogueSnapshot> LocalSaleCatalogue::heldSnapshotInTransaction(
    const StorageTransaction& transaction) const {
    SqliteConnection& db = transaction.connection();
    HeldSnapshot& held = db.attached<HeldSnapshot>();
    SnapshotSources sources = sourcesOf(db, storage_.scope(), zone_);
    if (held.snapshot && held.sources == sources) return held.snapshot;
    held.snapshot.reset(new SaleCatalogueSnapshot(snapshotInTransaction(transaction)));
    held.sources = std::move(sources);
    return held.snapshot;
}

QCoro::Task<std::shared_ptr<const SaleCatalogueSnapshot>> LocalSaleCatalogue::snapshot() {
    auto job = [this](StorageTransaction& transaction) {
        return std::shared_ptr<const SaleCatalogueSnapshot>(new SaleCatalogueSnapshot(snapshotInTransaction(transaction)));
    };
    co_return co_await storage_.serialized(std::move(job));
}

}  // namespace tovera
