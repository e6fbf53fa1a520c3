// The Main client's terminal-operation, count, transfer, waste, source-effect
// and retail-directive calls.
#include "protocol/core/wire_json.h"
#include "transport/main_cloud_client.h"
#include "transport/main_session_guards.h"
#include "transport/main_work_answers.h"
#include "transport/url_encoding.h"

namespace tovera {
namespace {

// Has no trailing slash, so the list call can append its query string directly and the calls for
// one id add "/" themselves. They join "/" to the encoded id inside brackets because two plain
// character pointers cannot be added; one side must already be a std::string.
constexpr char kTerminalOperations[] = "/api/v1/sync/terminal-operations";
// Ends in a slash because idPath puts the id straight after it. pendingDirectives spells out its
// own path, since the list is asked for without that slash.
constexpr char kRetailDirectives[] = "/api/v1/sync/retail-directives/";

// Encodes only the id; prefix and rest are joined unchanged, so the caller supplies the slashes on
// both sides. For example, kRetailDirectives, "d1" and "/ack" give
// "/api/v1/sync/retail-directives/d1/ack".
std::string idPath(const char* prefix, const std::string& id, const std::string& rest = "") {
    return prefix + encodePathComponent(id) + rest;
}

}  // namespace

// Arguments are taken by value here and in the other calls because a coroutine goes on after
// co_await, when a referenced temporary of the caller could be gone. The scope is worked out
// before the request, so a login the guard throws on sends nothing, and the same scope is then
// used to read the answer.
QCoro::Task<std::vector<RemoteRequiredWork>> MainCloudClient::pendingCommands(MainLoginResponse login,
                                                                              std::optional<std::string> afterId) {
    const MainStoreScope scope = main_guard::workScope(login);
    std::vector<std::pair<std::string, std::string>> query{{"terminal_id", scope.terminalId()}};
    // Without afterId the query holds terminal_id alone. This call uses the value validatedId
    // returns; the others call it only for its check and go on with the id they were given.
    if (afterId) query.emplace_back("after_id", main_guard::validatedId(*afterId));
    const std::string text = co_await getRaw(kTerminalOperations + queryString(query), login.token());
    co_return MainWorkAnswers::commands(text, scope);
}

// The id is checked before it becomes part of the path, then passed to the reader with the scope,
// so the answer can be held against what was asked for.
QCoro::Task<RemoteRequiredWork> MainCloudClient::commandById(MainLoginResponse login, std::string id) {
    const MainStoreScope scope = main_guard::workScope(login);
    main_guard::validatedId(id);
    const std::string text = co_await getRaw(kTerminalOperations + ("/" + encodePathComponent(id)), login.token());
    co_return MainWorkAnswers::command(text, scope, id);
}

// Both the id and the hash pass their guards before the body is built, so a value either guard
// throws on is never posted. The reader gets the whole HttpAnswer, not just its text, and can
// therefore judge the status as well.
QCoro::Task<Json> MainCloudClient::acknowledgePaymentCommand(MainLoginResponse login, std::string id,
                                                             std::string payloadHash) {
    const MainStoreScope scope = main_guard::workScope(login);
    main_guard::validatedId(id);
    main_guard::payloadHash(payloadHash);
    const Json body = {{"terminal_id", scope.terminalId()}, {"payload_version", 1}, {"payload_hash", payloadHash}};
    const std::string path = kTerminalOperations + ("/" + encodePathComponent(id) + "/acknowledge");
    const HttpAnswer answer = co_await post(path, WireJson::javascript(body), login.token());
    co_return MainWorkAnswers::paymentAcknowledgement(answer, id);
}

// The request does not carry the terminal id: toJson receives it from the login's scope, so the
// body names the logged-in terminal. The request stays alive in the coroutine and is used again to
// read the answer.
QCoro::Task<MainCommandFailureResult> MainCloudClient::reportCommandFailure(MainLoginResponse login,
                                                                            MainCommandFailureRequest request) {
    const MainStoreScope scope = main_guard::workScope(login);
    const std::string path = kTerminalOperations + ("/" + encodePathComponent(request.id()) + "/failure");
    const std::string body = WireJson::javascript(request.toJson(scope.terminalId()));
    const HttpAnswer answer = co_await post(path, body, login.token());
    co_return MainWorkAnswers::commandFailure(answer, request);
}

// Shared by executeCountEditor and previewCountInitialization, which leave the login and id checks
// to it. The suffix comes without a leading slash, and the body is sent exactly as given, so the
// caller must have serialised it already.
QCoro::Task<std::string> MainCloudClient::countPost(MainLoginResponse login, std::string countId, std::string suffix,
                                                    std::string body) {
    // The returned scope is dropped; the call is made for its check of the login alone.
    main_guard::workScope(login);
    main_guard::validatedId(countId);
    const HttpAnswer answer =
        co_await post(idPath("/api/v1/inventory/counts/", countId, "/" + suffix), std::move(body), login.token());
    co_return MainWorkAnswers::directText(answer);
}

// Passes the whole login to the reader, not the scope, as stockTransfer and waste also do.
QCoro::Task<StockCountReadback> MainCloudClient::countDetail(MainLoginResponse login, std::string countId) {
    main_guard::workScope(login);
    main_guard::validatedId(countId);
    const std::string text = co_await getRaw(idPath("/api/v1/inventory/counts/", countId), login.token());
    co_return MainWorkAnswers::countDetail(text, login, countId);
}

QCoro::Task<std::string> MainCloudClient::executeCountEditor(MainLoginResponse login, std::string countId,
                                                             std::string kind, std::string storedRequest) {
    // The edit is derived before countPost runs, so a kind or stored request that countEdit throws
    // on fails before the login is checked and before anything is sent. It supplies both the path
    // suffix and the body, which keeps the two in step.
    const MainWorkAnswers::CountEdit edit = MainWorkAnswers::countEdit(kind, storedRequest);
    co_return co_await countPost(login, countId, edit.suffix, WireJson::javascript(edit.body));
}

// Sends the source's own text without serialising it again, unlike executeCountEditor. The same
// source is then given to the preview, so question and answer stay paired.
QCoro::Task<CountInitializationPreview> MainCloudClient::previewCountInitialization(
    MainLoginResponse login, std::string countId, CountInitializationSource source) {
    const std::string text = co_await countPost(login, countId, "initialization/preview", source.sourceText());
    co_return CountInitializationPreview(text, source);
}

// The guards run before the request, and the requested id goes on to the reader next to the login.
QCoro::Task<StockTransferDetail> MainCloudClient::stockTransfer(MainLoginResponse login, std::string transferId) {
    main_guard::workScope(login);
    main_guard::validatedId(transferId);
    const std::string text = co_await getRaw(idPath("/api/v1/inventory/transfers/", transferId), login.token());
    co_return MainWorkAnswers::stockTransfer(text, login, transferId);
}

QCoro::Task<WasteOperation> MainCloudClient::waste(MainLoginResponse login, std::string wasteId) {
    main_guard::workScope(login);
    main_guard::validatedId(wasteId);
    const std::string text = co_await getRaw(idPath("/api/v1/inventory/waste/", wasteId), login.token());
    co_return MainWorkAnswers::waste(text, login, wasteId);
}

// Only wasteId is placed in the path. cancellationId is checked up front, although this method
// does not use it until the answer is read, so a bad one is found before the POST and not after
// the service has acted.
QCoro::Task<WasteCancellationReceipt> MainCloudClient::wasteCancellationReceipt(
    MainLoginResponse login, std::string wasteId, std::string cancellationId,
    WasteCancellationReceiptRequest request) {
    const MainStoreScope scope = main_guard::workScope(login);
    main_guard::validatedId(wasteId);
    main_guard::validatedId(cancellationId);
    const std::string path = idPath("/api/v1/inventory/waste/", wasteId, "/cancellation-receipt");
    const HttpAnswer answer = co_await post(path, WireJson::javascript(request.toJson()), login.token());
    co_return MainWorkAnswers::wasteCancellationReceipt(answer, cancellationId, scope.terminalId(), request);
}

QCoro::Task<std::vector<RemoteRequiredWork>> MainCloudClient::sourceEffects(MainLoginResponse login) {
    const MainStoreScope scope = main_guard::workScope(login);
    // This list path ends in a slash, while the one in pendingDirectives does not. Keep each as it
    // is unless the service is known to accept both forms.
    const std::string text = co_await getRaw("/api/v1/sync/source-effects/", login.token());
    co_return MainWorkAnswers::sourceEffects(text, scope);
}

QCoro::Task<RemoteRequiredWork> MainCloudClient::sourceEffectReport(MainLoginResponse login, std::string effectId,
                                                                    Json report) {
    const MainStoreScope scope = main_guard::workScope(login);
    main_guard::validatedId(effectId);
    // Must come before the POST, so that a report the check throws on never leaves the terminal.
    // The same report is handed to the reader afterwards.
    MainWorkAnswers::checkSourceEffectReport(report);
    const std::string path = idPath("/api/v1/sync/source-effects/", effectId, "/reports");
    const HttpAnswer answer = co_await post(path, WireJson::javascript(report), login.token());
    co_return MainWorkAnswers::sourceEffectReport(answer, scope, effectId, report);
}

// Common POST for the directive calls. It checks the login but not directiveId: callers that
// receive a separate id run canonicalDirectiveId first, and the others take the id from their
// request object. A new caller with a plain string id must check it itself.
QCoro::Task<std::string> MainCloudClient::directivePost(MainLoginResponse login, std::string directiveId,
                                                        std::string suffix, std::string body) {
    main_guard::workScope(login);
    const HttpAnswer answer =
        co_await post(idPath(kRetailDirectives, directiveId, "/" + suffix), std::move(body), login.token());
    co_return MainWorkAnswers::directText(answer);
}

QCoro::Task<std::vector<RemoteRequiredWork>> MainCloudClient::pendingDirectives(MainLoginResponse login) {
    const MainStoreScope scope = main_guard::workScope(login);
    const std::string text = co_await getRaw("/api/v1/sync/retail-directives", login.token());
    co_return MainWorkAnswers::directives(text, scope);
}

// Reads the same address as recoverRetailDirective but returns it as required work, and checks the
// id with validatedId instead of canonicalDirectiveId.
QCoro::Task<RemoteRequiredWork> MainCloudClient::directiveById(MainLoginResponse login, std::string id) {
    const MainStoreScope scope = main_guard::workScope(login);
    main_guard::validatedId(id);
    const std::string text = co_await getRaw(idPath(kRetailDirectives, id), login.token());
    co_return MainWorkAnswers::directive(text, scope, id);
}

// The id is checked before the login here, so when both are bad the caller sees the error about
// the id.
QCoro::Task<RetailDirectiveRecovery> MainCloudClient::recoverRetailDirective(MainLoginResponse login,
                                                                             std::string directiveId) {
    main_guard::canonicalDirectiveId(directiveId);
    const MainStoreScope scope = main_guard::workScope(login);
    const std::string text = co_await getRaw(idPath(kRetailDirectives, directiveId), login.token());
    co_return MainWorkAnswers::recovery(text, scope, directiveId);
}

QCoro::Task<std::vector<DirectiveReport>> MainCloudClient::retailDirectiveReports(MainLoginResponse login,
                                                                                  std::string directiveId) {
    main_guard::canonicalDirectiveId(directiveId);
    const MainStoreScope scope = main_guard::workScope(login);
    const std::string text = co_await getRaw(idPath(kRetailDirectives, directiveId, "/reports"), login.token());
    co_return MainWorkAnswers::reports(text, scope, directiveId);
}

// The receipt is built from the answer and the very request that was sent, whose stored text goes
// out without passing through WireJson here.
QCoro::Task<DirectiveDrainAuthorizationReceipt> MainCloudClient::authorizeRecallDrain(
    MainLoginResponse login, DirectiveDrainAuthorizationRequest request) {
    const std::string text =
        co_await directivePost(login, request.directiveId(), "drain-authorization", request.storedText());
    co_return DirectiveDrainAuthorizationReceipt(text, request);
}

// outcome is not passed to directivePost; it is used only when the result is built from the
// answer, along with the application id and the directive id. No scope is needed for that, and
// directivePost makes the login check.
QCoro::Task<DirectiveOwnerResult> MainCloudClient::acknowledgeRetailDirective(MainLoginResponse login,
                                                                              std::string directiveId,
                                                                              DirectiveAckRequest request,
                                                                              std::string outcome) {
    main_guard::canonicalDirectiveId(directiveId);
    const std::string text = co_await directivePost(login, directiveId, "ack", request.storedText());
    co_return DirectiveOwnerResult(text, request.applicationId(), directiveId, outcome);
}

QCoro::Task<DirectiveBoundaryReceipt> MainCloudClient::recordDirectiveBoundary(MainLoginResponse login,
                                                                               DirectiveBoundaryRequest request,
                                                                               std::int64_t fullSyncRetryCount) {
    // Converted to int before the POST, so a count the guard throws on cannot leave a recorded
    // boundary without a receipt. The count is not added to the body here; it goes only into the
    // receipt.
    const int attempt = main_guard::retryCount(fullSyncRetryCount);
    // directivePost checks the login again but returns only text, so the scope for the receipt has
    // to be obtained here.
    const MainStoreScope scope = main_guard::workScope(login);
    const std::string text = co_await directivePost(login, request.directiveId(), "boundary", request.storedText());
    co_return DirectiveBoundaryReceipt(text, attempt, request, scope, login.session().id());
}

// The scope is taken before the POST because the reader needs it, together with the directive id
// and the request, to judge the returned record.
QCoro::Task<DirectiveDeliveryRecord> MainCloudClient::retryRetailDirective(MainLoginResponse login,
                                                                           std::string directiveId,
                                                                           DirectiveRetryRequest request) {
    main_guard::canonicalDirectiveId(directiveId);
    const MainStoreScope scope = main_guard::workScope(login);
    const std::string text = co_await directivePost(login, directiveId, "retry", request.storedText());
    co_return MainWorkAnswers::retried(text, scope, directiveId, request);
}

// Follows the same steps as retryRetailDirective, with its own suffix and its own reader.
QCoro::Task<DirectiveDeliveryRecord> MainCloudClient::reportDirectiveFailure(MainLoginResponse login,
                                                                             std::string directiveId,
                                                                             DirectiveFailureRequest request) {
    main_guard::canonicalDirectiveId(directiveId);
    const MainStoreScope scope = main_guard::workScope(login);
    const std::string text = co_await directivePost(login, directiveId, "failures", request.storedText());
    co_return MainWorkAnswers::failed(text, scope, directiveId, request);
}

}  // namespace tovera
