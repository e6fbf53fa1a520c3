/*
 * Puts stores through lost, cut, flipped or keyless files and a failing disk, and checks what the
 * next open says and keeps. The usual path is to fill a store with numbered steps, close it,
 * change its files from outside and open it again. That open either goes through or throws:
 * MainStoreSetAside when the files have already been moved under the unreadable folder,
 * MainStoreDamaged when they are still in place and the next open will deal with them. The
 * expected numbers come from what was recorded outside the store, in a record file beside it and a
 * copy in secure storage.
 */
#include "main_runtime/storage/main_store_faults.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>
#include <string>

#include "main_runtime/storage/faulty_disk.h"
#include "main_runtime/storage/saved_work_record.h"
#include "protocol/core/exact_values.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/main_storage_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using test::runTask;

QByteArray bytesOf(const QString& file) {
    // A file that cannot be opened gives the same empty array as an empty one, so a comparison
    // with QByteArray() also passes for a missing file.
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Writes as another program or a failing disk does, later than Main last closed it.
void writeBytes(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    // An ASSERT returns only from this helper: a failed write marks the test as failed, but the
    // caller goes on.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
    // Five seconds ahead is far enough to differ from the time of a close a moment ago, even where
    // file times are coarse.
    ASSERT_TRUE(out.setFileTime(QDateTime::currentDateTimeUtc().addSecs(5), QFileDevice::FileModificationTime));
}

// Drops the store id and the closing stamp and keeps the two numbers, last sequence and unsent
// steps: {2, 1} means saved up to step 2 with one still to send.
std::optional<SavedWork> recordedWork(const QString& file) {
    const std::optional<SavedRecord> record = readSavedRecord(file);
    return record ? std::optional<SavedWork>(record->work) : std::nullopt;
}

// One saved step as the branch writer leaves it: an outbox row at the next
// local sequence, with a payload large enough to spread the store over pages.
void saveStep(MainStorage& storage, std::int64_t sequence, const char* cloudState = "PENDING") {
    const std::string n = std::to_string(sequence);
    // The number is captured as a string of its own, but cloudState stays a bare pointer, so it
    // must outlive the task, as the literals passed here do.
    runTask(storage.serialized([n, cloudState](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        db.prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope,cloud_state) "
                   "VALUES(?,?,randomblob(1500),?)")
            .bindText(1, "op-" + n)
            .bindText(2, n)
            .bindText(3, cloudState)
            .run();
        // Goes through the same transaction as the row above, so a step that fails leaves neither
        // the row nor the higher sequence, and its number can be used again.
        db.prepare("UPDATE main_metadata SET last_sequence=? WHERE id=1").bindText(1, n).run();
    }));
}

// Asks the store itself, not the record beside it; none means that it holds no step of its own
// yet.
std::optional<std::int64_t> heldSequence(MainStorage& storage) {
    const std::optional<ProtocolInt64> last = runTask(storage.lastSequence());
    return last ? std::optional<std::int64_t>(last->value()) : std::nullopt;
}

// The failure of `attempt`, or none when it did not fail.
template <typename Failure>
std::optional<Failure> failureOf(const std::function<void()>& attempt) {
    // An exception that is not a Failure passes through and fails the test, so a refusal of the
    // wrong kind is not taken for a successful open.
    try {
        attempt();
    } catch (const Failure& failure) {
        // Returned as a copy, so its details can be checked after the handler has ended.
        return failure;
    }
    return std::nullopt;
}

// Turns refusals of openStorage into values and finds what was set aside. The tests that loop over
// cases use the same file() each time, so they must empty its folder before filling it again.
class MainStoreFaultsTest : public test::MainStorageFixture {
protected:
    // A store holding `steps` saved steps, closed.
    void storeWithSteps(std::int64_t steps, const char* cloudState = "PENDING") {
        auto storage = openStorage();
        // Numbers run from 1, so with PENDING both the last sequence and the unsent count equal
        // `steps`; with APPLIED nothing is left unsent.
        for (std::int64_t sequence = 1; sequence <= steps; ++sequence) saveStep(*storage, sequence, cloudState);
        runTask(storage->close());
    }

