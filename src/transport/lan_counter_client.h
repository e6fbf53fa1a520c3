#pragma once

#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "protocol/core/json.h"
#include "protocol/identity/lan_device.h"
#include "transport/counter_backend.h"
#include "transport/lan_failures.h"
#include "transport/lan_http_client.h"

namespace tovera {

struct LanPairingResult {
    std::string token;
    std::string terminalId;
    std::string fingerprint;  // of the Main's certificate, seen during pairing
};

// Upper case, without white space or "-", with O read as 0 and I and L as 1.
std::string normalizePairingCode(std::string_view code);

// A Secondary or Payment terminal's counter, run by its Main over the Main's
// "/local/v1/" service and pinned to the certificate seen at pairing. The
// terminal's screen state lives in its own file.
class LanCounterBackend final : public CounterBackend {
public:
    static constexpr std::chrono::seconds kTimeOut{10};

    struct Options {
        std::shared_ptr<LanHttpClient> client;  // made here when none
        LanDevice device;                       // this computer's identity, sent with every call
        std::optional<std::string> fingerprint;
        std::chrono::milliseconds timeout = kTimeOut;
        std::optional<QString> uiFile;
        std::shared_ptr<TransportClock> clock;  // for a client made here
    };

    // ArgumentError "Main's certificate fingerprint is required" for a paired
    // "https" backend without one. A plain "http" origin would carry the token
    // in the clear: it is allowed only to this computer's loopback address.
    LanCounterBackend(QUrl origin, std::string token, Options options);

    struct PairingOptions {
        std::shared_ptr<LanHttpClient> client;  // made, and closed afterwards, when none
        LanDevice device;
        int iterations = 0;  // the shared pairing count when 0
        std::chrono::milliseconds timeout = kTimeOut;
        std::shared_ptr<TransportClock> clock;
    };
    static QCoro::Task<LanPairingResult> pairWithMain(QUrl origin, std::string code, std::string role,
                                                      PairingOptions options);

    QCoro::Task<CounterView> read(std::optional<std::string> orderId) override;
    QCoro::Task<CounterAction> prepare(CounterPreparation preparation) override;
    QCoro::Task<CounterResult> execute(CounterAction action) override;
    QCoro::Task<bool> committed(CounterAction action) override;
    QCoro::Task<std::optional<Json>> readUi() override;
    QCoro::Task<void> saveUi(Json state) override;
    QCoro::Task<std::vector<CatalogueHit>> searchCatalogue(std::string text) override;
    QCoro::Task<AlternativesAnswer> alternatives(std::string productId) override;
    QCoro::Task<ProductMedical> productMedical(std::string productId) override;
    QCoro::Task<std::string> addCustomer(CounterNewCustomer customer) override;
    QCoro::Task<std::string> addCustomerWithIdNumber(CounterNewCustomer customer, std::string idNumber) override;
    QCoro::Task<Json> changeCustomer(std::string customerId, std::optional<std::string> idNumber,
                                     std::optional<std::string> phone) override;
    QCoro::Task<Json> readCustomer(std::string customerId) override;

    // Ends the session on the Main; an unreachable or refusing Main is ignored.
    QCoro::Task<void> logout();
    // Drops the connections and every call in flight; no call may follow.
    void close();

private:
    using Query = std::map<std::string, std::string>;
    // One call on "/local/v1/<path>": the answer object of a 200, else
    // MainLanRefused; no readable object is MainLanDisconnected.
    QCoro::Task<Json> call(std::string verb, std::string path, bool authorized = true,
                           std::optional<Json> body = {}, std::optional<Query> query = {});

    QCoro::Task<std::string> postCustomer(Json body);
    // The answer's choices made whole from those held, and held in turn; the
    // answer's base, when it names one, is held.
    CounterChoices choicesOf(const Json& answer, const CounterChoices& sent);

    // Two, so that a refresh and an action's read crossing each other both find their base.
    static constexpr std::size_t kHeldChoices = 2;
    struct HeldChoices {
        std::string version;
        CounterChoices choices;
    };

    std::optional<std::string> fingerprint_;
    QUrl origin_;
    std::string token_;
    std::optional<QString> uiFile_;
    std::chrono::milliseconds timeout_;
    std::shared_ptr<LanHttpClient> client_;
    LanDevice device_;
    std::optional<Json> uiState_;
    // The choices of the latest answers, the latest first: the Main sends only what differs from them.
    std::deque<HeldChoices> heldChoices_;
};

}  // namespace tovera
