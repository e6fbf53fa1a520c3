/*
 * Tests the connection and statement wrapper over SQLite: values bound and read back, errors,
 * write counts, transactions, reuse of prepared statements, and closing. Most tests work on the
 * file database that SetUp fills with two tables; the test of written rows makes a new in-memory
 * one for each case. Several tests depend on the order of calls, such as binding before a step,
 * resetting before the next binding, and taking a mark or a count before the write it is to
 * measure.
 */
#include "main_runtime/storage/sqlite_connection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace tovera {
namespace {

class SqliteConnectionTest : public test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        db_ = SqliteConnection::open(path("plain.sqlite").toStdString());
        // The trigger on frozen aborts an update with a text of its own, which lets a test see
        // that this text reaches the caller.
        db_.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, label TEXT, amount INTEGER, raw BLOB);"
                 "CREATE TABLE frozen(id INTEGER PRIMARY KEY);"
                 "CREATE TRIGGER frozen_update BEFORE UPDATE ON frozen BEGIN SELECT RAISE(ABORT,'Immutable frozen row'); END;");
    }
    // Holds an in-memory database only until SetUp puts the file database in its place.
    SqliteConnection db_ = SqliteConnection::open(":memory:");
};

TEST_F(SqliteConnectionTest, BoundValuesComeBackAsTheyWereWritten) {
    const std::string arabic = "\xD8\xAF\xD9\x88\xD8\xA7\xD8\xA1";  // UTF-8 text
    // The length is given because the bytes start with a NUL, which would otherwise end the string
    // at once.
    const std::string bytes("\x00\x01\xFF\x00", 4);
    struct Row {
        std::int64_t id;
        std::optional<std::string> label;
        std::int64_t amount;
        std::string raw;
    };
    // Covers the edges: both ends of the 64-bit range, a NULL label, an empty blob, and text with
    // a NUL inside.
    const Row rows[] = {
        {1, arabic, std::numeric_limits<std::int64_t>::max(), bytes},
        {2, std::nullopt, std::numeric_limits<std::int64_t>::min(), ""},
        {3, std::string("with\0nul", 8), 0, "x"},
    };
    auto insert = db_.prepare("INSERT INTO t(id,label,amount,raw) VALUES(?,?,?,?)");
    for (const Row& row : rows) {
        insert.bindInt64(1, row.id).bindOptionalText(2, row.label).bindInt64(3, row.amount).bindBlob(4, row.raw);
        insert.run();
        // Makes the statement ready for the next row's values.
        insert.reset();
        EXPECT_EQ(db_.changes(), 1);
    }

    auto select = db_.prepare("SELECT id,label,amount,raw,typeof(raw) AS kind FROM t ORDER BY id");
    ASSERT_EQ(select.columnCount(), 5);
    // Columns are counted from 0, while the parameters bound above are counted from 1.
    EXPECT_EQ(select.columnName(4), "kind");
    for (const Row& row : rows) {
        ASSERT_TRUE(select.step());
        EXPECT_EQ(select.int64(0), row.id);
        EXPECT_EQ(select.optionalText(1), row.label);
        EXPECT_EQ(select.isNull(1), !row.label.has_value());
        EXPECT_EQ(select.int64(2), row.amount);
        EXPECT_EQ(select.blob(3), row.raw);
        EXPECT_EQ(select.columnType(3), SqliteColumnType::blob);
        EXPECT_EQ(select.text(4), "blob");  // an empty blob is not NULL
    }
    EXPECT_FALSE(select.step());
}

