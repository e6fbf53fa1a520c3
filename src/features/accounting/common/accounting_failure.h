#pragma once

#include <optional>
#include <string>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"

namespace tovera {

// The one failure of an accounting call, in exactly five kinds. Code that
// catches accounting failures catches this type only and lets every other
// error pass.
class AccountingFailure : public ToveraFailure {
public:
    enum class Kind {
        refused,       // the service answered with a refusal
        notSetUp,      // accounting is not started for this pharmacy
        notAvailable,  // this server has no accounting API
        unconfirmed,   // a change may have reached the service; its outcome is unknown
        offline,       // the service was not reached, or a read got no answer; nothing changed
    };

    static AccountingFailure refused(std::string code, std::string detail = {}, std::optional<Json> details = {},
                                     int statusCode = 0);
    static AccountingFailure notSetUp();
    static AccountingFailure notAvailable();
    static AccountingFailure unconfirmed();
    static AccountingFailure offline();

    const char* typeName() const noexcept override { return "AccountingFailure"; }
    Kind kind() const noexcept { return kind_; }
    // A refusal's code, detail (empty when none came), string-keyed details
    // object (or none) and HTTP status (0 when unknown); empty for the other kinds.
    const std::string& code() const noexcept { return code_; }
    const std::string& detail() const noexcept { return detail_; }
    const std::optional<Json>& details() const noexcept { return details_; }
    int statusCode() const noexcept { return statusCode_; }

private:
    AccountingFailure(Kind kind, std::string message);

    Kind kind_;
    std::string code_;
    std::string detail_;
    std::optional<Json> details_;
    int statusCode_ = 0;
};

}  // namespace tovera
