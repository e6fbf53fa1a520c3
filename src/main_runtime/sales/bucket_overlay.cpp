/*
 * Sums a lot's pending local deltas in whole units and adds them to the base row, or takes the
 * projected row when no delta counts. Callers holding Json rows have their lot's local rows looked
 * up by id first, then go through the same calculation.
 */
#include "main_runtime/sales/bucket_overlay.h"

#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

BigInteger units(std::string_view text) { return Quantity(text).units(); }

}  // namespace

MainBucketOverlay::MainBucketOverlay(const StorageTransaction& transaction, const std::vector<std::string>& lotIds)
    : rows_(std::make_shared<const LotLocalRows>(transaction, lotIds)) {}

std::pair<Quantity, Quantity> MainBucketOverlay::of(const Json& baseRow, const Json& projectedRow,
                                                    const std::optional<ProtocolInt64>& throughSequence) const {
    const std::string lotId = stringField(baseRow, "id");
    requireUuidId(lotId);
    return of(rows_->of(lotId), LotRow::of(baseRow), LotRow::of(projectedRow), throughSequence);
}

std::pair<Quantity, Quantity> MainBucketOverlay::of(const LotLocalRows::Lot& lot, const LotRow& baseRow,
                                                    const LotRow& projectedRow,
                                                    const std::optional<ProtocolInt64>& throughSequence) const {
    bool pending = false;
    BigInteger hold = 0;
    BigInteger quarantine = 0;

    for (const LotLocalRows::SourceEffect& application : lot.sourceEffects) {
        // A source effect lies after its sequence, so the bound is exclusive here: with a bound of
        // 5, an afterSequence of 4 counts and one of 5 does not.
        if (throughSequence && ProtocolInt64::parse(application.afterSequence).compareTo(*throughSequence) >= 0) {
            continue;
        }
        pending = true;
        hold += units(application.holdDelta);
    }

    for (const LotLocalRows::Effect& effect : lot.effects) {
        if (!effect.holdDelta) continue;
        const ProtocolInt64 sequence = ProtocolInt64::parse(effect.localSequence);
        // The checkpoint already holds effects up to its incorporated sequence. With 10
        // incorporated and a bound of 12, only 11 and 12 are added.
        if (sequence.compareTo(rows_->incorporated()) <= 0) continue;
        if (throughSequence && sequence.compareTo(*throughSequence) > 0) continue;
        pending = true;
        hold += units(*effect.holdDelta);
        quarantine += units(*effect.quarantineDelta);
    }

    // The flag decides, not the sum: deltas of +3 and -3 still start from the base row.
    const LotRow& start = pending ? baseRow : projectedRow;
    hold += units(start.text(LotRow::Member::onHold));
    quarantine += units(start.text(LotRow::Member::quarantine));
    // Only the final totals are tested, so a negative delta is fine while the start covers it: 5
    // held with -3 gives 2, but 2 held with -3 fails.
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
