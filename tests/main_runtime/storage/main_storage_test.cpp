/*
 * Drives one MainStorage after another over a database file and checks what a caller may rely on:
 * who may open it, how queued jobs commit or fail, what closing and erasing leave on disk, and
 * what the shared queries answer. A storage call starts its work at once and returns a task;
 * runTask waits for the result, so a task kept in a variable is already queued while the test goes
 * on. Jobs run on a worker thread and reach the database through the StorageTransaction they are
 * given. The first group of tests opens and closes storage itself, and must close before it
 * reopens or erases, because a file has one owner at a time. The second group gets an open storage
 * from its fixture and fills the tables with SQL before it asks the queries.
 */
#include "main_runtime/storage/main_storage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_store_faults.h"
#include "main_runtime/storage/schema_versions.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/storage_files.h"
#include "main_runtime/storage/stored_local_result.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "protocol/sync/operation_envelope.h"
#include "main_runtime/migrated_database.h"
#include "main_runtime/storage/main_storage_fixture.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using test::runTask;

// A type of the tests' own, so catching it shows that a job's exception crossed from the worker to
// the caller with its type and text intact.
TOVERA_FAILURE_TYPE(JobRefused, ToveraFailure);

// Numbers come back as text, so callers compare with "0" or "2". A query that finds no row gives
// nullopt, which the fresh-start test uses to tell that no record was written.
std::optional<std::string> scalar(StorageTransaction& transaction, const std::string& sql) {
    return test::scalarOf(transaction.connection(), sql);
}

// The body is the fixed text {}, so a later read that answers "{}" has found this row. The row
// belongs to the transaction passed in and lasts only if that job commits.
void putDocument(StorageTransaction& transaction, const std::string& kind, const std::string& id) {
    auto insert = transaction.connection().prepare("INSERT INTO local_documents(kind,id,raw_json) VALUES(?,?,'{}')");
    insert.bindText(1, kind).bindText(2, id);
    insert.run();
}

// Holds the worker inside a job until released, to show what waits for it.
class WorkerGate {
public:
    // The returned job signals its entry before it runs the inner work, so after waitEntered the
    // inner writes may still be under way. It then blocks inside the transaction, which keeps
    // those writes uncommitted until release. It holds a pointer to the gate, so the gate must
    // outlive the job, and one gate serves one job: setting the entered promise a second time
    // would throw.
    std::function<void(StorageTransaction&)> job(std::function<void(StorageTransaction&)> inside = {}) {
        return [this, inside = std::move(inside)](StorageTransaction& transaction) {
            entered_.set_value();
            if (inside) inside(transaction);
            released_.get_future().wait();
        };
    }
    // Blocks the calling thread without running its event loop, so the job has to be able to start
    // without it. A promise hands out its future once, so this can be called once per gate.
    void waitEntered() { entered_.get_future().wait(); }
    // May come before the job reaches its wait: the promise keeps the value and the wait then
    // returns at once. A test that forgets this call leaves the worker blocked for good.
    void release() { released_.set_value(); }

private:
    std::promise<void> entered_;
    std::promise<void> released_;
};

