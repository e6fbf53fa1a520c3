/*
 * Takes a payment configuration command from received work item to policy in force. reconcile()
 * checks the command, stores it and takes a business gate in one storage job, then asks for the
 * acknowledgement and records the answer in a second job. The gate stays held after that, until
 * either a feed change or an installed checkpoint shows that the policy took effect. The change id
 * links the command row, the gate's owner and the policy's applied change across these steps.
 */
#include "main_runtime/sales/payment_command.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/sync/installed_checkpoint.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/installed_rows.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/required_work.h"

namespace tovera {

namespace {

constexpr std::string_view kPolicyKind = "BRANCH_PAYMENT_CONFIGURATION";
constexpr std::string_view kPolicyDataset = "pos.branch_payment_policy";
constexpr std::string_view kGate = "PAYMENT_CONFIGURATION";

// The command row of a change: its identity, raw command and acknowledgement.
struct PaymentCommandRow {
    std::string identityText;
    std::string rawCommand;
    // Empty until the answer is recorded. prepare() uses it to tell finished work from a retry,
    // and incorporate() demands it before releasing the gate.
    std::optional<std::string> ack;
};

std::optional<PaymentCommandRow> commandRow(SqliteConnection& db, std::string_view changeId) {
    auto row = db.prepare("SELECT identity_json,raw_command,ack_json FROM local_payment_commands WHERE change_id=?");
    row.bindText(1, changeId);
    if (!row.step()) return std::nullopt;
    return PaymentCommandRow{row.text(0), row.text(1), row.optionalText(2)};
}

// Later steps compare against the command text stored at preparation, so they judge by what was
// accepted then.
Json commandPayload(const std::string& rawCommand) { return objectField(syncObject(rawCommand), "payload"); }

// The policy is what the command asked for: the same flag and terminal.
bool policyMatches(const EffectivePaymentPolicy& policy, const Json& manifest) {
    return policy.enabled() == memberIsTrue(manifest, "enabled") &&
           policy.paymentTerminalId() == nullableString(manifest, "payment_terminal_id");
}

// The owner condition keeps one change from releasing a gate that another holds; in that case no
// row matches and the gate stays.
void releaseGate(SqliteConnection& db, std::string_view owner) {
    db.prepare("DELETE FROM local_business_gates WHERE name=? AND owner=?").bindText(1, kGate).bindText(2, owner).run();
}

// A held COUNT gate refuses the command, so payment configuration is not changed in the middle of
// a count.
void requireNoCount(SqliteConnection& db) {
    if (gateOwner(db, "COUNT")) throw StateError("Count blocks payment configuration");
}

}  // namespace

PaymentCommandOwner::PaymentCommandOwner(MainStorage& storage, const MainClock& clock, Acknowledge acknowledge)
    : storage_(storage), scope_(storage.scope()), clock_(clock), acknowledge_(std::move(acknowledge)) {}

EffectivePaymentPolicy PaymentCommandOwner::policy(const Json& object) const {
    return EffectivePaymentPolicy(object, scope_.pharmacyId(), scope_.branchId());
}

// Two sources can hold the policy: the local document and the row of the installed data. The
// higher effective version wins, so document 7 beats installed 6. One source alone is enough, and
// with neither it throws instead of assuming a default.
EffectivePaymentPolicy PaymentCommandOwner::appliedPolicy(SqliteConnection& db) const {
    std::optional<EffectivePaymentPolicy> document;
    if (const auto text = LocalDocuments(db).one(kPolicyKind, scope_.branchId())) document = policy(syncObject(*text));
    std::optional<EffectivePaymentPolicy> installed;
    if (const auto row = installedRow(db, kPolicyDataset, scope_.branchId())) installed = policy(*row);
    if (!document && !installed) throw StateError("Payment policy has no installed evidence");
    if (!document) return *installed;
    if (!installed) return *document;
    const int order = document->effectiveVersion().compareTo(installed->effectiveVersion());
    // One version must mean one policy. Equal versions with different content are a conflict that
    // cannot be settled by picking a side.
    if (order == 0 && !document->sameAs(*installed)) throw RequestIntentConflict();
    return order >= 0 ? *document : *installed;
}

QCoro::Task<EffectivePaymentPolicy> PaymentCommandOwner::appliedPolicy() const {
    auto job = [this](StorageTransaction& transaction) { return appliedPolicy(transaction.connection()); };
    co_return co_await storage_.read(std::move(job));
}

void PaymentCommandOwner::applyFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    if (change.ownerKey() != "BRANCH_PAYMENT_CONFIGURATION/1" || change.operation() != "UPSERT" ||
        change.entityId() != scope_.branchId()) {
        throw FormatException("Unsupported payment policy feed");
    }
    const Json& payload = change.payload();
    const EffectivePaymentPolicy echoed = policy(payload);
    const std::string& changeId = change.correlationId();
    // The correlation id finds the command row and the gate below, so the payload and the policy
    // must both name the same change before it is used.
    if (!memberIs(payload, "operation_id", changeId) || echoed.appliedChangeId() != changeId) {
        throw FormatException("Payment policy feed correlation differs");
    }
    SqliteConnection& db = transaction.connection();
    const EffectivePaymentPolicy current = appliedPolicy(db);
    const int order = echoed.effectiveVersion().compareTo(current.effectiveVersion());
    // With version 5 in force, an echoed 4 is refused, and so is a 5 with other content. An
    // identical 5 passes, which lets the same change be applied again.
    if (order < 0 || (order == 0 && !echoed.sameAs(current))) throw RequestIntentConflict();
    // A change without a command row here is still applied, as there is no request to compare it
    // with.
    if (const auto row = commandRow(db, changeId)) {
        const Json manifest = commandPayload(row->rawCommand);
        if (!memberIs(manifest, "effective_version", echoed.effectiveVersion().toWire()) ||
            !policyMatches(echoed, manifest)) {
            throw RequestIntentConflict();
        }
        // The null condition keeps the first evidence when the change arrives again or a
        // checkpoint has already supplied it.
        db.prepare("UPDATE local_payment_commands SET feed_json=? WHERE change_id=? AND feed_json IS NULL")
            .bindText(1, change.rawText())
            .bindText(2, changeId)
            .run();
    }
    // Stored under the same kind and branch id that appliedPolicy() looks up, so the echoed policy
    // takes part in the next version comparison.
    transaction.putProjection(scope_.branchId(), kPolicyKind, WireJson::javascript(payload));
    // Released only after every check has passed and the policy is projected. Releasing earlier
    // would let new work start under the old policy.
    releaseGate(db, changeId);
}

