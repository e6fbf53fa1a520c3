#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/directives/directive_boundary.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/core/plain_json.h"

namespace tovera {

// The service's result of the Main's application of a directive, checked
// against the application, directive and outcome the caller expects.
class DirectiveOwnerResult : public PlainJsonRecord {
public:
    DirectiveOwnerResult(std::string_view answerText, std::string_view applicationId, std::string_view directiveId,
                         std::string_view outcome);
};

// A boundary as the service recorded it, with the session and Full Sync retry
// count it was recorded under.
class RecoveredDirectiveBoundary : public PlainJsonRecord {
public:
    explicit RecoveredDirectiveBoundary(const Json& object);

    const DirectiveBoundaryRequest& request() const noexcept { return request_; }
    const std::string& sessionId() const noexcept { return sessionId_; }
    int fullSyncRetryCount() const noexcept { return fullSyncRetryCount_; }

private:
    DirectiveBoundaryRequest request_;
    std::string sessionId_;
    int fullSyncRetryCount_ = 0;
};

// The service's whole record of one directive for this Main, read back when the
// Main lost track of what the service recorded.
class RetailDirectiveRecovery : public PlainJsonRecord {
public:
    RetailDirectiveRecovery(std::string_view answerText, const MainStoreScope& scope);

    const std::string& id() const noexcept { return id_; }
    const std::string& hash() const noexcept { return hash_; }
    const std::string& state() const noexcept { return state_; }
    const std::string& kind() const noexcept { return kind_; }
    int attempt() const noexcept { return attempt_; }
    const std::optional<RecoveredDirectiveBoundary>& boundary() const noexcept { return boundary_; }
    const std::optional<DirectiveDrainAuthorizationRequest>& drainAuthorization() const noexcept {
        return drainAuthorization_;
    }

    // The "intent" object of toJson().
    Json intent() const;
    // A fresh decode of the recorded application, when there is one.
    std::optional<Json> application() const;

private:
    void readDelivery(const Json& delivery, const MainStoreScope& scope);
    void checkIntent(const Json& intent, const MainStoreScope& scope);
    void readDrainAuthorization(const Json& answer);
    void readBoundary(const Json& answer);
    void readApplication(const Json& answer);

    std::string id_;
    std::string hash_;
    std::string state_;
    std::string kind_;
    int attempt_ = 0;
    std::optional<RecoveredDirectiveBoundary> boundary_;
    std::optional<DirectiveDrainAuthorizationRequest> drainAuthorization_;
    std::optional<std::string> applicationText_;
};

}  // namespace tovera
