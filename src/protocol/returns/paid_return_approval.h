#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/returns/paid_return_intent.h"
#include "protocol/returns/paid_return_quote.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

// The service's prepared paid return, checked against the intent it answers,
// the Main's scope and its session.
class PaidReturnPreparation {
public:
    // The answer text is kept as it came.
    PaidReturnPreparation(std::string answer, const PaidReturnIntent& intent, const MainStoreScope& scope,
                          std::string_view sessionId);
    // The answer object is kept as its insertion-order text.
    PaidReturnPreparation(const Json& answer, const PaidReturnIntent& intent, const MainStoreScope& scope,
                          std::string_view sessionId);

    const std::string& rawJson() const noexcept { return rawJson_; }
    const std::string& id() const noexcept { return id_; }
    // "PREPARED", "AUTHORIZED", "APPLIED" or "CANCELLED".
    const std::string& state() const noexcept { return state_; }
    const PaidReturnQuote& quote() const noexcept { return *quote_; }

    Json toJson() const;

private:
    void check(const PaidReturnIntent& intent, const MainStoreScope& scope, std::string_view sessionId);

    std::string rawJson_;
    std::string id_;
    std::string state_;
    std::optional<PaidReturnQuote> quote_;
};

// The service's go-ahead to execute a prepared return within one minute.
class PaidReturnAuthorization : public FrozenRecord {
public:
    PaidReturnAuthorization(const Json& object, const PaidReturnIntent& intent);

    const std::string& id() const noexcept { return fields_.id; }
    const std::string& preparationId() const noexcept { return fields_.preparationId; }
    const ProtocolInstant& issuedAt() const noexcept { return *fields_.issuedAt; }
    const ProtocolInstant& executeBefore() const noexcept { return *fields_.executeBefore; }
    const PaidReturnQuote& quote() const noexcept { return *fields_.quote; }

    // Whether the instant text lies in [issued, execute-before).
    bool canStart(std::string_view now) const;

private:
    struct Fields {
        std::string id;
        std::string preparationId;
        std::optional<ProtocolInstant> issuedAt;
        std::optional<ProtocolInstant> executeBefore;
        std::optional<PaidReturnQuote> quote;
    };
    static Fields read(const Json& authorization, const PaidReturnIntent& intent);

    Fields fields_;
};

// The pharmacy setting that says whether paid returns need a user's approval.
class PaidReturnApproval {
public:
    static PaidReturnApproval fromJson(const Json& setting);

    bool needApproval() const noexcept { return needApproval_; }
    std::int64_t rowVersion() const noexcept { return rowVersion_; }

private:
    PaidReturnApproval(bool needApproval, std::int64_t rowVersion)
        : needApproval_(needApproval), rowVersion_(rowVersion) {}

    bool needApproval_;
    std::int64_t rowVersion_;
};

// One paid return as the Main keeps it.
class StoredPaidReturn {
public:
    StoredPaidReturn(PaidReturnIntent intent, std::string stage, std::optional<PaidReturnPreparation> preparation,
                     std::optional<std::string> authorizationId, std::optional<std::string> executionStartedAt,
                     std::optional<std::string> claimPayload);

    const PaidReturnIntent& intent() const noexcept { return intent_; }
    const std::string& stage() const noexcept { return stage_; }
    const std::optional<PaidReturnPreparation>& preparation() const noexcept { return preparation_; }
    const std::optional<std::string>& authorizationId() const noexcept { return authorizationId_; }
    const std::optional<std::string>& executionStartedAt() const noexcept { return executionStartedAt_; }
    const std::optional<std::string>& claimPayload() const noexcept { return claimPayload_; }

private:
    PaidReturnIntent intent_;
    std::string stage_;
    std::optional<PaidReturnPreparation> preparation_;
    std::optional<std::string> authorizationId_;
    std::optional<std::string> executionStartedAt_;
    std::optional<std::string> claimPayload_;
};

// What the Main's paid-returns screen shows.
class PaidReturnView {
public:
    PaidReturnView(std::vector<Json> sales, std::vector<Json> returns, std::optional<std::string> problemCode,
                   bool needsApproval, std::optional<std::string> ownerUserId, std::optional<Json> pendingApproval);

    // Sales offered for return, newest first.
    const std::vector<Json>& sales() const noexcept { return sales_; }
    // Local returns, newest first.
    const std::vector<Json>& returns() const noexcept { return returns_; }
    // "MAIN_TRANSITION_BLOCKED" when the Main cannot take returns now.
    const std::optional<std::string>& problemCode() const noexcept { return problemCode_; }
    bool needsApproval() const noexcept { return needsApproval_; }
    const std::optional<std::string>& ownerUserId() const noexcept { return ownerUserId_; }
    const std::optional<Json>& pendingApproval() const noexcept { return pendingApproval_; }

private:
    std::vector<Json> sales_;
    std::vector<Json> returns_;
    std::optional<std::string> problemCode_;
    bool needsApproval_;
    std::optional<std::string> ownerUserId_;
    std::optional<Json> pendingApproval_;
};

// A return whose online start window has passed.
TOVERA_FAILURE_TYPE(PaidReturnGoAheadExpired, StateError);

// The Main's clock is behind the authorization's issue time by `behind`.
class PaidReturnClockBehind final : public StateError {
public:
    explicit PaidReturnClockBehind(std::chrono::microseconds behind)
        : StateError("Main clock behind the online return authorization"), behind_(behind) {}

    std::chrono::microseconds behind() const noexcept { return behind_; }
    const char* typeName() const noexcept override { return "PaidReturnClockBehind"; }

private:
    std::chrono::microseconds behind_;
};

}  // namespace tovera
