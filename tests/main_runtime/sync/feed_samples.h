#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/call_center/order_echo.h"
#include "main_runtime/counts/count_command_owner.h"
#include "main_runtime/credit/customer_payments.h"
#include "main_runtime/reports/shift_count_feed_owner.h"
#include "main_runtime/runtime/main_feed_owners.h"
#include "main_runtime/sales/lot_price_feed_owner.h"
#include "main_runtime/sales/payment_command.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/supplier_returns/supplier_return_feed_owner.h"
#include "main_runtime/sync/feed_router.h"
#include "main_runtime/transfers/source_effect_feed_owner.h"
#include "main_runtime/waste/waste_feed_owner.h"
#include "main_runtime/write/business_day.h"
#include "protocol/core/json.h"
#include "protocol/sync/branch_change.h"
#include "support/sample_ids.h"

// Changes of the branch feed of the seeded Main, for the feed tests, the
// crash child and the benchmark.
namespace tovera::test {

// The change at a revision is counted by it: its id, and its entity unless told.
std::string changeIdAt(std::int64_t revision);
std::string entityIdAt(std::int64_t revision);

// One change of the seeded branch at `revision`, correlated with its own entity unless told.
Json feedChange(std::int64_t revision, const std::string& entityType, const std::string& version, Json payload,
                std::optional<std::string> correlation = std::nullopt);
// A back-office lot price change of the central stock at `revision`.
Json lotPriceFeedChange(std::int64_t revision, const std::string& newPrice = "12.5000");
// The page after `since`, as the service sends it.
std::string feedPageText(const std::vector<Json>& changes);
BranchFeedPage feedPage(std::int64_t since, const std::vector<Json>& changes,
                        const std::string& branch = sample::kBranchId);
// `count` lot price changes after `since`, as one page.
BranchFeedPage lotPricePage(std::int64_t since, std::int64_t count);

// The services behind the Main's owner table over one storage; the router's
// document owners are the test's. Payment commands are never acknowledged here.
struct MainFeedServices {
    MainFeedServices(MainStorage& storage, const MainClock& clock, MainFeedRouteOwners routes = {})
        : paymentCommands(storage, clock, unacknowledged), day(storage), counts(storage, unreadCount, unreported, newId, clock),
          prices(storage, clock), discounts(storage),
          customerPayments(storage.scope()), router(std::move(routes)), sourceEffects(storage),
          waste(storage), supplierReturns(storage), callCenterOrders(storage.scope()), shiftCounts(storage) {}

    FeedOwners owners() const {
        return mainFeedOwners(
            {paymentCommands, day, counts, router, sourceEffects, prices, discounts, customerPayments, waste,
             supplierReturns, callCenterOrders, shiftCounts});
    }

    static QCoro::Task<Json> unacknowledged(std::string, std::string) {
        throw StateError("Payment commands are not acknowledged in feed tests");
    }
    static QCoro::Task<StockCountReadback> unreadCount(std::string) {
        throw StateError("Counts are not read in feed tests");
    }
    static QCoro::Task<MainCommandFailureResult> unreported(MainCommandFailureRequest) {
        throw StateError("Count commands are not reported in feed tests");
    }

    PaymentCommandOwner paymentCommands;
    MainBusinessDay day;
    CountCommandOwner counts;
    LotPriceFeedOwner prices;
    LotDiscountFeedOwner discounts;
    CustomerPaymentFeedOwner customerPayments;
    MainFeedRouter router;
    MainSourceEffectFeedOwner sourceEffects;
    MainWasteFeedOwner waste;
    MainSupplierReturnFeedOwner supplierReturns;
    CallCenterOrderEcho callCenterOrders;
    MainShiftCountFeedOwner shiftCounts;
};

}  // namespace tovera::test
