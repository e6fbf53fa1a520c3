/*
 * Runs the Main terminal's calls to the cloud service as coroutines that share one origin, one
 * server clock and one transport. A typical commerce call checks the login and its arguments,
 * builds a path and perhaps a JSON body, goes through one of the private request helpers, and
 * hands the answer to a decoder that gives back a typed value or JSON. The client has no login
 * among its fields, so the caller passes one each time. Parameters are taken by value because a
 * coroutine may still use them after the calling expression has ended. The client itself is
 * reached through `this`, so it must outlive every task it has started.
 */
#pragma once

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>

#include "protocol/core/business_days.h"
#include "protocol/core/exact_values.h"
#include "protocol/counts/count_initialization_preview.h"
#include "protocol/counts/stock_count_readback.h"
#include "protocol/directives/directive_boundary.h"
#include "protocol/directives/directive_recovery.h"
#include "protocol/directives/directive_reports.h"
#include "protocol/directives/directive_technical_requests.h"
#include "protocol/full_sync/checkpoint_manifest.h"
#include "protocol/full_sync/full_sync_run.h"
#include "protocol/full_sync/main_session_transition.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/bundle_receipt.h"
#include "protocol/sync/command_failure.h"
#include "protocol/sync/main_login.h"
#include "protocol/sync/required_work.h"
#include "protocol/transfers/stock_transfer.h"
#include "protocol/waste/waste_cancellation.h"
#include "protocol/waste/waste_command.h"
#include "transport/cloud_transport.h"
#include "transport/main_commerce_answers.h"
#include "transport/main_hint_stream.h"
#include "transport/main_server_clock.h"

namespace tovera {

// Declarations are enough here, because a function may be declared with an incomplete type as a
// by-value parameter. A source file that calls or defines one of these methods needs the full
// definition of the type.
class CheckpointContext;
class CountStartRequest;
class FullSyncCompletion;
class FullSyncContext;
class FullSyncPause;
class MainLoginRequest;
class OperationEnvelope;
struct MainHeartbeatReport;

// The Main terminal's client of the cloud service. Every call but the sign-in
// takes the Main's sign-in answer, checks it before anything is sent, sends one
// request, and checks what comes back. It never retries: after a transport
// failure the request may have been applied, so the caller keeps its
// identifiers and settles by reading the server's state.
class MainCloudClient {
public:
    // `origin` is an HTTPS origin without path, query or fragment.
    explicit MainCloudClient(std::string origin, CloudTransport::Settings settings = {});

    // Hands out the client's own clock rather than a copy, and a mutable one, so a change made
    // through the reference is seen by the client too. The reference is valid only as long as the
    // client.
    MainServerClock& serverClock() { return serverClock_; }
    const std::string& origin() const noexcept { return origin_; }

    // Sign-in and Main session.
    QCoro::Task<MainLoginResponse> login(MainLoginRequest request);
    QCoro::Task<MainSessionTransitionResult> consumeMainSession(MainLoginResponse login, FullSyncRun run,
                                                                std::string requestId);

    // Upload, change feed, cursor, heartbeat and hints.
    QCoro::Task<BundleReceipt> upload(OperationEnvelope envelope, MainLoginResponse login);
    QCoro::Task<BranchFeedPage> pullChanges(MainLoginResponse login, ProtocolInt64 sinceRevision);
    QCoro::Task<TerminalCursor> acknowledgeCursor(MainLoginResponse login, ProtocolInt64 revision);
    QCoro::Task<void> heartbeat(MainLoginResponse login, MainHeartbeatReport report);
    // Raising `cancel` ends the opening at once, or later the stream quietly.
    QCoro::Task<std::unique_ptr<MainHintStream>> hints(MainLoginResponse login, std::shared_ptr<CancelSignal> cancel);

    // Catalogue directive and Main display.
    QCoro::Task<std::optional<std::string>> catalogue(MainLoginResponse login, std::optional<std::string> after,
                                                      std::optional<std::string> cursor,
                                                      std::optional<std::string> since);
    QCoro::Task<Json> mainDisplay(MainLoginResponse login);

    // Checkpoints.
    QCoro::Task<CheckpointManifest> captureCheckpoint(MainLoginResponse login, CheckpointContext context,
                                                      bool catalogueReady);
    QCoro::Task<CheckpointPage> checkpointPage(MainLoginResponse login, CheckpointContext context,
                                               CheckpointPageDescriptor descriptor);

