/*
 * Ties the life of one storage to one runtime and decides which work may touch it when. Work that
 * goes through execute takes a turn from queue_, runs its action, then reads and emits a snapshot;
 * the other calls reach a service without a turn. Changes that arise outside the queue are
 * published by publishFresh, which counts itself in publishing_ so that close can wait for it. The
 * order is attach, start, close: attach registers the storage and claims the lease, and close sets
 * closed_ first and lets go of the storage near the end.
 */
#include "main_runtime/runtime/main_runtime.h"

#include <QCoro/QCoroFuture>

#include <set>

#include "main_runtime/medical/product_medical.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/routine_synchronizer.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "transport/main_cloud_client.h"

namespace tovera {
namespace {

// Every storage that has a runtime now, by identity: one runtime per database.
std::set<const MainStorage*>& runtimeOwners() {
    // Nothing locks this set, so attach, abandon, close and the destructor have to run on one
    // thread.
    static std::set<const MainStorage*> owners;
    return owners;
}

}  // namespace

QCoro::Task<std::unique_ptr<MainRuntime>> MainRuntime::attach(std::shared_ptr<MainStorage> storage,
                                                              MainLoginResponse login, MainCloudClient& client,
                                                              CheckpointSchemas schemas,
                                                              MainRuntimeEnvironment environment) {
    try {
        // The session is checked before the insert, so a refused login leaves no entry behind. The
        // insert compares storage pointers: a second attach with the same pointer gets false and
        // is refused.
        if (!login.ownsStore(storage->scope())) throw StateError("Runtime requires the owned Main session");
        if (!runtimeOwners().insert(storage.get()).second) {
            throw StateError("Database already has a Main runtime owner");
        }
    } catch (...) {
        // attach is a plain function, so a throw would hit the caller at the call itself. Passing
        // the exception through a small coroutine makes it arrive at co_await, like the failures
        // of attached. The co_return is not reached, but it is what makes the lambda a coroutine.
        return [](std::exception_ptr failure) -> QCoro::Task<std::unique_ptr<MainRuntime>> {
            std::rethrow_exception(failure);
            co_return std::unique_ptr<MainRuntime>{};
        }(std::current_exception());
    }
    // The constructor is private, so make_unique could not call it.
    std::unique_ptr<MainRuntime> runtime(
        new MainRuntime(std::move(storage), std::move(login), client, std::move(schemas), std::move(environment)));
    return attached(std::move(runtime));
}

QCoro::Task<std::unique_ptr<MainRuntime>> MainRuntime::attached(std::unique_ptr<MainRuntime> runtime) {
    std::exception_ptr failure;
    try {
        co_await runtime->claim();
        // latest_ must be filled before the runtime is handed out, because the published link
        // dereferences it without a check.
        runtime->latest_ = co_await runtime->readSnapshot();
        co_return runtime;
    } catch (...) {
        // A catch handler may not co_await, so the exception is kept and the cleanup awaited after
        // the block.
        failure = std::current_exception();
    }
    logFailure("main_runtime", failure);
    co_await runtime->abandon();
    std::rethrow_exception(failure);
}

MainRuntime::MainRuntime(std::shared_ptr<MainStorage> storage, MainLoginResponse login, MainCloudClient& client,
                         CheckpointSchemas schemas, MainRuntimeEnvironment environment)
    : storage_(std::move(storage)), login_(std::move(login)), client_(client), environment_(std::move(environment)) {
    // The links capture this while services_ is still null and latest_ empty, so MainServices may
    // store them during its construction, but those that read a snapshot can be called only
    // afterwards.
    services_ = std::make_unique<MainServices>(*storage_, login_, client_, links(), std::move(schemas), environment_);
    // The report comes after the cycle's own publications: the health it changes is published again.
    reports_ = connect(&services_->routine(), &RoutineSynchronizer::reported, this, [this](const RoutineReport& report) {
        if (services_->syncHealth().observe(report)) publishInBackground();
    });
    // The client is held by reference and can outlive the runtime, so the listener must be removed
    // through this id before the captured this dangles.
    clockListener_ = client_.serverClock().addListener([this] { publishInBackground(); });
    connect(&services_->medical(), &MedicalDownload::changed, this, &MainRuntime::medicalChanged);
}

MainRuntime::~MainRuntime() {
    // What is attached to the runtime as its children uses its services: it goes first.
    qDeleteAll(children());
    // After close or abandon the listener id is already empty and the storage out of the set, so
    // these two steps then change nothing. They matter for a runtime destroyed without close.
    if (clockListener_) client_.serverClock().removeListener(*clockListener_);
    runtimeOwners().erase(storage_.get());
}

// Lets the services reach the runtime through callbacks that capture this, valid only while the
// runtime lives. snapshot reads afresh, while published copies the last one kept. pass and
// synchronize take a queue turn, so an action already running in the queue must not await them: it
// would wait for the turn it holds itself.
MainRuntimeLinks MainRuntime::links() {
    return {.isClosed = [this] { return closed_.load(); },
            .isStarted = [this] { return started_; },
            .snapshot = [this] { return snapshot(); },
            .published = [this] { return *latest_; },
            .publish = [this] { return publish(); },
            .surface = [this](ProblemDetails problem) { surface(std::move(problem)); },
            .pass = [this] { return pass(); },
            .synchronize = [this](FullSyncReason reason) -> QCoro::Task<FullSyncOutcome> {
                QCoro::Task<MainRuntimeSnapshot> running = synchronize(reason, environment_.newId());
                const MainRuntimeSnapshot answered = co_await std::move(running);
                // A failed Full Sync does not throw here: execute put its exception in the
                // snapshot, and the outcome passes it on.
                co_return FullSyncOutcome{answered.error};
            }};
}

MainSessionLease& MainRuntime::lease() {
    // Built at the first call and then kept, so releasedAcquisition asks the same lease that claim
    // took.
    if (!lease_) lease_.emplace(*storage_, login_, environment_.newId);
    return *lease_;
}

// A throw in one step skips the later ones and reaches attached, which then abandons the runtime.
QCoro::Task<void> MainRuntime::claim() {
    co_await lease().claim();
    co_await services_->execution().settleBootstrap();
    co_await services_->days().releaseSettledDayGate();
}

QCoro::Task<void> MainRuntime::abandon() {
    // Taken out before the first suspension, so the caller, whose storage is left open, can attach
    // it again. The heartbeat and the wake timer need no stopping, as start has not run.
    runtimeOwners().erase(storage_.get());
    disconnect(reports_);
    if (clockListener_) client_.serverClock().removeListener(*std::exchange(clockListener_, std::nullopt));
    co_await services_->hints().close();
    co_await services_->routine().close();
}

void MainRuntime::start() {
    if (closed_ || started_) throw StateError("Runtime already started or closed");
    // Set before the services start, so that one asking the isStarted link during its own start is
    // told true. It is not reset, which makes start a one-time call.
    started_ = true;
    services_->routine().start();
    services_->hints().start();
    wakeTimer_ = environment_.scheduler->every(kWakePeriod, [this] { services_->hints().wake(); });
    services_->heartbeat().start();
}

void MainRuntime::requireOpen() const {
    if (closed_) throw StateError("Runtime closed");
}

QCoro::Task<MainRuntimeSnapshot> MainRuntime::execute(Action action) {
    requireOpen();
    QCoro::Task<OwnerQueue::Turn> next = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(next);
    // Checked again after the wait: close may have begun while this operation stood in the queue,
    // and its action must then not run.
    requireOpen();
    // Cleared only at this operation's turn, so snapshots read while it waited still carry the
    // failure of the one before.
    lastFailure_ = nullptr;
    try {
        // action lives in this coroutine's frame, so the captures of a lambda that is itself a
        // coroutine, like the one in surface, last until its task ends.
        QCoro::Task<void> acting = action();
        co_await std::move(acting);
        // Both steps follow each action that succeeded. If one of them throws, that counts as the
        // failure of the operation although the action itself completed.
        co_await services_->execution().settleBootstrap();
        QCoro::Task<std::optional<Json>> restoring = services_->counts().restorer().restore();
        co_await std::move(restoring);
    } catch (...) {
        lastFailure_ = std::current_exception();
    }
    // Read outside the try, so an error of this read is thrown to the caller and not kept in
    // lastFailure_.
    MainRuntimeSnapshot answered = co_await readSnapshot();
    // An operation overtaken by close still answers its caller, but nothing is published any more.
    if (!closed_) {
        latest_ = answered;
        emit updated(answered);
    }
    co_return answered;
}

QCoro::Task<MainRuntimeSnapshot> MainRuntime::readSnapshot() { return services_->status().read(lastFailure_); }

QCoro::Task<MainRuntimeSnapshot> MainRuntime::snapshot() { return readSnapshot(); }

QCoro::Task<void> MainRuntime::publish() {
    if (closed_) co_return;
    co_await publishFresh();
}

QCoro::Task<void> MainRuntime::publishFresh() {
    // Raised before the first suspension, so close cannot miss a read that has begun.
    ++publishing_;
    std::exception_ptr failure;
    try {
        const MainRuntimeSnapshot fresh = co_await readSnapshot();
        if (!closed_) {
            latest_ = fresh;
            emit updated(fresh);
        }
    } catch (...) {
        // Kept rather than thrown at once, so the count below goes down on failure as well;
        // otherwise close would wait forever.
        failure = std::current_exception();
    }
    // Only the last reader wakes close: with two reads in flight the count goes from 2 to 1 and
    // then 0, and the promise is finished at 0. published_ is null unless close is waiting.
    if (--publishing_ == 0 && published_) published_->finish();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<MainRuntimeSnapshot> MainRuntime::refresh() {
    Action routinePass = [this] { return services_->controls().routinePass(); };
    return execute(std::move(routinePass));
}

QCoro::Task<MainRuntimeSnapshot> MainRuntime::synchronize(FullSyncReason reason, std::string requestId,
                                                          std::optional<std::string> countType) {
    // The arguments are moved into the action because it may run long after this call, once the
    // earlier operations have ended.
    Action fullSync = [this, reason, requestId = std::move(requestId), countType = std::move(countType)] {
        return services_->controls().synchronize(reason, requestId, countType);
    };
    QCoro::Task<MainRuntimeSnapshot> running = execute(std::move(fullSync));
    MainRuntimeSnapshot answered = co_await std::move(running);
    // The branch is free again and no local command may follow soon to wake
    // routine sync: it goes on now from what the Full Sync left.
    if (started_ && !closed_ && !answered.error && !answered.released) services_->routine().wake();
    co_return answered;
}

QCoro::Task<MainRuntimeSnapshot> MainRuntime::refreshHeldControl() {
    Action held = [this] { return services_->controls().refreshHeldControl(); };
    return execute(std::move(held));
}

// Only the refresh takes a queue turn; the two day jobs run after it, outside the queue. execute
// hides a failure in the snapshot, so it is thrown again here, which also keeps the day jobs from
// running after a failed refresh.
QCoro::Task<void> MainRuntime::pass() {
    QCoro::Task<MainRuntimeSnapshot> refreshing = refresh();
    const MainRuntimeSnapshot refreshed = co_await std::move(refreshing);
    if (refreshed.error) std::rethrow_exception(refreshed.error);
    co_await autoNewDay();
    co_await autoApplyExpiry();
}

void MainRuntime::surface(ProblemDetails problem) {
    if (closed_) return;
    // Nobody waits for it; the problem reaches the screens as the snapshot's error.
    [](MainRuntime* runtime, ProblemDetails problem) -> QCoro::Task<void> {
        try {
            // The action does nothing but throw, so execute stores the problem as lastFailure_ and
            // publishes it in its turn. The next operation to get its turn clears it.
            Action refuse = [problem]() -> QCoro::Task<void> { throw ProblemFailure(problem); };
            co_await runtime->execute(std::move(refuse));
        } catch (...) {
        }
    }(this, std::move(problem));
}

QCoro::Task<void> MainRuntime::observeUpload(UploadProgress upload) {
    services_->syncHealth().observeUpload(upload);
    try {
        co_await publish();
    } catch (...) {
        logFailure("main_runtime", std::current_exception());
    }
}

void MainRuntime::publishInBackground() {
    if (closed_) return;
    // The runtime is passed as a parameter and not captured: the lambda object is gone when this
    // statement ends, while its coroutine may still be suspended. Parameters are kept in the
    // coroutine frame.
    [](MainRuntime* runtime) -> QCoro::Task<void> {
        try {
            co_await runtime->publishFresh();
        } catch (...) {
            logFailure("main_runtime", std::current_exception());
        }
    }(this);
}

QCoro::Task<void> MainRuntime::close() {
    // A second call returns at once even while the first is still closing, so its end does not
    // tell that the storage is closed.
    if (closed_) co_return;
    // Set before anything is awaited: new operations are refused from here on, and publish and
    // surface return at once, so the rest waits only for work already begun.
    closed_ = true;
    // The hooks are moved out first, so one that adds another cannot disturb the loop; a hook
    // added then is not run.
    for (CloseHook& hook : std::exchange(closeHooks_, {})) {
        // A failing hook is logged: the storage must still be closed and its lock released.
        try {
            QCoro::Task<void> closing = hook();
            co_await std::move(closing);
        } catch (...) {
            logFailure("main_runtime", std::current_exception());
        }
    }
    services_->lanSessionTable().revokeAll();
    services_->medical().close();
    if (clockListener_) client_.serverClock().removeListener(*std::exchange(clockListener_, std::nullopt));
    // The timer goes before the hints are closed, so no tick wakes them afterwards.
    wakeTimer_.reset();
    co_await services_->heartbeat().close();
    co_await services_->hints().close();
    {
        // Every operation asked before close has ended once this turn comes.
        QCoro::Task<OwnerQueue::Turn> last = queue_.next();
        // Operations still waiting are refused by the second closed check in execute, so only the
        // action now running delays this turn.
        const OwnerQueue::Turn turn = co_await std::move(last);
    }
    // With closed_ set no new publication can begin, so the count can only fall. The promise is
    // made just when a read is still in flight, and publishFresh finishes it.
    if (publishing_ > 0) {
        published_ = std::make_shared<QPromise<void>>();
        published_->start();
        QFuture<void> settled = published_->future();
        co_await settled;
    }
    {
        // A refresh in flight stops at its next part; its reads and writes end before the storage closes.
        QCoro::Task<void> medicalSettled = services_->medical().settle();
        co_await std::move(medicalSettled);
    }
    disconnect(reports_);
    co_await services_->routine().close();
    // Comes after the queue, the publications, the medical refresh and routine sync have ended,
    // since they work on this storage.
    co_await storage_->close();
    runtimeOwners().erase(storage_.get());
    services_->display().close();
}

QCoro::Task<bool> MainRuntime::closeErasingSignedOut(MainDatabaseKeys keys) {
    bool erasing = false;
    try {
        const MainRuntimeSnapshot last = co_await readSnapshot();
        // Both conditions are read before close, while the storage can still answer. A released
        // session with 2 unanswered uploads gives false and the database is kept, as it is when
        // either read throws.
        erasing = last.released && co_await storage_->unansweredUploads() == 0;
    } catch (...) {
        logFailure("main_runtime_erase", std::current_exception());
    }
    const QString file = storage_->file();
    co_await close();
    if (!erasing) co_return false;
    try {
        // This erasing is the task and hides the bool of the same name. If the erase fails, the
        // failure is logged and the answer is false, with the runtime closed all the same.
        QCoro::Task<void> erasing = MainStorage::erase(file, keys);
        co_await std::move(erasing);
        co_return true;
    } catch (...) {
        logFailure("main_runtime_erase", std::current_exception());
    }
    co_return false;
}

QCoro::Task<std::optional<VerifiedMainRelease>> MainRuntime::releasedAcquisition() {
    const MainRuntimeSnapshot current = co_await readSnapshot();
    if (!current.released) co_return std::nullopt;
    co_return co_await lease().releasedAcquisition();
}

QCoro::Task<std::string> MainRuntime::addCustomer(std::string requestId, std::string name,
                                                  std::vector<Json> addresses, std::optional<std::string> phone,
                                                  std::optional<std::string> idNumber) {
    // In a coroutine this throw is stored in the task and reaches the caller at co_await.
    requireOpen();
    // The service takes idNumber before phone, the reverse of this method. Both are optional
    // strings, so the compiler would not notice a swap.
    co_return co_await services_->parties().addCustomer(std::move(requestId), std::move(name), std::move(addresses),
                                                        std::move(idNumber), std::move(phone));
}

QCoro::Task<void> MainRuntime::changeCustomer(std::string customerId, std::optional<std::string> idNumber,
                                              std::optional<std::string> phone) {
    requireOpen();
    co_await services_->parties().changeCustomer(std::move(customerId), std::move(idNumber), std::move(phone));
}

QCoro::Task<Json> MainRuntime::readCustomer(std::string customerId) {
    requireOpen();
    co_return co_await services_->parties().readCustomer(std::move(customerId));
}

QCoro::Task<std::string> MainRuntime::addSupplier(std::string supplierId, std::string name,
                                                  std::optional<std::string> phone) {
    requireOpen();
    co_return co_await services_->parties().addSupplier(std::move(supplierId), std::move(name), std::move(phone));
}

QCoro::Task<TransferReadEvidence> MainRuntime::readTransferEvidence(std::string transferId) {
    requireOpen();
    co_return co_await services_->transferReceiving().readTransferEvidence(std::move(transferId));
}

QCoro::Task<StoredLocalResult> MainRuntime::receiveTransfer(MainSaleContext context, TransferReceiptPayload payload,
                                                            std::string requestId) {
    requireOpen();
    co_return co_await services_->transferReceiving().receiveTransfer(std::move(context), std::move(payload),
                                                                      std::move(requestId));
}

const MainPurchaseReceiptService& MainRuntime::receipts() const {
    // The check covers only this moment: a caller should ask again rather than keep the reference
    // past close.
    requireOpen();
    return services_->receipts();
}

MainSupplierReturnService& MainRuntime::supplierReturns() const {
    requireOpen();
    return services_->supplierReturns();
}

QCoro::Task<MedicalRefreshResult> MainRuntime::refreshMedical() {
    if (closed_) co_return MedicalRefreshResult{};
    QCoro::Task<MedicalRefreshResult> refreshing = services_->medical().refresh();
    co_return co_await std::move(refreshing);
}

QCoro::Task<std::optional<MedicalStatus>> MainRuntime::medicalStatus() {
    requireOpen();
    auto read = [](StorageTransaction& transaction) { return MedicalStore(transaction).status(); };
    QCoro::Task<std::optional<MedicalStatus>> reading = storage_->read(std::move(read));
    co_return co_await std::move(reading);
}

QCoro::Task<ProductMedical> MainRuntime::productMedical(std::string productId) {
    requireOpen();
    // The catalogue and the medical data are read in one transaction, so both describe the same
    // state of the database. productId is copied, as the read may run after this statement.
    auto card = [storage = storage_.get(), productId](StorageTransaction& transaction) {
        const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(*storage).snapshotInTransaction(transaction);
        return findProductMedical(transaction, snapshot, productId);
    };
    QCoro::Task<ProductMedical> reading = storage_->read(std::move(card));
    co_return co_await std::move(reading);
}

QCoro::Task<CodeLookup> MainRuntime::lookUpProductCode(std::optional<std::string> code) {
    requireOpen();
    CentralProductByGtin byGtin = [this](std::string gtin) { return client_.centralProductByGtin(login_, std::move(gtin)); };
    // Tells whether the service answers at all; the display it reads is thrown away. A problem
    // with status 404 is still an answer and gives true, while status 0 gives false.
    ServiceAnswers answers = [this]() -> QCoro::Task<bool> {
        try {
            QCoro::Task<Json> reading = client_.mainDisplay(login_);
            co_await std::move(reading);
        } catch (const ProblemFailure& failure) {
            co_return failure.problem().status() != 0;
        } catch (const std::exception& error) {
            logFailure("main_runtime", error);
        }
        // Reached when the read succeeded, and also after a logged exception that is no
        // ProblemFailure.
        co_return true;
    };
    QCoro::Task<CodeLookup> looking = tovera::lookUpCode(*storage_, std::move(code), std::move(byGtin), std::move(answers));
    co_return co_await std::move(looking);
}

// This method and the four after it go straight to a service, with neither a closed check nor a
// queue turn here; a failure comes back through the returned task, not in a snapshot.
QCoro::Task<MainSaleContext> MainRuntime::mainSaleContext() { return services_->mainSaleContext(); }

QCoro::Task<void> MainRuntime::ensureDisplay() { return services_->display().ensure(); }

QCoro::Task<void> MainRuntime::refreshDisplay() { return services_->display().pass(true); }

QCoro::Task<void> MainRuntime::autoNewDay() { return services_->automaticSync().newDay(); }

QCoro::Task<void> MainRuntime::autoApplyExpiry() { return services_->automaticSync().applyExpiry(); }

}  // namespace tovera