TEST_F(SqliteConnectionTest, FailuresCarrySqliteTextAndLeaveTheConnectionUsable) {
    db_.exec("INSERT INTO t(id) VALUES(1); INSERT INTO frozen(id) VALUES(1);");

    auto duplicate = db_.prepare("INSERT INTO t(id) VALUES(?)");
    duplicate.bindInt64(1, 1);
    try {
        duplicate.run();
        FAIL() << "duplicate key accepted";
    } catch (const SqliteError& failure) {
        EXPECT_STREQ(failure.what(), "UNIQUE constraint failed: t.id");
        // The low byte is the general code and the bits above it give the detail: a duplicate
        // primary key is 1555 = 6 * 256 + 19.
        EXPECT_EQ(failure.code() & 0xff, 19);  // SQLITE_CONSTRAINT
    }
    // The failed statement runs again once given another value.
    duplicate.bindInt64(1, 2);
    duplicate.run();

    try {
        db_.exec("UPDATE frozen SET id=2");
        FAIL() << "trigger did not abort";
    } catch (const SqliteError& failure) {
        EXPECT_STREQ(failure.what(), "Immutable frozen row");
    }
    EXPECT_THROW(db_.exec("SELEC 1"), SqliteError);
    EXPECT_THROW(db_.prepare("SELECT nothing FROM missing"), SqliteError);

    auto count = db_.prepare("SELECT count(*) FROM t");
    ASSERT_TRUE(count.step());
    // Rows 1 and 2: the refused duplicate left nothing behind, and the second try went in.
    EXPECT_EQ(count.int64(0), 2);
}

TEST_F(SqliteConnectionTest, RowWritesCountEachTableAndARollbackLeavesNoCountItSawStanding) {
    EXPECT_EQ(db_.rowWrites("t"), 0u);
    db_.exec("INSERT INTO t(id) VALUES(1); INSERT INTO t(id) VALUES(2); UPDATE t SET label='x' WHERE id=1;");
    // Two inserts and one updated row make three.
    EXPECT_EQ(db_.rowWrites("t"), 3u);
    EXPECT_EQ(db_.rowWrites("frozen"), 0u);

    // A reader that keyed what it read inside the rolled-back transaction by
    // this count must not find it valid afterwards.
    db_.exec("BEGIN IMMEDIATE; DELETE FROM t WHERE id=2;");
    const std::uint64_t seenInside = db_.rowWrites("t");
    db_.exec("ROLLBACK");
    EXPECT_NE(db_.rowWrites("t"), seenInside);
    // Not equal is not enough. If the count fell from 4 back to 3, the next write would bring it
    // to 4 again over other rows, and a reader holding 4 would take them for what it had read.
    EXPECT_GT(db_.rowWrites("t"), seenInside);
}

// The whole connection's count moves on every kind of write, a delete of the
// whole table included, and never on a read.
TEST_F(SqliteConnectionTest, AllRowWritesMoveOnEveryWriteAndStayOnReads) {
    // Run in this order on one table: the update, the replace and the delete each need the row
    // left by the statements before them. SQLite may empty a whole table without visiting its
    // rows, so a count fed only by row notices would miss that delete.
    const std::vector<std::string> writes = {
        "INSERT INTO t(id) VALUES(1)", "UPDATE t SET label='y'", "INSERT OR REPLACE INTO t(id) VALUES(1)",
        "DELETE FROM t", "BEGIN; INSERT INTO t(id) VALUES(3); ROLLBACK"};
    for (const std::string& write : writes) {
        const std::uint64_t before = db_.rowWrites();
        db_.exec(write);
        EXPECT_GT(db_.rowWrites(), before) << write;
    }
    const std::uint64_t before = db_.rowWrites();
    // The transaction is there to show that a commit with nothing written does not move the count
    // either.
    db_.exec("BEGIN; SELECT count(*) FROM t; COMMIT");
    EXPECT_EQ(db_.rowWrites(), before);
}

