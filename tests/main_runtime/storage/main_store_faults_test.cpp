#include "main_runtime/storage/main_store_faults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>
#include <string>

#include "main_runtime/storage/faulty_disk.h"
#include "protocol/core/exact_values.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/main_storage_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using test::runTask;

QByteArray bytesOf(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void writeBytes(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

// One saved step as the branch writer leaves it: an outbox row at the next
// local sequence, with a payload large enough to spread the store over pages.
void saveStep(MainStorage& storage, std::int64_t sequence, const char* cloudState = "PENDING") {
    const std::string n = std::to_string(sequence);
    runTask(storage.serialized([n, cloudState](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        db.prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope,cloud_state) "
                   "VALUES(?,?,randomblob(1500),?)")
            .bindText(1, "op-" + n)
            .bindText(2, n)
            .bindText(3, cloudState)
            .run();
        db.prepare("UPDATE main_metadata SET last_sequence=? WHERE id=1").bindText(1, n).run();
    }));
}

std::optional<std::int64_t> heldSequence(MainStorage& storage) {
    const std::optional<ProtocolInt64> last = runTask(storage.lastSequence());
    return last ? std::optional<std::int64_t>(last->value()) : std::nullopt;
}

// The failure of `attempt`, or none when it did not fail.
template <typename Failure>
std::optional<Failure> failureOf(const std::function<void()>& attempt) {
    try {
        attempt();
    } catch (const Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

class MainStoreFaultsTest : public test::MainStorageFixture {
protected:
    // A store holding `steps` saved steps, closed.
    void storeWithSteps(std::int64_t steps, const char* cloudState = "PENDING") {
        auto storage = openStorage();
        for (std::int64_t sequence = 1; sequence <= steps; ++sequence) saveStep(*storage, sequence, cloudState);
        runTask(storage->close());
    }

    QString unreadableFolder() const { return QFileInfo(file()).absolutePath() + "/unreadable"; }
    QStringList setAsideFolders() const {
        return QDir(unreadableFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    QString keptCopy() const {
        const QStringList folders = setAsideFolders();
        return folders.size() == 1 ? unreadableFolder() + "/" + folders[0] + "/main.sqlite" : QString();
    }

    std::optional<MainStoreSetAside> setAsideByOpen() {
        return failureOf<MainStoreSetAside>([this] { openStorage(); });
    }
    std::optional<MainStoreDamaged> damagedByOpen() {
        return failureOf<MainStoreDamaged>([this] { openStorage(); });
    }

    // The next open after a refusal starts a new, empty store.
    void expectFreshStoreOpens() {
        auto storage = openStorage();
        EXPECT_EQ(heldSequence(*storage), std::nullopt);
        EXPECT_EQ(runTask(storage->unansweredUploads()), 0);
        runTask(storage->close());
    }
};

TEST_F(MainStoreFaultsTest, EachCommitLeavesTheRecordOfWhatWasSavedBesideTheStore) {
    auto storage = openStorage();
    EXPECT_FALSE(readSavedWork(file()).has_value()) << "nothing is recorded before the sequence boundary";
    saveStep(*storage, 1);
    saveStep(*storage, 2, "APPLIED");
    EXPECT_EQ(readSavedWork(file()), (SavedWork{2, 1}));
    runTask(storage->close());

    writeBytes(savedWorkFile(file()), "not a record");
    EXPECT_FALSE(readSavedWork(file()).has_value()) << "an unreadable record proves nothing";
    storage = openStorage();
    EXPECT_EQ(readSavedWork(file()), (SavedWork{2, 1})) << "the open writes it again";
    runTask(storage->close());
}

TEST_F(MainStoreFaultsTest, AFullOrFailingDiskFailsOnlyTheStepAndSavingResumesWhenItRecovers) {
    test::FaultyDisk disk;
    auto storage = openStorage();
    saveStep(*storage, 1);

    disk.failWrites(true);
    const std::optional<SqliteError> full = failureOf<SqliteError>([&] { saveStep(*storage, 2); });
    ASSERT_TRUE(full.has_value());
    EXPECT_TRUE(diskFull(*full)) << full->what();
    disk.failWrites(false);
    EXPECT_EQ(heldSequence(*storage), 1);
    EXPECT_EQ(readSavedWork(file()), (SavedWork{1, 1}));
    saveStep(*storage, 2);

    disk.failSyncs(true);
    const std::optional<SqliteError> unsynced = failureOf<SqliteError>([&] { saveStep(*storage, 3); });
    ASSERT_TRUE(unsynced.has_value());
    EXPECT_FALSE(diskFull(*unsynced));
    disk.failSyncs(false);
    saveStep(*storage, 3);
    EXPECT_GT(disk.refused(), 0);
    runTask(storage->close());

    storage = openStorage();
    EXPECT_EQ(heldSequence(*storage), 3);
    EXPECT_EQ(runTask(storage->unansweredUploads()), 3) << "each step once, none lost and none doubled";
    runTask(storage->close());
}

TEST_F(MainStoreFaultsTest, AFileCutToNothingIsSetAsideWithItsLogAndSaysWhatItHeldUnsent) {
    storeWithSteps(9);
    const std::optional<std::string> key = store().entry(MainDatabaseKeys::nameFor(file()));
    writeBytes(file(), QByteArray());
    const QByteArray log("frames of the nine steps");
    writeBytes(file() + "-wal", log);

    const std::optional<MainStoreSetAside> refused = setAsideByOpen();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->cause(), SetAsideCause::emptyFile);
    EXPECT_EQ(refused->unsentSteps(), 9);
    const QString copy = keptCopy();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(refused->folder(), QFileInfo(copy).absolutePath());
    EXPECT_EQ(bytesOf(copy + "-wal"), log);
    EXPECT_EQ(QFileInfo(copy).size(), 0);
    EXPECT_EQ(store().entry(MainDatabaseKeys::nameFor(copy)), key) << "the log stays readable with its key";
    EXPECT_FALSE(QFile::exists(file() + "-wal"));

    expectFreshStoreOpens();
}

TEST_F(MainStoreFaultsTest, AStoreWhoseKeyIsGoneIsSetAsideAndTheOpenSaysSoUnlessAllWasSent) {
    const struct {
        const char* label;
        std::int64_t steps;
        const char* cloudState;
        bool recorded;
        std::optional<std::int64_t> unsent;  // what the refusal says; no refusal when nothing was left to send
        bool refused;
    } cases[] = {
        {"three unsent", 3, "PENDING", true, 3, true},
        {"no record", 3, "PENDING", false, std::nullopt, true},
        {"everything sent", 3, "APPLIED", true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(QFileInfo(file()).absolutePath()).removeRecursively();
        storeWithSteps(c.steps, c.cloudState);
        if (!c.recorded) QFile::remove(savedWorkFile(file()));
        runTask(keys().forget(file()));

        const std::optional<MainStoreSetAside> refused = setAsideByOpen();
        EXPECT_EQ(refused.has_value(), c.refused);
        if (refused) {
            EXPECT_EQ(refused->cause(), SetAsideCause::keyMissing);
            EXPECT_EQ(refused->unsentSteps(), c.unsent);
            EXPECT_EQ(refused->folder(), QFileInfo(keptCopy()).absolutePath());
            expectFreshStoreOpens();
        }
        EXPECT_TRUE(QFile::exists(keptCopy()));
    }
}

TEST_F(MainStoreFaultsTest, ADamagedStoreIsRefusedAsItIsThenSetAsideByTheNextOpen) {
    const struct {
        const char* label;
        qsizetype offset;
    } cases[] = {
        {"salt", 3},
        {"page 1", 200},
        {"a middle page", 4096 * 3 + 700},
        {"the last page", -300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(QFileInfo(file()).absolutePath()).removeRecursively();
        storeWithSteps(12);
        QByteArray damaged = bytesOf(file());
        ASSERT_GT(damaged.size(), 4096 * 5);
        const qsizetype at = c.offset >= 0 ? c.offset : damaged.size() + c.offset;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
        writeBytes(file(), damaged);
        const std::optional<std::string> key = store().entry(MainDatabaseKeys::nameFor(file()));

        const std::optional<MainStoreDamaged> refused = damagedByOpen();
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->missingSteps(), std::nullopt);
        EXPECT_EQ(bytesOf(file()), damaged) << "the refusal leaves the file byte for byte";
        EXPECT_TRUE(setAsideFolders().isEmpty());

        expectFreshStoreOpens();
        EXPECT_EQ(bytesOf(keptCopy()), damaged);
        EXPECT_EQ(store().entry(MainDatabaseKeys::nameFor(keptCopy())), key);
        EXPECT_FALSE(QFile::exists(damagedMarkerFile(file())));
        auto reopened = openStorage();
        runTask(reopened->close());
    }
}

// A crash leaves the store with its log; the log then loses its tail.
TEST_F(MainStoreFaultsTest, ALogThatLostSavedStepsIsRefusedSoNoSequenceIsHandedOutTwice) {
    const struct {
        const char* label;
        std::function<void(QByteArray&)> damage;  // of the log; none removes it
    } cases[] = {
        {"cut", [](QByteArray& log) { log.chop(3 * (4096 + 24)); }},
        {"flipped", [](QByteArray& log) { log[log.size() - 2000] = static_cast<char>(log[log.size() - 2000] ^ 1); }},
        {"removed", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(QFileInfo(file()).absolutePath()).removeRecursively();
        storeWithSteps(3);
        QByteArray image;
        QByteArray log;
        {
            auto storage = openStorage();
            for (std::int64_t sequence = 4; sequence <= 9; ++sequence) saveStep(*storage, sequence);
            image = bytesOf(file());
            log = bytesOf(file() + "-wal");
            runTask(storage->close());
        }
        ASSERT_FALSE(log.isEmpty());
        writeBytes(file(), image);
        QFile::remove(file() + "-shm");
        if (c.damage) {
            c.damage(log);
            writeBytes(file() + "-wal", log);
        }

        const std::optional<MainStoreDamaged> refused = damagedByOpen();
        ASSERT_TRUE(refused.has_value());
        ASSERT_TRUE(refused->missingSteps().has_value());
        EXPECT_FALSE(refused->gone());
        EXPECT_GT(*refused->missingSteps(), 0);
        EXPECT_LE(*refused->missingSteps(), 9);
        EXPECT_EQ(bytesOf(file()), image);
        EXPECT_EQ(bytesOf(file() + "-wal"), c.damage ? log : QByteArray());
        EXPECT_EQ(damagedByOpen().has_value(), false) << "the second open sets it aside";
        EXPECT_TRUE(QFile::exists(savedWorkFile(keptCopy())));
    }
}

TEST_F(MainStoreFaultsTest, AStoreRemovedWhileItsRecordStaysIsRefusedOnce) {
    storeWithSteps(4);
    QFile::remove(file());

    const std::optional<MainStoreDamaged> refused = damagedByOpen();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->missingSteps(), 4);
    EXPECT_TRUE(refused->gone());
    EXPECT_FALSE(QFile::exists(file()));

    expectFreshStoreOpens();
    EXPECT_EQ(readSavedWork(keptCopy()), (SavedWork{4, 4}));
}

}  // namespace
}  // namespace tovera
