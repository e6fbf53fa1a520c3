/*
 * Decides whether this Main device may do business now, and hands out or rechecks the context a
 * sale or command runs in. The checks combine the accepted login token, the business gates, the
 * consumed bootstrap run, the newest verified synchronization, the installed identity rows and the
 * recorded day. verifyLease is the common base for sales and child terminals, while technical
 * commands during a Full Sync take a path that admits more gates. Refusals are mostly exceptions,
 * and the database reads use the caller's connection so that they see its transaction.
 */
#include "main_runtime/write/main_execution_authority.h"

#include <QByteArray>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/data/main_display.h"
#include "main_runtime/data/screen_states.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/write/installed_rows.h"
#include "main_runtime/write/main_lan_sessions.h"
#include "main_runtime/write/required_work_store.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/json_number_text.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/full_sync/checkpoint_manifest.h"
#include "protocol/full_sync/main_session_transition.h"
#include "protocol/waste/waste_command.h"

namespace tovera {

namespace {

constexpr std::int64_t kDayMicroseconds = 86'400'000'000;
constexpr std::int64_t kFiveMinutesMicroseconds = 300'000'000;

// One part of the token: base64url text (padding optional) of a JSON object.
Json tokenPart(const std::string& part) {
    // The abort option makes a bad character an error; without it the decoder would skip the
    // character and return other bytes.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(part),
                                                  QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw FormatException("Expected base64url text");
    return syncObject(decoded.decoded.toStdString());
}

// Empty parts are kept, so "a..b" gives three parts and an empty text gives one. The token check
// relies on this to tell a missing part from an empty one.
std::vector<std::string> splitAtDots(const std::string& text) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

// Seconds as a finite, non-negative JSON number, converted exactly to microseconds.
std::int64_t tokenMicroseconds(const Json& claims, std::string_view key) {
    const Json* value = findMember(claims, key);
    if (value == nullptr || !value->is_number()) throw StateError("Accepted token time required");
    // Works on the number's decimal text, so a fraction is not rounded through a double:
    // 1700000000.5 becomes 1700000000500000.
    const BigInteger units = ExactDecimal::parseUnits(jsonNumberText(*value), 6, 19);
    // The range is checked while the value is still a BigInteger, before the cast could overflow.
    if (units < 0 || units > BigInteger(INT64_MAX)) throw StateError("Accepted token time required");
    return static_cast<std::int64_t>(units);
}

bool entryOfScope(const FullSyncEntry& entry, const MainStoreScope& scope, const std::string& sessionId) {
    return entry.context.scope().key() == scope.key() && entry.context.sessionId() == sessionId;
}

// The completion proves the run it belongs to.
bool completionProvesRun(const FullSyncEntry& entry) {
    return entry.completion && entry.run && entry.run->completionHash() == entry.completion->hash();
}

// Says nothing about owners or about gates that are absent, and an empty list passes. Callers
// therefore also use gatesNamed to demand the gates they need.
bool onlyGates(const std::vector<BusinessGate>& gates, std::initializer_list<std::string_view> allowed) {
    for (const BusinessGate& gate : gates) {
        bool listed = false;
        for (std::string_view name : allowed) listed = listed || gate.name == name;
        if (!listed) return false;
    }
    return true;
}

std::size_t gatesNamed(const std::vector<BusinessGate>& gates, std::string_view name, std::string_view owner) {
    std::size_t found = 0;
    for (const BusinessGate& gate : gates) found += gate.name == name && gate.owner == owner;
    return found;
}

// A missing member or one that is not a string counts as different.
bool sameTextIgnoringCase(const Json& object, std::string_view key, std::string_view expected) {
    const Json* value = findMember(object, key);
    return value != nullptr && value->is_string() &&
           lowerAscii(value->get_ref<const std::string&>()) == lowerAscii(expected);
}

}  // namespace

// The storage is kept as a pointer and not owned, so it must outlive this object and its copies.
MainExecutionAuthority::MainExecutionAuthority(MainStorage& storage, MainLoginResponse login,
                                               std::shared_ptr<const MainClock> clock,
                                               std::shared_ptr<const MainLanSessions> lanSessions)
    : storage_(&storage),
      scope_(storage.scope()),
      login_(std::move(login)),
      clock_(std::move(clock)),
      lanSessions_(std::move(lanSessions)),
      businessDay_(storage) {}

std::string MainExecutionAuthority::actorKey() const {
    return "MAIN_DEVICE/" + session().id() + "/" + session().deviceId();
}

// The check captures a copy of the authority, so it may be kept and run after this object is gone,
// as long as the storage still exists.
LeaseCheck MainExecutionAuthority::leaseVerifier() const {
    return [authority = *this](StorageTransaction& transaction, const std::string& owner) {
        authority.verifyLease(transaction.connection(), owner);
    };
}

// Checks first that login and store name the same active terminal, then that the token's claims
// repeat that binding, and last that the instant lies in the token's time window. It needs no
// database.
void MainExecutionAuthority::acceptedTokenAt(const ProtocolInstant& instant) const {
    const MainTerminal& terminal = login_.terminal();
    if (session().state() != "ACTIVE" || !memberIs(terminal.object(), "status", "ACTIVE") ||
        scope_.terminalId() != terminal.id() || scope_.branchId() != terminal.branchId() ||
        scope_.pharmacyId() != terminal.pharmacyId()) {
        throw StateError("Active accepted Main binding required");
    }
    const std::vector<std::string> parts = splitAtDots(login_.token());
    if (parts.size() != 3 || parts[0].empty() || parts[1].empty() || parts[2].empty()) {
        throw StateError("Accepted Main token evidence unavailable");
    }
    const Json header = tokenPart(parts[0]);
    const Json claims = tokenPart(parts[1]);
    if (!memberIs(header, "alg", "HS256") || !memberIs(claims, "principalType", "TERMINAL") ||
        !memberIs(claims, "terminalRole", "MAIN") || !memberIs(claims, "sub", terminal.id()) ||
        !memberIs(claims, "pharmacyId", scope_.pharmacyId()) || !memberIs(claims, "branchId", scope_.branchId()) ||
        !memberIs(claims, "sessionId", session().id()) || !memberIs(claims, "deviceId", session().deviceId())) {
        throw StateError("Token differs from accepted Main binding");
    }
    const std::int64_t issued = tokenMicroseconds(claims, "iat");
    const std::int64_t expires = tokenMicroseconds(claims, "exp");
    const std::int64_t at = instant.microseconds();
    // The issue time is inside the window and the expiry time is outside. A token lasting exactly
    // one day passes.
    if (expires <= issued || expires - issued > kDayMicroseconds || at >= expires) throw MainTokenOutsideWindow();
    // Reached only when the lifetime itself is in order, so the sole problem is a clock that reads
    // too early. The exception carries the gap: a token issued at 10:00:30 and checked at 10:00:00
    // reports 30 seconds.
    if (at < issued) throw ClockBehindService(MainTokenOutsideWindow::kMessage, std::chrono::microseconds(issued - at));
}

std::optional<FullSyncEntry> MainExecutionAuthority::bootstrapProof(SqliteConnection& db) const {
    std::optional<BootstrapRun> proven = bootstrapRun(db);
    if (!proven) return std::nullopt;
    return std::move(proven->entry);
}

// Follows the saved MAIN_SESSION state to the run it names, then requires that run and its
// recorded CONSUME response to agree with the state. Absent or mismatched evidence gives none,
// while malformed data can still throw from the parsing steps.
std::optional<MainExecutionAuthority::BootstrapRun> MainExecutionAuthority::bootstrapRun(SqliteConnection& db) const {
    const auto document = ScreenStates::readInTransaction(db, "MAIN_SESSION");
    if (!document || !memberIs(*document, "session_id", session().id()) ||
        !memberIs(*document, "bootstrap_state", "READY")) {
        return std::nullopt;
    }
    const Json* result = findMember(*document, "sync_result");
    if (result == nullptr || !result->is_object()) return std::nullopt;
    const Json* runId = findMember(*result, "run_id");
    if (runId == nullptr || !runId->is_string()) return std::nullopt;
    auto entry = FullSyncStore::entryInTransaction(db, runId->get<std::string>());
    // completionProvesRun also establishes that the run is present, which the dereference below
    // depends on.
    if (!entry || entry->stage != "CONSUMED" || entry->context.reason() != FullSyncReason::bootstrap ||
        !entryOfScope(*entry, scope_, session().id()) || !completionProvesRun(*entry)) {
        return std::nullopt;
    }
    const std::string text = WireJson::javascript(*document);
    // The object is discarded at once, so this line matters only for what its construction does,
    // including any exception.
    MainSessionTransitionResult(text, *document, *entry->run);
    auto consume = db.prepare(
        "SELECT raw_response FROM local_full_sync_actions WHERE run_id=? AND kind='CONSUME' AND raw_response IS NOT NULL");
    consume.bindText(1, entry->context.runId());
    // Exactly one answered CONSUME action is accepted; none or several leave it open which
    // response belongs to the state.
    if (!consume.step()) return std::nullopt;
    const std::string response = consume.text(0);
    if (consume.step()) return std::nullopt;  // more than one
    // Both sides are put in canonical form, so the stored response is not compared by its raw
    // text.
    if (WireJson::canonical(parseJsonText(response)) != WireJson::canonical(*document)) return std::nullopt;
    return BootstrapRun{runId->get<std::string>(), std::move(*entry)};
}

// The checks run in a fixed order and the first failure is the one reported. The token comes first
// because it needs no database read, and the bootstrap found here is passed on to avoid looking it
// up again.
void MainExecutionAuthority::verifyLease(SqliteConnection& db, const std::string& owner) const {
    acceptedTokenAt(clock_->now());
    if (owner != session().id()) throw StateError("Foreign Main lease");
    const std::vector<BusinessGate> gates = businessGates(db);
    // LEASE must be the only gate at all: an added COUNT, DAY or FULL_SYNC gate blocks business
    // even though the lease is still held.
    if (gates.size() != 1 || gates.front().name != "LEASE" || gates.front().owner != owner) {
        throw BranchBusinessBlocked();
    }
    const std::optional<BootstrapRun> bootstrap = bootstrapRun(db);
    if (!bootstrap) throw StateError("Original consumed BOOTSTRAP proof required");
    // Unresolved Waste or expiry write-off work may remain open while selling; other kinds stop
    // it.
    for (const RemoteRequiredWork& work : RequiredWorkStore::unresolvedInTransaction(db, scope_)) {
        if (blocksSales(work)) throw StateError("Required branch work remains unresolved");
    }
    requireVerifiedSync(db, *bootstrap);
    requireInstalledPrincipal(db);
}

// Runs the same checks as a sale and returns a value only if the first obstacle is a clock behind
// the service. None therefore does not mean that the lease is valid.
std::optional<std::chrono::microseconds> MainExecutionAuthority::clockBehind(SqliteConnection& db) const {
    try {
        verifyLease(db, session().id());
        const ProtocolInstant now = clock_->now();
        requireWithinSession(now, now, "Authenticated Main execution context required");
    } catch (const ClockBehindService& behind) {
        return behind.behind();
    } catch (const std::exception&) {
        // Held up by something else, which the step that meets it reports.
    }
    return std::nullopt;
}

// Picks the newest usable run of this scope and session, then checks its proof, its age and that
// its checkpoint is the one installed now.
void MainExecutionAuthority::requireVerifiedSync(SqliteConnection& db, const BootstrapRun& bootstrap) const {
    auto runs = db.prepare(
        "SELECT run_id FROM local_full_sync_runs WHERE stage IN ('SUCCEEDED','CONSUMED') ORDER BY rowid DESC");
    // Most often the latest verified run is the bootstrap run itself, whose entry is not read twice.
    std::optional<FullSyncEntry> read;
    // Points either into the bootstrap entry or into the optional above, which is declared outside
    // the loop so that the pointer stays valid after it.
    const FullSyncEntry* evidence = nullptr;
    while (evidence == nullptr && runs.step()) {
        const std::string runId = runs.text(0);
        const FullSyncEntry* entry = &bootstrap.entry;
        if (runId != bootstrap.runId) {
            read = FullSyncStore::entryInTransaction(db, runId);
            if (!read) continue;
            entry = &*read;
        }
        if (!entryOfScope(*entry, scope_, session().id()) || !entry->run) continue;
        // A run that has succeeded but is not yet consumed counts only once it no longer holds its
        // gate.
        if (entry->stage == "CONSUMED" || !entry->run->gateHeld()) evidence = entry;
    }
    // The proof is tested after the choice, so a newest run without one fails here and an older
    // run is not used in its place.
    if (!evidence || !completionProvesRun(*evidence)) throw StateError("Verified synchronization evidence required");

    const Json* result = evidence->run->result() ? &*evidence->run->result() : nullptr;
    const std::int64_t completedAt = ProtocolInstant::parseResponse(stringField(result ? *result : Json(), "completed_at"))
                                         .microseconds();
    const std::int64_t age = clock_->now().microseconds() - completedAt;
    // An age of exactly 24 hours is already too old. A completion up to five minutes in the future
    // is tolerated: at four minutes ahead the check passes, at six it reports a clock 360 seconds
    // behind.
    if (age >= kDayMicroseconds) throw DailySyncExpired();
    if (age < -kFiveMinutesMicroseconds) throw ClockBehindService(DailySyncExpired::kMessage, std::chrono::microseconds(-age));

    const FullSyncCompletion& completion = *evidence->completion;
    // The joins return a manifest only if the checkpoint is staged, installed and also the current
    // one in main_metadata.
    auto installed = db.prepare(
        "SELECT s.raw_manifest FROM local_checkpoint_stage s JOIN local_checkpoint_installations i "
        "ON i.checkpoint_id=s.id JOIN main_metadata m ON m.id=1 AND m.checkpoint_id=s.id WHERE s.id=?");
    installed.bindText(1, completion.checkpointId());
    if (!installed.step()) throw StateError("Current installed synchronization checkpoint required");
    const CheckpointManifest manifest = CheckpointManifest::decode(installed.text(0));
    // The sequence is the manifest's own; scope, session, run, checkpoint and attempt come from
    // this authority and the evidence.
    manifest.requireContext(CheckpointContext(scope_, session().id(), evidence->context.runId(),
                                              completion.checkpointId(), evidence->attempt, manifest.afterSequence()));
    if (manifest.hash() != completion.checkpointHash()) {
        throw StateError("Installed checkpoint differs from verified synchronization");
    }
}

// Exactly one branch row and one terminal row must match, so a duplicate is refused just like a
// missing row. Both are then compared with the scope this store was opened for.
void MainExecutionAuthority::requireInstalledPrincipal(SqliteConnection& db) const {
    std::vector<Json> branches;
    for (Json& row : installedRows(db, "identity.branches")) {
        if (memberIs(row, "id", scope_.branchId())) branches.push_back(std::move(row));
    }
    std::vector<Json> terminals;
    for (Json& row : installedRows(db, "identity.terminals")) {
        if (memberIs(row, "id", scope_.terminalId())) terminals.push_back(std::move(row));
    }
    if (branches.size() != 1 || terminals.size() != 1) throw StateError("Installed branch/Main principal required");
    const Json& branch = branches.front();
    const Json& terminal = terminals.front();
    // A Main has no main terminal above it, so the member must be absent or null. For a child,
    // isOwnChild demands the opposite.
    const Json* mainTerminal = findMember(terminal, "main_terminal_id");
    if (!memberIs(branch, "pharmacy_id", scope_.pharmacyId()) || !memberIs(branch, "status", "ACTIVE") ||
        !memberIs(branch, "location_type", "RETAIL_BRANCH") || !memberIs(terminal, "pharmacy_id", scope_.pharmacyId()) ||
        !memberIs(terminal, "branch_id", scope_.branchId()) || !memberIs(terminal, "status", "ACTIVE") ||
        !memberIs(terminal, "role", "MAIN") || (mainTerminal != nullptr && !mainTerminal->is_null())) {
        throw StateError("Installed branch/Main principal is inactive or foreign");
    }
}

// Proof and deletion share one transaction, so the gate cannot go without the evidence. The result
// is true whenever the proof holds, even if no gate row was left to delete, which makes a repeated
// call harmless.
QCoro::Task<bool> MainExecutionAuthority::settleBootstrap() const {
    // The job holds its own copy of the authority because it runs while this coroutine is
    // suspended.
    auto job = [authority = *this](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        if (!authority.bootstrapProof(db)) return false;
        db.prepare("DELETE FROM local_business_gates WHERE name='BOOTSTRAP' AND owner=?")
            .bindText(1, authority.session().id())
            .run();
        return true;
    };
    co_return co_await storage_->serialized(std::move(job));
}

// Recognizes a Waste command of this branch that is still waiting or has failed. Work of another
// shape gives false, but a raw text that is not a JSON object throws.
bool MainExecutionAuthority::ordinaryWaste(const RemoteRequiredWork& work) const {
    if (work.kind() != RequiredWorkKind::command || work.operationType() != "WASTE" ||
        (work.payloadVersion() != 1 && work.payloadVersion() != 2) ||
        (work.state() != "PENDING" && work.state() != "SENT" && work.state() != "FAILED")) {
        return false;
    }
    const Json record = syncObject(work.rawText());
    if (!memberIs(record, "aggregate_type", "WASTE_OPERATION")) return false;
    const Json* payload = findMember(record, "payload");
    const Json* aggregateId = findMember(record, "aggregate_id");
    if (payload == nullptr || aggregateId == nullptr || !aggregateId->is_string()) return false;
    // Built from the payload under the work's own version, so that the waste id compared below is
    // the one the manifest reports.
    const WasteCommandManifest manifest(*payload, work.payloadVersion());
    // Ids are compared without regard to case, unlike the memberIs check above, and the record and
    // its payload must name the same waste.
    return lowerAscii(manifest.wasteId()) == lowerAscii(aggregateId->get<std::string>()) &&
           sameTextIgnoringCase(*payload, "pharmacy_id", scope_.pharmacyId()) &&
           sameTextIgnoringCase(*payload, "branch_id", scope_.branchId());
}

bool MainExecutionAuthority::blocksSales(const RemoteRequiredWork& work) const {
    return !ordinaryWaste(work) && !expiryWriteOffWork(work);
}

// None means that the pharmacy row is missing, duplicated or not active. An active row with a bad
// time configuration throws from the clock's constructor instead.
std::optional<MainPharmacyClock> activePharmacyClock(SqliteConnection& db, const MainStoreScope& scope) {
    std::vector<Json> pharmacies;
    for (Json& row : installedRows(db, "identity.pharmacies")) {
        if (memberIs(row, "id", scope.pharmacyId())) pharmacies.push_back(std::move(row));
    }
    if (pharmacies.size() != 1 || !memberIs(pharmacies.front(), "status", "ACTIVE")) return std::nullopt;
    return MainPharmacyClock(pharmacies.front());
}

MainPharmacyClock MainExecutionAuthority::pharmacyClock(SqliteConnection& db) const {
    std::optional<MainPharmacyClock> clock = activePharmacyClock(db, scope_);
    if (!clock) throw StateError("Installed active pharmacy time configuration required");
    return std::move(*clock);
}

// ---- execution contexts and child terminals ----

bool MainExecutionAuthority::isOwnChild(const Json& terminal) const {
    // The terminal must be active, in this pharmacy and branch, and attached to this very Main; a
    // row with the role MAIN is never a child.
    return memberIs(terminal, "pharmacy_id", scope_.pharmacyId()) && memberIs(terminal, "branch_id", scope_.branchId()) &&
           memberIs(terminal, "status", "ACTIVE") && memberIs(terminal, "main_terminal_id", scope_.terminalId()) &&
           (memberIs(terminal, "role", "SECONDARY") || memberIs(terminal, "role", "PAYMENT"));
}

// The session check is optional because a terminal about to be paired has no LAN session yet.
Json MainExecutionAuthority::childTerminal(SqliteConnection& db, const std::string& terminalId,
                                           bool sessionCheck) const {
    // Without a LAN session registry no child counts as active, so the check fails.
    if (sessionCheck && !(lanSessions_ && lanSessions_->isActive(terminalId))) {
        throw StateError("Active paired LAN child session required");
    }
    std::vector<Json> matches;
    for (Json& row : installedRows(db, "identity.terminals")) {
        if (memberIs(row, "id", terminalId)) matches.push_back(std::move(row));
    }
    if (matches.size() != 1 || !isOwnChild(matches.front())) {
        throw StateError("Installed active child terminal of this Main required");
    }
    return matches.front();
}

// Does not check the lease itself; both callers do that first.
MainSaleContext MainExecutionAuthority::contextFor(SqliteConnection& db, std::string actor,
                                                   std::string terminalId) const {
    // The clock is read once, so that the recorded day, the calendar date and the context's time
    // all describe the same instant.
    const ProtocolInstant now = clock_->now();
    const RecordedBusinessDay day = businessDay_.execution(db, now);
    const MainPharmacyClock clock = pharmacyClock(db);
    const auto& openingId = day.control.businessDayOpeningId();
    if (!openingId) throw StateError("No recorded day interval for business execution");
    // The context carries both dates because they can differ: after midnight but before the day's
    // start time, the calendar is already one day ahead.
    return MainSaleContext(std::move(actor), std::move(terminalId), day.control.businessDate(), *openingId,
                           clock.calendarDate(now), now);
}

MainSaleContext MainExecutionAuthority::contextInTransaction(SqliteConnection& db) const {
    verifyLease(db, session().id());
    return contextFor(db, actorKey(), scope_.terminalId());
}

MainSaleContext MainExecutionAuthority::childContextInTransaction(SqliteConnection& db,
                                                                  const std::string& terminalId) const {
    verifyLease(db, session().id());
    // Called for its refusal; the returned row is not needed.
    childTerminal(db, terminalId, true);
    return contextFor(db, childActor(terminalId), terminalId);
}

// Requires session creation <= instant <= now, both ends included. A clock earlier than the
// session's creation is reported separately with the gap, since correcting the clock resolves it.
void MainExecutionAuthority::requireWithinSession(const ProtocolInstant& instant, const ProtocolInstant& now,
                                                  const char* refused) const {
    const ProtocolInstant& created = session().createdAt();
    if (now.compareTo(created) < 0) {
        throw ClockBehindService(refused, std::chrono::microseconds(created.microseconds() - now.microseconds()));
    }
    if (instant.compareTo(now) > 0 || instant.compareTo(created) < 0) throw StateError(refused);
}

// Rechecks a context made earlier: the lease and session are tested as of now, but the day and
// calendar date are worked out again for the context's own instant. Time passing alone therefore
// does not make the dates differ.
void MainExecutionAuthority::verifyContext(SqliteConnection& db, const MainSaleContext& context) const {
    verifyLease(db, session().id());
    // Any terminal other than this Main is treated as a child and must pass the child check with
    // an active session.
    const bool child = context.terminalId() != scope_.terminalId();
    const std::string expectedActor = child ? childActor(context.terminalId()) : actorKey();
    constexpr const char* unauthenticated = "Authenticated Main execution context required";
    if (context.actor() != expectedActor) throw StateError(unauthenticated);
    requireWithinSession(context.at(), clock_->now(), unauthenticated);
    if (child) childTerminal(db, context.terminalId(), true);
    const RecordedBusinessDay day = businessDay_.execution(db, context.at());
    if (day.control.businessDate() != context.businessDate() ||
        day.control.businessDayOpeningId() != context.openingId() ||
        pharmacyClock(db).calendarDate(context.at()) != context.calendarDate()) {
        throw StateError("Execution differs from recorded day or pharmacy calendar");
    }
}

// The Main's role needs no lookup. For a child the installed row decides, and its LAN session must
// still be active.
std::string MainExecutionAuthority::roleOf(SqliteConnection& db, const MainSaleContext& context) const {
    if (context.terminalId() == scope_.terminalId()) return "MAIN";
    return stringField(childTerminal(db, context.terminalId(), true), "role");
}

void MainExecutionAuthority::admitChild(SqliteConnection& db, const std::string& terminalId) const {
    verifyLease(db, session().id());
    childTerminal(db, terminalId, true);
}

std::string MainExecutionAuthority::pairableRole(SqliteConnection& db, const std::string& terminalId) const {
    verifyLease(db, session().id());
    // No session is demanded here, because pairing is what comes before one.
    return stringField(childTerminal(db, terminalId, false), "role");
}

// Lists this Main's children without checking the lease. A name from the display document replaces
// the one in the row; without such a name the row stays as installed.
std::vector<Json> MainExecutionAuthority::pairableTerminals(SqliteConnection& db) const {
    const auto display = readMainDisplay(db, scope_);
    const Json* names = display ? findMember(*display, "terminal_names") : nullptr;
    std::vector<Json> listed;
    for (Json& row : installedRows(db, "identity.terminals")) {
        if (!isOwnChild(row)) continue;
        const Json* id = findMember(row, "id");
        const Json* name = names && id && id->is_string() ? findMember(*names, id->get_ref<const std::string&>()) : nullptr;
        if (name != nullptr && name->is_string()) row["name"] = *name;
        listed.push_back(std::move(row));
    }
    return listed;
}

// Shared by the technical and the routine commands. Besides this session's LEASE gate, a technical
// command also tolerates FULL_SYNC, since it may run while a synchronization holds that gate.
void MainExecutionAuthority::commandContextCheck(SqliteConnection& db, const ProtocolInstant& instant,
                                                 bool technical) const {
    const ProtocolInstant now = clock_->now();
    acceptedTokenAt(now);
    requireWithinSession(instant, now, "Owned Main technical application context required");
    const std::vector<BusinessGate> gates = businessGates(db);
    const bool admitted = gatesNamed(gates, "LEASE", session().id()) == 1 &&
                          (technical ? onlyGates(gates, {"LEASE", "FULL_SYNC"}) : onlyGates(gates, {"LEASE"}));
    if (!admitted) throw BranchBusinessBlocked();
    if (!bootstrapProof(db)) throw StateError("Original consumed bootstrap required for fresh Main commands");
    // The recorded day is not used; the call is here so that an instant without a valid execution
    // day is refused.
    businessDay_.execution(db, instant);
}

void MainExecutionAuthority::verifyTechnicalCommand(SqliteConnection& db, const FullSyncTechnicalPermit& permit,
                                                    const ProtocolInstant& instant) const {
    if (permit.sessionId != session().id()) throw StateError("Foreign Main technical permit");
    commandContextCheck(db, instant, true);
}

// Stricter than the lease alone: verifyLease lets expiry write-off work stay open, but the loop
// here accepts nothing except ordinary Waste.
void MainExecutionAuthority::verifyRoutineCommand(SqliteConnection& db, const ProtocolInstant& instant) const {
    verifyLease(db, session().id());
    // Adds the check the lease does not make, that the command's own instant lies within the
    // session and has a recorded day.
    commandContextCheck(db, instant, false);
    for (const RemoteRequiredWork& work : RequiredWorkStore::unresolvedInTransaction(db, scope_)) {
        if (!ordinaryWaste(work)) throw StateError("Other required branch work must settle before ordinary Waste");
    }
}

// Allowed only while no opening of this branch is known anywhere: not in the latest control, not
// in the installed rows and not in the local documents. One hit in any of them is enough to
// refuse.
bool MainExecutionAuthority::initialRecallAllowed(SqliteConnection& db) const {
    const auto control = businessDay_.latestControl(db);
    if (control && control->businessDayOpeningId()) return false;
    auto ownOpening = [this](const Json& opening) {
        return memberIs(opening, "pharmacy_id", scope_.pharmacyId()) && memberIs(opening, "branch_id", scope_.branchId());
    };
    for (const Json& row : installedRows(db, "inventory.business_day_openings")) {
        if (ownOpening(row)) return false;
    }
    for (const std::string& text : LocalDocuments(db).allOf("BUSINESS_DAY_OPENING")) {
        if (ownOpening(syncObject(text))) return false;
    }
    return true;
}

// Admits a directive only while the Full Sync run named by the permit is at work and holds its
// gate. A bootstrap run and a later run then need opposite evidence, so they part after the common
// test.
void MainExecutionAuthority::verifyRetailDirectiveContext(SqliteConnection& db, const FullSyncTechnicalPermit& permit,
                                                          const ProtocolInstant& instant, bool initialRecall) const {
    const auto entry = FullSyncStore::entryInTransaction(db, permit.fullSyncRunId);
    const std::vector<BusinessGate> gates = businessGates(db);
    // This local hides the method of the same name; the proof below is reached through
    // bootstrapProof.
    const bool bootstrapRun = entry && entry->context.reason() == FullSyncReason::bootstrap;
    // The entry, run and pause are each tested before they are dereferenced, so the order of the
    // terms matters. The attempt must match too, which refuses a permit from an earlier try of the
    // same run.
    const bool admitted =
        permit.sessionId == session().id() && entry && entryOfScope(*entry, scope_, session().id()) &&
        entry->attempt == permit.fullSyncRetryCount && entry->run && entry->run->state() == "RECONCILING" &&
        entry->run->gateHeld() && entry->pause && entry->run->pauseHash() == entry->pause->hash() &&
        (entry->stage == "FIRST_DRAIN" || entry->stage == "APPLYING" || entry->stage == "SECOND_DRAIN") &&
        gatesNamed(gates, "LEASE", session().id()) == 1 && gatesNamed(gates, "FULL_SYNC", permit.fullSyncRunId) == 1 &&
        (bootstrapRun ? onlyGates(gates, {"LEASE", "FULL_SYNC", "BOOTSTRAP"}) : onlyGates(gates, {"LEASE", "FULL_SYNC"}));
    if (!admitted) throw BranchBusinessBlocked();
    if (!bootstrapRun) {
        if (initialRecall) throw StateError("Initial Recall requires REQUIRED BOOTSTRAP");
        // Outside bootstrap the normal technical rules apply, including a bootstrap that was
        // already consumed.
        verifyTechnicalCommand(db, permit, instant);
        return;
    }
    const ProtocolInstant now = clock_->now();
    acceptedTokenAt(now);
    constexpr const char* unauthorized = "Current REQUIRED Main BOOTSTRAP authority required";
    // Here the bootstrap must still be outstanding, so an existing proof is a reason to refuse.
    if (session().bootstrapState() != "REQUIRED" || bootstrapProof(db)) throw StateError(unauthorized);
    requireWithinSession(instant, now, unauthorized);
    // The first Recall returns before the day check below, because it is allowed only while no
    // opening is recorded.
    if (initialRecall) {
        if (!initialRecallAllowed(db)) throw StateError("Initial Recall cannot replace a recorded opening");
        return;
    }
    businessDay_.execution(db, instant);
}

}  // namespace tovera
