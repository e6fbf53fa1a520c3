#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

// The parameter limit of SQLite before 3.32, which every build allows.
inline constexpr std::size_t kStatementParameters = 999;

// `tuple` written `rows` times, comma-separated: a multi-row VALUES list, or an IN list of marks.
std::string valueTuples(std::string_view tuple, std::size_t rows);

// Rows written into one table a batch at a time: each full batch goes in one
// statement, "<head> VALUES (?,..),(?,..) <tail>", so a bulk write pays for a
// statement per batch, not per row. Rows held are written by `flush`, which
// the owner calls before it reads the table and once its writing is done; rows
// still held when the object goes are never written.
class BatchedRows {
public:
    using Value = std::variant<std::monostate, std::int64_t, std::string>;

    // `head` runs up to VALUES; `tail` (an ON CONFLICT clause, or nothing)
    // follows the tuples. A batch holds at most `batchRows` rows, and never
    // more than SQLite's smallest parameter limit allows.
    BatchedRows(SqliteConnection& db, std::string head, std::size_t columns, std::size_t batchRows,
                std::string tail = {});

    // Holds one row of `columns` values, writing the batch once it is full.
    void add(std::vector<Value> row);
    // Writes the rows held.
    void flush();
    // The rows the statements written so far inserted or changed, as SQLite counts them.
    std::int64_t changed() const { return changed_; }

    static Value optional(const std::optional<std::string>& text);

private:
    SqliteConnection& db_;
    std::string head_;
    std::string tail_;
    std::size_t columns_;
    std::size_t batchRows_;
    std::string tuple_;
    std::vector<Value> held_;
    std::int64_t changed_ = 0;
};

}  // namespace tovera
