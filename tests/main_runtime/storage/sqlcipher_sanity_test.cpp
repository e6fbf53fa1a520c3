/*
 * Checks the linked SQLCipher library itself, through SqliteConnection: the SQL features in
 * memory, the encryption on a file in a temporary folder. That file is written under a raw key,
 * searched for plain text, and then opened with no key, with a wrong one and with the right one.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "main_runtime/storage/sqlite_connection.h"
#include "support/temp_folder.h"

namespace tovera {
namespace {

// The SQLCipher build this program links: cipher present, JSON functions and
// UPSERT available, and a file written under a raw key unreadable without it.
class SqlCipherSanityTest : public test::TempFolderTest {
protected:
    static std::string scalar(SqliteConnection& db, std::string_view sql) {
        auto statement = db.prepare(sql);
        // No row gives an empty string, just as an empty value would.
        if (!statement.step()) return {};
        return statement.text(0);
    }
    // The x'...' form with 64 hex digits is taken as the 32 key bytes themselves, with no
    // passphrase derivation.
    static constexpr std::string_view rawKey =
        "x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'";
};

TEST_F(SqlCipherSanityTest, CipherVersionAnswers) {
    auto db = SqliteConnection::open(":memory:");
    EXPECT_FALSE(scalar(db, "PRAGMA cipher_version").empty());
}

TEST_F(SqlCipherSanityTest, JsonExtractAndUpsertWork) {
    auto db = SqliteConnection::open(":memory:");
    EXPECT_EQ(scalar(db, R"(SELECT json_extract('{"a":{"b":"4.500000"}}','$.a.b'))"), "4.500000");
    db.exec("CREATE TABLE state(k TEXT PRIMARY KEY, v TEXT NOT NULL)");
    auto upsert = db.prepare(
        "INSERT INTO state(k,v) VALUES(?,?) ON CONFLICT(k) DO UPDATE SET v=excluded.v");
    for (const char* value : {"first", "second"}) {
        upsert.bindText(1, "K").bindText(2, value);
        upsert.run();
        // Without the reset the statement could not be bound again for the second value.
        upsert.reset();
    }
    EXPECT_EQ(scalar(db, "SELECT v FROM state WHERE k='K'"), "second");
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM state"), "1");
}

TEST_F(SqlCipherSanityTest, RawKeyedFileCannotBeReadWithoutTheKey) {
    const std::string file = path("keyed.sqlite").toStdString();
    {
        auto db = SqliteConnection::open(file);
        db.key(rawKey);
        db.exec("CREATE TABLE secret(v TEXT); INSERT INTO secret VALUES('hidden words')");
    }
    QFile raw(QString::fromStdString(file));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // A plain SQLite file starts with these 16 bytes; the length is given so that the closing NUL
    // counts.
    EXPECT_FALSE(bytes.startsWith(QByteArray("SQLite format 3\0", 16)));
    EXPECT_FALSE(bytes.contains("hidden words"));

    {
        auto unkeyed = SqliteConnection::open(file);
        // Opening succeeds even without the key, because SQLite reads the file only when a
        // statement needs it.
        EXPECT_THROW(scalar(unkeyed, "SELECT count(*) FROM sqlite_master"), SqliteError);
    }
    {
        auto wrong = SqliteConnection::open(file);
        wrong.key("x'ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100'");
        EXPECT_THROW(scalar(wrong, "SELECT count(*) FROM sqlite_master"), SqliteError);
    }
    auto keyed = SqliteConnection::open(file);
    // The key has to be set before the first statement reads the file.
    keyed.key(rawKey);
    EXPECT_EQ(scalar(keyed, "SELECT v FROM secret"), "hidden words");
}

}  // namespace
}  // namespace tovera
