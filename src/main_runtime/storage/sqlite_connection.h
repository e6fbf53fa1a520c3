#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "protocol/core/failures.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tovera {

class SqliteStatementCache;

// A failure reported by SQLite. The message is SQLite's own text for the
// failing call (a trigger's RAISE text arrives here unchanged); it never holds
// the statement text, which could carry a key.
class SqliteError : public ToveraFailure {
public:
    SqliteError(int code, std::string message) : ToveraFailure(std::move(message)), code_(code) {}
    const char* typeName() const noexcept override { return "SqliteError"; }
    // The extended result code.
    int code() const noexcept { return code_; }

private:
    int code_;
};

enum class SqliteColumnType { integer, real, text, blob, null };

// One prepared statement of a connection. Parameters are numbered from 1 and
// columns from 0, as in SQLite. Bound texts and blobs are copied. At its end a
// statement goes back to its connection, reset and unbound, for the next
// prepare of the same text.
class SqliteStatement {
public:
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    SqliteStatement& bindText(int index, std::string_view value);
    SqliteStatement& bindInt64(int index, std::int64_t value);
    SqliteStatement& bindNull(int index);
    // The bytes of `value` as a BLOB.
    SqliteStatement& bindBlob(int index, std::string_view value);
    // Text or NULL when nothing is given.
    SqliteStatement& bindOptionalText(int index, const std::optional<std::string>& value);

    // Advances to the next row: true when a row is there, false when done.
    bool step();
    // Runs a statement that returns no rows of interest to its end.
    void run();
    // Back to before the first row, keeping the bindings.
    void reset();
    void clearBindings();

    int columnCount() const;
    std::string columnName(int column) const;
    SqliteColumnType columnType(int column) const;
    bool isNull(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::int64_t int64(int column) const;
    // A BLOB column's bytes.
    std::string blob(int column) const;

private:
    friend class SqliteConnection;
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement, std::weak_ptr<SqliteStatementCache> cache = {})
        : db_(db), statement_(statement), cache_(std::move(cache)) {}
    void check(int rc) const;
    // Back to the connection's cache while it is open, else finalized.
    void release() noexcept;

    sqlite3* db_;
    sqlite3_stmt* statement_;
    std::weak_ptr<SqliteStatementCache> cache_;
};

// One open SQLite (SQLCipher) connection, closed with the object. Used from one
// thread at a time.
class SqliteConnection {
public:
    // Opens (and creates when missing) the database file `path`. `vfs` names
    // the VFS to use, or the default when empty.
    static SqliteConnection open(const std::string& path, const std::string& vfs = {});

    SqliteConnection(SqliteConnection&& other) noexcept;
    SqliteConnection& operator=(SqliteConnection&& other) noexcept;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection();

    // Runs statement text (one or several statements) that returns no rows.
    void exec(std::string_view sql);
    SqliteStatement prepare(std::string_view sql);

    // Keys the connection through the codec API, so the key never becomes
    // statement text.
    void key(std::string_view keyLiteral);

    // True while a transaction is open on the connection.
    bool inTransaction() const;
    // True while the open transaction has begun to write, or holds the write lock.
    bool inWriteTransaction() const;
    // Rows changed by the last finished INSERT, UPDATE or DELETE.
    std::int64_t changes() const;
    // Closes now; further use fails. Closing twice is harmless.
    void close() noexcept;
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    // Rows this connection has inserted, updated or deleted in the table since
    // it opened, committed or not (SQLite's update hook: rows a REPLACE or a
    // whole-table DELETE removes without a trigger are not counted). A
    // rollback raises the count of every table written so far once more.
    std::uint64_t rowWrites(std::string_view table) const;
    // The same over every table, with the rows a whole-table DELETE removed:
    // it stays put only while this connection changes nothing.
    std::uint64_t rowWrites() const;
    // The same, told apart from the writes of some tables: the counts of every
    // other table, and the rows changed (by whole-table DELETEs too) less the
    // given tables' counts. Both stay put while only plain INSERTs, UPDATEs and
    // DELETEs of those tables run; a rollback moves one of them.
    struct WritesBeside {
        std::uint64_t otherTables = 0;
        std::int64_t uncounted = 0;
        friend bool operator==(const WritesBeside&, const WritesBeside&) = default;
    };
    WritesBeside rowWritesBeside(std::span<const std::string_view> tables) const;

    // Where this connection's journal of its latest row writes stands.
    struct WriteMark {
        std::uint64_t journaled = 0;
        std::int64_t unjournaled = 0;
    };
    WriteMark writeMark() const;
    // The rowids of the rows of `table` this connection inserted, updated or
    // deleted since `mark` (committed, rolled back or not), ascending and each
    // once; none when it no longer knows them all: too many writes since, or a
    // change the update hook is not told of (a truncating DELETE, a WITHOUT
    // ROWID table). A row a REPLACE removes is not told either way.
    std::optional<std::vector<std::int64_t>> rowsWrittenSince(const WriteMark& mark, std::string_view table) const;

    // What a reader keeps beside this connection, one of each type: made on
    // first use, gone when the connection closes. Same thread rule as the rest.
    template <typename State>
    State& attached() {
        std::shared_ptr<void>& slot = attached_[std::type_index(typeid(State))];
        if (!slot) slot = std::make_shared<State>();
        return *static_cast<State*>(slot.get());
    }

private:
    struct RowWrites;

    explicit SqliteConnection(sqlite3* db);
    sqlite3* requireOpen() const;

    sqlite3* db_;
    std::map<std::type_index, std::shared_ptr<void>> attached_;
    // Where the update hook counts; it stays in place when the connection moves.
    std::unique_ptr<RowWrites> rowWrites_;
    // Statements ended since they were prepared, kept so that one run again
    // and again is parsed once.
    std::shared_ptr<SqliteStatementCache> statements_;
};

}  // namespace tovera