// The rows of one table written after a mark, from a table of 1, 2 and 3, or
// none when the connection cannot tell them all.
TEST_F(SqliteConnectionTest, RowsWrittenSinceAMarkAreEachWrittenRowOnceOrNoneWhenSomeAreUnknown) {
    struct Case {
        const char* write;
        // An empty list means that nothing was written to t; none means that the connection cannot
        // say what was.
        std::optional<std::vector<std::int64_t>> rowids;
    };
    // Rows come in ascending order and once each: updating 3 and 1, then 3 again, gives {1, 3}. A
    // row written and rolled back is still told. The last case writes rows 10 to 1100, 1091 in
    // all, and must give none, not part of a list.
    const std::vector<Case> cases = {
        {"SELECT count(*) FROM t", std::vector<std::int64_t>{}},
        {"INSERT INTO t(id) VALUES(5)", std::vector<std::int64_t>{5}},
        {"UPDATE t SET label='x' WHERE id IN (3,1); UPDATE t SET amount=1 WHERE id=3", std::vector<std::int64_t>{1, 3}},
        {"DELETE FROM t WHERE id=2", std::vector<std::int64_t>{2}},
        {"BEGIN; INSERT INTO t(id) VALUES(6); ROLLBACK", std::vector<std::int64_t>{6}},
        {"INSERT INTO frozen(id) VALUES(1)", std::vector<std::int64_t>{}},
        // Rows a trigger writes are told too.
        {"INSERT INTO copied(id) VALUES(7)", std::vector<std::int64_t>{107}},
        // Deleted without visiting its rows.
        {"DELETE FROM t", std::nullopt},
        {"WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i+1 FROM n WHERE i<1100) INSERT INTO t(id) SELECT i FROM n",
         std::nullopt},
    };
    for (const Case& c : cases) {
        // A new database for each case, so that t starts with rows 1, 2 and 3 whatever the case
        // before it wrote.
        SqliteConnection db = SqliteConnection::open(":memory:");
        db.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, label TEXT, amount INTEGER);"
                "CREATE TABLE frozen(id INTEGER PRIMARY KEY); CREATE TABLE copied(id INTEGER PRIMARY KEY);"
                "CREATE TRIGGER copy AFTER INSERT ON copied BEGIN INSERT INTO t(id) VALUES(NEW.id+100); END;"
                "INSERT INTO t(id) VALUES(1),(2),(3)");
        // Taken after the setup, so the three rows inserted there are not told.
        const SqliteConnection::WriteMark mark = db.writeMark();
        db.exec(c.write);
        EXPECT_EQ(db.rowsWrittenSince(mark, "t"), c.rowids) << c.write;
    }
}

TEST_F(SqliteConnectionTest, OnlyATransactionThatWritesIsAWriteTransaction) {
    EXPECT_FALSE(db_.inWriteTransaction());
    // A plain BEGIN takes no write lock; the transaction becomes a writing one only with its first
    // write, two lines further on.
    db_.exec("BEGIN; SELECT count(*) FROM t");
    EXPECT_FALSE(db_.inWriteTransaction());
    db_.exec("INSERT INTO t(id) VALUES(4)");
    EXPECT_TRUE(db_.inWriteTransaction());
    // BEGIN IMMEDIATE takes the write lock at once, so it counts as a write transaction before any
    // row is written.
    db_.exec("COMMIT; BEGIN IMMEDIATE");
    EXPECT_TRUE(db_.inWriteTransaction());
    db_.exec("ROLLBACK");
}

TEST_F(SqliteConnectionTest, ExecRunsEveryStatementAndTransactionsAreVisible) {
    EXPECT_FALSE(db_.inTransaction());
    // The text after the last semicolon is only a comment and must be passed over without an
    // error.
    db_.exec("BEGIN IMMEDIATE; INSERT INTO t(id) VALUES(7); -- trailing comment\n");
    EXPECT_TRUE(db_.inTransaction());
    db_.exec("ROLLBACK");
    EXPECT_FALSE(db_.inTransaction());
    auto count = db_.prepare("SELECT count(*) FROM t");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.int64(0), 0);
}

