/*
 * Gives each test its own user-account controller, whose sign-ins pass through a real client to a
 * fake service and whose token goes to a store in memory.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "features/auth/auth_controller.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/untimed_transport_clock.h"
#include "transport/human_cloud_client.h"

namespace tovera::test {

// The user-account controller against the stateful user-account service.
class HumanSessionFixture : public ::testing::Test {
protected:
    static HumanLoginRequest request(std::string username, std::string password) {
        return {FakeHumanService::kAccountNumber, std::move(username), std::move(password)};
    }
    // runTask returns after the sign-in has finished, so the check sees its final result.
    void signInOwner() {
        runTask(controller_->login(request(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword)));
        ASSERT_TRUE(controller_->signedIn());
    }
    void signIn(const std::string& username, const std::string& password) {
        runTask(controller_->login(request(username, password)));
        ASSERT_TRUE(controller_->signedIn());
    }
    // Reads the store itself, not the controller's view of it.
    std::optional<std::string> storedToken() const { return store_.entry(SecureCredentialVault::kEntry); }
    QString english() const { return controller_->localizedError("en").value_or(QString()); }

    // Order matters: the service and client use the cloud, and the controller uses the client and
    // store. The controller therefore comes last and is destroyed first.
    FakeCloud cloud_;
    FakeHumanService service_{cloud_};
    HumanCloudClient client_{cloud_.origin(), untimedCloudSettings(cloud_.clientTls())};
    MemorySecureStore store_;
    std::unique_ptr<HumanAuthController> controller_ = std::make_unique<HumanAuthController>(&client_, store_);
};

}  // namespace tovera::test
