// Tests with a second process: the owner lock between processes, and a writer
// killed at random moments.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <functional>
#include <map>
#include <random>

#include "main_runtime/runtime/open_main_runtime.h"
#include "main_runtime/storage/main_storage_fixture.h"
#include "main_runtime/storage/main_store_faults.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/memory_secure_store.h"
#include "support/test_seed.h"

namespace tovera {
namespace {

using test::runTask;

class MainStorageProcessTest : public test::MainStorageFixture {
protected:
    void SetUp() override {
        MainStorageFixture::SetUp();
        // Make the key here and hand it to every child.
        key_ = runTask(keys().obtain(file()));
    }

    void start(QProcess& child, const QString& mode, const QStringList& more = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TOVERA_TEST_DATABASE_KEY", QString::fromStdString(key_));
        child.setProcessEnvironment(environment);
        child.start(TOVERA_MAIN_STORAGE_CHILD,
                    QStringList{mode, file(), QString::fromStdString(scope().pharmacyId()),
                                QString::fromStdString(scope().branchId()),
                                QString::fromStdString(scope().terminalId())} +
                        more);
        ASSERT_TRUE(child.waitForStarted());
    }

    static QString nextLine(QProcess& child) {
        while (!child.canReadLine()) {
            // No time bound: under load a line can take long; only the child's end stops the wait.
            if (!child.waitForReadyRead(-1)) return {};
        }
        return QString::fromUtf8(child.readLine()).trimmed();
    }

    // The database in the one stamp folder under `folder`.
    static QString onlyCopyIn(const QString& folder) {
        const QStringList stamps = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return stamps.size() == 1 ? folder + "/" + stamps.front() + "/main.sqlite" : QString();
    }

    std::string key_;
};

// What the database holds after a writer was killed.
struct RoundFacts {
    bool integrityOk = false;
    std::map<std::int64_t, std::int64_t> partsPerJob;  // of the round just killed
    std::map<std::string, std::int64_t> documentsPerKind;

    static RoundFacts read(StorageTransaction& transaction, const std::string& kind) {
        RoundFacts facts;
        auto integrity = transaction.connection().prepare("PRAGMA integrity_check");
        facts.integrityOk = integrity.step() && integrity.text(0) == "ok" && !integrity.step();
        auto jobs = transaction.connection().prepare(
            "SELECT json_extract(raw_json,'$.job'),count(*) FROM local_documents WHERE kind=? GROUP BY 1");
        jobs.bindText(1, kind);
        while (jobs.step()) facts.partsPerJob[jobs.int64(0)] = jobs.int64(1);
        auto kinds = transaction.connection().prepare("SELECT kind,count(*) FROM local_documents GROUP BY kind");
        while (kinds.step()) facts.documentsPerKind[kinds.text(0)] = kinds.int64(1);
        return facts;
    }
};

TEST_F(MainStorageProcessTest, SecondProcessIsKeptOutUntilTheFirstCloses) {
    QProcess holder;
    start(holder, "hold");
    ASSERT_EQ(nextLine(holder), "open");

    EXPECT_THROW(openStorage(), OwnerLockHeld);
    EXPECT_THROW(runTask(MainStorage::erase(file(), keys())), OwnerLockHeld);

    holder.write("close\n");
    ASSERT_EQ(nextLine(holder), "closed");
    ASSERT_TRUE(holder.waitForFinished());

    auto storage = openStorage();  // the failed attempts left nothing behind
    QProcess refused;
    start(refused, "hold");
    EXPECT_EQ(nextLine(refused), "refused OwnerLockHeld");
    refused.waitForFinished();
    EXPECT_EQ(refused.exitCode(), 2);
    runTask(storage->close());
}

TEST_F(MainStorageProcessTest, WriterKilledAtRandomMomentsLosesNothingItReportedAndKeepsJobsWhole) {
    constexpr int kills = 25;
    const unsigned seed = test::testSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, 60);

    std::map<int, std::int64_t> kept;  // round -> documents after its check
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QProcess writer;
        start(writer, "write", {QString::number(round)});
        ASSERT_EQ(nextLine(writer), "open");
        QThread::msleep(pause(random));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished());

        std::int64_t lastReported = -1;
        for (const QByteArray& line : writer.readAllStandardOutput().split('\n')) {
            if (line.startsWith("committed ")) lastReported = line.mid(10).toInt();
        }

        auto storage = openStorage();
        const RoundFacts facts = runTask(storage->read([round](StorageTransaction& transaction) {
            return RoundFacts::read(transaction, "ROUND" + std::to_string(round));
        }));
        runTask(storage->close());

        EXPECT_TRUE(facts.integrityOk);
        std::int64_t job = 0;
        for (const auto& [found, parts] : facts.partsPerJob) {
            EXPECT_EQ(found, job++) << "jobs are consecutive from 0";
            EXPECT_EQ(parts, 3) << "job " << found << " is not whole";
        }
        // Every reported job is there; beyond them at most the one that was committing.
        const auto jobs = static_cast<std::int64_t>(facts.partsPerJob.size());
        EXPECT_GE(jobs, lastReported + 1);
        EXPECT_LE(jobs, lastReported + 2);
        for (const auto& [earlier, count] : kept) {
            const auto found = facts.documentsPerKind.find("ROUND" + std::to_string(earlier));
            EXPECT_EQ(found == facts.documentsPerKind.end() ? 0 : found->second, count) << "round " << earlier;
        }
        kept[round] = jobs * 3;
    }
}

// A killed writer leaves its last commits in the log beside the file; a
// set-aside copy holds them only if the log moved with it.
TEST_F(MainStorageProcessTest, AKilledWritersLogMovesWithTheFileWhenItIsSetAside) {
    using SetAside = std::function<QString()>;
    const struct {
        const char* name;
        SetAside setAside;  // answers the copy's path
    } cases[] = {
        {"released",
         [this] {
             runTask(setAsideReleased(file(), "earlier-session", keys()));
             return onlyCopyIn(QFileInfo(file()).absolutePath() + "/released");
         }},
        {"unreadable",
         [this] {
             // A key store without the file's key: the open sets the file aside and starts a new one;
             // its record says it held no step unsent, so there is nothing to say.
             test::MemorySecureStore empty;
             runTask(runTask(MainStorage::open(file(), scope(), MainDatabaseKeys(empty)))->close());
             return onlyCopyIn(QFileInfo(file()).absolutePath() + "/unreadable");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        key_ = runTask(keys().obtain(file()));
        QProcess writer;
        start(writer, "write", {"0"});
        ASSERT_EQ(nextLine(writer), "open");
        for (QString line = nextLine(writer); line != "committed 3"; line = nextLine(writer)) {
            ASSERT_FALSE(line.isEmpty()) << "the writer stopped before its fourth commit";
        }
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished());
        ASSERT_TRUE(QFile::exists(file() + "-wal"));

        const QString copy = c.setAside();
        EXPECT_TRUE(QFile::exists(copy + "-wal"));
        auto db = SqliteConnection::open(copy.toStdString());
        mainCipherSetup(db, key_);
        auto jobs = db.prepare("SELECT count(DISTINCT json_extract(raw_json,'$.job')) FROM local_documents");
        ASSERT_TRUE(jobs.step());
        EXPECT_GE(jobs.int64(0), 4) << "every reported commit is in the copy";
        db.close();
    }
}

}  // namespace
}  // namespace tovera
