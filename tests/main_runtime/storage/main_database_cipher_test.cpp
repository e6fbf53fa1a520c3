/*
 * Tests how a plain main.sqlite becomes an encrypted one, how its key is named, stored and
 * checked, and what path form is built for SQLite. The fixture joins a file path, an in-memory
 * secure store and a counter of set-asides, and prepare() runs the code under test with them. Most
 * tests bring the file or the store into some state, call prepare() and then look at the file, the
 * store and the counter. The conversion tests also pass a hook, which is called as steps are
 * reached and can throw or damage the copy there.
 */
#include "main_runtime/storage/main_database_cipher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <map>

#include "main_runtime/storage/sqlite_connection.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/temp_folder.h"

namespace tovera {
namespace {

using test::runTask;

// A deliberate cut in a conversion, standing in for a crash at that point.
struct ConversionCut : std::runtime_error {
    // A type of its own lets EXPECT_THROW tell the cut from a failure that the conversion raises
    // itself.
    ConversionCut() : std::runtime_error("cut") {}
};

void writeFile(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    // A failed ASSERT leaves this helper but not the test that called it, which runs on with the
    // failure recorded.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

std::int64_t scalarInt(SqliteConnection& db, std::string_view sql) {
    auto statement = db.prepare(sql);
    // No row gives -1, which none of the values expected in these tests equals.
    return statement.step() ? statement.int64(0) : -1;
}

class MainDatabaseCipherTest : public test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        file_ = path("terminal/main.sqlite");
        // SQLite creates a missing database file but not the folder it lies in.
        QDir().mkpath(path("terminal"));
    }

    // A plain file of an earlier build: three tables of 0, 5 and 7 rows.
    void writePlainFile() {
        auto db = SqliteConnection::open(file_.toStdString());
        // The table name with a space and a quote breaks a copy that does not quote names, and the
        // empty table goes missing if tables are found by their rows. The recursion counts from 1
        // to 7, and five takes the values up to 5. The version 17 is kept in the file header, so
        // copying tables alone would lose it.
        db.exec("CREATE TABLE empty_one(v TEXT);"
                "CREATE TABLE five(v INTEGER);"
                "CREATE TABLE \"odd \"\"name\"(v INTEGER);"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<7)"
                " INSERT INTO \"odd \"\"name\" SELECT i FROM n;"
                "INSERT INTO five SELECT v FROM \"odd \"\"name\" WHERE v<=5;"
                "PRAGMA user_version = 17;");
    }

    SqliteConnection openKeyed(const std::string& key) {
        auto db = SqliteConnection::open(file_.toStdString());
        // The key has to be set before the first statement that reads the file.
        mainCipherSetup(db, key);
        return db;
    }

    void expectConvertedUnder(const std::string& key) {
        EXPECT_EQ(mainFileState(file_), MainFileState::encrypted);
        auto db = openKeyed(key);
        EXPECT_EQ(scalarInt(db, "PRAGMA user_version"), 17);
        EXPECT_EQ(scalarInt(db, "SELECT count(*) FROM empty_one"), 0);
        EXPECT_EQ(scalarInt(db, "SELECT count(*) FROM five"), 5);
        EXPECT_EQ(scalarInt(db, "SELECT count(*) FROM \"odd \"\"name\""), 7);
        // A finished conversion leaves neither the unfinished copy, nor its journal, nor the
        // finished copy beside the database.
        for (const QString& work : {encryptingFile(file_), encryptingFile(file_) + "-journal", encryptedFile(file_)}) {
            EXPECT_FALSE(QFile::exists(work)) << work.toStdString();
        }
    }

    QCoro::Task<std::string> prepare(MainEncryptionStepHook hook = {}) {
        // The callback counts and does nothing else, so a test can tell that a set-aside was asked
        // for while the file stays in its place.
        return prepareEncryptedMainFile(file_, keys_, [this] { ++setAsides_; }, std::move(hook));
    }

    QString file_;
    test::MemorySecureStore store_;
    // Declared after store_, because members are initialised in this order and the keys are built
    // on the store.
    MainDatabaseKeys keys_{store_};
    int setAsides_ = 0;
};

