#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/counter/counter_choices.h"
#include "protocol/medical/interaction_warning.h"
#include "protocol/sales/counter_order_view.h"
#include "protocol/sales/counter_wire.h"
#include "protocol/sales/credit_context.h"
#include "protocol/sales/delivery_fee.h"
#include "protocol/sales/loyalty_pay.h"
#include "protocol/sales/payment_method_ref.h"

// Everything a counter screen shows around one order, as the Main builds it
// and as a till reads it over the LAN.
namespace tovera {

struct CounterView {
    std::vector<CounterCustomer> customers;
    CounterChoices choices;             // grouped by product, the box unit first
    std::vector<CounterOrder> orders;   // newest first
    std::optional<CounterOrder> order;  // none for a new sale
    std::string currency;
    std::optional<std::string> blocked;  // "MAIN_BLOCKED" when the Main cannot sell now
    std::optional<std::string> pharmacyName;
    std::optional<std::string> branchName;
    std::int64_t branchCount = 1;
    std::optional<std::string> branchAddress;
    // The pharmacy's time configuration, so receipts and times read on the
    // pharmacy's clock; none when the Main sent none.
    std::optional<Json> pharmacyClock;
    bool forceFirstExpiryFirstOut = true;
    bool alternativesEnabled = false;
    bool warningsEnabled = false;
    std::vector<InteractionWarning> warnings;
    bool warningsNeedMedicalData = false;  // part of the downloaded medical data is missing
    std::optional<std::vector<PaymentMethodRef>> paymentMethods;
    bool paysHere = true;
    std::vector<DeliveryFee> deliveryFees;
    std::optional<CreditContext> credit;
    bool creditSnapshot = false;
    std::optional<PointsPay> points;
};

// Every key, always, in its wire order.
Json counterViewToJson(const CounterView& view);
// Strict on the lists and texts a till cannot do without, lenient elsewhere;
// any failure refuses the whole view.
CounterView counterViewFromJson(const Json& object);

}  // namespace tovera
