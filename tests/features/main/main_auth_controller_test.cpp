/*
 * Drives the Main session controller through sign-in, restore, refusals, a session the server
 * ends, and closing, against a fake cloud and a secure store whose reads and removals can be made
 * to fail. The controller keeps a failure instead of throwing it to the caller, so tests run a
 * call to its end and then ask for the failure by type. Work that may outlast the call, such as
 * releasing the database, is awaited with waitUntil. A restart swaps the controller but keeps the
 * stores, so what a later start finds is what the earlier one left there.
 */
#include <gtest/gtest.h>

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include "features/main/auth_failure.h"
#include "features/main/main_acquisition.h"
#include "features/main/main_credential.h"
#include "features/main/main_session_fixture.h"
#include "main_runtime/runtime/open_main_runtime.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/problem_details.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// Gives the controller's failure when it is a Failure, and null when there is none or it is of
// another type. The pointer leads to a per-thread copy for each type, which the next successful
// call for that type overwrites, so read it before asking again.
template <typename Failure>
const Failure* failureAs(const MainAuthController& controller) {
    try {
        // Rethrowing a null exception_ptr is undefined, hence the check first.
        if (controller.failure()) std::rethrow_exception(controller.failure());
    } catch (const Failure& failure) {
        static thread_local std::optional<Failure> held;
        held.emplace(failure);
        return &*held;
    } catch (...) {
    }
    return nullptr;
}

// The index counts all requests the cloud received, not sign-ins alone; loginRequests gives the
// right ones.
Json sentLogin(const FakeCloud& cloud, std::size_t index) { return Json::parse(cloud.request(index).body); }

// Indexes of the sign-in requests in order of arrival, since synchronization requests can stand
// between them.
std::vector<std::size_t> loginRequests(const FakeCloud& cloud) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < cloud.requests().size(); ++i) {
        if (cloud.request(i).target == FakeMainLogin::kLogin) found.push_back(i);
    }
    return found;
}

// What the controller wrote to its failure log.
std::vector<std::string> loggedUnderController(const FailureLogCapture& log) {
    std::vector<std::string> summaries;
    for (const FailureLogEntry& entry : log.entries()) {
        if (entry.channel == "tovera.main_auth_controller") summaries.push_back(entry.summary);
    }
    return summaries;
}

class MainAuthControllerTest : public MainSessionTest {
protected:
    // Reads the secure store directly instead of asking the repository, so a test sees what was
    // really persisted. No entry gives nullopt.
    std::optional<MainAcquisition> storedAcquisition() const {
        const std::optional<std::string> text = secure_.entry(keys_.acquisition);
        if (!text) return std::nullopt;
        return MainAcquisition::fromJson(Json::parse(*text));
    }

    // Ends the session's runtime and starts a new process's controller over the same stores.
    void restart() {
        // The close has to finish before the new controller opens the same database. The
        // assignment also builds the new controller before it destroys the old one, so destruction
        // alone would come too late.
        runTask(controller_->close());
        controller_ = makeController(client_.get());
    }
};

TEST_F(MainAuthControllerTest, WithoutAClientSignInSaysTheServiceIsNotConfiguredAndRestoreDoesNothing) {
    controller_ = makeController(nullptr);
    runTask(controller_->restore());
    EXPECT_EQ(controller_->failure(), nullptr);
    EXPECT_FALSE(controller_->busy());

    // The missing client is found before anything is written: the store stays empty and no request
    // leaves.
    runTask(controller_->login({.accountNumber = kAccount, .password = kPassword, .username = kUsername}));
    const AuthFailure* failure = failureAs<AuthFailure>(*controller_);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->error(), AuthClientError::notConfigured);
    EXPECT_EQ(controller_->localizedFailure()->en, "This app is not set up with the Tovera service address.");
    EXPECT_TRUE(cloud_.requests().empty());
    EXPECT_EQ(secure_.size(), 0u);
}