// Stays true after the acknowledgement, because it tests only that the command row exists.
QCoro::Task<bool> PaymentCommandOwner::hasPrepared(std::string changeId) const {
    auto job = [changeId](StorageTransaction& transaction) {
        return commandRow(transaction.connection(), changeId).has_value();
    };
    co_return co_await storage_.read(std::move(job));
}

// Tests the gate and not ack_json, so it remains true after the answer is recorded, until a feed
// change or checkpoint releases the gate.
QCoro::Task<bool> PaymentCommandOwner::awaitingAcknowledgement() const {
    auto job = [](StorageTransaction& transaction) { return gateOwner(transaction.connection(), kGate).has_value(); };
    co_return co_await storage_.read(std::move(job));
}

QCoro::Task<bool> PaymentCommandOwner::reconcile(RemoteRequiredWork item) {
    // Held in a named local so that the turn lasts through the whole reconciliation, including the
    // wait for the acknowledgement. Overlapping calls therefore run one after another.
    const OwnerQueue::Turn turn = co_await queue_.next();
    co_return co_await reconcileNow(std::move(item));
}

// Compares the identity at three levels, the work item, the command around the payload and the
// payload itself, and returns the payload. It needs no database, so a command for another branch
// or terminal is refused before anything is stored.
Json PaymentCommandOwner::manifest(const RemoteRequiredWork& item) const {
    const FormatException identityDiffers("Payment command manifest identity differs");
    if (item.kind() != RequiredWorkKind::command || item.operationType() != "PAYMENT_CONFIGURATION" ||
        item.payloadVersion() != 1) {
        throw identityDiffers;
    }
    const Json command = syncObject(item.rawText());
    if (!memberIs(command, "aggregate_type", "BRANCH_PAYMENT_CONFIGURATION") ||
        !memberIs(command, "aggregate_id", item.id()) || !memberIs(command, "pharmacy_id", scope_.pharmacyId()) ||
        !memberIs(command, "branch_id", scope_.branchId()) || !memberIs(command, "terminal_id", scope_.terminalId())) {
        throw identityDiffers;
    }
    const Json payload = objectField(command, "payload");
    if (!memberIs(payload, "change_id", item.id()) || !memberIs(payload, "branch_id", scope_.branchId()) ||
        !memberIs(payload, "main_terminal_id", scope_.terminalId())) {
        throw identityDiffers;
    }
    // The payload also travels as text. Comparing canonical forms ignores differences in layout
    // but catches any difference in value.
    if (WireJson::canonical(parseJsonText(stringField(command, "payload_text"))) != WireJson::canonical(payload)) {
        throw identityDiffers;
    }
    if (!isBooleanMember(payload, "enabled")) throw FormatException("Invalid payment enabled field");
    const FormatException versionDiffers("Payment command version does not advance exactly once");
    try {
        // The request works out the version that must follow the expected one, and the command has
        // to name exactly that. Format failures raised while building the request are caught below
        // and reported with the same message.
        const PaymentChangeRequest request(item.id(), memberIsTrue(payload, "enabled"),
                                           stringField(payload, "expected_effective_version"),
                                           nullableString(payload, "payment_terminal_id"));
        if (!memberIs(payload, "effective_version", request.desiredVersion())) throw versionDiffers;
    } catch (const FormatException&) {
        throw versionDiffers;
    }
    // Called only for its check; the hash is not used here.
    hashField(payload, "request_hash");
    return payload;
}

