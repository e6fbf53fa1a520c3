/*
 * Builds the snapshot of the sale catalogue inside one open transaction. Installed rows are read
 * on demand through a reader handed to the records, while pending receipts, local documents and
 * the walk-in customer are gathered as texts laid over them. Price and customer changes reach the
 * laid-over texts at once and the installed ones through the `adjust` function, so both follow the
 * same rules. Order matters: a record is added only under a new id, so earlier sources win, and
 * customer changes run after the customer documents so that they cover those too.
 */
#include "main_runtime/sales/local_catalogue.h"

#include <algorithm>
#include <set>

#include "main_runtime/catalogue/current_rows.h"
#include "main_runtime/catalogue/lot_discounts.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/data/main_display.h"
#include "main_runtime/loyalty/loyalty_settings.h"
#include "main_runtime/sales/decoded_rows.h"
#include "main_runtime/sales/held_row_lookups.h"
#include "main_runtime/sales/laid_over_decodes.h"
#include "main_runtime/sales/lot_change_readers.h"
#include "main_runtime/sales/pending_receipt_records.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/checkpoint_manifest.h"

namespace tovera {
namespace {

using Texts = std::vector<std::string>;
using RecordsByKind = SaleRecords::RecordsByKind;

// The installed rows in force and the local initialization items, read where they are stored.
class InstalledSaleRows final : public StoredSaleRows {
public:
    // Whether the held answers are stale is settled here, once, and later lookups do not check
    // again. The object therefore belongs to the transaction it was made in. `held_` is null
    // inside a write, and each lookup then reads the tables.
    explicit InstalledSaleRows(SqliteConnection& db)
        : db_(db), separate_(separateCatalogueInstalled(db)), held_(HeldRowLookups::of(db)) {}

    Texts all(std::string_view kind) const override { return textsOf(storedRowsOf(db_, separate_, kind)); }
    std::shared_ptr<const std::vector<Json>> decodedAll(std::string_view kind) const override {
        return DecodedRows::of(db_, kind, [&] { return all(kind); });
    }
    Texts where(std::string_view kind, RowMember member, const Texts& values) const override {
        const auto read = [&] { return textsOf(storedRowsOf(db_, separate_, kind, member, values)); };
        if (!held_) return read();
        // The key joins kind, member number and values with a separator, so two ids a and b give
        // kind, number, a, b. The order of the values counts: b, a is held as a separate answer.
        std::string key = std::string(kind) + '\x1f' + std::to_string(static_cast<int>(member));
        for (const std::string& value : values) key += '\x1f' + value;
        return held_->answer(key, read);
    }
    std::vector<Json> initializationItemsOf(const std::string& pharmacyProductId) const override {
        if (!held_) return parsedItems(readInitializationItems(pharmacyProductId));
        // These answers share one map with those of `where`, so the prefix must differ from the
        // row kinds that start the keys there.
        return parsedItems(held_->answer(std::string("initialization\x1f") + pharmacyProductId,
                                         [&] { return readInitializationItems(pharmacyProductId); }));
    }

private:
    // Each item as the text of its object.
    Texts readInitializationItems(const std::string& pharmacyProductId) const {
        // Held answers are lists of texts, so the three columns are packed into one JSON text per
        // item and parsed again on each request.
        auto statement = db_.prepare(
            "SELECT pharmacy_product_id,operation_id,raw_json FROM local_initialization_items "
            "WHERE pharmacy_product_id=?");
        statement.bindText(1, pharmacyProductId);
        Texts items;
        while (statement.step()) {
            Json item = Json::object();
            item["product_id"] = statement.text(0);
            item["operation_id"] = statement.text(1);
            // The stored JSON stays a string inside the item, not a nested object, so whoever uses
            // it has to decode it separately.
            item["raw"] = statement.text(2);
            items.push_back(WireJson::javascript(item));
        }
        return items;
    }
    static std::vector<Json> parsedItems(const Texts& texts) {
        std::vector<Json> items;
        for (const std::string& text : texts) items.push_back(parseJsonText(text));
        return items;
    }
    static Texts textsOf(std::vector<ReplicaRow> rows) {
        Texts texts;
        texts.reserve(rows.size());
        for (ReplicaRow& row : rows) texts.push_back(std::move(row.rawJson));
        return texts;
    }

    SqliteConnection& db_;
    bool separate_;
    HeldRowLookups* held_;
};

// The Main's own records laid over the installed ones, as they are built: the
// pending receipts' records, then a local document adds a record only under an
// id no record of its kind has. A kind only the receipts give stays shared.
class LaidOverRecords {
public:
    LaidOverRecords(const InstalledSaleRows& installed, LaidOverDecodes& decodes, SaleRecords::HeldKinds pending)
        : installed_(installed), decodes_(decodes), pending_(std::move(pending)) {}

    // A text without an id is dropped, and of two documents with the same id the first one added
    // stays. The id is read through the shared decodes, so a later request for the same text in
    // this round finds it decoded.
    void addIfNew(const std::string& kind, std::string text) {
        const std::optional<std::string> id = idOf(text);
        if (!id || known(kind, *id)) return;
        of(kind).push_back(std::move(text));
        ids_[kind].insert(*id);
    }

