/*
 * Carries the controller's questions to the cloud client under one login, which it adds to the
 * calls so that the controller need not pass it. Simple questions hand back the client's own task.
 * Medicine and customer questions await one or more answers and reshape them into what the
 * controller keeps. Failures are not caught here: they reach whoever awaits the task, and the
 * controller turns them into problem codes or logs them.
 */
#include "features/call_center/human_call_center_controller.h"

#include "features/auth/user_account_parts.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "transport/human_cloud_client.h"

namespace tovera {

QCoro::Task<std::vector<CreditCompany>> CloudCallCenterPort::insuranceCompanies() {
    return client_.callCenterInsuranceCompanies(login_);
}

QCoro::Task<std::vector<DeliveryFee>> CloudCallCenterPort::deliveryFees() { return client_.activeDeliveryFees(login_); }

QCoro::Task<PharmacyMedicalFeatures> CloudCallCenterPort::medicalFeatures() { return client_.medicalFeatures(login_); }

QCoro::Task<CallCenterBranchStatus> CloudCallCenterPort::status(std::string branchId) {
    return client_.callCenterStatus(login_, std::move(branchId));
}

QCoro::Task<CallCenterHumanRefresh> CloudCallCenterPort::requestStockCheck(std::string branchId, std::string requestId) {
    return client_.requestCallCenterRefresh(login_, std::move(branchId), std::move(requestId));
}

QCoro::Task<CallCenterHumanRefresh> CloudCallCenterPort::stockCheck(std::string branchId, std::string refreshId) {
    // The client takes the check's id before the branch, the reverse of this method's parameters.
    // Both are strings, so the compiler would not notice a swap.
    return client_.callCenterRefresh(login_, std::move(refreshId), std::move(branchId));
}

QCoro::Task<CallCenterOrderView> CloudCallCenterPort::sendOrder(std::string branchId, CallCenterOrderIntent intent) {
    return client_.requestCallCenterOrder(login_, std::move(branchId), std::move(intent));
}

QCoro::Task<CallCenterOrderView> CloudCallCenterPort::order(std::string branchId, std::string requestId) {
    // Here too the client wants the request id first and the branch second.
    return client_.callCenterOrder(login_, std::move(requestId), std::move(branchId));
}

// Asks the central catalogue first and the pharmacy's own products second, and returns them in
// that order in one list. The second question starts after the first is answered, and a failure of
// either fails the whole search. Nothing removes duplicates between the two lists.
QCoro::Task<std::vector<TransferCatalogProduct>> CloudCallCenterPort::searchMedicines(std::string text) {
    QCoro::Task<std::vector<TransferCatalogProduct>> central = client_.searchTransferProducts(login_, text, 0);
    std::vector<TransferCatalogProduct> found = co_await std::move(central);
    QCoro::Task<std::vector<TransferCatalogProduct>> own = client_.searchLocalProducts(login_, text);
    std::vector<TransferCatalogProduct> pharmacy = co_await std::move(own);
    for (TransferCatalogProduct& product : pharmacy) found.push_back(std::move(product));
    co_return found;
}

// Reads the product, its packaging and its batches one after another. The later reads use the id
// from the product's answer, and the result is put together at the end, so a failure on the way
// gives no half-read medicine. The scope is copied into the calls because all three need it.
QCoro::Task<CloudCallCenterPort::Medicine> CloudCallCenterPort::medicine(std::string scope, std::string productId) {
    QCoro::Task<TransferCatalogProduct> reading = client_.transferProduct(login_, scope, std::move(productId));
    TransferCatalogProduct product = co_await std::move(reading);
    QCoro::Task<std::vector<TransferCatalogUnit>> packaging = client_.transferPackaging(login_, scope, product.id());
    std::vector<TransferCatalogUnit> units = co_await std::move(packaging);
    QCoro::Task<std::vector<TransferCatalogBatch>> batching = client_.transferBatches(login_, scope, product.id());
    std::vector<TransferCatalogBatch> batches = co_await std::move(batching);
    // The order of these three is relied on by doSelectMedicine, which unpacks them by position.
    co_return Medicine{std::move(product), std::move(units), std::move(batches)};
}

QCoro::Task<AlternativesAnswer> CloudCallCenterPort::alternatives(std::string branchId, std::string productId) {
    return client_.alternatives(login_, std::move(branchId), std::move(productId));
}

QCoro::Task<ProductMedical> CloudCallCenterPort::productDetails(TransferCatalogProduct product) {
    return userProductDetails(client_, login_, std::move(product));
}

QCoro::Task<InteractionCheckAnswer> CloudCallCenterPort::interactionCheck(std::string branchId,
                                                                          std::vector<std::string> productIds) {
    return client_.interactionCheck(login_, std::move(branchId), std::move(productIds));
}

// The name and phone are taken from the customer's stored JSON text, while the id comes from the
// record itself. The phone is the normalized one and may be null.
QCoro::Task<std::vector<CallCenterCustomer>> CloudCallCenterPort::searchCustomers(std::string text) {
    QCoro::Task<std::vector<CreatedCustomer>> searching = client_.searchCustomers(login_, std::move(text));
    const std::vector<CreatedCustomer> found = co_await std::move(searching);
    std::vector<CallCenterCustomer> customers;
    for (const CreatedCustomer& customer : found) {
        const Json row = syncObject(customer.storedText());
        customers.push_back({customer.id(), stringField(row, "name"), nullableString(row, "phone_normalized")});
    }
    co_return customers;
}

// The request id comes from the caller, so a repeated attempt can carry the same id as the first.
// The pharmacy is the one of the signed-in user.
QCoro::Task<std::string> CloudCallCenterPort::createCustomer(std::string name, std::optional<std::string> phone,
                                                             std::string requestId) {
    CustomerCreateRequest request(name, login_.user().pharmacyId(), phone, {.requestId = std::move(requestId)});
    QCoro::Task<CreatedCustomer> creating = client_.createCustomer(login_, std::move(request));
    const CreatedCustomer created = co_await std::move(creating);
    co_return created.id();
}

}  // namespace tovera
