/*
 * Builds the branch's expiration report in two stages. Inside one storage read, it picks the lots
 * whose last selling day falls in a window around today, then follows each lot's row to its stock,
 * batch and packaging unit to fill in what the report shows. After that read, a pure calculation
 * sorts the finished lots into totals by status and by week. Both stages work out the same window
 * from the same day, which is why each lot picked finds a week. Dates are compared as text
 * throughout, so they must all be written year first with padded months and days.
 */
#include "main_runtime/reports/main_expiration.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "main_runtime/reports/main_report_source.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/sales/sale_lot_rows.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/waste/lot_medicine.h"
#include "protocol/core/calendar_months.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"

namespace tovera {

namespace {

constexpr std::string_view kTag = "main_expiration";
// The totals and weeks are set up from this list. A status missing here would get no group, and a
// lot carrying it would make the weekly look-up throw.
constexpr ExpiryStatus kStatuses[] = {ExpiryStatus::expired, ExpiryStatus::atRisk, ExpiryStatus::expirySoon};

using RowsById = std::unordered_map<std::string, Json>;

// The snapshot's rows of a kind, or those of some ids only; a kind that cannot
// be read counts as empty.
std::vector<Json> recordsOf(const SaleCatalogueSnapshot& snapshot, std::string_view kind,
                            const std::optional<std::vector<std::string>>& ids = std::nullopt) {
    try {
        // No ids at all means every row of the kind, while an empty list is still passed on as a
        // list of ids.
        return ids ? snapshot.recordsById(kind, *ids) : snapshot.records(kind);
    } catch (const std::exception& error) {
        // The report goes on without the kind, so an unreadable one costs only what it supplies,
        // such as unit names, receipt numbers or written-off quantities.
        logFailure(kTag, error);
        return {};
    }
}

// Rows by their text id; `later` chooses whether a later row replaces an earlier one.
RowsById byId(std::vector<Json> rows, bool later) {
    RowsById found;
    for (Json& row : rows) {
        const std::string* id = textMember(row, "id");
        // A row without a text id could never be looked up, so it is dropped.
        if (id == nullptr) continue;
        if (later) {
            found.insert_or_assign(*id, std::move(row));
        } else {
            found.try_emplace(*id, std::move(row));
        }
    }
    return found;
}

// Base packaging units by the text of a member, the first of each.
std::unordered_map<std::string, std::string> baseUnitsBy(const std::vector<Json>& units, std::string_view member) {
    std::unordered_map<std::string, std::string> names;
    for (const Json& unit : units) {
        const std::string* key = textMember(unit, member);
        if (key == nullptr || !memberIsTrue(unit, "is_base_unit")) continue;
        // The first base unit holds its key even when it has no display name: the empty text is
        // stored and a later unit does not replace it.
        names.try_emplace(*key, textOrNone(unit, "display_name").value_or(""));
    }
    return names;
}

// Follows a text member of one row to the row with that id. Null comes back for a null row, a
// missing member or an unknown id, so calls can be nested and a break at any step ends in null.
// The result points into the map and lives only as long as it does.
const Json* linked(const RowsById& rows, const Json* from, std::string_view member) {
    if (from == nullptr) return nullptr;
    const std::string* id = textMember(*from, member);
    if (id == nullptr) return nullptr;
    const auto found = rows.find(*id);
    return found == rows.end() ? nullptr : &found->second;
}

// Goes from the lot's row to its stock, then to its batch, and looks the batch's product up among
// the base units. The pharmacy's own product is tried when product_id is absent or has no base
// unit. Empty text stands for a break anywhere along the way.
std::string unitOf(const RowsById& stocks, const RowsById& batches,
                   const std::unordered_map<std::string, std::string>& byProduct,
                   const std::unordered_map<std::string, std::string>& byPharmacyProduct, const Json* lot) {
    const Json* batch = linked(batches, linked(stocks, lot, "branch_batch_stock_id"), "manufacturing_batch_id");
    if (batch == nullptr) return "";
    if (const std::string* product = textMember(*batch, "product_id")) {
        if (const auto found = byProduct.find(*product); found != byProduct.end()) return found->second;
    }
    if (const std::string* product = textMember(*batch, "pharmacy_product_id")) {
        if (const auto found = byPharmacyProduct.find(*product); found != byPharmacyProduct.end()) {
            return found->second;
        }
    }
    return "";
}

// 12.500000 is 12.5, 12.000000 is 12.
std::string shownQuantity(std::string text) {
    // Without a point the trailing zeros are part of the number: 100 would become 1. With one, the
    // loop below stops at the point at the latest.
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

// A lot of the window, before the catalogue names it.
struct WindowLot {
    // Points into the vectors of loaded lots, which must outlive the window.
    const FefoLot* lot;
    // Its lot row as the catalogue holds it; none when it holds none.
    const Json* row;
    // The last day the lot sells, which for a month lot is later than the day stored in its row.
    std::string expiry;
    ExpiryStatus status;
    // In units of Quantity's scale; for an expired lot it includes what was written off.
    BigInteger quantity;
};

// Selects first and names afterwards, so that stock and batch rows are read only for lots that
// made the window. The snapshot, the lot rows and their states all come from the one transaction.
// The returned lots no longer refer to any of the local containers that the window points into.
std::vector<ExpiryLot> expiringLots(MainStorage& storage, const StorageTransaction& transaction,
                                    const std::string& branchName, const std::string& today) {
    const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
    std::unordered_map<std::string, BigInteger> writtenOff;
    for (const Json& row : recordsOf(snapshot, "inventory.expiry_write_offs")) {
        // Several write-offs of one lot add up. They are parsed at the same scale as the physical
        // quantity, so the two can be added as plain integers.
        writtenOff[reportText(memberOrNull(row, "inventory_lot_id"))] +=
            ExactDecimal::parseUnits(reportText(memberOrNull(row, "base_unit_quantity")), Quantity::kScale,
                                     Quantity::kDigits);
    }

    // For a today of 2025-03-10 the window runs from 2025-02-08 to 2025-05-10, with 2025-04-10
    // dividing the two statuses still ahead.
    const std::string from = plusDays(today, -30);
    const std::string soon = plusMonths(today, 1);
    const std::string horizon = plusMonths(today, 2);
    const MainSaleLots saleLots(storage);
    // A month lot stored as its month's first day sells until the month's last day.
    std::optional<SaleLotRows> narrowed =
        saleLotRowsAmong(transaction, installedLotRowsExpiring(transaction, plusDays(from, -31), horizon));
    // Moving the rows out leaves the optional engaged, so the later test of it still tells whether
    // the narrowed rows were used.
    const SaleLotRows rows = narrowed ? std::move(*narrowed) : MainSaleLots::rows(transaction);
    const std::vector<std::string> stockIds = rows.stockIds(storage.scope().pharmacyId(), storage.scope().branchId());
    const SaleLotStates states(transaction, rows.lotIds(stockIds));
    std::vector<std::vector<FefoLot>> stockLots;
    std::vector<WindowLot> window;
    for (const std::string& stockId : stockIds) {
        stockLots.push_back(saleLots.loadFrom(rows, states, stockId));
    }
    for (std::size_t stock = 0; stock < stockIds.size(); ++stock) {
        const std::vector<FefoLot>& lots = stockLots[stock];
        // Used only for a lot that was loaded, so a stock without lots never reaches into a
        // missing group.
        const auto group = rows.lots.find(stockIds[stock]);
        for (std::size_t at = 0; at < lots.size(); ++at) {
            const FefoLot& lot = lots[at];
            std::optional<std::string> expiry = lot.sellsUntil(today);
            // Both ends of the window belong to it; a lot with no last selling day is left out.
            if (!expiry || *expiry < from || *expiry > horizon) continue;
            // A lot whose last day is today already counts as expired. With a today of 2025-03-10,
            // 2025-04-10 is still atRisk and 2025-04-11 is expirySoon.
            const ExpiryStatus status = *expiry <= today ? ExpiryStatus::expired
                                        : *expiry > soon ? ExpiryStatus::expirySoon
                                                         : ExpiryStatus::atRisk;
            BigInteger quantity = lot.physical().units();
            // Writing off takes stock away, so an expired lot with 0 left and 12 written off is
            // reported with 12. Without the addition it would be dropped by the check below.
            if (status == ExpiryStatus::expired) {
                if (const auto found = writtenOff.find(lot.lotId()); found != writtenOff.end()) quantity += found->second;
            }
            if (quantity <= 0) continue;
            // loadFrom gives one lot per row of its stock, in the rows' order.
            window.push_back({&lot, &group->second[at], std::move(*expiry), status, std::move(quantity)});
        }
    }

    // Without a pending lot receipt the catalogue's lot rows are the installed
    // rows read above. A pending receipt's row may stand for any lot, so then
    // the catalogue's own row of each lot is read.
    RowsById catalogueLotRows;
    if (!narrowed) {
        std::vector<std::string> windowIds;
        for (const WindowLot& entry : window) windowIds.push_back(entry.lot->lotId());
        // Where the catalogue gives several rows for a lot, the last one counts. The map is
        // declared outside this block because the window keeps pointers into it.
        catalogueLotRows = byId(recordsOf(snapshot, "inventory.inventory_lots", windowIds), true);
        for (WindowLot& entry : window) {
            const auto found = catalogueLotRows.find(entry.lot->lotId());
            // A null row keeps the lot in the report, but without a unit.
            entry.row = found == catalogueLotRows.end() ? nullptr : &found->second;
        }
    }

    // Only the rows the window's lots lead to are read.
    std::vector<std::string> stockRowIds;
    for (const WindowLot& entry : window) {
        const std::string* stock = entry.row ? textMember(*entry.row, "branch_batch_stock_id") : nullptr;
        // The window is still in stock order here, so comparing with the last id drops most
        // repeats cheaply; the sort and unique below remove whatever is left.
        if (stock != nullptr && (stockRowIds.empty() || stockRowIds.back() != *stock)) stockRowIds.push_back(*stock);
    }
    std::sort(stockRowIds.begin(), stockRowIds.end());
    stockRowIds.erase(std::unique(stockRowIds.begin(), stockRowIds.end()), stockRowIds.end());
    const RowsById stocks = byId(recordsOf(snapshot, "inventory.branch_batch_stocks", stockRowIds), false);
    std::vector<std::string> batchIds;
    for (const auto& [id, row] : stocks) {
        if (const std::string* batch = textMember(row, "manufacturing_batch_id")) batchIds.push_back(*batch);
    }
    const RowsById batches = byId(recordsOf(snapshot, "catalog.manufacturing_batches", batchIds), false);
    const std::vector<Json> units = recordsOf(snapshot, "catalog.packaging_units");
    const auto byProduct = baseUnitsBy(units, "product_id");
    const auto byPharmacyProduct = baseUnitsBy(units, "pharmacy_product_id");
    std::unordered_map<std::string, std::optional<std::string>> receiptNumbers;
    {
        std::unordered_map<std::string, std::string> numbers;
        for (const Json& receipt : recordsOf(snapshot, "inventory.purchase_receipts")) {
            const std::string* id = textMember(receipt, "id");
            const std::string* number = textMember(receipt, "receipt_number");
            if (id != nullptr && number != nullptr) numbers.insert_or_assign(*id, *number);
        }
        for (const Json& line : recordsOf(snapshot, "inventory.purchase_receipt_lines")) {
            const std::string* lot = textMember(line, "inventory_lot_id");
            if (lot == nullptr) continue;
            const std::string* receipt = textMember(line, "purchase_receipt_id");
            const auto number = receipt == nullptr ? numbers.end() : numbers.find(*receipt);
            // The last line read for a lot decides. If its receipt is unknown or has no number,
            // none is stored, even over a number found earlier.
            receiptNumbers.insert_or_assign(*lot, number == numbers.end() ? std::nullopt
                                                                          : std::optional<std::string>(number->second));
        }
    }

    // Sorted here, where a lot is still small to move.
    std::stable_sort(window.begin(), window.end(),
                     [](const WindowLot& a, const WindowLot& b) { return a.expiry < b.expiry; });
    // One instance serves all the lots.
    LotMedicine medicines(snapshot);
    std::vector<ExpiryLot> lots;
    lots.reserve(window.size());
    for (const WindowLot& entry : window) {
        const FefoLot& lot = *entry.lot;
        const Json* lotRow = entry.row;
        const NamePair& names = medicines.names(lotRow);
        const std::string quantityText = Quantity::fromUnits(entry.quantity).toWire();
        // In hundredths, half away from zero, as a sum of products is.
        const ReportAmount cost = reportCents(roundUnits(entry.quantity * lot.cost().units(),
                                                         Quantity::kScale + Money::kScale, 2,
                                                         Rounding::halfAwayFromZero));
        const std::string& received = lot.receivedAt().text();
        // The first ten characters are taken as the date below; a shorter text fails the whole
        // report instead of showing part of a date.
        if (received.size() < 10) throw FormatException("Expected a received instant");
        const auto receipt = receiptNumbers.find(lot.lotId());
        lots.emplace_back(std::nullopt, std::nullopt, lot.lotId(), branchName, names.englishName(),
                          unitOf(stocks, batches, byProduct, byPharmacyProduct, lotRow),
                          shownQuantity(quantityText), received.substr(0, 10), entry.expiry, names.arabicName(),
                          receipt == receiptNumbers.end() ? std::nullopt : receipt->second, cost,
                          lotRow != nullptr && memberIs(*lotRow, "expiry_precision", "MONTH"), daysBetween(today, entry.expiry),
                          entry.status);
    }
    return lots;
}

}  // namespace

// Lays out the weeks first, then makes one pass over the lots. From 2025-02-08 to 2025-05-10 the
// weeks start on 2025-02-03 and end with the one of 2025-05-05, 14 in all. The lots keep the order
// they came in.
ExpirationReport expirationOf(const std::string& from, const std::string& horizon, std::vector<ExpiryLot> lots) {
    std::vector<std::string> weekStarts;
    std::unordered_map<std::string, std::size_t> weekIndex;
    for (std::string week = mondayOf(from); week <= horizon; week = plusDays(week, 7)) {
        weekIndex.emplace(week, weekStarts.size());
        weekStarts.push_back(week);
    }
    std::map<ExpiryStatus, std::int64_t> counts;
    std::vector<std::map<ExpiryStatus, ReportAmount>> values(weekStarts.size());
    std::vector<std::map<ExpiryStatus, std::int64_t>> numbers(weekStarts.size());
    // Each week starts with a zero for each status, so weeks without lots still appear in full and
    // the look-up by status below finds its entry.
    for (const ExpiryStatus status : kStatuses) {
        counts[status] = 0;
        for (std::size_t at = 0; at < weekStarts.size(); ++at) {
            values[at].emplace(status, ReportAmount::zero());
            numbers[at][status] = 0;
        }
    }
    for (const ExpiryLot& lot : lots) {
        ++counts[lot.status()];
        const auto week = weekIndex.find(mondayOf(lot.expiryDate()));
        // A lot outside the weeks still counts in the total of its status, which was raised just
        // above.
        if (week == weekIndex.end()) continue;
        auto& value = values[week->second].at(lot.status());
        value = value + lot.cost();
        ++numbers[week->second][lot.status()];
    }
    std::map<ExpiryStatus, ExpiryGroup> groups;
    for (const ExpiryStatus status : kStatuses) groups.emplace(status, ExpiryGroup(counts[status]));
    std::vector<ExpiryWeek> weeks;
    for (std::size_t at = 0; at < weekStarts.size(); ++at) {
        weeks.emplace_back(weekStarts[at], std::move(values[at]), std::move(numbers[at]));
    }
    // The lots are handed over last, once the counting no longer needs them.
    return ExpirationReport(std::move(groups), std::move(weeks), std::move(lots));
}

QCoro::Task<ExpirationReport> mainExpirationReport(MainStorage& storage, std::string branchName, std::string today) {
    // The job copies the texts but holds the storage by pointer, so the storage must outlive the
    // task.
    MainStorage* held = &storage;
    auto job = [held, branchName, today](StorageTransaction& transaction) {
        return expiringLots(*held, transaction, branchName, today);
    };
    QCoro::Task<std::vector<ExpiryLot>> reading = storage.read(std::move(job));
    std::vector<ExpiryLot> lots = co_await std::move(reading);
    // These bounds must stay equal to those in expiringLots; a narrower range here would leave
    // lots in the totals that no week shows.
    co_return expirationOf(plusDays(today, -30), plusMonths(today, 2), std::move(lots));
}

}  // namespace tovera