TEST_F(MainDatabaseCipherTest, FileStateFollowsTheFirstSixteenBytes) {
    // The length is given because the zero is the sixteenth byte of the header; taken as a C
    // string, the text would end after fifteen.
    const QByteArray header("SQLite format 3\0", 16);
    const struct {
        const char* label;
        std::optional<QByteArray> content;
        MainFileState state;
    } cases[] = {
        {"no file", std::nullopt, MainFileState::missing},
        {"empty file", QByteArray(), MainFileState::missing},
        {"ten other bytes", QByteArray("0123456789"), MainFileState::encrypted},
        {"header alone", header, MainFileState::plain},
        {"header and a page", header + QByteArray(4080, '\1'), MainFileState::plain},
        {"header without its zero", QByteArray("SQLite format 3 ") + QByteArray(100, '\0'), MainFileState::encrypted},
        {"header cut short", header.left(15), MainFileState::encrypted},
    };
    for (const auto& c : cases) {
        // The case without content writes nothing, so the path must be cleared of what an earlier
        // case left.
        QFile::remove(file_);
        if (c.content) writeFile(file_, *c.content);
        EXPECT_EQ(mainFileStateText(mainFileState(file_)), mainFileStateText(c.state)) << c.label;
    }
    // The loop compares one text with another and would also pass if two states shared a text; the
    // literals rule that out.
    EXPECT_EQ(mainFileStateText(MainFileState::missing), "MainFileState.missing");
    EXPECT_EQ(mainFileStateText(MainFileState::plain), "MainFileState.plain");
    EXPECT_EQ(mainFileStateText(MainFileState::encrypted), "MainFileState.encrypted");
}

TEST(SqlitePathForTest, GivesTheExtendedLengthForm) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {R"(C:\data\.\mains\..\mains\x\main.sqlite)", R"(\\?\C:\data\mains\x\main.sqlite)"},
        {"C:/data//mains/x/main.sqlite", R"(\\?\C:\data\mains\x\main.sqlite)"},
        {R"(\\server\share\mains\main.sqlite)", R"(\\?\UNC\server\share\mains\main.sqlite)"},
        {R"(C:\..\..\main.sqlite)", R"(\\?\C:\main.sqlite)"},
        {R"(\\server\..\..\main.sqlite)", R"(\\?\UNC\server\main.sqlite)"},
        {R"(\\?\C:\a\..\b)", R"(\\?\C:\a\..\b)"},
        {"//?/C:/a/b", R"(\\?\C:\a\b)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sqlitePathFor(QString::fromUtf8(c.path)).toStdString(), c.expected) << c.path;
    }
}

TEST(MainDatabaseKeyNameTest, DependsOnlyOnTheLastFiveSegmentsIgnoringCaseAndSeparators) {
    // The whole name is pinned, because a key stored under it is no longer found once the
    // derivation changes. The five segments run from 0a1b to main.sqlite, so a profile moved to
    // another folder keeps its key.
    const std::string expected = "tovera.main.db.v1.7c4a8dd7221434d106c40a6627c7f430ad74b3f125317b63ab532edda0866d0d";
    for (const char* spelling : {"/home/someone/app/mains/0a1b/pharmacy/branch/terminal/main.sqlite",
                                 "/other/profile/mains/0A1B/Pharmacy/BRANCH/terminal/Main.sqlite",
                                 "/x//mains///0a1b/pharmacy/branch/terminal/main.sqlite",
                                 "/x\\mains\\0a1b\\pharmacy\\branch\\terminal\\main.sqlite"}) {
        EXPECT_EQ(MainDatabaseKeys::nameFor(QString::fromUtf8(spelling)), expected) << spelling;
    }
    // Both differ within the last five segments, one in the file name and one in the terminal
    // folder, so they need keys of their own.
    EXPECT_NE(MainDatabaseKeys::nameFor("/m/0a1b/pharmacy/branch/terminal/main.sqlite.bak"), expected);
    EXPECT_NE(MainDatabaseKeys::nameFor("/m/0a1b/pharmacy/branch/other/main.sqlite"), expected);
}

