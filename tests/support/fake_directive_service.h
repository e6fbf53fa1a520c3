#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/directives/directive_boundary.h"
#include "protocol/directives/directive_recovery.h"
#include "protocol/directives/directive_reports.h"
#include "protocol/directives/directive_technical_requests.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/sync/operation_envelope.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The service's side of the retail directives of one Main: each directive's
// delivery (state and attempt), its recorded boundary, shared-drain
// authorization, technical reports and the application the Main uploaded.
// A call named in loseAnswer does its work and then loses its answer, once.
class FakeDirectiveService {
public:
    FakeDirectiveService(MainStoreScope scope, std::string sessionId)
        : scope_(std::move(scope)), sessionId_(std::move(sessionId)) {}

    // A directive as the service returns it: {"delivery": ..., "intent": ...}.
    void add(const Json& directive);
    // The directive's record, which a test may change.
    Json& directive(const std::string& id) { return directives_.at(id); }
    std::string state(const std::string& id) const;

    RetailDirectiveRecovery read(const std::string& id);
    std::vector<DirectiveReport> reports(const std::string& id);
    DirectiveBoundaryReceipt recordBoundary(const DirectiveBoundaryRequest& request, int fullSyncRetryCount);
    DirectiveDrainAuthorizationReceipt authorizeDrain(const DirectiveDrainAuthorizationRequest& request);
    DirectiveOwnerResult acknowledge(const std::string& id, const DirectiveAckRequest& request,
                                     const std::string& outcome);
    DirectiveDeliveryRecord fail(const std::string& id, const DirectiveFailureRequest& request);
    DirectiveDeliveryRecord retry(const std::string& id, const DirectiveRetryRequest& request);
    // The branch's lots and stocks as the service's rows: applied effects
    // move their buckets and raise their row versions.
    void holdStock(const std::vector<Json>& lots, const std::vector<Json>& stocks);
    // The service applies an uploaded RETAIL_DIRECTIVE_APPLICATION and
    // acknowledges its delivery; answers the branch feed changes it makes
    // (the branch service's echo), none for another operation.
    std::vector<Json> applyUpload(const OperationEnvelope& envelope);
    // What a checkpoint holds of the applied directives, by dataset: each
    // application, and its roots: a RECALL's root, request and lines, an
    // expiry's write-offs, a supplier return with its lines; and the stock
    // held, as the applications left it.
    std::map<std::string, std::vector<Json>> checkpointRows() const;

    // The names of the calls made, in order ("boundary", "ack", ...).
    // Every directive's record, by id.
    const std::map<std::string, Json>& directives() const { return directives_; }

    std::vector<std::string> calls;
    std::set<std::string> loseAnswer;
    int count(const std::string& call) const;

private:
    void answered(const std::string& call);
    Json fileReport(const std::string& id, const std::string& action, const Json& request);
    // The rows of one applied directive, by dataset.
    void rowsOf(std::map<std::string, std::vector<Json>>& rows, const Json& intent, const Json& application) const;
    void recallRows(std::map<std::string, std::vector<Json>>& rows, const Json& intent, const Json& effects) const;
    void supplierReturnRows(std::map<std::string, std::vector<Json>>& rows, const Json& application) const;
    // The feed changes of an application: its roots and documents, then each
    // movement, and the lots and stocks it moved.
    std::vector<Json> echoes(const Json& directive, const OperationEnvelope& envelope);
    void moveStock(const Json& effects, std::vector<Json>& changes);

    MainStoreScope scope_;
    std::string sessionId_;
    std::map<std::string, Json> directives_;
    std::map<std::string, std::vector<Json>> reports_;
    std::map<std::string, Json> lots_;
    std::map<std::string, Json> stocks_;
};

// The directive service served through a FakeCloud, as the Main's client
// reaches it: the pending list (a flat item per directive not yet
// acknowledged), one directive with what it holds, its reports, and the
// boundary, drain-authorization, ack, failures and retry posts. A call named
// in the service's loseAnswer does its work and loses its answer with the
// connection. It refuses a call without the Main's bearer token; other routes
// go on to the handler set before it.
class FakeDirectiveRoutes {
public:
    static constexpr const char* kDirectives = "/api/v1/sync/retail-directives";

    FakeDirectiveRoutes(FakeCloud& cloud, FakeDirectiveService& service, std::string token);
    // Gives the cloud back the handler it had before.
    ~FakeDirectiveRoutes();
    FakeDirectiveRoutes(const FakeDirectiveRoutes&) = delete;
    FakeDirectiveRoutes& operator=(const FakeDirectiveRoutes&) = delete;

    // The retry count of the Full Sync attempt boundaries are recorded under.
    int fullSyncRetryCount = 0;

private:
    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    // The answer's body for `call` on the directive, or none for a route this does not serve.
    std::optional<std::string> serve(const std::string& method, const std::string& directiveId,
                                     const std::string& call, const std::string& body);
    std::string pending() const;

    FakeCloud& cloud_;
    FakeCloud::Handler next_;
    FakeDirectiveService& service_;
    std::string token_;
};

}  // namespace tovera::test
