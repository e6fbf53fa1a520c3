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
    // Effects at or below the boundary are already in the baseline.
    for (const LotLocalRows::Effect& effect : lot.effects) {
        if (ProtocolInt64::parse(effect.localSequence).compareTo(rows_->incorporated()) > 0) {
            sum += quantityUnits(effect.delta);
        }
    }
    for (const LotLocalRows::SourceEffect& source : lot.sourceEffects) sum += quantityUnits(source.physicalDelta);
    // Back through the parser, so a sum beyond the quantity's digits fails as a stored value would.
    return Quantity(Quantity::fromUnits(sum).toWire());
}

}  // namespace tovera
