#pragma once

#include "main_runtime/directives/directive_kind_rules.h"

namespace tovera {

class MainPharmacyClock;

// The rules of EXPIRY_SWEEP (write off what is available on an expired lot)
// and EXPIRY_MANUAL (write off a fixed quantity, or decline when less is available).
class ExpiryDirectiveRules final : public DirectiveKindRules {
public:
    explicit ExpiryDirectiveRules(bool manual) : manual_(manual) {}

    std::string kind() const override { return manual_ ? "EXPIRY_MANUAL" : "EXPIRY_SWEEP"; }
    std::vector<std::string> rootKinds() const override { return {"inventory.expiry_write_offs"}; }
    void validate(const RetailDirectiveRecovery& recovery) const override;
    DirectiveLots lots(const DirectiveStore& store, const Json& payload) const override;
    DirectivePlan plan(const DirectiveStore& store, const ProtocolInstant& instant, const std::string& directiveId,
                       const DirectiveEffectIds& effectIds, const std::vector<FefoLot>& lots,
                       Json payload) const override;
    void requireResult(const Json& serverResult, const Json& localResult, const Json& application) const override;
    bool rootsIncorporated(const Json& localResult, const Json& application, const DirectiveRowsByKind& rows,
                           const MainStoreScope& scope) const override;

private:
    std::string expiryKey(const Json& payload, const std::string& directiveId) const;

    bool manual_;
};

// The installed checkpoint's clock of this pharmacy.
MainPharmacyClock installedPharmacyClock(const DirectiveStore& store);

}  // namespace tovera