    // Looks in the two sets in memory first and queries the installed rows only when neither has
    // the id.
    bool known(const std::string& kind, const std::string& id) const {
        if (const auto held = ids_.find(kind); held != ids_.end() && held->second.contains(id)) return true;
        if (const auto held = pending_.find(kind); held != pending_.end() && held->second->ids().contains(id)) {
            return true;
        }
        const Texts stored = installed_.where(kind, RowMember::id, {id});
        // The stored lookup may return an id that differs in case, so the exact id is compared
        // again before the record counts as known.
        return std::any_of(stored.begin(), stored.end(), [&](const std::string& text) { return saleRecordId(text) == id; });
    }

    // The kind's texts to change, the receipts' records of it first.
    Texts& of(const std::string& kind) {
        // Only the first request for a kind copies the receipts' texts and ids here and drops the
        // shared form. From then on the kind lives in `records_` alone, so it is not handed out
        // both as changed and as shared.
        const auto [texts, added] = records_.try_emplace(kind);
        if (const auto held = pending_.find(kind); added && held != pending_.end()) {
            texts->second = held->second->texts();
            ids_[kind] = held->second->ids();
            pending_.erase(held);
        }
        return texts->second;
    }
    // The kinds changed here, as texts.
    RecordsByKind takeChanged() { return std::move(records_); }
    // The receipts' kinds left as they were, decoded.
    SaleRecords::HeldKinds takeShared() { return std::move(pending_); }

private:
    std::optional<std::string> idOf(const std::string& text) const { return textOrNone(*decodes_.decoded(text), "id"); }

    const InstalledSaleRows& installed_;
    LaidOverDecodes& decodes_;
    SaleRecords::HeldKinds pending_;
    RecordsByKind records_;
    // The ids of the kinds in `records_`. Only `addIfNew` and the first call of `of` fill it, so a
    // caller that changes texts through `of` must neither add records nor alter ids, or `known`
    // would answer from outdated ids.
    std::map<std::string, std::set<std::string>> ids_;
};

// Takes one or two document kinds, as the statement has a placeholder for one or for two.
void addNewDocuments(SqliteConnection& db, std::initializer_list<std::string_view> kinds, const std::string& kind,
                     LaidOverRecords& records) {
    auto statement = db.prepare(kinds.size() == 1 ? "SELECT id,raw_json FROM local_documents WHERE kind=?"
                                                  : "SELECT id,raw_json FROM local_documents WHERE kind IN (?,?)");
    int index = 1;
    for (std::string_view documentKind : kinds) statement.bindText(index++, documentKind);
    while (statement.step()) records.addIfNew(kind, statement.text(1));
}

std::string checkpointIdOf(SqliteConnection& db, const MainStoreScope& scope) {
    auto statement = db.prepare(
        "SELECT s.raw_manifest,i.installed_at FROM main_metadata m JOIN local_checkpoint_installations i "
        "ON i.checkpoint_id=m.checkpoint_id JOIN local_checkpoint_stage s ON s.id=i.checkpoint_id WHERE m.id=1");
    // All three tables must have their row: a checkpoint named in the metadata but lacking its
    // installation or stage row ends here as well.
    if (!statement.step()) throw StateError("Installed catalogue checkpoint required");
    const CheckpointManifest manifest = CheckpointManifest::decode(statement.text(0));
    // Pharmacy, branch and terminal must all match, so a checkpoint made for another terminal of
    // the same branch is refused too.
    if (manifest.pharmacyId() != scope.pharmacyId() || manifest.branchId() != scope.branchId() ||
        manifest.mainTerminalId() != scope.terminalId()) {
        throw FormatException("Foreign catalogue checkpoint");
    }
    ProtocolInstant::parse(statement.text(1));
    return manifest.checkpointId();
}

// A member's text, a value of another kind in its JSON form; none when absent.
std::optional<std::string> textForm(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr) return std::nullopt;
    // A JSON null becomes the text null, which `updatedAt` cannot read as a time and so treats as
    // no time at all.
    return value->is_string() ? value->get<std::string>() : value->dump();
}

std::optional<UtcDateTime> updatedAt(const Json& object, const LocalZone& zone) {
    const std::optional<std::string> text = textForm(object, "updated_at");
    return text ? instantOfIsoText(*text, zone) : std::nullopt;
}

// Lays each change over the customers with the same id. The customer takes over the change's time,
// so the newest change wins whatever the order of the list: for a customer of 10:00 and changes of
// 12:00 and 11:00, the first is applied and the second skipped, as 12:00 is not before 11:00.
void applyCustomerChanges(const Texts& changes, const LocalZone& zone, Texts& customers) {
    for (const std::string& changeText : changes) {
        const Json change = syncObject(changeText);
        const std::optional<UtcDateTime> changedAt = updatedAt(change, zone);
        const std::optional<std::string> changeId = textForm(change, "id");
        for (std::string& customerText : customers) {
            Json customer = syncObject(customerText);
            const std::optional<std::string> customerId = textForm(customer, "id");
            if (!changeId || !customerId || !sameIdText(*customerId, *changeId)) continue;
            const std::optional<UtcDateTime> customerAt = updatedAt(customer, zone);
            // A change without a readable time is never applied, while a customer without one
            // accepts any dated change. On equal times the customer stays as it is.
            if (!changedAt || (customerAt && *customerAt >= *changedAt)) continue;
            // A change that lacks the phone member sets the customer's phone to null; it does not
            // keep the old number.
            customer["phone_normalized"] = memberOrNull(change, "phone_normalized");
            customer["updated_at"] = memberOrNull(change, "updated_at");
            customerText = WireJson::javascript(customer);
        }
    }
}

// Adds the walk-in customer of the main display, if there is one. It goes through `addIfNew`, so a
// customer already known under that id takes precedence.
void addWalkInCustomer(SqliteConnection& db, const MainStoreScope& scope, LaidOverRecords& records) {
    const std::optional<Json> display = readMainDisplay(db, scope);
    if (!display) return;
    const Json* walkIn = findMember(*display, "walk_in_customer");
    if (walkIn == nullptr || !walkIn->is_object()) return;
    records.addIfNew("pos.customers", WireJson::javascript(*walkIn));
}

}  // namespace

