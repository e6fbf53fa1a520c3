/*
 * Walks the recorded required work at three points of a Full Sync. beforeDrain prepares
 * cancellations and first-drain directives, reconcile applies the work kind by kind, and
 * afterCheckpoint decides whether the installed checkpoint must give way to a fresh one. Steps
 * read the work list again from work_ instead of passing it on, because discovery and the owners
 * may have changed it meanwhile. Directives are carried out one at a time from the head of
 * orderedDirectives. Work without an owner is mostly skipped on the way, and requireOwners then
 * judges what is left and throws if it may not stay.
 */
#include "main_runtime/sync/discovered_full_sync_owners.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/write/required_work_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

// The operation types passed on to recallDirectives. A directive of another type at the head of
// the order ends in the unimplemented error.
constexpr std::array<std::string_view, 4> kDirectiveTypes = {"RECALL", "EXPIRY_SWEEP", "EXPIRY_MANUAL",
                                                             "SUPPLIER_RETURN"};

// The kind is compared too, so a directive or source effect with the same operation type is not
// taken for a command.
bool isCommand(const RemoteRequiredWork& item, std::string_view operationType) {
    return item.kind() == RequiredWorkKind::command && item.operationType() == operationType;
}

bool isSentOrPending(const RemoteRequiredWork& item) { return item.state() == "PENDING" || item.state() == "SENT"; }

UnimplementedRequiredWork unimplemented(const RemoteRequiredWork& item) {
    return UnimplementedRequiredWork(item.kind(), item.id(), item.operationType());
}

}  // namespace

// Awaited lists are named locals: GCC 12 destroys temporaries of a co_await expression twice.
DiscoveredFullSyncOwners::DiscoveredFullSyncOwners(MainStorage& storage, FullSyncWorkDiscovery& discovery,
                                                   RequiredWorkStore& work, Owners owners)
    : storage_(storage), discovery_(discovery), work_(work), owners_(std::move(owners)) {
    // reconcileRecalls calls the hook without testing it, after a directive has been applied; an
    // empty one has to fail here, before there is any work.
    if (owners_.recallDirectives && !owners_.directiveCheckpoint) {
        throw ArgumentError("Directive owner requires its checkpoint hook");
    }
}

QCoro::Task<void> DiscoveredFullSyncOwners::beforeDrain(FullSyncContext context) {
    co_await discovery_.refresh();
    const auto entry = co_await FullSyncStore(storage_).entry(context.runId());
    // The permit below takes its attempt from this entry, so a matching run id is not enough:
    // session and scope must agree as well.
    if (!entry || entry->context.sessionId() != context.sessionId() ||
        entry->context.scope().key() != context.scope().key()) {
        throw StateError("Original Full Sync drain context required");
    }
    const FullSyncTechnicalPermit permit{context.runId(), context.sessionId(), entry->attempt};
    // Prepares cancellations without applying any Waste; the applying call comes in reconcile.
    co_await reconcileWaste(permit, true);
    // A new-day run leaves directives alone throughout: they are not prepared here, not reconciled
    // later, and requireOwners passes over them.
    if (entry->stage == "FIRST_DRAIN" && context.reason() != FullSyncReason::newDay) {
        co_await prepareFirstRecall(permit);
    }
}

QCoro::Task<void> DiscoveredFullSyncOwners::prepareFirstRecall(FullSyncTechnicalPermit permit) {
    const std::vector<RemoteRequiredWork> ordered = co_await orderedDirectives();
    if (ordered.empty()) co_return;
    // Just the head needs a local owner, though the whole list is handed over for the shared
    // drain.
    requireDirectiveRule(ordered.front());
    co_await owners_.recallDirectives->prepareSharedDrain(ordered, permit);
}

