#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

// One column value of a row read page by page.
struct StoredCell {
    SqliteColumnType type = SqliteColumnType::null;
    // Text and blob bytes; integers and reals as SQLite writes them.
    std::string text;
    std::int64_t integer = 0;

    std::optional<std::string> optionalText() const;
};

// One row of a page: the selected columns, named as the statement names them.
struct StoredRow {
    std::vector<StoredCell> cells;
    const std::vector<std::string>* names = nullptr;
};

// A query walked in the order of its key columns, which must identify a row:
// SELECT <columns> FROM <from> WHERE <where>, with `binds` for the "?" of
// <from> and <where>. Every page restarts after the last key it saw, so no
// statement stays open while a page is handled and no more than one page is held.
struct PagedSelect {
    std::string columns;
    std::string from;
    std::string where = "1";
    std::vector<std::string> keys;
    std::vector<std::string> binds;
};

// Hands `visit` the rows of `select` in key order, at most `pageRows` at a time;
// the key columns are not among the cells.
void forEachPage(SqliteConnection& db, const PagedSelect& select, std::size_t pageRows,
                 const std::function<void(const std::vector<StoredRow>&)>& visit);

}  // namespace tovera
