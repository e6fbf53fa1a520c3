#include "main_runtime/storage/sqlite_connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace tovera {

namespace {

[[noreturn]] void throwError(sqlite3* db, int rc) {
    if (db == nullptr) throw SqliteError(rc, sqlite3_errstr(rc));
    throw SqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

[[noreturn]] void throwClosed() {
    throw SqliteError(SQLITE_MISUSE, "Database connection is closed");
}

}  // namespace

// The update hook's counts by table, and a journal of the latest rows written.
struct SqliteConnection::RowWrites {
    static constexpr std::size_t kJournaled = 1024;
    struct Written {
        // A key of `counts`, whose nodes stay put.
        const std::string* table = nullptr;
        std::int64_t rowid = 0;
    };

    void add(const char* table, std::int64_t rowid) {
        auto found = counts.find(std::string_view(table));
        if (found != counts.end()) {
            ++found->second;
        } else {
            found = counts.emplace(table, 1).first;
        }
        journal[journaled % kJournaled] = {&found->first, rowid};
        ++journaled;
    }

    std::map<std::string, std::uint64_t, std::less<>> counts;
    std::array<Written, kJournaled> journal{};
    std::uint64_t journaled = 0;
};

// The idle statements of one connection, the most recently ended last; the
// oldest goes once more are idle than are kept.
class SqliteStatementCache {
public:
    static constexpr std::size_t kIdleKept = 64;

    SqliteStatementCache() = default;
    SqliteStatementCache(const SqliteStatementCache&) = delete;
    SqliteStatementCache& operator=(const SqliteStatementCache&) = delete;
    ~SqliteStatementCache() { clear(); }

    // An idle statement of exactly this text, or null.
    sqlite3_stmt* take(std::string_view sql) {
        for (auto idle = idle_.rbegin(); idle != idle_.rend(); ++idle) {
            if (idle->sql == sql) {
                sqlite3_stmt* statement = idle->statement;
                idle_.erase(std::next(idle).base());
                return statement;
            }
        }
        return nullptr;
    }

    void give(sqlite3_stmt* statement) noexcept {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        idle_.push_back({sqlite3_sql(statement), statement});
        if (idle_.size() > kIdleKept) {
            sqlite3_finalize(idle_.front().statement);
            idle_.erase(idle_.begin());
        }
    }

    void clear() noexcept {
        for (const Idle& idle : idle_) sqlite3_finalize(idle.statement);
        idle_.clear();
    }

private:
    struct Idle {
        std::string_view sql;  // the statement's own copy of its text
        sqlite3_stmt* statement;
    };
    std::vector<Idle> idle_;
};

// ---- SqliteStatement ----

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      statement_(std::exchange(other.statement_, nullptr)),
      cache_(std::move(other.cache_)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        release();
        db_ = std::exchange(other.db_, nullptr);
        statement_ = std::exchange(other.statement_, nullptr);
        cache_ = std::move(other.cache_);
    }
    return *this;
}

SqliteStatement::~SqliteStatement() { release(); }

void SqliteStatement::release() noexcept {
    if (statement_ == nullptr) return;
    if (const std::shared_ptr<SqliteStatementCache> cache = cache_.lock()) {
        cache->give(std::exchange(statement_, nullptr));
    } else {
        sqlite3_finalize(std::exchange(statement_, nullptr));
    }
}

void SqliteStatement::check(int rc) const {
    if (rc != SQLITE_OK) throwError(db_, rc);
}

SqliteStatement& SqliteStatement::bindText(int index, std::string_view value) {
    check(sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::bindInt64(int index, std::int64_t value) {
    check(sqlite3_bind_int64(statement_, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
    check(sqlite3_bind_null(statement_, index));
    return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, std::string_view value) {
    // A zero-length blob is still a blob, not NULL.
    if (value.empty()) {
        check(sqlite3_bind_zeroblob(statement_, index, 0));
    } else {
        check(sqlite3_bind_blob64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT));
    }
    return *this;
}

SqliteStatement& SqliteStatement::bindOptionalText(int index, const std::optional<std::string>& value) {
    return value ? bindText(index, *value) : bindNull(index);
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The statement keeps its error until reset; reset so it can run again.
    sqlite3_reset(statement_);
    throwError(db_, rc);
}

void SqliteStatement::run() {
    while (step()) {
    }
}

void SqliteStatement::reset() { sqlite3_reset(statement_); }

void SqliteStatement::clearBindings() { sqlite3_clear_bindings(statement_); }

int SqliteStatement::columnCount() const { return sqlite3_column_count(statement_); }

std::string SqliteStatement::columnName(int column) const {
    const char* name = sqlite3_column_name(statement_, column);
    return name ? std::string(name) : std::string();
}

SqliteColumnType SqliteStatement::columnType(int column) const {
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER: return SqliteColumnType::integer;
    case SQLITE_FLOAT: return SqliteColumnType::real;
    case SQLITE_TEXT: return SqliteColumnType::text;
    case SQLITE_BLOB: return SqliteColumnType::blob;
    default: return SqliteColumnType::null;
    }
}

bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::string SqliteStatement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::optional<std::string> SqliteStatement::optionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

std::int64_t SqliteStatement::int64(int column) const { return sqlite3_column_int64(statement_, column); }

std::string SqliteStatement::blob(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// ---- SqliteConnection ----

SqliteConnection SqliteConnection::open(const std::string& path, const std::string& vfs) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   vfs.empty() ? nullptr : vfs.c_str());
    if (rc != SQLITE_OK) {
        SqliteError failure = db ? SqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db))
                                 : SqliteError(rc, sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw failure;
    }
    sqlite3_extended_result_codes(db, 1);
    // Plans never follow bound values: a parameter compared with a partial
    // index's literal would otherwise mark the kept statement to be compiled
    // again after every new binding.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
    return SqliteConnection(db);
}

