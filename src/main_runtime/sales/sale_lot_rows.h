#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/sales/lot_row.h"
#include "protocol/core/json.h"

namespace tovera {

class StorageTransaction;

// What MainSaleLots::rows gives, narrowed to some of the installed lot rows
// and the stocks they name: loadFrom then gives for each stock its lots among
// them. None while a lot receipt is pending, whose rows may stand for any lot.
std::optional<SaleLotRows> saleLotRowsAmong(const StorageTransaction& transaction, std::vector<Json> installedLots);

// What saleLotRowsAmong gives for installed lots of the stocks, without the lot
// rows: the stocks' rows and the batch recalls. None while a lot receipt is pending.
std::optional<SaleLotRows> saleStockRows(const StorageTransaction& transaction,
                                         const std::vector<std::string>& stockIds);

// Installed lot rows read straight from their stored texts, grouped by stock as
// SaleLotRows groups its lot rows, each group in reading order.
struct StoredLotRows {
    std::map<std::string, std::vector<LotRow>, std::less<>> byStock;

    // Reads the text's row into its group; decodedRow's failure for a text that is no row.
    const LotRow& add(std::string_view text);
    // Puts a row read already into its group.
    const LotRow& add(LotRow row);
    // The text ids of every row, as SaleLotRows::lotIds gives them.
    std::vector<std::string> lotIds() const;
    // The stocks the rows name in text, each once, in id order.
    std::vector<std::string> stockIds() const;
};

// The stocks' rows and the batch recalls, as saleStockRows gives them, with the stocks' installed lot rows
// read straight from their stored texts: for each stock, the lots MainSaleLots::rows gives it, without
// decoding whole rows.
struct StoredStockLots {
    SaleLotRows stocks;
    StoredLotRows lots;
};

// None while a lot receipt is pending, whose rows the catalogue lays over the stored ones, or when a row is
// not plain: a plain row names its stock once, so its decoding files it under the stock SQLite found it by,
// and its members read as the decoding reads them.
std::optional<StoredStockLots> storedStockLots(const StorageTransaction& transaction,
                                               const std::vector<std::string>& stockIds);

// An installed lot and the branch stock it names.
struct InstalledLotStock {
    std::string lotId;
    std::string stockId;
};

// The installed lot rows whose id is exactly one of `lotIds`, as the sale
// catalogue's id read finds them and in its order, with only their stock read
// out of each. None while a lot receipt is pending (its rows are laid over the
// installed ones) or when a found row's stock is not a UUID text.
std::optional<std::vector<InstalledLotStock>> installedLotStocks(const StorageTransaction& transaction,
                                                                 const std::vector<std::string>& lotIds);

// The installed lot rows whose stored expiry date lies from `from` to `to`
// (yyyy-MM-dd), with those of every lot a newer projection may have moved
// elsewhere, in stored order.
std::vector<Json> installedLotRowsExpiring(const StorageTransaction& transaction, const std::string& from,
                                           const std::string& to);

}  // namespace tovera
