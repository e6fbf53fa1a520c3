#include "main_runtime/counts/count_desk.h"

#include <map>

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

const std::vector<std::string> kStartingStockKinds = {
    "catalog.central_products",    "catalog.pharmacy_products",           "catalog.manufacturing_batches",
    "catalog.product_identifiers", "catalog.pharmacy_product_identifiers", "catalog.packaging_units"};

bool hasStockLine(const StockCountReadback& count, const std::string& stockId) {
    if (!count.hasLines()) return false;
    for (const Json& line : count.lines()) {
        if (memberIs(line, "branch_batch_stock_id", stockId)) return true;
    }
    return false;
}

}  // namespace

CountLotOption::CountLotOption(const Json& lotRow)
    : lotId_(uuidField(lotRow, "id")),
      unitAcquisitionCost_(Money(stringField(lotRow, "unit_acquisition_cost")).toWire()) {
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

QCoro::Task<StockCountReadback> MainCountDesk::activeCount() {
    std::optional<StockCountReadback> count = co_await currentCount();
    if (!count) throw StateError("No active Count");
    co_return std::move(*count);
}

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
    auto sealing = editor_.seal(count.id(), std::move(requestId), count.rowVersion().toWire());
    co_await std::move(sealing);
}

QCoro::Task<void> MainCountDesk::recoverCountEdits() {
    const StockCountReadback count = co_await activeCount();
    auto recovering = editor_.recover(count.id());
    co_await std::move(recovering);
}

QCoro::Task<std::vector<CountLotOption>> MainCountDesk::countLotOptions(std::string stockId) {
    requireUuidId(stockId);
    const std::optional<StockCountReadback> count = co_await currentCount();
    if (!count || count->status() != "DRAFT" || !hasStockLine(*count, stockId)) {
        throw StateError("Lot selection requires the active scoped Draft Count");
    }
    const MainStoreScope scope = storage_.scope();
    auto job = [stockId, scope](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        std::vector<CountLotOption> options;
        std::vector<Json> stocks;
        for (Json& row : installedRows(db, "inventory.branch_batch_stocks")) {
            if (memberIs(row, "id", stockId)) stocks.push_back(std::move(row));
        }
        if (stocks.empty()) return options;
        if (stocks.size() > 1 || !memberIs(stocks.front(), "pharmacy_id", scope.pharmacyId()) ||
            !memberIs(stocks.front(), "branch_id", scope.branchId())) {
            throw FormatException("Foreign Count stock");
        }
        for (const Json& lot : installedRows(db, "inventory.inventory_lots")) {
            if (memberIs(lot, "branch_batch_stock_id", stockId)) options.emplace_back(lot);
        }
        return options;
    };
    co_return co_await storage_.read(std::move(job));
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
    co_await refresh(count->id());
}

QCoro::Task<std::vector<std::vector<Json>>> MainCountDesk::importedStartingStock() {
    const std::optional<StockCountReadback> count = co_await currentCount();
    if (!count || count->type() != "INITIAL") co_return std::vector<std::vector<Json>>{};
    auto reading = editor_.importedRows(count->id());
    co_return co_await std::move(reading);
}

QCoro::Task<StartingStockCatalogue> MainCountDesk::startingStockCatalogue() {
    auto job = [](StorageTransaction& transaction) {
        std::map<std::string, std::vector<Json>, std::less<>> datasets;
        for (const ReplicaRow& row : currentRows(transaction.connection(), kStartingStockKinds)) {
            datasets[row.kind].push_back(syncObject(row.rawJson));
        }
        return datasets;
    };
    const auto datasets = co_await storage_.read(std::move(job));
    co_return StartingStockCatalogue::fromRecords(
        [&datasets](std::string_view name) {
            const auto found = datasets.find(name);
            return found == datasets.end() ? std::vector<Json>{} : found->second;
        },
        storage_.scope().pharmacyId());
}

}  // namespace tovera
