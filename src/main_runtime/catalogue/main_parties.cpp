/*
 * Sends customer and supplier changes to the cloud client and, once it has answered, stores the
 * answer as a local document through the storage's serialized jobs. The cloud call comes first in
 * each change, so a call that throws leaves no document behind. Reading a customer goes straight
 * to the client and stores nothing.
 */
#include "main_runtime/catalogue/main_parties.h"

#include <utility>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/catalogue/customer_supplier_creation.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "transport/main_cloud_client.h"

namespace tovera {
namespace {

// Trimmed, or none when blank.
std::optional<std::string> trimmedPhone(const std::optional<std::string>& phone) {
    if (!phone || isBlank(*phone)) return std::nullopt;
    return std::string(trimWhiteSpace(*phone));
}

}  // namespace

MainParties::MainParties(MainStorage& storage, MainLoginResponse login, MainCloudClient& client)
    : storage_(storage), login_(std::move(login)), client_(client) {}

// Takes its texts by value and moves them into the job, which then owns them for as long as it
// waits to run.
QCoro::Task<void> MainParties::keep(std::string kind, std::string id, std::string rawJson) {
    auto job = [kind = std::move(kind), id = std::move(id), rawJson = std::move(rawJson)](StorageTransaction& transaction) {
        LocalDocuments(transaction.connection()).put(kind, id, rawJson);
    };
    co_await storage_.serialized(std::move(job));
}

QCoro::Task<std::string> MainParties::addCustomer(std::string requestId, std::string name, std::vector<Json> addresses,
                                                  std::optional<std::string> idNumber,
                                                  std::optional<std::string> phone) {
    // A blank phone is sent as none, while the id number goes on as given.
    CustomerCreateRequest request(std::string(trimWhiteSpace(name)), storage_.scope().pharmacyId(),
                                  trimmedPhone(phone), {.email = std::nullopt, .idNumber = idNumber,
                                                        .requestId = requestId});
    const CreatedCustomer created = co_await client_.createCustomer(login_, std::move(request));
    const std::string customerId = created.id();
    // Kept before the addresses are sent: if one of those calls throws, the customer is already
    // stored locally, though the caller gets the exception and not the id.
    co_await keep("MAIN_TERMINAL_CUSTOMER", customerId, created.storedText());
    // One call at a time, in the order given; each address is moved out of the vector.
    for (Json& address : addresses) {
        co_await client_.addCustomerAddress(login_, customerId, std::move(address));
    }
    co_return customerId;
}

QCoro::Task<void> MainParties::changeCustomer(std::string customerId, std::optional<std::string> idNumber,
                                              std::optional<std::string> phone) {
    const Json row = co_await client_.changeCustomer(login_, customerId, std::move(idNumber), std::move(phone));
    // Lower-cased so that spellings of one id differing only in case give the same document id.
    co_await keep("MAIN_CUSTOMER_CHANGE", lowerAscii(customerId), WireJson::javascript(row));
}

QCoro::Task<Json> MainParties::readCustomer(std::string customerId) {
    co_return co_await client_.readCustomer(login_, std::move(customerId));
}

QCoro::Task<std::string> MainParties::addSupplier(std::string requestId, std::string name,
                                                  std::optional<std::string> phone) {
    // Checked before the call, because this id goes to the cloud and also names the local
    // document.
    requireUuidId(requestId);
    const Json row = co_await client_.createSupplier(login_, requestId, std::string(trimWhiteSpace(name)),
                                                     trimmedPhone(phone));
    co_await keep("MAIN_TERMINAL_SUPPLIER", requestId, WireJson::javascript(row));
    co_return requestId;
}

}  // namespace tovera
