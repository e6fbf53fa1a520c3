#include "main_runtime/directives/supplier_return_directive_rules.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/sales/sale_lot_rows.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/text_set.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/directives/directive_fields.h"
#include "protocol/directives/directive_recovery.h"

namespace tovera {
namespace {

void requireHeader(bool holds) {
    if (!holds) throw FormatException("Original Human supplier return required");
}

void requireLine(bool holds) {
    if (!holds) throw FormatException("Exact supplier return line required");
}

void validateLine(const Json& line) {
    if (!line.is_object()) throw FormatException("Supplier return line object required");
    receiptFields(line, {"inventory_lot_id", "base_unit_quantity", "unit_cost_snapshot", "reason"});
    directiveUuid(line, "inventory_lot_id");
    const std::string quantity = stringField(line, "base_unit_quantity");
    requireLine(isDirectiveQuantity(quantity) && Quantity(quantity).units() > 0);
    requireLine(isDirectiveCost(stringField(line, "unit_cost_snapshot")));
    const std::string reason = stringField(line, "reason");
    requireLine(!reason.empty() && utf16Length(reason) <= 2000);
}

// The member's text as stringField reads it, without a copy: a thousand lines read each of their lot ids thrice.
const std::string& textField(const Json& object, std::string_view key) {
    return stringValue(findMember(object, key), key);
}

const std::string kLotKind = "inventory.inventory_lots";
const std::string kCheckpoint = "(SELECT checkpoint_id FROM main_metadata WHERE id=1)";
const std::string kStockOfRow = "json_extract(raw_json,'$.branch_batch_stock_id')";

// Every installed lot row of the stocks the named lots name, in stored order, and
// those stocks, each once, in the order their named lots come.
class InstalledLotsOfStocks {
public:
    explicit InstalledLotsOfStocks(const std::set<std::string>& named) : named_(named) {}

    // Takes the next row in stored order; false once a named lot names no stock by UUID text.
    bool add(const LotRow& row) {
        const std::string* id = row.textOrNull(LotRow::Member::id);
        if (id == nullptr || !named_.contains(*id)) return true;
        const std::string* stockId = row.textOrNull(LotRow::Member::stockId);
        if (stockId == nullptr || !isUuidText(*stockId)) return false;
        // A stock is checked once, at its first named lot; most lots share it with the one before.
        if (stocksOfNamed.empty() || stocksOfNamed.back() != *stockId) stocksOfNamed.push_back(*stockId);
        ++namedFound_;
        return true;
    }
    bool everyNamedFound() const { return namedFound_ == named_.size(); }

