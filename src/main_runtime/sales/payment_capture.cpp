/*
 * Builds payment captures as frozen JSON records and refuses any whose fields are malformed. The
 * factories only assemble an object; all of them end in fromJson, where Fields::read checks the
 * members before the record exists. The order share, points, credit flag and payment method are
 * not kept as fields but read from request_snapshot on each call.
 */
#include "main_runtime/sales/payment_capture.h"

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

constexpr std::string_view kCaptureKeys[] = {"id",       "method",   "amount",           "captured_at",
                                             "provider", "provider_reference", "request_snapshot", "response_snapshot"};

Money captureAmount(const Json& capture) {
    const std::string text = stringField(capture, "amount");
    // The length limit comes first, so the pattern is only tried on text of at most 32 characters.
    if (text.size() > 32 || !matchDecimal(text, {.fractionDigits = 4})) {
        throw FormatException("Exact positive capture amount required");
    }
    Money amount(text);
    // Zero can be well formed as a decimal, so it needs this check of its own.
    if (amount.units().is_zero()) {
        throw FormatException("Capture amount must be positive");
    }
    return amount;
}

// Writes all eight members, with explicit nulls for the provider fields, because Fields::read
// refuses an object that lacks one. The record keeps insertion order, so moving these lines would
// change the stored text.
Json captureObject(const std::string& id, std::string_view method, const std::string& amount,
                   const std::string& capturedAt, Json request) {
    Json object = Json::object();
    object["id"] = id;
    object["method"] = method;
    object["amount"] = amount;
    object["captured_at"] = capturedAt;
    object["provider"] = nullptr;
    object["provider_reference"] = nullptr;
    object["request_snapshot"] = std::move(request);
    object["response_snapshot"] = Json::object();
    return object;
}

}  // namespace

struct PaymentCapture::Fields {
    std::string id;
    std::string method;
    Money amount;
    ProtocolInstant capturedAt;

    static Fields read(const Json& capture) {
        // Keys are unique, so eight members that are all known must be exactly the expected set. A
        // missing key shows in the size, a misspelt one in the loop.
        bool known = capture.size() == 8;
        for (const auto& [key, value] : capture.items()) {
            known = known && isOneOf(key, kCaptureKeys);
        }
        if (!known) {
            throw FormatException("Exact payment capture fields required");
        }
        std::string id = uuidField(capture, "id");
        std::string method = stringField(capture, "method");
        if (!isOneOf(method, {"CASH", "CARD", "OTHER"})) {
            throw FormatException("Unsupported capture method");
        }
        Money amount = captureAmount(capture);
        ProtocolInstant capturedAt = instantField(capture, "captured_at");
        // These four calls are made for their checks alone; the values stay in the JSON.
        nullableString(capture, "provider");
        nullableString(capture, "provider_reference");
        objectField(capture, "request_snapshot");
        objectField(capture, "response_snapshot");
        return {std::move(id), std::move(method), std::move(amount), std::move(capturedAt)};
    }
};

// The fields are read while the arguments are evaluated, so bad input throws before the base
// record is built.
PaymentCapture::PaymentCapture(const Json& object) : PaymentCapture(object, Fields::read(object)) {}

PaymentCapture::PaymentCapture(const Json& object, Fields&& fields)
    : FrozenRecord(object), id_(std::move(fields.id)), method_(std::move(fields.method)),
      amount_(std::move(fields.amount)), capturedAt_(std::move(fields.capturedAt)) {}

PaymentCapture PaymentCapture::fromJson(const Json& object) {
    // Read back from its text, so the record checks what it stores.
    return PaymentCapture(parseJsonText(WireJson::javascript(object)));
}

PaymentCapture PaymentCapture::cash(const std::string& amount, const std::string& capturedAt, const std::string& id) {
    return fromJson(captureObject(id, "CASH", amount, capturedAt, Json::object()));
}

// For 40.00 of an order paid with a 50.00 note, amount is 50.00 and allocated_amount 40.00, and
// share() later returns the units of 40.00.
PaymentCapture PaymentCapture::share(const Share& share) {
    Json request = Json::object();
    request["payment_method"] = share.method;
    request["allocated_amount"] = share.allocated;
    if (share.percentLabel) {
        request["entered_percent"] = *share.percentLabel;
    }
    if (share.extra) {
        // Copied last, so an extra member with the same name as one set above replaces it.
        for (const auto& [key, value] : share.extra->items()) {
            request[key] = value;
        }
    }
    return fromJson(
        captureObject(share.id, share.givesChange ? "CASH" : "OTHER", share.amount, share.capturedAt, std::move(request)));
}

// A capture without a textual allocated_amount, such as one from cash(), pays with its whole
// amount.
BigInteger PaymentCapture::share() const {
    const Json capture = toJson();
    const Json* allocated = findMember(capture.at("request_snapshot"), "allocated_amount");
    if (allocated != nullptr && allocated->is_string()) {
        return Money(allocated->get<std::string>()).units();
    }
    return amount_.units();
}

// The count sits two levels deep and must be text: {"points":{"points":"150"}} gives 150, while a
// missing or numeric count gives 0.
BigInteger PaymentCapture::points() const {
    const Json capture = toJson();
    const Json* points = findMember(capture.at("request_snapshot"), "points");
    const Json* count = points != nullptr && points->is_object() ? findMember(*points, "points") : nullptr;
    if (count == nullptr || !count->is_string()) {
        return 0;
    }
    return ExactDecimal::parseUnits(count->get<std::string>(), 0, 4096);
}

bool PaymentCapture::credit() const {
    const Json capture = toJson();
    const Json& request = capture.at("request_snapshot");
    // The presence of the key decides, whatever its value, so even a null member makes the capture
    // a credit.
    return request.contains("on_account") || request.contains("insurance");
}

std::optional<Json> PaymentCapture::paymentMethod() const {
    const Json capture = toJson();
    const Json* method = findMember(capture.at("request_snapshot"), "payment_method");
    return method != nullptr && method->is_object() ? std::optional(*method) : std::nullopt;
}

}  // namespace tovera