    // Lies in the store's own folder, so emptying that folder between cases also clears earlier
    // set-aside copies.
    QString unreadableFolder() const { return QFileInfo(file()).absolutePath() + "/unreadable"; }
    QStringList setAsideFolders() const {
        // A folder that does not exist lists as empty, so this needs no check that anything was
        // ever set aside.
        return QDir(unreadableFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    QString keptCopy() const {
        // Gives a path only for exactly one set-aside folder; with none or with two the path is
        // empty, and the checks built on it fail.
        const QStringList folders = setAsideFolders();
        return folders.size() == 1 ? unreadableFolder() + "/" + folders[0] + "/main.sqlite" : QString();
    }

    std::optional<MainStoreSetAside> setAsideByOpen() {
        // None means the open went through; the storage it returned is not kept.
        return failureOf<MainStoreSetAside>([this] { openStorage(); });
    }
    std::optional<MainStoreDamaged> damagedByOpen() {
        return failureOf<MainStoreDamaged>([this] { openStorage(); });
    }

    // The next open after a refusal starts a new, empty store.
    void expectFreshStoreOpens() {
        auto storage = openStorage();
        // Neither a last sequence nor an upload waiting: nothing of the refused store was carried
        // into the new one.
        EXPECT_EQ(heldSequence(*storage), std::nullopt);
        EXPECT_EQ(runTask(storage->unansweredUploads()), 0);
        runTask(storage->close());
    }
};

TEST_F(MainStoreFaultsTest, EachCommitLeavesTheRecordOfWhatWasSavedBesideTheStoreAndInSecureStorage) {
    auto storage = openStorage();
    EXPECT_EQ(recordedWork(file()), (SavedWork{std::nullopt, 0})) << "a new store is recorded before its first step";
    saveStep(*storage, 1);
    saveStep(*storage, 2, "APPLIED");
    // Two steps are saved and only the first is PENDING, hence last sequence 2 and one unsent.
    EXPECT_EQ(recordedWork(file()), (SavedWork{2, 1}));
    const std::optional<SavedRecord> record = readSavedRecord(file());
    ASSERT_TRUE(record.has_value());
    EXPECT_FALSE(record->closed.has_value()) << "an open store is not closed cleanly";
    const std::optional<SavedCopy> copy = readSavedCopy(store().entry(MainDatabaseKeys::savedNameFor(file())));
    ASSERT_TRUE(copy.has_value());
    // The shared store id is what ties the copy in secure storage to this record.
    EXPECT_EQ(copy->storeId, record->storeId);
    EXPECT_EQ(copy->lastSequence, 2);
    runTask(storage->close());
    // Read again, because `record` still holds what stood there before the close.
    const std::optional<SavedRecord> closed = readSavedRecord(file());
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(closed->closed, closedStampOf(file())) << "the close leaves its stamp";
}

TEST_F(MainStoreFaultsTest, AFullOrFailingDiskFailsOnlyTheStepAndSavingResumesWhenItRecovers) {
    // Declared before the storage, so it is destroyed after it and is still there for whatever the
    // storage does to the disk as it goes.
    test::FaultyDisk disk;
    auto storage = openStorage();
    saveStep(*storage, 1);

    disk.failWrites(true);
    const std::optional<SqliteError> full = failureOf<SqliteError>([&] { saveStep(*storage, 2); });
    ASSERT_TRUE(full.has_value());
    EXPECT_TRUE(diskFull(*full)) << full->what();
    disk.failWrites(false);
    EXPECT_EQ(heldSequence(*storage), 1);
    // The record must not run ahead of the store: a 2 here would make the store look one step
    // short at its next open.
    EXPECT_EQ(recordedWork(file()), (SavedWork{1, 1}));
    saveStep(*storage, 2);

    disk.failSyncs(true);
    const std::optional<SqliteError> unsynced = failureOf<SqliteError>([&] { saveStep(*storage, 3); });
    ASSERT_TRUE(unsynced.has_value());
    // A failed sync has to be told apart from a full disk, although both fail the step.
    EXPECT_FALSE(diskFull(*unsynced));
    disk.failSyncs(false);
    saveStep(*storage, 3);
    // Proves that the disk really turned something away, so the failures above were its doing.
    EXPECT_GT(disk.refused(), 0);
    runTask(storage->close());

    // Opened again so that the counts come from the files and not from memory. A row left by
    // either failed try would make the uploads 4 or 5 instead of 3.
    storage = openStorage();
    EXPECT_EQ(heldSequence(*storage), 3);
    EXPECT_EQ(runTask(storage->unansweredUploads()), 3) << "each step once, none lost and none doubled";
    runTask(storage->close());
}

TEST_F(MainStoreFaultsTest, AFileCutToNothingIsSetAsideWithItsLogAndSaysWhatItHeldUnsent) {
    storeWithSteps(9);
    // Taken before the damage, to be compared with the entry under the kept copy's name.
    const std::optional<std::string> key = store().entry(MainDatabaseKeys::nameFor(file()));
    writeBytes(file(), QByteArray());
    // Plain text will do in place of real frames, since the test only asks that these bytes move
    // along unchanged.
    const QByteArray log("frames of the nine steps");
    writeBytes(file() + "-wal", log);

    const std::optional<MainStoreSetAside> refused = setAsideByOpen();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->cause(), SetAsideCause::emptyFile);
    // An empty file cannot give this number; it has to come from what was recorded outside it.
    EXPECT_EQ(refused->unsentSteps(), 9);
    const QString copy = keptCopy();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(refused->folder(), QFileInfo(copy).absolutePath());
    EXPECT_EQ(bytesOf(copy + "-wal"), log);
    EXPECT_EQ(QFileInfo(copy).size(), 0);
    EXPECT_EQ(store().entry(MainDatabaseKeys::nameFor(copy)), key) << "the log stays readable with its key";
    // A log left behind would lie beside the new store that the next open makes under the same
    // name.
    EXPECT_FALSE(QFile::exists(file() + "-wal"));

    expectFreshStoreOpens();
}

TEST_F(MainStoreFaultsTest, AStoreWhoseKeyIsGoneIsSetAsideAndTheOpenSaysSoUnlessAllWasSent) {
    // The record decides the outcome. Three unsent steps are named, a missing record gives a
    // refusal without a number, and a count of 0 lets the open go through with no refusal.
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
        // Only the record file goes here; the copy in secure storage is not touched by this line,
        // yet no number is expected.
        if (!c.recorded) QFile::remove(savedRecordFile(file()));
        // The key goes after the close, so the file itself is whole but can no longer be
        // decrypted.
        runTask(keys().forget(file()));

        const std::optional<MainStoreSetAside> refused = setAsideByOpen();
        EXPECT_EQ(refused.has_value(), c.refused);
        if (refused) {
            EXPECT_EQ(refused->cause(), SetAsideCause::keyMissing);
            EXPECT_EQ(refused->unsentSteps(), c.unsent);
            EXPECT_EQ(refused->folder(), QFileInfo(keptCopy()).absolutePath());
            expectFreshStoreOpens();
        }
        // Holds for the case without a refusal too: the old store is kept even when everything in
        // it was sent.
        EXPECT_TRUE(QFile::exists(keptCopy()));
    }
}

