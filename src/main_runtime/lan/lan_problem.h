#pragma once

#include <string>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"

namespace tovera {

// The LAN service's refusal. Its detail is a fixed English text of the
// service or a cloud refusal's detail, never a token, code or key.
class LanProblem final : public ToveraFailure {
public:
    LanProblem(int status, std::string code, std::string detail);
    const char* typeName() const noexcept override { return "LanProblem"; }

    int status() const noexcept { return status_; }
    const std::string& code() const noexcept { return code_; }
    const std::string& detail() const noexcept { return message(); }

    // {"status", "code", "detail"}, in that order.
    Json toJson() const;
    // "LanProblem(<status> <code>: <detail>)".
    std::string debugText() const;

private:
    int status_;
    std::string code_;
};

}  // namespace tovera
