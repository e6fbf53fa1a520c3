#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

// A branch's payment policy: when on, one named Payment terminal takes payment
// and closes orders; changes are asked for against the version the user saw.
namespace tovera {

// The frozen request to change the policy.
class PaymentChangeRequest : public FrozenRecord {
public:
    PaymentChangeRequest(const std::string& changeId, bool enabled, const std::string& expectedEffectiveVersion,
                         const std::optional<std::string>& paymentTerminalId);

    const std::string& changeId() const noexcept { return changeId_; }
    const ProtocolInt64& expectedEffectiveVersion() const noexcept { return expectedEffectiveVersion_; }
    bool enabled() const noexcept { return enabled_; }
    const std::optional<std::string>& paymentTerminalId() const noexcept { return paymentTerminalId_; }
    const std::string& rawJson() const noexcept { return storedText(); }

    // The version the change has once applied, as canonical text.
    std::string desiredVersion() const;
    // The canonical hash of the request within its pharmacy, branch and requesting user.
    std::string scopedHash(const std::string& pharmacyId, const std::string& branchId, const std::string& userId) const;

private:
    struct Fields;
    PaymentChangeRequest(Fields&& fields);

    std::string changeId_;
    ProtocolInt64 expectedEffectiveVersion_;
    bool enabled_;
    std::optional<std::string> paymentTerminalId_;
};

// The policy in force on a branch.
class EffectivePaymentPolicy {
public:
    EffectivePaymentPolicy(const Json& policy, const std::string& pharmacyId, const std::string& branchId);

    bool enabled() const noexcept { return enabled_; }
    const std::optional<std::string>& paymentTerminalId() const noexcept { return paymentTerminalId_; }
    const std::optional<std::string>& appliedChangeId() const noexcept { return appliedChangeId_; }
    const ProtocolInt64& effectiveVersion() const noexcept { return effectiveVersion_; }

    // The same version, applied change, flag and terminal.
    bool sameAs(const EffectivePaymentPolicy& other) const;

private:
    bool enabled_;
    std::optional<std::string> paymentTerminalId_;
    std::optional<std::string> appliedChangeId_;
    ProtocolInt64 effectiveVersion_;
};

// A requested change as the service reports it.
class PendingPaymentChange {
public:
    PendingPaymentChange(const Json& change, const std::string& pharmacyId, const std::string& branchId);

    // The answer object as received.
    const Json& raw() const noexcept { return raw_; }
    const std::string& changeId() const noexcept { return changeId_; }
    // "PENDING" or "APPLIED".
    const std::string& state() const noexcept { return state_; }
    const EffectivePaymentPolicy& effective() const noexcept { return effective_; }
    bool desiredEnabled() const noexcept { return desiredEnabled_; }
    const std::optional<std::string>& desiredTerminalId() const noexcept { return desiredTerminalId_; }
    const ProtocolInt64& desiredVersion() const noexcept { return desiredVersion_; }
    // "PENDING", "SENT", "FAILED" or "ACKNOWLEDGED": the command sent to the Main.
    const std::string& commandState() const noexcept { return commandState_; }
    const std::string& payloadHash() const noexcept { return payloadHash_; }
    int retryCount() const noexcept { return retryCount_; }

private:
    struct Fields;
    PendingPaymentChange(Json raw, Fields&& fields);

    Json raw_;
    std::string changeId_;
    std::string state_;
    EffectivePaymentPolicy effective_;
    bool desiredEnabled_;
    std::optional<std::string> desiredTerminalId_;
    ProtocolInt64 desiredVersion_;
    std::string commandState_;
    std::string payloadHash_;
    int retryCount_;
};

// A Payment terminal of the branch that the policy can name.
struct PaymentTerminal {
    std::string id;
    std::optional<std::string> name;
};

// A branch's payment configuration.
class PaymentConfiguration {
public:
    PaymentConfiguration(const Json& configuration, const std::string& pharmacyId, const std::string& branchId);

    const EffectivePaymentPolicy& effective() const noexcept { return effective_; }
    const std::optional<PendingPaymentChange>& pending() const noexcept { return pending_; }
    const std::vector<PaymentTerminal>& paymentTerminals() const noexcept { return paymentTerminals_; }

private:
    EffectivePaymentPolicy effective_;
    std::optional<PendingPaymentChange> pending_;
    std::vector<PaymentTerminal> paymentTerminals_;
};

}  // namespace tovera
