// A second process that commits purchase and transfer receipts on a seeded
// Main until it is killed, for the crash test of receiving.
//
//   tovera_receipt_child <file> <first receipt>
//       opens the file, prints "open", then for n = <first receipt>, ... commits
//       purchase receipt n and prints "received <n>", then transfer receipt n
//       and prints "transferred <n>".
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>

#include <string>

#include "main_runtime/receiving/receipt_commands.h"
#include "main_runtime/storage_child.h"
#include "support/memory_secure_store.h"

using namespace tovera;
using namespace tovera::test;
using namespace tovera::test::receipt_commands;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 3) return 64;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const unsigned first = static_cast<unsigned>(std::stoul(argv[2]));

    MemorySecureStore store;
    auto storage = openChildStorage(file, SeededMainDatabase::scope(), store);
    unsigned long long issued = first * 100ull;
    const IdMaker ids = [&issued] { return countedId(0x5, ++issued); };
    const MainPurchaseReceiptService purchaseService = purchases(*storage, ids);
    const MainTransferReceiptService transferService = transfers(*storage, ids);
    tellParent("open");
    for (unsigned n = first;; ++n) {
        runTask(purchaseService.receive(kReceiving, purchase(n), purchaseRequest(n)));
        tellParent("received " + std::to_string(n));
        runTask(transferService.receive(kReceiving, transfer(n), transferRequest(n)));
        tellParent("transferred " + std::to_string(n));
    }
}
