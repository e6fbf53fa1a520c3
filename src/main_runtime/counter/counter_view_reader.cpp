/*
 * Builds the counter's view inside one storage transaction: choices, customers, orders and the
 * settings shown with them. Choices are made in stages: ChoiceMaker takes what the catalogue
 * gives, figuredChoice lays the stock figures over a copy, and groupedChoices thins out blocked
 * choices and orders the rest. counterChoices runs these stages itself for a given set of units,
 * or passes them as callbacks to HeldCounterChoices for the whole view. CounterViewReader::read
 * works from a single snapshot; it needs the sale context before the choices, and the order list
 * before the warnings, credit and points of the shown order.
 */
#include "main_runtime/counter/counter_view_reader.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "main_runtime/catalogue/current_rows.h"
#include "main_runtime/catalogue/product_code_index.h"
#include "main_runtime/counter/counter_choice_table.h"
#include "main_runtime/counter/counter_credit_offers.h"
#include "main_runtime/counter/counter_medical_advice.h"
#include "main_runtime/counter/counter_product_rows.h"
#include "main_runtime/counter/held_counter_choices.h"
#include "main_runtime/counter/held_counter_orders.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/data/main_display.h"
#include "main_runtime/sales/commercial_order.h"
#include "main_runtime/sales/counter_stock.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/order_sync_status.h"
#include "main_runtime/sales/quote_builder.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/business_day.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

constexpr std::string_view kLogTag = "main_counter_backend";

// One group is one product in one unit, whatever the stock: two batches of product p sold in unit
// u both give "p|u".
std::string choiceGroup(const CounterChoice& choice) { return counterProductKey(choice) + "|" + choice.unitId; }

// Joins the parts in the fixed order of the keys, with an Arabic comma between them. Absent and
// empty parts are skipped without leaving a separator behind, and an address with no part at all
// is none, not an empty string.
std::optional<std::string> branchAddress(const std::optional<Json>& branch) {
    if (!branch) return std::nullopt;
    std::string address;
    for (const char* key : {"address_building_number", "address_street", "address_landmark", "address_region_city",
                            "address_governorate"}) {
        const auto part = textOrNone(*branch, key);
        if (!part || part->empty()) continue;
        if (!address.empty()) address += "\u060C ";
        address += *part;
    }
    if (address.empty()) return std::nullopt;
    return address;
}

// None when there is no display, no receipt in it, or a receipt that is not an object, so the
// caller can fall back to the installed records.
std::optional<std::string> receiptText(const std::optional<Json>& display, const char* key) {
    if (!display) return std::nullopt;
    const auto receipt = display->find("receipt");
    if (receipt == display->end() || !receipt->is_object()) return std::nullopt;
    return textOrNone(*receipt, key);
}

// The stocks a view offers choices of, with their batches and the product
// rows their codes come from: all of them, or only those whose product sells
// one of some units, found from the units without reading every stock's.
struct ChoiceSources {
    using Records = std::shared_ptr<const std::vector<Json>>;
    // Shared pointers to const rows let all() pass on the snapshot's decoded vectors without
    // copying them, while selling() passes vectors it has just built. Code that reads the sources
    // need not know which of the two made them.
    Records stocks;
    Records batches;
    Records centralIdentifiers;
    Records pharmacyIdentifiers;

    // Shared as the snapshot decoded them.
    static ChoiceSources all(const SaleCatalogueSnapshot& snapshot) {
        return {snapshot.decodedRecords("inventory.branch_batch_stocks"),
                snapshot.decodedRecords("catalog.manufacturing_batches"),
                snapshot.decodedRecords("catalog.product_identifiers"),
                snapshot.decodedRecords("catalog.pharmacy_product_identifiers")};
    }

