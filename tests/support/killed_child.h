#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <optional>
#include <string>

#include "support/event_loop_wait.h"

namespace tovera::test {

// Writes a file a child reads its input from.
inline void writeChildInput(const QString& name, const std::string& text) {
    QFile out(name);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.data(), static_cast<qint64>(text.size()));
}

// The signal a finished child died of when it was not the test's kill: a
// crash, or a sanitizer's abort, that must not pass as the kill.
inline std::optional<int> crashSignalOf(const QProcess& child) {
    if (child.exitStatus() != QProcess::CrashExit) return std::nullopt;
    // On Unix the exit code of a child that died of a signal is that signal.
    if (child.exitCode() == SIGKILL) return std::nullopt;
    return child.exitCode();
}

// Kills `child`, waits for its end and adds what it wrote since `lines` were
// read; the test fails when the child had died of anything but that kill.
// No wait of a child here has a bound: a loaded machine only makes it longer.
inline void killAndRead(QProcess& child, QList<QByteArray>& lines) {
    child.kill();
    // A child that ended on its own before the kill has nothing left to wait for.
    EXPECT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(-1));
    EXPECT_EQ(crashSignalOf(child), std::nullopt) << "the child crashed: its error channel is above";
    lines.append(child.readAllStandardOutput().split('\n'));
}

// Starts a child that writes the database under `key`, waits for its "open"
// line and then for `progress` more lines, kills it `pause` ms later and gives
// the lines it wrote after "open".
inline QList<QByteArray> linesOfKilledChild(const QString& program, const QStringList& arguments,
                                            const std::string& key, int pause, int progress = 0) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TOVERA_TEST_DATABASE_KEY", QString::fromStdString(key));
    child.setProcessEnvironment(environment);
    // What a child says on its error channel lands in the test's log, so a child that dies unheard is explained.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    EXPECT_TRUE(child.waitForStarted(-1));
    QList<QByteArray> lines;
    while (lines.size() < progress + 1) {
        if (!child.canReadLine() && !child.waitForReadyRead(-1)) break;
        while (child.canReadLine()) lines.push_back(child.readLine().trimmed());
    }
    EXPECT_FALSE(lines.isEmpty());
    if (!lines.isEmpty()) {
        EXPECT_EQ(lines.takeFirst(), "open");
    }
    QThread::msleep(pause);
    killAndRead(child, lines);
    return lines;
}

// As linesOfKilledChild, for a child that talks to a service of this process:
// the event loop runs while the child does, and `pause` is waited on it too.
// A child that writes the database gets its `key`.
inline QList<QByteArray> linesOfKilledServedChild(const QString& program, const QStringList& arguments, int pause,
                                                  int progress, const std::string& key = {}) {
    QProcess child;
    if (!key.empty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TOVERA_TEST_DATABASE_KEY", QString::fromStdString(key));
        child.setProcessEnvironment(environment);
    }
    // What a child says on its error channel lands in the test's log, so a child that dies unheard is explained.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    EXPECT_TRUE(child.waitForStarted(-1));
    QList<QByteArray> lines;
    const auto read = [&] {
        while (child.canReadLine()) lines.push_back(child.readLine().trimmed());
        return lines.size() > progress || child.state() == QProcess::NotRunning;
    };
    waitUntil(read);
    EXPECT_FALSE(lines.isEmpty());
    if (!lines.isEmpty()) {
        EXPECT_EQ(lines.takeFirst(), "open");
    }
    QDeadlineTimer moment(pause);
    waitUntil([&] { return moment.hasExpired(); });
    killAndRead(child, lines);
    return lines;
}

}  // namespace tovera::test
