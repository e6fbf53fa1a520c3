/*
 * Keeps the history of a call-centre request as JSON documents in local_documents, one kind each
 * for the intent, price attempts, shortage and decision. Keys are the lower-cased request id, with
 * "/" and a number added for an attempt. Every write ends in writeOnce(), so a stored document is
 * not altered here. For reading, decode() rebuilds the request from its intent, then latest() lays
 * the highest-numbered attempt over it, and callers receive that entry.
 */
#include "main_runtime/call_center/order_journal.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/fefo.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {
namespace {

// contextOf() reads these same member names back; a key changed here alone makes stored contexts
// unreadable, and the text compared by writeOnce() changes with it.
Json contextJson(const MainSaleContext& context) {
    return Json{{"actor_key", context.actor()},
                {"originating_terminal_id", context.terminalId()},
                {"occurred_at", context.at().text()},
                {"business_date", context.businessDate()},
                {"opening_id", context.openingId()},
                {"calendar_date", context.calendarDate()}};
}

MainSaleContext contextOf(const Json& document) {
    const Json& context = objectField(document, "context");
    return MainSaleContext(stringField(context, "actor_key"), uuidField(context, "originating_terminal_id"),
                           stringField(context, "business_date"), uuidField(context, "opening_id"),
                           stringField(context, "calendar_date"),
                           ProtocolInstant::parse(stringField(context, "occurred_at")));
}

// The number after the last "/" of an attempt id; none when it is no number.
std::optional<int> attemptNumber(const std::string& id) {
    const std::size_t slash = id.rfind('/');
    const std::string digits = slash == std::string::npos ? std::string() : id.substr(slash + 1);
    // Nine digits at most, so 999999999 still fits an int and stoi cannot overflow. For "ab/12"
    // the result is 12; "ab", "ab/" and "ab/x1" give none.
    if (digits.empty() || digits.size() > 9 || !isAsciiDigits(digits)) {
        return std::nullopt;
    }
    return std::stoi(digits);
}

}  // namespace

// Carries the request and session over and replaces order, context, number and id together, so an
// entry does not mix two attempts.
CallCenterOrderEntry CallCenterOrderEntry::withAttempt(PreparedCallCenterOrder next, int number,
                                                       std::string id) const {
    return CallCenterOrderEntry{view, std::move(next), sessionId, number, std::move(id), false};
}

CallCenterOrderView CallCenterOrderJournal::view(const std::string& text) const {
    return CallCenterOrderView(text, scope_.branchId(), CallCenterViewFilter{scope_.terminalId(), true, std::nullopt});
}

// Repeating a write with the same text changes nothing; a different text throws and the first one
// stays. The comparison is by exact text, so a change to a document's members or formatting makes
// a repeated write over an older document fail.
void CallCenterOrderJournal::writeOnce(SqliteConnection& db, const char* kind, const std::string& id,
                                       const std::string& text) {
    const LocalDocuments documents(db);
    const std::optional<std::string> stored = documents.one(kind, id);
    if (!stored) {
        documents.add(kind, id, text);
    } else if (*stored != text) {
        throw StateError("Original Call Center journal differs");
    }
}

PreparedCallCenterOrder CallCenterOrderJournal::prepared(const Json& document) const {
    return PreparedCallCenterOrder{contextOf(document),
                                   CommercialOrder(syncObject(stringField(document, "commercial_json")))};
}

// Gives the entry at attempt 0 with no attempt id, the state before a new price. The id passed in
// must already be lower case, as it is compared with the lower-cased id of the request.
CallCenterOrderEntry CallCenterOrderJournal::decode(const std::string& raw, const std::string& id) const {
    const Json document = syncObject(raw);
    if (!memberIs(document, "scope_key", scope_.key())) throw StateError("Foreign Call Center owner");
    CallCenterOrderView read = view(stringField(document, "request_json"));
    if (lowerAscii(read.id()) != id || !memberIs(document, "order_id", read.orderId())) {
        throw StateError("Original Call Center identity differs");
    }
    PreparedCallCenterOrder first = prepared(document);
    return CallCenterOrderEntry{std::move(read), std::move(first), uuidField(document, "session_id"), 0,
                                std::nullopt, false};
}

CallCenterOrderEntry CallCenterOrderJournal::latest(SqliteConnection& db, CallCenterOrderEntry entry) const {
    auto rows = db.prepare("SELECT id,raw_json FROM local_documents WHERE kind=? AND id LIKE ?");
    rows.bindText(1, kAttempt).bindText(2, lowerAscii(entry.view.id()) + "/%");
    // Rows come in no set order, so the highest number is picked by comparison: with attempts 1,
    // 10 and 2 in that order, 1 and 10 are taken and 2 is passed over.
    while (rows.step()) {
        const std::string id = rows.text(0);
        const Json document = syncObject(rows.text(1));
        const std::optional<int> number = attemptNumber(id);
        const std::optional<std::int64_t> stated = jsonInt64Member(document, "attempt");
        // The number stands both in the key and in the document, and the two must agree. This is
        // checked before the skip below, so a bad older attempt stops the read too.
        const bool same = number && stated && *stated == *number && memberIs(document, "request_id", entry.view.id()) &&
                          memberIs(document, "session_id", entry.sessionId);
        if (!same) throw StateError("Call Center price attempt differs from its request");
        if (*number <= entry.attempt) continue;
        const std::string* attemptId = textMember(document, "attempt_id");
        if (attemptId == nullptr || !isUuidText(*attemptId)) throw FormatException("Expected UUID attempt_id");
        entry = entry.withAttempt(prepared(document), *number, *attemptId);
    }
    return entry;
}

