/*
 * Checks and records one payment event of an approved order, either new captures or the closing of
 * the order. A request is checked for form and yields its intent and operation, and the body then
 * runs inside a MainTransaction. There it rebuilds the approval from stored evidence, tests
 * policy, frontend, times and captures against it, and only then writes. The order document links
 * the events: each one reads the version and latest event time that the previous one left and
 * replaces both. Money is tracked twice, as amounts handed over and as the shares that count
 * towards the total.
 */
#include "main_runtime/sales/payment_event.h"

#include <set>
#include <utility>

#include "main_runtime/credit/credit_payment_refused.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/sales/closure_receipt.h"
#include "main_runtime/sales/order_document.h"
#include "main_runtime/sales/order_payments.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/write/main_transaction.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// Reported as local_state in the result, and copied from there into the stored order document.
constexpr const char* kPendingUpload = "COMMITTED_PENDING_UPLOAD";

Json captureObjects(const std::vector<PaymentCapture>& captures) { return jsonListOf(captures); }

// Sums the full amounts handed over, change included, and gives 0 for an empty list. Use sharesOf
// to decide whether an order is covered.
BigInteger amountsOf(const std::vector<PaymentCapture>& captures) {
    BigInteger total = 0;
    for (const PaymentCapture& capture : captures) total += capture.amount().units();
    return total;
}

// What the captures pay of the order: cash handed over beyond its share is change, not payment.
BigInteger sharesOf(const std::vector<PaymentCapture>& captures) {
    BigInteger total = 0;
    for (const PaymentCapture& capture : captures) total += capture.share();
    return total;
}

// A copy: the capture's JSON is read afresh from its text each time.
Json requestSnapshotOf(const PaymentCapture& capture) { return capture.toJson().at("request_snapshot"); }

// The installed terminal record of the frontend, by its record key.
std::optional<Json> paymentOrigin(SqliteConnection& db, const std::string& terminalId) {
    // The joins keep only rows of the checkpoint that main_metadata row 1 points to, and only if
    // that checkpoint has an installation record. Rows of other checkpoints are not seen.
    auto row = db.prepare(
        "SELECT r.raw_json FROM local_replica_rows r JOIN main_metadata m ON m.checkpoint_id=r.checkpoint_id "
        "JOIN local_checkpoint_installations i ON i.checkpoint_id=m.checkpoint_id "
        "WHERE m.id=1 AND r.kind='identity.terminals' AND r.record_key=?");
    // Record keys are stored as the text of a JSON array, so terminal t1 is looked up as ["t1"];
    // binding the bare id would find nothing.
    row.bindText(1, WireJson::javascript(Json::array({terminalId})));
    if (!row.step()) return std::nullopt;
    return syncObject(row.text(0));
}

// Sorting by rowid gives the order of recording, which Totals::all relies on when the new captures
// are appended behind these.
std::vector<PaymentCapture> earlierCaptures(SqliteConnection& db, const std::string& orderId) {
    auto rows = db.prepare("SELECT raw_json FROM local_payment_captures WHERE order_id=? ORDER BY rowid");
    rows.bindText(1, orderId);
    std::vector<PaymentCapture> captures;
    while (rows.step()) captures.push_back(PaymentCapture::fromJson(syncObject(rows.text(0))));
    return captures;
}

// Expects an id already in lower case. The query is not limited to one order, so an id retained
// for another order counts as taken too.
bool captureRetained(SqliteConnection& db, const std::string& lowerId) {
    auto row = db.prepare("SELECT 1 FROM local_payment_captures WHERE id=?");
    row.bindText(1, lowerId);
    return row.step();
}

// Both ends are included, so an event at the very instant of the previous one passes. If from lies
// after to, no instant fits.
bool between(const ProtocolInstant& instant, const ProtocolInstant& from, const ProtocolInstant& to) {
    return instant.compareTo(from) >= 0 && instant.compareTo(to) <= 0;
}

