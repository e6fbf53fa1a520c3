#pragma once

#include <string>
#include <string_view>

#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

namespace tovera {

// A back-office receipt of a transfer into a warehouse branch: the whole
// remainder without "lines", the chosen quantities with them.
class WarehouseTransferReceiptRequest : public FrozenRecord {
public:
    static WarehouseTransferReceiptRequest fromRaw(std::string_view text);

private:
    explicit WarehouseTransferReceiptRequest(const Json& object) : FrozenRecord(object) {}
};

// The service's answer to a warehouse receipt, checked against the request.
class WarehouseTransferReceipt : public FrozenRecord {
public:
    WarehouseTransferReceipt(const Json& answer, std::string_view userId,
                             const WarehouseTransferReceiptRequest& request, std::string_view transferId);

    const std::string& id() const noexcept { return fields_.id; }

private:
    struct Fields {
        std::string id;
    };
    static Fields read(const Json& object, std::string_view userId, const WarehouseTransferReceiptRequest& request,
                       std::string_view transferId);

    Fields fields_;
};

}  // namespace tovera
