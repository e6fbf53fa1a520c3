#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "main_runtime/sales/commercial_order.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/sales/tax_engine.h"
#include "main_runtime/sales/tax_snapshot.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sales/delivery_fee.h"

namespace tovera {

// One priced order line with what it was priced from.
class QuotedSaleLine {
public:
    QuotedSaleLine(Json object, std::string scopeKey, TaxLineResult result, ResolvedTaxRules rules,
                   TaxSnapshot snapshot);

    // The line as written, before its text is read back.
    const Json& object() const noexcept { return object_; }
    const TaxSnapshot& snapshot() const noexcept { return snapshot_; }
    const std::string& scopeKey() const noexcept { return scopeKey_; }
    const TaxLineResult& result() const noexcept { return result_; }
    const ResolvedTaxRules& rules() const noexcept { return rules_; }
    // Its text read back; the order takes the object, which reads back as itself.
    Json toJson() const;
    // The object handed over to the one order written from the line, which
    // keeps the rest of it for the order's checks.
    Json takeObject() && { return std::move(object_); }

private:
    // The order takes the object and its tax snapshot, as read when the line
    // was made, as they are.
    Json object_;
    std::string scopeKey_;
    TaxLineResult result_;
    ResolvedTaxRules rules_;
    TaxSnapshot snapshot_;
};

// A part of a line's quoted discount (the lot's, the customer's) as its share
// of the net discount, in proportion to its share of the quoted one.
BigInteger netDiscountShare(const BigInteger& part, const BigInteger& quoted, const BigInteger& net);

// What the counter asks to sell on one line.
struct SaleLineRequest {
    std::string id;
    std::string discount;  // the line's whole discount, money text
    std::string saleQuantity;
    std::string stockId;
    std::string packagingUnitId;
    std::optional<std::string> customerDiscount;  // the customer's part of the discount
    std::optional<Json> insurancePrice;
    std::optional<std::string> lotDiscount;  // the lot discount's part, money text
    std::optional<std::string> lotPercent;
};

// What the counter asks of the order around its lines.
struct SaleOrderRequest {
    std::string businessDate;
    std::string customerId;
    std::optional<DeliveryFee> deliveryFee;
    std::string orderId;
    std::optional<std::string> orderNumber;
    std::string orderType;  // "PICK_UP" or "DELIVERY"
};

// An order's request and lines, checked against the catalogue view they
// were priced in: the order is written from them alone, after that view is
// gone, with a number drawn only once its lines are priced.
class CheckedSaleOrder {
public:
    // With `drawnNumber` in place of the request's number when given; the
    // order takes the lines over, so it is written once.
    CommercialOrder order(const std::optional<std::string>& drawnNumber = std::nullopt) &&;

private:
    friend class MainQuoteBuilder;
    CheckedSaleOrder(SaleOrderRequest request, std::string orderType, std::vector<QuotedSaleLine> lines)
        : request_(std::move(request)), orderType_(std::move(orderType)), lines_(std::move(lines)) {}

    SaleOrderRequest request_;
    std::string orderType_;
    std::vector<QuotedSaleLine> lines_;
};

// Prices one order against one catalogue view at the sale instant.
class MainQuoteBuilder {
public:
    MainQuoteBuilder(const SaleCatalogueSnapshot& catalogue, ProtocolInstant instant)
        : catalogue_(catalogue), instant_(std::move(instant)) {}

    QuotedSaleLine line(const SaleLineRequest& request) const;
    // The unit price `line` quotes one of the stock's unit at without a
    // discount, checked as `line` checks the stock, the unit and their tax
    // rules, without the line's tax snapshot: what the counter lists.
    std::string unitPrice(const std::string& stockId, const std::string& packagingUnitId) const;
    // The quoted subtotal `line` gives the request, checked as `line` checks
    // its stock, unit and quantity, without working out its tax.
    BigInteger quotedSubtotal(const SaleLineRequest& request) const;
    CommercialOrder order(const SaleOrderRequest& request, const std::vector<QuotedSaleLine>& lines) const;
    // What `order` checks of the request and its lines, kept to write the order from later.
    CheckedSaleOrder checkedOrder(SaleOrderRequest request, std::vector<QuotedSaleLine> lines) const;

private:
    // The request's order type, once the request and the lines belong to this view.
    std::string checked(const SaleOrderRequest& request, const std::vector<QuotedSaleLine>& lines) const;

    struct SoldLine {
        SaleCatalogueLine sold;
        Money unitPrice;
        std::string saleQuantity;
    };
    SoldLine soldLine(const SaleLineRequest& request) const;
    static TaxLineResult taxed(const std::string& saleQuantity, const Money& unitPrice, const std::string& discount,
                               const ResolvedTaxRules& rules);

    struct Priced {
        SaleCatalogueLine sold;
        Money unitPrice;
    };
    const Priced& priced(const std::string& stockId, const std::string& packagingUnitId,
                         const std::optional<Json>& insurancePrice) const;
    // Stock, unit and insurance price as written: what a line's subtotal and
    // its quote both read from the catalogue, read once.
    using PricedKey = std::tuple<std::string, std::string, std::optional<std::string>>;

    const SaleCatalogueSnapshot& catalogue_;
    ProtocolInstant instant_;
    mutable std::map<PricedKey, Priced> priced_;
    // By the price and the rules' texts.
    mutable std::map<std::string, std::string> unitPrices_;
};

}  // namespace tovera