// The run's reason selects the steps. A bootstrap skips source effects and Waste and defers
// unprepared payments; a new day skips directives; other reasons go through every step. Each path
// ends in requireOwners.
QCoro::Task<void> DiscoveredFullSyncOwners::reconcile(FullSyncRun run, FullSyncTechnicalPermit permit) {
    const bool bootstrap = run.reason() == FullSyncReason::bootstrap;
    const bool newDay = run.reason() == FullSyncReason::newDay;
    co_await discovery_.refresh();
    co_await reconcilePayments(bootstrap);
    // Acknowledged directives at the head of the order are finished before source effects are
    // applied; the remaining ones wait for the second call below.
    if (!newDay) co_await reconcileRecalls(permit, true);
    if (!bootstrap) {
        const std::vector<RemoteRequiredWork> unresolved = co_await work_.unresolved();
        for (const RemoteRequiredWork& item : unresolved) {
            if (item.kind() == RequiredWorkKind::sourceEffect) co_await owners_.sourceEffects.apply(item, permit);
        }
        // Source effects were just applied, so the record is refreshed before directives are
        // ordered again.
        co_await discovery_.refresh();
    }
    if (!newDay) co_await reconcileRecalls(permit);
    if (!bootstrap) co_await reconcileWaste(permit);
    co_await applyCommands("COUNT", permit);
    co_await applyCommands("TRANSFER_HOLD", permit);
    // Prepared COUNT, WASTE and TRANSFER_HOLD commands may stay open at this point. The same check
    // in afterCheckpoint no longer lets them through.
    co_await requireOwners(run, true);
}

// Without a matching owner the items are passed over silently and requireOwners decides about
// them. The type is taken by value because it must survive the suspensions.
QCoro::Task<void> DiscoveredFullSyncOwners::applyCommands(std::string operationType, FullSyncTechnicalPermit permit) {
    const std::vector<RemoteRequiredWork> unresolved = co_await work_.unresolved();
    for (const RemoteRequiredWork& item : unresolved) {
        if (!isCommand(item, operationType)) continue;
        if (operationType == "COUNT" && owners_.countCommands) co_await owners_.countCommands->apply(item, permit);
        if (operationType == "TRANSFER_HOLD" && owners_.transferCommands) {
            co_await owners_.transferCommands->apply(item, permit);
        }
    }
}

QCoro::Task<bool> DiscoveredFullSyncOwners::reconcilePayments(bool deferNew) {
    bool acknowledged = false;
    // Reads all recorded work, not just the unresolved, so the payment owner also sees commands
    // that are already settled.
    const std::vector<RemoteRequiredWork> recorded = co_await work_.all();
    for (const RemoteRequiredWork& item : recorded) {
        if (!isCommand(item, "PAYMENT_CONFIGURATION")) continue;
        // With deferNew, a PENDING or SENT command is left alone unless its owner has already
        // prepared it. In a bootstrap, accounted then tolerates such a command if its payload
        // version is 1.
        if (deferNew && isSentOrPending(item)) {
            const bool prepared = co_await owners_.paymentCommands.hasPrepared(item.id());
            if (!prepared) continue;
        }
        const bool acknowledgedNow = co_await owners_.paymentCommands.reconcile(item);
        if (acknowledgedNow) acknowledged = true;
    }
    co_await discovery_.refresh();
    co_return acknowledged;
}

QCoro::Task<bool> DiscoveredFullSyncOwners::reconcileWaste(std::optional<FullSyncTechnicalPermit> permit,
                                                          bool prepareOnly) {
    bool met = false;
    const std::vector<RemoteRequiredWork> unresolved = co_await work_.unresolved();
    for (const RemoteRequiredWork& item : unresolved) {
        if (!isCommand(item, "WASTE")) continue;
        // Set before the owner is looked at, so the result is true even when there is nobody to
        // handle the command.
        met = true;
        if (!owners_.wasteCommands) continue;
        if (prepareOnly) {
            co_await owners_.wasteCommands->prepareCancellation(item, permit);
        } else {
            co_await owners_.wasteCommands->apply(item, permit);
        }
    }
    co_return met;
}