// Lets the application thread's event loop run a little without waiting for anything.
void spinEvents() {
    // Each pass handles pending events for up to 5 ms and returns sooner when there are none. A
    // flag that is still false afterwards therefore means something only while a gate holds the
    // worker; without the gate it might just be early.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Opening is left to each test, since many of them check the open itself or what must be true
// before it.
class MainStorageTest : public test::MainStorageFixture {};

TEST_F(MainStorageTest, NewFileIsEncryptedAndHoldsOneMetadataRowForTheScope) {
    auto storage = openStorage();
    // The row count is a subquery of the same statement, so one step gives both the values of the
    // row and the proof that it is the only one.
    const auto row = runTask(storage->read([](StorageTransaction& transaction) {
        auto metadata = transaction.connection().prepare(
            "SELECT scope_key,last_sequence,incorporated_sequence,checkpoint_id,"
            "(SELECT count(*) FROM main_metadata) FROM main_metadata");
        metadata.step();
        return std::vector<std::optional<std::string>>{metadata.optionalText(0), metadata.optionalText(1),
                                                      metadata.optionalText(2), metadata.optionalText(3),
                                                      metadata.optionalText(4)};
    }));
    EXPECT_EQ(row[0], scope().key());
    // A new file has no last sequence at all, while its incorporated sequence starts at "0". The
    // difference matters: a missing last sequence is what startFreshAtZero needs in order to act.
    EXPECT_EQ(row[1], std::nullopt);
    EXPECT_EQ(row[2], "0");
    EXPECT_EQ(row[3], std::nullopt);
    EXPECT_EQ(row[4], "1");
    EXPECT_EQ(mainFileState(file()), MainFileState::encrypted);
    // The key's entry is named after the file's path, so each database file has its own key, and
    // erasing or forgetting works from the path alone.
    EXPECT_TRUE(store().entry(MainDatabaseKeys::nameFor(file())).has_value());
    EXPECT_TRUE(QFile::exists(file() + ".owner"));
    runTask(storage->close());
}

// A returned commit is in the log and synced; the clean close folds the log back into the file.
TEST_F(MainStorageTest, CommitsGoToASyncedLogThatTheCloseFoldsIntoTheFile) {
    auto storage = openStorage();
    // The settings are read through a job because synchronous belongs to a connection, not to the
    // file; another connection would answer with its own value.
    const auto modes = runTask(storage->read([](StorageTransaction& transaction) {
        return std::pair{scalar(transaction, "PRAGMA journal_mode"), scalar(transaction, "PRAGMA synchronous")};
    }));
    EXPECT_EQ(modes.first, "wal");
    EXPECT_EQ(modes.second, "2") << "FULL";
    runTask(storage->serialized([](StorageTransaction& transaction) { putDocument(transaction, "K", "kept"); }));
    EXPECT_TRUE(QFile::exists(file() + "-wal"));
    runTask(storage->close());
    // SQLite removes the log and its shared-memory file when the last connection closes cleanly.
    // One still there would point to a connection left open or a log not folded back.
    EXPECT_FALSE(QFile::exists(file() + "-wal"));
    EXPECT_FALSE(QFile::exists(file() + "-shm"));
}

TEST_F(MainStorageTest, SecondOpenInTheProcessIsRefusedAndTheFirstStaysUsable) {
    auto storage = openStorage();
    FailureLogCapture log;
    // Two spellings that differ only in letter case are one owner.
    for (const QString& spelling : {file(), QString(file()).replace("main.sqlite", "MAIN.SQLITE")}) {
        try {
            runTask(MainStorage::open(spelling, scope(), keys()));
            ADD_FAILURE() << "opened twice";
        } catch (const StateError& failure) {
            // StateError also carries other refusals, such as a foreign scope or a closed storage,
            // so the text is compared to know which one this was.
            EXPECT_STREQ(failure.what(), "Main database already has a host owner");
        }
    }
    EXPECT_TRUE(log.entries().empty());  // refused before anything was opened, so nothing is logged
    // The refused opens must not have released or disturbed the first owner's lock and connection,
    // so a write and a read through it still work.
    runTask(storage->serialized([](StorageTransaction& transaction) { putDocument(transaction, "K", "1"); }));
    EXPECT_TRUE(runTask(LocalDocuments::read(*storage, "K", "1")).has_value());
    runTask(storage->close());
}

TEST_F(MainStorageTest, ForeignScopeIsRefusedEveryTimeAndReleasesTheFile) {
    // This first open writes the scope into the metadata row; the later opens are measured against
    // it.
    runTask(openStorage()->close());
    // Only the terminal differs, which shows that one differing part of the scope is enough for a
    // refusal.
    const MainStoreScope other(scope().pharmacyId(), scope().branchId(), test::sample::kOther);
    FailureLogCapture log;
    // The second round is the real check of the release. Had the first refusal kept the file, this
    // open would fail with the message about an existing owner instead of the one about the scope.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            runTask(MainStorage::open(file(), other, keys()));
            ADD_FAILURE() << "foreign scope opened";
        } catch (const StateError& failure) {
            EXPECT_STREQ(failure.what(), "Persisted Main scope does not match");
        }
    }
    const auto entries = log.entries();
    // One entry for each failed attempt. This refusal comes after the file was opened and is
    // logged, unlike the refusal of a second owner, which logs nothing.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].channel, "tovera.main_storage");
    EXPECT_EQ(entries[0].summary, "StateError");
    runTask(openStorage()->close());
}

TEST_F(MainStorageTest, ScopeIsValidatedBeforeAnythingIsTouched) {
    // The open normally creates the folder, so the folder's absence at the end shows that the
    // scope was checked before the disk was touched.
    const MainStoreScope broken("not-a-uuid", scope().branchId(), scope().terminalId());
    try {
        runTask(MainStorage::open(file(), broken, keys()));
        FAIL() << "opened with a broken scope";
    } catch (const FormatException& failure) {
        EXPECT_STREQ(failure.what(), "Expected UUID id");
    }
    EXPECT_FALSE(QDir(QFileInfo(file()).absolutePath()).exists());
}

TEST_F(MainStorageTest, FailedOpenReleasesLockAndOwnerEntry) {
    store().setReadsFail(true);
    // The key cannot be read, so the open fails part of the way through. The next open succeeds
    // only if this one gave back both the lock file and the entry of owners within the process.
    EXPECT_THROW(openStorage(), SecureStoreFailure);
    store().setReadsFail(false);
    runTask(openStorage()->close());
}

TEST_F(MainStorageTest, FailedJobReachesOnlyItsCallerAndLeavesNothingBehind) {
    auto storage = openStorage();
    // All three jobs are queued before the first result is awaited, so the failing one has an
    // accepted neighbour on each side, and the checks below show that neither is affected.
    auto first = storage->serialized([](StorageTransaction& transaction) {
        putDocument(transaction, "K", "first");
        return 1;
    });
    // The return type is spelled out because the body ends in a throw; otherwise it would be
    // deduced as void. The document is written before the throw so that the rollback has something
    // to undo.
    auto second = storage->serialized([](StorageTransaction& transaction) -> int {
        putDocument(transaction, "K", "second");
        throw JobRefused("refused on the worker");
    });
    auto third = storage->serialized([](StorageTransaction& transaction) {
        putDocument(transaction, "K", "third");
        return 3;
    });
    EXPECT_EQ(runTask(std::move(first)), 1);
    try {
        runTask(std::move(second));
        ADD_FAILURE() << "failure lost";
    } catch (const JobRefused& failure) {
        EXPECT_STREQ(failure.what(), "refused on the worker");
    }
    EXPECT_EQ(runTask(std::move(third)), 3);
    EXPECT_TRUE(runTask(LocalDocuments::read(*storage, "K", "first")).has_value());
    EXPECT_FALSE(runTask(LocalDocuments::read(*storage, "K", "second")).has_value());
    EXPECT_TRUE(runTask(LocalDocuments::read(*storage, "K", "third")).has_value());
    runTask(storage->close());
}