TEST_F(SqliteConnectionTest, AStatementPreparedAgainStartsUnboundAtItsFirstRowAndFollowsTheSchema) {
    db_.exec("INSERT INTO t(id,label) VALUES(1,'one'),(2,'two')");
    // The same text is used for all three statements, because a connection that keeps statements
    // by their text could hand out a used one.
    const std::string select = "SELECT id,label FROM t WHERE id>=? ORDER BY id";
    {
        // Both statements end with this block, the first still in the middle of its rows, before
        // the text is prepared again.
        auto first = db_.prepare(select);
        first.bindInt64(1, 2);
        ASSERT_TRUE(first.step());  // left in the middle of its rows
        // The same text while the first is in use is a statement of its own.
        auto second = db_.prepare(select);
        ASSERT_TRUE(second.bindInt64(1, 1).step());
        EXPECT_EQ(second.int64(0), 1);
    }
    auto again = db_.prepare(select);
    EXPECT_FALSE(again.step()) << "no binding left behind: id>=NULL holds no row";
    // The statement has run to its end without a row and is reset before it gets its first value.
    again.reset();
    ASSERT_TRUE(again.bindInt64(1, 1).step());
    EXPECT_EQ(again.text(1), "one");

    // A changed table is seen by the statement that outlived the change.
    auto label = [this] {
        auto row = db_.prepare("SELECT * FROM t WHERE id=1");
        // SQLite compiles an outdated statement again when it is stepped, so the columns are
        // counted only after the step.
        row.step();
        return row.columnCount();
    };
    // Four columns as SetUp made them, five once note is added.
    EXPECT_EQ(label(), 4);
    db_.exec("ALTER TABLE t ADD COLUMN note TEXT");
    EXPECT_EQ(label(), 5);
    // Statements after the first of a text are never mistaken for it.
    auto pair = db_.prepare("SELECT 1; SELECT 2");
    ASSERT_TRUE(pair.step());
    EXPECT_EQ(pair.int64(0), 1);
}

// A kept statement bound again and again, as every lookup by kind is, runs as
// compiled once, even beside a partial index whose condition names one kind.
TEST_F(SqliteConnectionTest, AKeptStatementBoundAgainIsNotCompiledAgain) {
    db_.exec("CREATE TABLE rows(kind TEXT, key TEXT, PRIMARY KEY(kind,key));"
             "CREATE INDEX lots ON rows(key) WHERE kind='lot';"
             "INSERT INTO rows VALUES('lot','a'),('stock','b'),('stock','c')");
    sqlite3_stmt* statement = nullptr;
    // Uses the SQLite interface directly, because the count of recompilations is read from the raw
    // statement.
    ASSERT_EQ(sqlite3_prepare_v3(db_.handle(), "SELECT count(*) FROM rows WHERE kind=?", -1,
                                 SQLITE_PREPARE_PERSISTENT, &statement, nullptr),
              SQLITE_OK);
    // Goes back and forth between the kind the partial index names and others, since a plan that
    // depended on the bound value would have to be compiled again at such a change.
    const std::pair<const char*, int> counts[] = {{"lot", 1}, {"stock", 2}, {"lot", 1}, {"none", 0}};
    for (const auto& [kind, count] : counts) {
        sqlite3_bind_text(statement, 1, kind, -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(statement, 0), count) << kind;
        sqlite3_reset(statement);
    }
    // The last argument of 0 reads the counter without resetting it.
    EXPECT_EQ(sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_REPREPARE, 0), 0);
    sqlite3_finalize(statement);
}

TEST_F(SqliteConnectionTest, AStatementThatOutlivesItsConnectionEndsHarmlessly) {
    // Destroyed at the end of the test, after the close below, which is the order being tested.
    auto kept = db_.prepare("SELECT count(*) FROM t");
    db_.prepare("SELECT id FROM t").step();  // idle in the connection's cache at the close
    db_.close();
    EXPECT_FALSE(db_.isOpen());
}

TEST_F(SqliteConnectionTest, ClosedConnectionRefusesWork) {
    db_.close();
    // A second close has to be accepted without an error.
    db_.close();
    EXPECT_FALSE(db_.isOpen());
    EXPECT_THROW(db_.exec("SELECT 1"), SqliteError);
    EXPECT_THROW(db_.prepare("SELECT 1"), SqliteError);
}

TEST_F(SqliteConnectionTest, OpeningAFolderFails) {
    // The folder exists, but SQLite cannot open one as a database, and the error must come from
    // open itself and not from the first statement.
    EXPECT_THROW(SqliteConnection::open(root().toStdString()), SqliteError);
}

}  // namespace
}  // namespace tovera
