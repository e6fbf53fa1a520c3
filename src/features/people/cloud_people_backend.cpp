/*
 * Passes each call to the cloud client with the stored login put first and hands back the client's
 * own task, so nothing is checked, retried or caught at this level.
 */
#include "features/people/cloud_people_backend.h"

#include "transport/human_cloud_client.h"

namespace tovera {

// Like the methods below, a plain function and not a coroutine: the arguments move straight into
// the client's call.
QCoro::Task<std::vector<Json>> CloudPeopleBackend::customers(std::string query) const {
    return client_->customers(login_, std::move(query));
}

QCoro::Task<std::vector<Json>> CloudPeopleBackend::addresses(std::string customerId) const {
    return client_->customerAddresses(login_, std::move(customerId));
}

// The request id comes from the caller, as in addSupplier.
QCoro::Task<Json> CloudPeopleBackend::addCustomer(std::string requestId, Json fields) const {
    return client_->addCustomer(login_, std::move(requestId), std::move(fields));
}

QCoro::Task<Json> CloudPeopleBackend::addAddress(std::string customerId, Json address) const {
    return client_->addCustomerAddress(login_, std::move(customerId), std::move(address));
}

QCoro::Task<Json> CloudPeopleBackend::changeCustomer(std::string customerId, Json fields) const {
    return client_->changeCustomer(login_, std::move(customerId), std::move(fields));
}

QCoro::Task<void> CloudPeopleBackend::deleteCustomer(std::string customerId) const {
    return client_->deleteCustomer(login_, std::move(customerId));
}

QCoro::Task<std::vector<Json>> CloudPeopleBackend::suppliers() const { return client_->suppliers(login_); }

// phone stays optional on its way to the client, so a missing number remains distinct from an
// empty one.
QCoro::Task<Json> CloudPeopleBackend::addSupplier(std::string requestId, std::string name,
                                                  std::optional<std::string> phone) const {
    return client_->addSupplier(login_, std::move(requestId), std::move(name), std::move(phone));
}

}  // namespace tovera
