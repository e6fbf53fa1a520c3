// A second process that commits local commands through the branch writer
// until it is killed, for the crash test of the write path.
//
//   tovera_branch_writer_child <file> <pharmacy> <branch> <terminal> <first request>
//       opens the file, establishes the sequence boundary when it is not yet,
//       prints "open", then commits the commands of request numbers
//       <first request>, <first request> + 1, ... and prints "committed <n>"
//       once request n has committed.
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>

#include <string>

#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage_child.h"
#include "main_runtime/write/branch_writer.h"

using namespace tovera;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 6) return 64;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const MainStoreScope scope(argv[2], argv[3], argv[4]);
    const std::int64_t first = std::stoll(argv[5]);

    test::MemorySecureStore store;
    auto storage = test::openChildStorage(file, scope, store);
    test::runTask(storage->serialized([](StorageTransaction& transaction) {
        transaction.connection().exec("UPDATE main_metadata SET last_sequence='0' WHERE last_sequence IS NULL");
    }));
    test::tellParent("open");
    for (std::int64_t request = first;; ++request) {
        BranchWriter writer(*storage);
        test::runTask(writer.commit(test::commandIntent("ORDER_APPROVAL", "2", request), test::evidenceBody()));
        test::tellParent("committed " + std::to_string(request));
    }
}