// Each capture that names a method, paid with it exactly once over the order.
void requireMethodShare(const PaymentCapture& capture, const Json& method, std::set<std::string>& methodIds) {
    const BigInteger share = capture.share();
    const BigInteger& amount = capture.amount().units();
    // The set arrives holding the methods of earlier captures, so a failed insert means the method
    // was already used on this order. Cash may exceed its share: amount 100 with share 80 passes
    // and leaves 20 as change. With another method the same numbers are refused, because share and
    // amount must be equal.
    const bool valid = methodIds.insert(stringField(method, "id")).second && share > 0 && share <= amount &&
                       (capture.method() == "CASH" || share == amount);
    if (!valid) throw FormatException("Payment method shares are not valid");
}

// Ties points and on-account captures to the customer of the order; captures with neither pass
// untouched. named tells whether the capture carries a payment method, which both kinds need,
// together with the method OTHER.
void requireCustomerCredit(const PaymentCapture& capture, bool named, const Json& order) {
    const Json& customerId = memberOrNull(order, "customer_id");
    const std::string orderCustomer = customerId.is_string() ? customerId.get<std::string>() : std::string();
    if (capture.points() > 0) {
        const Json points = requestSnapshotOf(capture).at("points");
        // The is_string test comes before the id comparison, so an order without a customer is
        // refused before its missing id could be compared.
        if (!named || capture.method() != "OTHER" || !customerId.is_string() ||
            !memberIsSameId(points, "customer_id", orderCustomer)) {
            throw StateError("Points are for the order customer only");
        }
    }
    if (capture.credit()) {
        const Json onAccount = memberOrNull(requestSnapshotOf(capture), "on_account");
        // The customer is compared only when the snapshot holds an on_account object. In that case
        // an order without a customer counts as foreign.
        const bool foreign = onAccount.is_object() &&
                             (!customerId.is_string() || !memberIsSameId(onAccount, "customer_id", orderCustomer));
        if (!named || capture.method() != "OTHER" || foreign) {
            throw StateError("On account is for the order customer only");
        }
    }
}

// A price that is present but null counts as no insurance price.
bool anyInsurancePrice(const std::vector<Json>& lines) {
    for (const Json& line : lines) {
        if (!isAbsentOrNull(line, "insurance_price")) return true;
    }
    return false;
}

bool anyInsuranceCapture(const std::vector<PaymentCapture>& captures) {
    for (const PaymentCapture& capture : captures) {
        if (memberOrNull(requestSnapshotOf(capture), "insurance").is_object()) return true;
    }
    return false;
}

bool anyNamedMethod(const std::vector<PaymentCapture>& captures) {
    for (const PaymentCapture& capture : captures) {
        if (capture.paymentMethod()) return true;
    }
    return false;
}

// Lets orderPaymentLines split the captures against the grand total and adds up the resulting
// lines. The closing check compares this sum with the total, since it can differ from the plain
// sum of amounts.
BigInteger paymentLinesTotal(const std::vector<PaymentCapture>& captures, const BigInteger& grandTotal) {
    std::vector<Json> objects;
    for (const PaymentCapture& capture : captures) objects.push_back(capture.toJson());
    BigInteger total = 0;
    for (const OrderPaymentLine& line : orderPaymentLines(objects, moneyText(grandTotal))) {
        total += Money(line.amount).units();
    }
    return total;
}

}  // namespace

// Needs no database, so it can run before a transaction is opened. The parse results are dropped;
// the calls are there to throw on malformed text.
void PaymentEventRequest::requireWellFormed() const {
    requireUuidId(orderId);
    ProtocolInt64::parse(expectedVersion, true);
    ProtocolInt64::parse(paymentPolicyVersion);
    // Version "0" must come without a change id and every other version with one. Equal truth
    // values mean a broken pair: "0" with an id gives true == true, "7" without an id gives false
    // == false, and both throw.
    if ((paymentPolicyVersion == "0") == paymentPolicyChangeId.has_value()) {
        throw FormatException("Exact payment policy version/change pair required");
    }
    if (paymentPolicyChangeId) requireUuidId(*paymentPolicyChangeId);
}