TEST_F(MainDatabaseCipherTest, KeysAreMadeOnceKeptAndCheckedOnRead) {
    const std::string key = runTask(keys_.obtain(file_));
    // Sixty-four hex digits are a key of 256 bits.
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(store_.entry(MainDatabaseKeys::nameFor(file_)), key);
    // A second call answers the stored key; a new one would shut out a file encrypted under the
    // first.
    EXPECT_EQ(runTask(keys_.obtain(file_)), key);
    EXPECT_NE(runTask(keys_.obtain(path("other/main.sqlite"))), key);

    // Copy carries the key to the new name and keeps the old entry; forget drops it.
    const QString moved = path("released/s-1/main.sqlite");
    runTask(keys_.copy(file_, moved));
    EXPECT_EQ(runTask(keys_.read(moved)), key);
    EXPECT_EQ(runTask(keys_.read(file_)), key);
    runTask(keys_.forget(file_));
    EXPECT_EQ(runTask(keys_.read(file_)), std::nullopt);
    runTask(keys_.forget(file_));  // harmless without an entry

    const std::size_t entries = store_.size();
    // Copying from a name without an entry must not create one under the new name, so the number
    // of entries stays the same.
    runTask(keys_.copy(path("nothing/main.sqlite"), path("elsewhere/main.sqlite")));
    EXPECT_EQ(store_.size(), entries);
}

TEST_F(MainDatabaseCipherTest, MalformedStoredKeysAreRefusedAndLeftInPlace) {
    const std::string name = MainDatabaseKeys::nameFor(file_);
    // Upper case, 63 digits, 65 digits and a "g" among 64 characters: the form is checked for
    // case, length and alphabet.
    for (const std::string& stored : {std::string(64, 'A'), std::string(63, 'a'), std::string(65, '0'),
                                      std::string(62, '0') + "g0", std::string()}) {
        store_.setEntry(name, stored);
        try {
            runTask(keys_.obtain(file_));
            ADD_FAILURE() << "accepted " << stored;
        } catch (const FormatException& failure) {
            EXPECT_STREQ(failure.what(), "Stored Main database key is malformed");
        }
        // A new key written over the entry would destroy what might still help to recover the old
        // one.
        EXPECT_EQ(store_.entry(name), stored);
    }
}

TEST_F(MainDatabaseCipherTest, SecureStorageThatDoesNotKeepOrCannotAnswerIsAFailure) {
    // The store now takes writes without keeping them. obtain has to notice, or a file would be
    // encrypted under a key that is gone after this run.
    store_.setWritesLost(true);
    try {
        runTask(keys_.obtain(file_));
        FAIL() << "a lost key was answered";
    } catch (const StateError& failure) {
        EXPECT_STREQ(failure.what(), "Main database key was not kept");
    }
    store_.setWritesLost(false);

    // A read that fails says nothing about whether an entry exists, so it must not be treated like
    // a missing key.
    store_.setReadsFail(true);
    EXPECT_THROW(runTask(keys_.obtain(file_)), SecureStoreFailure);
    EXPECT_EQ(store_.size(), 0u);  // no key was made over a failed read
}

TEST_F(MainDatabaseCipherTest, PlainFileIsConvertedWithEveryRowAndVersion) {
    writePlainFile();
    const std::string key = runTask(prepare());
    expectConvertedUnder(key);
    EXPECT_EQ(setAsides_, 0);
    EXPECT_EQ(runTask(prepare()), key);  // once encrypted, the stored key is answered
}