    // Full Sync runs.
    QCoro::Task<FullSyncRun> requestFullSync(MainLoginResponse login, FullSyncContext context);
    QCoro::Task<FullSyncRun> fullSyncRun(MainLoginResponse login, FullSyncContext context);
    // The optional result must be tested before use; the other calls that yield a FullSyncRun
    // return the run itself.
    QCoro::Task<std::optional<FullSyncRun>> activeFullSync(MainLoginResponse login);
    QCoro::Task<FullSyncRun> pauseFullSync(MainLoginResponse login, FullSyncContext context, FullSyncPause pause);
    QCoro::Task<FullSyncRun> retryFullSync(MainLoginResponse login, FullSyncContext context, std::string requestId,
                                           std::int64_t retryCount);
    QCoro::Task<FullSyncRun> failFullSync(MainLoginResponse login, FullSyncContext context, std::string requestId,
                                          std::int64_t retryCount);
    QCoro::Task<FullSyncRun> completeFullSync(MainLoginResponse login, FullSyncContext context,
                                              FullSyncCompletion completion);
    QCoro::Task<FullSyncRun> refreshFullSync(MainLoginResponse login, FullSyncContext context, std::string requestId,
                                             std::int64_t retryCount, std::string successorRunId);

    // Business day and count start.
    QCoro::Task<DayOpeningResult> openDay(MainLoginResponse login, DayOpeningRequest request);
    QCoro::Task<StockCountReadback> startCount(MainLoginResponse login, CountStartRequest request);

    // Terminal operations (server commands).
    QCoro::Task<std::vector<RemoteRequiredWork>> pendingCommands(MainLoginResponse login,
                                                                 std::optional<std::string> afterId);
    QCoro::Task<RemoteRequiredWork> commandById(MainLoginResponse login, std::string id);
    QCoro::Task<Json> acknowledgePaymentCommand(MainLoginResponse login, std::string id, std::string payloadHash);
    QCoro::Task<MainCommandFailureResult> reportCommandFailure(MainLoginResponse login,
                                                               MainCommandFailureRequest request);

    // Stock counts.
    QCoro::Task<StockCountReadback> countDetail(MainLoginResponse login, std::string countId);
    // Replays a count-editor request stored before its first sending; kind
    // "LINE", "IMPORT" or "SEAL". The answer text.
    QCoro::Task<std::string> executeCountEditor(MainLoginResponse login, std::string countId, std::string kind,
                                                std::string storedRequest);
    QCoro::Task<CountInitializationPreview> previewCountInitialization(MainLoginResponse login, std::string countId,
                                                                       CountInitializationSource source);

    // Transfers and waste.
    QCoro::Task<StockTransferDetail> stockTransfer(MainLoginResponse login, std::string transferId);
    QCoro::Task<WasteOperation> waste(MainLoginResponse login, std::string wasteId);
    QCoro::Task<WasteCancellationReceipt> wasteCancellationReceipt(MainLoginResponse login, std::string wasteId,
                                                                   std::string cancellationId,
                                                                   WasteCancellationReceiptRequest request);

    // Source effects.
    QCoro::Task<std::vector<RemoteRequiredWork>> sourceEffects(MainLoginResponse login);
    QCoro::Task<RemoteRequiredWork> sourceEffectReport(MainLoginResponse login, std::string effectId, Json report);

    // Retail directives.
    QCoro::Task<std::vector<RemoteRequiredWork>> pendingDirectives(MainLoginResponse login);
    QCoro::Task<RemoteRequiredWork> directiveById(MainLoginResponse login, std::string id);
    QCoro::Task<RetailDirectiveRecovery> recoverRetailDirective(MainLoginResponse login, std::string directiveId);
    QCoro::Task<std::vector<DirectiveReport>> retailDirectiveReports(MainLoginResponse login,
                                                                     std::string directiveId);
    QCoro::Task<DirectiveDrainAuthorizationReceipt> authorizeRecallDrain(MainLoginResponse login,
                                                                         DirectiveDrainAuthorizationRequest request);
    QCoro::Task<DirectiveOwnerResult> acknowledgeRetailDirective(MainLoginResponse login, std::string directiveId,
                                                                 DirectiveAckRequest request, std::string outcome);
    QCoro::Task<DirectiveBoundaryReceipt> recordDirectiveBoundary(MainLoginResponse login,
                                                                  DirectiveBoundaryRequest request,
                                                                  std::int64_t fullSyncRetryCount);
    QCoro::Task<DirectiveDeliveryRecord> retryRetailDirective(MainLoginResponse login, std::string directiveId,
                                                              DirectiveRetryRequest request);
    QCoro::Task<DirectiveDeliveryRecord> reportDirectiveFailure(MainLoginResponse login, std::string directiveId,
                                                                DirectiveFailureRequest request);