    // Walks from units to products, from products to batches, and from batch ids to stocks, so
    // each lookup depends on the ids gathered by the one before it. The stocks found may still
    // offer none of the units, since a product can have others; ChoiceMaker::all tests each stock
    // for that.
    static ChoiceSources selling(const SaleCatalogueSnapshot& snapshot, const std::set<std::string>& units) {
        // A unit belongs to its central product, or to a pharmacy's own product when it has no central one.
        std::vector<std::string> central;
        std::vector<std::string> own;
        for (const Json& unit : snapshot.recordsById("catalog.packaging_units", {units.begin(), units.end()})) {
            if (const auto product = textOrNone(unit, "product_id")) {
                central.push_back(*product);
            } else if (const auto local = textOrNone(unit, "pharmacy_product_id")) {
                own.push_back(*local);
            }
        }
        std::vector<Json> batches;
        std::set<std::string> batchIds;
        const auto keep = [&](std::vector<Json> found, bool ownProducts) {
            for (Json& batch : found) {
                // In the pass by pharmacy product, a batch that names a central product as well is
                // passed over. It belongs to the central pass, and keeping it here could list the
                // same batch twice.
                if (ownProducts && textOrNone(batch, "product_id")) continue;
                if (const auto id = textOrNone(batch, "id")) batchIds.insert(*id);
                batches.push_back(std::move(batch));
            }
        };
        if (!central.empty()) keep(snapshot.recordsByMember("catalog.manufacturing_batches", RowMember::productId, central), false);
        if (!own.empty()) keep(snapshot.recordsByMember("catalog.manufacturing_batches", RowMember::pharmacyProductId, own), true);
        std::vector<Json> centralIdentifiers;
        if (!central.empty()) {
            centralIdentifiers = snapshot.recordsByMember("catalog.product_identifiers", RowMember::productId, central);
        }
        // Pharmacy identifiers are looked up by pharmacy product, and those ids come from two
        // places: the batches just kept, and the pharmacy_products rows that point at the central
        // products. The batches must therefore be complete by now. An id may be listed more than
        // once.
        std::vector<std::string> pharmacyProducts;
        for (const Json& batch : batches) {
            if (const auto local = textOrNone(batch, "pharmacy_product_id")) pharmacyProducts.push_back(*local);
        }
        if (!central.empty()) {
            for (const Json& adoption : snapshot.recordsByMember("catalog.pharmacy_products", RowMember::productId, central)) {
                if (const auto id = textOrNone(adoption, "id")) pharmacyProducts.push_back(*id);
            }
        }
        std::vector<Json> pharmacyIdentifiers;
        if (!pharmacyProducts.empty()) {
            pharmacyIdentifiers = snapshot.recordsByMember("catalog.pharmacy_product_identifiers",
                                                           RowMember::pharmacyProductId, pharmacyProducts);
        }
        return {std::make_shared<const std::vector<Json>>(snapshot.recordsByMember(
                    "inventory.branch_batch_stocks", RowMember::batchId, {batchIds.begin(), batchIds.end()})),
                std::make_shared<const std::vector<Json>>(std::move(batches)),
                std::make_shared<const std::vector<Json>>(std::move(centralIdentifiers)),
                std::make_shared<const std::vector<Json>>(std::move(pharmacyIdentifiers))};
    }

    std::vector<std::string> stockIds() const {
        std::vector<std::string> ids;
        for (const Json& stock : *stocks) {
            if (const auto id = textOrNone(stock, "id")) ids.push_back(*id);
        }
        return ids;
    }
};

// What each choice of the sources takes from the catalogue.
class ChoiceMaker {
public:
    // Keeps references to the snapshot and the places, so both must outlive the maker. The sources
    // are taken over by value.
    ChoiceMaker(const SaleCatalogueSnapshot& snapshot, const MainSaleContext& context,
                const std::map<std::string, std::string>& places, ChoiceSources sources)
        : snapshot_(snapshot),
          sources_(std::move(sources)),
          builder_(snapshot, context.at()),
          codes_(*sources_.centralIdentifiers, snapshot.scope().pharmacyId(), *sources_.pharmacyIdentifiers),
          places_(places) {
        for (const Json& batch : *sources_.batches) {
            const auto id = textOrNone(batch, "id");
            // The first batch row with an id wins. A batch without a number is still entered, with
            // none as its number.
            if (id && !batchNumbers_.contains(*id)) batchNumbers_[*id] = textOrNone(batch, "batch_number");
        }
    }

