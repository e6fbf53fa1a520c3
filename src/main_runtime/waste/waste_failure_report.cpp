/*
 * Turns a stock shortage into a durable record and then delivers it. capture() writes the failure
 * in one transaction, after proving there that the command has neither committed nor left an
 * application in the outbox. recover() reads that record, asks the service how the command stands,
 * sends the report if it is still due and stores the answer as a receipt. Failure and receipt
 * share one key per attempt under two document kinds. The service calls run between two storage
 * calls, so the last step repeats checks made earlier.
 */
#include "main_runtime/waste/waste_failure_report.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/waste/waste_command_rules.h"
#include "main_runtime/waste/waste_stock.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// Goes into the stored request and is read back from there, so a new wording affects new records
// only.
constexpr char kMessage[] = "Waste quantity exceeds locally available stock";

MainCommandFailureRequest requestOf(const RemoteRequiredWork& work, std::string code, std::string message) {
    return MainCommandFailureRequest(work.id(), work.payloadHash(), std::move(code), std::move(message),
                                     work.payloadVersion(), work.retryCount().value_or(-1));
}

// This text is stored and later compared as a whole, so a change in how the request is serialised
// would make existing records stop matching.
std::string rawRequest(const MainCommandFailureRequest& request, const std::string& terminalId) {
    return WireJson::javascript(request.toJson(terminalId));
}

}  // namespace

// The rules are kept by reference and must outlive this object.
WasteFailureReport::WasteFailureReport(const WasteCommandRules& rules, CommandFetch commandById, Report report)
    : rules_(rules), commandById_(std::move(commandById)), report_(std::move(report)) {}

bool WasteFailureReport::recorded(SqliteConnection& db, const RemoteRequiredWork& work) {
    return LocalDocuments(db).one(kFailureKind, WasteCommandRules::failureKey(work)).has_value();
}

// Takes only the code and message from the record and the rest from the command and terminal, then
// serialises again. A different payload hash, version, retry count or terminal thus shows up as a
// text mismatch.
std::optional<MainCommandFailureRequest> WasteFailureReport::retainedRequest(const RemoteRequiredWork& work,
                                                                             const Json& stored,
                                                                             const std::string& terminalId) {
    const Json raw = syncObject(stringField(stored, "raw_request"));
    MainCommandFailureRequest request = requestOf(work, stringField(raw, "code"), stringField(raw, "message"));
    if (!memberIs(stored, "command_identity", work.identityText()) ||
        !memberIs(stored, "outcome", "VERIFIED_NOT_COMMITTED") ||
        rawRequest(request, terminalId) != stringField(stored, "raw_request")) {
        return std::nullopt;
    }
    return request;
}

MainCommandFailureRequest WasteFailureReport::storedRequest(const RemoteRequiredWork& work, const Json& stored) const {
    std::optional<MainCommandFailureRequest> request = retainedRequest(work, stored, rules_.scope().terminalId());
    if (!request) throw RequestIntentConflict();
    return std::move(*request);
}

// Throws if the command has a committed request or an application in the outbox, since either
// contradicts "not committed". The retry count is not compared, so an application from another
// attempt of the same command blocks the failure too.
void WasteFailureReport::requireNoApplication(const StorageTransaction& transaction, const RemoteRequiredWork& work) {
    auto committed = transaction.connection().prepare("SELECT 1 FROM local_requests WHERE lower(request_id)=?");
    committed.bindText(1, lowerAscii(work.id()));
    if (committed.step()) throw StateError("Committed command cannot be reported as local failure");
    for (const OperationEnvelope& envelope : transaction.outbox()) {
        if (envelope.operation().operationType() != "MAIN_COMMAND_APPLICATION") continue;
        const Json& payload = envelope.payload();
        if (!payload.is_object()) throw FormatException("Expected object payload");
        const std::string* commandId = textMember(payload, "command_id");
        if (commandId != nullptr && lowerAscii(*commandId) == lowerAscii(work.id())) {
            throw StateError("Unknown command application cannot become failure");
        }
    }
}

