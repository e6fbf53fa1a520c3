/*
 * Prices paid returns from uploads already applied, wires the fake services to the cloud and the
 * branch, and routes count calls between two handlers. A quote looks up the order's approval among
 * the branch's applied envelopes and sets beside its lines what earlier applied returns took. Both
 * are read afresh at each quote, so a return counts against the next one once it is applied. For
 * an applied upload, `changes` passes the envelope through the services, joins their echoes and
 * then tells the follower.
 */
#include "local_cloud/local_main_work.h"

#include <map>

#include "local_cloud/service_clock.h"
#include "main_runtime/returns/original_return_sale.h"
#include "main_runtime/returns/paid_return_quote.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "support/fake_main_login.h"

namespace tovera::local {
namespace {

// What the returns the service applied took back of each line of one order: its quantity and refund.
Json priorLines(const std::vector<OperationEnvelope>& applied, const test::FakeReturnService& returns,
                const std::string& orderId) {
    // Sums are kept in whole units and turned to text at the end. Two applied returns of 1 and 2
    // of the same line leave one entry with a returned quantity of 3.
    std::map<std::string, std::pair<BigInteger, BigInteger>> taken;
    for (const OperationEnvelope& envelope : applied) {
        if (envelope.operation().operationType() != "SALE_RETURN") continue;
        const Json payload = envelope.payload();
        const std::string* id = textMember(payload, "preparation_id");
        // The upload names its preparation, and the preparation knows the order. A return without
        // an id, with an id the return service doesn't hold, or of another order adds nothing.
        const std::optional<Json> preparation = id != nullptr ? returns.preparation(*id) : std::nullopt;
        if (!preparation || !memberIs(*preparation, "original_order_id", orderId)) continue;
        // Quantity and refund come from the quote kept with the preparation, not from the uploaded
        // payload.
        for (const Json& line : preparation->at("quote").at("lines")) {
            auto& [quantity, refund] = taken[line.at("original_order_line_id").get<std::string>()];
            quantity += Quantity(line.at("sale_quantity").get<std::string>()).units();
            refund += Money(line.at("line_total").get<std::string>()).units();
        }
    }
    Json prior = Json::object();
    for (const auto& [lineId, amounts] : taken) {
        prior[lineId] = Json{{"returned_quantity", Quantity::fromUnits(amounts.first).toWire()},
                             {"refunded_amount", moneyText(amounts.second)}};
    }
    return prior;
}

}  // namespace

Json UploadedSaleQuotes::operator()(const Json& intent) const {
    const std::string orderId = intent.value("original_order_id", "");
    // One snapshot serves both the search for the approval and the sum of the returns. The first
    // approval whose order id matches decides the price, and with no match the quote is null.
    const std::vector<OperationEnvelope> applied = branch_.appliedEnvelopes();
    for (const OperationEnvelope& envelope : applied) {
        if (envelope.operation().operationType() != "ORDER_APPROVAL") continue;
        const Json payload = envelope.payload();
        const Json* order = findMember(payload, "order");
        if (order == nullptr || !memberIs(*order, "id", orderId)) continue;
        const Json data{{"lines", payload.at("lines")}, {"prior_lines", priorLines(applied, returns_, orderId)}};
        const OriginalReturnSale sale(orderId, "CLOSED", order->value("grand_total", "0"), "0", "0",
                                      WireJson::javascript(data), std::nullopt);
        return test::paidQuote(intent, sale);
    }
    return nullptr;
}

LocalMainWork::LocalMainWork(test::FakeCloud& cloud, test::FakeBranchService& branch, const MainStoreScope& scope,
                             const std::string& sessionId, const test::SeededMainDatabase& seed)
    : branch_(branch),
      returns_(cloud, scope, test::FakeMainLogin::kToken, sessionId, serviceNow),
      quotes_(branch, returns_),
      shiftCounts_(cloud, scope, test::FakeMainLogin::kToken),
      suppliers_(cloud, scope, test::FakeMainLogin::kToken),
      receiving_(cloud, scope, test::FakeMainLogin::kToken),
      waste_(cloud, branch, scope, test::FakeMainLogin::kToken),
      counts_(cloud, scope, test::FakeMainLogin::kToken) {
    // The quote reads `returns_` in turn, so it is hooked up once both members exist. The lambda
    // holds `this`, which stays valid because the class can't be copied.
    returns_.quoteWith([this](const Json& intent) { return quotes_(intent); });
    // A receipt moves on the stock the Main installed.
    for (const Json& stock : seed.records().kinds.at("inventory.branch_batch_stocks")) {
        // A stock without quantities starts at 0, and one without a row version at 1.
        receiving_.stock(stock.at("id"), stock.at("manufacturing_batch_id"),
                         stock.value("physical_on_hand_projection", "0"),
                         std::stoi(stock.value("row_version", "1")), stock.value("on_hold_projection", "0"));
    }
    branch_.judgeWith([this](const OperationEnvelope& envelope) { return shiftCounts_.refusal(envelope); });
}

std::vector<Json> LocalMainWork::changes(const OperationEnvelope& envelope) {
    std::vector<Json> echoed = returns_.changes(envelope);
    // The echo order is fixed: returns, shift counts, receiving, waste. The braces run the calls
    // from left to right.
    for (std::vector<Json> more : {shiftCounts_.changes(envelope), receiving_.changes(envelope), waste_.changes(envelope)}) {
        echoed.insert(echoed.end(), more.begin(), more.end());
    }
    // Told last, so a follower that reads the services finds this envelope already taken in.
    if (applied_) applied_(envelope);
    return echoed;
}

MainCountCalls::MainCountCalls(test::FakeCloud& cloud, test::FakeCloud::Handler mainWork)
    : cloud_(cloud), above_(cloud.handler()) {
    // The handler owns copies of both targets and doesn't touch this object's members.
    cloud_.handleWith([above = above_, mainWork = std::move(mainWork)](const test::RecordedRequest& request) {
        const std::string path = request.path();
        // A count's approval or cancellation is the user accounts' alone, whoever asks for it.
        const bool decision = path.ends_with("/approve") || path.ends_with("/cancel");
        const bool mainCount = path.starts_with(test::FakeCountService::kCounts) && !decision &&
                               !test::FakeAnswer::refusedBearer(request, test::FakeMainLogin::kToken);
        // The choice is final: when `mainWork` has no answer for a count call, `above` isn't
        // tried. With the Main's token, a count path ending in "/approve" still goes to `above`.
        const test::FakeCloud::Handler& answering = mainCount ? mainWork : above;
        return answering ? answering(request) : std::nullopt;
    });
}

// Puts back the handler saved at construction, so a handler laid over this one later must be taken
// off first.
MainCountCalls::~MainCountCalls() { cloud_.handleWith(above_); }

}  // namespace tovera::local
