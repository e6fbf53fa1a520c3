#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "features/auth/login_bound_page.h"
#include "features/journals/payment_intents.h"
#include "features/journals/transfer_intents.h"
#include "features/transfers/transfer_management_controller.h"
#include "features/transfers/transfer_recovery_controller.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/fake_transfer_service.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "support/settled_window.h"
#include "support/untimed_transport_clock.h"
#include "ui/design/tovera_look.h"
#include "transport/human_cloud_client.h"

namespace tovera::test {

// The owner signed in against the account and transfer fakes, with a transfer
// journal on the fixture's secure store and controllers bound to the login.
// The fixture stands in for the session: it holds the login in force and the
// branches, and a 401 handed to it ends the login. The pharmacy has the retail
// branch "Downtown", the warehouse "Central store" and the retail branch "Harbour".
class TransferFixture : public ::testing::Test {
protected:
    void SetUp() override {
        warehouse_ = accounts_.addBranch("Central store", "WAREHOUSE");
        harbour_ = accounts_.addBranch("Harbour");
        downtown_ = accounts_.branches().front().id;
        signIn();
    }
    void TearDown() override {
        management_.reset();
        recovery_.reset();
    }

    // A new sign-in of the owner, with controllers bound to it.
    void signIn() {
        login_ = std::make_shared<const HumanLoginResponse>(runTask(client_.login(
            {FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword})));
        readBranches();
        bind();
    }
    void readBranches() { branches_ = runTask(client_.listOwnerBranches(*login_)); }
    TransferControllerInputs inputs() {
        const HumanAuthController::Login bound = login_;
        LoginBinding binding{
            .login = bound,
            .isCurrent = [this, bound] { return login_ == bound; },
            .onSessionProblem = [this, bound](ProblemDetails problem) -> QCoro::Task<void> {
                handed_.push_back(problem.status());
                if (problem.status() == 401 && login_ == bound) login_.reset();
                co_return;
            },
            .allBranches = [this] { return branches_; }};
        return {&client_, intents_.get(), std::move(binding)};
    }
    // New controllers for the login in force.
    void bind() {
        management_ = std::make_unique<TransferManagementController>(inputs(), [] { return HumanPaymentIntents::newId(); });
        recovery_ = std::make_unique<TransferRecoveryController>(inputs());
    }
    // A new journal object on the same store, as after a restart, with new controllers.
    void restart() {
        management_.reset();
        recovery_.reset();
        intents_ = std::make_unique<HumanTransferIntents>(store_, cloud_.origin());
        bind();
    }

    TransferManagementController& manage() { return *management_; }
    void open(const std::string& transferId) {
        runTask(manage().load());
        runTask(manage().read(transferId));
        ASSERT_TRUE(manage().detail().has_value()) << manage().problemCode().value_or("no code");
    }
    // How many requests went to `path` with `method`.
    int sentTo(const std::string& path, const std::string& method = "POST") const {
        int sent = 0;
        for (const RecordedRequest& request : cloud_.requests()) sent += request.path() == path && request.method == method;
        return sent;
    }
    // The body of the last request to `path`.
    std::string lastBodyTo(const std::string& path) const {
        std::string body;
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.path() == path) body = request.body;
        }
        return body;
    }
    std::string code() const { return management_->problemCode().value_or("none"); }
    // Saves what the screen shows in both languages and themes, narrow and wide, checking that
    // labels and texts fit and no word breaks; ends in English, light.
    static void saveLooks(QWidget& screen, const QString& name) {
        for (const bool arabic : {false, true}) {
            for (const bool dark : {false, true}) {
                ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
                // "desk": the page beside the user account's sidebar in a 1280x720 window.
                for (const auto& [size, form] : {std::pair{QSize(420, 1400), "narrow"}, std::pair{QSize(1040, 720), "desk"},
                                                 std::pair{QSize(1280, 1100), "wide"}}) {
                    SCOPED_TRACE(name.toStdString() + " " + form + (arabic ? " ar" : " en") + (dark ? " dark" : " light"));
                    EXPECT_TRUE(resizeForImage(screen, size));
                    expectButtonLabelsFit(screen);
                    expectTextsWhole(screen);
                    expectFieldsShowText(screen);
                    expectWordsWhole(screen);
                    EXPECT_TRUE(saveScreenImage(&screen, name, QString::fromLatin1(form)));
                }
            }
        }
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    }

    FakeCloud cloud_;
    FakeHumanService accounts_{cloud_};
    FakeTransferService transfers_{cloud_, accounts_};
    HumanCloudClient client_{cloud_.origin(), untimedCloudSettings(cloud_.clientTls())};
    // Its reads are the pages' reads, which a settled window has had answered.
    WatchedReads pageReads_{client_.client()};
    MemorySecureStore store_;
    std::unique_ptr<HumanTransferIntents> intents_ = std::make_unique<HumanTransferIntents>(store_, cloud_.origin());
    HumanAuthController::Login login_;
    std::vector<OwnerBranch> branches_;
    // The statuses of the problems handed to the session.
    std::vector<int> handed_;
    std::unique_ptr<TransferManagementController> management_;
    std::unique_ptr<TransferRecoveryController> recovery_;
    std::string downtown_;
    std::string warehouse_;
    std::string harbour_;
};

}  // namespace tovera::test
