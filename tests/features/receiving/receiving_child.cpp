// A second process that confirms purchase receipts through the receiving
// controller over the Main's own backend until it is killed, for the crash
// test of the durable receipt.
//
//   tovera_receiving_child <file> <sign-in answer> <first> <receipts>
//       attaches a runtime to the file for the sign-in answer (its JSON text),
//       prints "open", loads the controller and prints "loaded", then
//       <receipts> times confirms a draft the backend refuses, printing
//       "refused" when it was refused with nothing left pending, and confirms
//       two boxes, printing "confirmed <action id>"; a step that failed
//       prints "failed <step> <failure>". It then closes the runtime and
//       prints "closed".
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QApplication>

#include <string>

#include "features/receiving/main_receiving_backend.h"
#include "features/receiving/receiving_controller.h"
#include "features/receiving/receiving_drafts.h"
#include "main_runtime/runtime/attached_child_runtime.h"
#include "main_runtime/storage_child.h"
#include "support/refusal.h"
#include "support/told_step.h"

using namespace tovera;
using namespace tovera::test;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 5) return 64;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const MainLoginResponse login = MainLoginResponse::fromJson(Json::parse(argv[2]));
    const unsigned long long first = std::stoull(argv[3]);
    const unsigned long long receipts = std::stoull(argv[4]);

    AttachedChildRuntime attached(file, login, first);
    MainRuntime& runtime = attached.runtime();
    tellParent("open");

    unsigned long long actions = first * 1000;
    ReceivingController controller(std::make_unique<MainReceivingBackend>(runtime),
                                   [&actions] { return countedId(0x4, ++actions); });
    runTask(controller.load());
    if (toldStep(controller.failure(), "loaded")) {
        const std::string round = std::to_string(first) + "-";
        for (unsigned long long receipt = 0; receipt < receipts; ++receipt) {
            ReceivingLineDraft unpriced = ReceivingDrafts::boxes();
            unpriced.batchNumber = kNewCentralBatchNumber;
            runTask(controller.confirm(ReceivingDrafts::invoice({unpriced}, "REFUSED-" + round + std::to_string(receipt))));
            if (messageOf(controller.failure()) != "A new batch needs its BOX selling price" || controller.pending()) {
                tellParent("failed refused " + messageOf(controller.failure()));
                break;
            }
            tellParent("refused");
            runTask(controller.confirm(ReceivingDrafts::invoice({ReceivingDrafts::boxes()}, "INV-" + round + std::to_string(receipt))));
            if (!toldStep(controller.failure(), "confirmed",
                          controller.history().empty() ? "" : controller.history().back().at("action").at("id").get<std::string>())) {
                break;
            }
        }
    }
    controller.dispose();
    runTask(runtime.close());
    tellParent("closed");
    return 0;
}