    // Paid returns.
    QCoro::Task<PaidReturnPreparation> preparePaidReturn(MainLoginResponse login, PaidReturnIntent intent);
    // Reads a preparation back with a GET built from the intent's id, so nothing is created by
    // asking. The caller still needs the whole original intent, since the result is built from the
    // answer text together with that intent. This is the way to settle a preparePaidReturn whose
    // answer was lost.
    QCoro::Task<PaidReturnPreparation> recoverPaidReturn(MainLoginResponse login, PaidReturnIntent intent);
    // `requestId` is chosen by the caller and is checked before anything is sent. It travels with
    // the intent's hash, and the answer is then decoded against both the intent and this id. Store
    // it before calling, so that the same identity is still at hand if the answer is lost.
    QCoro::Task<PaidReturnAuthorization> authorizePaidReturn(MainLoginResponse login, PaidReturnIntent intent,
                                                             std::string requestId);
    // Reports one fixed local outcome, a cancellation before commit, so it does not fit a return
    // that was already committed locally. `requestId` identifies this cancellation and the
    // intent's hash goes along with it.
    QCoro::Task<PaidReturnPreparation> cancelPaidReturn(MainLoginResponse login, PaidReturnIntent intent,
                                                        std::string requestId);
    // Takes the intent as plain JSON. It must name this login's terminal as its originating
    // terminal and must not have a `created_by_user_id` member; otherwise a FormatException is
    // thrown before any request. `display` is sent beside the intent and is not checked here.
    QCoro::Task<Json> requestPaidReturnApproval(MainLoginResponse login, Json intent, Json display);
    // Works with a released session too.
    QCoro::Task<Json> paidReturnRequest(MainLoginResponse login, std::string id);

    // Customers, products and suppliers.
    QCoro::Task<CreatedCustomer> createCustomer(MainLoginResponse login, CustomerCreateRequest request);
    // `fields` needs no pharmacy: the login's pharmacy id is written into it, replacing any value
    // the caller put there. The caller's own object stays as it was, because the parameter is a
    // copy.
    QCoro::Task<Json> addCustomerAddress(MainLoginResponse login, std::string customerId, Json fields);
    QCoro::Task<Json> readCustomer(MainLoginResponse login, std::string customerId);
    // Both values are sent on every call, and an empty optional goes out as an explicit JSON null
    // instead of being left out. Take care with the argument order: both have the same type, and
    // the id number comes before the phone.
    QCoro::Task<Json> changeCustomer(MainLoginResponse login, std::string customerId,
                                     std::optional<std::string> idNumber, std::optional<std::string> phone);
    QCoro::Task<Json> createMainProduct(MainLoginResponse login, Json body);
    // An empty result means that the server answered 404 for this code. Other statuses go on to
    // the answer decoders and are not reported as an absent product.
    QCoro::Task<std::optional<Json>> centralProductByGtin(MainLoginResponse login, std::string code);
    // An empty `phone` leaves the member out of the request altogether. The pharmacy comes from
    // the login, so a supplier cannot be requested for another pharmacy through this call.
    QCoro::Task<Json> createSupplier(MainLoginResponse login, std::string requestId, std::string legalName,
                                     std::optional<std::string> phone);

    // Reports and shift close.
    QCoro::Task<std::vector<Json>> managementPayouts(MainLoginResponse login, UtcDateTime since);
    QCoro::Task<Json> mainShiftCounts(MainLoginResponse login, std::string businessDate);

    // Call centre.
    QCoro::Task<std::vector<CallCenterOrderView>> pendingCallCenterOrders(MainLoginResponse login);
    QCoro::Task<std::vector<CallCenterRefreshNotice>> pendingCallCenterRefreshes(MainLoginResponse login);
    // The notice must belong to the login's branch, or a StateError is thrown before sending. The
    // two numbers share a type, so the compiler will not notice if they are swapped: the branch
    // revision comes first, the local sequence second.
    QCoro::Task<CallCenterRefreshCompletion> completeCallCenterRefresh(MainLoginResponse login,
                                                                       CallCenterRefreshNotice notice,
                                                                       ProtocolInt64 lastAppliedBranchRevision,
                                                                       ProtocolInt64 lastCommittedLocalSequence);