    // Only the stocks offering one of `units` when given.
    std::vector<CataloguedChoice> all(const std::optional<std::set<std::string>>& units = std::nullopt) {
        std::vector<CataloguedChoice> choices;
        for (const Json& stock : *sources_.stocks) {
            // Read outside the try below: a stock without a UUID id ends the whole call, while a
            // failure in one unit costs only that unit's choice.
            const std::string stockId = uuidField(stock, "id");
            const std::vector<std::shared_ptr<const Json>> offered = snapshot_.unitsOfStock(stockId);
            // The test is on the stock, not on the unit: once a stock offers one of the units,
            // choices are made for all of its sellable units, not just those asked for.
            if (units && std::none_of(offered.begin(), offered.end(), [&](const std::shared_ptr<const Json>& unit) {
                    const auto id = textOrNone(*unit, "id");
                    return id && units->contains(*id);
                })) {
                continue;
            }
            for (const std::shared_ptr<const Json>& unit : offered) {
                if (!memberIsTrue(*unit, "is_sellable")) continue;
                // Caught per unit, so a product that cannot be priced or named is logged and left
                // out while the other choices still reach the counter.
                try {
                    if (auto choice = make(stock, stockId, *unit)) choices.push_back(std::move(*choice));
                } catch (const std::exception& error) {
                    logFailure(kLogTag, error);
                }
            }
        }
        return choices;
    }

private:
    // There are two ways to give no choice. A failure in the line, the price or the name throws
    // and is logged by all(); a stock that CounterStock::offers turns down returns none and leaves
    // no trace in the log.
    std::optional<CataloguedChoice> make(const Json& stock, const std::string& stockId, const Json& unit) {
        const std::string unitId = uuidField(unit, "id");
        const SaleCatalogueLine line = snapshot_.line(stockId, unitId);
        snapshot_.requireInitialized(line);
        std::string price = builder_.unitPrice(stockId, unitId);
        if (!CounterStock::offers(stock, line.initialized())) return std::nullopt;

        const Json& product = line.product();
        const std::optional<std::string> name = snapshot_.productNames().english(product);
        if (!name) throw StateError("Product has no name");
        const std::optional<std::string> centralId = textOrNone(product, "product_id");

        CounterChoice choice;
        choice.stockId = stockId;
        choice.unitId = unitId;
        choice.name = *name;
        choice.nameAr = snapshot_.productNames().arabic(product);
        choice.unit = line.saleUnitCode();
        if (line.unitName()) {
            std::string shown(trimWhiteSpace(*line.unitName()));
            // A name of nothing but white space leaves unitName unset, as a missing name does.
            if (!shown.empty()) choice.unitName = std::move(shown);
        }
        choice.price = std::move(price);
        choice.codes = codes_.of(product);
        if (const auto batchId = textOrNone(stock, "manufacturing_batch_id")) {
            if (const auto number = batchNumbers_.find(*batchId); number != batchNumbers_.end()) {
                choice.batch = number->second;
            }
        }
        choice.factor = line.conversionFactor().toWire();
        if (const auto place = places_.find(line.pharmacyProductId()); place != places_.end()) {
            choice.storagePlace = place->second;
        }
        choice.productId = centralId;
        // Just one of the two product ids is set, so counterProductKey finds an id for each choice
        // made here and does not fall back to the name, which two products could share.
        if (!centralId) choice.localProductId = line.pharmacyProductId();
        // A medicine gets no lot discount unless medicines are allowed one. orderRow marks order
        // lines by the same test, so the two should change together.
        if (snapshot_.medicinesAllowed() || !snapshot_.isMedicineStock(stockId)) {
            choice.lotPercent = snapshot_.lotDiscount(stockId);
        }
        // The factor travels twice: as text in the choice, and in units beside it, so that
        // figuredChoice can compare it with the available units without parsing.
        return CataloguedChoice{std::move(choice), line.conversionFactor().units()};
    }

    const SaleCatalogueSnapshot& snapshot_;
    // Must stay declared before codes_: members are built in the order of declaration, and codes_
    // is built from the identifiers held here.
    ChoiceSources sources_;
    MainQuoteBuilder builder_;
    ProductCodeIndex codes_;
    const std::map<std::string, std::string>& places_;
    std::map<std::string, std::optional<std::string>> batchNumbers_;
};

// Keeps the latest readable receipt per stock by comparing instants, so the order of the lots does
// not matter. Lots without a stock or a receipt time, or with a time that does not parse, are
// skipped; a stock with only such lots is missing from the result.
std::map<std::string, ProtocolInstant> latestReceipts(const std::vector<Json>& lots) {
    std::map<std::string, ProtocolInstant> latest;
    for (const Json& lot : lots) {
        const auto stockId = textOrNone(lot, "branch_batch_stock_id");
        const auto received = textOrNone(lot, "received_at");
        if (!stockId || !received) continue;
        try {
            const ProtocolInstant at = ProtocolInstant::parse(*received);
            const auto found = latest.find(*stockId);
            if (found == latest.end()) {
                latest.emplace(*stockId, at);
            } else if (at.compareTo(found->second) > 0) {
                found->second = at;
            }
        } catch (const FormatException&) {
        }
    }
    return latest;
}

struct OrderRows {
    std::vector<CounterOrder> rows;
    std::optional<CounterOrder> shown;
};

