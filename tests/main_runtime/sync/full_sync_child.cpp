// A second process that runs one Full Sync request through the Main's
// runtime against the test's fake cloud, for the crash test of Full Sync.
//
//   tovera_full_sync_child <file> <cloud origin> <cloud authority PEM> <sign-in answer JSON file>
//                          <request name> <request id> [die-adopting-successor] [schemas=<asset file>]
//       opens the Main's file, attaches a runtime from the sign-in answer,
//       prints "open", runs the named request (full_sync_requests.h) and
//       prints "done", or "failed <failure>"; the test kills it at one of
//       the cloud calls of the run. With die-adopting-successor it dies
//       (exit status 137) inside the write that adopts a refreshed proof's
//       successor, before that write commits. With schemas= the runtime reads
//       checkpoints by the schemas of that asset file instead of the usual ones.
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>
#include <QFile>

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "main_runtime/runtime/cloud_child_runtime.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage_child.h"
#include "main_runtime/sync/full_sync_requests.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"

using namespace tovera;

namespace {

// The process ends where the successor's run row is about to be written,
// inside the adoption's open transaction.
void dieAdoptingSuccessor(MainStorage& storage) {
    test::runTask(storage.serialized([](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const auto die = [](sqlite3_context*, int, sqlite3_value**) { std::_Exit(137); };
        sqlite3_create_function_v2(db.handle(), "die_here", 0, SQLITE_UTF8, nullptr, die, nullptr, nullptr, nullptr);
        db.exec("CREATE TEMP TRIGGER die_adopting_successor BEFORE INSERT ON main.local_full_sync_runs "
                "WHEN json_extract(NEW.raw_run,'$.supersedes_run_id') IS NOT NULL BEGIN SELECT die_here(); END");
    }));
}

CheckpointSchemas schemasIn(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path);
    const Json asset = parseJsonText(file.readAll().toStdString());
    return CheckpointSchemas::fromJson(asset, asset.at("schemas").size());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 7) return 64;
    const test::FullSyncRequest& request = test::fullSyncRequestNamed(argv[5]);
    const std::string requestId = argv[6];
    bool dieAdopting = false;
    CheckpointSchemas schemas = test::mainCheckpointSchemas();
    for (int n = 7; n < argc; ++n) {
        const std::string option = argv[n];
        dieAdopting = dieAdopting || option == "die-adopting-successor";
        if (option.starts_with("schemas=")) schemas = schemasIn(option.substr(std::strlen("schemas=")));
    }

    test::CloudChildRuntime child(
        argv, request.now,
        [dieAdopting](MainStorage& storage) {
            if (dieAdopting) dieAdoptingSuccessor(storage);
        },
        schemas);
    MainRuntime& runtime = child.runtime();
    test::tellParent("open");
    // A whole every-kind run can take over a minute under the sanitizers on a loaded
    // machine; the parent decides what counts as a hang.
    const MainRuntimeSnapshot done =
        test::runTask(test::performFullSyncRequest(runtime, request, requestId), std::chrono::minutes(10));
    test::tellParent(done.error ? "failed " + failureSummary(done.error) : "done");
    test::runTask(runtime.close());
}
