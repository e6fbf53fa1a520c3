#include "main_runtime/sales/bucket_overlay.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

ProtocolInt64 incorporatedSequence(SqliteConnection& db) {
    auto statement = db.prepare("SELECT incorporated_sequence FROM main_metadata WHERE id=1");
    return ProtocolInt64::parse(statement.step() ? statement.text(0) : std::string());
}

BigInteger units(std::string_view text) { return Quantity(text).units(); }

}  // namespace

std::pair<Quantity, Quantity> MainBucketOverlay::buckets(const StorageTransaction& transaction, const Json& baseRow,
                                                         const Json& projectedRow,
                                                         const std::optional<ProtocolInt64>& throughSequence) {
    SqliteConnection& db = transaction.connection();
    const std::string lotId = stringField(baseRow, "id");
    requireUuidId(lotId);
    bool pending = false;
    BigInteger hold = 0;
    BigInteger quarantine = 0;

    auto applications = db.prepare(
        "SELECT a.hold_delta,a.after_sequence FROM local_source_effect_applications a WHERE a.lot_id=? AND NOT EXISTS "
        "(SELECT 1 FROM local_replica_rows r JOIN main_metadata m ON m.checkpoint_id=r.checkpoint_id "
        "WHERE m.id=1 AND r.kind='sync.incorporated_source_effects' "
        "AND json_extract(r.raw_json,'$.id')=a.effect_id "
        "AND json_extract(r.raw_json,'$.payload_hash')=a.payload_hash)");
    applications.bindText(1, lotId);
    while (applications.step()) {
        if (throughSequence && ProtocolInt64::parse(applications.text(1)).compareTo(*throughSequence) >= 0) continue;
        pending = true;
        hold += units(applications.text(0));
    }

    const ProtocolInt64 incorporated = incorporatedSequence(db);
    auto effects = db.prepare(
        "SELECT b.hold_delta,b.quarantine_delta,e.local_sequence FROM local_bucket_effects b "
        "JOIN local_effects e ON e.effect_id=b.effect_id WHERE e.lot_id=?");
    effects.bindText(1, lotId);
    while (effects.step()) {
        const ProtocolInt64 sequence = ProtocolInt64::parse(effects.text(2));
        if (sequence.compareTo(incorporated) <= 0) continue;
        if (throughSequence && sequence.compareTo(*throughSequence) > 0) continue;
        pending = true;
        hold += units(effects.text(0));
        quarantine += units(effects.text(1));
    }

    const Json& start = pending ? baseRow : projectedRow;
    hold += units(stringField(start, "on_hold_projection"));
    quarantine += units(stringField(start, "quarantine_projection"));
    if (hold.sign() < 0 || quarantine.sign() < 0) {
        throw StateError("Pending bucket effects exceed their original baseline");
    }
    return {Quantity::fromUnits(hold), Quantity::fromUnits(quarantine)};
}

}  // namespace tovera