std::string PaymentEventRequest::operationType() const { return closing ? "ORDER_CLOSURE" : "ORDER_PAYMENT"; }

// The event time context.at() is not included, so requests that differ only in it have the same
// intent. Adding or removing a member changes what counts as the same request.
Json PaymentEventRequest::intent() const {
    Json intent{{"order_id", orderId},
                {"expected_version", expectedVersion},
                {"originating_terminal_id", context.terminalId()},
                {"opening_id", context.openingId()},
                {"execution_business_date", context.businessDate()},
                {"payment_policy_version", paymentPolicyVersion},
                {"payment_policy_change_id", textOrNull(paymentPolicyChangeId)}};
    // A closing intent has no payments member at all, rather than an empty list.
    if (!closing) intent["payments"] = captureObjects(captures);
    return intent;
}

// For a payment, points outrank credit: one capture with points and another on account give schema
// 4, credit alone gives 3, neither gives 2. The loyalty flag matters only for a closure.
SupportedOperation PaymentEventRequest::operation(bool loyaltySnapshotStored) const {
    if (closing) return SupportedOperation::parse("ORDER_CLOSURE", loyaltySnapshotStored ? "3" : "2");
    bool points = false;
    bool credit = false;
    for (const PaymentCapture& capture : captures) {
        points = points || capture.points() > 0;
        credit = credit || capture.credit();
    }
    return SupportedOperation::parse("ORDER_PAYMENT", points ? "4" : credit ? "3" : "2");
}

// The approved order as its document and its approval evidence agree on it.
struct PaymentEventBody::Approval {
    // The current order document, which changes with each event, in contrast to payload, which is
    // the content of the stored approval.
    Json document;
    Json payload;
    std::string approvalId;
    std::vector<Json> lines;
    BigInteger grandTotal;

    // Refers into payload, so the result must not outlive this Approval.
    const Json& order() const { return payload.at("order"); }
};

// Result of checkCaptures, used afterwards for the captured total and for the closing receipt.
struct PaymentEventBody::Totals {
    // The earlier captures in the order they were recorded, then the new ones.
    std::vector<PaymentCapture> all;
    // Sum of amounts, not of shares, so it includes cash that was given back as change.
    BigInteger captured;
};

// The loyalty inputs are dereferenced when the request closes the order, so a closing request must
// supply them.
PaymentEventBody::PaymentEventBody(PaymentEventRequest request, PaymentEventPorts ports, MainStoreScope scope,
                                   std::shared_ptr<const ClosureLoyaltyInputs> loyalty)
    : request_(std::move(request)), ports_(std::move(ports)), scope_(std::move(scope)), loyalty_(std::move(loyalty)) {}

// Starts from the order document, follows its approval actor and request id to the stored approval
// result, and proves that both describe the same order. Lines and total are then taken from the
// approval, not from the document.
PaymentEventBody::Approval PaymentEventBody::approvalEvidence(const MainTransaction& transaction) const {
    std::optional<Json> document = localOrderDocument(transaction.connection(), request_.orderId);
    if (!document) throw StateError("Known approved local order required");
    // APPROVED is the state before the first payment, PAYMENT_PENDING the state after one. Each
    // event stores a new version, so a second request built on the same expected version fails
    // here instead of being applied on top of the first.
    if ((!memberIs(*document, "status", "APPROVED") && !memberIs(*document, "status", "PAYMENT_PENDING")) ||
        !memberIs(*document, "version", request_.expectedVersion)) {
        throw StateError("Order changed, closed or not approved");
    }
    const std::optional<StoredLocalResult> approval = transaction.storage().recover(
        stringField(*document, "approval_actor"), stringField(*document, "approval_request_id"));
    if (!approval || approval->envelope().operation().operationType() != "ORDER_APPROVAL" ||
        approval->envelope().operation().schemaVersion() != "2") {
        throw StateError("Original version2 approval evidence required");
    }
    Json payload = approval->envelope().payload();
    const Json& order = objectField(payload, "order");
    // The document keeps order and lines as one serialized text. Building the same object from the
    // approval and comparing the texts catches a change in any member of either.
    const Json commercial{{"order", order}, {"lines", memberOrNull(payload, "lines")}};
    if (!memberIsSameId(order, "id", request_.orderId) ||
        !memberIs(*document, "commercial", WireJson::javascript(commercial))) {
        throw StateError("Order differs from immutable approval");
    }
    std::vector<Json> lines = objectListField(payload, "lines");
    BigInteger grandTotal = moneyUnitsField(order, "grand_total");
    // order refers into payload, so lines and grandTotal had to be read out before payload is
    // moved here.
    return Approval{std::move(*document), std::move(payload), approval->envelope().id(), std::move(lines),
                    std::move(grandTotal)};
}

