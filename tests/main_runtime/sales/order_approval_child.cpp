// A second process that opens and approves counter orders on a seeded Main
// until it is killed, for the crash test of approval.
//
//   tovera_order_approval_child <file> <first order>
//       opens the file, prints "open", then opens and approves the orders
//       numbered <first order>, <first order> + 1, ... and prints
//       "approved <n>" once order n's approval has committed.
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "main_runtime/sales/seeded_orders.h"
#include "support/memory_secure_store.h"

namespace {

using namespace tovera;
using namespace tovera::test;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 3) return 64;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const unsigned long long first = std::stoull(argv[2]);

    MemorySecureStore store;
    store.setEntry(MainDatabaseKeys::nameFor(file), qEnvironmentVariable("TOVERA_TEST_DATABASE_KEY").toStdString());
    auto storage = runTask(MainStorage::open(file, SeededMainDatabase::scope(), MainDatabaseKeys(store)));
    unsigned long long issued = first * 100;
    MainOrderService service(*storage, [&issued] { return countedId(0x5, ++issued); }, catalogueVerifier(*storage),
                             LeaseCheck{});
    say("open");
    for (unsigned long long order = first;; ++order) {
        const std::string orderId = countedId(0x7, order);
        runTask(service.open(quoteOn(*storage, {strips(1, "1"), boxes(2, "1")}, std::nullopt, orderId), kCounter,
                             request(2 * order)));
        runTask(service.approve(kCounter, "1", orderId, request(2 * order + 1)));
        say("approved " + std::to_string(order));
    }
}