TEST_F(MainDatabaseCipherTest, ConversionCutAfterAnyDurableStepIsFinishedByTheNextOpen) {
    for (const MainEncryptionStep step : {MainEncryptionStep::copyWritten, MainEncryptionStep::copyVerified,
                                          MainEncryptionStep::copyKept, MainEncryptionStep::journalsDropped}) {
        SCOPED_TRACE(static_cast<int>(step));
        // Files of the previous round would let this one start from a finished copy. The key stays
        // in the store, so later rounds use the one made in the first.
        for (const QString& leftover : QDir(path("terminal")).entryList(QDir::Files)) {
            QFile::remove(path("terminal/" + leftover));
        }
        writePlainFile();
        // Throwing from the hook leaves the files as they are at that step, and the next prepare()
        // has to go on from there.
        EXPECT_THROW(runTask(prepare([step](MainEncryptionStep reached) {
                         if (reached == step) throw ConversionCut();
                     })),
                     ConversionCut);
        // The copy bears its finished name only once it has been verified and kept. Cut after
        // copyWritten or copyVerified, that name does not exist yet, and in all four cases the
        // plain file is still in place.
        const bool trusted = step == MainEncryptionStep::copyKept || step == MainEncryptionStep::journalsDropped;
        EXPECT_EQ(QFile::exists(encryptedFile(file_)), trusted);
        EXPECT_EQ(mainFileState(file_), MainFileState::plain);

        // Without a hook this runs to the end, from whatever the cut left behind.
        const std::string key = runTask(prepare());
        expectConvertedUnder(key);
        EXPECT_EQ(setAsides_, 0);
    }
}

TEST_F(MainDatabaseCipherTest, CopyThatDiffersFromThePlainFileIsRefused) {
    const struct {
        const char* damage;
        const char* message;
    } cases[] = {
        {"DELETE FROM five WHERE v=1", "Encrypted Main copy does not hold every row"},
        {"DROP TABLE empty_one", "Encrypted Main copy does not hold every row"},
        {"CREATE TABLE extra(v)", "Encrypted Main copy does not hold every row"},
        {"PRAGMA user_version = 18", "Encrypted Main copy has another schema version"},
    };
    writePlainFile();
    // The key is fetched first because the hook needs the same one to open the copy.
    const std::string key = runTask(keys_.obtain(file_));
    // Deleting one row leaves 4 of 5. Dropping the empty table or adding an empty one changes no
    // row count, so the sets of tables must be compared too, and the version needs a check of its
    // own.
    for (const auto& c : cases) {
        const QString copy = encryptingFile(file_);
        const auto damageCopy = [&](MainEncryptionStep reached) {
            // Acting on copyWritten puts the damage after the writing and before the comparison.
            // The connection closes when the lambda returns, so the conversion finds the change on
            // disk.
            if (reached != MainEncryptionStep::copyWritten) return;
            auto db = SqliteConnection::open(copy.toStdString());
            mainCipherSetup(db, key);
            db.exec(c.damage);
        };
        try {
            runTask(encryptPlainMainFile(file_, key, damageCopy));
            ADD_FAILURE() << c.damage << " went unnoticed";
        } catch (const StateError& failure) {
            EXPECT_STREQ(failure.what(), c.message) << c.damage;
        }
        // A refused copy must leave the plain file as the database.
        EXPECT_EQ(mainFileState(file_), MainFileState::plain);
    }
    // After four refusals the plain file still converts with its full content.
    expectConvertedUnder(runTask(prepare()));
}

TEST_F(MainDatabaseCipherTest, LeftoverWorkCopyIsDroppedAndNotTakenForTheDatabase) {
    writeFile(encryptingFile(file_), "partial");
    writeFile(encryptingFile(file_) + "-journal", "partial");
    // With no main file there is nothing to convert, yet a key is made and stored for the database
    // to come.
    const std::string key = runTask(prepare());
    EXPECT_FALSE(QFile::exists(encryptingFile(file_)));
    EXPECT_FALSE(QFile::exists(encryptingFile(file_) + "-journal"));
    EXPECT_EQ(mainFileState(file_), MainFileState::missing);
    EXPECT_EQ(store_.entry(MainDatabaseKeys::nameFor(file_)), key);
}

