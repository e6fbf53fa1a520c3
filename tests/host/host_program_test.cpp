#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace tovera {
namespace {

// Runs the built host as a child process from a folder laid out as the
// deliverable: <root>/program/tovera_pos and <root>/program/data/app.so.
class HostProgramTest : public test::TempFolderTest {
protected:
    struct Outcome {
        int exitCode = -1;
        QString errors;
        QJsonObject record;
    };

    void layOut(const QString& module) {
        ASSERT_TRUE(QDir(root()).mkpath(QStringLiteral("program/data")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TOVERA_HOST_PROGRAM), program()));
        if (!module.isEmpty()) {
            ASSERT_TRUE(QFile::copy(module, path(QStringLiteral("program/data/app.so"))));
        }
    }

    QString program() const { return path(QStringLiteral("program/tovera_pos")); }

    // Started from <root>, not from the program's folder.
    Outcome run(const QStringList& arguments, const QString& mode = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TOVERA_HOST_TEST_RECORD"), path(QStringLiteral("record.json")));
        environment.insert(QStringLiteral("TOVERA_HOST_TEST_MODE"), mode);
        QProcess host;
        host.setProcessEnvironment(environment);
        host.setWorkingDirectory(root());
        host.start(program(), arguments);
        Outcome outcome;
        if (!host.waitForFinished(60000)) {
            host.kill();
            host.waitForFinished();
            ADD_FAILURE() << "the host did not end";
            return outcome;
        }
        outcome.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
        outcome.errors = QString::fromUtf8(host.readAllStandardError());
        QFile record(path(QStringLiteral("record.json")));
        if (record.open(QIODevice::ReadOnly)) outcome.record = QJsonDocument::fromJson(record.readAll()).object();
        return outcome;
    }
};

TEST_F(HostProgramTest, StartsTheModuleInItsWindowAndEndsWithZeroWhenTheWindowCloses) {
    layOut(QStringLiteral(TOVERA_RECORDING_MODULE));
    // "-reverse" is also a Qt option: it must reach the module, not Qt.
    const QStringList arguments{QStringLiteral("-reverse"), QStringLiteral("صيدلية"), QString(),
                                QStringLiteral("two words")};
    const Outcome outcome = run(arguments);

    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
    const QJsonObject& record = outcome.record;
    ASSERT_FALSE(record.isEmpty()) << outcome.errors.toStdString();
    EXPECT_EQ(record[QLatin1String("arguments")].toVariant().toStringList(), arguments);
    EXPECT_EQ(record[QLatin1String("assetFolder")].toString(), path(QStringLiteral("program/data/assets")));
    EXPECT_TRUE(record[QLatin1String("services")].toBool());
    EXPECT_FALSE(record[QLatin1String("shownBeforeContent")].toBool());
    EXPECT_TRUE(record[QLatin1String("visible")].toBool());
    EXPECT_EQ(record[QLatin1String("title")].toString(), QStringLiteral("Tovera POS"));
    // The offscreen platform gives windows a frame known before they are shown.
    EXPECT_EQ(record[QLatin1String("frameGeometry")].toArray(), (QJsonArray{10, 10, 1280, 720}));
    const QJsonArray client = record[QLatin1String("clientSize")].toArray();
    EXPECT_EQ(record[QLatin1String("contentGeometry")].toArray(), (QJsonArray{0, 0, client[0], client[1]}));
    EXPECT_TRUE(record[QLatin1String("focusProxy")].toBool());
}

TEST_F(HostProgramTest, EndsWithOneAndTheReasonWhenTheModuleCannotStart) {
    struct Case {
        const char* name;
        QString module;
        QString mode;
        const char* reason;
    };
    const Case cases[] = {
        {"no module", QString(), QString(), "data/app.so does not exist"},
        {"module without the entry", QStringLiteral(TOVERA_ENTRYLESS_MODULE), QString(),
         "has no entry tovera_app_entry"},
        {"entry fails", QStringLiteral(TOVERA_RECORDING_MODULE), QStringLiteral("fail"),
         "could not make its content (entry result 7)"},
        {"entry sets no content", QStringLiteral(TOVERA_RECORDING_MODULE), QStringLiteral("no-content"),
         "set no content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path(QStringLiteral("program"))).removeRecursively();
        layOut(c.module);
        const Outcome outcome = run({QStringLiteral("--lang")}, c.mode);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.errors.contains(QLatin1String(c.reason))) << outcome.errors.toStdString();
    }
}

TEST_F(HostProgramTest, EndsWithOneWhenTheModuleIsNoLibrary) {
    layOut(QString());
    QFile module(path(QStringLiteral("program/data/app.so")));
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    module.write("not a shared library");
    module.close();
    const Outcome outcome = run({});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.errors.contains(QLatin1String("Cannot load the app module"))) << outcome.errors.toStdString();
}

}  // namespace
}  // namespace tovera
