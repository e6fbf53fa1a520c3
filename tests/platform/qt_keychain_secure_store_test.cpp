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

// The tests run their bodies in a child process with a session bus of its
// own, so the user's own keyring is never touched. The child finds its body
// by this variable: "throwaway" (an unlocked throwaway keyring) or "absent"
// (no Secret Service at all).
constexpr char childMode[] = "TOVERA_SECRET_SERVICE_CHILD";
constexpr int keyringDidNotStart = 77;

std::string freshName() {
    return "tovera.test." + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

struct ChildRun {
    int exitCode = -1;
    std::string output;
};

class QtKeychainSecureStoreTest : public ::testing::Test {
protected:
    static bool inChild(const char* mode) { return qEnvironmentVariable(childMode) == QLatin1String(mode); }

    // Runs this test again in a child whose environment points every desktop
    // folder into a temporary home; `command` is the shell line that execs "$2".
    ChildRun runChild(const char* mode, const QString& command, const QStringList& programs = {}) {
        QTemporaryDir home;
        EXPECT_TRUE(home.isValid());
        QDir(home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("KEYRING_PASSWORD"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        environment.insert(QString::fromLatin1(childMode), QString::fromLatin1(mode));

        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments = programs;
        arguments.prepend(QStringLiteral("sh"));
        arguments.append(QCoreApplication::applicationFilePath());
        arguments.append(filter);
        child.start(QStringLiteral("sh"), QStringList{QStringLiteral("-c"), command} + arguments);
        EXPECT_TRUE(child.waitForFinished(120000)) << "the child did not end";
        return {child.exitCode(), QString::fromUtf8(child.readAll()).toStdString()};
    }
};

TEST_F(QtKeychainSecureStoreTest, KeepsReplacesAndForgetsEntriesInTheSecretService) {
    if (inChild("throwaway")) {
        QtKeychainSecureStore store(QStringLiteral("tovera_pos_test"));
        const std::string name = freshName();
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
    const QString busRunner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (busRunner.isEmpty() || keyring.isEmpty()) {
        GTEST_SKIP() << "dbus-run-session and gnome-keyring-daemon are needed to start a throwaway Secret Service";
    }
    // "$1" is dbus-run-session, "$2" gnome-keyring-daemon, "$3" this program, "$4" the filter.
    const ChildRun run = runChild(
        "throwaway",
        QStringLiteral("exec \"$1\" -- sh -c 'printf %s \"$KEYRING_PASSWORD\" | \"$1\" --unlock --components=secrets "
                       ">/dev/null || exit %1; exec \"$2\" \"$3\"' sh \"$2\" \"$3\" \"$4\"")
            .arg(keyringDidNotStart),
        {busRunner, keyring});
    if (run.exitCode == keyringDidNotStart) {
        GTEST_SKIP() << "gnome-keyring-daemon could not start a throwaway keyring: " << run.output;
    }
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

TEST_F(QtKeychainSecureStoreTest, StoreThatCannotBeReachedFailsRatherThanAnswerAbsent) {
    if (inChild("absent")) {
        QtKeychainSecureStore store(QStringLiteral("tovera_pos_test"));
        EXPECT_THROW(test::runTask(store.read(freshName())), SecureStoreFailure);
        EXPECT_THROW(test::runTask(store.write(freshName(), "value")), SecureStoreFailure);
        return;
    }
    // "$1" is this program, "$2" the filter; the bus address leads nowhere.
    const ChildRun run = runChild("absent", QStringLiteral("exec \"$1\" \"$2\""));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace tovera