void PaymentEventBody::requireAppliedPolicy(const EffectivePaymentPolicy& policy) const {
    const std::optional<std::string>& applied = policy.appliedChangeId();
    const std::optional<std::string>& known = request_.paymentPolicyChangeId;
    // Two absent ids match, and one absent id against a present one does not. The presence
    // comparison comes first, so neither optional is dereferenced while empty.
    const bool sameChange = applied.has_value() == known.has_value() && (!applied || sameIdText(*applied, *known));
    if (policy.effectiveVersion().toWire() != request_.paymentPolicyVersion || !sameChange) {
        throw StateError("Payment policy changed before execution");
    }
}

// Checks the terminal in three steps: its installed record must be active and in this pharmacy and
// branch, it must be this Main or attached to it, and its role must fit the applied policy.
void PaymentEventBody::requireFrontend(const MainTransaction& transaction, const EffectivePaymentPolicy& policy,
                                       const PaymentExecutionAuthority& authority) const {
    const std::string& terminalId = request_.context.terminalId();
    const std::optional<Json> origin = paymentOrigin(transaction.connection(), terminalId);
    if (!origin || !memberIsSameId(*origin, "id", terminalId) ||
        !memberIsSameId(*origin, "pharmacy_id", scope_.pharmacyId()) ||
        !memberIsSameId(*origin, "branch_id", scope_.branchId()) || !memberIs(*origin, "status", "ACTIVE")) {
        throw StateError("Active scoped payment frontend required");
    }
    const std::string role = stringField(*origin, "role");
    const bool mainItself = role == "MAIN" && sameIdText(terminalId, scope_.terminalId());
    if (!mainItself && !memberIsSameId(*origin, "main_terminal_id", scope_.terminalId())) {
        throw StateError("Payment frontend is not attached to this Main");
    }
    // With the policy enabled only the PAYMENT terminal it names may pay, so even this Main is
    // refused. With it disabled, this Main and its SECONDARY terminals may pay, but a call center
    // authority is accepted on this Main alone: a SECONDARY with callCenter set is refused.
    const bool refused =
        policy.enabled()
            ? role != "PAYMENT" || !policy.paymentTerminalId() || !sameIdText(terminalId, *policy.paymentTerminalId())
            : (role != "MAIN" && role != "SECONDARY") || (role == "MAIN" && !mainItself) ||
                  (authority.callCenter && !mainItself);
    if (refused) throw StateError("Frontend cannot initiate payment under the applied policy");
}

// The event may not precede the last known event of the order, nor come after the moment its
// authority was issued.
void PaymentEventBody::requireChronology(const ProtocolInstant& reference,
                                         const PaymentExecutionAuthority& authority) const {
    if (!between(request_.context.at(), reference, authority.issuedAt)) {
        throw StateError("Payment event chronology is invalid");
    }
}

