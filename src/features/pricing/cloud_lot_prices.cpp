/*
 * Forwards each lot-price call to the cloud client, adding the login held since construction.
 */
#include "features/pricing/cloud_lot_prices.h"

#include "transport/human_cloud_client.h"

namespace tovera {

CloudLotPrices::CloudLotPrices(HumanCloudClient& client, HumanLoginResponse login)
    : client_(&client), login_(std::move(login)) {}

// Not a coroutine itself: the client's task is handed back as it is, so a failure in it reaches
// whoever awaits it, with nothing caught or reworded here.
QCoro::Task<std::vector<Json>> CloudLotPrices::search(std::string branchId, LotSearch search) const {
    return client_->lotPrices(login_, std::move(branchId), std::move(search));
}

QCoro::Task<void> CloudLotPrices::change(std::string lotId, std::string requestId,
                                         std::optional<std::string> expectedPrice, std::string newPrice,
                                         std::optional<std::string> reason) const {
    return client_->changeLotPrice(login_, std::move(lotId), std::move(requestId), std::move(expectedPrice),
                                   std::move(newPrice), std::move(reason));
}

}  // namespace tovera
