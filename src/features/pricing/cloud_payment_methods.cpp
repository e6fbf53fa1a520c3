/*
 * Passes each payment-method call to the cloud client together with the login held since
 * construction, and returns the client's own task, so results and failures reach the awaiting
 * caller unchanged.
 */
#include "features/pricing/cloud_payment_methods.h"

namespace tovera {

CloudPaymentMethods::CloudPaymentMethods(HumanCloudClient& client, HumanLoginResponse login)
    : client_(&client), login_(std::move(login)) {}

QCoro::Task<std::vector<Json>> CloudPaymentMethods::list() const { return client_->paymentMethods(login_); }

QCoro::Task<std::vector<Json>> CloudPaymentMethods::bankAccounts() const {
    return client_->paymentMethodBankAccounts(login_);
}

QCoro::Task<Json> CloudPaymentMethods::add(std::string requestId, std::optional<PaymentArrival> arrival,
                                           std::string kind, std::string name) const {
    // The client takes the name before the kind and the arrival last, another order than this
    // method's own. Name and kind are both strings, so swapping them would still compile.
    return client_->addPaymentMethod(login_, std::move(requestId), std::move(name), std::move(kind), std::move(arrival));
}

QCoro::Task<Json> CloudPaymentMethods::change(std::string methodId, std::int64_t rowVersion,
                                              PaymentMethodChange change) const {
    return client_->changePaymentMethod(login_, std::move(methodId), rowVersion, std::move(change));
}

QCoro::Task<void> CloudPaymentMethods::remove(std::string methodId) const {
    return client_->removePaymentMethod(login_, std::move(methodId));
}

}  // namespace tovera
