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

#include <string>

#include "main_runtime/sales/seeded_orders.h"
#include "main_runtime/storage_child.h"
#include "support/memory_secure_store.h"

using namespace tovera;
using namespace tovera::test;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 3) return 64;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const unsigned long long first = std::stoull(argv[2]);

    MemorySecureStore store;
    auto storage = openChildStorage(file, SeededMainDatabase::scope(), store);
    unsigned long long issued = first * 100;
    MainOrderService service(*storage, [&issued] { return countedId(0x5, ++issued); }, catalogueVerifier(*storage),
                             LeaseCheck{});
    tellParent("open");
    for (unsigned long long order = first;; ++order) {
        const std::string orderId = countedId(0x7, order);
        runTask(service.open(quoteOn(*storage, {strips(1, "1"), boxes(2, "1")}, std::nullopt, orderId), kCounter,
                             request(2 * order)));
        runTask(service.approve(kCounter, "1", orderId, request(2 * order + 1)));
        tellParent("approved " + std::to_string(order));
    }
}