// Settles one directive per round and then orders the rest afresh. With checkpointsOnly it stops
// at a head that is not acknowledged, even if a later directive is, so the order is kept.
QCoro::Task<void> DiscoveredFullSyncOwners::reconcileRecalls(FullSyncTechnicalPermit permit, bool checkpointsOnly) {
    // The empty check opens each round, so 99 directives settled one per round return in round
    // 100. A list that keeps refilling runs into the throw below.
    for (int round = 0; round < kDirectiveRounds; ++round) {
        const std::vector<RemoteRequiredWork> ordered = co_await orderedDirectives();
        if (ordered.empty()) co_return;
        const RemoteRequiredWork& first = ordered.front();
        if (checkpointsOnly && first.state() != "ACKNOWLEDGED") co_return;
        requireDirectiveRule(first);
        FullSyncRecallDirectives& owner = *owners_.recallDirectives;
        co_await owner.prepareSharedDrain(ordered, permit);
        co_await owner.apply(first, permit);
        // The checkpoint has to be installed between applying and recording, since the record
        // speaks of the current one. If the hook throws, nothing is recorded, and a prepared
        // directive that is remotely final is offered again by orderedDirectives.
        co_await owners_.directiveCheckpoint(permit);
        co_await owner.recordCurrentCheckpoint(first);
        co_await discovery_.refresh();
    }
    throw StateError("Directive reconciliation remains bounded");
}

// Once this returns, recallDirectives is known to be set; both callers dereference it right
// afterwards without a test.
void DiscoveredFullSyncOwners::requireDirectiveRule(const RemoteRequiredWork& item) const {
    const bool ruled = std::find(kDirectiveTypes.begin(), kDirectiveTypes.end(), item.operationType()) !=
                       kDirectiveTypes.end();
    if (!ruled || !owners_.recallDirectives) throw unimplemented(item);
}

// Gathers directives that are not remotely final plus final ones still owing a checkpoint, orders
// them, and drops expiry directives that wait for Waste. A reserved directive moves to the front:
// if the ordering gives A, B, C and the slot names C, the result is C, A, B.
QCoro::Task<std::vector<RemoteRequiredWork>> DiscoveredFullSyncOwners::orderedDirectives() {
    std::vector<RemoteRequiredWork> directives;
    std::vector<RemoteRequiredWork> recorded = co_await work_.all();
    for (RemoteRequiredWork& item : recorded) {
        if (item.kind() == RequiredWorkKind::directive) directives.push_back(std::move(item));
    }
    std::vector<RemoteRequiredWork> pending;
    std::copy_if(directives.begin(), directives.end(), std::back_inserter(pending),
                 [](const RemoteRequiredWork& item) { return !item.remotelyFinal(); });
    const std::optional<std::string> slot = co_await reservedSlot();
    // A final directive this Main prepared still owes its post-acknowledgement checkpoint.
    if (owners_.recallDirectives) {
        for (const RemoteRequiredWork& item : directives) {
            const bool ruled = std::find(kDirectiveTypes.begin(), kDirectiveTypes.end(), item.operationType()) !=
                               kDirectiveTypes.end();
            if (!ruled || !item.remotelyFinal()) continue;
            const bool prepared = co_await owners_.recallDirectives->prepared(item.id());
            if (!prepared) continue;
            const bool checkpointed = co_await owners_.recallDirectives->checkpointRecorded(item.id());
            if (!checkpointed) pending.push_back(item);
        }
    }
    const std::vector<RemoteRequiredWork> unresolved = co_await work_.unresolved();
    pending = orderDirectives(std::move(pending), directiveTime);

    const std::optional<std::string> reservedId =
        slot ? std::optional<std::string>(stringField(syncObject(*slot), "directive_id")) : std::nullopt;
    // The reserved directive stays even if it waits for Waste. Without a slot the id comparison is
    // true for every item, because an empty optional equals no string, and the expiry test alone
    // decides.
    std::erase_if(pending, [&](const RemoteRequiredWork& item) {
        return item.id() != reservedId && expiryAwaitsWaste(item, unresolved);
    });
    if (!reservedId) co_return pending;

    const auto reserved = [&](const RemoteRequiredWork& item) { return item.id() == *reservedId; };
    // Counted among all directives, not the pending ones, as the reserved one may be final and so
    // absent from pending. None or two with that id is an error.
    if (std::count_if(directives.begin(), directives.end(), reserved) != 1) {
        throw StateError("Original reserved directive is not recovered");
    }
    std::vector<RemoteRequiredWork> ordered{*std::find_if(directives.begin(), directives.end(), reserved)};
    // Leaves out the reserved directive, which already heads the list, so it cannot appear twice.
    std::copy_if(pending.begin(), pending.end(), std::back_inserter(ordered),
                 [&](const RemoteRequiredWork& item) { return !reserved(item); });
    co_return ordered;
}

