#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/sync/operation_envelope.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The cloud service of one branch, with state, served through a FakeCloud:
// bundle receipts kept per envelope id and made from the envelope first
// received (an envelope is applied once, whatever is sent again), the branch
// change feed with the echoes of applied envelopes, terminal cursors,
// heartbeats read as the service reads them, the event stream and lists of
// required work. As the service does, it refuses a call without the Main's
// bearer token, a feed or cursor of another branch or terminal, a cursor
// beyond the feed's head, a second envelope at a local sequence it holds
// another at and, while paused, uploads. Requests to other routes
// go on to the cloud's script.
class FakeBranchService {
public:
    static constexpr const char* kBundles = "/api/v1/sync/bundles";
    static constexpr const char* kChanges = "/api/v1/sync/changes";
    static constexpr const char* kCursors = "/api/v1/sync/cursors";
    static constexpr const char* kHeartbeat = "/api/v1/sync/heartbeat";
    static constexpr const char* kEvents = "/api/v1/realtime/events";
    // Every routine pass asks for these; none is pending unless a call-centre fake in front of this one says so.
    static constexpr const char* kCallCenterOrders = "/api/v1/pos/call-center/orders/pending";
    static constexpr const char* kCallCenterRefreshes = "/api/v1/pos/call-center/inventory-refreshes/pending";

    // The feed changes an applied envelope appends: each object holds at least
    // "entity_type", "entity_id", "schema_version" and "payload"; the service
    // fills in what it leaves out ("id", "branch_id", "branch_revision",
    // "operation" UPSERT, "correlation_id" the envelope's id, "created_at").
    using Echo = std::function<std::vector<Json>(const OperationEnvelope&)>;

    // `token` is the bearer token the service gave the Main.
    FakeBranchService(FakeCloud& cloud, MainStoreScope scope, std::string token);
    ~FakeBranchService();
    FakeBranchService(const FakeBranchService&) = delete;
    FakeBranchService& operator=(const FakeBranchService&) = delete;

    void echoWith(Echo echo) { echo_ = std::move(echo); }
    // The error code the service rejects a first upload with, or none to apply
    // it; asked only when no scripted answer is left for the envelope.
    using Judge = std::function<std::optional<std::string>(const OperationEnvelope&)>;
    void judgeWith(Judge judge) { judge_ = std::move(judge); }
    // The service's time its receipts report; 2025-03-05T12:00:00Z unless set.
    void serveAt(std::string instant) {
        servedAt_ = [instant = std::move(instant)] { return instant; };
    }
    // A service whose time moves: each receipt reports what `clock` reads then.
    void serveBy(std::function<std::string()> clock) { servedAt_ = std::move(clock); }

    // The next answer to an upload of this envelope, in the order given; once
    // they are used up, the envelope is applied. An APPLIED answer applies it.
    void answerEnvelope(const std::string& envelopeId, std::string status,
                        std::optional<std::string> errorCode = std::nullopt);
    // Envelope ids in the order they were applied; an id shows once per application.
    const std::vector<std::string>& applied() const { return applied_; }
    // The applied envelopes as first received, in the order they were applied.
    std::vector<OperationEnvelope> appliedEnvelopes() const;
    // Bundle requests received for this envelope.
    int uploadsOf(const std::string& envelopeId) const;
    // The highest local sequence of an applied envelope, or 0.
    std::int64_t appliedThrough() const;
    // The highest local sequence the service's checkpoints have taken in:
    // that of every applied envelope, unless they lag.
    std::int64_t checkpointedThrough() const { return checkpointLag_.value_or(appliedThrough()); }
    // Checkpoints hold the Main's envelopes only through this local sequence
    // until `catchUpCheckpoints`, as a service still incorporating the rest does.
    void lagCheckpoints(std::int64_t through) { checkpointLag_ = through; }
    void catchUpCheckpoints() { checkpointLag_.reset(); }

    // Appends a change to the feed, filled in as an echo is; answers its revision.
    std::int64_t appendChange(Json change, const std::string& correlationId);
    std::int64_t revision() const { return static_cast<std::int64_t>(feed_.size()); }
    std::int64_t acknowledged() const { return acknowledged_; }

    const std::vector<Json>& heartbeats() const { return heartbeats_; }

    // While paused, uploads are refused with 503 "UPLOADS_PAUSED" and change nothing.
    void pauseUploads(bool paused) { uploadsPaused_ = paused; }

    // A "message" hint of this type on the open event stream, or the
    // connection hint when none.
    void hint(const std::optional<std::string>& type);

    // GET `path` answers these items as a JSON array (after the item named by
    // an "after_id" query, when given); GET `path`/<id> answers one of them.
    void requiredWork(std::string path, std::vector<Json> items);

    // The branch's other-branch stock route: GET with 1 to 24 different
    // "productIds" (else 400) answers each asked product given stock here,
    // in the order asked.
    std::string alsoAtPath() const { return "/api/v1/catalog/branches/" + scope_.branchId() + "/also-at"; }
    void stockElsewhere(const std::string& productId, std::vector<Json> alsoAt);

    // The next request to `path` is served, its work done, and its answer
    // delivered `how`: closeAfterRequest drops the connection after the
    // commit, closeMidBody cuts the answer, held waits for releaseHeld().
    void deliverNext(std::string path, FakeAnswer::Delivery how);
    // The next request to `path` gets `answer` and changes nothing.
    void refuseNext(std::string path, FakeAnswer answer);

private:
    struct Scripted {
        std::string status;
        std::optional<std::string> errorCode;
    };

    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    // None for a route this service does not serve.
    std::optional<FakeAnswer> serve(const std::string& method, const std::string& path,
                                    const RecordedRequest& request);
    FakeAnswer upload(const std::string& body);
    FakeAnswer changes(const RecordedRequest& request) const;
    FakeAnswer cursor(const std::string& body);
    FakeAnswer heartbeat(const std::string& body);
    // The list of required work `path` names, with the item id when it names one item.
    std::optional<std::pair<const std::vector<Json>*, std::optional<std::string>>> workAt(const std::string& path) const;
    FakeAnswer work(const std::vector<Json>& items, const std::optional<std::string>& itemId,
                    const RecordedRequest& request) const;
    Json receipt(const OperationEnvelope& envelope, const Scripted& answer) const;
    FakeAnswer alsoAt(const RecordedRequest& request) const;

    FakeCloud& cloud_;
    MainStoreScope scope_;
    std::string token_;
    std::function<std::string()> servedAt_ = [] { return std::string("2025-03-05T12:00:00Z"); };
    Echo echo_;
    Judge judge_;
    bool uploadsPaused_ = false;
    // Each envelope as first received, by id: what its receipts describe.
    std::map<std::string, OperationEnvelope> originals_;
    std::map<std::string, std::vector<Scripted>> scripted_;
    // The last answer given per envelope id: applied envelopes keep theirs.
    std::map<std::string, Scripted> answered_;
    std::vector<std::string> applied_;
    std::optional<std::int64_t> checkpointLag_;
    std::vector<Json> feed_;
    std::int64_t acknowledged_ = 0;
    std::int64_t cursorVersion_ = 0;
    std::vector<Json> heartbeats_;
    std::map<std::string, std::vector<Json>> work_;
    std::map<std::string, std::vector<Json>> elsewhere_;
    std::map<std::string, FakeAnswer::Delivery> drops_;
    std::map<std::string, FakeAnswer> refusals_;
};

}  // namespace tovera::test
