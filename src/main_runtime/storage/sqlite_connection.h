#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/failures.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tovera {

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
// columns from 0, as in SQLite. Bound texts and blobs are copied.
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
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    void check(int rc) const;

    sqlite3* db_;
    sqlite3_stmt* statement_;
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
    // Rows changed by the last finished INSERT, UPDATE or DELETE.
    std::int64_t changes() const;
    // Closes now; further use fails. Closing twice is harmless.
    void close() noexcept;
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

private:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    sqlite3* requireOpen() const;

    sqlite3* db_;
};

}  // namespace tovera
