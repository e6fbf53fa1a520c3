#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "support/fake_cloud.h"
#include "support/killed_child.h"

namespace tovera::test {

// A test that kills, again and again, a child working against this process's
// fake cloud: the folder holds the child's store file and the authority file
// the child trusts the cloud by.
class ServedChildTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile authority(authorityPath());
        ASSERT_TRUE(authority.open(QIODevice::WriteOnly));
        for (const QSslCertificate& certificate : cloud_.clientTls().caCertificates()) authority.write(certificate.toPem());
    }
    QString storePath() const { return folder_.filePath("secure-store.json"); }
    QString authorityPath() const { return folder_.filePath("authority.pem"); }

    // Starts `program` with the store file, the origin, the authority file and `more`, then kills it as
    // linesOfKilledServedChild does; no line it wrote may report a failure.
    QList<QByteArray> killedChild(const QString& program, const QStringList& more, int pause, int progress) {
        const QList<QByteArray> lines = linesOfKilledServedChild(
            program, QStringList{storePath(), QString::fromStdString(cloud_.origin()), authorityPath()} + more, pause,
            progress);
        for (const QByteArray& line : lines) EXPECT_FALSE(line.startsWith("failed")) << line.toStdString();
        return lines;
    }
    // The bodies posted to `path`, oldest first.
    std::vector<std::string> bodiesTo(const std::string& path) const {
        std::vector<std::string> bodies;
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.path() == path && request.method == "POST") bodies.push_back(request.body);
        }
        return bodies;
    }

    QTemporaryDir folder_;
    FakeCloud cloud_;
};

}  // namespace tovera::test
