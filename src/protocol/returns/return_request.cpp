/*
 * Turns the JSON of a return request into a read-only view, keeping amounts and quantities as the
 * text received, without parsing or arithmetic. The id, the state and each line's name and
 * quantity are required and fail with FormatException; the other members may be absent. The goods
 * and refund rows come from the "display" object, the grand total from "quote".
 */
#include "protocol/returns/return_request.h"

#include "protocol/core/members.h"
#include "protocol/core/failures.h"

namespace tovera {

namespace {

// Missing, null and non-text members all fail with the caller's message; an empty text passes.
std::string requiredText(const Json& object, std::string_view key, const char* message) {
    const Json* value = findMember(object, key);
    if (value == nullptr || !value->is_string()) {
        throw FormatException(message);
    }
    return value->get<std::string>();
}

bool isText(const Json* value) { return value != nullptr && value->is_string(); }

}  // namespace

ReturnRequestLine ReturnRequestLine::fromJson(const Json& line) {
    ReturnRequestLine read;
    read.name_ = requiredText(line, "name", "Expected a name");
    read.quantity_ = requiredText(line, "quantity", "Expected a quantity");
    read.unit_ = lenientNullableText(line, "unit");
    read.batch_ = lenientNullableText(line, "batch");
    read.expiry_ = lenientNullableText(line, "expiry");
    return read;
}

Json ReturnRequestLine::toJson() const {
    return Json{{"name", name_},
                {"quantity", quantity_},
                {"unit", textOrNull(unit_)},
                {"batch", textOrNull(batch_)},
                {"expiry", textOrNull(expiry_)}};
}

ReturnRequest ReturnRequest::fromJson(const Json& request) {
    ReturnRequest read;
    read.id_ = requiredText(request, "id", "Expected a request");
    const Json* state = findMember(request, "state");
    // The read below dereferences state, so this check must stay ahead of it.
    if (!isOneOf(state, {"WAITING", "APPROVED", "REFUSED"})) {
        throw FormatException("Expected a request state");
    }
    read.state_ = state->get<std::string>();
    read.branchName_ = lenientNullableText(request, "branch_name");
    read.orderNumber_ = lenientNullableText(request, "order_number");
    // The top-level number wins; the one in display is only a fallback.
    if (!read.orderNumber_) {
        if (const Json* display = lenientNullableObject(request, "display"); display != nullptr) {
            read.orderNumber_ = lenientNullableText(*display, "order_number");
        }
    }

    const Json* display = lenientNullableObject(request, "display");
    // Without a display or its list the request simply has no lines. A single entry that is not an
    // object, however, fails the whole request, unlike the refund rows further down, which are
    // skipped one by one.
    if (const Json* lines = display == nullptr ? nullptr : lenientNullableList(*display, "lines"); lines != nullptr) {
        for (const Json& line : *lines) {
            if (!line.is_object()) {
                throw TypeError("Expected a display line object");
            }
            read.lines_.push_back(ReturnRequestLine::fromJson(line));
        }
    }
    if (const Json* quote = lenientNullableObject(request, "quote"); quote != nullptr) {
        read.grandTotal_ = lenientNullableText(*quote, "grand_total");
    }
    // Refund rows are shown as far as they read; a row of another shape is left out.
    if (const Json* refunds = display == nullptr ? nullptr : lenientNullableList(*display, "refunds");
        refunds != nullptr) {
        for (const Json& refund : *refunds) {
            const Json* name = findMember(refund, "name");
            const Json* amount = findMember(refund, "amount");
            if (isText(name) && isText(amount)) {
                read.refunds_.emplace_back(name->get<std::string>(), amount->get<std::string>());
            }
        }
    }

    // This read and the two like it below discard their result: they stay for the type check, so a
    // malformed member is refused although the view does not offer it.
    lenientNullableText(request, "decided_by_user_id");
    read.decidedByName_ = lenientNullableText(request, "decided_by_name");
    lenientNullableText(request, "decided_at");
    read.reason_ = lenientNullableText(request, "reason");
    lenientNullableText(request, "created_at");
    return read;
}

}  // namespace tovera
