#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

class MainStorage;
class SaleCatalogueSnapshot;
class StorageTransaction;

// One Waste command as the Main's activity shows it: what the Main did with
// it and how far its upload or failure report has got.
struct MainWasteActivityRecord {
    std::string requestId;
    // The required-work item's server state; "NOT_OBSERVED" without one.
    std::string remoteState;
    // The cloud receipt of the local command's envelope; "NOT_RECEIVED" without one.
    std::string receiptStatus;
    // "VERIFIED_LOCAL_REJECTION" for a retained failure without a stored
    // result, else the stored result's local state; none while neither exists.
    std::optional<std::string> mainState;
    // A voiding command's outcome: "VOIDED" or "EXECUTED".
    std::optional<std::string> voidOutcome;
    std::optional<std::string> failureCode;
    bool inCheckpoint = false;
    bool failureReported = false;
    std::optional<std::string> name;
    std::optional<std::string> nameAr;
    std::optional<std::string> batch;
    std::optional<std::string> quantity;
    std::optional<std::string> reasonCode;
    std::optional<std::string> notes;
    std::optional<std::string> at;
};

// The batch and names of the stock a Waste names: all absent when its stock
// or batch cannot be found, the names alone when the product has none.
struct WasteNames {
    std::optional<std::string> batch;
    std::optional<std::string> name;
    std::optional<std::string> nameAr;
};

// The stocks and batches of many Wastes, read from the catalogue at once, so a
// long activity costs two lookups rather than two a row. A failure on the way
// is logged and leaves the Wastes concerned without names.
class WasteNamesReader {
public:
    WasteNamesReader(const SaleCatalogueSnapshot* snapshot, const std::vector<const Json*>& wastes);
    WasteNames of(const Json* waste) const;

private:
    const SaleCatalogueSnapshot* snapshot_;
    // By lower-case id, the first row of each.
    std::map<std::string, Json> stocks_;
    std::map<std::string, Json> batches_;
};

// Every Waste command the Main knows, inside the caller's transaction, the
// one gathered last first. Fails on evidence that does not hold together.
std::vector<MainWasteActivityRecord> readMainWasteActivity(MainStorage& storage,
                                                           const StorageTransaction& transaction);

}  // namespace tovera
