/*
 * Runs real shell children to check how an end is classed and what is read after a kill.
 */
#include "support/killed_child.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>
#include <optional>

namespace tovera::test {
namespace {

// How a shell child ends decides whether the end can pass as the test's kill.
TEST(CrashSignalOf, OnlyTheKillAndAnEndOfItsOwnPass) {
    struct Case {
        const char* script;
        std::optional<int> crash;
    };
    // The shell expands $$ to its own process id, so it dies of the signal itself. "exit 3" is a
    // normal exit, so its code is not taken for signal 3.
    const Case cases[] = {
        {"exit 0", std::nullopt},
        {"exit 3", std::nullopt},
        {"kill -KILL $$", std::nullopt},
        {"kill -SEGV $$", SIGSEGV},
        {"kill -ABRT $$", SIGABRT},
        {"kill -TERM $$", SIGTERM},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.script);
        QProcess child;
        child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(each.script)});
        ASSERT_TRUE(child.waitForFinished(-1));
        EXPECT_EQ(crashSignalOf(child), each.crash);
    }
}

TEST(KillAndRead, AChildKilledWhileItRunsPassesAndItsLastLinesAreRead) {
    QProcess child;
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo open; echo last; exec sleep 60")});
    ASSERT_TRUE(child.waitForStarted(-1));
    // "open" and "last" with their newlines make 10 bytes, so both lines have arrived before the
    // kill.
    ASSERT_TRUE(waitUntil([&] { return child.bytesAvailable() >= 10; }));
    QList<QByteArray> lines;
    killAndRead(child, lines);
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    // Splitting at each newline leaves an empty piece after the last one.
    EXPECT_EQ(lines, (QList<QByteArray>{"open", "last", ""}));
}

}  // namespace
}  // namespace tovera::test
