// A second process that stages a checkpoint from a fake cloud of its own, for
// the crash test of checkpoint staging.
//
//   tovera_checkpoint_staging_child <file> <pharmacy> <branch> <terminal> <checkpoint n>
//       opens the file, prints "open", stages checkpoint n of the staging
//       fixture, printing "served <page>" as its fake cloud hands out each
//       page, and prints "staged" once the whole checkpoint is kept.
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>

#include <string>

#include "main_runtime/full_sync/checkpoint_downloader.h"
#include "main_runtime/full_sync/checkpoint_store.h"
#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/loyalty/checkpoint_snapshots.h"
#include "main_runtime/main_login_sample.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage_child.h"
#include "support/checkpoint_pages.h"
#include "support/fake_cloud.h"
#include "support/manual_transport_clock.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "transport/main_cloud_client.h"

using namespace tovera;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 6) return 64;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const MainStoreScope scope(argv[2], argv[3], argv[4]);
    const CheckpointContext context = test::stagingContext(scope, std::stoll(argv[5]));

    test::MemorySecureStore keys;
    auto storage = test::openChildStorage(file, scope, keys);
    CheckpointStore store(*storage, test::stagingSchemas(), installCheckpointSnapshots);

    const test::CheckpointPages pages = test::stagingCheckpoint(context, test::kKilledStagingOrders);
    test::FakeCloud cloud;
    cloud.answer(pages.captureAnswer());
    cloud.handleWith([serve = pages.pageAnswerer()](const test::RecordedRequest& request) {
        std::optional<test::FakeAnswer> answer = serve(request);
        if (answer) test::tellParent("served " + request.target.substr(request.target.rfind('/') + 1));
        return answer;
    });
    MainCloudClient client(cloud.origin(), CloudTransport::Settings{std::make_shared<test::ManualTransportClock>(),
                                                                    cloud.clientTls()});
    test::tellParent("open");
    CheckpointDownloader downloader(store, client, test::activeMainLogin(scope));
    test::runTask(downloader.captureAndStage(context, false));
    test::tellParent("staged");
    return 0;
}
