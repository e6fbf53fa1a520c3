/*
 * Turns the service's answers into protocol objects and refuses those that do not belong to the
 * call. Readers that get a whole answer settle the status first or right after parsing, then build
 * the object, then compare its identity with what was asked for; readers that get only text start
 * at the building step. Lists go through one helper that reads element by element. Failures leave
 * as exceptions, so a returned object has passed the checks shown here.
 */
#include "transport/main_work_answers.h"

#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "transport/answer_kinds.h"

namespace tovera {
namespace {

// Each element of a required-work array read on its own, from its own text.
template <typename Read>
auto eachElement(const std::string& text, Read read) {
    // The element type is whatever the reader returns, so one helper serves both work items and
    // directive reports.
    std::vector<decltype(read(std::string()))> items;
    // Each element is written back to text because the readers take text, not parsed JSON. A
    // reader that throws ends the loop, so one bad element refuses the whole list instead of
    // shortening it.
    for (const Json& element : RemoteRequiredWork::array(text)) items.push_back(read(WireJson::javascript(element)));
    return items;
}

// 204 is true; 200 and 404 are false. Callers use it to tell an unexpected success, which is a
// format error, from a real problem answer.
bool isOtherSuccess(int status) { return status >= 200 && status < 300 && status != 200; }

}  // namespace

std::vector<RemoteRequiredWork> MainWorkAnswers::commands(const std::string& text, const MainStoreScope& scope) {
    return eachElement(text, [&](std::string element) { return RemoteRequiredWork::command(element, scope, false); });
}

RemoteRequiredWork MainWorkAnswers::command(const std::string& text, const MainStoreScope& scope,
                                            const std::string& id) {
    RemoteRequiredWork work = RemoteRequiredWork::command(text, scope, true);
    // A well-formed command in the right scope can still be another one, so its id is compared
    // with the one asked for.
    if (work.id() != id) throw FormatException("Wrong command result ID");
    return work;
}

Json MainWorkAnswers::paymentAcknowledgement(const HttpAnswer& answer, const std::string& id) {
    // Any status but 200 counts as a problem here, 204 included, so the body is read as an
    // acknowledgement only after this line.
    if (answer.status() != 200) fail(decodedProblem(answer));
    const Json body = jsonAnswer(answer);
    // The object test must stay first: it short-circuits, so the field readers never run on an
    // array or a bare value.
    if (!body.is_object() || uuidField(body, "id") != id || stringField(body, "state") != "ACKNOWLEDGED") {
        throw FormatException("Payment acknowledgement identity differs");
    }
    return body;
}

MainCommandFailureResult MainWorkAnswers::commandFailure(const HttpAnswer& answer,
                                                         const MainCommandFailureRequest& request) {
    // Parsed before the status is looked at, since both the result and the problem are built from
    // it.
    const Json body = parseJsonText(answer.body);
    if (answer.status() == 200) {
        if (!body.is_object()) throw FormatException("Direct command failure result required");
        return MainCommandFailureResult(body, request);
    }
    // Must come before the problem below: a 202, say, carries no problem to decode and is reported
    // as a wrong format instead.
    if (isOtherSuccess(answer.status())) throw FormatException("Command failure requires200");
    // Has to leave by throwing, because no value is returned after it.
    fail(ProblemDetails::fromJson(answer.status(), body, answer.body));
}

std::string MainWorkAnswers::directText(const HttpAnswer& answer) {
    if (answer.status() != 200) fail(strictProblem(answer.status(), answer.body, true));
    return answer.body;
}

StockCountReadback MainWorkAnswers::countDetail(const std::string& text, const MainLoginResponse& login,
                                                const std::string& countId) {
    const MainTerminal& terminal = login.terminal();
    StockCountReadback count(text, terminal.pharmacyId(), terminal.branchId(), terminal.id());
    // The scope ids went into the constructor; the count's own id and the presence of lines are
    // checked here. A count that comes without lines is refused even when its id matches, since a
    // detail is expected to carry them.
    if (count.id() != countId || !count.hasLines()) throw FormatException("Count detail identity/lines differ");
    return count;
}

// Prepares a stored edit for sending. The kind is matched exactly, so "LINE" gives "lines" while
// "line" throws, and nothing is returned until the body has passed its check too.
MainWorkAnswers::CountEdit MainWorkAnswers::countEdit(const std::string& kind, const std::string& storedRequest) {
    Json body = syncObject(storedRequest);
    std::string suffix;
    if (kind == "LINE") {
        suffix = "lines";
    } else if (kind == "IMPORT") {
        suffix = "initialization/import";
    } else if (kind == "SEAL") {
        suffix = "seal";
    } else {
        throw UnsupportedError("Unknown Count editor request kind");
    }
    // Called for its check alone; the value is dropped and stays in the body. It must run before
    // the body is moved out on the next line.
    int64Field(body, "expected_row_version", true);
    return {std::move(suffix), std::move(body)};
}

StockTransferDetail MainWorkAnswers::stockTransfer(const std::string& text, const MainLoginResponse& login,
                                                   const std::string& transferId) {
    return StockTransferDetail::fromText(text, transferId, login.terminal().pharmacyId(), login.terminal().branchId());
}

WasteOperation MainWorkAnswers::waste(const std::string& text, const MainLoginResponse& login,
                                      const std::string& wasteId) {
    return WasteOperation(syncObject(text), login.terminal().branchId(), login.terminal().pharmacyId(), wasteId);
}

WasteCancellationReceipt MainWorkAnswers::wasteCancellationReceipt(const HttpAnswer& answer,
                                                                   const std::string& cancellationId,
                                                                   const std::string& terminalId,
                                                                   const WasteCancellationReceiptRequest& request) {
    // The order decides the error: 200 is read as a receipt, any other 2xx is a format error, and
    // what is left becomes a problem built from the raw body.
    if (answer.status() == 200) {
        const Json receipt = syncObject(answer.body);
        return WasteCancellationReceipt(receipt, cancellationId, terminalId, request);
    }
    if (isOtherSuccess(answer.status())) throw FormatException("Direct200 Waste cancellation receipt required");
    fail(rawProblem(answer.status(), answer.body));
}

std::vector<RemoteRequiredWork> MainWorkAnswers::sourceEffects(const std::string& text, const MainStoreScope& scope) {
    return eachElement(text, [&](std::string element) { return RemoteRequiredWork::sourceEffect(element, scope); });
}

// The field readers are used only for what they refuse; their results are dropped and the report
// is left unchanged.
void MainWorkAnswers::checkSourceEffectReport(const Json& report) {
    uuidField(report, "id");
    hashField(report, "payload_hash");
    attemptField(report, "expected_retry_count");
    // Only this kind must also name the checkpoint that took the effect in and the time it was
    // applied.
    if (memberIs(report, "kind", "INCORPORATED")) {
        uuidField(report, "checkpoint_id");
        hashField(report, "checkpoint_hash");
        instantField(report, "applied_at");
    }
}

RemoteRequiredWork MainWorkAnswers::sourceEffectReport(const HttpAnswer& answer, const MainStoreScope& scope,
                                                       const std::string& effectId, const Json& report) {
    if (answer.status() != 200) fail(strictProblem(answer.status(), answer.body, false));
    RemoteRequiredWork effect = RemoteRequiredWork::sourceEffect(answer.body, scope);
    // The id alone would let through an answer about the same effect with a different payload, so
    // the hash is compared with the one the report was made for.
    if (effect.id() != effectId || effect.payloadHash() != stringField(report, "payload_hash")) {
        throw FormatException("Foreign source report result");
    }
    return effect;
}

std::vector<RemoteRequiredWork> MainWorkAnswers::directives(const std::string& text, const MainStoreScope& scope) {
    return eachElement(text, [&](std::string element) { return RemoteRequiredWork::directive(element, scope, false); });
}

RemoteRequiredWork MainWorkAnswers::directive(const std::string& text, const MainStoreScope& scope,
                                              const std::string& id) {
    RemoteRequiredWork work = RemoteRequiredWork::directive(text, scope, true);
    if (work.id() != id) throw FormatException("Wrong directive result ID");
    return work;
}

RetailDirectiveRecovery MainWorkAnswers::recovery(const std::string& text, const MainStoreScope& scope,
                                                  const std::string& directiveId) {
    RetailDirectiveRecovery recovery(text, scope);
    // The recovery is built without knowing the directive asked for, so its id is compared here.
    if (recovery.id() != directiveId) throw FormatException("Wrong directive recovery ID");
    return recovery;
}

std::vector<DirectiveReport> MainWorkAnswers::reports(const std::string& text, const MainStoreScope& scope,
                                                      const std::string& directiveId) {
    // The directive id goes into every report's constructor, so no comparison follows as it does
    // for a single directive.
    return eachElement(text, [&](std::string element) { return DirectiveReport(element, directiveId, scope); });
}

DirectiveDeliveryRecord MainWorkAnswers::retried(const std::string& text, const MainStoreScope& scope,
                                                 const std::string& directiveId,
                                                 const DirectiveRetryRequest& request) {
    DirectiveDeliveryRecord record(text, directiveId, scope);
    // A retry moves the count on by one: a request that expected 2 is answered by attempt 3,
    // PENDING, with the same hash. A record still at 2 is refused.
    if (record.hash() != request.payloadHash() || record.attempt() != request.expectedRetryCount() + 1 ||
        record.state() != "PENDING") {
        throw FormatException("Directive retry response differs");
    }
    return record;
}

DirectiveDeliveryRecord MainWorkAnswers::failed(const std::string& text, const MainStoreScope& scope,
                                                const std::string& directiveId,
                                                const DirectiveFailureRequest& request) {
    DirectiveDeliveryRecord record(text, directiveId, scope);
    // A failure leaves the count alone: a request that expected 2 is answered by attempt 2, now
    // FAILED. This is the difference from a retry, which expects 3.
    if (record.hash() != request.payloadHash() || record.attempt() != request.expectedRetryCount() ||
        record.state() != "FAILED") {
        throw FormatException("Directive failure response differs");
    }
    return record;
}

}  // namespace tovera