// Flattens one stored order into the row the view lists, joining the document, the commercial
// order inside it, the customer and the sync status. A document that does not read throws; a line
// whose product does not read is kept under a substitute name.
Json orderRow(const SaleCatalogueSnapshot& snapshot, const LocalDocument& stored, const OrderSyncStatus& sync,
              const std::vector<Json>& customers) {
    const Json document = parseJsonText(stored.rawJson);
    if (!document.is_object()) throw FormatException("Expected direct Full Sync object");
    // The commercial order is held as JSON text inside the JSON document, so it takes a second
    // parse.
    const CommercialOrder commercial(parseJsonText(stringField(document, "commercial")));
    // Decoded once for the header and the lines.
    const Json written = commercial.toJson();
    const Json& order = written.at("order");
    if (!order.is_object()) throw FormatException("Expected object order");
    const auto customerId = textOrNone(order, "customer_id");
    // Only the customers passed in are searched, and read() passes the active ones of this
    // pharmacy. For any other customer the row keeps the id, with an empty name, a null phone and
    // walk_in false.
    const Json* customer = nullptr;
    for (const Json& candidate : customers) {
        if (customerId && memberIs(candidate, "id", *customerId)) {
            customer = &candidate;
            break;
        }
    }
    const bool walkIn = customer && isWalkInCustomer(*customer);
    Json row = Json::object();
    row["order_id"] = stored.id;
    row["status"] = document.contains("status") ? document.at("status") : Json();
    row["version"] = document.contains("version") ? document.at("version") : Json();
    row["customer_id"] = textOrNull(customerId);
    row["customer_name"] = !customer || walkIn ? "" : textOrNone(*customer, "name").value_or("");
    row["walk_in"] = walkIn;
    row["customer_phone"] = customer && customer->contains("phone_normalized") ? customer->at("phone_normalized")
                                                                              : Json();
    // Copies each field of the order, replacing any of the same name set above. The order type,
    // captured total, receipt, sync fields and lines are set after this so that they win over the
    // copy; moving them up would let the order's own fields replace them.
    for (const auto& [key, value] : order.items()) row[key] = value;
    const auto type = textOrNone(order, "order_type");
    // Any other type, or none, is shown as PICK_UP.
    row["order_type"] = type && (*type == "DELIVERY" || *type == "ONLINE") ? *type : std::string("PICK_UP");
    row["captured_total"] = document.contains("captured_total") ? document.at("captured_total") : Json("0.0000");
    row["receipt"] = document.contains("receipt") ? document.at("receipt") : Json();
    row["sync_state"] = std::string(orderSyncStateName(sync.state));
    row["sync_operations"] = sync.syncOperations;
    row["sync_pending"] = sync.syncPending;
    Json lines = Json::array();
    // Each line is copied because the names and the discount mark are added to it, while written
    // stays as decoded.
    for (Json line : written.at("lines")) {
        try {
            const SaleCatalogueLine sold =
                snapshot.line(stringField(line, "branch_batch_stock_id"), stringField(line, "packaging_unit_id"));
            const Json product = sold.product();
            const auto name = snapshot.productNames().english(product);
            if (!name) throw StateError("Product has no name");
            line["name"] = *name;
            if (const auto arabic = snapshot.productNames().arabic(product)) line["name_ar"] = *arabic;
        } catch (const std::exception& error) {
            logFailure(kLogTag, error);
            // The line keeps its place and its other fields, so the order still lists all that was
            // sold.
            line["name"] = "Unavailable item";
        }
        const auto stockId = textOrNone(line, "branch_batch_stock_id");
        if (!snapshot.medicinesAllowed() && stockId && snapshot.isMedicineStock(*stockId)) {
            line["medicine_no_discount"] = true;
        }
        lines.push_back(std::move(line));
    }
    row["lines"] = std::move(lines);
    // What the approval took, lot by lot; the lots' dates are added for the shown order alone.
    if (const Json* allocations = findMember(document, "allocations"); allocations != nullptr && allocations->is_array()) {
        Json taken = Json::array();
        for (const Json& allocation : *allocations) {
            if (!allocation.is_object()) continue;
            taken.push_back({{"order_line_id", memberOrNull(allocation, "order_line_id")},
                             {"inventory_lot_id", memberOrNull(allocation, "inventory_lot_id")},
                             {"base_unit_quantity", memberOrNull(allocation, "base_unit_quantity")}});
        }
        // Set even when the list came out empty. A document without an allocations array gets no
        // lots_taken at all.
        row["lots_taken"] = std::move(taken);
    }
    return row;
}

// The order with the date each lot it took sells until on the day, as the counter dates a stock's first lot: the
// lots themselves, since the stock's first lot is another once the approval emptied one.
CounterOrder withTakenLotDates(const StorageTransaction& transaction, const MainSaleLots& saleLots, const CounterOrder& order,
                               const std::string& day) {
    // Without lots taken there is nothing to date, so no stock is read.
    if (order.lotsTaken().empty()) return order;
    std::set<std::string> stockIds;
    for (const CounterOrderLine& line : order.lines()) {
        if (line.branchBatchStockId()) stockIds.insert(*line.branchBatchStockId());
    }
    // Reads only the stocks on the order's lines. Each of their lots is then entered under its own
    // id, which lets an allocation find its lot wherever that stands in the stock's order.
    CounterStock stock(transaction, saleLots, day, {stockIds.begin(), stockIds.end()});
    std::unordered_map<std::string, std::optional<std::string>> sellsUntil;
    for (const std::string& stockId : stockIds) {
        for (const FefoLot& lot : stock.lots(stockId)) sellsUntil.emplace(lot.lotId(), lot.sellsUntil(day));
    }
    Json dated = order.order();
    for (Json& taken : dated.at("lots_taken")) {
        const std::optional<std::string> lotId = textOrNone(taken, "inventory_lot_id");
        const auto found = lotId ? sellsUntil.find(*lotId) : sellsUntil.end();
        // Each entry gets the member: null stands both for a lot that was not found and for one
        // without a date.
        taken["sells_until"] = found != sellsUntil.end() ? textOrNull(found->second) : Json();
    }
    return CounterOrder(std::move(dated));
}

