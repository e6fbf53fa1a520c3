#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main_runtime/lan/lan_choice_versions.h"
#include "main_runtime/lan/lan_sessions.h"
#include "main_runtime/sync/owner_queue.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "transport/counter_backend.h"

namespace tovera {

class MainStorage;

// Runs a paired terminal's counter requests on the Main's own counter
// backend, acting for that terminal, and words the Main's refusals as LAN
// problems. Every operation admits the terminal afresh first. Actions cross
// in two steps, prepare then execute; each prepared action is kept in the
// Main's documents under the terminal, so a terminal that lost an answer can
// read, repeat or cancel it, and an action is either run or cancelled.
class MainLanCounterService final : public std::enable_shared_from_this<MainLanCounterService> {
public:
    static constexpr const char* kPreparedAction = "MAIN_LAN_PREPARED_ACTION";
    static constexpr const char* kProtocol = "tovera.local.v1";
    // The refusal's code when the terminal is not admitted; every other outcome passed admission.
    static constexpr const char* kNotAdmitted = "TERMINAL_NOT_ADMITTED";

    struct Services {
        MainStorage& storage;
        // A backend acting for the child, over the runtime that outlives this service.
        std::function<std::unique_ptr<CounterBackend>(const LanChild&)> backendFor;
        // Inside one writer job: the lease, the live session and the installed, active terminal.
        std::function<QCoro::Task<void>(LanChild)> admit;
        IdMaker newId;
        std::function<bool()> ready;
        // Makes the Main's counter choices, which every till's first view lists; none does nothing.
        std::function<QCoro::Task<CounterChoices>()> makeChoices;
    };

    explicit MainLanCounterService(Services services);

    // Makes the choices and writes their text before any till asks, so the
    // first till's view finds them made and written; a failure is only
    // logged, and the view makes them again.
    QCoro::Task<void> warm();
    // {"protocol", "ready"}; no admission.
    Json status() const;
    // For a till holding the choices of the version `heldChoices`: only what
    // differs from them. The answer's wire text.
    QCoro::Task<std::string> view(LanChild child, std::optional<std::string> orderId,
                                  std::optional<std::string> heldChoices = std::nullopt);
    QCoro::Task<Json> catalogue(LanChild child, std::string text);
    QCoro::Task<Json> alternatives(LanChild child, std::string productId);
    QCoro::Task<Json> productMedical(LanChild child, std::string productId);
    QCoro::Task<Json> readCustomer(LanChild child, std::string customerId);
    QCoro::Task<Json> changeCustomer(LanChild child, std::string customerId, Json body);
    QCoro::Task<Json> addCustomer(LanChild child, Json body);
    // Queued with execute and cancel, for all terminals together.
    QCoro::Task<Json> prepare(LanChild child, Json body);
    QCoro::Task<Json> action(LanChild child, std::string actionId);
    QCoro::Task<Json> execute(LanChild child, std::string actionId);
    QCoro::Task<Json> cancel(LanChild child, std::string actionId);

private:
    using Work = std::function<QCoro::Task<Json>()>;

    struct PreparedRecord {
        std::string text;
        Json json;
    };

    // Admission, then the work with its failures worded.
    template <typename Answer>
    QCoro::Task<Answer> business(LanChild child, std::function<QCoro::Task<Answer>()> work);
    // One at a time, first come first served, whatever the previous one's end.
    QCoro::Task<Json> serial(Work work);

    QCoro::Task<Json> prepareNow(LanChild child, Json body);
    QCoro::Task<std::optional<Json>> retained(std::string terminalId, std::string actionId);
    QCoro::Task<void> store(std::string terminalId, std::string actionId, Json record);
    // The prepared action and its record; 404 UNKNOWN_ACTION when none.
    QCoro::Task<std::pair<CounterAction, Json>> known(std::string terminalId, std::string actionId);

    Services services_;
    OwnerQueue queue_;
    LanChoiceVersions choiceVersions_;
};

}  // namespace tovera
