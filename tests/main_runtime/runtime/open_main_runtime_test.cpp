/*
 * Signs in to database files left in various states and checks whether opening keeps the file,
 * replaces it or moves it into the "released" folder beside it. What decides is whose session
 * holds the lease, whether its release is proven, and whether each upload has a final answer.
 * Tests write that state through storage_, close it, and then open the runtime on the same path,
 * so closeStorage has to come between the two. The rest covers encrypting older copies, erasing at
 * sign-out, and opening again after a failed attach.
 */
#include "main_runtime/runtime/open_main_runtime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/runtime/runtime_fixture.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/main_store_faults.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failure_log.h"
#include "protocol/sync/operation_envelope.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// Signs in after the fixture's kSession, so it is the other session in these tests.
const std::string kLaterSession = testUuid(798);

// The statement is captured by value because the job may outlive the caller's string. The query
// must yield a row, as count(*) does, since the result of step is not checked.
std::int64_t countIn(MainStorage& storage, const std::string& sql) {
    return runTask(storage.read([sql](StorageTransaction& transaction) {
        auto row = transaction.connection().prepare(sql);
        row.step();
        return row.int64(0);
    }));
}

void execIn(MainStorage& storage, const std::string& sql) {
    runTask(storage.serialized([sql](StorageTransaction& transaction) { transaction.connection().exec(sql); }));
}

class OpenMainRuntimeTest : public MainRuntimeTest {
protected:
    // The session's lease, and `receipts` commands answered with them ("" for none).
    std::vector<StoredLocalResult> leaseWithCommands(const std::vector<std::string>& receipts) {
        std::vector<StoredLocalResult> commands;
        for (const std::string& receipt : receipts) {
            // The size is read before push_back adds the command, so the sequences run 1, 2, 3 in
            // the order of the receipts.
            commands.push_back(commit(commandIntent("ORDER_STATE", "2", static_cast<std::int64_t>(commands.size()) + 1),
                                      evidenceBody(), authority().leaseVerifier()));
            if (!receipt.empty()) storeReceipt(commands.back(), receipt);
        }
        // The claim is made for the default session, so opening the file later with kLaterSession
        // meets a lease of an earlier session.
        runTask(MainSessionLease(*storage_, activeLogin(), [] { return testUuid(1); }).claim());
        return commands;
    }

    // Sets both halves of a proven release: the RELEASED state and the CONSUMED stage of the full
    // sync run. The first test below shows that the state without the stage is not enough.
    void releaseWithProof() {
        exec("UPDATE local_runtime_state SET raw_json=json_set(raw_json,'$.state','RELEASED') "
             "WHERE state_key='MAIN_SESSION'");
        exec("UPDATE local_full_sync_runs SET stage='CONSUMED'");
    }

    // Both steps are needed: close ends the work on the file, and the reset drops the fixture's
    // handle before something else opens the same path.
    void closeStorage() {
        runTask(storage_->close());
        storage_.reset();
    }

