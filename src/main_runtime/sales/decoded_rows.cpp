#include "main_runtime/sales/decoded_rows.h"

#include "main_runtime/sales/flat_rows.h"
#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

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
    auto rows = std::make_shared<std::vector<Json>>();
    std::vector<std::string> texts = read();
    rows->reserve(texts.size());
    for (const std::string& text : texts) rows->push_back(decodedRow(text));
    return held.kinds_.emplace(std::string(kind), std::move(rows)).first->second;
}

}  // namespace tovera