MedicalSwitches medicalSwitches(const std::optional<Json>& display) {
    if (!display) return {};
    return {memberIsTrue(*display, "alternatives_enabled"), memberIsTrue(*display, "interaction_warnings_enabled")};
}

SaleCatalogueSnapshot LocalSaleCatalogue::snapshotInTransaction(const StorageTransaction& transaction) const {
    SqliteConnection& db = transaction.connection();
    const MainStoreScope& scope = storage_.scope();
    // Comes first, so a missing or foreign checkpoint throws before any record is gathered.
    std::string checkpointId = checkpointIdOf(db, scope);

    const auto installed = std::make_shared<const InstalledSaleRows>(db);
    LaidOverDecodes& decodes = LaidOverDecodes::of(db);
    // Must run once per snapshot and before the first decode: a second call midway would push this
    // snapshot's own decodes into the older generation.
    decodes.startRound();
    LaidOverRecords laidOver(*installed, decodes, PendingReceiptRecords::of(db));
    addNewDocuments(db, {"TRANSFER_BATCH"}, "catalog.manufacturing_batches", laidOver);

    std::vector<LotPriceChange> priceChanges = readLotPriceChanges(transaction);
    // Here only the receipts' stock texts are changed; installed stocks are changed by `adjust`
    // below.
    overlayLotPrices(laidOver.of("inventory.branch_batch_stocks"), priceChanges);

    addNewDocuments(db, {"MAIN_CALL_CENTER_CUSTOMER", "MAIN_TERMINAL_CUSTOMER"}, "pos.customers", laidOver);
    Texts customerChanges = LocalDocuments(db).allOf("MAIN_CUSTOMER_CHANGE");
    applyCustomerChanges(customerChanges, zone_, laidOver.of("pos.customers"));
    addWalkInCustomer(db, scope, laidOver);
    addNewDocuments(db, {"MAIN_TERMINAL_SUPPLIER"}, "inventory.suppliers", laidOver);

    // A kind is named only when it has changes, since without them `adjust` would leave its texts
    // as they were.
    std::set<std::string, std::less<>> adjustedKinds;
    if (!priceChanges.empty()) adjustedKinds.insert("inventory.branch_batch_stocks");
    if (!customerChanges.empty()) adjustedKinds.insert("pos.customers");
    // The installed stocks and customers get the same changes as they are read.
    auto adjust = [priceChanges, changes = std::move(customerChanges), zone = &zone_](std::string_view kind,
                                                                                         Texts& texts) {
        if (kind == "inventory.branch_batch_stocks") overlayLotPrices(texts, priceChanges);
        if (kind == "pos.customers") applyCustomerChanges(changes, *zone, texts);
    };
    // Taken only after the last addition, because this empties the changed kinds; the shared ones
    // follow in the call below.
    RecordsByKind changed = laidOver.takeChanged();
    SaleRecords records(installed, std::move(changed), std::move(adjust), std::move(adjustedKinds),
                        [&decodes](const std::string& text) { return decodes.decoded(text); }, laidOver.takeShared());

    std::vector<Json> lotDiscountRows;
    for (const std::string& text : records.all("inventory.lot_discounts")) lotDiscountRows.push_back(syncObject(text));
    std::map<std::string, std::string> discounts =
        currentLotDiscounts(lotDiscountRows, readLotDiscountChanges(transaction));
    const bool medicinesAllowed = loyaltySettingsOf(db, scope.branchId()).medicinesAllowed;
    return SaleCatalogueSnapshot(scope, std::move(checkpointId), std::move(records), std::move(priceChanges),
                                 std::move(discounts), medicinesAllowed);
}

}  // namespace tovera