TEST_F(MainDatabaseCipherTest, EncryptedFileIsSetAsideOnlyWhenItsKeyIsKnownToBeAbsent) {
    // These bytes do not start with the SQLite header, so the file counts as encrypted although no
    // key opens it.
    writeFile(file_, QByteArray(4096, '\x5a'));

    store_.setReadsFail(true);
    EXPECT_THROW(runTask(prepare()), SecureStoreFailure);
    EXPECT_EQ(setAsides_, 0);
    store_.setReadsFail(false);

    store_.setEntry(MainDatabaseKeys::nameFor(file_), "NOT-A-KEY");
    // A malformed entry is still an entry: the key is damaged rather than absent, so the file
    // stays.
    EXPECT_THROW(runTask(prepare()), FormatException);
    EXPECT_EQ(setAsides_, 0);

    store_.setEntry(MainDatabaseKeys::nameFor(file_), std::string(64, 'b'));
    // A well-formed key is answered without being tried on the file, whose bytes are no database
    // at all.
    EXPECT_EQ(runTask(prepare()), std::string(64, 'b'));
    EXPECT_EQ(setAsides_, 0);

    // Now the store works and has no entry, the one state here that leads to a set-aside and a
    // fresh key.
    runTask(keys_.forget(file_));
    const std::string fresh = runTask(prepare());
    EXPECT_EQ(setAsides_, 1);
    EXPECT_EQ(store_.entry(MainDatabaseKeys::nameFor(file_)), fresh);
}

TEST_F(MainDatabaseCipherTest, StoreThatHasNotShownItWorksNeverHasTheFileSetAside) {
    writeFile(file_, QByteArray(4096, '\x5a'));
    const std::string name = MainDatabaseKeys::nameFor(file_);
    store_.setEntry(name, std::string(64, 'b'));
    const auto expectRefused = [this](const char* message) {
        try {
            runTask(prepare());
            ADD_FAILURE() << "the store was taken to work";
        } catch (const SecureStoreFailure& failure) {
            EXPECT_STREQ(failure.what(), message);
        }
        EXPECT_EQ(setAsides_, 0);
    };

    // A locked keyring answers "no entry" for a key it holds.
    store_.setLocked(true);
    // The message speaks of a write: after the answer "no entry" the store is tried with a write,
    // and the locked store fails it.
    expectRefused("Secure storage write failed");
    store_.setLocked(false);
    // The old key is back after unlocking, which shows that the refusal put no other in its place.
    EXPECT_EQ(runTask(prepare()), std::string(64, 'b'));

    // Writes that report success and keep nothing prove nothing either.
    runTask(keys_.forget(file_));
    store_.setWritesLost(true);
    // Here the trial write reports success, and the loss shows when the entry is looked for again.
    expectRefused("Secure storage did not keep an entry");
    store_.setWritesLost(false);

    const std::string fresh = runTask(prepare());
    EXPECT_EQ(setAsides_, 1);
    EXPECT_EQ(store_.size(), 1u) << "the store's proof leaves no entry behind";
    EXPECT_EQ(store_.entry(name), fresh);
}

TEST_F(MainDatabaseCipherTest, WrongKeyFailsAtTheConnectionSetup) {
    writePlainFile();
    const std::string key = runTask(prepare());
    std::string wrong = key;
    // Changing one hex digit keeps the key well formed, so the failure comes from the file and not
    // from a check of the form.
    wrong[0] = wrong[0] == '0' ? '1' : '0';
    auto db = SqliteConnection::open(file_.toStdString());
    EXPECT_THROW(mainCipherSetup(db, wrong), SqliteError);

    // The file opens under the raw-key literal given as statement text too.
    auto byPragma = SqliteConnection::open(file_.toStdString());
    // The x'...' form hands over the 64 digits as the key itself, with no derivation from a
    // passphrase.
    byPragma.exec("PRAGMA key = \"x'" + key + "'\"");
    EXPECT_EQ(scalarInt(byPragma, "SELECT count(*) FROM five"), 5);
    // A passphrase of the same digits derives another key.
    auto byPassphrase = SqliteConnection::open(file_.toStdString());
    byPassphrase.exec("PRAGMA key = '" + key + "'");
    // Setting a key does not test it; a wrong one shows at the first read, here of sqlite_master.
    EXPECT_THROW(byPassphrase.exec("SELECT count(*) FROM sqlite_master"), SqliteError);
}

}  // namespace
}  // namespace tovera
