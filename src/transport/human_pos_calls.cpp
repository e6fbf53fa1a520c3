// The user-account client's point-of-sale setup calls: payment terminals,
// management payouts, loyalty, delivery fees, payment methods and the paid
// returns waiting for a decision.
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "transport/human_answers.h"
#include "transport/human_cloud_client.h"
#include "transport/url_encoding.h"

namespace tovera {
namespace {

using namespace human_answer;

// Carries the point-of-sale setup calls: each one sends a single request with the login's token
// and turns the answer into a typed value, a checked JSON row or a list. Settings that can change
// concurrently carry a row version: the caller passes the version it expects, and the service's
// answer supplies the row after the change. Bodies distinguish a key that is left out from a key
// sent as null, and the small helpers below keep that difference consistent. Answers are checked
// after the service has acted, so an exception at that stage does not prove that nothing was
// changed.
constexpr char kPos[] = "/api/v1/pos";
constexpr char kFrozenIntent[] = "Payment result does not match frozen intent";

// The rest must start with a slash: "/delivery-fees" gives "/api/v1/pos/delivery-fees".
std::string posPath(std::string_view rest) { return kPos + std::string(rest); }

// Reading the configuration and requesting a change use this same path and differ only in the HTTP
// method.
std::string paymentConfigurationPath(const std::string& branchId) {
    return posPath("/branches") + idSegment(branchId, "branch") + "/payment-configuration";
}

std::string payoutsPath(const std::string& branchId) {
    return posPath("/branches") + idSegment(branchId) + "/management-payouts";
}

// Leaves the key out when there is no value, whereas textOrNull keeps the key and sends null. An
// empty string counts as given and is sent.
void putWhenGiven(Json& body, const char* key, const std::optional<std::string>& value) {
    if (value) body[key] = *value;
}

// The key that a change answer must carry as text: the new row itself.
const Json& rowWithTextId(const HumanAnswer& answer, const char* message) {
    // The row is a reference into the answer, so callers must copy it out before the answer goes;
    // returning it as a Json result does that.
    const Json& row = objectOr(answer, message);
    const Json* id = findMember(row, "id");
    if (id == nullptr || !id->is_string()) throw FormatException(message);
    return row;
}

DeliveryFeeRefund refundSetting(const HumanAnswer& answer) {
    constexpr char message[] = "Expected the delivery fee refund setting";
    const Json& setting = objectOr(answer, message);
    const std::optional<std::int64_t> version = jsonInt64Member(setting, "row_version");
    // The type is checked before the value is read, because memberIsTrue yields a plain bool and
    // could not tell a missing setting from one that is false.
    if (!isBooleanMember(setting, "refund_delivery_fee_on_returns") || !version) throw FormatException(message);
    return {memberIsTrue(setting, "refund_delivery_fee_on_returns"), *version};
}

// With no arrival neither key is written, so a change says nothing about it. With an arrival both
// keys are written together, and the old pair is replaced as a whole.
void putArrival(Json& body, const std::optional<PaymentArrival>& arrival) {
    if (!arrival) return;
    body["arrives_in"] = textOrNull(arrival->kind);
    // A money account goes only with the kind "BANK". For another kind, or none, the account is
    // sent as null even if the caller left an identifier in the struct.
    body["arrives_in_money_account_id"] = arrival->kind == "BANK" ? textOrNull(arrival->moneyAccountId) : Json();
}

// Holds the service's answer against what was asked: change id, enabled flag, terminal and version
// must all match. The status must also fit the state: "APPLIED" needs 200 and every other state
// needs 202, so "APPLIED" with 202 is refused.
void requireFrozenIntent(const PendingPaymentChange& change, const PaymentChangeRequest& request, int status) {
    const bool same = change.changeId() == request.changeId() && change.desiredEnabled() == request.enabled() &&
                      change.desiredTerminalId() == request.paymentTerminalId() &&
                      change.desiredVersion().toWire() == request.desiredVersion() &&
                      status == (change.state() == "APPLIED" ? 200 : 202);
    // One message covers every mismatch. The request has been sent by this point, so the change
    // may already be held by the service.
    if (!same) throw FormatException(kFrozenIntent);
}

}  // namespace

QCoro::Task<PaymentConfiguration> HumanCloudClient::paymentConfiguration(HumanLoginResponse login,
                                                                         std::string branchId) {
    const HumanAnswer answer = co_await call(login.token(), "GET", paymentConfigurationPath(branchId));
    // The result is built with the login's pharmacy and the requested branch, so the configuration
    // can be checked against both.
    co_return PaymentConfiguration(directObject(answer, 200, "Expected direct payment configuration"),
                                   login.user().pharmacyId(), branchId);
}

QCoro::Task<PendingPaymentChange> HumanCloudClient::requestPaymentConfiguration(HumanLoginResponse login,
                                                                                std::string branchId,
                                                                                PaymentChangeRequest request) {
    std::string path = paymentConfigurationPath(branchId);
    // Sends the request's own JSON text unchanged. The "this->" is needed because the parameter
    // hides the member function of the same name.
    const HumanAnswer answer = co_await this->request(std::move(path), "POST", login.token(), request.rawJson());
    // objectOr is used because the status may be 200 or 202, and which of them is right depends on
    // the state decoded here. That is settled in the next step.
    const PendingPaymentChange change(objectOr(answer, "Expected direct payment change result"),
                                      login.user().pharmacyId(), branchId);
    requireFrozenIntent(change, request, answer.status);
    co_return change;
}

QCoro::Task<std::vector<Json>> HumanCloudClient::managementPayouts(HumanLoginResponse login, std::string branchId) {
    const HumanAnswer answer = co_await call(login.token(), "GET", payoutsPath(branchId));
    const Json* items = answer.body.is_object() ? findMember(answer.body, "items") : nullptr;
    // A missing list is replaced by a null Json, which leaves the refusal to objectsOf under a
    // single message. The conditional makes a temporary copy that lives until the end of this
    // statement.
    co_return objectsOf(items != nullptr ? *items : Json(), "Payout list required");
}

QCoro::Task<Json> HumanCloudClient::drawManagementPayout(HumanLoginResponse login, std::string branchId,
                                                         std::string requestId, std::string amount,
                                                         std::optional<std::string> categoryId,
                                                         std::optional<std::string> reason,
                                                         std::optional<std::string> shiftId) {
    std::string path = payoutsPath(branchId);
    // Only the request id and the amount are always sent; the three optional fields are left out
    // when absent, not sent as null.
    Json body = {{"request_id", requestId}, {"amount", amount}};
    putWhenGiven(body, "reason", reason);
    putWhenGiven(body, "category_id", categoryId);
    putWhenGiven(body, "shift_id", shiftId);
    const HumanAnswer answer = co_await call(login.token(), "POST", std::move(path), std::move(body));
    const Json& payout = objectOr(answer, "Payout required");
    // The payout must come back under the caller's request id, so that id doubles as the payout's
    // own. A row with another id is refused.
    if (!memberIs(payout, "id", requestId)) throw FormatException("Payout required");
    co_return payout;
}

QCoro::Task<Json> HumanCloudClient::payoutChecks(HumanLoginResponse login) {
    const HumanAnswer answer = co_await call(login.token(), "GET", posPath("/management-payouts/checks"));
    const Json& checks = objectOr(answer, "Payout checks required");
    const Json* differences = findMember(checks, "differences");
    const Json* shortShifts = findMember(checks, "short_shifts");
    // Both lists must be present as arrays, though either may be empty. The whole object is
    // returned, so callers can rely on these two members.
    if (differences == nullptr || !differences->is_array() || shortShifts == nullptr || !shortShifts->is_array()) {
        throw FormatException("Payout checks required");
    }
    co_return checks;
}

QCoro::Task<void> HumanCloudClient::dismissPayoutDifference(HumanLoginResponse login, std::string differenceId) {
    std::string path = posPath("/management-payouts/differences") + idSegment(differenceId) + "/dismiss";
    // Sends an empty JSON object as the body and does not read the answer.
    co_await call(login.token(), "POST", std::move(path), Json::object());
}

QCoro::Task<std::vector<Json>> HumanCloudClient::expenseCategories(HumanLoginResponse login) {
    // This list belongs to the accounting paths, so the path is written out whole and not built
    // with posPath.
    const HumanAnswer answer = co_await call(login.token(), "GET", "/api/v1/accounting/expense-categories");
    co_return items(answer);
}

QCoro::Task<LoyaltySettings> HumanCloudClient::loyaltySettings(HumanLoginResponse login) {
    const HumanAnswer answer = co_await call(login.token(), "GET", posPath("/loyalty-settings"));
    co_return LoyaltySettings::fromJson(answer.body);
}

QCoro::Task<std::vector<LoyaltySettingChange>> HumanCloudClient::loyaltySettingChanges(HumanLoginResponse login) {
    const HumanAnswer answer = co_await call(login.token(), "GET", posPath("/loyalty-settings/changes"));
    co_return LoyaltySettingChange::listOf(answer.body);
}

// Only the fields set in the change are sent, next to the expected version and the request id. The
// settings returned are decoded from the answer, not assembled from the change.
QCoro::Task<LoyaltySettings> HumanCloudClient::setLoyaltySettings(HumanLoginResponse login,
                                                                  std::int64_t expectedRowVersion,
                                                                  std::string requestId, LoyaltySettingsChange change,
                                                                  bool acceptMedicinesWarning) {
    Json body = {{"expected_row_version", expectedRowVersion}, {"request_id", requestId}};
    // Tests whether a value is given, not whether it is true: switching loyalty off sends
    // "enabled": false, while an absent value sends nothing.
    if (change.enabled) body["enabled"] = *change.enabled;
    putWhenGiven(body, "earn_amount", change.earnAmount);
    putWhenGiven(body, "point_value", change.pointValue);
    if (change.minPoints) body["min_points"] = *change.minPoints;
    if (change.expiryMonths) body["expiry_months"] = *change.expiryMonths;
    if (change.medicinesAllowed) body["medicines_allowed"] = *change.medicinesAllowed;
    // The acceptance is sent only when true; otherwise the key is missing and not false.
    if (acceptMedicinesWarning) body["accept_medicines_warning"] = true;
    const HumanAnswer answer = co_await call(login.token(), "PATCH", posPath("/loyalty-settings"), std::move(body));
    co_return LoyaltySettings::fromJson(answer.body);
}

QCoro::Task<std::vector<Json>> HumanCloudClient::deliveryFees(HumanLoginResponse login) {
    const HumanAnswer answer = co_await call(login.token(), "GET", posPath("/delivery-fees"));
    co_return rows(answer);
}

QCoro::Task<std::vector<DeliveryFee>> HumanCloudClient::activeDeliveryFees(HumanLoginResponse login) {
    const HumanAnswer answer = co_await call(login.token(), "GET", posPath("/delivery-fees/active"));
    // The active fees are decoded into DeliveryFee values, while deliveryFees hands out the JSON
    // rows as they are.
    co_return DeliveryFee::listOf(answer.body);
}

QCoro::Task<Json> HumanCloudClient::addDeliveryFee(HumanLoginResponse login, std::string requestId, std::string name,
                                                   std::string price, DeliveryFeeRange range) {
    // Both ends of the range are always in the body, and an absent end is sent as null.
    Json body = {{"name", name},
                 {"price", price},
                 {"from_km", textOrNull(range.fromKm)},
                 {"to_km", textOrNull(range.toKm)},
                 {"request_id", requestId}};
    const HumanAnswer answer = co_await call(login.token(), "POST", posPath("/delivery-fees"), std::move(body));
    co_return rowWithTextId(answer, "Delivery fee required");
}

QCoro::Task<Json> HumanCloudClient::changeDeliveryFee(HumanLoginResponse login, std::string feeId,
                                                      std::int64_t expectedRowVersion, DeliveryFeeChange change) {
    std::string path = posPath("/delivery-fees") + idSegment(feeId);
    Json body = Json::object();
    putWhenGiven(body, "name", change.name);
    putWhenGiven(body, "price", change.price);
    // There are three cases. No range leaves both ends out of the body; a range with both ends
    // sends both; a range from "5" with no upper end sends from_km "5" and to_km null, which
    // clears the old upper end.
    if (change.range) {
        body["from_km"] = textOrNull(change.range->fromKm);
        body["to_km"] = textOrNull(change.range->toKm);
    }
    putWhenGiven(body, "status", change.status);
    // The expected version is sent with every change, even one that sets no other field.
    body["expected_row_version"] = expectedRowVersion;
    const HumanAnswer answer = co_await call(login.token(), "PATCH", std::move(path), std::move(body));
    co_return rowWithTextId(answer, "Delivery fee required");
}

QCoro::Task<DeliveryFeeRefund> HumanCloudClient::deliveryFeeRefund(HumanLoginResponse login) {
    const HumanAnswer answer = co_await call(login.token(), "GET", posPath("/delivery-fees/refund-on-returns"));
    co_return refundSetting(answer);
}

QCoro::Task<DeliveryFeeRefund> HumanCloudClient::setDeliveryFeeRefund(HumanLoginResponse login, bool refund,
                                                                      std::int64_t expectedRowVersion) {
    // The version expected here is the kind that deliveryFeeRefund returns, so callers read the
    // setting first. The answer brings a version again, which serves the next change.
    Json body = {{"refund_delivery_fee_on_returns", refund}, {"expected_row_version", expectedRowVersion}};
    const HumanAnswer answer =
        co_await call(login.token(), "PATCH", posPath("/delivery-fees/refund-on-returns"), std::move(body));
    co_return refundSetting(answer);
}

QCoro::Task<std::vector<Json>> HumanCloudClient::paymentMethods(HumanLoginResponse login) {
    const HumanAnswer answer = co_await call(login.token(), "GET", posPath("/payment-methods"));
    // The service lists them under "items", as it answers the accounting settings and the credit pages.
    co_return items(answer);
}

QCoro::Task<std::vector<Json>> HumanCloudClient::paymentMethodBankAccounts(HumanLoginResponse login) {
    const HumanAnswer answer = co_await call(login.token(), "GET", posPath("/payment-methods/bank-accounts"));
    co_return items(answer);
}

QCoro::Task<Json> HumanCloudClient::addPaymentMethod(HumanLoginResponse login, std::string requestId,
                                                     std::string name, std::string kind,
                                                     std::optional<PaymentArrival> arrival) {
    Json body = {{"name", name}, {"kind", kind}};
    // Without an arrival the new method is sent with neither arrival key, and the service is not
    // told where the money goes.
    putArrival(body, arrival);
    body["request_id"] = requestId;
    const HumanAnswer answer = co_await call(login.token(), "POST", posPath("/payment-methods"), std::move(body));
    co_return rowWithTextId(answer, "Payment method required");
}

QCoro::Task<Json> HumanCloudClient::changePaymentMethod(HumanLoginResponse login, std::string methodId,
                                                        std::int64_t expectedRowVersion, PaymentMethodChange change) {
    std::string path = posPath("/payment-methods") + idSegment(methodId);
    Json body = Json::object();
    putWhenGiven(body, "name", change.name);
    putWhenGiven(body, "kind", change.kind);
    // The same rule as on creation applies: an absent arrival is not mentioned, and a given one
    // sends both keys. Changing only the name therefore does not send null over a stored account.
    putArrival(body, change.arrival);
    putWhenGiven(body, "status", change.status);
    body["expected_row_version"] = expectedRowVersion;
    const HumanAnswer answer = co_await call(login.token(), "PATCH", std::move(path), std::move(body));
    co_return rowWithTextId(answer, "Payment method required");
}

QCoro::Task<void> HumanCloudClient::removePaymentMethod(HumanLoginResponse login, std::string methodId) {
    std::string path = posPath("/payment-methods") + idSegment(methodId);
    // Nothing in the answer is examined; the removal counts as done when the call returns without
    // an exception.
    co_await call(login.token(), "DELETE", std::move(path));
}

QCoro::Task<std::vector<ReturnRequest>> HumanCloudClient::paidReturnRequests(HumanLoginResponse login, bool decided) {
    // The flag chooses one of two states, so a caller who wants both lists must make two calls.
    std::string path = posPath("/return-requests") + queryString({{"state", decided ? "DECIDED" : "WAITING"}});
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    // Here the body itself must be the list, not an object with "items". Each entry is decoded in
    // turn.
    co_return decodeEach(objectsOf(answer.body, "Expected returns"), ReturnRequest::fromJson);
}

// The requestId here names the return being decided and goes into the path; it is not an id for a
// new request as in the add calls.
QCoro::Task<ReturnRequest> HumanCloudClient::decidePaidReturnRequest(HumanLoginResponse login, std::string requestId,
                                                                     bool approve, std::optional<std::string> reason) {
    std::string path = posPath("/return-requests/") + encodePathComponent(requestId) + (approve ? "/approve" : "/refuse");
    Json body = Json::object();
    // A reason goes only with a refusal. On approval a given reason is dropped, and the body stays
    // an empty object, as it does for a refusal without a reason.
    if (!approve && reason) body["reason"] = *reason;
    const HumanAnswer answer = co_await call(login.token(), "POST", std::move(path), std::move(body));
    co_return ReturnRequest::fromJson(objectOr(answer, "Expected the return"));
}

}  // namespace tovera
