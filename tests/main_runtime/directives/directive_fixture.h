#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/directives/directive_kind_rules.h"
#include "protocol/core/json.h"

namespace tovera::test {

// A Main of the authority fixture whose installed checkpoint holds one
// manufacturing batch of an initialised central product with one branch stock;
// a test adds the stock's lots with their buckets.
class DirectiveTest : public AuthorityTest {
public:
    static const std::string kBatch;
    static const std::string kStock;
    static const std::string kProduct;
    static const std::string kPharmacyProduct;
    static const std::string kDirective;
    static const std::string kUser;

    // The directive as the service returns it, in the nested delivery form.
    static Json directiveObject(const std::string& kind, const Json& payload, const Json& requester = kUser,
                                const std::string& state = "PENDING", int attempt = 1,
                                const std::string& id = kDirective);
    // An expiry payload for a lot of the stock expiring on 2025-03-01; with a
    // quantity, the manual form of it.
    static Json expiryPayload(const std::string& lotId, const std::optional<std::string>& manualQuantity = std::nullopt);

protected:
    void SetUp() override;

    // A lot of the stock (or of `stockId`) expiring on `expiry`.
    void addLot(const std::string& lotId, const std::string& physical, const std::string& hold = "0.000000",
                const std::string& quarantine = "0.000000", const std::string& expiry = "2025-03-01",
                const std::string& stockId = kStock);
    // A second stock of the branch over its own batch of the same product.
    void addStock(const std::string& stockId, const std::string& batchId);
    // A lot row of `stock` as this branch's checkpoint holds it, with ten units.
    static Json scopedLotRow(const std::string& id, const std::string& stock);
    // A lot row stored as `text` exactly, with a baseline of ten units.
    void installLotText(const std::string& recordKey, const std::string& lotId, const std::string& text);
    // Lot rows, each an id and its text, of a receipt whose operation the outbox still holds.
    void holdPendingLotReceipt(const std::string& operationId,
                               const std::vector<std::pair<std::string, std::string>>& lots);
    // The text with `members` written in before its closing brace.
    static std::string withMembers(std::string text, const std::string& members);

    static std::string directiveText(const std::string& kind, const Json& payload, const Json& requester = kUser);

    // Runs `step` with the rules' view of one write transaction.
    void withStore(const std::function<void(const DirectiveStore&)>& step);
    // The rules' plan with effect identities made from each key.
    DirectivePlan planOf(const DirectiveKindRules& rules, const Json& payload,
                         const std::string& instant = "2025-03-01T10:00:00Z");
    // "accepted", or "<type>: <message>" of what the rules' lots refuse with.
    std::string lotsRefusal(const DirectiveKindRules& rules, const Json& payload);

    // The retained identity the plans are given for a key.
    static Json identityOf(const std::string& key);
};

}  // namespace tovera::test
