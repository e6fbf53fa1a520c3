// A second process that stages and installs a checkpoint, for the crash test
// of checkpoint installation.
//
//   tovera_checkpoint_installation_child <file> <pharmacy> <branch> <terminal> <checkpoint n>
//       opens the file, prints "open", stages checkpoint n of the installation
//       fixture, prints "staged", installs it and prints "installed".
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>

#include <string>

#include "main_runtime/full_sync/checkpoint_store.h"
#include "main_runtime/full_sync/installation_fixture.h"
#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/loyalty/checkpoint_snapshots.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage_child.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"

using namespace tovera;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 6) return 64;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const MainStoreScope scope(argv[2], argv[3], argv[4]);
    const std::int64_t n = std::stoll(argv[5]);
    const CheckpointContext context = test::stagingContext(scope, n);

    test::MemorySecureStore keys;
    auto storage = test::openChildStorage(file, scope, keys);
    CheckpointStore store(*storage, test::installationSchemas(), installCheckpointSnapshots);
    test::CheckpointPages pages = test::installableCheckpoint(context, n, test::kKilledInstallationOrders);
    test::withCreditSnapshot(pages);
    test::tellParent("open");
    test::stagePages(store, context, pages);
    test::tellParent("staged");
    test::runTask(store.install(context));
    test::tellParent("installed");
    return 0;
}
