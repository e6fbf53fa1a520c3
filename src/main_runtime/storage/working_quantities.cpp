#include "main_runtime/storage/working_quantities.h"

namespace tovera {
namespace {

BigInteger quantityUnits(const std::string& text) {
    return ExactDecimal::parseUnits(text, Quantity::kScale, Quantity::kDigits);
}

}  // namespace

WorkingQuantities::WorkingQuantities(const StorageTransaction& transaction, const std::vector<std::string>& lotIds)
    : rows_(std::make_shared<const LotLocalRows>(transaction, lotIds)) {}

Quantity WorkingQuantities::of(const std::string& lotId) const { return of(rows_->of(lotId)); }

Quantity WorkingQuantities::of(const LotLocalRows::Lot& lot) const {
    BigInteger sum = lot.baseline ? quantityUnits(*lot.baseline) : BigInteger(0);
    bool added = false;
    // Effects at or below the boundary are already in the baseline.
    for (const LotLocalRows::Effect& effect : lot.effects) {
        if (ProtocolInt64::parse(effect.localSequence).compareTo(rows_->incorporated()) > 0) {
            sum += quantityUnits(effect.delta);
            added = true;
        }
    }
    for (const LotLocalRows::SourceEffect& source : lot.sourceEffects) {
        sum += quantityUnits(source.physicalDelta);
        added = true;
    }
    // A baseline alone was read within the quantity's digits already. A sum goes back through the
    // parser, so that one beyond them fails as a stored value would.
    if (!added) return Quantity::fromUnits(std::move(sum));
    return Quantity(Quantity::fromUnits(sum).toWire());
}

}  // namespace tovera
