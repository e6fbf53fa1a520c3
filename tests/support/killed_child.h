#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <string>

namespace tovera::test {

// Starts a child that writes the database under `key`, waits for its "open"
// line, kills it `pause` ms later and gives the lines it wrote.
inline QList<QByteArray> linesOfKilledChild(const QString& program, const QStringList& arguments,
                                            const std::string& key, int pause) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TOVERA_TEST_DATABASE_KEY", QString::fromStdString(key));
    child.setProcessEnvironment(environment);
    child.start(program, arguments);
    EXPECT_TRUE(child.waitForStarted());
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(30000)) break;
    }
    EXPECT_EQ(child.readLine().trimmed(), "open");
    QThread::msleep(pause);
    child.kill();
    EXPECT_TRUE(child.waitForFinished());
    return child.readAllStandardOutput().split('\n');
}

}  // namespace tovera::test