TEST_F(MainStorageTest, FailedCommitDoesNotLeaveTheTransactionOpen) {
    auto storage = openStorage();
    // A deferred reference to a missing outbox row fails only at COMMIT.
    auto orphan = storage->serialized([](StorageTransaction& transaction) {
        // The insert itself succeeds and the job returns normally, so the failure arises after the
        // job's own code is done. It must still reach the caller through the task.
        transaction.connection().exec(
            "INSERT INTO local_effects(effect_id,lot_id,delta,local_sequence,operation_id)"
            " VALUES('e','lot','1.000000','1','missing-operation')");
    });
    try {
        runTask(std::move(orphan));
        FAIL() << "orphan effect committed";
    } catch (const SqliteError& failure) {
        // The low byte of an extended SQLite code is the primary code. For a foreign key failure,
        // 787 & 0xff gives 19, so the check holds whether the code is extended or not.
        EXPECT_EQ(failure.code() & 0xff, 19);  // SQLITE_CONSTRAINT
    }
    // SQLite keeps a transaction open when its COMMIT fails on a deferred reference. Without an
    // explicit rollback the next job could not begin its own, and this write would fail.
    runTask(storage->serialized([](StorageTransaction& transaction) { putDocument(transaction, "K", "after"); }));
    EXPECT_EQ(runTask(storage->read([](StorageTransaction& transaction) {
                  return scalar(transaction, "SELECT count(*) FROM local_effects");
              })),
              "0");
    runTask(storage->close());
}

TEST_F(MainStorageTest, JobsRunOneAtATimeInTheOrderGiven) {
    auto storage = openStorage();
    runTask(storage->serialized([](StorageTransaction& transaction) {
        transaction.connection().exec("CREATE TABLE IF NOT EXISTS arrivals(n INTEGER)");
    }));
    std::vector<QCoro::Task<int>> tasks;
    for (int n = 0; n < 30; ++n) {
        // n is captured by value because the job runs on the worker after the loop has moved on.
        tasks.push_back(storage->serialized([n](StorageTransaction& transaction) {
            auto insert = transaction.connection().prepare("INSERT INTO arrivals(n) VALUES(?)");
            insert.bindInt64(1, n);
            insert.run();
            return n;
        }));
    }
    // The results are awaited last to first, so an order that came from awaiting instead of
    // queueing would show up reversed in the table.
    for (int n = 29; n >= 0; --n) EXPECT_EQ(runTask(std::move(tasks[n])), n);
    EXPECT_EQ(runTask(storage->read([](StorageTransaction& transaction) {
                  // The rowid grows with each insert into this table, so ordering by it gives the
                  // order in which the jobs really ran.
                  return scalar(transaction, "SELECT group_concat(n,',') FROM (SELECT n FROM arrivals ORDER BY rowid)");
              })),
              "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29");
    runTask(storage->close());
}

TEST_F(MainStorageTest, ReadInsideAJobSeesItsWritesAndAReadOutsideWaitsForTheJob) {
    auto storage = openStorage();
    WorkerGate gate;
    std::optional<std::string> seenInside;
    auto writing = storage->serialized(gate.job([&seenInside](StorageTransaction& transaction) {
        putDocument(transaction, "K", "inside");
        // Reads through the job's own connection and so sees its uncommitted row.
        // LocalDocuments::read would queue behind this very job.
        seenInside = LocalDocuments(transaction.connection()).one("K", "inside");
    }));
    gate.waitEntered();
    bool readFinished = false;
    // A named closure: its captures must outlive the coroutine's suspension.
    auto readDocument = [&]() -> QCoro::Task<std::optional<std::string>> {
        auto found = co_await LocalDocuments::read(*storage, "K", "inside");
        readFinished = true;
        co_return found;
    };
    // The coroutine runs at once up to its first suspension, so the read is already waiting in the
    // queue while the gate holds the worker.
    auto reading = readDocument();
    spinEvents();
    EXPECT_FALSE(readFinished);  // the worker is still inside the write transaction
    gate.release();
    runTask(std::move(writing));
    // The worker writes seenInside through a reference; it is looked at only after the writing
    // task has finished, so the two threads do not touch it together.
    EXPECT_EQ(seenInside, "{}");
    EXPECT_EQ(runTask(std::move(reading)), "{}");
    runTask(storage->close());
}

// The write runs over what the read gave, in a write transaction of its own,
// and a job queued after the pair waits for both.
TEST_F(MainStorageTest, AReadAndTheWriteOverItRunInOneTurnEachInItsOwnTransaction) {
    auto storage = openStorage();
    struct Seen {
        // Both flags start as the opposite of what is expected, so a step that did not set its
        // flag fails the test.
        bool readInWrite = true;
        bool writeInWrite = false;
        std::optional<std::string> laterAtWrite;
    };
    // The write returns nothing of its own. It changes the value the read gave, by reference, and
    // the task yields that changed value, which is how the write's findings reach the test.
    auto turn = storage->readThenWrite(
        [](StorageTransaction& transaction) { return Seen{.readInWrite = transaction.connection().inWriteTransaction()}; },
        [](StorageTransaction& transaction, Seen& seen) {
            seen.writeInWrite = transaction.connection().inWriteTransaction();
            seen.laterAtWrite = LocalDocuments(transaction.connection()).one("K", "later");
            putDocument(transaction, "K", "written");
        });
    // Queued while the pair may still be running. The write must not see "later", and this job
    // must see "written"; together the two answers rule out that it slipped in between the read
    // and the write.
    auto later = storage->serialized([](StorageTransaction& transaction) {
        putDocument(transaction, "K", "later");
        return LocalDocuments(transaction.connection()).one("K", "written");
    });
    const Seen seen = runTask(std::move(turn));
    EXPECT_FALSE(seen.readInWrite);
    EXPECT_TRUE(seen.writeInWrite);
    EXPECT_EQ(seen.laterAtWrite, std::nullopt);
    EXPECT_EQ(runTask(std::move(later)), "{}");
    runTask(storage->close());
}