QCoro::Task<bool> WasteFailureReport::capture(RemoteRequiredWork work, WasteStockRejection rejection) const {
    auto record = [this, work, rejection](StorageTransaction& transaction) {
        // Must precede requireNoApplication(), which would throw for a committed command instead
        // of letting the caller learn of it through false.
        if (rules_.preparedIn(transaction, work)) return false;
        requireNoApplication(transaction, work);
        SqliteConnection& db = transaction.connection();
        // The record names the operation id frozen for this attempt, so an attempt without an
        // intent row cannot be recorded.
        const auto intent = WasteCommandRules::intentOf(db, work);
        if (!intent) throw RequestIntentConflict();
        const LocalDocuments documents(db);
        const std::string key = WasteCommandRules::failureKey(work);
        // A repeated capture keeps the first record and its figures; storedRequest() is called
        // only to throw if that record belongs to something else.
        if (const std::optional<std::string> stored = documents.one(kFailureKind, key)) {
            storedRequest(work, syncObject(*stored));
            return true;
        }
        const std::optional<ProtocolInt64> last = transaction.lastSequence();
        const Json failure{{"command_identity", work.identityText()},
                           {"command_raw", work.rawText()},
                           {"outcome", "VERIFIED_NOT_COMMITTED"},
                           {"raw_request", rawRequest(requestOf(work, kCode, kMessage), rules_.scope().terminalId())},
                           {"recorded_at", rules_.now().text()},
                           {"prepared_operation_id", intent->first},
                           {"last_sequence", last ? last->toWire() : std::string("0")},
                           {"inventory_lot_id", rejection.lotId()},
                           {"available_quantity", rejection.available().toWire()},
                           {"requested_quantity", rejection.requested().toWire()}};
        documents.add(kFailureKind, key, WireJson::javascript(failure));
        return true;
    };
    co_return co_await rules_.storage().serialized(std::move(record));
}

QCoro::Task<bool> WasteFailureReport::recover(RemoteRequiredWork work) const {
    const std::string key = WasteCommandRules::failureKey(work);
    // Both documents are read in one transaction, so the receipt seen belongs to the same moment
    // as the failure.
    auto read = [key](StorageTransaction& transaction) {
        const LocalDocuments documents(transaction.connection());
        return std::make_pair(documents.one(kFailureKind, key), documents.one(kReceiptKind, key));
    };
    const auto [failure, receipt] = co_await rules_.storage().read(std::move(read));
    if (!failure) co_return false;
    const MainCommandFailureRequest request = storedRequest(work, syncObject(*failure));
    if (receipt) {
        // Built for what the constructor makes of the stored answer and this request; the object
        // itself is dropped.
        MainCommandFailureResult(syncObject(*receipt), request);
        co_return true;
    }
    const RemoteRequiredWork fresh = co_await commandById_(work.id());
    rules_.manifest(fresh);
    // The service may have moved on but not back. With a recorded retry 2, a fresh 1 is a
    // conflict, 3 means the attempt is superseded and nothing is sent, and 2 goes on to the state
    // checks.
    if (fresh.identityText() != work.identityText() || !fresh.retryCount() ||
        *fresh.retryCount() < *work.retryCount()) {
        throw RequestIntentConflict();
    }
    if (*fresh.retryCount() > *work.retryCount()) co_return true;
    // The command is already closed at the service, so no report is due and no receipt is written.
    if (isOneOf(fresh.state(), {"ACKNOWLEDGED", "CANCELLED"})) co_return true;
    if (!isOneOf(fresh.state(), {"PENDING", "SENT", "FAILED"})) {
        throw StateError("Unproven failure report recovery state");
    }
    // Sent before the receipt is stored: if the process stops in between, the failure remains
    // without a receipt and the next recover() sends the same request again.
    const MainCommandFailureResult answer = co_await report_(request);
    MainCommandFailureResult(answer.toJson(), request);
    // Everything the transaction needs is captured by value, including the answer's stored text.
    auto store = [work, key, request, text = answer.storedText()](StorageTransaction& transaction) {
        requireNoApplication(transaction, work);
        const LocalDocuments documents(transaction.connection());
        // Another recover() may have stored a receipt while this one awaited the service. The
        // first one stays, after being held against the request.
        if (const std::optional<std::string> stored = documents.one(kReceiptKind, key)) {
            MainCommandFailureResult(syncObject(*stored), request);
            return;
        }
        documents.add(kReceiptKind, key, text);
    };
    co_await rules_.storage().serialized(std::move(store));
    co_return true;
}

}  // namespace tovera
