/*
 * Works out the branch's current business day and stock count from two local sources, the stored
 * documents and the installed rows, and takes in the feeds that update the documents. Most
 * questions start at latestControl(), which picks the newest day control; recorded() then accepts
 * it only with proof of its opening. The feed methods check identity and version before they store
 * a projection, and a day control that is not open also takes the DAY gate. The overloads that
 * take a connection run inside a caller's transaction, while the coroutine forms queue a copy of
 * the object on the storage.
 */
#include "main_runtime/write/business_day.h"

#include <algorithm>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/data/screen_states.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/feed_transaction.h"
#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/write/installed_rows.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"

namespace tovera {

namespace {

// Document kinds. The day control is stored under the branch id, so a newer one replaces it;
// openings and counts are stored under their own ids.
constexpr std::string_view kDayControlKind = "BRANCH_DAY_CONTROL";
constexpr std::string_view kOpeningKind = "BUSINESS_DAY_OPENING";
constexpr std::string_view kCountKind = "STOCK_COUNT";

// Two absent instants agree; one absent and one present do not.
bool sameInstant(const std::optional<ProtocolInstant>& a, const std::optional<ProtocolInstant>& b) {
    if (!a || !b) return !a && !b;
    return a->microseconds() == b->microseconds();
}

// Two controls of one row version must agree.
void requireSame(const BranchDayControl& a, const BranchDayControl& b) {
    // The row versions are not compared here. Callers come here only once they are equal, when any
    // difference in these fields means two contents for one version.
    if (a.id() != b.id() || a.state() != b.state() || a.businessDate() != b.businessDate() ||
        a.activeStockCountId() != b.activeStockCountId() || a.businessDayOpeningId() != b.businessDayOpeningId() ||
        !sameInstant(a.openedAt(), b.openedAt())) {
        throw RequestIntentConflict();
    }
}

// An absent instant does not match, not even an absent member, so a missing opening time cannot
// serve as proof.
bool instantMemberIs(const Json& object, std::string_view key, const std::optional<ProtocolInstant>& instant) {
    const Json* value = findMember(object, key);
    if (!instant || value == nullptr || !value->is_string()) return false;
    return ProtocolInstant::parse(value->get_ref<const std::string&>()).microseconds() == instant->microseconds();
}

// True only for an entry that has reached CONSUMED and was started for a new day. A missing entry,
// an earlier stage or another reason gives false.
bool isNewDayConsumed(const std::optional<FullSyncEntry>& entry) {
    return entry && entry->stage == "CONSUMED" && entry->context.reason() == FullSyncReason::newDay;
}

// The Main's own day opening, as the Full Sync day opening recorded it.
struct DayAuthority {
    Json control;
    std::string syncRunId;
    std::string requestId;
    std::string sessionId;
};

std::optional<DayAuthority> dayAuthorityOf(SqliteConnection& db) {
    const auto object = ScreenStates::readInTransaction(db, "DAY_AUTHORITY");
    if (!object) return std::nullopt;
    return DayAuthority{objectField(*object, "control"), stringField(*object, "sync_run_id"),
                        stringField(*object, "request_id"), stringField(*object, "session_id")};
}

}  // namespace

// Holds the storage by pointer and the scope by value, so the object can be copied into queued
// jobs.
MainBusinessDay::MainBusinessDay(MainStorage& storage) : storage_(&storage), scope_(storage.scope()) {}

BranchDayControl MainBusinessDay::decode(const Json& object) const {
    return BranchDayControl::fromJson(object, scope_.pharmacyId(), scope_.branchId());
}

// Counts are read against the terminal as well as the pharmacy and branch, unlike day controls,
// which are read against the last two only.
StockCountReadback MainBusinessDay::readCount(const std::string& rawText) const {
    return StockCountReadback(rawText, scope_.pharmacyId(), scope_.branchId(), scope_.terminalId());
}

// Merges the stored document with the installed rows by row version. With a document at version 7
// and a row at 9, the row wins; with both at 7 they must agree or this throws. Empty when neither
// source has a control.
std::optional<BranchDayControl> MainBusinessDay::latestControl(SqliteConnection& db) const {
    std::optional<BranchDayControl> candidate;
    if (const auto text = LocalDocuments(db).one(kDayControlKind, scope_.branchId())) {
        candidate = decode(syncObject(*text));
    }
    for (const Json& row : installedRows(db, "inventory.branch_day_controls")) {
        BranchDayControl control = decode(row);
        // Only a strictly higher version replaces the candidate. An older row is passed over
        // without comparing its content.
        if (!candidate || control.rowVersion().compareTo(candidate->rowVersion()) > 0) {
            candidate = std::move(control);
        } else if (control.rowVersion() == candidate->rowVersion()) {
            requireSame(*candidate, control);
        }
    }
    return candidate;
}

// A control that claims an opening is not enough. The claim must be backed either by this
// terminal's own consumed Full Sync or by an installed opening row; otherwise the answer is empty,
// not an error.
std::optional<RecordedBusinessDay> MainBusinessDay::recorded(SqliteConnection& db) const {
    auto control = latestControl(db);
    if (!control || !control->hasRecordedOpening()) return std::nullopt;
    if (provedByOwnOpening(db, *control) || provedByCheckpoint(db, *control)) {
        return RecordedBusinessDay{std::move(*control)};
    }
    return std::nullopt;
}

// Follows the recorded day opening back to its Full Sync: the run must be a consumed new-day run
// of this scope, with the same request and session, and its stored reply must equal the recorded
// control. Any broken link gives false, so that recorded() can try the installed rows.
bool MainBusinessDay::provedByOwnOpening(SqliteConnection& db, const BranchDayControl& latest) const {
    const auto authority = dayAuthorityOf(db);
    if (!authority) return false;
    const BranchDayControl control = decode(authority->control);
    const auto entry = FullSyncStore::entryInTransaction(db, authority->syncRunId);
    if (!isNewDayConsumed(entry) || entry->context.scope().key() != scope_.key() || !entry->run ||
        entry->run->consumedRequestId() != authority->requestId || entry->context.sessionId() != authority->sessionId) {
        return false;
    }
    // The request id may be stored bare or followed by a slash and the run id, so both forms are
    // searched. The row inserted last is the one that counts.
    auto action = db.prepare(
        "SELECT raw_response FROM local_full_sync_actions WHERE kind='CONSUME' AND run_id=? "
        "AND (request_id=? OR request_id=?) ORDER BY rowid DESC LIMIT 1");
    action.bindText(1, authority->syncRunId)
        .bindText(2, authority->requestId)
        .bindText(3, authority->requestId + "/" + authority->syncRunId);
    // The reply and the recorded control are compared in canonical form, so their raw texts need
    // not be identical.
    if (!action.step() || action.isNull(0) ||
        WireJson::canonical(parseJsonText(action.text(0))) != WireJson::canonical(authority->control)) {
        return false;
    }
    // The latest control may have moved on within the same day. An opening recorded at version 5
    // still proves version 8 if id, opening and date are unchanged, but it does not prove version
    // 4.
    return control.hasRecordedOpening() && control.id() == latest.id() &&
           control.businessDayOpeningId() == latest.businessDayOpeningId() &&
           control.businessDate() == latest.businessDate() &&
           latest.rowVersion().compareTo(control.rowVersion()) >= 0;
}

// Looks for an installed opening row that agrees in id, pharmacy, branch, terminal, date and
// opening time. The opening id is dereferenced without a test, so callers must check
// hasRecordedOpening() first, as recorded() does.
bool MainBusinessDay::provedByCheckpoint(SqliteConnection& db, const BranchDayControl& latest) const {
    for (const Json& opening : installedRows(db, "inventory.business_day_openings")) {
        if (memberIs(opening, "id", *latest.businessDayOpeningId()) &&
            memberIs(opening, "pharmacy_id", scope_.pharmacyId()) && memberIs(opening, "branch_id", scope_.branchId()) &&
            memberIs(opening, "main_terminal_id", scope_.terminalId()) &&
            memberIs(opening, "business_date", latest.businessDate()) &&
            instantMemberIs(opening, "opened_at", latest.openedAt())) {
            return true;
        }
    }
    return false;
}

// Returns the day in which business at this instant may run, or throws. A held COUNT or DAY gate
// refuses at once, even if the day itself is recorded.
RecordedBusinessDay MainBusinessDay::execution(SqliteConnection& db, const ProtocolInstant& instant) const {
    if (gateOwner(db, "COUNT") || gateOwner(db, "DAY")) throw StateError("Count/day gate blocks business execution");
    auto day = recorded(db);
    // The opening instant itself is included: with a day opened at 08:00, 08:00 passes and 07:59
    // throws. No upper end is checked here.
    if (day && instant.compareTo(*day->control.openedAt()) >= 0) return std::move(*day);
    throw StateError("No recorded day interval for business execution");
}

// The stored document is preferred to an installed row without comparing versions. A row is turned
// back into text because readCount() takes text.
std::optional<StockCountReadback> MainBusinessDay::countOf(SqliteConnection& db, const std::string& countId) const {
    if (const auto text = LocalDocuments(db).one(kCountKind, countId)) return readCount(*text);
    for (const Json& row : installedRows(db, "inventory.stock_counts")) {
        if (memberIs(row, "id", countId)) return readCount(WireJson::javascript(row));
    }
    return std::nullopt;
}

// The owner of the COUNT gate names the current count; the control's active count is used only
// when no such gate is held. Empty when neither names one, or when the named count is found in
// neither source.
std::optional<StockCountReadback> MainBusinessDay::currentCount(SqliteConnection& db) const {
    std::optional<std::string> countId = gateOwner(db, "COUNT");
    if (!countId) {
        const auto control = latestControl(db);
        if (control) countId = control->activeStockCountId();
    }
    if (!countId) return std::nullopt;
    return countOf(db, *countId);
}

// Tells whether the active count of a locked or closed day has gone beyond a draft. An INITIAL
// count still in PENDING_REVIEW does not qualify.
bool MainBusinessDay::hasCountIntent(SqliteConnection& db) const {
    const auto control = latestControl(db);
    if (!control || (control->state() != "COUNTING_LOCKED" && control->state() != "CLOSED_PENDING_NEXT_DAY") ||
        !control->activeStockCountId()) {
        return false;
    }
    const std::string& countId = *control->activeStockCountId();
    // The stored document goes first, and the first copy that is not a draft decides. A stored
    // DRAFT therefore does not hide an installed copy of the same count that is further on.
    std::vector<std::string> candidates;
    if (const auto text = LocalDocuments(db).one(kCountKind, countId)) candidates.push_back(*text);
    for (const Json& row : installedRows(db, "inventory.stock_counts")) candidates.push_back(WireJson::javascript(row));
    for (const std::string& text : candidates) {
        // Filters by id before the full decode, so the rows of other counts are not read as
        // readbacks here.
        if (!memberIs(syncObject(text), "id", countId)) continue;
        const StockCountReadback count = readCount(text);
        if (count.type() == "INITIAL" && count.status() == "PENDING_REVIEW") return false;
        if (count.status() != "DRAFT") return true;
    }
    return false;
}

// Due only from an open day with a recorded opening and no active count. Dates compare as text,
// which is date order for the fixed-width year-month-day form: 2024-03-10 is after 2024-03-09, and
// the same date is not yet due.
bool MainBusinessDay::clockNewDayDue(SqliteConnection& db, const std::string& businessDate) const {
    const auto control = latestControl(db);
    return control && control->state() == "OPEN" && !control->activeStockCountId() && control->hasRecordedOpening() &&
           businessDate > control->businessDate();
}

// Throws when a count of this type may not start. INITIAL returns before the day check, so it
// needs no recorded day; FULL and CYCLE need one and share a single slot per business day.
void MainBusinessDay::requireCountSlot(SqliteConnection& db, const std::string& countType) const {
    if (countType == "INITIAL") return;
    if (countType != "FULL" && countType != "CYCLE") throw FormatException("Unsupported Count type");
    const auto day = recorded(db);
    if (!day) throw StateError("Operational Count requires a recorded business day");
    if (operationalCountOn(db, day->control.businessDate())) {
        throw StateError("An operational Count already exists for this branch business day");
    }
}

// Searches both sources, and a count takes the slot whatever its status. A count present in both
// does no harm, since one match is enough. INITIAL counts are not considered.
bool MainBusinessDay::operationalCountOn(SqliteConnection& db, const std::string& businessDate) const {
    std::vector<Json> candidates = installedRows(db, "inventory.stock_counts");
    for (const std::string& text : LocalDocuments(db).allOf(kCountKind)) candidates.push_back(syncObject(text));
    return std::any_of(candidates.begin(), candidates.end(), [&](const Json& count) {
        return memberIs(count, "pharmacy_id", scope_.pharmacyId()) && memberIs(count, "branch_id", scope_.branchId()) &&
               memberIs(count, "business_date", businessDate) &&
               (memberIs(count, "count_type", "FULL") || memberIs(count, "count_type", "CYCLE"));
    });
}

bool MainBusinessDay::firstCountAwaitsOwner(SqliteConnection& db) const {
    const auto count = currentCount(db);
    return count && count->type() == "INITIAL" && count->status() == "PENDING_REVIEW";
}

// Removes the DAY gate once the day it guards is open again and proved. It does nothing when the
// gate is free or a condition fails, so it can be called repeatedly.
void MainBusinessDay::releaseSettledDayGate(SqliteConnection& db) const {
    const auto owner = gateOwner(db, "DAY");
    if (!owner) return;
    const auto control = latestControl(db);
    // The gate must belong to this very control, and the opening must pass recorded(). An open
    // state alone would let business resume on an unproved day. The COUNT gate is left as it is.
    if (!control || control->state() != "OPEN" || control->activeStockCountId() || *owner != control->id() ||
        !recorded(db)) {
        return;
    }
    db.prepare("DELETE FROM local_business_gates WHERE name='DAY' AND owner=?").bindText(1, control->id()).run();
}

// Takes in a day control from the feed. Type, operation and identity are checked before anything
// is stored, and a control with another id than the known one is a conflict, whatever its version.
void MainBusinessDay::applyFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    if (change.ownerKey() != "BRANCH_DAY_CONTROL/1" || change.operation() != "UPSERT") {
        throw FormatException("Unsupported branch day feed");
    }
    const BranchDayControl echo = decode(change.payload());
    if (change.entityId() != echo.id()) throw FormatException("Day control feed identity differs");
    SqliteConnection& db = transaction.connection();
    if (const auto latest = latestControl(db)) {
        if (latest->id() != echo.id()) throw RequestIntentConflict();
        // Against a known version 7, an echo of 6 is dropped silently, 7 must agree with what is
        // known, and 8 replaces it. Without the first rule a late message would turn the day back.
        const int order = echo.rowVersion().compareTo(latest->rowVersion());
        if (order < 0) return;
        if (order == 0) requireSame(*latest, echo);
    }
    transaction.putProjection(scope_.branchId(), kDayControlKind, WireJson::javascript(change.payload()));
    // Gates are only taken here, in the transaction that stores the control. An OPEN echo does not
    // release them; for the DAY gate that is left to releaseSettledDayGate(), which also asks for
    // proof.
    if (echo.state() != "OPEN") {
        holdGate(db, "DAY", echo.id());
        if (echo.activeStockCountId()) holdGate(db, "COUNT", *echo.activeStockCountId());
    }
}

