#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

namespace tovera {

// The service's view of one stock transfer, with its lines and the source
// lots set aside for them. `branchId`, when given, must be one of its two ends.
class StockTransferDetail : public FrozenRecord {
public:
    StockTransferDetail(const Json& detail, std::string_view transferId, std::string_view pharmacyId,
                        const std::optional<std::string>& branchId = std::nullopt);
    // The detail as text, which must decode to an object.
    static StockTransferDetail fromText(std::string_view detailText, std::string_view transferId,
                                        std::string_view pharmacyId,
                                        const std::optional<std::string>& branchId = std::nullopt);

    const std::string& id() const noexcept { return fields_.id; }
    const std::string& sourceBranchId() const noexcept { return fields_.sourceBranchId; }
    const std::string& destinationBranchId() const noexcept { return fields_.destinationBranchId; }
    const std::string& status() const noexcept { return fields_.status; }
    const std::vector<Json>& lines() const noexcept { return fields_.lines; }
    const std::vector<Json>& allocations() const noexcept { return fields_.allocations; }

private:
    struct Fields {
        std::string id;
        std::string sourceBranchId;
        std::string destinationBranchId;
        std::string status;
        std::vector<Json> lines;
        std::vector<Json> allocations;
    };
    static Fields read(const Json& object, std::string_view transferId, std::string_view pharmacyId,
                       const std::optional<std::string>& branchId);
    static void readLines(const Fields& fields);
    static void readAllocations(const Fields& fields);

    Fields fields_;
};

// The request to create a transfer; its values are read from toJson().
class StockTransferRequest : public FrozenRecord {
public:
    static StockTransferRequest fromRaw(std::string_view text);

private:
    explicit StockTransferRequest(const Json& object) : FrozenRecord(object) {}
};

// The answer to a creation request, checked against that request.
class CreatedStockTransfer : public FrozenRecord {
public:
    CreatedStockTransfer(const Json& answer, const StockTransferRequest& request);

    const std::string& id() const noexcept { return fields_.id; }
    const std::string& status() const noexcept { return fields_.status; }

private:
    struct Fields {
        std::string id;
        std::string status;
    };
    static Fields read(const Json& object, const StockTransferRequest& request);

    Fields fields_;
};

}  // namespace tovera
