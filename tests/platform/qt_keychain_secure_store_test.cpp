#include "platform/qt_keychain_secure_store.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include "support/run_task.h"

namespace tovera {
namespace {

// Set in the child that runs inside its own session bus with a throwaway,
// unlocked keyring; the user's own keyring is never touched.
constexpr char insideThrowawayKeyring[] = "TOVERA_THROWAWAY_SECRET_SERVICE";
constexpr int keyringDidNotStart = 77;

void exerciseStore() {
    QtKeychainSecureStore store(QStringLiteral("tovera_pos_test"));
    const std::string name = "tovera.test." + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const std::string arabic = "\xD9\x85\xD9\x81\xD8\xAA\xD8\xA7\xD8\xAD";

    EXPECT_EQ(test::runTask(store.read(name)), std::nullopt);
    test::runTask(store.write(name, "first"));
    EXPECT_EQ(test::runTask(store.read(name)), "first");
    test::runTask(store.write(name, arabic));
    EXPECT_EQ(test::runTask(store.read(name)), arabic);
    test::runTask(store.remove(name));
    EXPECT_EQ(test::runTask(store.read(name)), std::nullopt);
    test::runTask(store.remove(name));  // an absent entry is not a failure
}

TEST(QtKeychainSecureStoreTest, KeepsReplacesAndForgetsEntriesInTheSecretService) {
    if (qEnvironmentVariableIsSet(insideThrowawayKeyring)) {
        exerciseStore();
        return;
    }
    const QString busRunner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (busRunner.isEmpty() || keyring.isEmpty()) {
        GTEST_SKIP() << "dbus-run-session and gnome-keyring-daemon are needed to start a throwaway Secret Service";
    }

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("KEYRING_PASSWORD"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    environment.insert(QString::fromLatin1(insideThrowawayKeyring), QStringLiteral("1"));

    const QString script = QStringLiteral(
        "printf %s \"$KEYRING_PASSWORD\" | \"$1\" --unlock --components=secrets >/dev/null || exit %1; "
        "exec \"$2\" --gtest_filter=QtKeychainSecureStoreTest.KeepsReplacesAndForgetsEntriesInTheSecretService")
                               .arg(keyringDidNotStart);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(busRunner, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                            QStringLiteral("sh"), keyring, QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForFinished(120000)) << "the throwaway keyring session did not end";
    const QString output = QString::fromUtf8(child.readAll());
    if (child.exitCode() == keyringDidNotStart) {
        GTEST_SKIP() << "gnome-keyring-daemon could not start a throwaway keyring: " << output.toStdString();
    }
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

}  // namespace
}  // namespace tovera
