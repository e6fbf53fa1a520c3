#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

class MainStorage;
class PaidReturnIntent;
class StorageTransaction;

// One closed sale of this Main as a return sees it: what was sold and paid,
// and what earlier returns already took back and refunded.
class OriginalReturnSale {
public:
    OriginalReturnSale(std::string orderId, std::string status, std::string grandTotal, std::string capturedTotal,
                       std::string priorGrandTotal, std::string data, std::optional<std::string> deliveryFeeRefund);

    const std::string& orderId() const noexcept { return orderId_; }
    const std::string& status() const noexcept { return status_; }
    const std::string& grandTotal() const noexcept { return grandTotal_; }
    const std::string& capturedTotal() const noexcept { return capturedTotal_; }
    const std::string& priorGrandTotal() const noexcept { return priorGrandTotal_; }
    // The JSON text of lines, allocations, prior_lines, prior_allocations,
    // payments and prior_account_refund.
    const std::string& dataText() const noexcept { return data_; }
    const std::optional<std::string>& deliveryFeeRefund() const noexcept { return deliveryFeeRefund_; }

    Json data() const;
    std::vector<Json> lines() const;
    std::vector<Json> payments() const;

private:
    std::string orderId_;
    std::string status_;
    std::string grandTotal_;
    std::string capturedTotal_;
    std::string priorGrandTotal_;
    std::string data_;
    std::optional<std::string> deliveryFeeRefund_;
};

// Builds the original sale of a return from what the Main keeps: the retained
// order, its approval command, the confirmed returns of the replica and the
// Main's own returns still in the outbox. Never asks the cloud.
class OriginalReturnSaleLoader {
public:
    explicit OriginalReturnSaleLoader(MainStorage& storage) : storage_(storage) {}

    QCoro::Task<OriginalReturnSale> load(PaidReturnIntent intent);
    QCoro::Task<OriginalReturnSale> loadOrder(std::string orderId);
    // Inside the caller's transaction, so the sale is read as one state with what it writes.
    OriginalReturnSale loadIn(const StorageTransaction& transaction, const std::string& orderId) const;

    // Millionths as 6-decimal text: 2500 gives 0.002500.
    static std::string quantity(const BigInteger& units);

private:
    MainStorage& storage_;
};

}  // namespace tovera
