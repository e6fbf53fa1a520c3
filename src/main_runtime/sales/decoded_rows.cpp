#include "main_runtime/sales/decoded_rows.h"

#include <QtConcurrent/QtConcurrent>

#include <algorithm>
#include <exception>

#include "main_runtime/sales/flat_rows.h"
#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {
namespace {

// Rows decoded in one go on a pooled thread: a kind of tens of thousands is
// decoded in parts side by side while the database worker waits.
constexpr std::size_t kRowsPerPart = 4096;

std::vector<Json> decodedTexts(const std::vector<std::string>& texts) {
    std::vector<Json> rows(texts.size());
    std::vector<std::size_t> starts;
    for (std::size_t start = 0; start < texts.size(); start += kRowsPerPart) starts.push_back(start);
    // The first failure in the rows' order, as decoding them one by one would meet it.
    std::vector<std::exception_ptr> failures(starts.size());
    const auto decodePart = [&](const std::size_t& start) {
        try {
            const std::size_t end = std::min(texts.size(), start + kRowsPerPart);
            for (std::size_t at = start; at < end; ++at) rows[at] = decodedRow(texts[at]);
        } catch (...) {
            failures[start / kRowsPerPart] = std::current_exception();
        }
    };
    if (starts.size() <= 1) {
        for (const std::size_t& start : starts) decodePart(start);
    } else {
        QtConcurrent::blockingMap(starts, decodePart);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
    return rows;
}

}  // namespace

DecodedRows& DecodedRows::current(SqliteConnection& db) {
    DecodedRows& held = db.attached<DecodedRows>();
    InstalledRowsStamp stamp = InstalledRowsStamp::of(db);
    if (held.stamp_ != stamp) {
        held.kinds_.clear();
        held.values_.clear();
        held.stamp_ = std::move(stamp);
    }
    return held;
}

std::shared_ptr<const void> DecodedRows::heldValue(SqliteConnection& db, std::string_view name,
                                                   const std::function<std::shared_ptr<const void>()>& make) {
    DecodedRows& held = current(db);
    if (const auto found = held.values_.find(name); found != held.values_.end()) return found->second;
    std::shared_ptr<const void> value = make();
    return held.values_.emplace(std::string(name), std::move(value)).first->second;
}

DecodedRows::Rows DecodedRows::of(SqliteConnection& db, std::string_view kind, const Read& read) {
    DecodedRows& held = current(db);
    if (const auto found = held.kinds_.find(kind); found != held.kinds_.end()) return found->second;
    auto rows = std::make_shared<const std::vector<Json>>(decodedTexts(read()));
    return held.kinds_.emplace(std::string(kind), std::move(rows)).first->second;
}

}  // namespace tovera