// Where a tax rule starts or stops applying; a rule that does not read prices
// nothing at any instant, so it moves no boundary.
std::vector<ProtocolInstant> taxBoundaries(const SaleCatalogueSnapshot& snapshot) {
    // Holds both ends of each rule, in the order of the rules, neither sorted nor cleared of
    // repeats. A rule without one of its ends adds only the other.
    std::vector<ProtocolInstant> boundaries;
    for (const Json& rule : snapshot.records("catalog.tax_rules")) {
        for (const char* key : {"effective_from", "effective_to"}) {
            const std::optional<std::string> text = textOrNone(rule, key);
            if (!text) continue;
            try {
                boundaries.push_back(ProtocolInstant::parseResponse(*text));
            } catch (const FormatException&) {
            }
        }
    }
    return boundaries;
}

std::vector<CataloguedChoice> cataloguedChoices(const StorageTransaction& transaction,
                                                const SaleCatalogueSnapshot& snapshot, const MainSaleContext& context,
                                                ChoiceSources sources,
                                                const std::optional<std::set<std::string>>& units) {
    // ChoiceMaker only refers to this map, so it has to be a named local that lasts until all()
    // has returned.
    const std::map<std::string, std::string> places = storagePlacesOf(readMainDisplay(transaction.connection(), snapshot.scope()));
    return ChoiceMaker(snapshot, context, places, std::move(sources)).all(units);
}

// A stock sold in several units comes up in several choices; the set gives its id once.
std::set<std::string> stocksOfChoices(const std::vector<CataloguedChoice>& choices) {
    std::set<std::string> stockIds;
    for (const CataloguedChoice& part : choices) stockIds.insert(part.choice.stockId);
    return stockIds;
}

// The latest lot receipt of each stock whose figures a read made, none for a stock without lots.
using ReadReceipts = std::map<std::string, std::optional<ProtocolInstant>>;

// One choice with the stock figures of this read laid over what it takes
// from the catalogue, its stock's latest receipt noted; none where they fail.
std::optional<CounterChoice> figuredChoice(const CataloguedChoice& part, CounterStock& stock, ReadReceipts& receipts) {
    try {
        const StockOffer& offer = stock.figures(part.choice.stockId);
        CounterChoice choice = part.choice;
        choice.available = Quantity::fromUnits(offer.available).toWire();
        // Blocked when less than one whole unit is left: with 7 available, a unit of factor 10 is
        // blocked while a unit of factor 1 from the same stock stays sellable. The test against
        // zero blocks an empty stock whatever the factor.
        if (offer.available <= 0 || offer.available < part.factor) choice.blocked = "NO_AVAILABLE_STOCK";
        choice.firstExpiry = offer.firstExpiry;
        // Noted even when there is no receipt: an entry holding none tells groupedChoices that the
        // stock was read and has nothing to offer, so its lots are not read again.
        receipts.try_emplace(part.choice.stockId, offer.latestReceipt);
        return choice;
    } catch (const std::exception& error) {
        logFailure(kLogTag, error);
        return std::nullopt;
    }
}

// The choices with their figures, grouped as the view lists them: the latest
// receipts from the lots the figures read, the lots of any other stock read here.
std::vector<CounterChoice> groupedChoices(std::vector<CounterChoice> choices, const SaleCatalogueSnapshot& snapshot,
                                          const ReadReceipts& receipts) {
    // Tells three cases apart: a stock missing from receipts has its lots read below, one entered
    // with a receipt uses it, and one entered without is left out of the answer. stockedChoices
    // calls this only when some group is wholly blocked, so otherwise no lots are read here.
    const auto receivedAt = [&snapshot, &receipts](const std::vector<std::string>& stockIds) {
        std::map<std::string, ProtocolInstant> latest;
        std::vector<std::string> unread;
        for (const std::string& stockId : stockIds) {
            const auto read = receipts.find(stockId);
            if (read == receipts.end()) {
                unread.push_back(stockId);
            } else if (read->second) {
                latest.emplace(stockId, *read->second);
            }
        }
        // In bounded lists of ids; the latest receipt does not depend on the order lots come in.
        constexpr std::size_t kIdsPerRead = 500;
        std::vector<Json> lots;
        // The last part may be shorter: 1200 unread stocks are read as 500, 500 and 200.
        for (std::size_t from = 0; from < unread.size(); from += kIdsPerRead) {
            const std::vector<std::string> part(unread.begin() + from,
                                                unread.begin() + std::min(unread.size(), from + kIdsPerRead));
            for (Json& lot : snapshot.recordsByMember("inventory.inventory_lots", RowMember::stockId, part)) {
                lots.push_back(std::move(lot));
            }
        }
        // The two maps share no stock, as lots were read only for stocks missing from receipts, so
        // merge drops nothing.
        latest.merge(latestReceipts(lots));
        return latest;
    };
    // Blocked choices are thinned out first, and boxFirst then orders what is left by product and
    // unit size.
    return boxFirst(stockedChoices(std::move(choices), receivedAt));
}