// Stores an opening only if local evidence already supports it, so the feed alone cannot create a
// recorded day. Shape and ownership are checked first, then the evidence.
void MainBusinessDay::applyOpeningFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    if (change.ownerKey() != "BUSINESS_DAY_OPENING/1" || change.operation() != "UPSERT") {
        throw FormatException("Unsupported recorded opening feed");
    }
    const Json& payload = change.payload();
    const std::string id = stringField(payload, "id");
    // The opening's id must equal both the entity id and the correlation id of the change, and the
    // row must name this pharmacy, branch and terminal.
    if (id != change.entityId() || id != change.correlationId() || !memberIs(payload, "pharmacy_id", scope_.pharmacyId()) ||
        !memberIs(payload, "branch_id", scope_.branchId()) ||
        !memberIs(payload, "main_terminal_id", scope_.terminalId())) {
        throw FormatException("Foreign opening feed");
    }
    const std::string businessDate = calendarDate(stringField(payload, "business_date"));
    const ProtocolInstant openedAt = instantField(payload, "opened_at");
    const std::string kind = stringField(payload, "opening_kind");
    if (kind != "INITIAL" && kind != "BOUNDARY" && kind != "COUNT_SUCCESSOR") {
        throw FormatException("Unsupported opening kind");
    }
    SqliteConnection& db = transaction.connection();
    bool evidenced = false;
    if (const auto authority = dayAuthorityOf(db)) {
        const BranchDayControl control = decode(authority->control);
        // First kind of evidence: the recorded day opening of this terminal names the same
        // opening, date, time, run and session, and its Full Sync was consumed for a new day.
        evidenced = control.businessDayOpeningId() == id && control.businessDate() == businessDate &&
                    sameInstant(control.openedAt(), openedAt) &&
                    memberIs(payload, "full_sync_run_id", authority->syncRunId) &&
                    memberIs(payload, "session_id", authority->sessionId) &&
                    isNewDayConsumed(FullSyncStore::entryInTransaction(db, authority->syncRunId));
    }
    // Second kind: an installed row with the same id whose whole content is equal in canonical
    // form. One differing field is enough to leave the opening without evidence.
    if (!evidenced) {
        const std::string canonical = WireJson::canonical(payload);
        for (const Json& row : installedRows(db, "inventory.business_day_openings")) {
            if (memberIs(row, "id", id) && WireJson::canonical(row) == canonical) evidenced = true;
        }
    }
    if (!evidenced) throw StateError("Opening feed lacks original consumed or incorporated evidence");
    transaction.putProjection(id, kOpeningKind, WireJson::javascript(payload));
}

