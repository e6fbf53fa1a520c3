#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"

// Lists the workspace shows for choosing or browsing, read leniently: the list
// must have its outer shape, while a row that does not read is left out.
namespace tovera {

// A date and time read by the lenient ISO 8601 rule of these lists.
struct LenientInstant {
    // The UTC moment when a zone was written; else the wall-clock time as written.
    std::chrono::sys_time<std::chrono::microseconds> time;
    bool zoned = false;
};

// The body's "items" list ("Expected an items list" otherwise); each object
// item is handed to readRow, and an item that is no object or whose row
// fails with a FormatException is skipped. Other failures pass on.
void forEachLookupItem(const Json& body, const std::function<void(const Json& item)>& readRow);

template <class Row>
std::vector<Row> lookupItems(const Json& body, Row (*readRow)(const Json&)) {
    std::vector<Row> rows;
    forEachLookupItem(body, [&](const Json& item) { rows.push_back(readRow(item)); });
    return rows;
}

class TransferListItem {
public:
    static std::vector<TransferListItem> listFromJson(const Json& body);
    static TransferListItem fromJson(const Json& row);

    const std::string& id() const noexcept { return id_; }
    const std::string& requestNumber() const noexcept { return requestNumber_; }
    const std::string& status() const noexcept { return status_; }
    const std::string& sourceBranchId() const noexcept { return sourceBranchId_; }
    const std::string& destinationBranchId() const noexcept { return destinationBranchId_; }
    const std::optional<std::string>& sourceBranchName() const noexcept { return sourceBranchName_; }
    const std::optional<std::string>& destinationBranchName() const noexcept { return destinationBranchName_; }
    const std::optional<LenientInstant>& createdAt() const noexcept { return createdAt_; }

private:
    TransferListItem() = default;

    std::string id_;
    std::string requestNumber_;
    std::string status_;
    std::string sourceBranchId_;
    std::string destinationBranchId_;
    std::optional<std::string> sourceBranchName_;
    std::optional<std::string> destinationBranchName_;
    std::optional<LenientInstant> createdAt_;
};

class WasteLotChoice {
public:
    static std::vector<WasteLotChoice> listFromJson(const Json& body);
    static WasteLotChoice fromJson(const Json& row);

    const std::string& lotId() const noexcept { return lotId_; }
    const std::string& productName() const noexcept { return productName_; }
    const std::string& availableQuantity() const noexcept { return availableQuantity_; }
    const std::optional<std::string>& batchNumber() const noexcept { return batchNumber_; }
    const std::optional<std::string>& expiryDate() const noexcept { return expiryDate_; }
    // The unit the available quantity counts, when the service names it.
    const std::optional<std::string>& baseUnitName() const noexcept { return baseUnitName_; }

private:
    WasteLotChoice() = default;

    std::string lotId_;
    std::string productName_;
    std::string availableQuantity_;
    std::optional<std::string> batchNumber_;
    std::optional<std::string> expiryDate_;
    std::optional<std::string> baseUnitName_;
};

class RecentWaste {
public:
    static std::vector<RecentWaste> listFromJson(const Json& body);
    static RecentWaste fromJson(const Json& row);

    const std::string& id() const noexcept { return id_; }
    const std::string& productName() const noexcept { return productName_; }
    const std::string& quantity() const noexcept { return quantity_; }
    const std::string& reasonCode() const noexcept { return reasonCode_; }
    const std::string& status() const noexcept { return status_; }
    const std::optional<std::string>& batchNumber() const noexcept { return batchNumber_; }
    const std::optional<LenientInstant>& createdAt() const noexcept { return createdAt_; }

private:
    RecentWaste() = default;

    std::string id_;
    std::string productName_;
    std::string quantity_;
    std::string reasonCode_;
    std::string status_;
    std::optional<std::string> batchNumber_;
    std::optional<LenientInstant> createdAt_;
};

}  // namespace tovera
