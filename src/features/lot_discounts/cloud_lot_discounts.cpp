/*
 * Passes a signed-in user's lot-discount calls on to the cloud client, adding the stored login to
 * each. Searching and setting hand back the client's own task, while the question about medicines
 * awaits the loyalty settings and reduces them to one yes or no.
 */
#include "features/lot_discounts/cloud_lot_discounts.h"

#include "protocol/sales/loyalty_records.h"
#include "transport/human_cloud_client.h"

namespace tovera {

CloudLotDiscounts::CloudLotDiscounts(HumanCloudClient& client, HumanLoginResponse login)
    : client_(&client), login_(std::move(login)) {}

QCoro::Task<std::vector<Json>> CloudLotDiscounts::search(std::string branchId, LotDiscountSearch search) const {
    // The three texts travel together in the client's search type; the discounted flag and the
    // stock go beside it as separate arguments.
    LotSearch texts{std::move(search.query), std::move(search.code), std::move(search.batch)};
    return client_->lotDiscounts(login_, std::move(branchId), std::move(texts), search.discounted,
                                 std::move(search.stock));
}

QCoro::Task<void> CloudLotDiscounts::set(std::string stockId, std::string requestId,
                                         std::optional<std::string> expectedPercent,
                                         std::optional<std::string> percent) const {
    return client_->setLotDiscount(login_, std::move(stockId), std::move(requestId), std::move(expectedPercent),
                                   std::move(percent));
}

QCoro::Task<bool> CloudLotDiscounts::medicinesDiscounted() const {
    QCoro::Task<LoyaltySettings> reading = client_->loyaltySettings(login_);
    const LoyaltySettings settings = co_await std::move(reading);
    co_return settings.medicinesAllowed();
}

}  // namespace tovera
