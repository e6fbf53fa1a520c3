/*
 * Builds a Main paused in a reconciling Full Sync and joins its directive owner to an in-memory
 * directive service. SetUp stores the run, its attempt and its gate, then creates the recovery
 * actions and the owner, whose calls are coroutines that forward straight to service_. A test then
 * hands a directive to the service with offer and passes the resulting work item to apply. When
 * the owner drains its outbox, upload gives every waiting envelope a receipt and delivers it to
 * the service, whose feed changes collect in echoes_.
 */
#include "main_runtime/directives/directive_owner_fixture.h"

#include <algorithm>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/sync_store.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/full_sync/full_sync_reports.h"
#include "support/run_task.h"

namespace tovera::test {

// The run row, the attempt row, the gate and permit() all carry this id, so they must change
// together.
const std::string DirectiveOwnerTest::kDirectiveRun = testUuid(1601);

void DirectiveOwnerTest::SetUp() {
    DirectiveTest::SetUp();
    // The hook comes before pause_, reason_, bootstrapState_ and ownerClock_ are read, so an
    // override can still change them here. Rows it writes are in storage before the run exists.
    beforeRun();
    // The pause is built once: its hash goes into the run below and its JSON into the attempt row,
    // so the two agree for whatever pause_ holds.
    const FullSyncPause pause(ProtocolInt64::parse(pause_), 1);
    const Json run{{"id", kDirectiveRun},
                   {"session_id", kSession},
                   {"state", "RECONCILING"},
                   {"pharmacy_id", scope().pharmacyId()},
                   {"branch_id", scope().branchId()},
                   {"main_terminal_id", scope().terminalId()},
                   {"reason", reason_},
                   {"retry_count", 1},
                   {"gate_held", true},
                   {"pause_sequence", pause_},
                   {"pause_hash", pause.hash()}};
    const Json context = FullSyncContext(scope(), kSession, kDirectiveRun, parseFullSyncReason(reason_)).toJson();
    // One job inserts the run, attempt 1 and the gate, so they are stored together.
    inJob([&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        db.prepare("INSERT INTO local_full_sync_runs(run_id,context_json,attempt,stage,raw_run) "
                   "VALUES(?,?,1,'APPLYING',?)")
            .bindText(1, kDirectiveRun)
            .bindText(2, WireJson::javascript(context))
            .bindText(3, WireJson::javascript(run))
            .run();
        db.prepare("INSERT INTO local_full_sync_attempts(run_id,attempt,pause_json) VALUES(?,1,?)")
            .bindText(1, kDirectiveRun)
            .bindText(2, WireJson::javascript(pause.toJson()))
            .run();
        db.prepare("INSERT INTO local_business_gates VALUES('FULL_SYNC',?)").bindText(1, kDirectiveRun).run();
    });

    authority_ =
        std::make_unique<MainExecutionAuthority>(authorityWith(login(1740816000, 1740902400, bootstrapState_)));
    days_ = std::make_unique<MainBusinessDay>(*storage_);
    // Recovery actions and owner get copies of this lambda, but both copies advance the same ids_.
    // The first id is testUuid(5000), the next testUuid(5001), whichever of the two asks, so
    // neither repeats the other's.
    IdMaker newId = [this] { return testUuid(5000 + ids_++); };
    // The call lambdas take ids and requests by value: a coroutine frame keeps its own copy of
    // such parameters, whereas a reference could outlive the caller's object.
    recovery_ = std::make_unique<MainRecallRecoveryActions>(
        *storage_, kSession, newId, clock_,
        MainRecallRecoveryActions::Calls{
            .read = [this](std::string id) -> QCoro::Task<RetailDirectiveRecovery> { co_return service_.read(id); },
            .reports = [this](std::string id) -> QCoro::Task<std::vector<DirectiveReport>> {
                co_return service_.reports(id);
            },
            .fail = [this](std::string id, DirectiveFailureRequest request) -> QCoro::Task<DirectiveDeliveryRecord> {
                co_return service_.fail(id, request);
            },
            .retry = [this](std::string id, DirectiveRetryRequest request) -> QCoro::Task<DirectiveDeliveryRecord> {
                co_return service_.retry(id, request);
            }});
    MainRecallDirectiveOwner::Calls calls{
        .read = [this](std::string id) -> QCoro::Task<RetailDirectiveRecovery> { co_return service_.read(id); },
        .reports = [this](std::string id) -> QCoro::Task<std::vector<DirectiveReport>> {
            co_return service_.reports(id);
        },
        .recordBoundary = [this](DirectiveBoundaryRequest request,
                                 int retryCount) -> QCoro::Task<DirectiveBoundaryReceipt> {
            co_return service_.recordBoundary(request, retryCount);
        },
        .authorizeDrain = [this](DirectiveDrainAuthorizationRequest request)
            -> QCoro::Task<DirectiveDrainAuthorizationReceipt> { co_return service_.authorizeDrain(request); },
        .acknowledge = [this](std::string id, DirectiveAckRequest request,
                              std::string outcome) -> QCoro::Task<DirectiveOwnerResult> {
            co_return service_.acknowledge(id, request, outcome);
        },
        .drainOutbox = [this] { return upload(); },
        .freshCheckpoint = [this](FullSyncTechnicalPermit permit) -> QCoro::Task<InstalledCheckpoint> {
            // Counted before fresh_ runs, so a call that throws, as the default fresh_ does, still
            // shows in the count.
            ++freshCheckpoints_;
            co_return fresh_(permit);
        }};
    std::shared_ptr<const MainClock> ownerClock = ownerClock_ ? ownerClock_ : clock_;
    // Created last, because it is handed the storage, authority, business day and recovery actions
    // by dereferencing their pointers.
    owner_ = std::make_unique<MainRecallDirectiveOwner>(MainRecallDirectiveOwner::Services{.storage = *storage_,
                                                                                          .authority = *authority_,
                                                                                          .days = *days_,
                                                                                          .sessionId = kSession,
                                                                                          .newId = newId,
                                                                                          .clock = std::move(ownerClock),
                                                                                          .recovery = *recovery_,
                                                                                          .calls = std::move(calls)});
}

Json DirectiveOwnerTest::recallPayload(int n) {
    // Each n takes two neighbouring numbers, so payloads never share an id: n = 0 gives 1610 and
    // 1611, n = 1 gives 1612 and 1613. The batch is the same for every n.
    return Json{{"recall_id", testUuid(1610 + 2 * n)},
                {"human_request_id", testUuid(1611 + 2 * n)},
                {"manufacturing_batch_id", kBatch},
                {"reason", "Contaminated"},
                {"source_reference", nullptr}};
}

RemoteRequiredWork DirectiveOwnerTest::offer(const std::string& kind, const Json& payload, const std::string& id) {
    // The service must hold the directive first, since the work item is read back from it by id.
    service_.add(directiveObject(kind, payload, kUser, "PENDING", 1, id));
    return rediscover(id);
}

RemoteRequiredWork DirectiveOwnerTest::rediscover(const std::string& id) {
    // Made from the service's present record, so after the directive has moved on a second call
    // can differ from the item offer returned.
    return RemoteRequiredWork::directive(WireJson::javascript(service_.directive(id)), scope(), true);
}

StoredLocalResult DirectiveOwnerTest::apply(const RemoteRequiredWork& work) {
    return runTask(owner_->apply(work, permit()));
}

void DirectiveOwnerTest::prepareDrain(const std::vector<RemoteRequiredWork>& works) {
    runTask(owner_->prepareSharedDrain(works, permit()));
}

QCoro::Task<void> DirectiveOwnerTest::upload() {
    // With uploads off the drain still finishes normally, but no receipt is written and the
    // service receives nothing.
    if (!uploads_) co_return;
    auto job = [](StorageTransaction& transaction) {
        // Only the envelopes without a receipt are read: the outbox keeps every earlier one.
        auto rows = transaction.connection().prepare(
            "SELECT envelope FROM local_outbox WHERE operation_id NOT IN (SELECT operation_id FROM "
            "local_cloud_receipts) ORDER BY length(local_sequence),local_sequence");
        // Sequences are ordered as text by length first, so "9" goes before "10". All rows are
        // read before the first receipt is written, because receipts change the table the query
        // filters on.
        std::vector<OperationEnvelope> sent;
        while (rows.step()) sent.push_back(OperationEnvelope::restore(rows.blob(0)));
        // The receipt takes the envelope out of the next drain's query, so a later upload does not
        // send it again.
        for (const OperationEnvelope& envelope : sent) writeReceipt(transaction, envelope, "APPLIED");
        return sent;
    };
    const std::vector<OperationEnvelope> sent = co_await storage_->serialized(std::move(job));
    // The service gets the envelopes only after the storage job has finished, in sequence order,
    // and echoes_ keeps that order across uploads.
    for (const OperationEnvelope& envelope : sent) {
        for (Json& change : service_.applyUpload(envelope)) echoes_.push_back(std::move(change));
    }
}

std::optional<std::string> DirectiveOwnerTest::document(const std::string& kind, const std::string& id) {
    return runTask(LocalDocuments::read(*storage_, kind, id));
}

std::string DirectiveOwnerTest::quarantineOf(const std::string& lotId) {
    const std::vector<FefoLot> lots = runTask(MainSaleLots(*storage_).load(kStock));
    const auto lot = std::find_if(lots.begin(), lots.end(), [&](const FefoLot& each) { return each.lotId() == lotId; });
    // "absent" keeps a lot missing from the loaded stock apart from one with nothing in
    // quarantine, which gives a zero quantity.
    return lot == lots.end() ? "absent" : lot->quarantine().toWire();
}

}  // namespace tovera::test
