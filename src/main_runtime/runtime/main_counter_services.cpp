#include "main_runtime/runtime/main_counter_services.h"

#include "main_runtime/runtime/main_medical_advice.h"
#include "main_runtime/runtime/main_runtime.h"
#include "transport/main_cloud_client.h"

namespace tovera {

CounterServices counterServices(MainRuntime& runtime) {
    MainServices& services = runtime.services();
    return CounterServices{
        .storage = services.storage(),
        .execution = services.execution(),
        .orders = services.orders(),
        .payments = services.paymentCommands(),
        .scheduler = *services.environment().scheduler,
        .owner = runtime,
        .closed = [&runtime] { return runtime.isClosed(); },
        .ensureDisplay = [&runtime] { return runtime.ensureDisplay(); },
        .addCustomer =
            [&runtime](std::string requestId, std::string name, std::vector<Json> addresses,
                       std::optional<std::string> phone, std::optional<std::string> idNumber) {
                return runtime.addCustomer(std::move(requestId), std::move(name), std::move(addresses),
                                           std::move(phone), std::move(idNumber));
            },
        .changeCustomer =
            [&runtime](std::string customerId, std::optional<std::string> idNumber, std::optional<std::string> phone) {
                return runtime.changeCustomer(std::move(customerId), std::move(idNumber), std::move(phone));
            },
        .readCustomer = [&runtime](std::string customerId) { return runtime.readCustomer(std::move(customerId)); },
        .alsoAt =
            [&services](std::vector<std::string> productIds) {
                return services.client().alsoAt(services.login(), std::move(productIds));
            },
        .medical = std::make_shared<const MainMedicalAdvice>(services.storage()),
    };
}

}  // namespace tovera
