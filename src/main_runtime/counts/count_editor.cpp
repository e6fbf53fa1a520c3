/*
 * Carries an edit of a stock count from a locally stored request, through the send, to a stored
 * and checked answer. Recording, sealing, importing and recovering each take a turn of one queue,
 * hand the edit to a shared send step, check the answer against what was asked, and only then
 * confirm it. The request row keeps the exact text sent, and its answer column stays empty until
 * confirmation. The outcome rows beside it are only appended to, and the newest one decides
 * whether an edit still blocks new ones. The plain reads of pending edits, state and imported rows
 * take no turn.
 */
#include "main_runtime/counts/count_editor.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

#include <map>

namespace tovera {
namespace {

// The same key is read by the lot check before a seal and written on confirmation, so the check
// sees the count as last confirmed or otherwise stored under it.
constexpr std::string_view kCountDocument = "STOCK_COUNT";
constexpr std::string_view kUncertain = "Uncertain transport/result";

// rawResponse stays empty until confirm() fills it, even when an answer has already arrived and
// been noted as an outcome.
struct StoredRequest {
    std::string countId;
    std::string kind;
    std::string rawRequest;
    std::optional<std::string> rawResponse;
};

std::optional<StoredRequest> storedRequest(SqliteConnection& db, std::string_view requestId) {
    auto row = db.prepare(
        "SELECT count_id,kind,raw_request,raw_response FROM local_count_editor_requests WHERE request_id=?");
    row.bindText(1, requestId);
    if (!row.step()) return std::nullopt;
    return StoredRequest{row.text(0), row.text(1), row.text(2), row.optionalText(3)};
}

// The newest outcome's state, "CONFIRMED" once the answer is stored, "UNKNOWN" without outcomes.
std::string requestState(SqliteConnection& db, std::string_view requestId, const StoredRequest& stored) {
    // The stored answer is asked first, because it settles the edit whatever its outcome rows say.
    if (stored.rawResponse) return "CONFIRMED";
    // Outcomes are appended and not updated here, so the highest id is the latest state.
    auto row = db.prepare("SELECT state FROM local_count_editor_outcomes WHERE request_id=? ORDER BY id DESC LIMIT 1");
    row.bindText(1, requestId);
    return row.step() ? row.text(0) : "UNKNOWN";
}

// Lists the edits whose result is in doubt. A request with no outcome row counts as UNKNOWN and is
// listed. One whose outcomes run PREPARED, UNKNOWN, REJECTED is left out, so a refused edit does
// not block the next one. The rowid order lets recover() re-send in the order the edits were first
// stored.
std::vector<Json> pendingEdits(SqliteConnection& db, std::string_view countId) {
    auto rows = db.prepare(
        "SELECT request_id,kind,raw_request FROM local_count_editor_requests r WHERE count_id=? AND "
        "raw_response IS NULL AND COALESCE((SELECT state FROM local_count_editor_outcomes o WHERE "
        "o.request_id=r.request_id ORDER BY id DESC LIMIT 1),'UNKNOWN') IN ('PREPARED','UNKNOWN') ORDER BY rowid");
    rows.bindText(1, countId);
    std::vector<Json> pending;
    while (rows.step()) {
        Json edit = Json::object();
        edit["request_id"] = rows.text(0);
        edit["kind"] = rows.text(1);
        edit["raw_request"] = rows.text(2);
        pending.push_back(std::move(edit));
    }
    return pending;
}

// Throws unless the COUNT gate is held by this very count. It works on the caller's connection, so
// the check and a write that follows it can share one transaction.
void requireCountGate(SqliteConnection& db, std::string_view countId) {
    if (gateOwner(db, "COUNT") != std::optional<std::string>(countId)) {
        throw StateError("Count editor requires its active exclusive Count");
    }
}

// Takes a connection instead of opening its own transaction, so that request() and confirm() can
// write the outcome together with the request row it belongs to.
void appendOutcome(SqliteConnection& db, std::string_view requestId, std::string_view state,
                   std::optional<int> httpStatus, const std::optional<std::string>& rawResponse,
                   const std::optional<std::string>& detail) {
    auto insert = db.prepare(
        "INSERT INTO local_count_editor_outcomes(request_id,state,http_status,raw_response,detail) VALUES(?,?,?,?,?)");
    insert.bindText(1, requestId).bindText(2, state);
    if (httpStatus) {
        insert.bindInt64(3, *httpStatus);
    } else {
        insert.bindNull(3);
    }
    insert.bindOptionalText(4, rawResponse).bindOptionalText(5, detail).run();
}

// The first line of the count as Main last read it whose lot changes, as Main
// last recorded them, miss its difference; a first count makes its own lots.
std::optional<CountLineLotsOff> firstLineOff(SqliteConnection& db, std::string_view countId) {
    const auto stored = LocalDocuments(db).one(kCountDocument, countId);
    // With no stored count there is nothing to compare, and the seal goes on.
    if (!stored) return std::nullopt;
    const Json count = syncObject(*stored);
    const Json* lines = findMember(count, "lines");
    if (memberIs(count, "count_type", "INITIAL") || lines == nullptr || !lines->is_array()) return std::nullopt;
    // Only answered LINE requests are read, in the order they were stored. A later entry for the
    // same stock overwrites the earlier one, so a line counted twice is judged by its last
    // recorded entry.
    std::map<std::string, Json> recorded;
    auto rows = db.prepare(
        "SELECT raw_request FROM local_count_editor_requests WHERE count_id=? AND kind='LINE' AND "
        "raw_response IS NOT NULL ORDER BY rowid");
    rows.bindText(1, countId);
    while (rows.step()) {
        Json entry = syncObject(rows.text(0));
        // Ids are lowered here and again at the lookup below, so that a difference in letter case
        // does not hide an entry.
        const std::string stock = lowerAscii(stringField(entry, "branch_batch_stock_id"));
        recorded[stock] = std::move(entry);
    }
    int position = 0;
    for (const Json& line : *lines) {
        ++position;
        const std::string* stock = textMember(line, "branch_batch_stock_id");
        const std::string* expected = textMember(line, "expected_base_quantity_snapshot");
        const std::string* counted = textMember(line, "counted_base_quantity");
        // A line without a counted quantity has no difference to check yet.
        if (stock == nullptr || expected == nullptr || counted == nullptr) continue;
        const auto entry = recorded.find(lowerAscii(*stock));
        // A line without a confirmed entry in the local table is passed over, since its lot
        // changes are not known here.
        if (entry == recorded.end()) continue;
        std::vector<const Json*> changes;
        // The pointers lead into recorded, which is no longer changed and outlives this loop.
        for (const Json& allocation : listField(entry->second, "allocations")) changes.push_back(&allocation);
        auto off = countLotChangesOff(Quantity(*expected).units(), Quantity(*counted).units(), changes);
        if (!off) continue;
        return CountLineLotsOff(position, textOrNone(line, "product_name"), textOrNone(line, "batch_number"),
                                std::move(*off));
    }
    return std::nullopt;
}

ProtocolInt64 expectedVersionOf(const Json& request) { return int64Field(request, "expected_row_version", true); }

// The version must have grown, not merely match: with 5 expected, an answer at 5 fails and one at
// 6 or 9 passes.
bool advanced(const StockCountReadback& count, const ProtocolInt64& expected) {
    return count.rowVersion().value() > expected.value();
}

// Rebuilds an import's source from its stored request, so that recover() can check the answer
// without the caller's original object. A CSV is stored either as a string or as an array of
// bytes, and each form goes back to the matching constructor; other forms are refused.
CountInitializationSource sourceOf(const Json& request) {
    if (memberIs(request, "source_kind", "MANUAL")) {
        const Json& rows = listField(request, "rows");
        return CountInitializationSource::manual(std::vector<Json>(rows.begin(), rows.end()));
    }
    const Json& csv = memberOrNull(request, "csv");
    if (csv.is_string()) return CountInitializationSource::csvText(csv.get_ref<const std::string&>());
    if (!csv.is_array()) throw FormatException("Expected string csv");
    return CountInitializationSource::csvBytes(csv.get<std::vector<std::uint8_t>>());
}

}  // namespace

MainCountEditor::MainCountEditor(MainStorage& storage, CountReader reader, EditSender sender)
    : storage_(storage), reader_(std::move(reader)), sender_(std::move(sender)) {}

StockCountReadback MainCountEditor::decode(std::string text) const {
    const MainStoreScope& scope = storage_.scope();
    return StockCountReadback(std::move(text), scope.pharmacyId(), scope.branchId(), scope.terminalId());
}

// Writes one outcome in a job of its own. request() awaits it before and after the send, so the
// trace is stored before control moves on.
QCoro::Task<void> MainCountEditor::outcome(std::string requestId, std::string state, std::optional<int> httpStatus,
                                           std::optional<std::string> rawResponse, std::optional<std::string> detail) {
    auto job = [=](StorageTransaction& transaction) {
        appendOutcome(transaction.connection(), requestId, state, httpStatus, rawResponse, detail);
    };
    co_await storage_.serialized(std::move(job));
}

// Stores a new edit or finds a known one, sends it and returns the raw answer without judging it.
// The caller must validate the answer and call confirm(); until then the edit stays pending. It
// takes no queue turn, since its callers already hold one.
QCoro::Task<std::string> MainCountEditor::request(std::string countId, std::string requestId, std::string kind,
                                                  std::string rawRequest) {
    requireUuidId(countId);
    requireUuidId(requestId);
    auto lookup = [requestId, countId](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        auto stored = storedRequest(db, requestId);
        std::string state;
        bool blocked = false;
        // A known request skips the gate and pending checks. It may itself be the pending edit,
        // and would otherwise block its own recovery.
        if (stored) {
            state = requestState(db, requestId, *stored);
        } else {
            requireCountGate(db, countId);
            blocked = !pendingEdits(db, countId).empty();
        }
        return std::make_tuple(std::move(stored), std::move(state), blocked);
    };
    // prior is the state before this attempt. It is kept because the UNKNOWN outcome written below
    // would hide whether the edit had been tried before.
    auto [stored, prior, blocked] = co_await storage_.read(std::move(lookup));

    if (!stored) {
        if (blocked) throw StateError("Recover original uncertain Count edits before a new mutation");
        const ProtocolInt64 expected = expectedVersionOf(syncObject(rawRequest));
        auto read = reader_(countId);
        const StockCountReadback current = co_await std::move(read);
        const StockCountReadback count = decode(current.storedText());
        // A new edit needs a draft count at exactly the version it names. If the request expects 7
        // and the service already has 8, it stops here with nothing stored, so no pending edit is
        // left behind.
        if (count.id() != countId || count.status() != "DRAFT" || !(count.rowVersion() == expected)) {
            throw StateError("Count editor version/phase changed");
        }
        auto prepare = [=](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            // The gate is checked again because the service was read after the first check, and
            // the gate may have changed hands in the meantime.
            requireCountGate(db, countId);
            db.prepare("INSERT INTO local_count_editor_requests(request_id,count_id,kind,raw_request) VALUES(?,?,?,?)")
                .bindText(1, requestId)
                .bindText(2, countId)
                .bindText(3, kind)
                .bindText(4, rawRequest)
                .run();
            // Written in the same job as the request row, so a newly stored request starts with a
            // PREPARED outcome.
            appendOutcome(db, requestId, "PREPARED", std::nullopt, std::nullopt, std::nullopt);
        };
        co_await storage_.serialized(std::move(prepare));
        prior = "PREPARED";
    } else {
        // A request id stands for one exact text. Reusing it with another count, kind or body is a
        // conflict, even if the JSON differs only in spacing.
        if (stored->countId != countId || stored->kind != kind || stored->rawRequest != rawRequest) {
            throw RequestIntentConflict();
        }
        // An already confirmed edit is answered from storage without a second send. The caller
        // checks and confirms it again, which confirm() allows.
        if (stored->rawResponse) co_return *stored->rawResponse;
        if (prior == "REJECTED") throw StateError("Rejected Count edit requires an explicit new request identity");
    }

    // Written before the send, so that if the process stops midway the edit is found as UNKNOWN
    // and not as merely PREPARED.
    co_await outcome(requestId, "UNKNOWN", std::nullopt, std::nullopt, std::string("Attempt started before HTTP"));
    // The failure is kept and handled after the handlers, because co_await is not allowed inside a
    // catch block.
    std::exception_ptr failure;
    std::optional<ProblemDetails> problem;
    std::string answer;
    try {
        auto send = sender_(countId, kind, rawRequest);
        answer = co_await std::move(send);
    } catch (const ProblemFailure& refused) {
        problem = refused.problem();
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The answer is kept as evidence, but the state stays UNKNOWN: if the caller finds the
        // answer wrong, the edit is still pending and can be re-sent.
        co_await outcome(requestId, "UNKNOWN", 200, answer, std::string("Response awaiting validation"));
        co_return answer;
    }
    // Only a first send can be refused for good: after an uncertain attempt
    // the service may already have applied the request.
    const bool rejected = problem && problem->status() >= 400 && problem->status() <= 499 &&
                          problem->status() != 408 && prior == "PREPARED";
    // Status and body stay empty when the failure carried no problem details, such as a broken
    // connection.
    std::optional<int> status;
    std::optional<std::string> body;
    std::string detail(kUncertain);
    if (problem) {
        status = problem->status();
        body = problem->rawResponse();
        if (!problem->detail().empty()) detail = problem->detail();
    }
    // A 409 on the first send is stored as REJECTED and frees the count for new edits. The same
    // 409 on a re-send of an UNKNOWN edit stays UNKNOWN, as do 408, 503 and failures without a
    // status. The outcome is stored before the failure goes on to the caller.
    co_await outcome(requestId, rejected ? "REJECTED" : "UNKNOWN", status, body, detail);
    std::rethrow_exception(failure);
}

// Marks a checked answer as final. The answer, the CONFIRMED outcome and the newer count document
// are written in one job. It can be repeated for the same request without adding a second outcome.
QCoro::Task<void> MainCountEditor::confirm(std::string requestId, std::string countId, std::string answer,
                                           std::optional<StockCountReadback> count) {
    std::optional<std::pair<std::int64_t, std::string>> document;
    // An import passes no count, so its confirmation leaves the stored count document alone.
    if (count) document.emplace(count->rowVersion().value(), count->storedText());
    const MainStoreScope scope = storage_.scope();
    auto job = [=](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // The NULL condition keeps the first confirmed answer if this runs again.
        db.prepare("UPDATE local_count_editor_requests SET raw_response=? WHERE request_id=? AND raw_response IS NULL")
            .bindText(1, answer)
            .bindText(2, requestId)
            .run();
        auto newest =
            db.prepare("SELECT state FROM local_count_editor_outcomes WHERE request_id=? ORDER BY id DESC LIMIT 1");
        newest.bindText(1, requestId);
        if (!newest.step() || newest.text(0) != "CONFIRMED") {
            appendOutcome(db, requestId, "CONFIRMED", 200, answer, std::nullopt);
        }
        if (!document) return;
        const LocalDocuments documents(db);
        if (const auto stored = documents.one(kCountDocument, countId)) {
            const StockCountReadback kept(*stored, scope.pharmacyId(), scope.branchId(), scope.terminalId());
            // An older answer must not replace a newer stored count: with 9 stored and 8 answered,
            // 9 stays. The return comes after the confirmation writes, so the edit still counts as
            // confirmed. An equal version is written again.
            if (kept.rowVersion().value() > document->first) return;
        }
        documents.put(kCountDocument, countId, document->second);
    };
    co_await storage_.serialized(std::move(job));
}

QCoro::Task<StockCountReadback> MainCountEditor::record(std::string countId, CountEntryRequest entry) {
    // Held in a local until the coroutine ends, so the send, the check and the confirmation belong
    // to one turn. Another method that takes a turn must not be awaited from here, as it would
    // wait for this one.
    const OwnerQueue::Turn turn = co_await queue_.next();
    const ProtocolInt64 expected = expectedVersionOf(syncObject(entry.rawJson()));
    auto send = request(countId, entry.entryId(), "LINE", entry.rawJson());
    std::string answer = co_await std::move(send);
    StockCountReadback count = decode(answer);
    // Throwing before confirm() leaves the edit pending, so it blocks new edits until recovery
    // gets an answer that passes.
    if (count.id() != countId || !advanced(count, expected)) {
        throw FormatException("Count entry result identity/version differs");
    }
    co_await confirm(entry.entryId(), countId, answer, count);
    co_return count;
}

// Sends the count for review, or takes up a seal that is still in doubt. The lot check runs before
// request(), so a count with wrong lot changes leaves no new seal request behind.
QCoro::Task<StockCountReadback> MainCountEditor::seal(std::string countId, std::string requestId,
                                                      std::string expectedRowVersion) {
    const OwnerQueue::Turn turn = co_await queue_.next();
    const ProtocolInt64 given = ProtocolInt64::parse(expectedRowVersion, true);
    std::vector<Json> seals;
    auto listed = pending(countId);
    for (Json& edit : co_await std::move(listed)) {
        if (edit["kind"] == "SEAL") seals.push_back(std::move(edit));
    }
    if (seals.size() > 1) throw StateError("Multiple retained seals require explicit recovery");
    Json body = Json::object();
    body["expected_row_version"] = given.toWire();
    std::string rawRequest = WireJson::javascript(body);
    // A retained seal replaces the caller's id and body, since a new one would be blocked by it.
    // If seal A expecting 11 is pending and the caller brings B with 12, A is sent again with 11.
    if (seals.size() == 1) {
        requestId = seals.front()["request_id"].get<std::string>();
        rawRequest = seals.front()["raw_request"].get<std::string>();
    }
    // Read from the text that will really be sent, which may be the retained one, so the answer is
    // measured against the right version.
    const ProtocolInt64 expected = expectedVersionOf(syncObject(rawRequest));
    auto checking = storage_.read([countId](StorageTransaction& transaction) {
        return firstLineOff(transaction.connection(), countId);
    });
    if (const std::optional<CountLineLotsOff> off = co_await std::move(checking)) throw *off;
    auto send = request(countId, requestId, "SEAL", rawRequest);
    std::string answer = co_await std::move(send);
    StockCountReadback count = decode(answer);
    if (count.id() != countId || count.status() != "PENDING_REVIEW" || !advanced(count, expected)) {
        throw FormatException("Count seal is not pending review");
    }
    co_await confirm(requestId, countId, answer, count);
    co_return count;
}

QCoro::Task<CountInitializationImportResult> MainCountEditor::import(std::string countId,
                                                                     CountInitializationImport initialization) {
    const OwnerQueue::Turn turn = co_await queue_.next();
    auto send = request(countId, initialization.importId(), "IMPORT", WireJson::javascript(initialization.toJson()));
    std::string answer = co_await std::move(send);
    // Building the result from the answer, the count id and the import comes before confirm(), so
    // a throw here leaves the import pending.
    CountInitializationImportResult result(answer, countId, initialization);
    co_await confirm(initialization.importId(), countId, answer, std::nullopt);
    co_return result;
}

// Each edit is confirmed before the next is sent, so a failure keeps the ones already done and
// leaves the rest pending. Known requests skip the version check in request(), which lets an edit
// be repeated although the service may have applied it and moved on.
QCoro::Task<void> MainCountEditor::recover(std::string countId) {
    const OwnerQueue::Turn turn = co_await queue_.next();
    auto listed = pending(countId);
    const std::vector<Json> edits = co_await std::move(listed);
    for (const Json& edit : edits) {
        const std::string requestId = edit["request_id"].get<std::string>();
        const std::string kind = edit["kind"].get<std::string>();
        const std::string rawRequest = edit["raw_request"].get<std::string>();
        auto send = request(countId, requestId, kind, rawRequest);
        std::string answer = co_await std::move(send);
        const Json body = syncObject(rawRequest);
        if (kind == "IMPORT") {
            // Uses the stored id, version and source, so the answer is compared with the import as
            // it was first sent.
            const CountInitializationImport import(requestId, expectedVersionOf(body).toWire(), sourceOf(body));
            const CountInitializationImportResult checked(answer, countId, import);
            co_await confirm(requestId, countId, answer, std::nullopt);
            continue;
        }
        StockCountReadback count = decode(answer);
        if (count.id() != countId || !advanced(count, expectedVersionOf(body)) ||
            (kind == "SEAL" && count.status() != "PENDING_REVIEW")) {
            throw FormatException("Recovered Count result differs");
        }
        co_await confirm(requestId, countId, answer, count);
    }
}

// Takes no turn, because seal() and recover() await it while holding theirs.
QCoro::Task<std::vector<Json>> MainCountEditor::pending(std::string countId) {
    auto job = [countId](StorageTransaction& transaction) { return pendingEdits(transaction.connection(), countId); };
    co_return co_await storage_.read(std::move(job));
}

QCoro::Task<std::string> MainCountEditor::state(std::string requestId) {
    auto job = [requestId](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const auto stored = storedRequest(db, requestId);
        if (!stored) throw StateError("No retained Count edit");
        return requestState(db, requestId, *stored);
    };
    co_return co_await storage_.read(std::move(job));
}

QCoro::Task<std::vector<std::vector<Json>>> MainCountEditor::importedRows(std::string countId) {
    auto job = [countId](StorageTransaction& transaction) {
        auto rows = transaction.connection().prepare(
            "SELECT raw_request FROM local_count_editor_requests WHERE count_id=? AND kind='IMPORT' AND "
            "raw_response IS NOT NULL ORDER BY rowid");
        rows.bindText(1, countId);
        std::vector<std::vector<Json>> imported;
        while (rows.step()) {
            const Json request = syncObject(rows.text(0));
            const Json* list = findMember(request, "rows");
            // CSV imports are stored with the file content and not with rows, so they are passed
            // over.
            if (!memberIs(request, "source_kind", "MANUAL") || list == nullptr || !list->is_array()) continue;
            imported.emplace_back(list->begin(), list->end());
        }
        return imported;
    };
    co_return co_await storage_.read(std::move(job));
}

}  // namespace tovera
