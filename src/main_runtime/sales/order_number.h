#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace tovera {

class MainStorage;
class StorageTransaction;

// Hands out the order numbers of the branch: "<branch code>-<YYYYMMDD>-<counter>",
// counted per business day past every number of that day the Main can see, and
// the same number again for the same request.
class MainOrderNumbers {
public:
    explicit MainOrderNumbers(MainStorage& storage) : storage_(storage) {}

    // In a write job of its own on the storage's queue.
    QCoro::Task<std::string> allocate(std::string branchCode, std::string businessDate, std::string orderId,
                                      std::string requestId);
    // Inside the caller's write transaction.
    std::string allocateInTransaction(const StorageTransaction& transaction, const std::string& branchCode,
                                      const std::string& businessDate, const std::string& orderId,
                                      const std::string& requestId) const;
    // The number already handed to the request for this order, whatever day it names.
    std::optional<std::string> heldInTransaction(const StorageTransaction& transaction, const std::string& orderId,
                                                 const std::string& requestId) const;

private:
    MainStorage& storage_;
};

}  // namespace tovera
