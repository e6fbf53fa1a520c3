#pragma once

#include <QUrl>

#include <memory>
#include <optional>
#include <string>

#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/lan/lan_host.h"
#include "main_runtime/lan/lan_identity.h"
#include "main_runtime/lan/lan_pairing.h"
#include "main_runtime/lan/main_lan_counter_service.h"
#include "transport/lan_http_client.h"

namespace tovera::test {

// The counter's selling Main serving its LAN host on 127.0.0.1, on a port
// the system picks, with a certificate made for the test.
class LanHostTest : public CounterRuntimeTest {
protected:
    void SetUp() override { SetUp(SeededMainDatabase()); }
    // The seed as given, with the counter's batches added.
    void SetUp(SeededMainDatabase seed);
    void TearDown() override;
    // The runtime's LAN host started, with an identity of its own.
    void serve(MainRuntime& runtime);

    QUrl origin() const;
    LanSessionTable& sessions() const;
    // One exchange pinned to the host's certificate.
    LanAnswer call(std::string verb, std::string path, HttpHeaders headers = {},
                   std::optional<std::string> body = std::nullopt);
    // A session token of the fixture's Secondary child.
    std::string secondaryToken();
    // Installs `terminalId` as one more active Secondary of the branch.
    void addSecondary(const std::string& terminalId);

    // Set before SetUp: what the host holds, and the timers it runs on (the manual scheduler when none).
    MainLanHost::Limits limits_;
    Scheduler* hostScheduler_ = nullptr;
    std::optional<LanIdentity> identity_;
    std::shared_ptr<MainLanCounterService> counter_;
    std::shared_ptr<MainLanPairing> pairing_;
    std::unique_ptr<MainLanHost> host_;
    std::shared_ptr<LanHttpClient> client_ = std::make_shared<LanHttpClient>();
};

}  // namespace tovera::test
