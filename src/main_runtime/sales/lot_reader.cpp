/*
 * Gathers the rows that sale lots are built from and turns them into the FefoLot values of one
 * stock. Rows come from the installed checkpoint, joined by those of receipts it does not hold
 * yet, and are grouped by stock id. SaleLotStates is read for the lots' ids, from the same
 * transaction so that rows and states agree. The loadFrom overloads then check the stock, lay
 * newer projections over each row and add buckets and working quantity. Functions returning an
 * optional give nullopt when their shorter read cannot answer, and the caller then needs another
 * way to the rows.
 */
#include "main_runtime/sales/lot_reader.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "main_runtime/catalogue/current_rows.h"
#include "main_runtime/sales/bucket_overlay.h"
#include "main_runtime/sales/decoded_rows.h"
#include "main_runtime/sales/flat_rows.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/lot_row.h"
#include "main_runtime/sales/sale_lot_rows.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/text_set.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/receiving/lot_expiry.h"

namespace tovera {
namespace {

// Decoded side by side: every stock's lots are tens of thousands of rows.
std::vector<Json> installedRowsOf(SqliteConnection& db, const std::string& kind) {
    std::vector<std::string> texts;
    // The rows are temporary, so their texts are moved out instead of copied.
    for (ReplicaRow& row : currentRows(db, std::vector<std::string>{kind})) texts.push_back(std::move(row.rawJson));
    return decodedRowTexts(std::move(texts));
}

// The rows of receipts of the kind that the installed checkpoint does not hold yet.
std::vector<Json> pendingReceiptRows(SqliteConnection& db, const std::string& kind) {
    std::vector<Json> rows;
    auto receipts = db.prepare(
        "SELECT p.raw_json,o.local_sequence,m.incorporated_sequence FROM local_receipt_metadata p "
        "JOIN local_outbox o ON o.operation_id=p.operation_id JOIN main_metadata m ON m.id=1 WHERE p.kind=?");
    receipts.bindText(1, kind);
    while (receipts.step()) {
        // A receipt counts as held once its sequence is at or below the incorporated one: with 12
        // incorporated, receipt 12 is skipped and 13 is kept. Both are parsed first because as
        // plain text "9" would sort after "12".
        if (ProtocolInt64::parse(receipts.text(1)).compareTo(ProtocolInt64::parse(receipts.text(2))) <= 0) continue;
        rows.push_back(syncObject(receipts.text(0)));
    }
    return rows;
}

// The installed rows, then the pending receipts' rows whose id no earlier row has.
std::vector<Json> rowsWithPendingReceipts(SqliteConnection& db, const std::string& kind) {
    std::vector<Json> rows = installedRowsOf(db, kind);
    std::vector<Json> pending = pendingReceiptRows(db, kind);
    // With nothing pending the installed rows are the answer, which spares building a set of all
    // their ids.
    if (pending.empty()) return rows;
    // JSON's order holds equal ids equivalent, so the set answers what == would.
    std::set<Json> ids;
    for (const Json& row : rows) ids.insert(memberOrNull(row, "id"));
    for (Json& row : pending) {
        // The insert fails for an id already seen, so an installed row wins over a pending one and
        // the first of two pending rows with the same id wins over the second. The id is copied
        // into the set before the row is moved.
        if (ids.insert(memberOrNull(row, "id")).second) rows.push_back(std::move(row));
    }
    return rows;
}

// As rowsWithPendingReceipts, of the stocks' own rows while no receipt of the
// kind is pending (a pending one may stand for a row of any stock).
std::vector<Json> stockRowsOf(SqliteConnection& db, const std::vector<std::string>& stockIds) {
    const std::string kind = "inventory.branch_batch_stocks";
    // This way out returns every stock, not just the ones asked for. Callers find their stocks by
    // id afterwards, so the extra rows do not change what they get.
    if (!pendingReceiptRows(db, kind).empty()) return rowsWithPendingReceipts(db, kind);
    std::vector<Json> rows;
    for (const ReplicaRow& row : storedRowsOf(db, separateCatalogueInstalled(db), kind, RowMember::id, stockIds)) {
        Json stock = decodedRow(row.rawJson);
        // The index finds the id in any letter case; a stock is its own id's text exactly.
        const bool exact = std::any_of(stockIds.begin(), stockIds.end(),
                                       [&](const std::string& id) { return memberIs(stock, "id", id); });
        // A stored id "AB" found for an asked "ab" is dropped here, since the later lookups by
        // stock id compare the text exactly.
        if (exact) rows.push_back(std::move(stock));
    }
    return rows;
}

// The key of a group: the member's text, or its JSON form.
std::string groupKey(const Json& row, std::string_view key) { return groupKeyOf(memberOrNull(row, key)); }

// The row, or the row with the lot's newer projection written over it into `merged`.
const LotRow& currentRowOf(const LotLocalRows::Lot& local, const LotRow& row, const std::string& stockId,
                           LotRow& merged) {
    // The returned reference points either at `row` or at `merged`, so the caller must keep both
    // alive while using it. Without a projection `merged` stays untouched.
    if (!local.projection) return row;
    const Json projection = syncObject(*local.projection);
    // Checked before the versions are compared, so a projection that names another stock is
    // refused even when it is too old to be used.
    if (!memberIs(projection, "branch_batch_stock_id", stockId)) throw StateError("Projected lot ancestry differs");
    const ProtocolInt64 projected = ProtocolInt64::parse(stringField(projection, "row_version"));
    // Only a strictly newer projection counts: with a stored version 5, a projected 5 leaves the
    // row as it is and a projected 6 is laid over it.
    if (projected.compareTo(ProtocolInt64::parse(row.text(LotRow::Member::rowVersion))) <= 0) return row;
    merged = row.overlaid(projection);
    return merged;
}

// A recall hits the stock when it is ACTIVE, names the same batch and either names this pharmacy
// or has a null pharmacy, which makes it apply to all of them. One match is enough.
bool recalled(const SaleLotRows& rows, const Json& stock, const std::string& pharmacyId) {
    const Json& batch = memberOrNull(stock, "manufacturing_batch_id");
    return std::any_of(rows.recalls.begin(), rows.recalls.end(), [&](const Json& recall) {
        const Json& pharmacy = memberOrNull(recall, "pharmacy_id");
        return memberOrNull(recall, "manufacturing_batch_id") == batch && memberIs(recall, "status", "ACTIVE") &&
               (pharmacy.is_null() || pharmacy == pharmacyId);
    });
}

// Lot rows by their stock, after those there already.
void addLotRows(SaleLotRows& rows, std::vector<Json> lots) {
    // The key is built before push_back runs, so the lot is still whole when its stock id is read.
    for (Json& lot : lots) rows.lots[groupKey(lot, "branch_batch_stock_id")].push_back(std::move(lot));
}

// Stock rows by id and lot rows by stock, with the installed batch recalls.
SaleLotRows groupedRows(std::vector<Json> stocks, std::vector<Json> lots, SqliteConnection& db) {
    SaleLotRows rows;
    // Rows with the same id are kept side by side instead of replacing each other. The group's
    // size is how stockIds and sellableStock later notice that an id is not unique.
    for (Json& stock : stocks) rows.stocks[groupKey(stock, "id")].push_back(std::move(stock));
    addLotRows(rows, std::move(lots));
    // Recalls are read from the installed checkpoint alone; pending receipts add none.
    rows.recalls = installedRowsOf(db, "inventory.batch_recalls");
    return rows;
}

// The rows of the stocks; `catalogue` gives the transaction's sale catalogue,
// read only while no lot receipt is pending.
template <typename Catalogue>
SaleLotRows rowsOfStocks(const StorageTransaction& transaction, const std::vector<std::string>& stockIds,
                         const Catalogue& catalogue) {
    SqliteConnection& db = transaction.connection();
    const std::string lotKind = "inventory.inventory_lots";
    // Without pending lot receipts the catalogue's lot records are the installed rows, found by stock.
    std::vector<Json> lots = pendingReceiptRows(db, lotKind).empty()
                                 ? catalogue().recordsByMember(lotKind, RowMember::stockId, stockIds)
                                 : rowsWithPendingReceipts(db, lotKind);
    // With a lot receipt pending, `lots` covers all stocks while the stock rows may cover only the
    // asked ones. Grouping by stock keeps the extra lots apart from those a caller looks up.
    return groupedRows(stockRowsOf(db, stockIds), std::move(lots), db);
}

}  // namespace

std::vector<std::string> SaleLotRows::stockIds(const std::string& pharmacyId, const std::string& branchId) const {
    std::vector<std::string> ids;
    for (const auto& [id, group] : stocks) {
        // These are the conditions sellableStock demands, so loadFrom does not refuse an id from
        // this list when the ids passed are those of the storage's scope.
        if (group.size() == 1 && memberIs(group.front(), "pharmacy_id", pharmacyId) &&
            memberIs(group.front(), "branch_id", branchId)) {
            ids.push_back(id);
        }
    }
    return ids;
}

std::vector<std::string> SaleLotRows::lotIds(const std::optional<std::vector<std::string>>& stockIds) const {
    std::vector<std::string> ids;
    const auto collect = [&](const std::vector<Json>& group) {
        for (const Json& lot : group) {
            // A lot row whose id is missing or not text is passed over, so the list can be shorter
            // than the group.
            if (const auto id = textOrNone(lot, "id")) ids.push_back(*id);
        }
    };
    // No list means every stock, whereas an empty list means none and gives an empty result.
    if (!stockIds) {
        for (const auto& [stock, group] : lots) collect(group);
        return ids;
    }
    for (const std::string& stock : *stockIds) {
        // A stock without lots adds nothing, and a stock named twice adds its lots twice.
        if (const auto group = lots.find(stock); group != lots.end()) collect(group->second);
    }
    return ids;
}

// Members are built in the order they are declared, so `local` is ready when the buckets and
// working quantities take it. Moving it below them in the struct would hand them an empty pointer.
SaleLotStates::SaleLotStates(const StorageTransaction& transaction, const std::vector<std::string>& lotIds)
    : local(std::make_shared<const LotLocalRows>(transaction, lotIds)), buckets(local), working(local) {}

// Keeps the order of the lines and any repeats; a line without a text stock is skipped.
std::vector<std::string> stocksOf(const std::vector<Json>& lines) {
    std::vector<std::string> stocks;
    for (const Json& line : lines) {
        if (std::optional<std::string> stock = textOrNone(line, "branch_batch_stock_id")) stocks.push_back(*stock);
    }
    return stocks;
}

// The stock id is copied into the job so that the job does not depend on the coroutine's
// parameter. Rows and states are read in one transaction and therefore describe the same moment.
// The object itself is captured by pointer and must outlive the awaited read.
QCoro::Task<std::vector<FefoLot>> MainSaleLots::load(std::string stockId) {
    auto job = [this, stockId](StorageTransaction& transaction) {
        return loadFrom(transaction, rows(transaction), stockId);
    };
    co_return co_await storage_.read(std::move(job));
}

// Reads all stocks and lots, which is the widest of the three overloads; it suits a caller that
// does not know its stocks beforehand.
SaleLotRows MainSaleLots::rows(const StorageTransaction& transaction) {
    SqliteConnection& db = transaction.connection();
    return groupedRows(rowsWithPendingReceipts(db, "inventory.branch_batch_stocks"),
                       rowsWithPendingReceipts(db, "inventory.inventory_lots"), db);
}

SaleLotRows MainSaleLots::rows(const StorageTransaction& transaction,
                               const std::vector<std::string>& stockIds) const {
    // Wrapped in a function so that the snapshot is taken only if rowsOfStocks asks for it; a
    // pending lot receipt makes it needless.
    const auto catalogue = [&] { return LocalSaleCatalogue(storage_).snapshotInTransaction(transaction); };
    return rowsOfStocks(transaction, stockIds, catalogue);
}

SaleLotRows MainSaleLots::rows(const StorageTransaction& transaction, const SaleCatalogueSnapshot& catalogue,
                               const std::vector<std::string>& stockIds) {
    // The written return type matters: without it the lambda would return the snapshot by value
    // and copy it.
    return rowsOfStocks(transaction, stockIds, [&]() -> const SaleCatalogueSnapshot& { return catalogue; });
}

// Gives the stocks and recalls with no lots, for callers that bring the lots themselves. Such lots
// come from installed rows, so a pending lot receipt would be left out, and nullopt is returned
// instead.
std::optional<SaleLotRows> saleStockRows(const StorageTransaction& transaction,
                                         const std::vector<std::string>& stockIds) {
    SqliteConnection& db = transaction.connection();
    if (!pendingReceiptRows(db, "inventory.inventory_lots").empty()) return std::nullopt;
    return groupedRows(stockRowsOf(db, stockIds), {}, db);
}

std::optional<StoredStockLots> storedStockLots(const StorageTransaction& transaction,
                                               const std::vector<std::string>& stockIds) {
    // The catalogue's read of the lots by stock; the lot kind is never taken from a separate catalogue.
    StoredLotRows lots;
    for (const ReplicaRow& row :
         storedRowsOf(transaction.connection(), false, "inventory.inventory_lots", RowMember::stockId, stockIds)) {
        std::optional<LotRow> lot = LotRow::fromPlainText(row.rawJson);
        // One row that cannot be read plainly gives up the whole answer, since leaving it out
        // would silently lose a lot.
        if (!lot) return std::nullopt;
        lots.add(std::move(*lot));
    }
    // This call also makes the check for pending lot receipts, so the lots gathered above are
    // dropped if there are some.
    std::optional<SaleLotRows> stocks = saleStockRows(transaction, stockIds);
    if (!stocks) return std::nullopt;
    return StoredStockLots{std::move(*stocks), std::move(lots)};
}

std::optional<SaleLotRows> saleLotRowsAmong(const StorageTransaction& transaction, std::vector<Json> installedLots) {
    // Many lots share a stock: each id is copied once.
    std::set<std::string_view> distinct;
    for (const Json& lot : installedLots) {
        // The views point into the strings of `installedLots`. They are copied into `stockIds`
        // below before the lots are moved away, and that order must stay.
        if (const std::string* stock = textMember(lot, "branch_batch_stock_id")) distinct.insert(*stock);
    }
    const std::vector<std::string> stockIds(distinct.begin(), distinct.end());
    std::optional<SaleLotRows> rows = saleStockRows(transaction, stockIds);
    // The lots are consumed only on success; on nullopt the caller's vector, if it was moved in,
    // is gone all the same.
    if (rows) addLotRows(*rows, std::move(installedLots));
    return rows;
}

const LotRow& StoredLotRows::add(std::string_view text) { return add(LotRow::fromText(text)); }

// The returned reference lasts until the next row is added to the same stock, because the group's
// vector may then move its rows.
const LotRow& StoredLotRows::add(LotRow row) {
    // Rows of one stock share its group, found without copying its key.
    const std::string* stockText = row.textOrNull(LotRow::Member::stockId);
    auto group = stockText != nullptr ? byStock.find(*stockText) : byStock.end();
    if (group == byStock.end()) {
        const Json* stock = row.find(LotRow::Member::stockId);
        // Reached for a new stock and for a stock that is missing or not text, which is keyed by
        // its JSON form. If that key already has a group, try_emplace returns it unchanged, so a
        // second row with a null stock joins the first.
        group = byStock.try_emplace(groupKeyOf(stock != nullptr ? *stock : Json(nullptr))).first;
    }
    return group->second.emplace_back(std::move(row));
}

std::vector<std::string> StoredLotRows::lotIds() const {
    std::vector<std::string> ids;
    for (const auto& [stock, group] : byStock) {
        for (const LotRow& lot : group) {
            if (const std::string* id = lot.textOrNull(LotRow::Member::id)) ids.push_back(*id);
        }
    }
    return ids;
}

// Read from the rows and not from the map's keys, because a key may be the JSON form of a value
// that is not text. The set drops repeats and holds views, which become strings only on return.
std::vector<std::string> StoredLotRows::stockIds() const {
    std::set<std::string_view> distinct;
    for (const auto& [stock, group] : byStock) {
        for (const LotRow& lot : group) {
            if (const std::string* id = lot.textOrNull(LotRow::Member::stockId)) distinct.insert(*id);
        }
    }
    return {distinct.begin(), distinct.end()};
}

// Both ends of the window are included. The second half of the query adds lots with a local
// projection, whose stored date may be out of date, so a caller must judge the expiry again after
// the overlay. UNION ALL does not remove repeats; the last condition keeps a row out of both
// halves. It is written as IS NOT 1 because a missing date makes BETWEEN null, and a plain NOT
// would then lose the row.
std::vector<Json> installedLotRowsExpiring(const StorageTransaction& transaction, const std::string& from,
                                           const std::string& to) {
    // The window's rows are read out of the expiry index, which holds them; the
    // rows of projected lots stored outside the window are found by id.
    auto rows = transaction.connection().prepare(
        "SELECT raw_json FROM (SELECT record_key,raw_json FROM local_replica_rows "
        "WHERE checkpoint_id=(SELECT checkpoint_id FROM main_metadata WHERE id=1) "
        "AND kind='inventory.inventory_lots' AND json_extract(raw_json,'$.effective_expiry_date') BETWEEN ?1 AND ?2 "
        "UNION ALL SELECT record_key,raw_json FROM local_replica_rows "
        "WHERE lower(json_extract(raw_json,'$.id')) IN (SELECT lower(id) FROM local_documents WHERE kind='INVENTORY_LOT') "
        "AND +checkpoint_id=(SELECT checkpoint_id FROM main_metadata WHERE id=1) "
        "AND +kind='inventory.inventory_lots' "
        "AND (json_extract(raw_json,'$.effective_expiry_date') BETWEEN ?1 AND ?2) IS NOT 1) ORDER BY record_key");
    // The numbered parameters are used in both halves, so two bindings fill all four places.
    rows.bindText(1, from).bindText(2, to);
    std::vector<Json> lots;
    while (rows.step()) lots.push_back(decodedRow(rows.text(0)));
    return lots;
}

// An empty list means no asked lot is installed, while nullopt means this read cannot tell: a lot
// receipt is pending or a found row has no proper stock id.
std::optional<std::vector<InstalledLotStock>> installedLotStocks(const StorageTransaction& transaction,
                                                                 const std::vector<std::string>& lotIds) {
    SqliteConnection& db = transaction.connection();
    const std::string kind = "inventory.inventory_lots";
    if (!pendingReceiptRows(db, kind).empty()) return std::nullopt;
    std::vector<InstalledLotStock> found;
    // Comes after the pending check, so an empty request still gets nullopt while a receipt is
    // pending.
    if (lotIds.empty()) return found;
    // The rows and order of the catalogue's read by id; SQLite reads the two members out of each row.
    // The ids go in as one text set: a thousand parameters cost more to prepare and bind than the read.
    const std::string sql =
        "SELECT json_extract(raw_json,'$.id'),json_type(raw_json,'$.branch_batch_stock_id'),"
        "json_extract(raw_json,'$.branch_batch_stock_id') FROM local_replica_rows WHERE "
        "+local_replica_rows.checkpoint_id=(SELECT checkpoint_id FROM main_metadata WHERE id=1) AND +kind=? "
        "AND lower(json_extract(raw_json,'$.id')) " + std::string(kInTextSet) +
        " AND json_type(raw_json,'$.id')='text' ORDER BY record_key";
    auto rows = db.prepare(sql);
    std::vector<std::string> lowered;
    lowered.reserve(lotIds.size());
    // SQLite's own lower() folds only ASCII letters unless extended, so the ids are folded the
    // same way to meet its result.
    for (const std::string& id : lotIds) lowered.push_back(lowerAscii(id));
    rows.bindText(1, kind).bindText(2, textSet(lowered));
    // The index read ignores case; the ids are matched exactly.
    const std::set<std::string> wanted(lotIds.begin(), lotIds.end());
    while (rows.step()) {
        std::string lotId = rows.text(0);
        // With "ab" asked and "AB" stored, the query returns the row and this line drops it.
        if (!wanted.contains(lotId)) continue;
        std::optional<std::string> stockId = rows.optionalText(2);
        // The JSON type is tested apart from the value because a number 42 would also be read back
        // as the text "42".
        if (rows.optionalText(1) != std::optional<std::string>("text") || !stockId || !isUuidText(*stockId)) {
            return std::nullopt;
        }
        found.push_back({std::move(lotId), std::move(*stockId)});
    }
    return found;
}

std::vector<FefoLot> MainSaleLots::loadFrom(const StorageTransaction& transaction, const SaleLotRows& rows,
                                            const std::string& stockId) const {
    // Reads states for this stock's lots only. For many stocks it is cheaper to build one
    // SaleLotStates for all their lots and use the overload below.
    return loadFrom(rows, SaleLotStates(transaction, rows.lotIds(std::vector<std::string>{stockId})), stockId);
}

std::vector<FefoLot> MainSaleLots::loadFrom(const SaleLotRows& rows, const SaleLotStates& states,
                                            const std::string& stockId) const {
    // Runs before the lots are looked up, so an unknown stock throws even when it has no lots,
    // while a known stock without lots gives an empty list.
    const bool sellable = sellableStock(rows, stockId);
    std::vector<FefoLot> lots;
    const auto group = rows.lots.find(stockId);
    if (group == rows.lots.end()) return lots;
    lots.reserve(group->second.size());
    // The temporary LotRow only points into `row`, which stays alive in the group for the length
    // of the call.
    for (const Json& row : group->second) lots.push_back(saleLot(LotRow::of(row), states, stockId, sellable));
    return lots;
}

// Every row passed is given `stockId` without comparing it to the row's own member, so the caller
// must pass rows of that stock alone.
std::vector<FefoLot> MainSaleLots::loadFrom(const SaleLotRows& rows, const std::vector<LotRow>& lotRows,
                                            const SaleLotStates& states, const std::string& stockId) const {
    const bool sellable = sellableStock(rows, stockId);
    std::vector<FefoLot> lots;
    lots.reserve(lotRows.size());
    for (const LotRow& row : lotRows) lots.push_back(saleLot(row, states, stockId, sellable));
    return lots;
}

std::vector<FefoLot> MainSaleLots::loadFrom(const StoredStockLots& stored, const SaleLotStates& states,
                                            const std::string& stockId) const {
    const auto group = stored.lots.byStock.find(stockId);
    // An empty list is passed on instead of returning at once, so that the stock is still checked
    // and an unknown one still throws.
    if (group == stored.lots.byStock.end()) return loadFrom(stored.stocks, std::vector<LotRow>{}, states, stockId);
    return loadFrom(stored.stocks, group->second, states, stockId);
}

bool MainSaleLots::sellableStock(const SaleLotRows& rows, const std::string& stockId) const {
    const MainStoreScope& scope = storage_.scope();
    const auto stock = rows.stocks.find(stockId);
    // Two rows under one id are refused like none at all, since nothing here could choose between
    // them.
    if (stock == rows.stocks.end() || stock->second.size() != 1 ||
        !memberIs(stock->second.front(), "pharmacy_id", scope.pharmacyId()) ||
        !memberIs(stock->second.front(), "branch_id", scope.branchId())) {
        throw StateError("Installed scoped sale stock required");
    }
    // A recall does not throw: the lots are still listed, each with `sellable` false.
    return !recalled(rows, stock->second.front(), scope.pharmacyId());
}

FefoLot MainSaleLots::saleLot(const LotRow& row, const SaleLotStates& states, const std::string& stockId,
                              bool sellable) {
    std::string lotId = row.text(LotRow::Member::id);
    // Checked before the id is used to look up the lot's local rows.
    requireUuidId(lotId);
    // The lot's local rows are found once for its projection, its buckets and its working quantity.
    const LotLocalRows::Lot& local = states.local->of(lotId);
    LotRow merged;
    // `merged` is declared first because `current` may refer to it; both live until the lot is
    // built.
    const LotRow& current = currentRowOf(local, row, stockId, merged);
    // The overlay gets the stored row as well as the current one, which are the same object when
    // no newer projection applies.
    auto [onHold, quarantine] = states.buckets.of(local, row, current);
    const LotExpiry expiry = LotExpiry::read(current.expiry());
    const std::string& received = current.text(LotRow::Member::receivedAt);
    const std::string& cost = current.text(LotRow::Member::cost);
    Quantity physical = states.working.of(local);
    // The id is moved last, after its final use in the lookup above. The cost and received texts
    // are references into `current`, parsed here while it is still alive.
    return FefoLot(FefoLot::Values{.lotId = std::move(lotId),
                                   .stockId = stockId,
                                   .expiry = expiry.effectiveDate(),
                                   .receivedAt = ProtocolInstant::parseResponse(received),
                                   .cost = Money(cost),
                                   .physical = std::move(physical),
                                   .onHold = std::move(onHold),
                                   .quarantine = std::move(quarantine),
                                   .sellable = sellable,
                                   .monthOnly = expiry.isMonth()});
}

}  // namespace tovera
