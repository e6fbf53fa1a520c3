#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QCoro/QCoroTask>

#include "main_runtime/counts/starting_stock_catalogue.h"
#include "protocol/core/json.h"
#include "protocol/counts/count_initialization_import.h"
#include "protocol/counts/count_initialization_preview.h"
#include "protocol/counts/count_requests.h"
#include "protocol/counts/stock_count_readback.h"

namespace tovera {

class MainBusinessDay;
class MainCountEditor;
class MainStorage;

// One lot a counted line may be allocated to.
class CountLotOption {
public:
    explicit CountLotOption(const Json& lotRow);

    const std::string& lotId() const noexcept { return lotId_; }
    // Exactly 4 decimals.
    const std::string& unitAcquisitionCost() const noexcept { return unitAcquisitionCost_; }
    const std::optional<std::string>& effectiveExpiryDate() const noexcept { return effectiveExpiryDate_; }

private:
    std::string lotId_;
    std::string unitAcquisitionCost_;
    std::optional<std::string> effectiveExpiryDate_;
};

// The lots of many of the count's stocks, read at once: each stock's own
// options, or the refusal a read of that stock alone gives.
class CountLotBatch {
public:
    std::vector<CountLotOption> of(const std::string& stockId) const;

private:
    friend class MainCountDesk;
    std::unordered_map<std::string, std::vector<CountLotOption>> options_;
    std::unordered_map<std::string, std::exception_ptr> refusals_;
};

// The one entry of the count-day screen onto the branch's active count: it
// reads and refreshes the count, hands edits to the count editor, lists lot
// options and previews and imports the first count's starting stock.
class MainCountDesk {
public:
    // The count with its lines, from the cloud service.
    using CountReader = std::function<QCoro::Task<StockCountReadback>(std::string countId)>;
    using PreviewReader =
        std::function<QCoro::Task<CountInitializationPreview>(std::string countId, CountInitializationSource source)>;

    MainCountDesk(MainStorage& storage, const MainBusinessDay& day, MainCountEditor& editor, CountReader countDetail,
                  PreviewReader preview);

    QCoro::Task<void> readCount();
    QCoro::Task<void> recordCount(CountEntryRequest request);
    QCoro::Task<void> sealCount(std::string requestId);
    QCoro::Task<void> recoverCountEdits();
    QCoro::Task<std::vector<CountLotOption>> countLotOptions(std::string stockId);
    // The lots of every stock in one read of the count and one of the lots.
    QCoro::Task<CountLotBatch> countLotOptions(std::vector<std::string> stockIds);
    QCoro::Task<CountInitializationPreview> previewInitialization(CountInitializationSource source);
    QCoro::Task<void> importInitialization(CountInitializationImport initialization);
    QCoro::Task<std::vector<std::vector<Json>>> importedStartingStock();
    QCoro::Task<StartingStockCatalogue> startingStockCatalogue();

private:
    QCoro::Task<StockCountReadback> activeCount();
    QCoro::Task<std::optional<StockCountReadback>> currentCount();
    QCoro::Task<void> refresh(std::string countId);

    MainStorage& storage_;
    const MainBusinessDay& day_;
    MainCountEditor& editor_;
    CountReader countDetail_;
    PreviewReader preview_;
};

}  // namespace tovera
