#include "main_runtime/sales/bucket_overlay.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/text_set.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

ProtocolInt64 incorporatedSequence(SqliteConnection& db) {
    auto statement = db.prepare("SELECT incorporated_sequence FROM main_metadata WHERE id=1");
    return ProtocolInt64::parse(statement.step() ? statement.text(0) : std::string());
}

BigInteger units(std::string_view text) { return Quantity(text).units(); }

}  // namespace

MainBucketOverlay::MainBucketOverlay(const StorageTransaction& transaction, const std::vector<std::string>& lotIds)
    : incorporated_(incorporatedSequence(transaction.connection())) {
    SqliteConnection& db = transaction.connection();
    for (const std::string& id : lotIds) lots_[id];
    const std::string ids = textSet(lotIds);

    auto applications = db.prepare(
        std::string("SELECT a.lot_id,a.hold_delta,a.after_sequence FROM local_source_effect_applications a "
                    "WHERE a.lot_id ") +
        kInTextSet +
        " AND NOT EXISTS "
        "(SELECT 1 FROM local_replica_rows r JOIN main_metadata m ON m.checkpoint_id=r.checkpoint_id "
        "WHERE m.id=1 AND r.kind='sync.incorporated_source_effects' "
        "AND json_extract(r.raw_json,'$.id')=a.effect_id "
        "AND json_extract(r.raw_json,'$.payload_hash')=a.payload_hash)");
    applications.bindText(1, ids);
    while (applications.step()) {
        lots_.at(applications.text(0)).applications.push_back({applications.text(1), applications.text(2)});
    }

    auto effects = db.prepare(
        std::string("SELECT e.lot_id,b.hold_delta,b.quarantine_delta,e.local_sequence FROM local_bucket_effects b "
                    "JOIN local_effects e ON e.effect_id=b.effect_id WHERE e.lot_id ") +
        kInTextSet);
    effects.bindText(1, ids);
    while (effects.step()) {
        lots_.at(effects.text(0)).effects.push_back({effects.text(1), effects.text(2), effects.text(3)});
    }
}

std::pair<Quantity, Quantity> MainBucketOverlay::of(const Json& baseRow, const Json& projectedRow,
                                                    const std::optional<ProtocolInt64>& throughSequence) const {
    const std::string lotId = stringField(baseRow, "id");
    requireUuidId(lotId);
    const LotRows& lot = lots_.at(lotId);
    bool pending = false;
    BigInteger hold = 0;
    BigInteger quarantine = 0;

    for (const Application& application : lot.applications) {
        if (throughSequence && ProtocolInt64::parse(application.afterSequence).compareTo(*throughSequence) >= 0) {
            continue;
        }
        pending = true;
        hold += units(application.holdDelta);
    }

    for (const Effect& effect : lot.effects) {
        const ProtocolInt64 sequence = ProtocolInt64::parse(effect.localSequence);
        if (sequence.compareTo(incorporated_) <= 0) continue;
        if (throughSequence && sequence.compareTo(*throughSequence) > 0) continue;
        pending = true;
        hold += units(effect.holdDelta);
        quarantine += units(effect.quarantineDelta);
    }

    const Json& start = pending ? baseRow : projectedRow;
    hold += units(stringField(start, "on_hold_projection"));
    quarantine += units(stringField(start, "quarantine_projection"));
    if (hold.sign() < 0 || quarantine.sign() < 0) {
        throw StateError("Pending bucket effects exceed their original baseline");
    }
    return {Quantity::fromUnits(hold), Quantity::fromUnits(quarantine)};
}

std::pair<Quantity, Quantity> MainBucketOverlay::buckets(const StorageTransaction& transaction, const Json& baseRow,
                                                         const Json& projectedRow,
                                                         const std::optional<ProtocolInt64>& throughSequence) {
    return MainBucketOverlay(transaction, {stringField(baseRow, "id")}).of(baseRow, projectedRow, throughSequence);
}

}  // namespace tovera
