/*
 * Walks a large query in pages by seeking past the last key seen instead of using an offset.
 * forEachPage builds two statements, one for the first page and one that continues after a key,
 * and copies each row into StoredCell values before calling the visitor. cellOf reads the key
 * columns too, and bindCell feeds them back into the next page's query.
 */
#include "main_runtime/storage/paged_rows.h"

#include <stdexcept>

namespace tovera {
namespace {

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

StoredCell cellOf(SqliteStatement& statement, int column) {
    StoredCell cell;
    cell.type = statement.columnType(column);
    switch (cell.type) {
    case SqliteColumnType::null: break;
    case SqliteColumnType::integer:
        cell.integer = statement.int64(column);
        cell.text = statement.text(column);
        break;
    case SqliteColumnType::blob: cell.text = statement.blob(column); break;
    case SqliteColumnType::real:
    case SqliteColumnType::text: cell.text = statement.text(column); break;
    }
    return cell;
}

void bindCell(SqliteStatement& statement, int index, const StoredCell& cell) {
    if (cell.type == SqliteColumnType::integer) {
        statement.bindInt64(index, cell.integer);
    } else if (cell.type == SqliteColumnType::null) {
        statement.bindNull(index);
    } else {
        statement.bindText(index, cell.text);
    }
}

}  // namespace

// Keeps a NULL apart from an empty text, since both leave the text member empty.
std::optional<std::string> StoredCell::optionalText() const {
    if (type == SqliteColumnType::null) return std::nullopt;
    return text;
}

void forEachPage(SqliteConnection& db, const PagedSelect& select, std::size_t pageRows,
                 const std::function<void(const std::vector<StoredRow>&)>& visit) {
    if (pageRows == 0 || select.keys.empty()) throw std::invalid_argument("A paged select needs keys and a page size");
    const std::string keys = joined(select.keys, ",");
    const std::string head = "SELECT " + keys + "," + select.columns + " FROM " + select.from + " WHERE (" +
                             select.where + ")";
    const std::string order = " ORDER BY " + keys + " LIMIT ?";
    std::string after;
    for (std::size_t n = 0; n < select.keys.size(); ++n) after += n == 0 ? "?" : ",?";
    auto first = db.prepare(head + order);
    // The row-value comparison follows the ORDER BY: with keys a,b and a last key of (3,7), the
    // next page may start at (3,8) or (4,0), but not at (3,7) again.
    auto next = db.prepare(head + " AND (" + keys + ")>(" + after + ")" + order);
    const int keyCount = static_cast<int>(select.keys.size());

    std::vector<StoredCell> lastKey;
    std::vector<std::string> names;
    for (;;) {
        SqliteStatement& statement = lastKey.empty() ? first : next;
        statement.reset();
        int index = 1;
        // Binding order follows the placeholders in the SQL: the caller's values, the last key,
        // then the limit. With one bind and two keys, the limit is parameter 2 on the first page
        // and 4 on later ones.
        for (const std::string& bind : select.binds) statement.bindText(index++, bind);
        for (const StoredCell& cell : lastKey) bindCell(statement, index++, cell);
        statement.bindInt64(index, static_cast<std::int64_t>(pageRows));
        if (names.empty()) {
            for (int column = keyCount; column < statement.columnCount(); ++column) {
                names.push_back(statement.columnName(column));
            }
        }
        std::vector<StoredRow> page;
        while (statement.step()) {
            // Rows point at the local names vector, so a visitor must copy the names it wants to
            // keep after forEachPage returns.
            StoredRow row{{}, &names};
            for (int column = keyCount; column < statement.columnCount(); ++column) {
                row.cells.push_back(cellOf(statement, column));
            }
            // Overwritten for each row, so after the loop it holds the key of the page's last row.
            lastKey.clear();
            for (int column = 0; column < keyCount; ++column) lastKey.push_back(cellOf(statement, column));
            page.push_back(std::move(row));
        }
        // Resetting before the visit ends the read, so the visitor can write to the same database
        // without this cursor being open.
        statement.reset();
        if (page.empty()) return;
        visit(page);
        // A short page is the last one. With pages of 100, 250 rows take three queries; 200 rows
        // also take three, the third finding nothing and ending the walk above.
        if (page.size() < pageRows) return;
    }
}

}  // namespace tovera