    // Medical data, incoming transfers and other branches.
    QCoro::Task<std::optional<MedicalManifest>> medicalManifest(MainLoginResponse login);
    // A 200 part is decoded on a background worker.
    QCoro::Task<MedicalPartReply> medicalPart(MainLoginResponse login, std::string part, std::string version,
                                              std::optional<std::string> etag);
    // Asked with the fingerprint of the snapshot the Main keeps, if any.
    QCoro::Task<SnapshotRead<LoyaltySnapshot>> loyaltySnapshot(MainLoginResponse login,
                                                               std::optional<std::string> known);
    // Works as loyaltySnapshot does, with its own path and decoder. Without `known` the request
    // carries no fingerprint at all, which differs from sending an empty one.
    QCoro::Task<SnapshotRead<CreditSnapshot>> creditSnapshot(MainLoginResponse login,
                                                             std::optional<std::string> known);
    QCoro::Task<std::vector<IncomingTransfer>> incomingTransfers(MainLoginResponse login);
    // The ids are first passed through MainCommerceAnswers::alsoAtProducts, and the list it
    // returns, not the caller's, is both asked for and used to decode the answer.
    QCoro::Task<AlsoAtByProduct> alsoAt(MainLoginResponse login, std::vector<std::string> productIds);

private:
    // Builds a request without sending it. It is const and returns the request by value, so a
    // caller such as getBytes can add headers before handing it to send().
    HttpRequest request(std::string method, const std::string& path, const std::optional<std::string>& token,
                        std::optional<std::string> body) const;
    // Transport failures become the problem with `transportDetail`.
    QCoro::Task<HttpAnswer> send(HttpRequest request, std::string transportDetail);
    // Returns the answer with its status still unjudged. Each caller must pass it to a decoder
    // that knows which status the call expects, such as 201 for a preparation and 200 for an
    // authorization.
    QCoro::Task<HttpAnswer> post(std::string path, std::string body, std::optional<std::string> token);
    // Gives the whole answer, for callers to whom the status is part of the result:
    // centralProductByGtin looks for 404, and the snapshot calls pass the answer on undivided.
    QCoro::Task<HttpAnswer> getText(std::string path, std::string token);
    // Gives only the text, so a caller cannot see the status any more. Use getText() where a
    // status has a meaning of its own.
    QCoro::Task<std::string> getRaw(std::string path, std::string token);
    QCoro::Task<FullSyncRun> fullSyncPost(MainLoginResponse login, FullSyncContext context, std::string path,
                                          Json body, int expectedStatus);
    // `failure` is the problem text for a transport failure, which lets each caller name what
    // could not be read. `headers` are added to the usual ones and do not replace them.
    QCoro::Task<HttpAnswer> getBytes(std::string path, std::string token, std::string failure,
                                     HttpHeaders headers = {});
    // Carries the login check for both snapshot calls, which make none themselves. `path` must
    // come without a query, because the fingerprint is appended as the first parameter.
    QCoro::Task<HttpAnswer> snapshotAnswer(MainLoginResponse login, std::string path,
                                           std::optional<std::string> known);
    // Checks the login's work scope itself, and authorizePaidReturn and cancelPaidReturn rely on
    // that. `expected` is the status handed to the answer check.
    QCoro::Task<std::string> paidReturnPost(MainLoginResponse login, std::string path, std::string body,
                                            int expected);
    // Takes a bare token, so it cannot check the login. Callers must run the session guard and the
    // id check first. An empty `body` sends neither a body nor a content type.
    QCoro::Task<HttpAnswer> customerRequest(std::string verb, std::string customerId, std::optional<Json> body,
                                            std::string token);
    QCoro::Task<std::string> countPost(MainLoginResponse login, std::string countId, std::string suffix,
                                       std::string body);
    QCoro::Task<std::string> directivePost(MainLoginResponse login, std::string directiveId, std::string suffix,
                                           std::string body);
    void observeServerTime(const std::string& value, WallTime sentAt);

    // Put directly in front of paths that begin with a slash, so it must not end with one itself.
    std::string origin_;
    MainServerClock serverClock_;
    // Sole owner of the transport, which also makes the client impossible to copy. As the last
    // field it is destroyed first, while the clock and the origin still exist.
    std::unique_ptr<CloudTransport> transport_;
};

}  // namespace tovera