// Takes in count metadata from the feed. Versions are compared with the stored document only, not
// with the installed rows.
void MainBusinessDay::applyCountFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    if (change.ownerKey() != "STOCK_COUNT/1" || change.operation() != "UPSERT") {
        throw FormatException("Unsupported Count metadata feed");
    }
    const StockCountReadback echo = readCount(WireJson::javascript(change.payload()));
    if (echo.id() != change.entityId()) throw FormatException("Count feed identity differs");
    if (const auto text = LocalDocuments(transaction.connection()).one(kCountKind, echo.id())) {
        const StockCountReadback stored = readCount(*text);
        const int order = echo.rowVersion().compareTo(stored.rowVersion());
        if (order < 0) return;
        // Type and date are fixed for the life of a count, while its status may change only with a
        // newer version. From version 3 to 4 a new status is accepted; a second version 3 with
        // another status is a conflict.
        if (echo.type() != stored.type() || echo.date() != stored.date() ||
            (order == 0 && echo.status() != stored.status())) {
            throw RequestIntentConflict();
        }
    }
    transaction.putProjection(echo.id(), kCountKind, echo.storedText());
}

// Runs one of the connection overloads as a read job on the storage.
template <typename Read>
auto MainBusinessDay::reading(Read read) const {
    // The job carries its own copy of this object, so it does not depend on the original still
    // existing when the queue reaches it. The storage behind the copied pointer must still be
    // there.
    auto job = [day = *this, read](StorageTransaction& transaction) { return read(day, transaction.connection()); };
    return storage_->read(std::move(job));
}

