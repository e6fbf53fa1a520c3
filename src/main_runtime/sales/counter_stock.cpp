/*
 * Sums up what the counter can sell of each stock record. offer tests the price first and only
 * then asks figures, which computes a stock's lots once through available and keeps the result.
 * The lots and their states are read on first need and shared by all later stocks of the same
 * object.
 */
#include "main_runtime/sales/counter_stock.h"

#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {

std::optional<StockOffer> CounterStock::offer(const Json& stockRecord, bool initialized) {
    if (!offers(stockRecord, initialized)) return std::nullopt;
    return figures(uuidField(stockRecord, "id"));
}

// A price of zero still counts as an offer; a missing or negative one does not.
bool CounterStock::offers(const Json& stockRecord, bool initialized) {
    const std::optional<std::string> price = nullableString(stockRecord, "box_selling_price");
    return initialized && price && Money(*price).units().sign() >= 0;
}

const StockOffer& CounterStock::figures(const std::string& stockId) {
    auto filed = offers_.find(stockId);
    if (filed == offers_.end()) filed = offers_.emplace(stockId, available(stockId)).first;
    return filed->second;
}

std::vector<FefoLot> CounterStock::lots(const std::string& stockId) {
    if (!states_) read();
    if (stored_) return saleLots_.loadFrom(*stored_, *states_, stockId);
    return saleLots_.loadFrom(*rows_, *states_, stockId);
}

// Stored lots are tried only when the object is limited to certain stocks; without them the sale
// rows are read. states_ is set on both paths, and lots uses it to tell that reading is done.
void CounterStock::read() {
    if (only_) stored_ = storedStockLots(transaction_, *only_);
    if (stored_) {
        states_.emplace(transaction_, stored_->lots.lotIds());
        return;
    }
    SaleLotRows rows = only_ ? saleLots_.rows(transaction_, *only_) : MainSaleLots::rows(transaction_);
    // The lot ids must be taken before the rows are moved away.
    states_.emplace(transaction_, rows.lotIds(only_));
    rows_ = std::move(rows);
}

StockOffer CounterStock::available(const std::string& stockId) {
    StockOffer offer{0, std::nullopt, std::nullopt, {}, std::nullopt};
    // Lot ids and the latest receipt cover every lot, even those the checks below leave out of the
    // quantity.
    for (const FefoLot& lot : lots(stockId)) {
        offer.lotIds.push_back(lot.lotId());
        if (!offer.latestReceipt || lot.receivedAt().compareTo(*offer.latestReceipt) > 0) {
            offer.latestReceipt = lot.receivedAt();
        }
        if (!lot.sellable()) continue;
        const std::optional<std::string> until = lot.sellsUntil(day_);
        // A lot whose limit equals day_ is already excluded; one without a limit stays in.
        if (until && compareUtf16(*until, day_) <= 0) continue;
        const BigInteger free = lot.available().units();
        offer.available += free;
        // Only a lot with free stock can become the first to sell, so a used-up lot never sets the
        // expiry shown.
        if (free.sign() > 0 && (!offer.first || Fefo::sellOrder(lot, *offer.first) < 0)) {
            offer.first = lot;
            offer.firstExpiry = until;
        }
    }
    return offer;
}

}  // namespace tovera
