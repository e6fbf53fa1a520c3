// A second process that receives the fixture's transfer through the transfer
// receiving controller over the Main's own backend until it is killed, for
// the crash test of the durable receipt.
//
//   tovera_transfer_receiving_child <file> <sign-in answer> <first> <receipts> <origin> <authority file>
//       attaches a runtime to the file for the sign-in answer (its JSON text)
//       with its cloud client at <origin>, trusting the certificates of the
//       authority file, prints "open", loads the controller and makes
//       <receipts> receipts of a quarter tablet each, printing "inspected",
//       "reviewed <action id>" and "confirmed <action id>" after each step and
//       "failed <step> <failure>" for a step that failed, then closes the
//       runtime and prints "closed".
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <string>

#include "features/transfers/main_transfer_receiving_backend.h"
#include "features/transfers/transfer_receiving_controller.h"
#include "main_runtime/receiving/receipt_samples.h"
#include "main_runtime/runtime/attached_child_runtime.h"
#include "main_runtime/storage_child.h"
#include "support/told_step.h"
#include "support/untimed_transport_clock.h"

using namespace tovera;
using namespace tovera::test;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 7) return 64;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const MainLoginResponse login = MainLoginResponse::fromJson(Json::parse(argv[2]));
    const unsigned long long first = std::stoull(argv[3]);
    const unsigned long long receipts = std::stoull(argv[4]);
    QFile authority(QString::fromLocal8Bit(argv[6]));
    if (!authority.open(QIODevice::ReadOnly)) return 66;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromData(authority.readAll()));

    AttachedChildRuntime attached(file, login, first, argv[5], untimedCloudSettings(tls));
    MainRuntime& runtime = attached.runtime();
    tellParent("open");

    unsigned long long actions = first * 1000;
    TransferReceivingController controller(std::make_unique<MainTransferReceivingBackend>(runtime),
                                           [&actions] { return countedId(0x4, ++actions); });
    runTask(controller.load());
    if (toldStep(controller.error(), "loaded")) {
        for (unsigned long long receipt = 0; receipt < receipts; ++receipt) {
            runTask(controller.inspect(receipt_samples::kTransfer));
            if (!toldStep(controller.error(), "inspected")) break;
            runTask(controller.review({"RCV-" + std::to_string(first) + "-" + std::to_string(receipt),
                                       {{receipt_samples::kCentralAllocation, "0.250000"}},
                                       {}}));
            if (!toldStep(controller.error(), "reviewed", controller.pending() ? controller.pending()->id() : "")) break;
            const std::string id = controller.pending()->id();
            runTask(controller.confirm());
            if (!toldStep(controller.error(), "confirmed", id)) break;
        }
    }
    controller.dispose();
    runTask(runtime.close());
    tellParent("closed");
    return 0;
}