// Prefers created_at from the delivery object, or from the top level if there is no such object. A
// delivery without created_at leads straight to the intent's requested_at, even when the top level
// has a created_at.
ProtocolInstant DiscoveredFullSyncOwners::directiveTime(const RemoteRequiredWork& item) {
    const Json raw = syncObject(item.rawText());
    const auto delivery = raw.find("delivery");
    const Json& fields = delivery != raw.end() && delivery->is_object() ? *delivery : raw;
    if (fields.contains("created_at")) return ProtocolInstant::parseResponse(stringField(fields, "created_at"));
    return ProtocolInstant::parseResponse(stringField(objectField(raw, "intent"), "requested_at"));
}

QCoro::Task<std::optional<std::string>> DiscoveredFullSyncOwners::reservedSlot() {
    const std::string terminalId = storage_.scope().terminalId();
    co_return co_await LocalDocuments::read(storage_, "MAIN_DIRECTIVE_SEQUENCE_SLOT", terminalId);
}

QCoro::Task<void> DiscoveredFullSyncOwners::requireOwners(FullSyncRun run, bool allowPreparedCounts) {
    const std::optional<std::string> slot = co_await reservedSlot();
    // A slot still present fails the check for every reason, new day included, before any item is
    // looked at.
    if (slot) throw StateError("Original directive slot remains unresolved");
    std::vector<RemoteRequiredWork> items = co_await work_.unresolved();
    if (run.reason() == FullSyncReason::newDay) {
        std::erase_if(items, [](const RemoteRequiredWork& item) { return item.kind() == RequiredWorkKind::directive; });
    }
    // Runs before the general loop, which would otherwise refuse a waiting expiry directive as
    // merely unimplemented and hide the more precise exception.
    co_await requireNoExpiryWait(items, run.reason());
    for (const RemoteRequiredWork& item : items) {
        const bool allowed = co_await accounted(item, run.reason(), allowPreparedCounts);
        if (!allowed) throw unimplemented(item);
    }
}

QCoro::Task<void> DiscoveredFullSyncOwners::requireNoExpiryWait(std::vector<RemoteRequiredWork> items,
                                                                FullSyncReason reason) {
    for (const RemoteRequiredWork& item : items) {
        if (!expiryAwaitsWaste(item, items)) continue;
        // Waste this Main has prepared drains under a fresh pause; other Waste it cannot apply now.
        bool drainable = reason != FullSyncReason::bootstrap;
        // Every WASTE command in the list must be prepared, whichever directive is waiting: with
        // two of them and one unprepared, ExpiryAwaitsWaste is thrown. A bootstrap starts at false
        // and takes that branch without asking.
        for (const RemoteRequiredWork& waste : items) {
            if (!drainable) break;
            if (isCommand(waste, "WASTE")) drainable = co_await wastePrepared(waste.id());
        }
        if (drainable) {
            throw FullSyncNewAttemptRequired("Expiry directive " + item.id() +
                                             " waits for its lot Waste to drain under a fresh pause");
        }
        throw ExpiryAwaitsWaste(item.id());
    }
}

