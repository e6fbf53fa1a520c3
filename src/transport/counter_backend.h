#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"
#include "protocol/counter/counter_view.h"
#include "protocol/medical/alternatives_answer.h"
#include "protocol/medical/product_medical.h"
#include "protocol/sales/counter_wire.h"
#include "protocol/sales/payment_line.h"
#include "transport/counter_requests.h"

namespace tovera {

// A call that gave up waiting: whether it reached the other side is unknown.
TOVERA_FAILURE_TYPE(CounterTimedOut, ToveraFailure);

// The contract one counter controller drives, on the Main itself or on a till
// over the LAN. Every operation may fail by throwing; a till's backend throws
// MainLanRefused and MainLanDisconnected, which decide whether a failed action
// is in doubt.
class CounterBackend {
public:
    virtual ~CounterBackend() = default;

    // The view of the order, or of a new sale when none. Reads only.
    virtual QCoro::Task<CounterView> read(std::optional<std::string> orderId) = 0;
    // Fixes the whole command; only execute changes the order.
    virtual QCoro::Task<CounterAction> prepare(CounterPreparation preparation) = 0;
    // Idempotent per action identifier.
    virtual QCoro::Task<CounterResult> execute(CounterAction action) = 0;
    // False means the action can never commit afterwards.
    virtual QCoro::Task<bool> committed(CounterAction action) = 0;
    virtual QCoro::Task<std::optional<Json>> readUi() = 0;
    // Completes once the journal object is stored durably, as a whole.
    virtual QCoro::Task<void> saveUi(Json state) = 0;
    virtual QCoro::Task<std::vector<CatalogueHit>> searchCatalogue(std::string text) = 0;
    virtual QCoro::Task<AlternativesAnswer> alternatives(std::string productId) = 0;
    virtual QCoro::Task<ProductMedical> productMedical(std::string productId) = 0;
    virtual QCoro::Task<std::string> addCustomer(CounterNewCustomer customer) = 0;
    virtual QCoro::Task<std::string> addCustomerWithIdNumber(CounterNewCustomer customer, std::string idNumber) = 0;
    virtual QCoro::Task<Json> changeCustomer(std::string customerId, std::optional<std::string> idNumber,
                                             std::optional<std::string> phone) = 0;
    virtual QCoro::Task<Json> readCustomer(std::string customerId) = 0;
};

}  // namespace tovera