SqliteConnection::SqliteConnection(sqlite3* db)
    : db_(db), rowWrites_(std::make_unique<RowWrites>()), statements_(std::make_shared<SqliteStatementCache>()) {
    sqlite3_update_hook(
        db_,
        [](void* writes, int, const char*, const char* table, sqlite3_int64 rowid) {
            static_cast<RowWrites*>(writes)->add(table, rowid);
        },
        rowWrites_.get());
    // A rolled-back write is counted once more, so that nothing read during
    // the rolled-back transaction still matches the counts after it.
    sqlite3_rollback_hook(
        db_,
        [](void* writes) {
            for (auto& [table, count] : static_cast<RowWrites*>(writes)->counts) ++count;
        },
        rowWrites_.get());
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      attached_(std::move(other.attached_)),
      rowWrites_(std::move(other.rowWrites_)),
      statements_(std::move(other.statements_)) {}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        attached_ = std::move(other.attached_);
        rowWrites_ = std::move(other.rowWrites_);
        statements_ = std::move(other.statements_);
    }
    return *this;
}

std::uint64_t SqliteConnection::rowWrites(std::string_view table) const {
    requireOpen();
    const auto found = rowWrites_->counts.find(table);
    return found == rowWrites_->counts.end() ? 0 : found->second;
}

std::uint64_t SqliteConnection::rowWrites() const {
    // The update hook misses a truncating DELETE, which the total changes count.
    std::uint64_t total = static_cast<std::uint64_t>(sqlite3_total_changes64(requireOpen()));
    for (const auto& [table, count] : rowWrites_->counts) total += count;
    return total;
}

SqliteConnection::WritesBeside SqliteConnection::rowWritesBeside(std::span<const std::string_view> tables) const {
    WritesBeside writes{0, static_cast<std::int64_t>(sqlite3_total_changes64(requireOpen()))};
    for (const auto& [table, count] : rowWrites_->counts) {
        if (std::find(tables.begin(), tables.end(), table) == tables.end()) {
            writes.otherTables += count;
        } else {
            writes.uncounted -= static_cast<std::int64_t>(count);
        }
    }
    return writes;
}

SqliteConnection::WriteMark SqliteConnection::writeMark() const {
    // The total changes count every row the hook is told of, and the rows of a truncating DELETE beside them.
    const auto changes = static_cast<std::int64_t>(sqlite3_total_changes64(requireOpen()));
    return {rowWrites_->journaled, changes - static_cast<std::int64_t>(rowWrites_->journaled)};
}

std::optional<std::vector<std::int64_t>> SqliteConnection::rowsWrittenSince(const WriteMark& mark,
                                                                            std::string_view table) const {
    const WriteMark now = writeMark();
    if (now.unjournaled != mark.unjournaled || now.journaled < mark.journaled ||
        now.journaled - mark.journaled > RowWrites::kJournaled) {
        return std::nullopt;
    }
    std::vector<std::int64_t> rowids;
    for (std::uint64_t at = mark.journaled; at < now.journaled; ++at) {
        const RowWrites::Written& written = rowWrites_->journal[at % RowWrites::kJournaled];
        if (*written.table == table) rowids.push_back(written.rowid);
    }
    std::sort(rowids.begin(), rowids.end());
    rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
    return rowids;
}

SqliteConnection::~SqliteConnection() { close(); }

sqlite3* SqliteConnection::requireOpen() const {
    if (db_ == nullptr) throwClosed();
    return db_;
}

void SqliteConnection::exec(std::string_view sql) {
    sqlite3* db = requireOpen();
    // sqlite3_exec needs a terminated text; run statement by statement instead.
    const char* next = sql.data();
    const char* end = sql.data() + sql.size();
    while (next < end) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, next, static_cast<int>(end - next), &statement, &tail);
        if (rc != SQLITE_OK) throwError(db, rc);
        next = tail;
        if (statement == nullptr) continue;  // white space or a comment
        SqliteStatement(db, statement).run();
    }
}

SqliteStatement SqliteConnection::prepare(std::string_view sql) {
    sqlite3* db = requireOpen();
    if (sqlite3_stmt* idle = statements_->take(sql)) return SqliteStatement(db, idle, statements_);
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &statement, nullptr);
    if (rc != SQLITE_OK) throwError(db, rc);
    if (statement == nullptr) throw SqliteError(SQLITE_MISUSE, "Empty SQL statement");
    // Only a text that is one whole statement can find its statement again.
    if (std::string_view(sqlite3_sql(statement)) != sql) return SqliteStatement(db, statement);
    return SqliteStatement(db, statement, statements_);
}

void SqliteConnection::key(std::string_view keyLiteral) {
    sqlite3* db = requireOpen();
    const int rc = sqlite3_key_v2(db, "main", keyLiteral.data(), static_cast<int>(keyLiteral.size()));
    if (rc != SQLITE_OK) throwError(db, rc);
}

bool SqliteConnection::inTransaction() const { return sqlite3_get_autocommit(requireOpen()) == 0; }

bool SqliteConnection::inWriteTransaction() const {
    return sqlite3_txn_state(requireOpen(), nullptr) == SQLITE_TXN_WRITE;
}

std::int64_t SqliteConnection::changes() const { return sqlite3_changes64(requireOpen()); }

void SqliteConnection::close() noexcept {
    // close_v2 defers the real close until every statement is finalized; one
    // still in use finalizes itself once the cache is gone.
    statements_.reset();
    if (db_ != nullptr) sqlite3_close_v2(std::exchange(db_, nullptr));
    attached_.clear();
}

}  // namespace tovera