// Named locals throughout: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<std::optional<BranchDayControl>> MainBusinessDay::latestControl() const {
    auto read = [](const MainBusinessDay& day, SqliteConnection& db) { return day.latestControl(db); };
    co_return co_await reading(std::move(read));
}

QCoro::Task<std::optional<RecordedBusinessDay>> MainBusinessDay::recorded() const {
    auto read = [](const MainBusinessDay& day, SqliteConnection& db) { return day.recorded(db); };
    co_return co_await reading(std::move(read));
}

QCoro::Task<std::optional<StockCountReadback>> MainBusinessDay::currentCount() const {
    auto read = [](const MainBusinessDay& day, SqliteConnection& db) { return day.currentCount(db); };
    co_return co_await reading(std::move(read));
}

QCoro::Task<bool> MainBusinessDay::hasCountIntent() const {
    auto read = [](const MainBusinessDay& day, SqliteConnection& db) { return day.hasCountIntent(db); };
    co_return co_await reading(std::move(read));
}

QCoro::Task<bool> MainBusinessDay::clockNewDayDue(std::string businessDate) const {
    // The date is captured by value, because the job runs later on the storage.
    auto read = [businessDate](const MainBusinessDay& day, SqliteConnection& db) {
        return day.clockNewDayDue(db, businessDate);
    };
    co_return co_await reading(std::move(read));
}

QCoro::Task<void> MainBusinessDay::requireCountSlot(std::string countType) const {
    // Has no value to return; a refusal reaches the awaiting caller as the exception thrown inside
    // the job.
    auto read = [countType](const MainBusinessDay& day, SqliteConnection& db) { day.requireCountSlot(db, countType); };
    co_await reading(std::move(read));
}

QCoro::Task<bool> MainBusinessDay::firstCountAwaitsOwner() const {
    auto read = [](const MainBusinessDay& day, SqliteConnection& db) { return day.firstCountAwaitsOwner(db); };
    co_return co_await reading(std::move(read));
}

QCoro::Task<void> MainBusinessDay::releaseSettledDayGate() const {
    // Goes through serialized() and not reading(), because it may delete a gate row. The checks
    // and the delete share one transaction, so the day is judged and its gate released on the same
    // data.
    auto job = [day = *this](StorageTransaction& transaction) { day.releaseSettledDayGate(transaction.connection()); };
    co_await storage_->serialized(std::move(job));
}

}  // namespace tovera
