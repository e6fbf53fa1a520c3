// A second process that works the transfer journal until it is killed, for
// its crash test: against the parent's services it first settles what an
// earlier run left unsettled, then takes each of two transfers one step
// further, again and again.
//
//   tovera_transfer_journal_child <store file> <origin> <authority file> <downtown> <warehouse> <harbour> <product> <box>
//       prints "open", "in" once signed in, one line per action, "step <n>" after each of six
//       rounds and "closed", then waits to be killed
#include <QCoreApplication>

#include "main_runtime/storage_child.h"
#include "support/served_child.h"
#include "transfer_work.h"

using namespace tovera;
using namespace tovera::test;

namespace {

constexpr int kSteps = 6;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 9) return 64;
    const std::optional<QSslConfiguration> tls = trustingParent(argv[3]);
    if (!tls) return 66;
    TransferWork work(QString::fromLocal8Bit(argv[1]), argv[2], *tls,
                      {.downtown = argv[4], .warehouse = argv[5], .harbour = argv[6], .product = argv[7], .box = argv[8]});
    tellParent("open");
    if (!work.signIn()) {
        tellParent("failed sign-in");
        return 1;
    }
    tellParent("in");
    work.settle(tellParent);
    for (int step = 0; step < kSteps; ++step) {
        work.advance(tellParent);
        tellParent("step " + std::to_string(step));
    }
    work.dispose();
    tellParent("closed");
    // Waits for its kill, so that the kill never misses it.
    return application.exec();
}
