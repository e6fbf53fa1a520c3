/*
 * Finds the branch's lots that stop selling soon and keeps track of which a reminder has already
 * covered. Loading takes two storage reads: the first works out sell-until dates and available
 * quantities from the stock rows, the second adds names and batches from the catalogue, and the
 * merged list is sorted last. The catalogue may change between the two, so a lot it no longer
 * holds stays in the list without a row. Marks are local documents, which the filter reads and the
 * marking step adds.
 */
#include "main_runtime/waste/near_expiry.h"

#include <algorithm>
#include <unordered_map>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/sale_lot_rows.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/waste/lot_medicine.h"
#include "protocol/core/calendar_months.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// Part of the stored marks' key: with another text the existing marks would no longer be found and
// their reminders would return.
constexpr std::string_view kShownKind = "NEAR_EXPIRY_SHOWN";

// A lot inside the window, before the catalogue names it.
struct WindowLot {
    std::string lotId;
    // The last selling day worked out for the lot, not the expiry as stored.
    std::string expiresOn;
    std::string available;
};

}  // namespace

QCoro::Task<std::vector<NearExpiryLot>> MainNearExpiry::load(std::string today) const {
    MainStorage* storage = &storage_;
    auto inWindow = [storage, today](StorageTransaction& transaction) {
        // Dates are YYYY-MM-DD text, so comparing strings compares days. With today 2026-01-30, a
        // month lot stored as 2026-01-01 still sells until 2026-01-31; going back 31 days to
        // 2025-12-30 keeps it among the narrowed rows.
        const std::string last = plusMonths(today, kWindowMonths);
        const MainSaleLots saleLots(*storage);
        // A month lot stored as its month's 1st sells until the month's last day.
        std::optional<SaleLotRows> narrowed =
            saleLotRowsAmong(transaction, installedLotRowsExpiring(transaction, plusDays(today, -31), last));
        // Without a narrowed set all rows are read. The date tests below run either way, so
        // narrowing saves work and does not decide the result.
        const SaleLotRows rows = narrowed ? std::move(*narrowed) : MainSaleLots::rows(transaction);
        const std::vector<std::string> stockIds = rows.stockIds(storage->scope().pharmacyId(), storage->scope().branchId());
        const SaleLotStates states(transaction, rows.lotIds(stockIds));
        std::vector<WindowLot> found;
        for (const std::string& stockId : stockIds) {
            for (const FefoLot& lot : saleLots.loadFrom(rows, states, stockId)) {
                const std::optional<std::string> until = lot.sellsUntil(today);
                // Open at today, closed at the end: for today 2026-01-15, a lot selling until that
                // day is left out, while 2026-01-16 to 2026-03-15 is kept.
                if (!until || *until <= today || *until > last) continue;
                const Quantity available = lot.available();
                if (available.units() <= 0) continue;
                found.push_back({lot.lotId(), *until, available.toWire()});
            }
        }
        return found;
    };
    QCoro::Task<std::vector<WindowLot>> reading = storage_.read(std::move(inWindow));
    const std::vector<WindowLot> window = co_await std::move(reading);

    auto named = [storage, today, window](StorageTransaction& transaction) {
        const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(*storage).snapshotInTransaction(transaction);
        std::vector<std::string> ids;
        ids.reserve(window.size());
        for (const WindowLot& lot : window) ids.push_back(lot.lotId);
        // The id lookup ignores case; a lot's row is the first whose id is exactly its own.
        std::unordered_map<std::string, Json> rowsById;
        for (Json& row : snapshot.recordsById("inventory.inventory_lots", ids)) {
            if (const std::string* id = textMember(row, "id")) rowsById.try_emplace(*id, std::move(row));
        }
        LotMedicine medicine(snapshot);
        std::vector<NearExpiryLot> lots;
        lots.reserve(window.size());
        for (const WindowLot& lot : window) {
            const auto found = rowsById.find(lot.lotId);
            // Null when no catalogue row has exactly this id. The lot is still listed, with
            // `monthOnly` false.
            const Json* row = found == rowsById.end() ? nullptr : &found->second;
            const NamePair& names = medicine.names(row);
            // `daysLeft` is at least 1, because the window left out lots ending today or earlier;
            // from 2026-01-15 to 2026-01-18 it is 3.
            lots.emplace_back(NearExpiryLot::Fields{
                .lotId = lot.lotId,
                .name = names.englishName(),
                .nameAr = names.arabicName(),
                .batch = medicine.batch(row),
                .expiresOn = lot.expiresOn,
                .monthOnly = row && memberIs(*row, "expiry_precision", "MONTH"),
                .available = lot.available,
                // Calendar days, so a change of summer time never takes a day off.
                .daysLeft = daysBetween(today, lot.expiresOn),
            });
        }
        return lots;
    };
    QCoro::Task<std::vector<NearExpiryLot>> naming = storage_.read(std::move(named));
    std::vector<NearExpiryLot> lots = co_await std::move(naming);
    // The date decides first and the name only on equal dates. Lots equal in both keep the order
    // in which the window read found them.
    std::stable_sort(lots.begin(), lots.end(), [](const NearExpiryLot& a, const NearExpiryLot& b) {
        if (const int dates = compareUtf16(a.expiresOn(), b.expiresOn())) return dates < 0;
        return compareUtf16(a.name(), b.name()) < 0;
    });
    co_return lots;
}

// The document ids are the lots' `shownKey` values; the text stored with them is not needed here.
QCoro::Task<std::set<std::string>> MainNearExpiry::shown() const {
    auto job = [](StorageTransaction& transaction) {
        std::set<std::string> ids;
        for (LocalDocument& document : LocalDocuments(transaction.connection()).newestFirst(kShownKind)) {
            ids.insert(std::move(document.id));
        }
        return ids;
    };
    QCoro::Task<std::set<std::string>> reading = storage_.read(std::move(job));
    std::set<std::string> ids = co_await std::move(reading);
    co_return ids;
}

QCoro::Task<std::vector<NearExpiryLot>> MainNearExpiry::notShown(std::vector<NearExpiryLot> lots) const {
    QCoro::Task<std::set<std::string>> reading = shown();
    const std::set<std::string> marked = co_await std::move(reading);
    std::vector<NearExpiryLot> fresh;
    // One read of the marks serves the whole list, and the lots kept are moved, not copied, out of
    // the argument.
    for (NearExpiryLot& lot : lots) {
        if (!marked.contains(lot.shownKey())) fresh.push_back(std::move(lot));
    }
    co_return fresh;
}

QCoro::Task<void> MainNearExpiry::markShown(std::vector<NearExpiryLot> lots) const {
    auto job = [lots = std::move(lots)](StorageTransaction& transaction) {
        const LocalDocuments documents(transaction.connection());
        for (const NearExpiryLot& lot : lots) {
            // Marking a lot again leaves its existing mark as it is, so repeated calls do no harm.
            documents.addIfMissing(kShownKind, lot.shownKey(), WireJson::javascript(Json{{"expiry", lot.expiresOn()}}));
        }
    };
    QCoro::Task<void> writing = storage_.serialized(std::move(job));
    co_await std::move(writing);
}

}  // namespace tovera
