/*
 * Notes the highest rowid and the connection's write count for two effect tables, then compares
 * both again later to tell which lots moved. The write counts belong to the connection, so a mark
 * has to be checked on the one it was taken from.
 */
#include "main_runtime/counter/stock_effect_mark.h"

namespace tovera {
namespace {

constexpr const char* kEffects = "local_effects";
constexpr const char* kBucketEffects = "local_bucket_effects";

std::int64_t lastRow(SqliteConnection& db, const std::string& table) {
    // An empty table gives 0, so a later search past the mark starts at its first row.
    auto last = db.prepare("SELECT coalesce(max(rowid),0) FROM " + table);
    last.step();
    return last.int64(0);
}

// The lots of the rows past `last`, or none when they are not every row written since.
bool addLotsPast(SqliteConnection& db, const std::string& query, std::int64_t last, std::uint64_t writes,
                 std::set<std::string>& lots) {
    auto rows = db.prepare(query);
    rows.bindInt64(1, last);
    std::uint64_t added = 0;
    while (rows.step()) {
        lots.insert(rows.text(0));
        ++added;
    }
    // With 3 writes since the mark but 2 rows past it, one write left no new row, and the lots
    // gathered may be incomplete.
    return added == writes;
}

}  // namespace

StockEffectMark StockEffectMark::of(SqliteConnection& db) {
    StockEffectMark mark;
    mark.lastEffect_ = lastRow(db, kEffects);
    mark.lastBucketEffect_ = lastRow(db, kBucketEffects);
    mark.effectWrites_ = db.rowWrites(kEffects);
    mark.bucketEffectWrites_ = db.rowWrites(kBucketEffects);
    return mark;
}

std::optional<std::set<std::string>> StockEffectMark::lotsMovedSince(SqliteConnection& db) const {
    std::set<std::string> lots;
    if (!addLotsPast(db, "SELECT lot_id FROM local_effects WHERE rowid>?", lastEffect_,
                     db.rowWrites(kEffects) - effectWrites_, lots) ||
        !addLotsPast(db,
                     "SELECT e.lot_id FROM local_bucket_effects b JOIN local_effects e ON e.effect_id=b.effect_id "
                     "WHERE b.rowid>?",
                     lastBucketEffect_, db.rowWrites(kBucketEffects) - bucketEffectWrites_, lots)) {
        return std::nullopt;
    }
    return lots;
}

}  // namespace tovera