// The figures fill receipts as they go, so the grouping has to wait until the loop is done.
// Choices whose figures failed are dropped.
std::vector<CounterChoice> withStock(const std::vector<CataloguedChoice>& catalogued, CounterStock& stock,
                                     const SaleCatalogueSnapshot& snapshot) {
    std::vector<CounterChoice> choices;
    ReadReceipts receipts;
    for (const CataloguedChoice& part : catalogued) {
        if (auto choice = figuredChoice(part, stock, receipts)) choices.push_back(std::move(*choice));
    }
    return groupedChoices(std::move(choices), snapshot, receipts);
}

}  // namespace

// With units given, three sources are tried in turn and the first to answer is used: kept choices
// with their stock, kept catalogue parts with figures read now, and last the catalogue itself,
// narrowed to those units. Without units, the whole view is made through HeldCounterChoices::of.
// An empty set counts as given; only an absent one asks for the whole view.
CounterChoices counterChoices(const StorageTransaction& transaction, MainStorage& storage,
                              const SaleCatalogueSnapshot& snapshot, const MainSaleContext& context,
                              const std::optional<std::set<std::string>>& units) {
    const MainSaleLots saleLots(storage);
    if (units) {
        // The parts the view keeps serve while fresh, so a check of a cart reads only its stocks, or none.
        if (auto stocked = HeldCounterChoices::stockedIn(transaction.connection(), context.calendarDate(), context.at(), *units)) {
            return std::move(*stocked);
        }
        // Reads figures for just the stocks of the kept choices it is handed, then groups them as
        // the other paths do.
        const auto cartStock = [&](const std::vector<CataloguedChoice>& kept) {
            const std::set<std::string> stockIds = stocksOfChoices(kept);
            CounterStock stock(transaction, saleLots, context.calendarDate(), {stockIds.begin(), stockIds.end()});
            return withStock(kept, stock, snapshot);
        };
        if (auto cart = HeldCounterChoices::cartIn(transaction.connection(), context.calendarDate(), context.at(),
                                                   *units, cartStock)) {
            return std::move(*cart);
        }
        ChoiceSources sources = ChoiceSources::selling(snapshot, *units);
        // Takes the stock ids before the next line moves the sources away; swapping the two would
        // leave nothing to read ids from.
        CounterStock stock(transaction, saleLots, context.calendarDate(), sources.stockIds());
        return withStock(cataloguedChoices(transaction, snapshot, context, std::move(sources), units), stock, snapshot);
    }
    // What the figures of this read found of their stocks' lots, for the grouping.
    ReadReceipts receipts;
    // The makers capture this call's locals by reference, so they must not be used after it
    // returns. figured and grouped share receipts: grouped uses what figured noted, and has the
    // lots of any other stock read for itself, so it does not depend on figured having covered
    // every stock.
    const HeldCounterChoices::Makers makers{
        .catalogue =
            [&] {
                return CounterChoiceTable::keptOrMade(transaction.connection(), context.at(), taxBoundaries(snapshot), [&] {
                    return cataloguedChoices(transaction, snapshot, context, ChoiceSources::all(snapshot), std::nullopt);
                });
            },
        .figured =
            [&](const std::vector<CataloguedChoice>& catalogued, bool everyStock) {
                std::vector<std::string> stockIds;
                // The list is filled only when some stocks are wanted; for every stock the figures
                // are read without a list, and it stays empty.
                if (!everyStock) {
                    const std::set<std::string> ids = stocksOfChoices(catalogued);
                    stockIds.assign(ids.begin(), ids.end());
                }
                CounterStock stock = everyStock ? CounterStock(transaction, saleLots, context.calendarDate())
                                                : CounterStock(transaction, saleLots, context.calendarDate(),
                                                               std::move(stockIds));
                HeldCounterChoices::Figures figures;
                figures.choices.reserve(catalogued.size());
                for (const CataloguedChoice& part : catalogued) {
                    // A failed choice is kept as an empty entry, so the figures stay in step,
                    // place by place, with the catalogued choices passed in.
                    figures.choices.push_back(figuredChoice(part, stock, receipts));
                    if (!figures.choices.back()) continue;
                    // Lets a lot be traced back to its stock. A stock met again through another
                    // unit brings the same pairs.
                    for (const std::string& lot : stock.figures(part.choice.stockId).lotIds) {
                        figures.stockOfLot.emplace(lot, part.choice.stockId);
                    }
                }
                return figures;
            },
        .grouped = [&](std::vector<CounterChoice> choices) { return groupedChoices(std::move(choices), snapshot, receipts); },
        .taxBoundaries = [&] { return taxBoundaries(snapshot); },
    };
    return HeldCounterChoices::of(transaction.connection(), context.calendarDate(), context.at(), makers);
}

