#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

// A payment method as the counter offers it.
class PaymentMethodRef {
public:
    static std::optional<PaymentMethodRef> tryParse(const Json& value);
    // Nothing when the value is not a list; entries that do not parse are left out.
    static std::optional<std::vector<PaymentMethodRef>> listOf(const Json& value);

    const std::string& id() const noexcept { return id_; }
    const std::string& name() const noexcept { return name_; }
    // "DEFERRED_COLLECTION" or "IMMEDIATE_DISBURSEMENT".
    const std::string& kind() const noexcept { return kind_; }
    bool givesChange() const noexcept { return givesChange_; }
    // "ON_ACCOUNT", "INSURANCE" or "POINTS".
    const std::optional<std::string>& systemKey() const noexcept { return systemKey_; }
    bool deferred() const noexcept { return kind_ == "DEFERRED_COLLECTION"; }

    Json toJson() const;

private:
    PaymentMethodRef() = default;

    std::string id_;
    std::string name_;
    std::string kind_;
    bool givesChange_ = false;
    std::optional<std::string> systemKey_;
};

}  // namespace tovera