    QString releasedFolder() const { return QFileInfo(file()).absolutePath() + "/released"; }
    // Sorted by name, so two listings can be compared directly.
    QStringList releasedCopies() const {
        return QDir(releasedFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST_F(OpenMainRuntimeTest, OnlyAnotherSessionsProvenReleaseWithEveryUploadAnsweredCountsAsSignedOutAndSent) {
    // The first upload is applied and the second has no receipt. From here the test mends one
    // condition at a time, and the answer turns true only when the last one is met.
    const std::vector<StoredLocalResult> commands = leaseWithCommands({"APPLIED", ""});
    const auto signedOut = [this](const std::string& session) {
        return runTask(signedOutAndSent(*storage_, session));
    };
    EXPECT_FALSE(signedOut(kLaterSession)) << "not released";
    releaseWithProof();
    EXPECT_FALSE(signedOut(kLaterSession)) << "one upload never answered";
    // APPLYING is a receipt but no final answer, so it holds the sign-out back just as a missing
    // one does.
    storeReceipt(commands[1], "APPLYING");
    EXPECT_FALSE(signedOut(kLaterSession)) << "one upload still applying";
    // The outcome is stored twice, in the receipt and in the outbox row, so both are moved to
    // REJECTED together.
    exec("UPDATE local_cloud_receipts SET status='REJECTED' WHERE status='APPLYING'");
    exec("UPDATE local_outbox SET cloud_state='REJECTED' WHERE cloud_state='PENDING'");
    EXPECT_TRUE(signedOut(kLaterSession)) << "every upload applied or rejected";
    EXPECT_FALSE(signedOut(kSession)) << "the same session signing in again keeps its database";
    // The session still reads RELEASED and all uploads are answered; taking the run back to
    // SUCCEEDED is enough to turn the answer to false.
    exec("UPDATE local_full_sync_runs SET stage='SUCCEEDED'");
    EXPECT_FALSE(signedOut(kLaterSession)) << "a release without its consumed proof";
}

TEST_F(OpenMainRuntimeTest, AnotherSessionStartsAFreshDatabaseAfterACleanSignOutAndKeepsOneWithUploadsLeft) {
    leaseWithCommands({"APPLIED", "REJECTED"});
    releaseWithProof();
    closeStorage();
    MainRuntime& fresh = openRuntime(kLaterSession);
    EXPECT_EQ(countIn(fresh.services().storage(), "SELECT count(*) FROM local_outbox"), 0);
    EXPECT_EQ(runTask(fresh.snapshot()).gates.at("LEASE"), kLaterSession);
    // After a proven release with nothing left to send, the old file is replaced without a copy
    // being kept.
    EXPECT_TRUE(releasedCopies().isEmpty());
}

TEST_F(OpenMainRuntimeTest, AReleasedSessionsUnansweredUploadKeepsItsDatabase) {
    leaseWithCommands({"APPLIED", ""});
    releaseWithProof();
    closeStorage();
    MainRuntime& kept = openRuntime(kLaterSession);
    // Both commands are still in the outbox, so the later session was given the same file and not
    // a new one.
    EXPECT_EQ(countIn(kept.services().storage(), "SELECT count(*) FROM local_outbox"), 2);
}

TEST_F(OpenMainRuntimeTest, AnEarlierUnreleasedSessionsDatabaseIsSetAsideReadableWithItsUnansweredEnvelopes) {
    // Of the three commands only the APPLIED one is settled; the one without a receipt and the one
    // still APPLYING make the 2 unsent steps expected below.
    leaseWithCommands({"APPLIED", "", "APPLYING"});
    closeStorage();
    // SQLite finds a rollback journal by the name of its database, so the journal has to move
    // along. Left behind, it would lie beside the new database made at the same path.
    QFile(file() + "-journal").open(QIODevice::WriteOnly);
    const FailureLogCapture log;

    // The sign-in that sets unsent work aside says so, and where it lies.
    std::optional<MainStoreSetAside> refused;
    // The exception is kept for the checks that follow. If opening did not throw, refused would
    // stay empty and the ASSERT would end the test there.
    try {
        openRuntime(kLaterSession);
    } catch (const MainStoreSetAside& setAside) {
        refused = setAside;
    }
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->cause(), SetAsideCause::earlierSession);
    EXPECT_EQ(refused->unsentSteps(), 2);
    EXPECT_EQ(refused->unsentSales(), 0);
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_FALSE(QFile::exists(file() + "-journal"));

    const QStringList copies = releasedCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies[0].startsWith(QString::fromStdString(kSession) + "-"));
    // The folder name is the session id, a dash and 14 characters, the length of a stamp such as
    // 20250301000000.
    EXPECT_EQ(copies[0].size(), static_cast<qsizetype>(kSession.size() + 1 + 14));
    EXPECT_EQ(refused->folder(), releasedFolder() + "/" + copies[0]);
    const QString copy = releasedFolder() + "/" + copies[0] + "/main.sqlite";
    EXPECT_TRUE(QFile::exists(copy + "-journal"));
    EXPECT_TRUE(QFile::exists(savedRecordFile(copy))) << "the record of what was saved goes with its file";

    // Without this flag the loop would pass even if the expected channel had logged nothing.
    bool counted = false;
    for (const FailureLogEntry& entry : log.entries()) {
        if (entry.channel == "tovera.open_main_runtime") {
            EXPECT_EQ(entry.summary, "Set aside with 2 unanswered envelopes: EarlierMainSessionOwnsDatabase");
            counted = true;
        }
    }
    EXPECT_TRUE(counted);

    // The next sign-in starts afresh.
    MainRuntime& fresh = openRuntime(kLaterSession);
    EXPECT_EQ(countIn(fresh.services().storage(), "SELECT count(*) FROM local_outbox"), 0);
    // The same single copy as before shows that the second sign-in set nothing more aside.
    EXPECT_EQ(releasedCopies(), copies);

    runTask(runtime_->close());
    runtime_.reset();
    // The copy opens under its own key and still holds what nothing uploads now.
    std::unique_ptr<MainStorage> kept = runTask(MainStorage::open(copy, scope(), keys()));
    // The copy holds all 3 commands, the applied one included, while only 2 of them count as
    // unanswered.
    EXPECT_EQ(countIn(*kept, "SELECT count(*) FROM local_outbox"), 3);
    EXPECT_EQ(runTask(kept->unansweredUploads()), 2);
    runTask(kept->close());
}

TEST_F(OpenMainRuntimeTest, AnEarlierSessionsDatabaseWithEverythingSentIsSetAsideAndReplacedInOneSignIn) {
    leaseWithCommands({"APPLIED", "REJECTED"});
    closeStorage();

    // Here openRuntime returns instead of throwing MainStoreSetAside, because nothing unsent was
    // set aside. The session was not released, though, so one copy is kept, unlike after a proven
    // release.
    MainRuntime& fresh = openRuntime(kLaterSession);
    EXPECT_EQ(countIn(fresh.services().storage(), "SELECT count(*) FROM local_outbox"), 0);
    EXPECT_EQ(releasedCopies().size(), 1);
}

TEST_F(OpenMainRuntimeTest, PlainReleasedCopiesAreEncryptedAndADamagedOneIsLoggedAndSkipped) {
    closeStorage();
    const QString plain = releasedFolder() + "/" + QString::fromStdString(testUuid(5)) + "-20250301000000";
    const QString damaged = releasedFolder() + "/" + QString::fromStdString(testUuid(6)) + "-20250301000000";
    QDir().mkpath(plain);
    QDir().mkpath(damaged);
    // The connection is a temporary that ends with this statement, before openRuntime comes to the
    // file.
    SqliteConnection::open((plain + "/main.sqlite").toStdString()).exec("CREATE TABLE kept(v TEXT);");
    QFile header(damaged + "/main.sqlite");
    ASSERT_TRUE(header.open(QIODevice::WriteOnly));
    // The length 16 is given so that the closing zero byte of the SQLite header text is written
    // too. With that header the file counts as plain, but the bytes after it are no usable
    // database, so encrypting it must fail.
    header.write(QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\7'));
    header.close();
    const FailureLogCapture log;

    openRuntime(kSession);
    EXPECT_EQ(mainFileState(plain + "/main.sqlite"), MainFileState::encrypted);
    EXPECT_EQ(mainFileState(damaged + "/main.sqlite"), MainFileState::plain);
    std::vector<std::string> channels;
    for (const FailureLogEntry& entry : log.entries()) channels.push_back(entry.channel);
    // The list is compared whole: one entry for the damaged copy, none for the one that was
    // encrypted, and the sign-in itself goes on.
    EXPECT_EQ(channels, std::vector<std::string>{"tovera.encrypt_released_copy"});
}

TEST_F(OpenMainRuntimeTest, SigningOutErasesTheDatabaseOnlyOnceEveryUploadIsAnswered) {
    leaseWithCommands({"APPLIED", ""});
    closeStorage();
    // Opens as the same session, marks it RELEASED and asks the runtime to close and erase; the
    // result says whether the file was erased. Resetting runtime_ lets the file be opened again
    // afterwards, which the test does after the first, refused erasure.
    const auto signOut = [this] {
        MainRuntime& runtime = openRuntime(kSession);
        execIn(runtime.services().storage(),
               "UPDATE local_runtime_state SET raw_json=json_set(raw_json,'$.state','RELEASED') "
               "WHERE state_key='MAIN_SESSION'");
        const bool erased = runTask(runtime.closeErasingSignedOut(keys()));
        runtime_.reset();
        return erased;
    };
    EXPECT_FALSE(signOut()) << "an upload is still unanswered";
    EXPECT_TRUE(QFile::exists(file()));

    storage_ = openStorage();
    exec("UPDATE local_outbox SET cloud_state='REJECTED' WHERE cloud_state='PENDING'");
    // Adds a receipt only where there is none, so the APPLIED one stays as it is and both uploads
    // end up answered.
    exec("INSERT INTO local_cloud_receipts(operation_id,http_status,status,raw_json) "
         "SELECT operation_id,422,'REJECTED','{}' FROM local_outbox WHERE operation_id NOT IN "
         "(SELECT operation_id FROM local_cloud_receipts)");
    closeStorage();
    EXPECT_TRUE(signOut());
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_EQ(runTask(keys().read(file())), std::nullopt) << "the key goes with the file";
}

TEST_F(OpenMainRuntimeTest, AFailedAttachLeavesTheFileClosedSoTheNextAttemptOpensIt) {
    runTask(MainSessionLease(*storage_, activeLogin(), [] { return testUuid(1); }).claim());
    closeStorage();
    Json answer = activeLogin().toJson();
    // The login keeps its session but names another terminal, which is enough to make the attempt
    // fail.
    answer["terminal"]["id"] = testUuid(7);
    EXPECT_ANY_THROW(runTask(openMainRuntime(file(), MainLoginResponse::fromJson(answer), client_, stagingSchemas(),
                                             keys(), environment())));
    // Opening the same path straight away would fail if the failed attempt still held the file.
    openRuntime(kSession);
}

}  // namespace
}  // namespace tovera::test