TEST_F(MainStorageTest, AFailedReadLeavesItsWriteUnrunAndAFailedWriteLeavesNothing) {
    auto storage = openStorage();
    struct Case {
        std::string id;
        bool readFails;
        std::string refusal;
    };
    // In the "read" case the first step throws, so the write must not start and written stays
    // false. In the "write" case the read answers 0, the write sets the flag and inserts its
    // document, and the throw must then undo the insert.
    for (const Case& row : std::vector<Case>{{"read", true, "read refused"}, {"write", false, "write refused"}}) {
        bool written = false;
        auto turn = storage->readThenWrite(
            [&row](StorageTransaction&) {
                if (row.readFails) throw JobRefused(row.refusal);
                return 0;
            },
            [&row, &written](StorageTransaction& transaction, int) {
                written = true;
                putDocument(transaction, "K", row.id);
                throw JobRefused(row.refusal);
            });
        try {
            runTask(std::move(turn));
            ADD_FAILURE() << row.id << ": failure lost";
        } catch (const JobRefused& failure) {
            EXPECT_EQ(failure.what(), row.refusal);
        }
        // The flag is a plain variable outside the database, so it survives the rollback and tells
        // whether the write started, while the document check tells whether anything was kept.
        EXPECT_EQ(written, !row.readFails) << row.id;
        EXPECT_FALSE(runTask(LocalDocuments::read(*storage, "K", row.id)).has_value()) << row.id;
    }
    runTask(storage->close());
}

TEST_F(MainStorageTest, CommittedFiresOnTheApplicationThreadAndNotAfterClose) {
    auto storage = openStorage();
    std::vector<QThread*> threads;
    // Connected without a receiver object, the closure runs directly in the thread that emits, so
    // the recorded thread is the emitting one.
    QObject::connect(storage.get(), &MainStorage::committed, [&threads] { threads.push_back(QThread::currentThread()); });
    storage->publishCommitted();
    storage->publishCommitted();
    // Two calls give two signals, neither merged nor delayed: no event loop has run between the
    // calls and this check.
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0], QCoreApplication::instance()->thread());
    runTask(storage->close());
    // The storage object still exists here, so the silence comes from its closed state and not
    // from a lost connection.
    storage->publishCommitted();
    EXPECT_EQ(threads.size(), 2u);
}

TEST_F(MainStorageTest, CloseFinishesAcceptedJobsThenRefusesNewOnes) {
    auto storage = openStorage();
    WorkerGate gate;
    // The gate keeps this accepted job unfinished, so the close below has something it must wait
    // for.
    auto accepted = storage->serialized(gate.job([](StorageTransaction& transaction) {
        putDocument(transaction, "K", "accepted");
    }));
    gate.waitEntered();
    bool closed = false;
    auto closeStorage = [&]() -> QCoro::Task<void> {
        co_await storage->close();
        closed = true;
    };
    auto closing = closeStorage();
    spinEvents();
    EXPECT_FALSE(closed);
    try {
        // The close has begun but cannot finish while the gate is shut. New work is refused from
        // the moment the close is asked for, not from when it completes.
        runTask(storage->serialized([](StorageTransaction&) {}));
        ADD_FAILURE() << "job accepted after close";
    } catch (const StateError& failure) {
        EXPECT_STREQ(failure.what(), "Storage is closed");
    }
    // Must come before either task is awaited: the accepted job waits for it, and the close waits
    // for that job.
    gate.release();
    runTask(std::move(accepted));
    runTask(std::move(closing));
    EXPECT_TRUE(closed);
    runTask(storage->close());  // harmless the second time

    auto reopened = openStorage();
    EXPECT_TRUE(runTask(LocalDocuments::read(*reopened, "K", "accepted")).has_value());
    runTask(reopened->close());
}

TEST_F(MainStorageTest, PlainFileOfAnEarlierBuildIsEncryptedOnOpen) {
    // SQLite creates a missing database file but not its folder, so the folder has to exist before
    // the plain connection is opened.
    QDir().mkpath(QFileInfo(file()).absolutePath());
    {
        // A version-1 file of an earlier build, written without a key.
        auto plain = SqliteConnection::open(file().toStdString());
        for (const std::string_view statement : mainSchemaStatements(1)) plain.exec(statement);
        // Marks the file as version 1. The check at the end expects the current version, so the
        // open must both encrypt the file and bring its schema forward.
        plain.exec("PRAGMA user_version = 1");
        auto insert = plain.prepare("INSERT INTO local_documents VALUES('OLD','1','{\"kept\":true}')");
        insert.run();
    }
    // The plain connection and its statement ended with the block above, so the storage finds the
    // file closed and complete.
    auto storage = openStorage();
    EXPECT_EQ(mainFileState(file()), MainFileState::encrypted);
    EXPECT_EQ(runTask(LocalDocuments::read(*storage, "OLD", "1")), R"({"kept":true})");
    EXPECT_EQ(runTask(storage->read([](StorageTransaction& transaction) {
                  return scalar(transaction, "PRAGMA user_version");
              })),
              std::to_string(mainSchemaVersion));
    runTask(storage->close());
}