TEST_F(MainAuthControllerTest, SignInOpensTheRuntimeKeepsTheCredentialAndTheNextStartRestoresIt) {
    int openings = 0;
    // Adding the bool counts openings only, as a change to closed adds 0.
    QObject::connect(controller_.get(), &MainAuthController::runtimeOpenChanged, [&openings](bool open) { openings += open; });
    // Spaces and capitals are typed on purpose: the account number is sent trimmed with its case
    // kept, the username trimmed and in lower case.
    signIn(*controller_, "  A-1001 ", "  Till ONE ");

    ASSERT_NE(controller_->runtime(), nullptr);
    EXPECT_TRUE(controller_->runtimeOpen());
    EXPECT_EQ(openings, 1);
    EXPECT_FALSE(controller_->busy());
    ASSERT_TRUE(controller_->loginResponse());
    EXPECT_EQ(controller_->loginResponse()->session().id(), login_->sessionId());
    const Json sent = sentLogin(cloud_, loginRequests(cloud_).at(0));
    EXPECT_EQ(sent.at("accountNumber"), "A-1001");
    EXPECT_EQ(sent.at("username"), "till one");
    EXPECT_EQ(sent.at("password"), kPassword);
    const std::optional<std::string> stored = secure_.entry(keys_.session);
    ASSERT_TRUE(stored);
    EXPECT_EQ(MainCredentialRecord::decode(*stored).binding().session().id(), login_->sessionId());
    EXPECT_EQ(stored->find(kPassword), std::string::npos) << "the password is never stored";

    restart();
    EXPECT_TRUE(databaseFree()) << "close released the database";
    runTask(controller_->restore());
    ASSERT_NE(controller_->runtime(), nullptr);
    EXPECT_EQ(controller_->loginResponse()->session().id(), login_->sessionId());
    // The count covers both controllers, so one request in all means that the restore added none,
    // while the runtime was opened twice.
    EXPECT_EQ(loginRequests(cloud_).size(), 1u) << "a restore signs in without the network";
    EXPECT_EQ(opened_, 2);
}

TEST_F(MainAuthControllerTest, ASecondSignInWhileOneRunsSendsNothing) {
    // A QCoro task starts running when it is called, so the controller is already busy before
    // anything awaits it.
    QCoro::Task<void> first = controller_->login({.accountNumber = kAccount, .password = kPassword, .username = kUsername});
    EXPECT_TRUE(controller_->busy());
    // Other details are used here, so a request from this call would be a second login at the
    // service.
    runTask(controller_->login({.accountNumber = "B-2", .password = kPassword, .username = "other"}));
    runTask(std::move(first));
    EXPECT_EQ(login_->logins(), 1);
    EXPECT_NE(controller_->runtime(), nullptr);
}

TEST_F(MainAuthControllerTest, AFirstSignInTheServerRefusesLeavesNoAcquisitionSoOtherDetailsCanBeTried) {
    for (const int status : {401, 403}) {
        SCOPED_TRACE(status);
        // Only the next sign-in is refused, so each status is queued anew and the sign-in after
        // the loop goes through.
        login_->refuseNext(status, "INVALID_CREDENTIALS");
        const FailureLogCapture log;
        runTask(controller_->login({.accountNumber = "WRONG-1", .password = kPassword, .username = "nobody"}));
        EXPECT_EQ(loggedUnderController(log),
                  std::vector<std::string>{"Sign-in failed: ProblemDetails " + std::to_string(status) +
                                           " INVALID_CREDENTIALS"})
            << "the kind alone, never what was typed";
        const ProblemFailure* refused = failureAs<ProblemFailure>(*controller_);
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->problem().status(), status);
        EXPECT_EQ(controller_->runtime(), nullptr);
        // A kept acquisition would bind the Main to WRONG-1 and turn the sign-in after the loop
        // into a conflict.
        EXPECT_FALSE(storedAcquisition()) << "the refused attempt's acquisition is gone";
    }
    signIn(*controller_);
    EXPECT_NE(controller_->runtime(), nullptr);
    EXPECT_EQ(storedAcquisition()->accountNumber(), kAccount);
}

// The restart makes the second controller take the account from the store, so the conflict does
// not depend on what the first one held in memory.
TEST_F(MainAuthControllerTest, AnotherAccountWhileAnAcquisitionIsKeptIsAConflictAndSendsNothing) {
    signIn(*controller_);
    restart();
    const std::size_t before = cloud_.requests().size();
    runTask(controller_->login({.accountNumber = "B-2002", .password = kPassword, .username = kUsername}));
    const MainAcquisitionConflict* conflict = failureAs<MainAcquisitionConflict>(*controller_);
    ASSERT_NE(conflict, nullptr);
    EXPECT_EQ(loginRequests(cloud_).size(), 1u);
    EXPECT_GE(cloud_.requests().size(), before);
    EXPECT_EQ(storedAcquisition()->accountNumber(), kAccount);
}