// Returns true when the acknowledgement is still to be requested and false when nothing is left to
// do. Refusals throw.
bool PaymentCommandOwner::prepare(SqliteConnection& db, const RemoteRequiredWork& item, const Json& manifest,
                                  const ProtocolInstant& now) const {
    const std::string& state = item.state();
    if (const auto row = commandRow(db, item.id())) {
        // The same change id with another identity is a different request and must not reuse the
        // retained row.
        if (row->identityText != item.identityText()) throw RequestIntentConflict();
        if (row->ack) return false;
        // ACKNOWLEDGED is accepted here because an earlier answer may have been lost before it was
        // recorded; asking again fills ack_json.
        if (!isOneOf(state, {"PENDING", "SENT", "ACKNOWLEDGED"})) {
            throw StateError("Retained payment command requires explicit owner retry");
        }
        requireNoCount(db);
        return true;
    }
    // Acknowledged work with no local row is left alone: no row is written and no gate taken.
    if (state == "ACKNOWLEDGED") return false;
    if (!isOneOf(state, {"PENDING", "SENT"})) throw StateError("Payment command requires explicit owner retry");
    requireNoCount(db);
    const Json command = syncObject(item.rawText());
    // The expiry instant itself already counts as expired, and a command without one does not
    // expire. Only a first preparation gets here, so a retained command can still be finished
    // after its expiry.
    if (!isAbsentOrNull(command, "expires_at") &&
        now.compareTo(responseInstantField(command, "expires_at")) >= 0) {
        throw StateError("Payment command expired");
    }
    // The command was built on a certain version. If it expects 4 while 5 is in force, carrying it
    // out would overwrite a change it did not take into account.
    if (!memberIs(manifest, "expected_effective_version", appliedPolicy(db).effectiveVersion().toWire())) {
        throw StateError("Applied payment version changed");
    }
    // Switching payments off needs no terminal, so eligibility is checked only when they are
    // switched on.
    if (memberIsTrue(manifest, "enabled")) {
        requireEligiblePaymentTerminal(db, stringField(manifest, "payment_terminal_id"));
    }
    db.prepare("INSERT INTO local_payment_commands(change_id,identity_json,raw_command) VALUES(?,?,?)")
        .bindText(1, item.id())
        .bindText(2, item.identityText())
        .bindText(3, item.rawText())
        .run();
    // A plain insert: while another command holds the gate this fails and nothing is written.
    db.prepare("INSERT INTO local_business_gates(name,owner) VALUES(?,?)").bindText(1, kGate).bindText(2, item.id()).run();
    return true;
}

// The terminal must appear in the installed data as an active PAYMENT terminal of this pharmacy
// and branch, attached to this very Main. An absent row is refused in the same way as an
// unsuitable one.
void PaymentCommandOwner::requireEligiblePaymentTerminal(SqliteConnection& db, const std::string& terminalId) const {
    const auto terminal = installedRow(db, "identity.terminals", terminalId);
    if (!terminal || !memberIsSameId(*terminal, "pharmacy_id", scope_.pharmacyId()) ||
        !memberIsSameId(*terminal, "branch_id", scope_.branchId()) ||
        !memberIsSameId(*terminal, "main_terminal_id", scope_.terminalId()) || !memberIs(*terminal, "role", "PAYMENT") ||
        !memberIs(*terminal, "status", "ACTIVE")) {
        throw StateError("Selected Payment terminal has no eligible local evidence");
    }
}

