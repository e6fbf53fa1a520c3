/*
 * Serves the active stock count: reads it, passes edits to the count editor, offers the lots a
 * line may choose from, and supplies starting-stock data. Each operation that depends on a count
 * asks the business day for the current one first, so callers never name a count themselves. Edits
 * then go to the editor under that count's id, while a fresh readback is saved as a local
 * document. Lot choices and catalogue rows come from installed local rows, read in storage jobs.
 */
#include "main_runtime/counts/count_desk.h"

#include <map>
#include <unordered_map>

#include "main_runtime/catalogue/current_rows.h"
#include "main_runtime/counts/count_editor.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/business_day.h"
#include "main_runtime/write/installed_rows.h"
#include "protocol/core/business_days.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

constexpr std::string_view kCountKind = "STOCK_COUNT";

// The only kinds startingStockCatalogue loads. A dataset the catalogue asks for outside this list
// comes back empty rather than failing.
const std::vector<std::string> kStartingStockKinds = {
    "catalog.central_products",    "catalog.pharmacy_products",           "catalog.manufacturing_batches",
    "catalog.product_identifiers", "catalog.pharmacy_product_identifiers", "catalog.packaging_units"};

}  // namespace

CountLotOption::CountLotOption(const Json& lotRow)
    : lotId_(uuidField(lotRow, "id")),
      unitAcquisitionCost_(Money(stringField(lotRow, "unit_acquisition_cost")).toWire()) {
    // A lot without an expiry date is accepted, whether the member is absent or null; only a
    // present date goes through calendarDate.
    if (!isAbsentOrNull(lotRow, "effective_expiry_date")) {
        effectiveExpiryDate_ = calendarDate(stringField(lotRow, "effective_expiry_date"));
    }
}

MainCountDesk::MainCountDesk(MainStorage& storage, const MainBusinessDay& day, MainCountEditor& editor,
                             CountReader countDetail, PreviewReader preview)
    : storage_(storage),
      day_(day),
      editor_(editor),
      countDetail_(std::move(countDetail)),
      preview_(std::move(preview)) {}

QCoro::Task<std::optional<StockCountReadback>> MainCountDesk::currentCount() {
    auto reading = day_.currentCount();
    co_return co_await std::move(reading);
}

// Turns "no current count" into a StateError, so reading, recording, sealing and recovering stop
// before they reach the editor or the count reader.
QCoro::Task<StockCountReadback> MainCountDesk::activeCount() {
    std::optional<StockCountReadback> count = co_await currentCount();
    if (!count) throw StateError("No active Count");
    co_return std::move(*count);
}

// The detail is read in full before the storage job starts, so a failed read leaves the stored
// document untouched. The document is keyed by the count's id.
QCoro::Task<void> MainCountDesk::refresh(std::string countId) {
    auto reading = countDetail_(countId);
    const StockCountReadback count = co_await std::move(reading);
    auto job = [countId, text = count.storedText()](StorageTransaction& transaction) {
        LocalDocuments(transaction.connection()).put(kCountKind, countId, text);
    };
    co_await storage_.serialized(std::move(job));
}

QCoro::Task<void> MainCountDesk::readCount() {
    const StockCountReadback count = co_await activeCount();
    co_await refresh(count.id());
}

QCoro::Task<void> MainCountDesk::recordCount(CountEntryRequest request) {
    const StockCountReadback count = co_await activeCount();
    auto recording = editor_.record(count.id(), std::move(request));
    co_await std::move(recording);
}

QCoro::Task<void> MainCountDesk::sealCount(std::string requestId) {
    const StockCountReadback count = co_await activeCount();
    // The row version comes from the count read just above, so the seal request names the state
    // this call saw.
    auto sealing = editor_.seal(count.id(), std::move(requestId), count.rowVersion().toWire());
    co_await std::move(sealing);
}

QCoro::Task<void> MainCountDesk::recoverCountEdits() {
    const StockCountReadback count = co_await activeCount();
    auto recovering = editor_.recover(count.id());
    co_await std::move(recovering);
}

// A refusal wins over options and is rethrown as the original exception. An id the batch knows
// nothing about gives an empty list, the same answer as a stock without lots.
std::vector<CountLotOption> CountLotBatch::of(const std::string& stockId) const {
    if (const auto refused = refusals_.find(stockId); refused != refusals_.end()) {
        std::rethrow_exception(refused->second);
    }
    const auto found = options_.find(stockId);
    return found == options_.end() ? std::vector<CountLotOption>{} : found->second;
}

// Runs the batch overload with one id, so single and batch reads follow the same rules. A
// malformed id throws here, before the count is read.
QCoro::Task<std::vector<CountLotOption>> MainCountDesk::countLotOptions(std::string stockId) {
    requireUuidId(stockId);
    std::vector<std::string> stockIds;
    stockIds.push_back(stockId);
    QCoro::Task<CountLotBatch> reading = countLotOptions(std::move(stockIds));
    const CountLotBatch batch = co_await std::move(reading);
    co_return batch.of(stockId);
}

