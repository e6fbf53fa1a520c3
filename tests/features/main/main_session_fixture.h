#pragma once

#include <QCoro/QCoroTask>

#include <memory>
#include <string>

#include "features/main/main_acquisition_repository.h"
#include "features/main/main_acquisition_store.h"
#include "features/main/main_auth_controller.h"
#include "features/main/main_credential_store.h"
#include "features/main/main_sign_in_keys.h"
#include "main_runtime/runtime/main_runtime.h"
#include "protocol/core/new_id.h"
#include "protocol/full_sync/checkpoint_schemas.h"
#include "support/fake_branch_service.h"
#include "support/fake_cloud.h"
#include "support/fake_full_sync_service.h"
#include "support/fake_main_login.h"
#include "support/memory_secure_store.h"
#include "support/temp_folder.h"
#include "transport/main_cloud_client.h"

namespace tovera::test {

// A Main terminal of one branch against the fake cloud: its sign-in records
// in a memory secure store, its database in the test's folder, and a Main
// session controller over them that opens real runtimes.
class MainSessionTest : public TempFolderTest {
protected:
    static constexpr const char* kAccount = "A-1001";
    static constexpr const char* kUsername = "till one";
    static constexpr const char* kPassword = "secret words";

    void SetUp() override;
    void TearDown() override;

    // A controller over the fixture's stores, as the root app makes it.
    std::unique_ptr<MainAuthController> makeController(MainCloudClient* client);
    // The checkpoint dataset schemas of the app's assets.
    static CheckpointSchemas schemas();
    // Signs in with these details; the cloud answers as it does.
    void signIn(MainAuthController& controller, const std::string& account = kAccount,
                const std::string& username = kUsername);
    // The database of the signed-in terminal; false while another holds it.
    bool databaseFree();
    QString databaseFile() const { return path(QStringLiteral("main.sqlite")); }

    MainStoreScope scope_{newId(), newId(), newId()};
    FakeCloud cloud_;
    std::unique_ptr<FakeBranchService> branch_;
    std::unique_ptr<FakeMainLogin> login_;
    std::unique_ptr<FakeFullSyncService> fullSync_;
    MemorySecureStore secure_;
    MainSignInKeys keys_;
    std::unique_ptr<MainCloudClient> client_;
    std::unique_ptr<SecureMainAcquisitionStore> acquisitionStore_;
    std::unique_ptr<MainAcquisitionRepository> acquisitions_;
    std::unique_ptr<SecureMainCredentialStore> credentials_;
    std::unique_ptr<MainAuthController> controller_;
    // Runtimes the opener made, in order.
    int opened_ = 0;

private:
    QCoro::Task<std::unique_ptr<MainRuntime>> open(MainLoginResponse answer);
};

}  // namespace tovera::test
