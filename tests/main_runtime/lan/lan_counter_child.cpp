// A second process: a Main serving its LAN host with a loopback terminal that
// prepares and executes counter actions through it until the process is
// killed, for the crash test of the LAN counter service.
//
//   tovera_lan_counter_child <file> <sign-in answer> <terminal> <first action>
//       attaches a runtime to the file for the sign-in answer (its JSON
//       text), serves the host on 127.0.0.1 with a session for the Secondary
//       <terminal>, prints "open", then OPENs orders through the host under
//       the action ids numbered <first action> onwards, printing
//       "prepared <id>" once an action's prepare is answered and
//       "executed <id> <answer>" once its execute is.
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>
#include <QHostAddress>

#include <chrono>
#include <string>

#include "main_runtime/lan/lan_host.h"
#include "main_runtime/lan/lan_identity.h"
#include "main_runtime/lan/lan_pairing.h"
#include "main_runtime/runtime/attached_child_runtime.h"
#include "main_runtime/runtime/main_lan_services.h"
#include "main_runtime/sample_commands.h"
#include "protocol/core/wire_json.h"
#include "transport/counter_backend.h"
#include "transport/lan_http_client.h"

using namespace tovera;
using namespace tovera::test;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 5) return 64;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const MainLoginResponse login = MainLoginResponse::fromJson(Json::parse(argv[2]));
    const std::string terminal = argv[3];
    const unsigned long long first = std::stoull(argv[4]);

    AttachedChildRuntime attached(file, login, first);
    MainRuntime& runtime = attached.runtime();
    ManualClock utc;
    ManualScheduler scheduler{utc};
    const LanIdentity identity = LanIdentity::generate(utc);
    std::shared_ptr<MainLanPairing> pairing = lanPairing(runtime, LanPairingKey::kMinimumIterations);
    MainLanHost host(MainLanHost::Parts{lanCounterService(runtime, [] { return true; }),
                                        runtime.services().lanSessionTable(), pairing, scheduler});
    host.start(QHostAddress(QHostAddress::LocalHost), 0, identity.securityContext());
    const std::string bearer = "Bearer " + runtime.services().lanSessionTable().open({terminal, "SECONDARY"});
    LanHttpClient client;
    client.setPin(std::make_shared<CertificatePin>(CertificatePin::exact(identity.fingerprint())));
    const std::string origin = "https://127.0.0.1:" + std::to_string(host.port());
    const auto post = [&](const std::string& path, std::optional<std::string> body) {
        HttpHeaders headers{{"authorization", bearer}};
        if (body) headers.emplace_back("content-type", "application/json");
        LanRequest request{.verb = "POST",
                           .url = QUrl(QString::fromStdString(origin + path)),
                           .headers = std::move(headers),
                           .body = std::move(body)};
        return runTask(client.exchange(std::move(request), std::chrono::seconds(30)));
    };
    const std::string line = WireJson::javascript(
        CounterCartLine{countedId(0xa, 1), countedId(0xb, 1), "1", "0", std::nullopt}.toJson());
    tellParent("open");
    for (unsigned long long n = first;; ++n) {
        const std::string actionId = testUuid(static_cast<std::int64_t>(n));
        const Json body{{"id", actionId},         {"kind", "OPEN"},        {"order_id", nullptr},
                        {"customer_id", countedId(6, 1)}, {"lines", Json::array({Json::parse(line)})},
                        {"expected_version", nullptr}, {"amount", nullptr}, {"order_type", "PICK_UP"}};
        const LanAnswer prepared = post("/local/v1/actions", WireJson::javascript(body));
        if (prepared.status != 200) {
            tellParent("failed " + actionId + " " + prepared.body);
            return 1;
        }
        tellParent("prepared " + actionId);
        const LanAnswer executed = post("/local/v1/actions/" + actionId + "/execute", std::nullopt);
        if (executed.status != 200) {
            tellParent("failed " + actionId + " " + executed.body);
            return 1;
        }
        tellParent("executed " + actionId + " " + executed.body);
    }
}