TEST_F(MainStoreFaultsTest, ADamagedStoreIsRefusedAsItIsWithWhatItHadNotSentThenSetAsideByTheNextOpen) {
    // Offsets count in pages of 4096 bytes: 4096 * 3 + 700 = 12988 is byte 700 of the fourth page,
    // and byte 3 lies in the 16 bytes of salt that open a SQLCipher file. XOR with a value other
    // than zero is sure to change the byte. The cut to half divides before it multiplies, so it
    // ends on a page boundary: 9 pages become 4.
    const struct {
        const char* label;
        std::function<void(QByteArray&)> damage;
    } cases[] = {
        {"salt", [](QByteArray& bytes) { bytes[3] = static_cast<char>(bytes[3] ^ 0x5a); }},
        {"page 1", [](QByteArray& bytes) { bytes[200] = static_cast<char>(bytes[200] ^ 0x5a); }},
        {"a middle page",
         [](QByteArray& bytes) { bytes[4096 * 3 + 700] = static_cast<char>(bytes[4096 * 3 + 700] ^ 0x5a); }},
        {"the last page",
         [](QByteArray& bytes) { bytes[bytes.size() - 300] = static_cast<char>(bytes[bytes.size() - 300] ^ 0x5a); }},
        {"cut to half", [](QByteArray& bytes) { bytes.truncate(bytes.size() / 4096 / 2 * 4096); }},
        {"cut to one page", [](QByteArray& bytes) { bytes.truncate(4096); }},
        {"missing its last page", [](QByteArray& bytes) { bytes.chop(4096); }},
        {"cut inside a page", [](QByteArray& bytes) { bytes.chop(1000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(QFileInfo(file()).absolutePath()).removeRecursively();
        storeWithSteps(12);
        QByteArray damaged = bytesOf(file());
        // More than five pages, 20480 bytes, so the fourth page exists and is not the last, and
        // every cut removes something. The twelve envelopes alone make 12 * 1500 = 18000 bytes.
        ASSERT_GT(damaged.size(), 4096 * 5);
        c.damage(damaged);
        writeBytes(file(), damaged);
        const std::optional<std::string> key = store().entry(MainDatabaseKeys::nameFor(file()));

        const std::optional<MainStoreDamaged> refused = damagedByOpen();
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->damage(), StoreDamage::unreadable);
        EXPECT_EQ(refused->unsentSteps(), 12) << "the record says what it had not sent";
        EXPECT_EQ(bytesOf(file()), damaged) << "the refusal leaves the file byte for byte";
        // The first open only reports; moving the files is left to the next one.
        EXPECT_TRUE(setAsideFolders().isEmpty());

        expectFreshStoreOpens();
        EXPECT_EQ(bytesOf(keptCopy()), damaged);
        EXPECT_EQ(store().entry(MainDatabaseKeys::nameFor(keptCopy())), key);
        // The marker has to go with the damaged store, so that the new one is not taken for it;
        // the open below would throw if it were.
        EXPECT_FALSE(QFile::exists(damagedMarkerFile(file())));
        auto reopened = openStorage();
        runTask(reopened->close());
    }
}

TEST_F(MainStoreFaultsTest, ASetAsideThatCannotKeepTheKeyLeavesEveryFileWhereItWas) {
    storeWithSteps(12);
    QByteArray damaged = bytesOf(file());
    damaged[4096 * 3 + 700] = static_cast<char>(damaged[4096 * 3 + 700] ^ 0x5a);
    writeBytes(file(), damaged);
    ASSERT_TRUE(damagedByOpen().has_value());

    // The move needs the key stored under the kept copy's name. When that write fails, no file may
    // have moved yet, or the store would lie at a path that has no key.
    store().setWritesFail(true);
    EXPECT_TRUE(failureOf<SecureStoreFailure>([this] { openStorage(); }).has_value());
    EXPECT_EQ(bytesOf(file()), damaged) << "the store stays readable where it was";
    EXPECT_TRUE(QFile::exists(savedRecordFile(file())));
    store().setWritesFail(false);

    expectFreshStoreOpens();
    int kept = 0;
    for (const QString& folder : setAsideFolders()) {
        const QString copy = unreadableFolder() + "/" + folder + "/main.sqlite";
        // The failed try may have left a folder without a store, so only folders that hold one are
        // counted; keptCopy would give an empty path if there were two.
        if (!QFile::exists(copy)) continue;
        ++kept;
        EXPECT_EQ(bytesOf(copy), damaged);
        EXPECT_TRUE(store().entry(MainDatabaseKeys::nameFor(copy)).has_value()) << "the kept copy keeps its key";
    }
    EXPECT_EQ(kept, 1);
}

TEST_F(MainStoreFaultsTest, ANewStoreAfterASetAsideStartsAfterEveryStepAKeptStoreRecorded) {
    // Either source alone is enough to give 12; only when both are gone is there no number.
    const struct {
        const char* label;
        bool keepRecordFile;
        bool keepSecureCopy;
        std::optional<std::int64_t> kept;
    } cases[] = {
        {"record and copy", true, true, 12},
        {"only the record", true, false, 12},
        {"only the secure copy", false, true, 12},
        {"neither", false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(QFileInfo(file()).absolutePath()).removeRecursively();
        storeWithSteps(12);
        QByteArray damaged = bytesOf(file());
        damaged[4096 * 3 + 700] = static_cast<char>(damaged[4096 * 3 + 700] ^ 0x5a);
        writeBytes(file(), damaged);
        ASSERT_TRUE(damagedByOpen().has_value());
        // Sets the damaged store aside and starts a new one, closed again before the kept copy's
        // records are taken away.
        runTask(openStorage()->close());
        const QString copy = keptCopy();
        ASSERT_FALSE(copy.isEmpty());
        if (!c.keepRecordFile) QFile::remove(savedRecordFile(copy));
        if (!c.keepSecureCopy) runTask(store().remove(MainDatabaseKeys::savedNameFor(copy)));

        auto storage = openStorage();
        // The new store has no step of its own, and the 12 is reported apart from that by
        // keptSequence.
        EXPECT_EQ(heldSequence(*storage), std::nullopt);
        EXPECT_EQ(storage->keptSequence(), c.kept);
        runTask(storage->close());
    }
}

// A crash leaves the store with its log; the log then loses its tail, and
// the record beside the store may go with it.
TEST_F(MainStoreFaultsTest, AStoreThatLostItsLastStepsSaysHowManyThenKeepsAndSendsTheRestWithoutReusingASequence) {
    // A log frame is a 24-byte header and a 4096-byte page, so 3 * (4096 + 24) = 12360 bytes are
    // exactly the last three frames. The flipped bit, 2000 bytes from the end, lies in the page of
    // the last frame, whose checksum then no longer fits.
    const struct {
        const char* label;
        std::function<void(QByteArray&)> damage;     // of the log; none removes it
        std::function<void(const QString&)> record;  // what becomes of the record file; none keeps it
    } cases[] = {
        {"cut", [](QByteArray& log) { log.chop(3 * (4096 + 24)); }, {}},
        {"short by one frame", [](QByteArray& log) { log.chop(4096 + 24); }, {}},
        {"flipped", [](QByteArray& log) { log[log.size() - 2000] = static_cast<char>(log[log.size() - 2000] ^ 1); },
         {}},
        {"removed", {}, {}},
        {"removed with the record", {}, [](const QString& record) { QFile::remove(record); }},
        {"cut, the record cut to nothing", [](QByteArray& log) { log.chop(4096 + 24); },
         [](const QString& record) { writeBytes(record, QByteArray()); }},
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
            // Both files are read while the store is open, before the close can move the log's
            // steps into the main file.
            image = bytesOf(file());
            log = bytesOf(file() + "-wal");
            runTask(storage->close());
        }
        ASSERT_FALSE(log.isEmpty());
        writeBytes(file(), image);
        // This index belongs to the finished run and would describe a log that is no longer there,
        // so it goes before the files are opened again.
        QFile::remove(file() + "-shm");
        QFile::remove(file() + "-wal");
        if (c.damage) {
            c.damage(log);
            writeBytes(file() + "-wal", log);
        }
        // With the record removed or emptied, the last sequence of 9 can still be known from the
        // copy in secure storage.
        if (c.record) c.record(savedRecordFile(file()));

        const std::optional<MainStoreDamaged> refused = damagedByOpen();
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->damage(), StoreDamage::stepsLost);
        ASSERT_TRUE(refused->missingSteps().has_value());
        ASSERT_TRUE(refused->keptThrough().has_value());
        EXPECT_GT(*refused->missingSteps(), 0);
        // How many steps a cut takes depends on the frames of each commit, so only the sum is
        // fixed: 6 kept would mean 3 missing.
        EXPECT_EQ(*refused->missingSteps() + *refused->keptThrough(), 9);
        EXPECT_EQ(bytesOf(file()), image);
        EXPECT_EQ(bytesOf(file() + "-wal"), c.damage ? log : QByteArray());

        auto storage = openStorage();
        EXPECT_TRUE(setAsideFolders().isEmpty()) << "the intact steps stay in the store";
        EXPECT_EQ(runTask(storage->unansweredUploads()), *refused->keptThrough()) << "and are sent from it";
        // The numbers of the lost steps are not given out again: with 6 kept, the store still
        // counts from 9.
        EXPECT_EQ(heldSequence(*storage), 9) << "the next step comes after the last one this computer saved";
        saveStep(*storage, 10);
        runTask(storage->close());
        // One new step joins the kept ones, so 6 kept would give last sequence 10 and 7 unsent.
        EXPECT_EQ(recordedWork(file()), (SavedWork{10, *refused->keptThrough() + 1}));
    }
}

TEST_F(MainStoreFaultsTest, ARecordThatCannotSpeakForTheStoreNeitherHidesALossNorRefusesAHealthyOne) {
    enum class Outcome { opens, recordMissing };
    const struct {
        const char* label;
        std::function<void()> change;
        Outcome outcome;
    } cases[] = {
        {"a record of 100 bytes of garbage",
         [this] { writeBytes(savedRecordFile(file()), QByteArray(100, 'x')); },
         Outcome::opens},
        {"a record of another store far ahead",
         [this] {
             // Written by the record class itself at this store's path, so only the store id shows
             // that it is foreign. Taken at its word, it would report 999999 - 7 = 999992 lost
             // steps.
             SavedWorkRecord foreign(file(), "another-store");
             foreign.note(SavedWork{999999, 0});
         },
         Outcome::opens},
        {"a record of the two numbers an older build wrote",
         [this] { writeBytes(savedRecordFile(file()), "999999 0\n"); }, Outcome::opens},
        {"no record and no copy, as an older build left it",
         [this] {
             // With both traces gone nothing can confirm that the store is complete, so it is
             // refused once although all 7 steps are there.
             QFile::remove(savedRecordFile(file()));
             runTask(store().remove(MainDatabaseKeys::savedNameFor(file())));
         },
         Outcome::recordMissing},
        {"no record, its secure copy still there",
         [this] { QFile::remove(savedRecordFile(file())); }, Outcome::opens},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(QFileInfo(file()).absolutePath()).removeRecursively();
        storeWithSteps(7);
        c.change();

        if (c.outcome == Outcome::recordMissing) {
            const std::optional<MainStoreDamaged> refused = damagedByOpen();
            ASSERT_TRUE(refused.has_value());
            EXPECT_EQ(refused->damage(), StoreDamage::recordMissing);
            EXPECT_EQ(refused->keptThrough(), 7);
        }
        // For the refused case this is the second open, and it must end like the others, with the
        // store in place and its steps intact.
        auto storage = openStorage();
        EXPECT_TRUE(setAsideFolders().isEmpty());
        EXPECT_EQ(heldSequence(*storage), 7);
        EXPECT_EQ(runTask(storage->unansweredUploads()), 7);
        saveStep(*storage, 8);
        EXPECT_EQ(recordedWork(file()), (SavedWork{8, 8})) << "the record is whole again, and this store's";
        runTask(storage->close());
    }
}

TEST_F(MainStoreFaultsTest, AClosedStoreHoldsNoFileOfItsRecordOpen) {
    if (!QDir(QStringLiteral("/proc/self/fd")).exists()) GTEST_SKIP() << "no list of open files on this system";
    auto storage = openStorage();
    saveStep(*storage, 1);
    runTask(storage->close());
    // The links under /proc name real paths, so a path through a linked folder would never match
    // and the check would prove nothing.
    const QString record = QFileInfo(savedRecordFile(file())).canonicalFilePath();
    for (const QFileInfo& handle : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        EXPECT_NE(handle.symLinkTarget(), record) << "the record stays open after close";
    }
}

TEST_F(MainStoreFaultsTest, AStoreRemovedWhileItsRecordStaysIsRefusedOnce) {
    storeWithSteps(4);
    QFile::remove(file());

    const std::optional<MainStoreDamaged> refused = damagedByOpen();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->missingSteps(), 4);
    EXPECT_EQ(refused->unsentSteps(), 4);
    EXPECT_TRUE(refused->gone());
    // The refused open must not leave a new file at the path.
    EXPECT_FALSE(QFile::exists(file()));

    expectFreshStoreOpens();
    // There was no store to move, but its record was set aside, and it is found through the name
    // the store would have had there.
    EXPECT_EQ(recordedWork(keptCopy()), (SavedWork{4, 4}));
}

}  // namespace
}  // namespace tovera