TEST_F(MainAuthControllerTest, ASessionTheServerReleasedIsSignedInOnceMoreWithTheSameDeviceAndANewRequest) {
    signIn(*controller_);
    restart();
    // Copied before the renewal overwrites the stored one, to compare both request ids with it
    // later.
    const MainAcquisition before = *storedAcquisition();
    login_->refuseNext(409, "MAIN_SESSION_RELEASED");
    signIn(*controller_);

    const std::vector<std::size_t> logins = loginRequests(cloud_);
    // Three requests: the first sign-in, the one that reuses the kept request id and gets the 409,
    // and the one the controller sends by itself under a new id. The test calls signIn only twice.
    ASSERT_EQ(logins.size(), 3u);
    const Json refused = sentLogin(cloud_, logins[1]);
    const Json renewed = sentLogin(cloud_, logins[2]);
    EXPECT_EQ(refused.at("requestId"), before.requestId());
    EXPECT_EQ(renewed.at("deviceId"), before.deviceId());
    EXPECT_NE(renewed.at("requestId"), before.requestId());
    EXPECT_EQ(storedAcquisition()->requestId(), renewed.at("requestId").get<std::string>());
    EXPECT_NE(controller_->runtime(), nullptr);
}

TEST_F(MainAuthControllerTest, ASecureStorageFailureAtStartIsShownNotTakenForASignedOutMain) {
    signIn(*controller_);
    restart();
    // Reads start to fail after the session was stored, so the credential is there but cannot be
    // read, which must not look like a Main that never signed in.
    secure_.setReadsFail(true);
    const FailureLogCapture log;
    runTask(controller_->restore());
    EXPECT_NE(failureAs<SecureStoreFailure>(*controller_), nullptr);
    EXPECT_EQ(loggedUnderController(log), std::vector<std::string>{"Restore failed: SecureStoreFailure"});
    EXPECT_EQ(controller_->runtime(), nullptr);
    ASSERT_TRUE(controller_->localizedFailure());
    EXPECT_TRUE(secure_.entry(keys_.session)) << "the credential stays for the next start";
}

TEST_F(MainAuthControllerTest, AStoredCredentialOfAnotherAcquisitionIsRefusedAndKept) {
    signIn(*controller_);
    restart();
    const MainAcquisition kept = *storedAcquisition();
    // Only the account number changes; username, device and request stay, so this one difference
    // has to be enough for the refusal.
    secure_.setEntry(keys_.acquisition,
                     MainAcquisition("B-2002", kept.terminalUsername(), kept.deviceId(), kept.requestId()).storedText());
    runTask(controller_->restore());
    const FormatException* refused = failureAs<FormatException>(*controller_);
    ASSERT_NE(refused, nullptr);
    EXPECT_STREQ(refused->what(), "Stored Main credential belongs to another origin or acquisition");
    EXPECT_EQ(controller_->runtime(), nullptr);
    EXPECT_TRUE(secure_.entry(keys_.session));
    // Still the one opening of the first sign-in: the mismatch is found before a runtime is
    // opened.
    EXPECT_EQ(opened_, 1);
}

TEST_F(MainAuthControllerTest, ARestoreWhoseFirstPassIsRefusedWith401SignsOutWithoutStarting) {
    signIn(*controller_);
    restart();
    // The 401 waits for the first changes request after the restart, which is the restore's own
    // first pass.
    branch_->refuseNext(FakeBranchService::kChanges,
                        FakeAnswer::json(401, R"({"status":401,"code":"SIGNED_OUT_BY_PLATFORM","detail":"all out"})"));
    runTask(controller_->restore());
    ASSERT_TRUE(waitUntil([this] { return failureAs<AuthFailure>(*controller_) != nullptr; }));
    EXPECT_EQ(controller_->runtime(), nullptr);
    // This code has words of its own; SESSION_REVOKED in the next test gives the general
    // signed-out message.
    EXPECT_EQ(controller_->localizedFailure()->en, "Tovera signed everyone out. Please sign in again.");
    EXPECT_TRUE(waitUntil([this] { return databaseFree(); }));
}

