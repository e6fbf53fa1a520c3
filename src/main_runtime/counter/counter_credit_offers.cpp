/*
 * Gathers what the payment step can offer for a counter order on credit, through insurance or with
 * points. The credit side starts from the stored credit snapshot, turns each order line into
 * insurance figures, then adds the order's saved insurance choice, the customer's account and the
 * insurers that can be chosen. The points side starts from the stored loyalty snapshot and limits
 * the offer by both the order and the balance. Each side gives none when its snapshot is absent,
 * so one can be offered without the other.
 */
#include "main_runtime/counter/counter_credit_offers.h"

#include <algorithm>

#include "main_runtime/counter/counter_payments.h"
#include "main_runtime/credit/credit_accounts.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/credit/insurance_capture.h"
#include "main_runtime/credit/insurance_figures.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/loyalty/loyalty_account.h"
#include "main_runtime/loyalty/loyalty_order.h"
#include "main_runtime/loyalty/loyalty_snapshot.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/write/main_clock.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/sales/counter_order_view.h"

namespace tovera {
namespace {

constexpr std::string_view kLogTag = "main_counter_backend";

// A missing or non-array `lines` member gives an empty list, so callers loop over the result
// without a check of their own.
std::vector<Json> orderLines(const CounterOrder& order) {
    const auto lines = order.order().find("lines");
    if (lines == order.order().end() || !lines->is_array()) return {};
    return std::vector<Json>(lines->begin(), lines->end());
}

// Builds one line's insurance figures from three sources: the values saved on the line, the
// figures looked up for its stock, and the catalogue's selling price.
InsuranceOrderLine insuranceLine(const Json& line, const SaleCatalogueSnapshot& snapshot,
                                 const PriceFiguresOf& figuresOf) {
    const std::string stockId = stringField(line, "branch_batch_stock_id");
    const PriceFigures figures = figuresOf(stockId);
    InsuranceOrderLine read;
    read.lineId = stringField(line, "id");
    read.name = stringField(line, "name");
    read.quantity = stringField(line, "sale_quantity");
    read.unitPrice = moneyUnitsField(line, "unit_price_snapshot");
    read.lineTotal = moneyUnitsField(line, "line_total");
    // Without a box price in the figures, the unit price saved on the line stands in for it.
    read.boxPrice = figures.boxPrice.value_or(read.unitPrice);
    // Prices saved on the line win over the looked-up figures as a whole. A member absent from the
    // saved object is not filled in from `figures`, so the two sources are not mixed within one
    // line.
    if (const Json* insurance = givenMember(line, "insurance_price"); insurance != nullptr && insurance->is_object()) {
        read.marketPrice = moneyUnitsWhenText(*insurance, "market_price");
        read.lastBatchPrice = moneyUnitsWhenText(*insurance, "last_batch_price");
        read.rule = textOrNone(*insurance, "rule");
    } else {
        read.marketPrice = figures.marketPrice;
        read.lastBatchPrice = figures.lastBatchPrice;
    }
    // The catalogue can throw here. The failure is logged and the line goes on without a newly set
    // own price, so one unpriced stock does not cost the order its whole credit offer.
    try {
        read.ownUnitPrice =
            snapshot.sellingPrice("BRANCH_PRICE", stockId, stringField(line, "packaging_unit_id")).units();
    } catch (const std::exception& error) {
        logFailure(kLogTag, error);
    }
    // A discount object without a text amount counts as 0; without such an object the field keeps
    // its initial value.
    if (const Json* discount = givenMember(line, "discount_snapshot"); discount != nullptr && discount->is_object()) {
        read.discount = moneyUnitsWhenText(*discount, "amount").value_or(0);
    }
    return read;
}

}  // namespace

std::optional<CreditContext> counterCreditContext(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot,
                                                  const CounterOrder& order,
                                                  const std::optional<std::string>& businessDate) {
    const MainStoreScope& scope = snapshot.scope();
    const std::optional<CreditSnapshot> credit = readCreditSnapshot(db, scope.branchId());
    if (!credit) return std::nullopt;

    const std::vector<Json> lines = orderLines(order);
    // One lookup is built from the snapshot's market prices and shared by the lines below.
    const PriceFiguresOf figures =
        insurancePriceFigures(scope.branchId(), credit->marketPrices(), scope.pharmacyId(), snapshot);
    CreditContext context;
    for (const Json& line : lines) context.lines.push_back(insuranceLine(line, snapshot, figures));

    const std::string orderId = order.orderId().value_or("");
    const std::optional<std::string> pricing = LocalDocuments(db).one("MAIN_ORDER_INSURANCE_PRICE", orderId);
    // An order without a saved pricing document passes none on, and the choice and the card are
    // both read from that same document.
    const std::optional<Json> document = pricing ? std::optional(syncObject(*pricing)) : std::nullopt;
    context.choice = insuranceOnOrder(document);
    context.card = insuranceCardOf(document);

    context.syncedTime = credit->syncedTime();
    // The snapshot's instant is turned into a Cairo day before it is compared, because business
    // dates are days. An instant of 23:00 UTC on the 1st is already the 2nd in Cairo.
    const std::string day = cairoDayOf(ProtocolInstant::parse(credit->asOf()));
    if (day != (businessDate ? businessDate : order.businessDate())) context.syncedDay = day;

    context.onAccount = creditPaymentMethod(*credit, "ON_ACCOUNT");
    context.insurance = creditPaymentMethod(*credit, "INSURANCE");
    // The account is looked up only for a named customer; a walk-in order leaves it unset even if
    // it carries a customer id.
    if (!order.walkIn() && order.customerId()) context.account = creditAccount(db, *credit, *order.customerId());
    std::copy_if(credit->companies().begin(), credit->companies().end(), std::back_inserter(context.companies),
                 [](const CreditCompany& company) { return company.active; });
    // Takes the raw order lines, not the converted `context.lines`.
    context.pricedCompany = pricedCompanyFor(db, orderId, lines);
    return context;
}

std::optional<PointsPay> counterPointsOffer(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot,
                                            const CounterOrder& order) {
    const std::optional<LoyaltySnapshot> loyalty = readLoyaltySnapshot(db, snapshot.scope().branchId());
    if (!loyalty) return std::nullopt;
    // Not const, so that it can be moved into the offer at the end.
    std::optional<PaymentMethodRef> method = pointsMethod(*loyalty);
    if (!method || order.walkIn() || !order.customerId()) return std::nullopt;
    const LoyaltyAccount account = loyaltyAccount(db, *loyalty, *order.customerId());
    if (!account.active) return std::nullopt;

    const LoyaltySnapshot::Settings& settings = loyalty->settings();
    // The room weighs the eligible lines against the money that earlier points captures of this
    // order already took, so a second points payment does not start from the full amount.
    const BigInteger room = pointsRoom(
        eligibleLines(0, [&](const std::string& stockId) { return snapshot.isMedicineStock(stockId); },
                      orderLines(order), settings.medicinesAllowed),
        pointsPaid(db, order.orderId().value_or("")));
    // A zero or negative available balance is worth 0, not a negative sum. The offer is still
    // returned then, with a `maxMoney` no higher than 0. With 120 points available at 5 units each
    // the points are worth 600; if the room is 450, `maxMoney` is 450.
    const BigInteger pointsMoney = account.available > 0 ? account.available * settings.pointValue : BigInteger(0);
    return PointsPay({.method = std::move(*method),
                      .customerName = order.customerName().value_or(""),
                      .balance = account.balance,
                      .available = account.available,
                      .minPoints = settings.minPoints,
                      .pointValue = settings.pointValue,
                      .maxMoney = std::min(room, pointsMoney),
                      .syncedAt = loyalty->asOf()});
}

}  // namespace tovera
