#pragma once

#include <optional>
#include <string>
#include <vector>

#include "main_runtime/sales/lot_reader.h"
#include "protocol/core/json.h"

namespace tovera {

class StorageTransaction;

// What MainSaleLots::rows gives, narrowed to some of the installed lot rows
// and the stocks they name: loadFrom then gives for each stock its lots among
// them. None while a lot receipt is pending, whose rows may stand for any lot.
std::optional<SaleLotRows> saleLotRowsAmong(const StorageTransaction& transaction, std::vector<Json> installedLots);

// The installed lot rows whose stored expiry date lies from `from` to `to`
// (yyyy-MM-dd), with those of every lot a newer projection may have moved
// elsewhere, in stored order.
std::vector<Json> installedLotRowsExpiring(const StorageTransaction& transaction, const std::string& from,
                                           const std::string& to);

}  // namespace tovera