PaymentEventBody::Totals PaymentEventBody::checkCaptures(const MainTransaction& transaction, const Approval& approval,
                                                         const ProtocolInstant& reference) const {
    SqliteConnection& db = transaction.connection();
    // Equal ids collapse in the set: if the operation id repeats the order id, two entries remain
    // and the size test fails. Lower-casing keeps ids that differ only in case from passing as
    // distinct. The capture ids join the same set below.
    std::set<std::string> identities{lowerAscii(transaction.operationId()), lowerAscii(request_.orderId),
                                     lowerAscii(approval.approvalId)};
    if (identities.size() != 3) throw FormatException("Duplicate payment entity identity");

    Totals totals{earlierCaptures(db, request_.orderId), 0};
    std::set<std::string> methodIds;
    for (const PaymentCapture& earlier : totals.all) {
        // Seeds the set with methods used in earlier payments, so requireMethodShare refuses a
        // repeat across events and not just within this one.
        if (const std::optional<Json> method = earlier.paymentMethod()) methodIds.insert(stringField(*method, "id"));
    }
    // Both sums must be taken before the loop, which appends the new captures to totals.all.
    // Computed later, earlierShares would include the current payment and could refuse the very
    // one that completes the order.
    const BigInteger earlierTotal = amountsOf(totals.all);
    const BigInteger earlierShares = sharesOf(totals.all);
    for (const PaymentCapture& capture : request_.captures) {
        const std::optional<Json> method = capture.paymentMethod();
        if (!method && capture.method() == "OTHER") throw FormatException("Capture must name its payment method");
        if (method) requireMethodShare(capture, *method, methodIds);
        requireCustomerCredit(capture, method.has_value(), approval.order());
        const std::string id = lowerAscii(capture.id());
        if (!identities.insert(id).second) throw FormatException("Duplicate payment entity identity");
        if (captureRetained(db, id)) throw StateError("Capture UUID already belongs to a retained payment");
        // A capture must fall between the previous event and this one, both ends included.
        if (!between(capture.capturedAt(), reference, request_.context.at())) {
            throw StateError("Capture chronology is invalid");
        }
        if (capture.method() == "CARD") {
            throw UnsupportedError("Verified card authorization/recovery boundary is not implemented");
        }
        totals.all.push_back(capture);
    }
    // For an order of 80 paid with 100 in cash this is 100, while the shares add up to 80.
    totals.captured = earlierTotal + amountsOf(request_.captures);

    // Compares shares, so change never helps to cover the order.
    if (request_.closing && sharesOf(totals.all) < approval.grandTotal) {
        throw StateError("Insufficient captured payment to close order");
    }
    // Cash handed over with change pays only its share: the order is covered once the shares are.
    if (sharesOf(totals.all) >= approval.grandTotal && anyInsurancePrice(approval.lines) &&
        !anyInsuranceCapture(totals.all)) {
        // Applies to payments as well as closures: the payment that brings the shares up to the
        // total is refused if no capture, earlier or new, has an insurance object. A partial
        // payment still passes, leaving room for the insurance capture to follow.
        throw CreditPaymentRefused("INSURANCE_PRICE_WITHOUT_INSURANCE");
    }
    // The coverage test above also accepts shares beyond the total. Once any capture names its
    // method, the derived lines must match the total exactly.
    if (request_.closing && anyNamedMethod(totals.all) &&
        paymentLinesTotal(totals.all, approval.grandTotal) != approval.grandTotal) {
        throw StateError("Order payments must add up exactly to the total");
    }
    // Looks at the earlier shares only. With a total of 100 and 60 paid, a payment of 40 is
    // accepted and the next one is refused. An order with a total of zero takes no payment and can
    // only be closed.
    if (!request_.closing && earlierShares >= approval.grandTotal) {
        throw StateError("Order is already fully paid; close it instead");
    }
    return totals;
}

// Also changes payload, so it has to run before payload is handed to the projection.
Json PaymentEventBody::closingReceipt(const MainTransaction& transaction, const Approval& approval,
                                      const Totals& totals, Json& payload) const {
    const ClosureLoyalty loyalty = settleClosureLoyalty(transaction, *loyalty_, request_.orderId, approval.order(),
                                                        approval.lines, totals.all);
    // With a snapshot the member is always written, as null when the settlement yields no block.
    // Without a snapshot it is left out.
    if (loyalty_->snapshot) payload["loyalty"] = loyalty.block ? *loyalty.block : Json();
    const ClosureReceiptFacts facts{.orderId = request_.orderId,
                                    .approvalId = approval.approvalId,
                                    .closureId = transaction.operationId(),
                                    .approvalPayload = approval.payload,
                                    .captures = totals.all,
                                    .capturedTotal = totals.captured,
                                    .grandTotal = approval.grandTotal,
                                    .loyalty = loyalty,
                                    .loyaltyCustomer = loyalty_->customer,
                                    .context = request_.context,
                                    .paymentPolicyVersion = request_.paymentPolicyVersion,
                                    .paymentPolicyChangeId = request_.paymentPolicyChangeId};
    return closureReceipt(facts, readCreditSnapshot(transaction.connection(), scope_.branchId()));
}

