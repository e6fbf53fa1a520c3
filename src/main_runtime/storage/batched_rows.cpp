/*
 * Turns single rows into multi-row statements. Rows are kept as one flat list of values, which
 * `add` extends and `flush` cuts back into tuples by the column count. The number of values held
 * thus decides when a batch is full and how many tuples its statement gets.
 */
#include "main_runtime/storage/batched_rows.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tovera {
namespace {

std::string placeholderTuple(std::size_t columns) {
    std::string tuple = "(";
    for (std::size_t n = 0; n < columns; ++n) tuple += n == 0 ? "?" : ",?";
    return tuple + ")";
}

}  // namespace

std::string valueTuples(std::string_view tuple, std::size_t rows) {
    std::string tuples;
    tuples.reserve(rows * (tuple.size() + 1));
    for (std::size_t n = 0; n < rows; ++n) {
        if (n > 0) tuples += ',';
        tuples += tuple;
    }
    return tuples;
}

// `columns` must lie between 1 and the parameter limit, as it divides that limit: 10 columns allow
// 999 / 10 = 99 rows, even if 500 are asked for.
BatchedRows::BatchedRows(SqliteConnection& db, std::string head, std::size_t columns, std::size_t batchRows,
                         std::string tail)
    : db_(db),
      head_(std::move(head)),
      tail_(std::move(tail)),
      columns_(columns),
      batchRows_(std::clamp<std::size_t>(batchRows, 1, kStatementParameters / columns)),
      tuple_(placeholderTuple(columns)) {
    held_.reserve(columns_ * batchRows_);
}

void BatchedRows::add(std::vector<Value> row) {
    if (row.size() != columns_) throw std::logic_error("Batched row with another number of columns");
    for (Value& value : row) held_.push_back(std::move(value));
    if (held_.size() == columns_ * batchRows_) flush();
}

void BatchedRows::flush() {
    if (held_.empty()) return;
    // Taken first: a failed statement leaves nothing to be written twice.
    const std::vector<Value> rows = std::exchange(held_, {});
    held_.reserve(columns_ * batchRows_);
    // Prepared anew for the rows held, since a last batch may be short: 4 values in 2 columns give
    // (?,?),(?,?).
    auto statement = db_.prepare(head_ + " VALUES " + valueTuples(tuple_, rows.size() / columns_) + " " + tail_);
    int index = 0;
    for (const Value& value : rows) {
        ++index;
        if (const auto* text = std::get_if<std::string>(&value)) {
            statement.bindText(index, *text);
        } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
            statement.bindInt64(index, *number);
        } else {
            statement.bindNull(index);
        }
    }
    statement.run();
    // Read right after the run, before another statement can replace the count.
    changed_ += db_.changes();
}

BatchedRows::Value BatchedRows::optional(const std::optional<std::string>& text) {
    return text ? Value(*text) : Value();
}

}  // namespace tovera