    std::vector<std::string> stocksOfNamed;
    // The stocks' rows and the recalls.
    SaleLotRows stocks;
    StoredLotRows lots;

private:
    const std::set<std::string>& named_;
    std::size_t namedFound_ = 0;
};

// The rows the named ids find ignoring case (as the id index does), by rowid, and the text stocks of
// those whose id is a text: the stocks as SQLite reads them, without its reading each row again. None
// when a found row is not flat, repeats its id or its stock, or names a stock neither text nor null,
// which json_extract (taking a repeated key's first value) may read otherwise than the rows' decoding.
struct NamedRows {
    std::map<std::int64_t, LotRow> byRowid;
    std::vector<std::string> stocks;
};

std::optional<NamedRows> namedRows(SqliteConnection& db, const std::string& loweredIds) {
    auto statement = db.prepare("SELECT rowid,raw_json FROM local_replica_rows WHERE +checkpoint_id=" + kCheckpoint +
                                " AND +kind=?1 AND lower(json_extract(raw_json,'$.id')) IN "
                                "(SELECT value FROM json_each(?2))");
    statement.bindText(1, kLotKind).bindText(2, loweredIds);
    NamedRows found;
    std::set<std::string> stocks;
    while (statement.step()) {
        std::optional<LotRow> row = LotRow::fromPlainText(statement.text(1));
        if (!row) return std::nullopt;
        const Json* stock = row->find(LotRow::Member::stockId);
        if (stock != nullptr && !stock->is_string() && !stock->is_null()) return std::nullopt;
        const std::string* stockText = row->textOrNull(LotRow::Member::stockId);
        if (row->textOrNull(LotRow::Member::id) != nullptr && stockText != nullptr) stocks.insert(*stockText);
        found.byRowid.emplace(statement.int64(0), std::move(*row));
    }
    found.stocks.assign(stocks.begin(), stocks.end());
    return found;
}

// Whether the row's decoding reads the stock SQLite read in choosing it: a row naming its stock
// twice is chosen by the first value and would be filed under the last, as a lot of another stock.
bool ofTheStockChosen(const LotRow& row, std::string_view chosenStock) {
    const std::string* stock = row.textOrNull(LotRow::Member::stockId);
    return stock != nullptr && *stock == chosenStock;
}

// The rows of the named rows' stocks in stored order into `found`, the named rows taken as read already;
// false once `found` refuses one or a row's decoding names another stock.
bool readStocksOfNamed(SqliteConnection& db, NamedRows& named, InstalledLotsOfStocks& found) {
    auto statement = db.prepare("SELECT rowid,raw_json," + kStockOfRow + " FROM local_replica_rows WHERE +checkpoint_id=" +
                                kCheckpoint + " AND +kind=?1 AND " + kStockOfRow + " IS NOT NULL AND " + kStockOfRow +
                                " IN (SELECT value FROM json_each(?2)) ORDER BY record_key");
    statement.bindText(1, kLotKind).bindText(2, textSet(named.stocks));
    while (statement.step()) {
        const auto read = named.byRowid.find(statement.int64(0));
        const LotRow& row = read != named.byRowid.end() ? found.lots.add(std::move(read->second))
                                                        : found.lots.add(statement.text(1));
        if (!ofTheStockChosen(row, statement.text(2)) || !found.add(row)) return false;
    }
    return true;
}

// The same with the stocks read by SQLite out of the rows the ids find, for rows namedRows leaves in doubt.
bool readStocksOfIds(SqliteConnection& db, const std::string& loweredIds, InstalledLotsOfStocks& found) {
    auto statement = db.prepare(
        "SELECT raw_json," + kStockOfRow + " FROM local_replica_rows WHERE +checkpoint_id=" + kCheckpoint +
        " AND +kind=?1 AND " + kStockOfRow + " IS NOT NULL AND " + kStockOfRow + " IN (SELECT " + kStockOfRow +
        " FROM local_replica_rows WHERE +checkpoint_id=" + kCheckpoint +
        " AND +kind=?1 AND lower(json_extract(raw_json,'$.id')) IN (SELECT value FROM json_each(?2)) " +
        "AND json_type(raw_json,'$.id')='text') ORDER BY record_key");
    statement.bindText(1, kLotKind).bindText(2, loweredIds);
    while (statement.step()) {
        // Only the members a lot is built from are kept of each row.
        const LotRow& row = found.lots.add(statement.text(0));
        if (!ofTheStockChosen(row, statement.text(1)) || !found.add(row)) return false;
    }
    return true;
}

// None while a lot receipt is pending (its rows are laid over the installed ones), when a named lot is missing or names no
// stock by UUID text, or when a row read names its stock twice: the catalogue's read by id then tells which failure it is.
std::optional<InstalledLotsOfStocks> installedLotsOfStocks(const StorageTransaction& transaction,
                                                           const std::set<std::string>& named) {
    SqliteConnection& db = transaction.connection();
    std::vector<std::string> lowered;
    lowered.reserve(named.size());
    for (const std::string& id : named) lowered.push_back(lowerAscii(id));
    const std::string loweredIds = textSet(lowered);
    InstalledLotsOfStocks found(named);
    std::optional<NamedRows> namedFound = namedRows(db, loweredIds);
    const bool read =
        namedFound ? readStocksOfNamed(db, *namedFound, found) : readStocksOfIds(db, loweredIds, found);
    if (!read || !found.everyNamedFound()) return std::nullopt;
    std::optional<SaleLotRows> stocks = saleStockRows(transaction, found.lots.stockIds());
    if (!stocks) return std::nullopt;
    found.stocks = std::move(*stocks);
    return found;
}

}  // namespace

void SupplierReturnDirectiveRules::validate(const RetailDirectiveRecovery& recovery) const {
    const Json intent = recovery.intent();
    const Json& payload = objectField(intent, "payload");
    receiptFields(payload, {"supplier_id", "return_number", "notes", "lines"});
    directiveUuid(payload, "supplier_id");
    requireHeader(!memberOrNull(intent, "requested_by_user_id").is_null());
    requireHeader(!stringField(payload, "return_number").empty());
    const Json& notes = memberOrNull(payload, "notes");
    const Json& lines = memberOrNull(payload, "lines");
    requireHeader(notes.is_null() || notes.is_string());
    requireHeader(lines.is_array() && !lines.empty() && lines.size() <= kMaxLines);
    for (const Json& line : lines) validateLine(line);
}

DirectiveLots SupplierReturnDirectiveRules::lots(const DirectiveStore& store, const Json& payload) const {
    const SaleCatalogueSnapshot& snapshot = store.catalogue();
    std::set<std::string> wanted;
    for (const Json& line : payload.at("lines")) wanted.insert(stringField(line, "inventory_lot_id"));

    const MainStoreScope& scope = store.scope();
    std::set<std::string> seenStocks;
    DirectiveLotsGathering lots;
    // Each stock of the lots once, in the order their lots are found.
    const auto addStock = [&](const std::string& stockId, const std::function<std::vector<FefoLot>()>& ofStock) {
        if (!seenStocks.insert(stockId).second) return;
        const std::vector<Json> stocks = recordsWithIds(snapshot, "inventory.branch_batch_stocks", {stockId});
        if (stocks.size() != 1 || !memberIs(stocks.front(), "pharmacy_id", scope.pharmacyId()) ||
            !memberIs(stocks.front(), "branch_id", scope.branchId())) {
            throw StateError("Supplier return stock is outside this branch");
        }
        const std::vector<Json> batches = recordsWithId(snapshot, "catalog.manufacturing_batches",
                                                        memberOrNull(stocks.front(), "manufacturing_batch_id"));
        if (batches.size() != 1) throw StateError("Supplier return batch metadata required");
        requireInitializedItem(store, snapshot, batches.front(), "Supplier return");
        lots.add(ofStock(), [&wanted](const FefoLot& lot) { return wanted.contains(lot.lotId()); });
    };
    if (const std::optional<InstalledLotsOfStocks> installed = installedLotsOfStocks(store.transaction, wanted)) {
        const MainSaleLots reader(store.storage);
        const SaleLotStates states(store.transaction, installed->lots.lotIds());
        for (const std::string& stockId : installed->stocksOfNamed) {
            addStock(stockId, [&] {
                return reader.loadFrom(installed->stocks, installed->lots.byStock.at(stockId), states, stockId);
            });
        }
    } else {
        const std::vector<std::string> wantedIds(wanted.begin(), wanted.end());
        const std::vector<Json> lotRows = recordsWithIds(snapshot, "inventory.inventory_lots", wantedIds);
        if (lotRows.size() != wanted.size()) throw StateError("Supplier return lot is not installed on this Main");
        for (const Json& lotRow : lotRows) {
            const std::string stockId = stringField(lotRow, "branch_batch_stock_id");
            addStock(stockId, [&] { return stockLots(store, stockId); });
        }
    }
    return std::move(lots).ordered();
}

DirectivePlan SupplierReturnDirectiveRules::plan(const DirectiveStore& store, const ProtocolInstant& instant,
                                                 const std::string&, const DirectiveEffectIds& effectIds,
                                                 const std::vector<FefoLot>& lots, Json payload) const {
    // Each line's quantity is read once, and its lot's place among the lots, which are in lot id
    // order, found once: a lot not among them takes the place past their end.
    const std::size_t lineCount = payload.at("lines").size();
    std::vector<Quantity> quantities;
    quantities.reserve(lineCount);
    std::vector<std::size_t> lineLots;
    lineLots.reserve(lineCount);
    std::vector<BigInteger> taken(lots.size());
    for (const Json& line : payload.at("lines")) {
        const std::string& lotId = textField(line, "inventory_lot_id");
        const auto found = std::lower_bound(lots.begin(), lots.end(), lotId,
                                            [](const FefoLot& lot, const std::string& id) { return lot.lotId() < id; });
        const std::size_t place =
            found != lots.end() && found->lotId() == lotId ? static_cast<std::size_t>(found - lots.begin()) : lots.size();
        lineLots.push_back(place);
        quantities.emplace_back(textField(line, "base_unit_quantity"));
        if (place < lots.size()) taken[place] += quantities.back().units();
    }

    DirectivePlan plan;
    // The plan adds at most four members to the payload's; its lines are read in the document from here on.
    plan.document = directiveDocument(std::move(payload), 4);
    const Json& lines = plan.document.at("lines");
    for (const std::size_t place : lineLots) {
        if (place == lots.size()) throw StateError("Supplier return lot is not installed on this Main");
        const FefoLot& lot = lots[place];
        if (taken[place] <= lot.quarantine().units()) continue;
        plan.document["supplier_return_id"] = nullptr;
        plan.document["confirmed_at"] = nullptr;
        plan.document["shortage_inventory_lot_id"] = lot.lotId();
        plan.document["available_quarantine_quantity"] = lot.quarantine().toWire();
        plan.outcome = "DECLINED_BEFORE_COMMIT";
        return plan;
    }

    // Each stock's batch once, by stock id: a thousand lines share a few stocks.
    std::map<std::string, std::string> batchOfStock;
    const auto batchOf = [&store, &batchOfStock](const std::string& stockId) -> const std::string& {
        auto found = batchOfStock.find(stockId);
        if (found != batchOfStock.end()) return found->second;
        const std::vector<Json> stock = recordsWithIds(store.catalogue(), "inventory.branch_batch_stocks", {stockId});
        if (stock.size() != 1) throw StateError("Supplier return stock is outside this branch");
        return batchOfStock.emplace(stockId, stringField(stock.front(), "manufacturing_batch_id")).first->second;
    };
    const std::string returnId = stringField(effectIds("header"), "line_id");
    plan.effects.reserve(lines.size());
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const Json& line = lines[index];
        const FefoLot& lot = lots[lineLots[index]];
        const std::string& batchId = batchOf(lot.stockId());
        Json effect = directiveEffect(effectIds("line/" + std::to_string(index)), lot, batchId, returnId,
                                      quantities[index], instant, "SUPPLIER_RETURN_OUT", "QUARANTINE", "OUTSIDE");
        addEffectMember(effect, "unit_cost_snapshot", Money(textField(line, "unit_cost_snapshot")).toWire());
        addEffectMember(effect, "reason", line.at("reason"));
        plan.effects.push_back(std::move(effect));
    }
    plan.document["supplier_return_id"] = returnId;
    plan.document["confirmed_at"] = instant.text();
    plan.outcome = "APPLIED";
    return plan;
}

