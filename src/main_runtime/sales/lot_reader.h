#pragma once

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/sales/bucket_overlay.h"
#include "main_runtime/sales/fefo.h"
#include "main_runtime/storage/working_quantities.h"
#include "protocol/core/json.h"

namespace tovera {

class LotRow;
class MainStorage;
class SaleCatalogueSnapshot;
class StorageTransaction;
struct StoredStockLots;

// The rows sale lots are built from, read once for any number of stocks: the
// installed checkpoint's stock and lot rows with those of pending local
// receipts, and the installed batch recalls.
struct SaleLotRows {
    // Stock rows by their id; normally one each.
    std::map<std::string, std::vector<Json>> stocks;
    // Lot rows by their branch stock id, in reading order.
    std::map<std::string, std::vector<Json>> lots;
    std::vector<Json> recalls;

    // The stocks of a single row of this pharmacy and branch, in id order.
    std::vector<std::string> stockIds(const std::string& pharmacyId, const std::string& branchId) const;
    // The text ids of the lot rows of every stock, or of the given stocks only.
    std::vector<std::string> lotIds(const std::optional<std::vector<std::string>>& stockIds = std::nullopt) const;
};

// What the Main holds of some lots beside their rows, read together in a few
// statements whatever their number: newer lot projections, pending bucket
// effects and working quantities.
struct SaleLotStates {
    SaleLotStates(const StorageTransaction& transaction, const std::vector<std::string>& lotIds);

    // The lots' local rows, which a lot's projection, buckets and working quantity read together.
    std::shared_ptr<const LotLocalRows> local;
    MainBucketOverlay buckets;
    WorkingQuantities working;
};

// The stocks order lines sell from, as far as they name them in text.
std::vector<std::string> stocksOf(const std::vector<Json>& lines);

// Builds the first-expiry-first-out lots of a branch stock from what the Main
// knows now: rows, newer lot projections, pending effects and active recalls.
class MainSaleLots {
public:
    explicit MainSaleLots(MainStorage& storage) : storage_(storage) {}

    // In a read job of its own.
    QCoro::Task<std::vector<FefoLot>> load(std::string stockId);

    // Inside the caller's transaction, which then sees its own earlier writes.
    static SaleLotRows rows(const StorageTransaction& transaction);
    // The same for the given stocks only; what loadFrom gives for them is unchanged.
    SaleLotRows rows(const StorageTransaction& transaction, const std::vector<std::string>& stockIds) const;
    // The same from the transaction's catalogue snapshot, which the caller has taken already.
    static SaleLotRows rows(const StorageTransaction& transaction, const SaleCatalogueSnapshot& catalogue,
                            const std::vector<std::string>& stockIds);
    // One lot per lot row of the stock, in the rows' order.
    std::vector<FefoLot> loadFrom(const StorageTransaction& transaction, const SaleLotRows& rows,
                                  const std::string& stockId) const;
    // The same from states read for (at least) the stock's lots.
    std::vector<FefoLot> loadFrom(const SaleLotRows& rows, const SaleLotStates& states,
                                  const std::string& stockId) const;
    // The same from the stock's lot rows, read already; `rows` gives the stock and the recalls.
    std::vector<FefoLot> loadFrom(const SaleLotRows& rows, const std::vector<LotRow>& lotRows,
                                  const SaleLotStates& states, const std::string& stockId) const;
    // The same from the stocks' stored lot rows.
    std::vector<FefoLot> loadFrom(const StoredStockLots& stored, const SaleLotStates& states,
                                  const std::string& stockId) const;

private:
    // Whether the stock's lots sell: no active recall of its batch; it must be this branch's one stock of its id.
    bool sellableStock(const SaleLotRows& rows, const std::string& stockId) const;
    static FefoLot saleLot(const LotRow& row, const SaleLotStates& states, const std::string& stockId, bool sellable);

    MainStorage& storage_;
};

}  // namespace tovera
