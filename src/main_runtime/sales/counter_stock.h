#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/sales/fefo.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/sales/sale_lot_rows.h"
#include "protocol/core/json.h"

namespace tovera {

class StorageTransaction;

// What the counter shows of one branch stock for a day: the free base
// quantity of its sellable, unexpired lots and the lot sold first.
struct StockOffer {
    // Base-unit millionths.
    BigInteger available;
    std::optional<FefoLot> first;
    std::optional<std::string> firstExpiry;
    // Every lot of the stock, sellable or not: what can move the figures.
    std::vector<std::string> lotIds;
    // The latest receipt of any of those lots.
    std::optional<ProtocolInstant> latestReceipt;
};

// The stock figures of one counter read (one refresh or one search), inside
// one read transaction: the sale lot rows and the lots' states are read once
// and each stock is worked out once.
class CounterStock {
public:
    CounterStock(const StorageTransaction& transaction, const MainSaleLots& saleLots, std::string day)
        : transaction_(transaction), saleLots_(saleLots), day_(std::move(day)) {}
    // Asked only about these stocks: only their lot rows are read.
    CounterStock(const StorageTransaction& transaction, const MainSaleLots& saleLots, std::string day,
                 std::vector<std::string> stockIds)
        : transaction_(transaction), saleLots_(saleLots), day_(std::move(day)), only_(std::move(stockIds)) {}

    // None for an item not initialized or a stock without a price or with a negative one.
    std::optional<StockOffer> offer(const Json& stockRecord, bool initialized);
    // Whether offer gives anything for the stock: decided by its record alone.
    static bool offers(const Json& stockRecord, bool initialized);
    // The figures offer gives for a stock it offers.
    const StockOffer& figures(const std::string& stockId);
    std::vector<FefoLot> lots(const std::string& stockId);

private:
    StockOffer available(const std::string& stockId);
    // Reads the lot rows and their states: those of the stocks asked about from their stored texts where
    // that reading gives the catalogue's rows, else the catalogue's.
    void read();

    const StorageTransaction& transaction_;
    const MainSaleLots& saleLots_;
    std::string day_;
    std::optional<std::vector<std::string>> only_;
    std::optional<SaleLotRows> rows_;
    std::optional<StoredStockLots> stored_;
    // The states of the lots of every stock asked about, read with the rows.
    std::optional<SaleLotStates> states_;
    std::map<std::string, StockOffer> offers_;
};

}  // namespace tovera