TEST_F(MainStorageTest, EncryptedFileWithoutItsKeyIsSetAsideAndReplaced) {
    {
        auto storage = openStorage();
        runTask(storage->serialized([](StorageTransaction& transaction) { putDocument(transaction, "K", "lost"); }));
        runTask(storage->close());
    }
    // Read after the clean close, when the log is folded in and the file holds everything. The
    // copy set aside must match these bytes exactly.
    const QByteArray lostBytes = [&] {
        QFile in(file());
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }();
    // An empty journal made by hand, which must move along with the database file.
    QFile journal(file() + "-journal");
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.close();
    runTask(keys().forget(file()));
    // The record would tell what the file still held unsent. With the record in place and nothing
    // unsent, an open sets the file aside without throwing; with it gone, the open has to report
    // the move.
    QFile::remove(savedRecordFile(file()));

    // Nothing tells what it held unsent, so the open that sets it aside says so.
    EXPECT_THROW(openStorage(), MainStoreSetAside);
    // The move was completed although that open threw, so the next one succeeds and finds a
    // database without the old document.
    auto storage = openStorage();
    EXPECT_FALSE(runTask(LocalDocuments::read(*storage, "K", "lost")).has_value());
    runTask(storage->close());

    const QDir unreadable(QFileInfo(file()).absolutePath() + "/unreadable");
    const QStringList stamps = unreadable.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(stamps.size(), 1);
    EXPECT_EQ(stamps[0].size(), 14);
    const QDir stamp(unreadable.filePath(stamps[0]));
    // The list is exact: the two database files moved and the owner file did not come along.
    EXPECT_EQ(stamp.entryList(QDir::Files), (QStringList{"main.sqlite", "main.sqlite-journal"}));
    QFile kept(stamp.filePath("main.sqlite"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), lostBytes);
}

TEST_F(MainStorageTest, LockedKeyStoreFailsTheOpenAndLeavesTheFileWhereItIs) {
    {
        auto storage = openStorage();
        runTask(storage->serialized([](StorageTransaction& transaction) { putDocument(transaction, "K", "kept"); }));
        runTask(storage->close());
    }
    store().setLocked(true);
    // A locked key store is not a missing key. The key may be readable later, so the open fails
    // and nothing is moved or replaced; treating it as missing would put a readable database
    // aside.
    EXPECT_THROW(openStorage(), SecureStoreFailure);
    EXPECT_EQ(mainFileState(file()), MainFileState::encrypted);
    EXPECT_FALSE(QDir(QFileInfo(file()).absolutePath() + "/unreadable").exists());

    store().setLocked(false);
    auto storage = openStorage();
    EXPECT_TRUE(runTask(LocalDocuments::read(*storage, "K", "kept")).has_value());
    runTask(storage->close());
}

