#include "main_runtime/storage/working_quantities.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/text_set.h"

namespace tovera {
namespace {

BigInteger quantityUnits(const std::string& text) {
    return ExactDecimal::parseUnits(text, Quantity::kScale, Quantity::kDigits);
}

ProtocolInt64 incorporatedSequence(SqliteConnection& db) {
    auto metadata = db.prepare("SELECT incorporated_sequence FROM main_metadata WHERE id=1");
    return ProtocolInt64::parse(metadata.step() ? metadata.text(0) : std::string());
}

}  // namespace

WorkingQuantities::WorkingQuantities(const StorageTransaction& transaction, const std::vector<std::string>& lotIds)
    : boundary_(incorporatedSequence(transaction.connection())) {
    SqliteConnection& db = transaction.connection();
    for (const std::string& id : lotIds) lots_[id];
    const std::string ids = textSet(lotIds);

    auto baselines = db.prepare(std::string("SELECT lot_id,quantity FROM stock_baselines WHERE lot_id ") + kInTextSet);
    baselines.bindText(1, ids);
    while (baselines.step()) lots_.at(baselines.text(0)).baseline = baselines.text(1);

    auto effects =
        db.prepare(std::string("SELECT lot_id,delta,local_sequence FROM local_effects WHERE lot_id ") + kInTextSet);
    effects.bindText(1, ids);
    while (effects.step()) lots_.at(effects.text(0)).effects.emplace_back(effects.text(1), effects.text(2));

    auto sourceEffects = db.prepare(
        std::string("SELECT a.lot_id,a.physical_delta FROM local_source_effect_applications a WHERE a.lot_id ") +
        kInTextSet +
        " AND NOT EXISTS "
        "(SELECT 1 FROM local_replica_rows r JOIN main_metadata m ON m.checkpoint_id=r.checkpoint_id "
        "WHERE m.id=1 AND r.kind='sync.incorporated_source_effects' "
        "AND json_extract(r.raw_json,'$.id')=a.effect_id "
        "AND json_extract(r.raw_json,'$.payload_hash')=a.payload_hash)");
    sourceEffects.bindText(1, ids);
    while (sourceEffects.step()) lots_.at(sourceEffects.text(0)).sourceDeltas.push_back(sourceEffects.text(1));
}

Quantity WorkingQuantities::of(const std::string& lotId) const {
    const LotRows& lot = lots_.at(lotId);
    BigInteger sum = lot.baseline ? quantityUnits(*lot.baseline) : BigInteger(0);
    // Effects at or below the boundary are already in the baseline.
    for (const auto& [delta, sequence] : lot.effects) {
        if (ProtocolInt64::parse(sequence).compareTo(boundary_) > 0) sum += quantityUnits(delta);
    }
    for (const std::string& delta : lot.sourceDeltas) sum += quantityUnits(delta);
    // Back through the parser, so a sum beyond the quantity's digits fails as a stored value would.
    return Quantity(Quantity::fromUnits(sum).toWire());
}

}  // namespace tovera
