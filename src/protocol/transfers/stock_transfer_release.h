#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

namespace tovera {

// The request to release what remains of one transfer allocation.
class StockTransferReleaseRequest : public FrozenRecord {
public:
    static StockTransferReleaseRequest fromJson(const Json& object);
    StockTransferReleaseRequest(std::string_view id, std::string_view allocationId, std::string_view quantity,
                                std::string_view reason);

private:
    explicit StockTransferReleaseRequest(const Json& object) : FrozenRecord(object) {}
};

// The answer to a release: a hold command for the source Main, or a release
// the service recorded directly.
class StockTransferReleaseResult : public FrozenRecord {
public:
    StockTransferReleaseResult(const Json& answer, std::string_view userId, std::string_view pharmacyId,
                               const StockTransferReleaseRequest& request, std::string_view transferId);

    bool isMainCommand() const noexcept { return fields_.isMainCommand; }

private:
    struct Fields {
        bool isMainCommand = false;
    };
    static Fields read(const Json& object, std::string_view userId, std::string_view pharmacyId,
                       const StockTransferReleaseRequest& request, std::string_view transferId);

    Fields fields_;
};

// The request to cancel a transfer whose hold command the source Main applied.
class StockTransferCancelRequest : public FrozenRecord {
public:
    static StockTransferCancelRequest fromJson(const Json& object);
    StockTransferCancelRequest(std::string_view id, std::string_view operationId, std::int64_t payloadVersion,
                               std::string_view payloadHash, std::string_view reason);

    std::string id() const;

private:
    explicit StockTransferCancelRequest(const Json& object) : FrozenRecord(object) {}
};

// The state of a transfer's hold command at the source Main terminal.
class StockTransferTerminalStatus : public FrozenRecord {
public:
    explicit StockTransferTerminalStatus(const Json& answer);

    const std::string& id() const noexcept { return fields_.id; }
    const std::string& state() const noexcept { return fields_.state; }
    const std::string& hash() const noexcept { return fields_.hash; }
    int version() const noexcept { return fields_.version; }

private:
    struct Fields {
        std::string id;
        std::string state;
        std::string hash;
        int version = 1;
    };
    static Fields read(const Json& object);

    Fields fields_;
};

}  // namespace tovera