bool forceFirstExpiryFirstOut(const std::optional<Json>& display) {
    // On unless switched off: only the boolean false turns it off, while a missing display, a
    // missing flag or a value of another type leaves it on. The type test comes before get, which
    // would throw on a value that is not a boolean.
    if (!display) return true;
    const auto flag = display->find("force_first_expiry_first_out");
    return flag == display->end() || !flag->is_boolean() || flag->get<bool>();
}

// Thins the choices to what the counter should list. A group with anything sellable keeps its
// sellable choices alone; a group wholly blocked is cut down to one placeholder, so the product
// stays visible as out of stock. With batches A blocked and B open, only B is left; with both
// blocked, one of them stands for the two.
std::vector<CounterChoice> stockedChoices(std::vector<CounterChoice> choices, const LatestReceipts& latest) {
    // The places of each group's choices, the groups in the order they first come.
    std::unordered_map<std::string, std::size_t> groupOf;
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t place = 0; place < choices.size(); ++place) {
        const auto [found, added] = groupOf.try_emplace(choiceGroup(choices[place]), groups.size());
        if (added) groups.emplace_back();
        groups[found->second].push_back(place);
    }
    // Looks into choices by place, so a choice must be tested before it is moved out. No place is
    // in two groups, so emptying one group leaves the next readable.
    const auto blocked = [&](std::size_t place) { return choices[place].blocked.has_value(); };
    std::set<std::string> outOfStock;
    for (const std::vector<std::size_t>& group : groups) {
        if (std::all_of(group.begin(), group.end(), blocked)) {
            for (const std::size_t place : group) outOfStock.insert(choices[place].stockId);
        }
    }
    // Asked once for all the blocked groups together, and not at all when there are none.
    const std::map<std::string, ProtocolInstant> receivedAt =
        outOfStock.empty() ? std::map<std::string, ProtocolInstant>{} : latest({outOfStock.begin(), outOfStock.end()});
    std::vector<CounterChoice> stocked;
    stocked.reserve(choices.size());
    for (const std::vector<std::size_t>& group : groups) {
        if (!std::all_of(group.begin(), group.end(), blocked)) {
            for (const std::size_t place : group) {
                if (!blocked(place)) stocked.push_back(std::move(choices[place]));
            }
            continue;
        }
        // Starts from the first choice, which stays if no stock of the group has a known receipt.
        // A known receipt beats an unknown one, and a later one beats an earlier; on a tie the
        // choice that came first stays.
        std::size_t latestPlace = group.front();
        for (const std::size_t place : group) {
            const auto at = receivedAt.find(choices[place].stockId);
            if (at == receivedAt.end()) continue;
            const auto best = receivedAt.find(choices[latestPlace].stockId);
            if (best == receivedAt.end() || at->second.compareTo(best->second) > 0) latestPlace = place;
        }
        // The chosen choice lends its stock, price and codes and stays blocked. Quantity, batch
        // and expiry are cleared because it now stands for the unit as a whole and not for one
        // batch.
        CounterChoice placeholder = std::move(choices[latestPlace]);
        placeholder.available = "0.000000";
        placeholder.batch.reset();
        placeholder.firstExpiry.reset();
        stocked.push_back(std::move(placeholder));
    }
    return stocked;
}