// Failures are kept per stock instead of ending the batch. Asked for A, B and C, where A is not on
// the count, B has two good lots and C has one malformed lot, the result refuses A and C and still
// lists both lots of B.
QCoro::Task<CountLotBatch> MainCountDesk::countLotOptions(std::vector<std::string> stockIds) {
    const std::optional<StockCountReadback> count = co_await currentCount();
    CountLotBatch batch;
    std::vector<std::string> asked;
    for (std::string& stockId : stockIds) {
        try {
            requireUuidId(stockId);
            // Without a count, or with one that is no longer a draft, every id is refused and the
            // function returns without a storage read.
            if (!count || count->status() != "DRAFT" || !count->hasStockLine(stockId)) {
                throw StateError("Lot selection requires the active scoped Draft Count");
            }
            asked.push_back(std::move(stockId));
        } catch (const std::exception&) {
            batch.refusals_.emplace(std::move(stockId), std::current_exception());
        }
    }
    if (asked.empty()) co_return batch;
    const MainStoreScope scope = storage_.scope();
    auto job = [asked = std::move(asked), scope](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        CountLotBatch batch;
        // Each table is walked once for all the stocks, however many lines the count has.
        std::unordered_map<std::string, std::vector<Json>> stocks;
        // Only asked stocks get a key, so rows of other stocks are dropped below, and an id asked
        // twice collapses into one entry.
        for (const std::string& stockId : asked) stocks.try_emplace(stockId);
        for (Json& row : installedRows(db, "inventory.branch_batch_stocks")) {
            const Json* id = findMember(row, "id");
            if (id == nullptr || !id->is_string()) continue;
            const auto stock = stocks.find(id->get<std::string>());
            if (stock != stocks.end()) stock->second.push_back(std::move(row));
        }
        for (const auto& [stockId, rows] : stocks) {
            // A stock with no installed row gets neither options nor a refusal, so its lots are
            // skipped below and of() answers with an empty list.
            if (rows.empty()) continue;
            // The id must match exactly one row, and that row must belong to this Main's pharmacy
            // and branch.
            if (rows.size() > 1 || !memberIs(rows.front(), "pharmacy_id", scope.pharmacyId()) ||
                !memberIs(rows.front(), "branch_id", scope.branchId())) {
                batch.refusals_.emplace(stockId, std::make_exception_ptr(FormatException("Foreign Count stock")));
            } else {
                // The empty entry is what admits lots in the next loop; refused stocks have none.
                batch.options_.try_emplace(stockId);
            }
        }
        for (const Json& lot : installedRows(db, "inventory.inventory_lots")) {
            const Json* stockId = findMember(lot, "branch_batch_stock_id");
            if (stockId == nullptr || !stockId->is_string()) continue;
            const auto options = batch.options_.find(stockId->get<std::string>());
            if (options == batch.options_.end()) continue;
            try {
                options->second.emplace_back(lot);
            } catch (const std::exception&) {
                // A malformed lot refuses its own stock only.
                batch.refusals_.emplace(options->first, std::current_exception());
                // Erase last, because the refusal above still uses the iterator's key. With the
                // entry gone, later lots of this stock are skipped and the first error stands.
                batch.options_.erase(options);
            }
        }
        return batch;
    };
    CountLotBatch read = co_await storage_.read(std::move(job));
    // Adds the ids refused before the read. The two sets do not overlap, since only ids that
    // passed the first check were read.
    read.refusals_.merge(batch.refusals_);
    co_return read;
}

QCoro::Task<CountInitializationPreview> MainCountDesk::previewInitialization(CountInitializationSource source) {
    const std::optional<StockCountReadback> count = co_await currentCount();
    if (!count || count->type() != "INITIAL") throw StateError("Preview requires active INITIAL Count");
    auto previewing = preview_(count->id(), std::move(source));
    co_return co_await std::move(previewing);
}

QCoro::Task<void> MainCountDesk::importInitialization(CountInitializationImport initialization) {
    const std::optional<StockCountReadback> count = co_await currentCount();
    if (!count || count->type() != "INITIAL") throw StateError("Import requires active INITIAL Count");
    auto importing = editor_.import(count->id(), std::move(initialization));
    co_await std::move(importing);
    // Runs only after a successful import and stores the count as it reads afterwards. An error
    // here reaches the caller although the import has already completed.
    co_await refresh(count->id());
}

QCoro::Task<std::vector<std::vector<Json>>> MainCountDesk::importedStartingStock() {
    const std::optional<StockCountReadback> count = co_await currentCount();
    // Having no INITIAL count is an ordinary empty answer here, unlike preview and import, which
    // throw.
    if (!count || count->type() != "INITIAL") co_return std::vector<std::vector<Json>>{};
    auto reading = editor_.importedRows(count->id());
    co_return co_await std::move(reading);
}

QCoro::Task<StartingStockCatalogue> MainCountDesk::startingStockCatalogue() {
    auto job = [](StorageTransaction& transaction) {
        // The transparent comparator lets the lookup below search by string_view without building
        // a string.
        std::map<std::string, std::vector<Json>, std::less<>> datasets;
        for (const ReplicaRow& row : currentRows(transaction.connection(), kStartingStockKinds)) {
            datasets[row.kind].push_back(syncObject(row.rawJson));
        }
        return datasets;
    };
    const auto datasets = co_await storage_.read(std::move(job));
    // The reader borrows datasets from this coroutine's frame, so it must not be kept beyond this
    // call.
    co_return StartingStockCatalogue::fromRecords(
        [&datasets](std::string_view name) {
            const auto found = datasets.find(name);
            return found == datasets.end() ? std::vector<Json>{} : found->second;
        },
        storage_.scope().pharmacyId());
}

}  // namespace tovera
