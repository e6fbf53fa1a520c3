// A second process that applies the approved first count's command, for the
// crash test of the count command owner.
//
//   tovera_count_command_child <file> <count id> <command id>
//       opens the Main's file (the sample scope), prints "open" and applies
//       the command (applyApprovedInitialCount, two products); it dies (exit
//       status 137) inside the application's write as the second established
//       item is written, before the write commits.
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>

#include <sqlite3.h>

#include <cstdlib>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/counts/count_fixtures.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage_child.h"
#include "support/sample_ids.h"

using namespace tovera;

namespace {

void dieAtSecondItem(MainStorage& storage) {
    test::runTask(storage.serialized([](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const auto die = [](sqlite3_context*, int, sqlite3_value**) { std::_Exit(137); };
        sqlite3_create_function_v2(db.handle(), "die_here", 0, SQLITE_UTF8, nullptr, die, nullptr, nullptr, nullptr);
        db.exec("CREATE TEMP TRIGGER die_at_second_item BEFORE INSERT ON main.local_initialization_items "
                "WHEN (SELECT count(*) FROM main.local_initialization_items)=1 BEGIN SELECT die_here(); END");
    }));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 4) return 64;
    test::MemorySecureStore store;
    std::shared_ptr<MainStorage> storage =
        test::openChildStorage(QString::fromLocal8Bit(argv[1]),
                               MainStoreScope(test::sample::kPharmacy, test::sample::kBranch, test::sample::kTerminal),
                               store);
    dieAtSecondItem(*storage);
    test::tellParent("open");
    const test::SetMainClock clock("2025-03-01T10:00:00Z");
    test::applyApprovedInitialCount(*storage, clock, argv[2], argv[3], 2);
    test::tellParent("applied");
    test::runTask(storage->close());
}
