/*
 * Builds the LAN refusal and renders its three values as a JSON object or one line of text; the
 * detail is kept as the base class's message.
 */
#include "main_runtime/lan/lan_problem.h"

namespace tovera {

LanProblem::LanProblem(int status, std::string code, std::string detail)
    : ToveraFailure(std::move(detail)), status_(status), code_(std::move(code)) {}

Json LanProblem::toJson() const {
    Json object = Json::object();
    object["status"] = status_;
    object["code"] = code_;
    object["detail"] = detail();
    return object;
}

std::string LanProblem::debugText() const {
    return "LanProblem(" + std::to_string(status_) + " " + code_ + ": " + detail() + ")";
}

}  // namespace tovera