// Tells whether an unresolved item may stay. No branch accepts a directive, so one that reaches
// this check makes requireOwners throw.
QCoro::Task<bool> DiscoveredFullSyncOwners::accounted(RemoteRequiredWork item, FullSyncReason reason,
                                                      bool allowPreparedCounts) {
    if (allowPreparedCounts) {
        if (isCommand(item, "COUNT") && owners_.countCommands) {
            const bool prepared = co_await owners_.countCommands->prepared(item.id());
            if (prepared) co_return true;
        }
        if (isCommand(item, "WASTE")) {
            const bool prepared = co_await wastePrepared(item.id());
            if (prepared) co_return true;
        }
        if (isCommand(item, "TRANSFER_HOLD") && owners_.transferCommands) {
            const bool prepared = co_await owners_.transferCommands->prepared(item.id());
            if (prepared) co_return true;
        }
    }
    // Past this line just a bootstrap can tolerate an item: a PENDING or SENT payment command of
    // payload version 1, or a PENDING source effect. A payment of version 2 is refused.
    if (reason != FullSyncReason::bootstrap) co_return false;
    if (isCommand(item, "PAYMENT_CONFIGURATION")) co_return item.payloadVersion() == 1 && isSentOrPending(item);
    co_return item.kind() == RequiredWorkKind::sourceEffect && item.state() == "PENDING";
}

QCoro::Task<bool> DiscoveredFullSyncOwners::wastePrepared(std::string commandId) {
    // A missing owner counts as not prepared, so callers need no test of their own.
    if (!owners_.wasteCommands) co_return false;
    co_return co_await owners_.wasteCommands->prepared(commandId);
}

QCoro::Task<bool> DiscoveredFullSyncOwners::afterCheckpoint(FullSyncRun run, InstalledCheckpoint checkpoint) {
    co_await discovery_.refresh();
    // Called without deferral, so commands put off during a bootstrap are taken up now.
    const bool acknowledged = co_await reconcilePayments();
    co_await requireOwners(run);
    if (owners_.recallDirectives) {
        const bool incorporated = co_await owners_.recallDirectives->incorporated(checkpoint);
        // Asks for a fresh checkpoint before the payment owner is given this one.
        if (!incorporated) co_return true;
    }

    // The failure is carried out of the handler because C++ forbids co_await inside a catch block.
    // Exceptions other than StateError pass straight through.
    std::exception_ptr stateFailure;
    try {
        co_await owners_.paymentCommands.incorporateCheckpoint(checkpoint);
    } catch (const StateError&) {
        stateFailure = std::current_exception();
    }
    if (stateFailure) {
        // The checkpoint does not show the acknowledged payment change yet: a fresh one will.
        const bool gateHeld = co_await owners_.paymentCommands.awaitingAcknowledgement();
        if (gateHeld) co_return true;
        std::rethrow_exception(stateFailure);
    }
    // Source effects are reported in a bootstrap alone; for other runs a payment acknowledged just
    // now is what calls for a fresh checkpoint.
    if (run.reason() != FullSyncReason::bootstrap) co_return acknowledged;

    const CheckpointManifest& manifest = checkpoint.manifest;
    const MainStoreScope& scope = run.scope();
    // Reports rest on this checkpoint, so it must come from this very run, retry and session and
    // from the same terminal, branch and pharmacy.
    if (manifest.runId() != run.id() || manifest.retryCount() != run.retryCount() ||
        manifest.sessionId() != run.sessionId() || manifest.mainTerminalId() != scope.terminalId() ||
        manifest.branchId() != scope.branchId() || manifest.pharmacyId() != scope.pharmacyId()) {
        throw FormatException("Foreign source incorporation checkpoint");
    }
    bool reported = false;
    const std::vector<RemoteRequiredWork> recorded = co_await work_.all();
    for (const RemoteRequiredWork& item : recorded) {
        if (item.kind() != RequiredWorkKind::sourceEffect) continue;
        const bool reportedNow = co_await owners_.sourceEffects.report(item, checkpoint);
        // Keeps going after the first true, so each effect is offered for reporting and not just
        // the first.
        if (reportedNow) reported = true;
    }
    co_return acknowledged || reported;
}

}  // namespace tovera
