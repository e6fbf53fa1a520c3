/*
 * Tests QtKeychainSecureStore against a Secret Service in a child process, so the user's own
 * keyring is not touched. Each test body plays two roles, chosen by childSecretServiceMode: in the
 * child it uses the store and returns, otherwise it starts the child and checks how that ended.
 * The mode string passed to the launcher has to match the one the body tests for.
 */
#include "platform/qt_keychain_secure_store.h"

#include <gtest/gtest.h>

#include <QUuid>

#include "support/run_task.h"
#include "support/secret_service_child.h"

namespace tovera {
namespace {

// A new UUID for each name keeps entries left by an earlier run from being found.
std::string freshName() {
    return "tovera.test." + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

TEST(QtKeychainSecureStoreTest, KeepsReplacesAndForgetsEntriesInTheSecretService) {
    if (test::childSecretServiceMode() == QLatin1String("throwaway")) {
        QtKeychainSecureStore store(QStringLiteral("tovera_pos_test"));
        const std::string name = freshName();
        // Non-ASCII UTF-8 bytes, to show that a value comes back byte for byte.
        const std::string arabic = "\xD9\x85\xD9\x81\xD8\xAA\xD8\xA7\xD8\xAD";
        EXPECT_EQ(test::runTask(store.read(name)), std::nullopt);
        test::runTask(store.write(name, "first"));
        EXPECT_EQ(test::runTask(store.read(name)), "first");
        test::runTask(store.write(name, arabic));
        EXPECT_EQ(test::runTask(store.read(name)), arabic);
        test::runTask(store.remove(name));
        EXPECT_EQ(test::runTask(store.read(name)), std::nullopt);
        test::runTask(store.remove(name));  // an absent entry is not a failure
        return;
    }
    const test::SecretServiceChild run = test::runWithThrowawayKeyring("throwaway");
    // Where no throwaway keyring can be started the test is skipped with the child's output, not
    // failed.
    if (run.unavailable) GTEST_SKIP() << run.output;
    EXPECT_TRUE(run.passed()) << run.output;
}

TEST(QtKeychainSecureStoreTest, StoreThatCannotBeReachedFailsRatherThanAnswerAbsent) {
    if (test::childSecretServiceMode() == QLatin1String("absent")) {
        QtKeychainSecureStore store(QStringLiteral("tovera_pos_test"));
        // Of the kind that says so, so that its log tells why.
        EXPECT_THROW(test::runTask(store.read(freshName())), SecureStoreUnavailable);
        // The write fails in the same way, so a lost secret can't pass for a stored one.
        EXPECT_THROW(test::runTask(store.write(freshName(), "value")), SecureStoreUnavailable);
        return;
    }
    const test::SecretServiceChild run = test::runWithoutSecretService("absent");
    EXPECT_TRUE(run.passed()) << run.output;
}

}  // namespace
}  // namespace tovera
