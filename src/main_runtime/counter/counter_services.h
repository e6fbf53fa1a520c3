#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/medical/alternatives_answer.h"

class QObject;

namespace tovera {

class CounterMedicalAdvice;
class MainExecutionAuthority;
class MainOrderService;
class MainStorage;
class PaymentCommandOwner;
class Scheduler;

// What the counter backend uses of the running Main, filled in by the runtime
// that owns it all and outlives every backend made over it.
struct CounterServices {
    MainStorage& storage;
    const MainExecutionAuthority& execution;
    MainOrderService& orders;
    const PaymentCommandOwner& payments;
    Scheduler& scheduler;
    // The runtime object: what lives as long as the runtime hangs on it.
    QObject& owner;
    std::function<bool()> closed;
    std::function<QCoro::Task<void>()> ensureDisplay;
    std::function<QCoro::Task<std::string>(std::string requestId, std::string name, std::vector<Json> addresses,
                                           std::optional<std::string> phone, std::optional<std::string> idNumber)>
        addCustomer;
    std::function<QCoro::Task<void>(std::string customerId, std::optional<std::string> idNumber,
                                    std::optional<std::string> phone)>
        changeCustomer;
    std::function<QCoro::Task<Json>(std::string customerId)> readCustomer;
    // Other branches' stock of the products, from the cloud service.
    std::function<QCoro::Task<AlsoAtByProduct>(std::vector<std::string> productIds)> alsoAt;
    // The Main's medicine knowledge; none answers as a Main that holds none.
    std::shared_ptr<const CounterMedicalAdvice> medical;
};

}  // namespace tovera
