#pragma once

#include "main_runtime/directives/directive_kind_rules.h"

namespace tovera {

// The rules of SUPPLIER_RETURN: every line moves quarantined stock of a lot
// out to the supplier, or the whole return is declined before it commits.
class SupplierReturnDirectiveRules final : public DirectiveKindRules {
public:
    static constexpr std::size_t kMaxLines = 1000;

    std::string kind() const override { return "SUPPLIER_RETURN"; }
    std::vector<std::string> rootKinds() const override {
        return {"inventory.supplier_returns", "inventory.supplier_return_lines"};
    }
    void validate(const RetailDirectiveRecovery& recovery) const override;
    DirectiveLots lots(const DirectiveStore& store, const Json& payload) const override;
    DirectivePlan plan(const DirectiveStore& store, const ProtocolInstant& instant, const std::string& directiveId,
                       const DirectiveEffectIds& effectIds, const std::vector<FefoLot>& lots,
                       Json payload) const override;
    void requireResult(const Json& serverResult, const Json& localResult, const Json& application) const override;
    bool rootsIncorporated(const Json& localResult, const Json& application, const DirectiveRowsByKind& rows,
                           const MainStoreScope& scope) const override;
};

}  // namespace tovera