// Both cases end the session with the same 401 and differ only in whether the credential can be
// removed. Sign-out has to complete either way, and the failed removal is reported in the failure,
// the words and the log.
TEST_F(MainAuthControllerTest, TheServerEndingTheSessionSignsOutClearsTheCredentialAndReleasesTheDatabase) {
    struct Case {
        const char* name;
        bool removalFails;
    };
    for (const Case& c : {Case{"credential cleared", false}, Case{"clearing fails", true}}) {
        SCOPED_TRACE(c.name);
        // Removals work during the sign-in, so only the sign-out meets the failure.
        secure_.setRemovesFail(false);
        signIn(*controller_);
        ASSERT_NE(controller_->runtime(), nullptr);
        secure_.setRemovesFail(c.removalFails);
        const FailureLogCapture log;
        branch_->refuseNext(FakeBranchService::kChanges,
                            FakeAnswer::json(401, R"({"status":401,"code":"SESSION_REVOKED","detail":"revoked"})"));
        runTask(controller_->refresh());

        ASSERT_TRUE(waitUntil([this] { return failureAs<AuthFailure>(*controller_) != nullptr; }));
        EXPECT_EQ(controller_->runtime(), nullptr);
        EXPECT_FALSE(controller_->runtimeOpen());
        EXPECT_FALSE(controller_->loginResponse());
        const AuthFailure* failure = failureAs<AuthFailure>(*controller_);
        EXPECT_EQ(failure->error(), AuthClientError::reauthenticationRequired);
        ASSERT_TRUE(waitUntil([this] { return databaseFree(); })) << "the runtime's close released the database";
        EXPECT_TRUE(storedAcquisition()) << "the acquisition stays for the next sign-in";
        EXPECT_EQ(failureAs<AuthFailure>(*controller_)->removalFailed(), c.removalFails);
        // An entry is left exactly when its removal failed.
        EXPECT_EQ(secure_.entry(keys_.session).has_value(), c.removalFails);
        const QString words = controller_->localizedFailure()->en;
        EXPECT_TRUE(words.startsWith("This Main was signed out. Please sign in again.")) << words.toStdString();
        EXPECT_EQ(words.contains("Removing the stored credential also failed."), c.removalFails);
        bool logged = false;
        for (const FailureLogEntry& entry : log.entries()) logged = logged || entry.channel == "tovera.main_auth_controller";
        // A session ended by the server is no logged failure in itself; the controller writes to
        // its log only when the removal failed too.
        EXPECT_EQ(logged, c.removalFails);
    }
}

TEST_F(MainAuthControllerTest, DisposingClosesTheRuntimeWithoutAnotherNotification) {
    signIn(*controller_);
    int notifications = 0;
    // Connected after the sign-in, so only what dispose causes is counted.
    QObject::connect(controller_.get(), &MainAuthController::changed, [&notifications] { ++notifications; });
    controller_->dispose();
    EXPECT_TRUE(controller_->closed());
    EXPECT_TRUE(waitUntil([this] { return databaseFree(); })) << "the close it started released the database";
    // Checked after the database is free, so a notification from the close running in the
    // background would be counted as well.
    EXPECT_EQ(notifications, 0);
}

TEST_F(MainAuthControllerTest, ClosingWhileTheRuntimeOpensClosesTheRuntimeThatArrivesAfterwards) {
    // The gate holds the runtime's opening at a known point, so that the close arrives in the
    // middle of it without relying on timing.
    QPromise<void> gate;
    gate.start();
    QFuture<void> opened = gate.future();
    bool opening = false;
    controller_ = std::make_unique<MainAuthController>(
        *acquisitions_, client_.get(),
        [&](MainLoginResponse answer) -> QCoro::Task<std::unique_ptr<MainRuntime>> {
            opening = true;
            // Awaits a copy of the future and leaves the captured one as it is.
            co_await QFuture<void>(opened);
            QCoro::Task<std::unique_ptr<MainRuntime>> attaching = openMainRuntime(
                databaseFile(), std::move(answer), *client_, schemas(), MainDatabaseKeys(secure_));
            co_return co_await std::move(attaching);
        },
        *credentials_, MainDatabaseKeys(secure_));
    QCoro::Task<void> signingIn = controller_->login({.accountNumber = kAccount, .password = kPassword, .username = kUsername});
    // Closing before the opener is reached would test another path, so the test first waits until
    // the opening has begun.
    ASSERT_TRUE(waitUntil([&opening] { return opening; }));
    QCoro::Task<void> closing = controller_->close();
    // The order matters: close is asked for while the opener still waits, and only then may the
    // runtime arrive.
    gate.finish();
    // Both tasks run to their end here, because the opener refers to locals of this test.
    runTask(std::move(signingIn));
    runTask(std::move(closing));
    EXPECT_EQ(controller_->runtime(), nullptr);
    // A free database shows that the late runtime was closed and not merely left out of the
    // controller.
    EXPECT_TRUE(waitUntil([this] { return databaseFree(); }));
}

}  // namespace
}  // namespace tovera::test
