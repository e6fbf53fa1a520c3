#include "main_runtime/storage/lot_local_rows.h"

#include <algorithm>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/text_set.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

ProtocolInt64 incorporatedSequence(SqliteConnection& db) {
    auto metadata = db.prepare("SELECT incorporated_sequence FROM main_metadata WHERE id=1");
    return ProtocolInt64::parse(metadata.step() ? metadata.text(0) : std::string());
}

}  // namespace

LotLocalRows::LotLocalRows(const StorageTransaction& transaction, const std::vector<std::string>& lotIds)
    : incorporated_(incorporatedSequence(transaction.connection())) {
    SqliteConnection& db = transaction.connection();
    lots_.reserve(lotIds.size());
    for (const std::string& id : lotIds) lots_[id];
    // Baselines and effects walk the ids and find each one's rows by its index, rather
    // than building a set of the ids first; an id named twice is walked once. An id that
    // is not UTF-8 is not walked: the set would hold it changed, as no lot read.
    const auto utf8 = [](const std::string& id) { return isValidUtf8(id); };
    const bool asGiven = lots_.size() == lotIds.size() && std::all_of(lotIds.begin(), lotIds.end(), utf8);
    std::vector<std::string> walked;
    if (!asGiven) {
        for (const auto& [id, lot] : lots_) {
            if (utf8(id)) walked.push_back(id);
        }
    }
    const std::string ids = textSet(asGiven ? lotIds : walked);

    // Each lot's baseline and projection (one of each at most) come on every row of its effects, or on one
    // row of their own when it has none; a bucket effect is the bucket part of one local effect (both keyed
    // by effect id).
    auto rows = db.prepare(
        "SELECT i.value,s.quantity,d.raw_json,e.delta,e.local_sequence,b.hold_delta,b.quarantine_delta "
        "FROM json_each(?) i LEFT JOIN stock_baselines s ON s.lot_id=i.value "
        "LEFT JOIN local_documents d ON d.kind='INVENTORY_LOT' AND d.id=i.value "
        "LEFT JOIN local_effects e ON e.lot_id=i.value LEFT JOIN local_bucket_effects b ON b.effect_id=e.effect_id");
    rows.bindText(1, ids);
    while (rows.step()) {
        Lot& lot = lots_.at(rows.text(0));
        if (!lot.baseline) lot.baseline = rows.optionalText(1);
        if (!lot.projection) lot.projection = rows.optionalText(2);
        // An effect's delta is never null: a null one is the row of a lot without effects.
        if (std::optional<std::string> delta = rows.optionalText(3)) {
            lot.effects.push_back({std::move(*delta), rows.text(4), rows.optionalText(5), rows.optionalText(6)});
        }
    }

    // No index leads from a lot to its source effects: they are read once against the set.
    auto sourceEffects = db.prepare(
        std::string("SELECT a.lot_id,a.physical_delta,a.hold_delta,a.after_sequence "
                    "FROM local_source_effect_applications a WHERE a.lot_id ") +
        kInTextSet +
        " AND NOT EXISTS "
        "(SELECT 1 FROM local_replica_rows r JOIN main_metadata m ON m.checkpoint_id=r.checkpoint_id "
        "WHERE m.id=1 AND r.kind='sync.incorporated_source_effects' "
        "AND json_extract(r.raw_json,'$.id')=a.effect_id "
        "AND json_extract(r.raw_json,'$.payload_hash')=a.payload_hash)");
    sourceEffects.bindText(1, ids);
    while (sourceEffects.step()) {
        lots_.at(sourceEffects.text(0))
            .sourceEffects.push_back({sourceEffects.text(1), sourceEffects.text(2), sourceEffects.text(3)});
    }
}

}  // namespace tovera
