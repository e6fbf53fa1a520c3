#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"

namespace tovera {

class MainStoreScope;

enum class RequiredWorkKind { command, sourceEffect, directive };

// The kind's stored text: "command", "sourceEffect" or "directive".
std::string_view requiredWorkKindName(RequiredWorkKind kind);
// The kind whose stored text is `name`; else "Unsupported required work kind".
RequiredWorkKind requiredWorkKindNamed(std::string_view name);

// One item of work the service requires of this Main: a Main command, a source
// effect or a retail directive delivery. Its identity text is what must never
// change for the same item.
class RemoteRequiredWork {
public:
    // A Main command; `attempted` reads its "retry_count" too (a command read by
    // id or restored from storage, not one of the pending list).
    static RemoteRequiredWork command(std::string text, const MainStoreScope& scope, bool attempted);
    static RemoteRequiredWork sourceEffect(std::string text, const MainStoreScope& scope);
    // `nested`: the delivery fields sit under "delivery" beside "intent".
    static RemoteRequiredWork directive(std::string text, const MainStoreScope& scope, bool nested);
    // The same of `text` already parsed as `object`.
    static RemoteRequiredWork directive(std::string text, const Json& object, const MainStoreScope& scope,
                                        bool nested);

    // The objects of a pending list; else "Expected direct required-work array"
    // or "Expected required-work object".
    static std::vector<Json> array(std::string_view text);

    RequiredWorkKind kind() const noexcept { return kind_; }
    const std::string& rawText() const noexcept { return rawText_; }
    const std::string& id() const noexcept { return id_; }
    const std::string& state() const noexcept { return state_; }
    const std::string& payloadHash() const noexcept { return payloadHash_; }
    const std::string& operationType() const noexcept { return operationType_; }
    const std::string& identityText() const noexcept { return identityText_; }
    int payloadVersion() const noexcept { return payloadVersion_; }
    const std::optional<int>& retryCount() const noexcept { return retryCount_; }
    const std::optional<std::string>& payloadText() const noexcept { return payloadText_; }

    // The item's key within its kind: id + "/" + payload version.
    std::string key() const;
    // Whether the service already treats the item as final.
    bool remotelyFinal() const;
    // Whether the service treats an item of `kind` in `state` as final.
    static bool finalState(RequiredWorkKind kind, std::string_view state);

private:
    RemoteRequiredWork() = default;

    RequiredWorkKind kind_ = RequiredWorkKind::command;
    std::string rawText_;
    std::string id_;
    std::string state_;
    std::string payloadHash_;
    std::string operationType_;
    std::string identityText_;
    int payloadVersion_ = 1;
    std::optional<int> retryCount_;
    std::optional<std::string> payloadText_;
};

// The raw object of a Main command of `operationType` on `aggregateType` for
// this Main's pharmacy, branch and terminal whose payload text is its payload;
// anything else is the format error `refusal`.
Json scopedCommandObject(const RemoteRequiredWork& work, const MainStoreScope& scope, std::string_view operationType,
                         std::string_view aggregateType, const std::string& refusal);

// Required work that no local owner can carry out.
class UnimplementedRequiredWork : public ToveraFailure {
public:
    UnimplementedRequiredWork(RequiredWorkKind kind, std::string id, std::string operationType);
    const char* typeName() const noexcept override { return "UnimplementedRequiredWork"; }

    RequiredWorkKind kind() const noexcept { return kind_; }
    const std::string& id() const noexcept { return id_; }
    const std::string& operationType() const noexcept { return operationType_; }

private:
    RequiredWorkKind kind_;
    std::string id_;
    std::string operationType_;
};

// An expiry directive that cannot finish while Waste on its lot is pending.
class ExpiryAwaitsWaste : public StateError {
public:
    explicit ExpiryAwaitsWaste(const std::string& directiveId);
    const char* typeName() const noexcept override { return "ExpiryAwaitsWaste"; }
};

}  // namespace tovera
