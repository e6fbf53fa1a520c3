/*
 * Reruns the current GoogleTest test in a child process with a temporary home, then hands back its
 * exit code and merged output. Both run functions go through runChild, which builds the
 * environment and a shell command; they differ in whether that command first starts a session bus
 * and keyring. The mode travels in an environment variable, so the test body must read
 * childSecretServiceMode() before starting a child, or the child would start another.
 */
#include "support/secret_service_child.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

namespace tovera::test {

namespace {

constexpr char modeVariable[] = "TOVERA_SECRET_SERVICE_CHILD";
// Must differ from the 0 or 1 a GoogleTest run returns, so a keyring that fails to start isn't
// taken for a failed test.
constexpr int keyringDidNotStart = 77;

// `command` is a shell line; "$1", "$2", ... are `programs`, then this program
// and the filter that selects the current test.
SecretServiceChild runChild(const char* mode, const QString& command, const QStringList& programs = {}) {
    // Deleted when this function returns, so the wait below has to come first.
    QTemporaryDir home;
    EXPECT_TRUE(home.isValid());
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Nothing creates this socket. dbus-run-session replaces the address with its own bus; without
    // it the child finds none.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("KEYRING_PASSWORD"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    environment.insert(QString::fromLatin1(modeVariable), QString::fromLatin1(mode));

    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Needs a running test, as current_test_info() is null outside one. Suite "Keyring" and test
    // "Locks" give --gtest_filter=Keyring.Locks.
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments = programs;
    // After "-c" and the command, sh takes the next argument as "$0". This filler makes the first
    // program "$1".
    arguments.prepend(QStringLiteral("sh"));
    arguments.append(QCoreApplication::applicationFilePath());
    arguments.append(filter);
    child.start(QStringLiteral("sh"), QStringList{QStringLiteral("-c"), command} + arguments);
    EXPECT_TRUE(child.waitForFinished(120000)) << "the child did not end";
    return {child.exitCode(), QString::fromUtf8(child.readAll()).toStdString()};
}

}  // namespace

bool SecretServiceChild::passed() const {
    // Exit code 0 isn't enough: a skipped test also exits with 0, but reports 0 tests passed.
    return exitCode == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos;
}

QString childSecretServiceMode() { return qEnvironmentVariable(modeVariable); }

SecretServiceChild runWithThrowawayKeyring(const char* mode) {
    const QString busRunner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (busRunner.isEmpty() || keyring.isEmpty()) {
        // exitCode stays -1 here, so passed() is false as well.
        return {.output = "dbus-run-session and gnome-keyring-daemon are needed to start a throwaway Secret Service",
                .unavailable = true};
    }
    // "$1" is dbus-run-session, "$2" gnome-keyring-daemon, "$3" this program, "$4" the filter.
    SecretServiceChild run = runChild(
        mode,
        QStringLiteral("exec \"$1\" -- sh -c 'printf %s \"$KEYRING_PASSWORD\" | \"$1\" --unlock --components=secrets "
                       ">/dev/null || exit %1; exec \"$2\" \"$3\"' sh \"$2\" \"$3\" \"$4\"")
            .arg(keyringDidNotStart),
        {busRunner, keyring});
    // The inner shell exits with this code only when the unlock command fails; otherwise exec puts
    // the test in its place and the code is the test's own.
    if (run.exitCode == keyringDidNotStart) {
        run.output = "gnome-keyring-daemon could not start a throwaway keyring: " + run.output;
        run.unavailable = true;
    }
    return run;
}

SecretServiceChild runWithoutSecretService(const char* mode) {
    // "$1" is this program, "$2" the filter; the bus address leads nowhere.
    return runChild(mode, QStringLiteral("exec \"$1\" \"$2\""));
}

void lockThrowawayKeyring() {
    QProcess gdbus;
    gdbus.setProcessChannelMode(QProcess::MergedChannels);
    gdbus.start(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                 QStringLiteral("org.freedesktop.secrets"), QStringLiteral("--object-path"),
                 QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("--method"),
                 QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                 QStringLiteral("['/org/freedesktop/secrets/collection/login']")});
    // A failed ASSERT leaves only this function, so the calling test carries on unless it checks
    // for the failure.
    ASSERT_TRUE(gdbus.waitForFinished(30000)) << "gdbus did not end";
    ASSERT_EQ(gdbus.exitCode(), 0) << gdbus.readAll().toStdString();
}

}  // namespace tovera::test
