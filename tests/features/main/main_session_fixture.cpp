/*
 * Builds one terminal's fake cloud services, its sign-in stores over a shared in-memory secure
 * store and the controller that uses them, then takes them down in reverse. A login runs through
 * the controller, which calls back into open() to make a real runtime on the database file in the
 * test's folder.
 */
#include "features/main/main_session_fixture.h"

#include "main_runtime/runtime/open_main_runtime.h"
#include "main_runtime/storage/main_database_cipher.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/new_id.h"
#include "protocol/full_sync/checkpoint_datasets_asset.h"
#include "protocol/full_sync/checkpoint_schemas.h"
#include "support/run_task.h"
#include "support/untimed_transport_clock.h"

namespace tovera::test {
CheckpointSchemas MainSessionTest::schemas() { return CheckpointSchemas::load(checkpointDatasetsAssetText()); }

void MainSessionTest::SetUp() {
    TempFolderTest::SetUp();
    branch_ = std::make_unique<FakeBranchService>(cloud_, scope_, FakeMainLogin::kToken);
    // No work waits on the server: routine passes find empty lists.
    for (const char* list : {"/api/v1/sync/terminal-operations", "/api/v1/sync/source-effects/",
                             "/api/v1/sync/retail-directives"}) {
        branch_->requiredWork(list, {});
    }
    login_ = std::make_unique<FakeMainLogin>(cloud_, scope_, kUsername);
    // Takes the session id from the fake login, so login_ has to exist first.
    fullSync_ = std::make_unique<FakeFullSyncService>(cloud_, scope_, login_->sessionId(), FakeMainLogin::kToken);
    keys_ = MainSignInKeys::forOrigin(cloud_.origin());
    client_ = std::make_unique<MainCloudClient>(cloud_.origin(), untimedCloudSettings(cloud_.clientTls()));
    acquisitionStore_ = std::make_unique<SecureMainAcquisitionStore>(secure_, keys_.acquisition);
    acquisitions_ = std::make_unique<MainAcquisitionRepository>(*acquisitionStore_);
    credentials_ = std::make_unique<SecureMainCredentialStore>(secure_, keys_);
    controller_ = makeController(client_.get());
}

void MainSessionTest::TearDown() {
    // The close runs while the cloud services still stand, so work that is ending can still reach
    // them. A test may have dropped the controller already.
    if (controller_) runTask(controller_->close());
    controller_.reset();
    fullSync_.reset();
    login_.reset();
    branch_.reset();
}

std::unique_ptr<MainAuthController> MainSessionTest::makeController(MainCloudClient* client) {
    // The callback captures the fixture, so a controller made here must not outlive it.
    return std::make_unique<MainAuthController>(
        *acquisitions_, client, [this](MainLoginResponse answer) { return open(std::move(answer)); }, *credentials_,
        MainDatabaseKeys(secure_));
}

QCoro::Task<std::unique_ptr<MainRuntime>> MainSessionTest::open(MainLoginResponse answer) {
    // Counted before the opening is awaited, so an opening that fails counts too.
    ++opened_;
    QCoro::Task<std::unique_ptr<MainRuntime>> opening =
        openMainRuntime(databaseFile(), std::move(answer), *client_, schemas(), MainDatabaseKeys(secure_));
    co_return co_await std::move(opening);
}

void MainSessionTest::signIn(MainAuthController& controller, const std::string& account, const std::string& username) {
    runTask(controller.login({.accountNumber = account, .password = kPassword, .username = username}));
}

// Finds out by opening the storage and closing it at once, so the check does not keep the database
// itself. Any standard exception on the way, not just a held database, gives false.
bool MainSessionTest::databaseFree() {
    try {
        std::unique_ptr<MainStorage> storage =
            runTask(MainStorage::open(databaseFile(), scope_, MainDatabaseKeys(secure_)));
        runTask(storage->close());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace tovera::test
