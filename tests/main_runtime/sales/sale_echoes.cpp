/*
 * Builds the order echo of a sale event out of envelopes received earlier. Openings and approvals
 * are rendered from their own payload, while payments and closures take the order, its lines and
 * allocations from the received approval, so that approval has to be received first. Captures are
 * gathered from the received payment events, and changes() therefore stores an event before
 * rendering it.
 */
#include "main_runtime/sales/sale_echoes.h"

#include <algorithm>

#include "main_runtime/sales/sale_feed_owner.h"
#include "protocol/core/failures.h"

namespace tovera::test {

Json SaleEchoes::order(const OperationEnvelope& event) const {
    const Json payload = MainSaleFeedOwner::payload(event);
    const std::string& type = event.operation().operationType();
    const bool paymentEvent = type == "ORDER_PAYMENT" || type == "ORDER_CLOSURE";
    // The reference may point into received_, so nothing may be received while the echo is being
    // built.
    const OperationEnvelope& approvalEvent = paymentEvent ? approvalOf(payload) : event;
    const Json approval = MainSaleFeedOwner::payload(approvalEvent);
    // For a payment or closure only the order's content and origin come from the approval; date,
    // opening and instant stay those of the event itself.
    const Json& basis = paymentEvent ? approval : payload;
    Json echo = basis.at("order");
    echo["event_id"] = event.id();
    echo["main_terminal_id"] = mainTerminalId_;
    echo["originating_terminal_id"] = basis.at("originating_terminal_id");
    echo["execution_business_date"] = payload.at("business_date");
    echo["business_day_opening_id"] = payload.at("business_day_opening_id");
    echo["occurred_at"] = payload.at("occurred_at");
    echo["lines"] = basis.at("lines");
    if (!paymentEvent) {
        echo["status"] = payload.at("status");
        if (type == "ORDER_APPROVAL") {
            echo["allocations"] = payload.at("allocations");
            echo["approval_id"] = event.id();
        }
        return echo;
    }
    echo["status"] = type == "ORDER_CLOSURE" ? "CLOSED" : "PAYMENT_PENDING";
    echo["approval_id"] = approvalEvent.id();
    echo["stock_neutral"] = true;
    // The origin above is the approval's, so the terminal that sent the payment or closure gets a
    // key of its own.
    echo["initiating_terminal_id"] = payload.at("originating_terminal_id");
    echo["payment_policy_version"] = payload.at("payment_policy_version");
    echo["payment_policy_change_id"] = payload.at("payment_policy_change_id");
    echo["allocations"] = approval.at("allocations");
    if (type == "ORDER_CLOSURE") echo["closure_id"] = event.id();
    echo["captured_payments"] = capturesThrough(event, payload.at("order_id").get<std::string>());
    return echo;
}

std::vector<Json> SaleEchoes::changes(const OperationEnvelope& event) {
    receive(event);
    const Json echo = order(event);
    return {Json{{"entity_type", "POS_ORDER"},
                 {"entity_id", echo.at("id")},
                 {"schema_version", "2"},
                 {"payload", echo}}};
}

const OperationEnvelope& SaleEchoes::approvalOf(const Json& eventPayload) const {
    const auto found = std::find_if(received_.begin(), received_.end(), [&](const OperationEnvelope& envelope) {
        return envelope.id() == eventPayload.at("approval_id");
    });
    // Reached when a payment or closure is rendered before its approval was received.
    if (found == received_.end()) throw StateError("The service never received this approval");
    return *found;
}

Json SaleEchoes::capturesThrough(const OperationEnvelope& event, const std::string& orderId) const {
    Json list = Json::array();
    for (const OperationEnvelope& payment : received_) {
        if (payment.operation().operationType() != "ORDER_PAYMENT") continue;
        // The bound includes the event itself: after payments of two captures and then one, the
        // first echo lists 2 and the second 3, as does the closure's.
        if (payment.localSequence().compareTo(event.localSequence()) > 0) continue;
        const Json payload = MainSaleFeedOwner::payload(payment);
        if (payload.at("order_id") != orderId) continue;
        for (const Json& item : payload.at("payments")) list.push_back(item);
    }
    return list;
}

}  // namespace tovera::test
