/*
 * Turns an already parsed JSON body into a pairing request, or throws the same LanProblem
 * whichever part of it is wrong.
 */
#include "main_runtime/lan/lan_pairing_request.h"

#include "main_runtime/lan/lan_problem.h"
#include "protocol/core/shapes.h"

namespace tovera {
namespace {

bool isHexOfLength(const Json& value, std::size_t length) {
    return value.is_string() && value.get_ref<const std::string&>().size() == length &&
           isLowerHex(value.get_ref<const std::string&>());
}

}  // namespace

LanPairingRequest lanPairingRequest(const Json& body) {
    const LanProblem invalid(400, "INVALID_REQUEST", "A pairing proof and terminal role are required");
    // Three distinct names present in an object of exactly three members leave no room for a
    // fourth, so an unexpected member is refused, and at() below finds each name.
    if (!body.is_object() || body.size() != 3 || !body.contains("role") || !body.contains("nonce") ||
        !body.contains("proof")) {
        throw invalid;
    }
    const Json& role = body.at("role");
    if (!(role == "SECONDARY" || role == "PAYMENT") || !isHexOfLength(body.at("nonce"), 32) ||
        !isHexOfLength(body.at("proof"), 64)) {
        throw invalid;
    }
    return {role.get<std::string>(), body.at("nonce").get<std::string>(), body.at("proof").get<std::string>()};
}

}  // namespace tovera
