#pragma once

#include "main_runtime/sync/feed_owners.h"

namespace tovera {

class CallCenterOrderEcho;
class CountCommandOwner;
class CustomerPaymentFeedOwner;
class LotDiscountFeedOwner;
class LotPriceFeedOwner;
class MainBusinessDay;
class MainFeedRouter;
class MainShiftCountFeedOwner;
class MainSourceEffectFeedOwner;
class MainSupplierReturnFeedOwner;
class MainWasteFeedOwner;
class PaymentCommandOwner;

// The services whose operations own feed keys; each outlives the table and
// is safe to call on the storage's worker.
struct MainFeedOwnerServices {
    const PaymentCommandOwner& paymentCommands;
    const MainBusinessDay& businessDay;
    const CountCommandOwner& countCommands;
    const MainFeedRouter& router;
    const MainSourceEffectFeedOwner& sourceEffects;
    const LotPriceFeedOwner& lotPrices;
    const LotDiscountFeedOwner& lotDiscounts;
    const CustomerPaymentFeedOwner& customerPayments;
    const MainWasteFeedOwner& wasteFeeds;
    const MainSupplierReturnFeedOwner& supplierReturnFeeds;
    const CallCenterOrderEcho& callCenterOrders;
    const MainShiftCountFeedOwner& shiftCounts;
};

// The Main's table: the explicit keys in their order, then the generated
// families of the business route.
FeedOwners mainFeedOwners(const MainFeedOwnerServices& services);

}  // namespace tovera
