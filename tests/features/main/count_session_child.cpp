// A second process that counts the Main's first Count through the Main session
// controller until it is killed, for the controller's crash test. Its sign-in
// records and database key live in a file that outlives it, so each run after
// the first reopens the stored session as a restarted Main does.
//
//   tovera_count_session_child <store file> <database file> <origin> <authority PEM> <first> <last>
//                              [<account> <username> <password>]
//       with the sign-in details: signs in, synchronizes and starts the INITIAL
//       Count; without them: restores the stored session. Then prints "open",
//       reads the Count, sends again the quantities not confirmed and prints
//       "recovered", records quantity n on line n for n from first to last
//       (count_session_lines.h), printing "recorded <n>" after each, and
//       prints "done". A step whose answer was lost prints "unanswered <step>"
//       and one that failed otherwise "failed <step> <failure>" in its place;
//       either ends the counting, and each line left prints "skipped <n>".
//       It then waits for its input to close (or to be killed).
#include <QCoreApplication>
#include <QSslCertificate>

#include <cstdio>
#include <string>

#include "features/main/count_session_lines.h"
#include "features/main/main_acquisition_repository.h"
#include "features/main/main_acquisition_store.h"
#include "features/main/main_auth_controller.h"
#include "features/main/main_credential_store.h"
#include "features/main/main_sign_in_keys.h"
#include "main_runtime/runtime/open_main_runtime.h"
#include "main_runtime/storage_child.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/problem_details.h"
#include "protocol/full_sync/checkpoint_datasets_asset.h"
#include "protocol/full_sync/checkpoint_schemas.h"
#include "support/file_secure_store.h"
#include "support/run_task.h"
#include "support/untimed_transport_clock.h"
#include "transport/main_cloud_client.h"

using namespace tovera;
using namespace tovera::test;

namespace {

// The controller's failure as the parent reads it, or none.
std::optional<std::string> failureOf(const MainAuthController& controller) {
    if (!controller.failure()) return std::nullopt;
    try {
        std::rethrow_exception(controller.failure());
    } catch (const ProblemFailure&) {
        return failureSummary(controller.failure());
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Whether the step left no failure. An answer the service never gave prints
// "unanswered <step>", as the staff would see a quantity left to send again;
// any other failure prints "failed <step> <failure>".
bool passed(const MainAuthController& controller, const std::string& step) {
    const std::optional<std::string> failure = failureOf(controller);
    if (!failure) return true;
    tellParent((controller.failureUnanswered() ? "unanswered " : "failed ") + step + " " + *failure);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 7 && argc != 10) return 64;
    const QString databaseFile = QString::fromLocal8Bit(argv[2]);
    const std::string origin = argv[3];
    const int first = std::stoi(argv[5]);
    const int last = std::stoi(argv[6]);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(QString::fromLocal8Bit(argv[4])));

    FileSecureStore store(QString::fromLocal8Bit(argv[1]));
    const MainSignInKeys keys = MainSignInKeys::forOrigin(origin);
    SecureMainAcquisitionStore acquisitionStore(store, keys.acquisition);
    MainAcquisitionRepository acquisitions(acquisitionStore);
    SecureMainCredentialStore credentials(store, keys);
    MainCloudClient client(origin, untimedCloudSettings(tls));
    const CheckpointSchemas schemas = CheckpointSchemas::load(checkpointDatasetsAssetText());
    MainAuthController controller(
        acquisitions, &client,
        [&](MainLoginResponse answer) {
            return openMainRuntime(databaseFile, std::move(answer), client, schemas, MainDatabaseKeys(store));
        },
        credentials, MainDatabaseKeys(store));

    if (argc == 10) {
        runTask(controller.login({.accountNumber = argv[7], .password = argv[9], .username = argv[8]}));
        if (!passed(controller, "sign-in")) return 1;
        runTask(controller.synchronize(FullSyncReason::user));
        if (!passed(controller, "synchronize")) return 1;
        runTask(controller.beginCount("INITIAL"));
        if (!passed(controller, "count")) return 1;
    } else {
        runTask(controller.restore());
        if (!passed(controller, "restore")) return 1;
    }
    if (!controller.runtime()) {
        tellParent("failed open no runtime");
        return 1;
    }
    tellParent("open");

    // One line for the recovery and one per line to count, whatever happens, so the parent knows how many come.
    runTask(controller.readCount());
    bool counting = passed(controller, "read");
    if (counting) {
        runTask(controller.recoverCountEdits());
        counting = passed(controller, "recover");
    }
    if (counting) tellParent("recovered");
    for (int n = first; n <= last; ++n) {
        if (!counting) {
            tellParent("skipped " + std::to_string(n));
            continue;
        }
        const std::string version = controller.snapshot()->count->rowVersion().toWire();
        runTask(controller.recordCountLine(countedLine(n, version)));
        counting = passed(controller, "record " + std::to_string(n));
        if (counting) tellParent("recorded " + std::to_string(n));
    }
    tellParent("done");
    runTask(controller.close());
    // A child the parent means to kill waits for it; one meant to end by itself has its input closed.
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