// One document that fails decode() or latest() throws and ends the whole listing; no partial list
// is returned.
std::vector<CallCenterOrderEntry> CallCenterOrderJournal::entries(SqliteConnection& db) const {
    auto rows = db.prepare("SELECT id,raw_json FROM local_documents WHERE kind=? ORDER BY id");
    rows.bindText(1, kIntent);
    std::vector<CallCenterOrderEntry> entries;
    while (rows.step()) entries.push_back(latest(db, decode(rows.text(1), rows.text(0))));
    return entries;
}

std::optional<CallCenterOrderEntry> CallCenterOrderJournal::entry(SqliteConnection& db,
                                                                  const std::string& requestId) const {
    const std::string id = lowerAscii(requestId);
    const std::optional<std::string> raw = LocalDocuments(db).one(kIntent, id);
    if (!raw) return std::nullopt;
    return latest(db, decode(*raw, id));
}

// The stored texts of request and order go in as strings inside the document, so decode() parses
// those texts again rather than a re-serialized form.
void CallCenterOrderJournal::writeIntent(SqliteConnection& db, const std::string& sessionId,
                                         const CallCenterOrderView& view, const PreparedCallCenterOrder& prepared) const {
    const Json document{{"scope_key", scope_.key()},
                        {"session_id", sessionId},
                        {"order_id", view.orderId()},
                        {"request_json", view.storedText()},
                        {"commercial_json", prepared.order.storedText()},
                        {"context", contextJson(prepared.context)}};
    writeOnce(db, kIntent, lowerAscii(view.id()), WireJson::javascript(document));
}

// Number the attempt from 1 and set attemptId to a UUID first. latest() passes over attempt 0, and
// a missing id is stored as "" and makes latest() throw FormatException.
void CallCenterOrderJournal::writeAttempt(SqliteConnection& db, const CallCenterOrderEntry& attempt) const {
    const Json document{{"request_id", attempt.view.id()},
                        {"session_id", attempt.sessionId},
                        {"attempt", attempt.attempt},
                        {"attempt_id", attempt.attemptId.value_or("")},
                        {"commercial_json", attempt.prepared.order.storedText()},
                        {"context", contextJson(attempt.prepared.context)}};
    writeOnce(db, kAttempt, lowerAscii(attempt.view.id()) + "/" + std::to_string(attempt.attempt),
              WireJson::javascript(document));
}

void CallCenterOrderJournal::noteShortage(SqliteConnection& db, const CallCenterOrderEntry& entry,
                                          const InsufficientFefoStock& shortage) const {
    const std::string id = lowerAscii(entry.view.id());
    // Only the first shortage is kept. Without this return, a later one with other figures, say 2
    // available where 3 was noted, would make writeOnce() throw.
    if (LocalDocuments(db).one(kShortage, id)) return;
    const Json document{{"request_id", entry.view.id()},
                        {"order_id", entry.view.orderId()},
                        {"session_id", entry.sessionId},
                        {"stock_id", shortage.stockId()},
                        {"requested", shortage.requested().toWire()},
                        {"available", shortage.available().toWire()},
                        {"occurred_at", entry.prepared.context.at().text()}};
    writeOnce(db, kShortage, id, WireJson::javascript(document));
}

Json CallCenterOrderJournal::decisionDocument(const CallCenterOrderEntry& entry, const OperationEnvelope& envelope) {
    return Json{{"request_id", entry.view.id()},
                {"order_id", entry.view.orderId()},
                {"session_id", entry.sessionId},
                {"operation_id", envelope.id()},
                {"operation_type", envelope.operation().operationType()},
                {"schema_version", envelope.operation().schemaVersion()},
                {"local_sequence", envelope.localSequence().toWire()},
                {"payload_hash", envelope.payloadHash()}};
}

// The key is the request id alone, so a request holds one decision: recording the same envelope
// again changes nothing, another operation id throws StateError.
void CallCenterOrderJournal::writeDecision(SqliteConnection& db, const CallCenterOrderEntry& entry,
                                           const OperationEnvelope& envelope) const {
    writeOnce(db, kDecision, lowerAscii(entry.view.id()), WireJson::javascript(decisionDocument(entry, envelope)));
}

// None while no decision is recorded; the lookup folds case, so the id may be given in either.
std::optional<Json> CallCenterOrderJournal::decision(SqliteConnection& db, const std::string& requestId) const {
    const std::optional<std::string> raw = LocalDocuments(db).one(kDecision, lowerAscii(requestId));
    if (!raw) return std::nullopt;
    return syncObject(*raw);
}

}  // namespace tovera
