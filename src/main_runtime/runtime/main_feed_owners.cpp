#include "main_runtime/runtime/main_feed_owners.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "main_runtime/call_center/order_echo.h"
#include "main_runtime/counts/count_command_owner.h"
#include "main_runtime/credit/customer_payments.h"
#include "main_runtime/reports/shift_count_feed_owner.h"
#include "main_runtime/sales/lot_price_feed_owner.h"
#include "main_runtime/sales/payment_command.h"
#include "main_runtime/supplier_returns/supplier_return_feed_owner.h"
#include "main_runtime/sync/feed_router.h"
#include "main_runtime/transfers/source_effect_feed_owner.h"
#include "main_runtime/waste/waste_feed_owner.h"
#include "main_runtime/write/business_day.h"

namespace tovera {
namespace {

template <typename Service>
FeedOwner ownedBy(const Service& service, void (Service::*apply)(const BranchChange&, const FeedTransaction&) const) {
    return [&service, apply](const BranchChange& change, const FeedTransaction& transaction) {
        (service.*apply)(change, transaction);
    };
}

// Every type at every version, versions outermost.
void addFamily(std::vector<FeedOwners::Entry>& entries, std::initializer_list<const char*> versions,
               std::initializer_list<const char*> types, const FeedOwner& owner) {
    for (const char* version : versions) {
        for (const char* type : types) entries.emplace_back(std::string(type) + "/" + version, owner);
    }
}

}  // namespace

FeedOwners mainFeedOwners(const MainFeedOwnerServices& services) {
    const MainFeedRouter& router = services.router;
    const FeedOwner business = ownedBy(router, &MainFeedRouter::businessFeed);
    const FeedOwner command = ownedBy(router, &MainFeedRouter::commandFeed);
    const FeedOwner inventory = ownedBy(router, &MainFeedRouter::inventoryFeed);
    std::vector<FeedOwners::Entry> entries{
        {"BRANCH_PAYMENT_CONFIGURATION/1", ownedBy(services.paymentCommands, &PaymentCommandOwner::applyFeed)},
        {"BRANCH_DAY_CONTROL/1", ownedBy(services.businessDay, &MainBusinessDay::applyFeed)},
        {"STOCK_COUNT/1", ownedBy(services.businessDay, &MainBusinessDay::applyCountFeed)},
        {"BUSINESS_DAY_OPENING/1", ownedBy(services.businessDay, &MainBusinessDay::applyOpeningFeed)},
        {"MAIN_COMMAND_APPLICATION/1", command},
        {"TERMINAL_APPLY_OPERATION/1", command},
        {"STOCK_MOVEMENT/1", inventory},
        {"STOCK_TRANSFER/1", command},
        {"SOURCE_TRANSFER_EFFECT/2", ownedBy(services.sourceEffects, &MainSourceEffectFeedOwner::apply)},
        {"BATCH_RECALL/1", command},
        {"BATCH_RECALL_REQUEST/1", command},
        {"BATCH_RECALL_LINE/1", command},
        {"RETAIL_EXPIRY_EPISODE/1", command},
        {"EXPIRY_WRITE_OFF/1", command},
        {"SUPPLIER_RETURN/1", command},
        {"SUPPLIER_RETURN_LINE/1", command},
        {"SUPPLIER_RETURN_REQUEST_RESULT/1", command},
        {"INVENTORY_LOT/1", inventory},
        {"BRANCH_BATCH_STOCK/1", inventory},
        {"LOT_PRICE_CHANGE/1", ownedBy(services.lotPrices, &LotPriceFeedOwner::applyFeed)},
        {"LOT_DISCOUNT_CHANGE/1", ownedBy(services.lotDiscounts, &LotDiscountFeedOwner::applyFeed)},
        {"POS_ORDER/2", business},
        {"CUSTOMER_PAYMENT/1", ownedBy(services.customerPayments, &CustomerPaymentFeedOwner::applyFeed)},
        {"STOCK_COUNT_ALLOCATION/1", ownedBy(services.countCommands, &CountCommandOwner::applyInventoryFeed)},
        {"WASTE_OPERATION/1", ownedBy(services.wasteFeeds, &MainWasteFeedOwner::apply)},
        {"WASTE_CANCELLATION/1", ownedBy(services.wasteFeeds, &MainWasteFeedOwner::apply)},
        {"MAIN_SUPPLIER_RETURN/1", ownedBy(services.supplierReturnFeeds, &MainSupplierReturnFeedOwner::apply)},
        {"CALL_CENTER_ORDER_REQUEST/1", ownedBy(services.callCenterOrders, &CallCenterOrderEcho::applyFeed)},
        {"MAIN_SHIFT_COUNT/1", ownedBy(services.shiftCounts, &MainShiftCountFeedOwner::apply)},
    };
    addFamily(entries, {"2", "3", "4", "5", "6"},
              {"MAIN_RECEIPT_EVENT", "PURCHASE_RECEIPT", "PURCHASE_RECEIPT_LINE", "MANUFACTURING_BATCH",
               "BRANCH_BATCH_STOCK", "INVENTORY_LOT", "STOCK_MOVEMENT", "BATCH_RECALL", "BATCH_RECALL_LINE",
               "PURCHASE_ORDER", "PURCHASE_ORDER_LINE"},
              business);
    addFamily(entries, {"2"},
              {"SALE_RETURNS", "RETURN_LINES", "RETURN_ALLOCATIONS", "REFUNDS", "POS_ORDER", "BRANCH_BATCH_STOCK",
               "INVENTORY_LOT", "STOCK_MOVEMENT", "BATCH_RECALL", "BATCH_RECALL_LINE"},
              business);
    addFamily(entries, {"2", "3"},
              {"TRANSFER_RECEIPT", "TRANSFER_RECEIPT_LINE", "STOCK_TRANSFER", "BRANCH_BATCH_STOCK", "INVENTORY_LOT",
               "STOCK_MOVEMENT", "BATCH_RECALL", "BATCH_RECALL_LINE"},
              business);
    return FeedOwners(std::move(entries));
}

}  // namespace tovera
