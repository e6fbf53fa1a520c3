/*
 * Opens the Main database with keys kept in a real Secret Service and checks what happens when the
 * keyring is locked or lacks the key. A test first runs in the parent, which starts a child with
 * its own keyring and judges the result; in the child the mode matches and the body runs. Both
 * bodies begin by writing a document, so that an encrypted file and its key exist.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/main_store_faults.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/main_storage_fixture.h"
#include "platform/qt_keychain_secure_store.h"
#include "support/run_task.h"
#include "support/secret_service_child.h"

namespace tovera {
namespace {

using test::runTask;

// The Main database over the real Secret Service, each body in a child with a
// throwaway gnome-keyring of its own.
class MainStorageKeyringTest : public test::MainStorageFixture {
protected:
    QString unreadableFolder() const { return QFileInfo(file()).absolutePath() + "/unreadable"; }

    // Opens the file, keeps one document and closes it again.
    void writeDocument() {
        // Uses keys_ over the real keyring, not the fixture's keys(), which reads the store in
        // memory.
        auto storage = runTask(MainStorage::open(file(), scope(), keys_));
        runTask(storage->serialized([](StorageTransaction& transaction) {
            transaction.connection().exec("INSERT INTO local_documents(kind,id,raw_json) VALUES('K','kept','{}')");
        }));
        runTask(storage->close());
    }

    static void expectPassesInAChild(const char* mode) {
        const test::SecretServiceChild run = test::runWithThrowawayKeyring(mode);
        // The skip returns from this helper, and the test returns with it, so the body does not
        // run in the parent.
        if (run.unavailable) GTEST_SKIP() << run.output;
        EXPECT_TRUE(run.passed()) << run.output;
    }

    QtKeychainSecureStore keyring_{QStringLiteral("tovera_pos_test")};
    MainDatabaseKeys keys_{keyring_};
};

TEST_F(MainStorageKeyringTest, LockedKeyringFailsTheOpenAndLeavesTheFileWhereItIs) {
    if (test::childSecretServiceMode() != QLatin1String("locked")) return expectPassesInAChild("locked");
    writeDocument();
    // Locked after the write, so the key exists but cannot be read.
    test::lockThrowawayKeyring();
    EXPECT_THROW(runTask(MainStorage::open(file(), scope(), keys_)), SecureStoreFailure);
    EXPECT_EQ(mainFileState(file()), MainFileState::encrypted);
    EXPECT_FALSE(QDir(unreadableFolder()).exists());
}

TEST_F(MainStorageKeyringTest, FileWhoseKeyAnUnlockedKeyringLacksIsSetAside) {
    if (test::childSecretServiceMode() != QLatin1String("unlocked")) return expectPassesInAChild("unlocked");
    writeDocument();
    auto reopened = runTask(MainStorage::open(file(), scope(), keys_));
    // Shows that the document is readable while the key is there, so its later absence is due to
    // the lost key.
    EXPECT_TRUE(runTask(LocalDocuments::read(*reopened, "K", "kept")).has_value());
    runTask(reopened->close());

    runTask(keys_.forget(file()));
    // Nothing left tells what it held unsent, so the open that sets it aside says so.
    QFile::remove(savedRecordFile(file()));
    // This open sets the file aside and still throws; the next one finds the place free and starts
    // an empty database.
    EXPECT_THROW(runTask(MainStorage::open(file(), scope(), keys_)), MainStoreSetAside);
    auto fresh = runTask(MainStorage::open(file(), scope(), keys_));
    EXPECT_FALSE(runTask(LocalDocuments::read(*fresh, "K", "kept")).has_value());
    runTask(fresh->close());
    // One folder for two opens: the second had nothing to set aside.
    EXPECT_EQ(QDir(unreadableFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    runTask(MainStorage::erase(file(), keys_));
}

}  // namespace
}  // namespace tovera