// All evidence and capture checks come before the first capture is recorded. The steps depend on
// each other: the approval supplies the reference time and the total, and the authority supplies
// the latest permitted event time.
CommitProjection PaymentEventBody::operator()(const MainTransaction& transaction) const {
    const MainSaleContext& context = request_.context;
    const Approval approval = approvalEvidence(transaction);
    const PaymentExecutionAuthority authority = ports_.execution(transaction.storage(), context, request_.orderId);
    const EffectivePaymentPolicy policy = ports_.appliedPolicy(transaction.storage());
    requireAppliedPolicy(policy);
    requireFrontend(transaction, policy, authority);
    // The first event of an order has no latest_event_at, so the approval time serves as the lower
    // limit.
    const ProtocolInstant reference = isAbsentOrNull(approval.document, "latest_event_at")
                                          ? instantField(approval.payload, "occurred_at")
                                          : instantField(approval.document, "latest_event_at");
    requireChronology(reference, authority);
    const Totals totals = checkCaptures(transaction, approval, reference);
    // Runs only after checkCaptures has accepted the whole list, so one bad capture keeps the
    // others from being recorded too.
    for (const PaymentCapture& capture : request_.captures) transaction.capturePayment(capture.toJson(), request_.orderId);

    Json payload{{"order_id", request_.orderId},
                 {"approval_id", approval.approvalId},
                 {"originating_terminal_id", context.terminalId()},
                 {"occurred_at", context.at().text()},
                 {"business_date", context.businessDate()},
                 {"business_day_opening_id", context.openingId()},
                 {"payment_policy_version", request_.paymentPolicyVersion},
                 {"payment_policy_change_id", textOrNull(request_.paymentPolicyChangeId)}};
    if (!request_.closing) payload["payments"] = captureObjects(request_.captures);
    // Lists the captures of this event alone, whereas captured_total below also counts the earlier
    // ones.
    Json paymentIds = Json::array();
    for (const PaymentCapture& capture : request_.captures) paymentIds.push_back(capture.id());
    Json result{{"order_id", request_.orderId},
                {"approval_id", approval.approvalId},
                {"status", request_.closing ? "CLOSED" : "PAYMENT_PENDING"},
                {"version", nextOrderVersion(request_.expectedVersion)},
                {"expected_version", request_.expectedVersion},
                {"captured_total", moneyText(totals.captured)},
                {"payment_ids", std::move(paymentIds)},
                {"stock_neutral", true},
                {"local_state", kPendingUpload}};
    // Must come before the result is merged into the document, so that the stored document
    // receives the receipt as well.
    if (request_.closing) result["receipt"] = closingReceipt(transaction, approval, totals, payload);

    // Result members replace those of the same name, such as status and version. The rest stay,
    // among them approval_actor, approval_request_id and commercial, which approvalEvidence needs
    // for the next event.
    Json document = approval.document;
    for (const auto& [key, value] : result.items()) document[key] = value;
    // Becomes the lower time limit for the next event of this order.
    document["latest_event_at"] = context.at().text();
    document["execution_business_date"] = context.businessDate();
    document["execution_opening_id"] = context.openingId();
    // The operation that closed the order. With status CLOSED now in the document,
    // approvalEvidence turns down any further event.
    if (request_.closing) document["closure_id"] = transaction.operationId();
    transaction.putDocument(kLocalOrderKind, request_.orderId, WireJson::javascript(document));
    return CommitProjection{std::move(payload), std::move(result)};
}

}  // namespace tovera