CounterView CounterViewReader::read(const StorageTransaction& transaction,
                                    const std::optional<std::string>& orderId) const {
    SqliteConnection& db = transaction.connection();
    // All parts below are read from this one snapshot and transaction, so they describe the same
    // state of the store.
    const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage_).snapshotInTransaction(transaction);
    const MainStoreScope& scope = snapshot.scope();

    CounterView view;
    // Stays empty when the context cannot be made. The view is then marked blocked but still read:
    // it has no choices, its taken lots are undated, and customers and orders are filled in as
    // usual.
    std::optional<MainSaleContext> context;
    try {
        context.emplace(context_(db));
    } catch (const std::exception& error) {
        logFailure(kLogTag, error);
        view.blocked = "MAIN_BLOCKED";
    }
    const std::optional<Json> display = readMainDisplay(db, scope);

    std::vector<Json> customers;
    for (Json customer : snapshot.records("pos.customers")) {
        if (memberIs(customer, "pharmacy_id", scope.pharmacyId()) && memberIs(customer, "status", "ACTIVE")) {
            // Kept twice: the raw record for orderRow to look names up in, and the typed one for
            // the view. The copy has to come before the move.
            customers.push_back(customer);
            view.customers.emplace_back(std::move(customer));
        }
    }

    if (context) view.choices = counterChoices(transaction, storage_, snapshot, *context, std::nullopt);

    // Keeps its default unless the reader is set to the day's orders and a business day is
    // recorded. The wanted order's id goes in along with the day, because the search below looks
    // for it only among the rows that come back.
    CounterOrderChoice choice;
    if (orders_ == CounterViewOrders::ofTheDay) {
        try {
            if (const auto day = MainBusinessDay(storage_).recorded(db)) choice = {day->control.businessDate(), orderId};
        } catch (const std::exception& error) {
            // Without a day to count by, the counter counts every order.
            logFailure(kLogTag, error);
        }
    }
    // The callback uses customers, which must be complete by now or the rows would lack names.
    view.orders = HeldCounterOrders::of(db, choice, [&](const LocalDocument& stored, const OrderSyncStatus& sync) {
        return CounterOrder(orderRow(snapshot, stored, sync, customers));
    });
    if (orderId) {
        const auto shown = std::find_if(view.orders.begin(), view.orders.end(),
                                        [&](const CounterOrder& row) { return row.orderId() == *orderId; });
        // An id that is not among the rows leaves view.order empty, and the dates, warnings,
        // credit and points below are then skipped.
        if (shown != view.orders.end()) view.order = *shown;
    }
    if (view.order && context) {
        try {
            view.order = withTakenLotDates(transaction, MainSaleLots(storage_), *view.order, context->calendarDate());
        } catch (const std::exception& error) {
            // Undated, the review still lists the lots taken.
            logFailure(kLogTag, error);
        }
    }

    std::optional<Json> pharmacy;
    for (const Json& record : snapshot.records("identity.pharmacies")) {
        if (!memberIs(record, "id", scope.pharmacyId())) continue;
        // The loop runs on past the first match just to notice a second, so none and two both end
        // the read. The branch below is looser: the first match is taken, and none is accepted.
        if (pharmacy) throw StateError("Exactly one installed identity.pharmacies record required");
        pharmacy = record;
    }
    if (!pharmacy) throw StateError("Exactly one installed identity.pharmacies record required");
    view.currency = stringField(*pharmacy, "currency_code");
    std::optional<Json> branch;
    for (const Json& record : snapshot.records("identity.branches")) {
        if (memberIs(record, "id", scope.branchId())) {
            branch = record;
            break;
        }
    }
    // The display's receipt texts come first; the installed pharmacy and branch records serve only
    // where it has none.
    view.pharmacyName = receiptText(display, "pharmacy_name");
    if (!view.pharmacyName) view.pharmacyName = textOrNone(*pharmacy, "display_name");
    view.branchName = receiptText(display, "branch_name");
    if (!view.branchName && branch) view.branchName = textOrNone(*branch, "name");
    if (display && display->contains("receipt") && display->at("receipt").is_object()) {
        const Json& receipt = display->at("receipt");
        // A count that is missing or not an integer leaves branchCount at its default.
        if (receipt.contains("branch_count") && receipt.at("branch_count").is_number_integer()) {
            view.branchCount = receipt.at("branch_count").get<std::int64_t>();
        }
    }
    view.branchAddress = branchAddress(branch);
    view.pharmacyClock = MainPharmacyClock::configurationOf(*pharmacy);
    view.forceFirstExpiryFirstOut = forceFirstExpiryFirstOut(display);
    const MedicalSwitches switches = medicalSwitches(display);
    view.alternativesEnabled = switches.alternatives;
    view.warningsEnabled = switches.interactionWarnings;

    if (view.order) {
        std::vector<std::string> stockIds;
        for (const Json& line : view.order->order().at("lines")) {
            stockIds.push_back(stringField(line, "branch_batch_stock_id"));
        }
        try {
            OrderWarnings warnings = medical_.orderWarnings(transaction, snapshot, switches.interactionWarnings, stockIds);
            // Taken over only once the check has returned, so a failure inside it cannot leave
            // half of its result in the view.
            view.warnings = std::move(warnings.warnings);
            view.warningsNeedMedicalData = warnings.needMedicalData;
        } catch (...) {
            logFailure("counter", "Interaction check failed; the order shows no warnings", std::current_exception());
            // An order whose check failed must not look free of interactions.
            view.warnings.clear();
            view.warningsNeedMedicalData = true;
        }
    }

    if (display && display->contains("payment_methods")) {
        view.paymentMethods = PaymentMethodRef::listOf(display->at("payment_methods"));
    }
    if (display && display->contains("delivery_fees")) view.deliveryFees = DeliveryFee::listOf(display->at("delivery_fees"));
    // paysHere_ needs a context, so without one it is not asked and the flag is true; view.blocked
    // already tells that the counter cannot sell.
    view.paysHere = !context || paysHere_(db, *context);
    view.creditSnapshot = readCreditSnapshot(db, scope.branchId()).has_value();
    if (view.order) {
        // Without a context there is no business date, and the credit is worked out with none.
        view.credit = counterCreditContext(db, snapshot, *view.order,
                                           context ? std::optional(context->businessDate()) : std::nullopt);
        view.points = counterPointsOffer(db, snapshot, *view.order);
    }
    return view;
}

}  // namespace tovera