// Named locals throughout: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<bool> PaymentCommandOwner::reconcileNow(RemoteRequiredWork item) {
    const Json checked = manifest(item);
    const ProtocolInstant now = clock_.now();
    auto preparation = [this, item, checked, now](StorageTransaction& transaction) {
        return prepare(transaction.connection(), item, checked, now);
    };
    // The row and gate are stored before the acknowledgement is requested. If the request then
    // fails, the next reconcile finds the row and takes the retry path.
    const bool prepared = co_await storage_.serialized(std::move(preparation));
    if (!prepared) co_return false;

    // Awaited between the two storage jobs, so a slow answer does not occupy the serialized queue.
    const Json answer = co_await acknowledge_(item.id(), item.payloadHash());
    // A differing answer throws with ack_json still null, so a later pass asks again.
    if (!answer.is_object() || !memberIs(answer, "id", item.id()) || !memberIs(answer, "state", "ACKNOWLEDGED")) {
        throw FormatException("Payment ACK response differs");
    }
    auto record = [changeId = item.id(), ack = WireJson::javascript(answer)](StorageTransaction& transaction) {
        transaction.connection()
            .prepare("UPDATE local_payment_commands SET ack_json=? WHERE change_id=? AND ack_json IS NULL")
            .bindText(1, ack)
            .bindText(2, changeId)
            .run();
    };
    co_await storage_.serialized(std::move(record));
    // The gate is still held at this point; acknowledging a command does not prove that its policy
    // is in force.
    co_return true;
}

QCoro::Task<void> PaymentCommandOwner::incorporateCheckpoint(InstalledCheckpoint checkpoint) const {
    auto job = [this, checkpoint](StorageTransaction& transaction) {
        incorporate(transaction.connection(), checkpoint);
    };
    co_await storage_.serialized(std::move(job));
}

void PaymentCommandOwner::incorporate(SqliteConnection& db, const InstalledCheckpoint& checkpoint) const {
    const CheckpointManifest& given = checkpoint.manifest;
    // The joins require both an installation record for this checkpoint and the metadata row that
    // names the current one, so a checkpoint replaced since then fails the test below.
    auto installation = db.prepare(
        "SELECT s.raw_manifest,i.installed_at,m.checkpoint_id FROM local_checkpoint_installations i "
        "JOIN local_checkpoint_stage s ON s.id=i.checkpoint_id JOIN main_metadata m ON m.id=1 "
        "WHERE i.checkpoint_id=?");
    installation.bindText(1, given.checkpointId());
    bool actual = installation.step() && installation.optionalText(2) == given.checkpointId();
    if (actual) {
        // The caller's copy is not taken at its word: hash and installation instant must equal the
        // stored ones, and the stored manifest must belong to this pharmacy, branch and Main.
        const CheckpointManifest stored = CheckpointManifest::decode(installation.text(0));
        actual = stored.hash() == given.hash() &&
                 ProtocolInstant::parseResponse(installation.text(1)).compareTo(checkpoint.installedAt) == 0 &&
                 stored.pharmacyId() == scope_.pharmacyId() && stored.branchId() == scope_.branchId() &&
                 stored.mainTerminalId() == scope_.terminalId();
    }
    if (!actual) throw FormatException("Payment incorporation requires actual scoped checkpoint installation");

    // Required even when no command is waiting, so a checkpoint without a payment policy throws
    // here in either case.
    const auto row = installedRow(db, kPolicyDataset, scope_.branchId());
    if (!row) throw StateError("Installed payment policy is absent");
    const EffectivePaymentPolicy installed = policy(*row);
    const auto owner = gateOwner(db, kGate);
    // No gate means no command waits for this checkpoint, and nothing is written.
    if (!owner) return;
    const auto command = commandRow(db, *owner);
    const StateError notIncorporated("Checkpoint does not incorporate acknowledged payment command");
    if (!command) throw notIncorporated;
    const Json manifest = commandPayload(command->rawCommand);
    const int order = installed.effectiveVersion().compareTo(int64Field(manifest, "effective_version"));
    // The acknowledgement is needed in every case. For a command with version 5, an installed 6 is
    // enough, a 5 must carry this change id with the same flag and terminal, and a 4 is refused.
    const bool incorporated =
        command->ack && (order > 0 || (order == 0 && installed.appliedChangeId() == *owner &&
                                       policyMatches(installed, manifest)));
    if (!incorporated) throw notIncorporated;
    // Takes the place of the feed text in feed_json; the kind member marks it as checkpoint
    // evidence. A feed already recorded is kept.
    const Json evidence{{"kind", "CHECKPOINT"},
                        {"checkpoint_id", given.checkpointId()},
                        {"checkpoint_hash", given.hash()},
                        {"installed_at", checkpoint.installedAt.text()}};
    db.prepare("UPDATE local_payment_commands SET feed_json=? WHERE change_id=? AND feed_json IS NULL")
        .bindText(1, WireJson::javascript(evidence))
        .bindText(2, *owner)
        .run();
    // Comes last, so the gate opens only once the evidence for its release is written.
    releaseGate(db, *owner);
}

}  // namespace tovera
