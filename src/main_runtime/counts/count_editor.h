#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "main_runtime/sync/owner_queue.h"
#include "protocol/core/json.h"
#include "protocol/core/failures.h"
#include "protocol/counts/count_initialization_import_result.h"
#include "protocol/counts/count_lot_changes.h"
#include "protocol/counts/count_requests.h"
#include "protocol/counts/stock_count_readback.h"

namespace tovera {

class MainStorage;

// A count is not sent for approval while a line recorded on this Main has lot
// changes that miss its difference: approved, it could never be applied.
class CountLineLotsOff : public StateError {
public:
    CountLineLotsOff(int position, std::optional<std::string> product, std::optional<std::string> batch,
                     CountLotChangesOff off)
        : StateError("Count line lot changes do not add up to its difference"),
          position_(position),
          product_(std::move(product)),
          batch_(std::move(batch)),
          off_(std::move(off)) {}
    const char* typeName() const noexcept override { return "CountLineLotsOff"; }

    // The line's place in the count, from 1.
    int position() const noexcept { return position_; }
    // The product and batch number the count names the line by, where it does.
    const std::optional<std::string>& product() const noexcept { return product_; }
    const std::optional<std::string>& batch() const noexcept { return batch_; }
    const CountLotChangesOff& off() const noexcept { return off_; }

private:
    int position_;
    std::optional<std::string> product_;
    std::optional<std::string> batch_;
    CountLotChangesOff off_;
};

// Sends the Main's edits of its open stock count (counted lines, starting
// stock imports, the seal) with durable evidence: each request is stored
// before it is sent, every attempt and outcome is appended, and an edit whose
// outcome is in doubt blocks new edits of the count until it is re-sent
// unchanged and confirmed.
class MainCountEditor {
public:
    using CountReader = std::function<QCoro::Task<StockCountReadback>(std::string countId)>;
    // The answer's raw text of one edit of "LINE", "IMPORT" or "SEAL".
    using EditSender =
        std::function<QCoro::Task<std::string>(std::string countId, std::string kind, std::string rawRequest)>;

    MainCountEditor(MainStorage& storage, CountReader reader, EditSender sender);

    QCoro::Task<StockCountReadback> record(std::string countId, CountEntryRequest request);
    QCoro::Task<StockCountReadback> seal(std::string countId, std::string requestId, std::string expectedRowVersion);
    QCoro::Task<CountInitializationImportResult> import(std::string countId, CountInitializationImport initialization);
    // Re-sends and confirms every pending edit of the count, in order; the
    // first failure ends the pass.
    QCoro::Task<void> recover(std::string countId);

    // Objects of "request_id", "kind" and "raw_request", in insertion order.
    QCoro::Task<std::vector<Json>> pending(std::string countId);
    // "PREPARED", "UNKNOWN", "REJECTED" or "CONFIRMED".
    QCoro::Task<std::string> state(std::string requestId);
    // The rows of every confirmed manual import of the count.
    QCoro::Task<std::vector<std::vector<Json>>> importedRows(std::string countId);

private:
    QCoro::Task<std::string> request(std::string countId, std::string requestId, std::string kind,
                                     std::string rawRequest);
    QCoro::Task<void> outcome(std::string requestId, std::string state, std::optional<int> httpStatus,
                              std::optional<std::string> rawResponse, std::optional<std::string> detail);
    QCoro::Task<void> confirm(std::string requestId, std::string countId, std::string answer,
                              std::optional<StockCountReadback> count);
    StockCountReadback decode(std::string text) const;


    MainStorage& storage_;
    CountReader reader_;
    EditSender sender_;
    OwnerQueue queue_;
};

}  // namespace tovera
