#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/sales/fefo.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class MainStorage;
class RetailDirectiveRecovery;
class SaleCatalogueSnapshot;
class StorageTransaction;

// The open transaction a directive's rules read through, with the storage the
// catalogue and lot readers are built over.
struct DirectiveStore {
    MainStorage& storage;
    const StorageTransaction& transaction;

    const MainStoreScope& scope() const;
    // The sale catalogue as the transaction sees it, taken at the first call.
    const SaleCatalogueSnapshot& catalogue() const;

    mutable std::shared_ptr<const SaleCatalogueSnapshot> catalogue_ = nullptr;
};

// The lots a directive acts on, and every lot of their stocks, read together;
// both in ascending inventory lot id by code unit, ties in the order read.
struct DirectiveLots {
    std::vector<FefoLot> acted;
    std::vector<FefoLot> ofTheirStocks;
};

// Gathers a directive's lots stock by stock and puts them in lot id order once.
class DirectiveLotsGathering {
public:
    // The stock's lots, which join only when `acts` picks any of them, marking those it picks.
    void add(std::vector<FefoLot> ofStock, const std::function<bool(const FefoLot&)>& acts);
    // Every lot added and those picked, in lot id order.
    DirectiveLots ordered() &&;

private:
    std::vector<FefoLot> lots_;
    std::vector<bool> picked_;
};

// The retained {line_id, movement_id} of an effect key; fails when none was retained.
using DirectiveEffectIds = std::function<Json(const std::string& key)>;

// Replica rows of an installed checkpoint by kind; an absent kind has none.
using DirectiveRowsByKind = std::map<std::string, std::vector<Json>>;

// What a directive does to stock, in the order the effects are applied and uploaded.
struct DirectivePlan {
    std::vector<Json> effects;
    std::string outcome;
    Json document;
};

// Everything about a directive that differs by kind. Implementations hold no
// state but the expiry flag and are shared; every member that reads storage
// reads through the caller's transaction and never writes.
class DirectiveKindRules {
public:
    virtual ~DirectiveKindRules() = default;

    virtual std::string kind() const = 0;
    // The checkpoint replica kinds the service's records of an application land in.
    virtual std::vector<std::string> rootKinds() const = 0;
    virtual void validate(const RetailDirectiveRecovery& recovery) const = 0;
    virtual DirectiveLots lots(const DirectiveStore& store, const Json& payload) const = 0;
    // `lots` are the acted lots, in the lot id order DirectiveLots gives them; the payload is the
    // plan's to take over, as the document that holds it.
    virtual DirectivePlan plan(const DirectiveStore& store, const ProtocolInstant& instant,
                               const std::string& directiveId, const DirectiveEffectIds& effectIds,
                               const std::vector<FefoLot>& lots, Json payload) const = 0;
    // The service's result of the application against the local result and the application.
    virtual void requireResult(const Json& serverResult, const Json& localResult, const Json& application) const = 0;
    // False while the checkpoint lacks the records; a contradiction fails.
    virtual bool rootsIncorporated(const Json& localResult, const Json& application, const DirectiveRowsByKind& rows,
                                   const MainStoreScope& scope) const = 0;
};

// The rules of a kind, or nullptr for a kind without rules.
const DirectiveKindRules* directiveRulesFor(std::string_view kind);
// Every kind's rules: RECALL, EXPIRY_SWEEP, EXPIRY_MANUAL, SUPPLIER_RETURN.
const std::vector<const DirectiveKindRules*>& allDirectiveRules();

// The manufacturing batch's pharmacy product is initialised on this branch;
// else a state error naming `label`.
void requireInitializedItem(const DirectiveStore& store, const SaleCatalogueSnapshot& snapshot, const Json& batch,
                            std::string_view label);

// The text of `key` of every effect, in effect order.
std::vector<std::string> effectTexts(const Json& effects, std::string_view key);
// The canonical JSON of a list of texts.
std::string canonicalTexts(const std::vector<std::string>& texts);

// A positive-or-zero quantity of at most 14 integer and 6 fraction digits.
bool isDirectiveQuantity(std::string_view text);
// A cost of at most 15 integer and 4 fraction digits.
bool isDirectiveCost(std::string_view text);

// Whether the member is quantity text equal in value to `expected`; a non-text
// member fails with "Expected string <key>".
bool sameQuantityMember(const Json& row, std::string_view key, const Json& expected);
// The same for money.
bool sameMoneyMember(const Json& row, std::string_view key, const Json& expected);

// The rows of a kind whose member is the text.
std::vector<Json> rowsWhere(const DirectiveRowsByKind& rows, const std::string& kind, std::string_view member,
                            const Json& value);

// The catalogue records of the kind whose "id" is one of the ids exactly, in
// the kind's order, read through the id index rather than the whole kind.
std::vector<Json> recordsWithIds(const SaleCatalogueSnapshot& snapshot, std::string_view kind,
                                 const std::vector<std::string>& ids);
// The same for one id; none when the id is not text.
std::vector<Json> recordsWithId(const SaleCatalogueSnapshot& snapshot, std::string_view kind, const Json& id);

// The lots of one stock as the sale lots see them inside the transaction.
std::vector<FefoLot> stockLots(const DirectiveStore& store, const std::string& stockId);

// The payload taken over as a plan's document, with room for the `added` members the plan then
// writes: a copy, or growing past the payload's own members, would copy its thousand lines.
Json directiveDocument(Json payload, std::size_t added);

// The effect object: the retained identity, whose members it takes, followed by the common keys.
Json directiveEffect(Json identity, const FefoLot& lot, const std::string& batchId,
                     const std::string& correlationId, const Quantity& quantity, const ProtocolInstant& instant,
                     std::string_view movementType, std::string_view fromBucket, std::string_view toBucket);

// Appends a kind's own member, which the effect does not have yet, without looking for it first.
void addEffectMember(Json& effect, std::string_view key, Json value);

// The rules of RECALL: quarantine what is available on every lot of a batch.
class RecallDirectiveRules final : public DirectiveKindRules {
public:
    std::string kind() const override { return "RECALL"; }
    std::vector<std::string> rootKinds() const override;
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
