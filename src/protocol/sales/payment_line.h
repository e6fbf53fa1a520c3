/*
 * Holds a payment line whose amounts stay as text, so no number is parsed or rounded here.
 * fromJson is the way in, because the default constructor is private, and the accessors hand out
 * references that last as long as the line does.
 */
#pragma once

#include <optional>
#include <string>

#include "protocol/core/json.h"

namespace tovera {

// One payment line as the cashier entered it; nothing is interpreted yet.
class PaymentLine {
public:
    static PaymentLine fromJson(const Json& object);

    const std::string& methodId() const noexcept { return methodId_; }
    const std::optional<std::string>& amount() const noexcept { return amount_; }
    const std::optional<std::string>& percent() const noexcept { return percent_; }
    const std::optional<std::string>& received() const noexcept { return received_; }
    const std::optional<Json>& insurance() const noexcept { return insurance_; }

    Json toJson() const;

private:
    PaymentLine() = default;

    std::string methodId_;
    std::optional<std::string> amount_;
    std::optional<std::string> percent_;
    std::optional<std::string> received_;
    // Kept as raw JSON; fromJson fills it with an object or leaves it empty.
    std::optional<Json> insurance_;
};

}  // namespace tovera