void SupplierReturnDirectiveRules::requireResult(const Json& serverResult, const Json&, const Json& application) const {
    const Json& document = objectField(application, "document");
    const Json& effects = listField(application, "effects");
    const bool same = memberOrNull(serverResult, "supplier_return_id") == memberOrNull(document, "supplier_return_id") &&
                      WireJson::canonical(memberOrNull(serverResult, "line_ids")) ==
                          canonicalTexts(effectTexts(effects, "line_id")) &&
                      WireJson::canonical(memberOrNull(serverResult, "movement_ids")) ==
                          canonicalTexts(effectTexts(effects, "movement_id"));
    if (!same) throw FormatException("Supplier return owner result differs from original header/effects");
}

bool SupplierReturnDirectiveRules::rootsIncorporated(const Json&, const Json& application,
                                                     const DirectiveRowsByKind& rows,
                                                     const MainStoreScope& scope) const {
    if (!memberIs(application, "outcome", "APPLIED")) return true;
    const Json& document = objectField(application, "document");
    const Json& returnId = memberOrNull(document, "supplier_return_id");
    const std::vector<Json> roots = rowsWhere(rows, "inventory.supplier_returns", "id", returnId);
    if (roots.size() != 1) return false;
    const Json& root = roots.front();
    if (!memberIs(root, "pharmacy_id", scope.pharmacyId()) || !memberIs(root, "branch_id", scope.branchId()) ||
        memberOrNull(root, "supplier_id") != memberOrNull(document, "supplier_id") ||
        memberOrNull(root, "return_number") != memberOrNull(document, "return_number") ||
        !memberIs(root, "status", "CONFIRMED")) {
        throw StateError("Checkpoint supplier return differs");
    }
    for (const Json& effect : listField(application, "effects")) {
        const std::vector<Json> lines = rowsWhere(rows, "inventory.supplier_return_lines", "id", effect.at("line_id"));
        if (lines.size() != 1) return false;
        const Json& line = lines.front();
        const bool quantitySame = sameQuantityMember(line, "base_unit_quantity", effect.at("base_unit_quantity"));
        const bool costSame = sameMoneyMember(line, "unit_cost_snapshot", effect.at("unit_cost_snapshot"));
        const bool same = memberOrNull(line, "supplier_return_id") == returnId &&
                          memberOrNull(line, "inventory_lot_id") == effect.at("inventory_lot_id") &&
                          memberOrNull(line, "stock_movement_id") == effect.at("movement_id") &&
                          memberOrNull(line, "reason") == effect.at("reason") && quantitySame && costSame;
        if (!same) throw StateError("Checkpoint supplier return line differs");
    }
    return true;
}

}  // namespace tovera