TEST_F(MainStorageTest, EraseRefusesAnOpenFileAndOtherwiseRemovesEverythingOfIt) {
    auto storage = openStorage();
    try {
        runTask(MainStorage::erase(file(), keys()));
        FAIL() << "erased an open file";
    } catch (const StateError& failure) {
        // The text differs from that of a second open, although the same ownership of the file
        // stands behind both.
        EXPECT_STREQ(failure.what(), "Main database is still open");
    }
    runTask(storage->close());
    // Made after the close, because a clean close would itself remove the log files and the erase
    // would have nothing to prove. Each name stands for a companion that the erase has to know of.
    for (const char* suffix :
         {"-journal", "-wal", "-shm", ".encrypting", ".encrypting-journal", ".encrypted", "-retention"}) {
        QFile companion(file() + suffix);
        ASSERT_TRUE(companion.open(QIODevice::WriteOnly));
    }
    const QString folder = QFileInfo(file()).absolutePath();
    runTask(MainStorage::erase(file(), keys()));
    // Once its own files are gone the folder is empty and is removed as well; the later checks
    // show that a foreign file keeps it.
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_FALSE(store().entry(MainDatabaseKeys::nameFor(file())).has_value());

    runTask(openStorage()->close());
    QFile other(folder + "/notes.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    runTask(MainStorage::erase(file(), keys()));
    // Not even the owner file is left beside the foreign one.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"notes.txt"});
    runTask(MainStorage::erase(file(), keys()));  // a file already gone is harmless
}

TEST_F(MainStorageTest, EraseKeepsAFolderWhoseOnlyContentIsHidden) {
    runTask(openStorage()->close());
    const QString folder = QFileInfo(file()).absolutePath();
    QFile hidden(folder + "/.notes");
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.close();
    runTask(MainStorage::erase(file(), keys()));
    // The Hidden filter is needed: without it the listing would look empty where a leading dot
    // hides a file, which is the very mistake the erase must not make before it removes a folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{".notes"});
    EXPECT_FALSE(store().entry(MainDatabaseKeys::nameFor(file())).has_value());
}

TEST_F(MainStorageTest, EraseForgetsTheKeyEvenWhenTheFolderIsGone) {
    const QString gone = path("mains/gone/pharmacy/branch/terminal/main.sqlite");
    // The entry is put in the store directly, so a key exists for a path whose folder was not
    // created here.
    store().setEntry(MainDatabaseKeys::nameFor(gone), std::string(64, 'c'));
    runTask(MainStorage::erase(gone, keys()));
    EXPECT_FALSE(store().entry(MainDatabaseKeys::nameFor(gone)).has_value());
    // The erase must not create the folder on its way, for instance to hold a lock file.
    EXPECT_FALSE(QDir(QFileInfo(gone).absolutePath()).exists());
}

TEST_F(MainStorageTest, FailedDeletionStopsTheEraseKeepsTheKeyAndReleasesTheLock) {
    runTask(openStorage()->close());
    // A companion that cannot be deleted as a file: a folder with something in it.
    ASSERT_TRUE(QDir().mkpath(file() + "-wal/inside"));
    EXPECT_THROW(runTask(MainStorage::erase(file(), keys())), StorageFileError);
    EXPECT_FALSE(QFile::exists(file()));  // the deletions before it happened
    EXPECT_TRUE(QFile::exists(file() + ".owner"));
    // The key is forgotten only after the deletions succeed. If it went first, a failed erase
    // could leave an encrypted file that nothing can open.
    EXPECT_TRUE(store().entry(MainDatabaseKeys::nameFor(file())).has_value());
    // A fresh acquire succeeds, so the failed erase gave its lock back even though the owner file
    // itself stays.
    EXPECT_TRUE(OwnerLock::acquire(file() + ".owner").held());
}

// ---- shared reads ----

class MainStorageReadsTest : public test::MainStorageFixture {
protected:
    void SetUp() override {
        MainStorageFixture::SetUp();
        storage_ = openStorage();
    }
    void TearDown() override {
        // googletest calls TearDown even when SetUp failed, and then there may be no storage to
        // close. The close comes before the base class takes its part down.
        if (storage_) runTask(storage_->close());
        MainStorageFixture::TearDown();
    }
    void exec(std::string sql) {
        // Several statements in one string run in one job and so in one transaction: rows that
        // refer to each other may arrive together, and a failing statement leaves none of them.
        runTask(storage_->serialized([sql](StorageTransaction& transaction) { transaction.connection().exec(sql); }));
    }
    std::unique_ptr<MainStorage> storage_;
};

OperationEnvelope envelopeAt(std::int64_t sequence) {
    const MainStoreScope scope = test::MainStorageFixture::scope();
    // The sequence goes into the last group of the id: 100000000000 + 9 gives 100000000009.
    // Starting from a twelve-digit number keeps the group at twelve digits for small sequences, so
    // the id stays a well-formed UUID and differs for each sequence.
    return OperationEnvelope::create("3c0a2b1d-4e5f-4a6b-8c7d-" + std::to_string(100000000000 + sequence),
                                     scope.pharmacyId(), scope.branchId(), scope.terminalId(),
                                     ProtocolInt64::fromValue(sequence), SupportedOperation::parse("ORDER_STATE", "2"),
                                     Json{{"order_id", std::to_string(sequence)}});
}

void putOutbox(StorageTransaction& transaction, const OperationEnvelope& envelope) {
    auto insert = transaction.connection().prepare(
        "INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES(?,?,?)");
    // The id and sequence columns are taken from the envelope itself, so the row cannot disagree
    // with the bytes stored beside them.
    insert.bindText(1, envelope.id()).bindText(2, envelope.localSequence().toWire()).bindBlob(3, envelope.wireBytes());
    insert.run();
}

TEST_F(MainStorageReadsTest, OutboxComesBackInNumericSequenceOrder) {
    runTask(storage_->serialized([](StorageTransaction& transaction) {
        // Neither the order of insertion (100, 9, 10) nor the order as text ("10", "100", "9")
        // gives the expected 9, 10, 100, so only a numeric sort passes.
        for (std::int64_t sequence : {100, 9, 10}) putOutbox(transaction, envelopeAt(sequence));
    }));
    std::vector<std::string> sequences;
    for (const OperationEnvelope& envelope : runTask(storage_->outbox())) {
        sequences.push_back(envelope.localSequence().toWire());
    }
    EXPECT_EQ(sequences, (std::vector<std::string>{"9", "10", "100"}));
}

TEST_F(MainStorageReadsTest, RecoverAnswersTheStoredResultOfThatActorsRequest) {
    const OperationEnvelope envelope = envelopeAt(1);
    runTask(storage_->serialized([envelope](StorageTransaction& transaction) {
        // The request row holds just the operation id. The envelope in the recovered result comes
        // from this outbox row, so both rows are needed.
        putOutbox(transaction, envelope);
        auto request = transaction.connection().prepare(
            "INSERT INTO local_requests(actor_key,request_id,intent_hash,result_json,operation_id) VALUES(?,?,?,?,?)");
        request.bindText(1, "MAIN_ORDER/actor").bindText(2, "request-1").bindText(3, "hash-1");
        request.bindText(4, R"({"status":"OPEN"})").bindText(5, envelope.id());
        request.run();
    }));
    const std::optional<StoredLocalResult> stored = runTask(storage_->recover("MAIN_ORDER/actor", "request-1"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->requestId(), "request-1");
    EXPECT_EQ(stored->intentHash(), "hash-1");
    EXPECT_EQ(stored->resultJson(), R"({"status":"OPEN"})");
    EXPECT_EQ(stored->envelope().wireBytes(), envelope.wireBytes());
    // Actor and request id must both match; another actor who uses the same request id gets
    // nothing.
    EXPECT_FALSE(runTask(storage_->recover("MAIN_ORDER/other", "request-1")).has_value());
    EXPECT_FALSE(runTask(storage_->recover("MAIN_ORDER/actor", "request-2")).has_value());
}

TEST_F(MainStorageReadsTest, WorkingQuantityAddsEffectsAboveTheBoundaryOnly) {
    // The boundary is 2. For lot-a the effect at sequence 3 counts and those at 2 and 1 do not, so
    // 5.000000 - 7.500000 gives -2.500000: an effect at the boundary is already part of the
    // baseline, and the sum may go below zero. lot-b has no baseline and starts from zero.
    exec("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('op1','1',x'00'),('op2','2',x'00'),"
         "('op3','3',x'00');"
         "UPDATE main_metadata SET incorporated_sequence='2' WHERE id=1;"
         "INSERT INTO stock_baselines(lot_id,quantity) VALUES('lot-a','5.000000');"
         "INSERT INTO local_effects(effect_id,lot_id,delta,local_sequence,operation_id) VALUES"
         "('e1','lot-a','-7.500000','3','op3'),('e2','lot-a','100.000000','2','op2'),"
         "('e3','lot-a','1000.000000','1','op1'),('e4','lot-b','0.000001','3','op3')");
    const struct {
        const char* lot;
        const char* expected;
    } cases[] = {
        {"lot-a", "-2.500000"},
        {"lot-b", "0.000001"},
        {"lot-none", "0.000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(runTask(storage_->workingQuantity(c.lot)).toWire(), c.expected) << c.lot;
}

// A source effect counts until the installed generation lists it under the
// same payload hash; older generations and other hashes do not hide it.
TEST_F(MainStorageReadsTest, WorkingQuantityAddsSourceEffectsTheInstalledCheckpointDoesNotHold) {
    // With nothing installed, lot-s adds up to 1 + 2 + 3 + 0.5 - 0.25 = 6.25. Under cp-new only
    // se-held drops out, which gives 4.25: se-rehashed is listed with another hash, se-old is
    // listed only by the older checkpoint, and se-new is listed under a different kind, so all
    // three still count.
    exec("INSERT INTO stock_baselines(lot_id,quantity) VALUES('lot-s','1.000000');"
         "INSERT INTO local_source_effect_applications(effect_id,identity_json,payload_hash,raw_payload,lot_id,"
         "physical_delta,hold_delta,session_id,applied_at,after_sequence) VALUES"
         "('se-held','{}','h1','{}','lot-s','2.000000','0.000000','s','2024-01-01T00:00:00Z','0'),"
         "('se-rehashed','{}','h2','{}','lot-s','3.000000','0.000000','s','2024-01-01T00:00:00Z','0'),"
         "('se-old','{}','h3','{}','lot-s','0.500000','0.000000','s','2024-01-01T00:00:00Z','0'),"
         "('se-new','{}','h4','{}','lot-s','-0.250000','0.000000','s','2024-01-01T00:00:00Z','0'),"
         "('se-other','{}','h5','{}','lot-t','9.000000','0.000000','s','2024-01-01T00:00:00Z','0');"
         "INSERT INTO local_checkpoint_stage(id,raw_manifest) VALUES('cp-old','{}'),('cp-new','{}');"
         "INSERT INTO local_checkpoint_installations(checkpoint_id,installed_at) VALUES"
         "('cp-old','2024-01-01T00:00:00Z'),('cp-new','2024-01-02T00:00:00Z');"
         "INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) VALUES"
         "('cp-new','sync.incorporated_source_effects','se-held','{\"id\":\"se-held\",\"payload_hash\":\"h1\"}'),"
         "('cp-new','sync.incorporated_source_effects','se-rehashed','{\"id\":\"se-rehashed\",\"payload_hash\":\"hx\"}'),"
         "('cp-new','sync.incorporated_directive_applications','se-new','{\"id\":\"se-new\",\"payload_hash\":\"h4\"}'),"
         "('cp-old','sync.incorporated_source_effects','se-old','{\"id\":\"se-old\",\"payload_hash\":\"h3\"}')");
    // Nothing installed yet: every source effect of the lot counts.
    EXPECT_EQ(runTask(storage_->workingQuantity("lot-s")).toWire(), "6.250000");
    // Both checkpoints already had installation rows when the first sum was taken. It is the
    // checkpoint named in the metadata row that decides which list applies.
    exec("UPDATE main_metadata SET checkpoint_id='cp-new' WHERE id=1");
    EXPECT_EQ(runTask(storage_->workingQuantity("lot-s")).toWire(), "4.250000");
    EXPECT_EQ(runTask(storage_->workingQuantity("lot-t")).toWire(), "9.000000");
}

TEST_F(MainStorageReadsTest, WorkingQuantityRefusesStoredDecimalsOutOfRange) {
    // Seven decimals, where the other quantities here have six. The query must throw instead of
    // quietly rounding to 1.000000.
    exec("INSERT INTO stock_baselines(lot_id,quantity) VALUES('lot-wide','1.0000001')");
    EXPECT_THROW(runTask(storage_->workingQuantity("lot-wide")), FormatException);
}

TEST_F(MainStorageReadsTest, UnansweredUploadsCountEveryOperationWithoutAFinalReceipt) {
    exec("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('a','1',x'00'),('b','2',x'00'),"
         "('c','3',x'00'),('d','4',x'00')");
    EXPECT_EQ(runTask(storage_->unansweredUploads()), 4);
    // a and b get a final answer, and a rejection is as final as an application. c has a receipt
    // that still says APPLYING, and d has none, so two operations remain unanswered.
    exec("INSERT INTO local_cloud_receipts(operation_id,http_status,status,raw_json) VALUES"
         "('a',200,'APPLIED','{}'),('b',200,'REJECTED','{}'),('c',202,'APPLYING','{}');"
         "UPDATE local_outbox SET cloud_state='APPLIED' WHERE operation_id='a';"
         "UPDATE local_outbox SET cloud_state='REJECTED' WHERE operation_id='b'");
    EXPECT_EQ(runTask(storage_->unansweredUploads()), 2);
}

TEST_F(MainStorageReadsTest, LastSequenceIsNothingUntilTheBoundaryIsEstablished) {
    EXPECT_EQ(runTask(storage_->lastSequence()), std::nullopt);
    // This is 2^53 + 1, which a double cannot hold: it would come back as 9007199254740992. The
    // check fails if the sequence passes through floating point anywhere.
    exec("UPDATE main_metadata SET last_sequence='9007199254740993' WHERE id=1");
    EXPECT_EQ(runTask(storage_->lastSequence())->toWire(), "9007199254740993");
}

TEST_F(MainStorageReadsTest, StartFreshAtZeroEstablishesTheBoundaryOnlyOnAnUntouchedDatabase) {
    auto fresh = [this](std::optional<ProtocolInt64> sequence) {
        return runTask(storage_->serialized(
            [sequence](StorageTransaction& transaction) { return transaction.startFreshAtZero(sequence); }));
    };
    auto state = [this] {
        return runTask(storage_->read([](StorageTransaction& transaction) {
            return scalar(transaction,
                          "SELECT raw_json FROM local_runtime_state WHERE state_key='FRESH_AFTER_EARLIER_SESSION'");
        }));
    };

    // With no earlier sequence the boundary becomes 0 and no record of an earlier session is
    // written.
    EXPECT_TRUE(fresh(std::nullopt));
    EXPECT_EQ(runTask(storage_->lastSequence())->toWire(), "0");
    EXPECT_EQ(state(), std::nullopt);
    EXPECT_FALSE(fresh(ProtocolInt64::fromValue(42)));  // the boundary is set now

    // Clears only the boundary, so the next call starts from a database without one, as the first
    // call did.
    exec("UPDATE main_metadata SET last_sequence=NULL WHERE id=1");
    // An earlier sequence becomes the new boundary, so numbering continues after 42, and the same
    // number is kept in the runtime state record.
    EXPECT_TRUE(fresh(ProtocolInt64::fromValue(42)));
    EXPECT_EQ(runTask(storage_->lastSequence())->toWire(), "42");
    EXPECT_EQ(state(), R"({"committed_local_sequence":"42"})");

    const char* blockers[] = {
        "INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('o','1',x'00')",
        "INSERT INTO local_documents(kind,id,raw_json) VALUES('K','1','{}')",
        "INSERT INTO local_full_sync_runs(run_id,context_json,attempt,stage) VALUES('r','{}',0,'STARTED')",
        "UPDATE main_metadata SET incorporated_sequence='1' WHERE id=1",
        "UPDATE main_metadata SET checkpoint_id='c' WHERE id=1",
    };
    // Each round first empties the three tables and resets the metadata row, then adds one
    // blocker. A refusal can thus be traced to that blocker and not to one left from the round
    // before.
    for (const char* blocker : blockers) {
        exec(std::string("DELETE FROM local_outbox; DELETE FROM local_documents; DELETE FROM local_full_sync_runs;"
                         "UPDATE main_metadata SET last_sequence=NULL,incorporated_sequence='0',checkpoint_id=NULL;") +
             blocker);
        EXPECT_FALSE(fresh(ProtocolInt64::fromValue(7))) << blocker;
        // A refusal must also leave the boundary unset; answering false after having written it
        // would be just as wrong.
        EXPECT_EQ(runTask(storage_->lastSequence()), std::nullopt) << blocker;
    }

    // A stock effect alone blocks too: its outbox row follows only after the
    // check, inside the same transaction, as a deferred reference allows.
    exec("DELETE FROM local_outbox; DELETE FROM local_documents; DELETE FROM local_full_sync_runs;"
         "UPDATE main_metadata SET last_sequence=NULL,incorporated_sequence='0',checkpoint_id=NULL");
    const bool withEffect = runTask(storage_->serialized([](StorageTransaction& transaction) {
        transaction.connection().exec(
            "INSERT INTO local_effects(effect_id,lot_id,delta,local_sequence,operation_id) "
            "VALUES('e','lot','1.000000','1','late')");
        // At this point the outbox is still empty, so the effect row alone has to bring about the
        // refusal.
        const bool answered = transaction.startFreshAtZero(ProtocolInt64::fromValue(7));
        // Has to follow before the job ends. Without this row the commit would fail on the
        // deferred reference, and the answer would be lost with it.
        transaction.connection().exec(
            "INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('late','1',x'00')");
        return answered;
    }));
    EXPECT_FALSE(withEffect);
    EXPECT_EQ(runTask(storage_->lastSequence()), std::nullopt);
}

}  // namespace
}  // namespace tovera
