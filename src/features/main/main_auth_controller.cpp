/*
 * Carries one Main session from sign-in or restore, through the snapshots its runtime publishes,
 * to a release, a sign-out or a close. Sign-in, restore, sign-out and close raise a generation
 * number, and a waiting step compares its own number with it afterwards so that a late result
 * doesn't overwrite newer state. A wait may also outlive the controller, so coroutines test a
 * QPointer before they touch members again. Two queues order the slow work: one for the credential
 * store, one for the runtime close that a sign-out leaves running. A failure with status 401
 * passes through the inspect step, which turns it into a sign-out.
 */
#include "features/main/main_auth_controller.h"

#include <QCoro/QCoroSignal>

#include <QPointer>

#include <utility>

#include "features/main/auth_failure.h"
#include "features/main/main_acquisition_repository.h"
#include "features/main/main_credential_store.h"
#include "features/main/main_failure_words.h"
#include "features/main/main_status_words.h"
#include "main_runtime/runtime/main_runtime.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/new_id.h"
#include "protocol/core/problem_details.h"
#include "transport/main_cloud_client.h"

namespace tovera {
namespace {

constexpr char kLogTag[] = "main_auth_controller";

// An exception_ptr can't be looked into directly, so it is thrown again to learn its type. Any
// type but ProblemFailure gives the same empty result as no failure.
std::optional<ProblemDetails> problemOf(const std::exception_ptr& failure) {
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& thrown) {
        return thrown.problem();
    } catch (...) {
        return std::nullopt;
    }
}

// Whether a Full Sync asked for earlier may still be unfinished: its run, or for a new day the day's proof, still
// holds the branch. Once none does, a resume or a pass finished it, and pressing again asks for a new one.
bool syncMayBeUnfinished(const MainRuntimeSnapshot& snapshot, FullSyncReason reason) {
    // With gates holding just "DAY", a newDay sync may be unfinished but a user sync is not;
    // "FULL_SYNC" counts for every reason.
    return snapshot.gates.contains("FULL_SYNC") || (reason == FullSyncReason::newDay && snapshot.gates.contains("DAY"));
}

// A runtime that never became the controller's is closed at once; nothing waits for it.
QCoro::Task<void> discardRuntime(std::shared_ptr<MainRuntime> runtime) {
    // The shared pointer in this coroutine's frame keeps the runtime alive until the close ends. A
    // failed close is logged and goes no further.
    try {
        co_await runtime->close();
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
}

// The sign-out's close of its runtime: later operations wait for its turn to end.
QCoro::Task<void> closeInTurn(std::shared_ptr<MainRuntime> runtime, QCoro::Task<OwnerQueue::Turn> turn) {
    // The turn stays a local for the whole coroutine, so it is held until the close has ended,
    // even one that failed.
    OwnerQueue::Turn held = co_await std::move(turn);
    co_await discardRuntime(std::move(runtime));
}

}  // namespace

MainAuthController::MainAuthController(MainAcquisitionRepository& acquisitions, MainCloudClient* client,
                                       RuntimeOpener openRuntime, MainCredentialStore& credentials,
                                       MainDatabaseKeys databaseKeys, QObject* parent)
    : QObject(parent),
      acquisitions_(acquisitions),
      client_(client),
      openRuntime_(std::move(openRuntime)),
      credentials_(credentials),
      databaseKeys_(databaseKeys) {}

MainAuthController::~MainAuthController() { stopListening(); }

void MainAuthController::dispose() {
    // Set before the close so that notify() is already silent. close() runs at once up to its
    // first wait, so closed_ is true too when this returns, and its own copy of the runtime lets
    // it go on without the controller.
    disposed_ = true;
    close();
}

void MainAuthController::notify() {
    if (disposed_) return;
    // Compared with the value last recorded, not with the runtime itself: one runtime replaced by
    // another between two notifications reads as open both times and gives no runtimeOpenChanged.
    const bool open = runtime_ != nullptr;
    const bool openChanged = open != runtimeOpen_;
    runtimeOpen_ = open;
    if (closed_) return;
    keepPharmacyTime();
    if (openChanged) emit runtimeOpenChanged(open);
    emit changed();
    followCatalogueVersion();
}

// Dropped after a close as well, since current() is false once closed_ is set.
void MainAuthController::setFailure(int generation, std::exception_ptr failure) {
    if (current(generation)) failure_ = std::move(failure);
}

// An overtaken operation must leave busy_ alone, because the flag may by then belong to a newer
// one. A refresh begun in generation 4 changes nothing here once a sign-out has made it 5.
void MainAuthController::endBusy(int generation) {
    if (!current(generation)) return;
    busy_ = false;
    notify();
}

std::optional<MainPharmacyClock> MainAuthController::pharmacyClock() const {
    if (snapshot_ && snapshot_->pharmacyClock) return snapshot_->pharmacyClock;
    // A kept time counts just for the pharmacy it was learned from. After a sign-out there is no
    // login answer to compare with, so no clock is given although keptTime_ is still there.
    if (keptTime_ && loginResponse_ && keptTime_->pharmacyId() == loginResponse_->terminal().pharmacyId()) {
        return keptTime_->clock();
    }
    return std::nullopt;
}

bool MainAuthController::uploadsPaused() const {
    const std::optional<ProblemDetails> problem = problemOf(failure_);
    return (problem && problem->uploadsPaused()) || (snapshot_ && snapshot_->uploadsPaused);
}

std::optional<Words> MainAuthController::localizedFailure() const {
    return mainFailureWords(failure_, snapshot_ ? &*snapshot_ : nullptr);
}

// --- sign-in -------------------------------------------------------------

QCoro::Task<void> MainAuthController::login(LoginDetails details) {
    if (busy_ || closed_) co_return;
    // Ends before a generation begins, so a session that is already open stays untouched. The
    // missing client is told as a failure, whereas restore() passes over it in silence.
    if (!client_) {
        failure_ = std::make_exception_ptr(AuthFailure(AuthClientError::notConfigured));
        notify();
        co_return;
    }
    // Named: GCC 12 destroys the temporaries of a co_await expression twice.
    QCoro::Task<void> step =
        runSessionStep("Sign-in failed", [this, details](int generation) { return signIn(generation, details); });
    co_await std::move(step);
}

// The listeners go first so that the old runtime's last publications don't reach the state. Then
// the held runtime and any runtime a sign-out is still closing must finish before `step` runs. If
// the held runtime's close throws, `step` is skipped and that error becomes the failure.
QCoro::Task<void> MainAuthController::runSessionStep(std::string failedSentence,
                                                     std::function<QCoro::Task<void>(int)> step) {
    QPointer<MainAuthController> self(this);
    const int generation = beginGeneration();
    busy_ = true;
    failure_ = nullptr;
    notify();
    try {
        stopListening();
        co_await closeHeldRuntime();
        if (!self) co_return;
        loginResponse_.reset();
        co_await waitForPendingClose();
        if (!self) co_return;
        co_await step(generation);
    } catch (...) {
        // The kind alone: the failure's text may hold what was typed.
        logFailure(kLogTag, failedSentence, std::current_exception());
        if (!self) co_return;
        setFailure(generation, std::current_exception());
    }
    if (self) endBusy(generation);
}

QCoro::Task<void> MainAuthController::signIn(int generation, LoginDetails details) {
    QPointer<MainAuthController> self(this);
    SignedIn signedIn = co_await sendLogin(std::move(details));
    if (!self || !current(generation)) co_return;
    // Stored before the runtime opens, so when the opening fails the credential remains for a
    // later restore().
    QCoro::Task<void> storing = storeCredential(generation, signedIn.answer, signedIn.acquisition);
    co_await std::move(storing);
    if (!self || !current(generation)) co_return;
    // Set before the kept time is read, because pharmacyClock() needs the terminal's pharmacy to
    // accept that time.
    loginResponse_ = signedIn.answer;
    QCoro::Task<void> readingKept = readKeptTime();
    co_await std::move(readingKept);
    if (!self || !current(generation)) co_return;
    const Runtime opened = co_await adoptRuntime(generation, std::move(signedIn.answer));
    if (!self || !opened) co_return;
    MainRuntimeSnapshot first = co_await opened->snapshot();
    if (!self || !current(generation) || !holds(opened)) co_return;
    // The first snapshot is in place and the listener connected before start(), so nothing the
    // started runtime publishes is missed.
    snapshot_ = std::move(first);
    listen(generation, opened);
    opened->start();
}

QCoro::Task<MainAuthController::SignedIn> MainAuthController::sendLogin(LoginDetails details) {
    // Both outlive the controller; copied, since the controller may go while this waits.
    MainAcquisitionRepository& acquisitions = acquisitions_;
    MainCloudClient* client = client_;
    // Asked before prepare(): the refusal handling below treats the acquisition as this attempt's
    // own when none was retained earlier.
    const bool retainedBefore = (co_await acquisitions.retained()).has_value();
    QCoro::Task<MainAcquisition> preparing = acquisitions.prepare(details.accountNumber, details.username);
    MainAcquisition acquisition = co_await std::move(preparing);
    // The handler just records what to do next, because C++ allows no co_await inside a catch
    // block. Failures that are not a ProblemFailure pass straight to the caller.
    enum class Then { stand, discard, again };
    Then then = Then::stand;
    std::exception_ptr refusal;
    try {
        QCoro::Task<MainLoginResponse> sending = client->login(acquisition.loginRequest(details.password));
        MainLoginResponse answer = co_await std::move(sending);
        co_return SignedIn{std::move(acquisition), std::move(answer)};
    } catch (const ProblemFailure& failure) {
        refusal = std::current_exception();
        const ProblemDetails& problem = failure.problem();
        // A released Main with an earlier acquisition leads to a second login. A 401 or 403
        // without an earlier one leads to a discard. Anything else stands: a 401 with an earlier
        // acquisition, or a 500, is thrown on and the acquisition is kept.
        if (retainedBefore && problem.mainReleased()) {
            then = Then::again;
        } else if (!retainedBefore && (problem.status() == 401 || problem.status() == 403)) {
            then = Then::discard;
        }
    }
    if (then == Then::stand) std::rethrow_exception(refusal);
    if (then == Then::discard) {
        // Refused details leave no acquisition behind, so other ones can be tried.
        QCoro::Task<void> discarding = acquisitions.discardRefused(acquisition);
        co_await std::move(discarding);
        std::rethrow_exception(refusal);
    }
    // The second login is sent outside the try block, so a refusal of the renewed acquisition
    // reaches the caller and there is no third attempt.
    QCoro::Task<MainAcquisition> renewing = acquisitions.afterServerRelease(acquisition);
    MainAcquisition renewed = co_await std::move(renewing);
    QCoro::Task<MainLoginResponse> again = client->login(renewed.loginRequest(details.password));
    MainLoginResponse answer = co_await std::move(again);
    co_return SignedIn{std::move(renewed), std::move(answer)};
}

QCoro::Task<void> MainAuthController::storeCredential(int generation, MainLoginResponse answer,
                                                      MainAcquisition acquisition) {
    if (!current(generation)) co_return;
    QPointer<MainAuthController> self(this);
    OwnerQueue::Turn turn = co_await credentialQueue_.next();
    // Checked again because a sign-out may come while this waits for its turn. Storing then would
    // bring back a credential that the sign-out clears; a store already under way is cleared
    // afterwards, as the clear waits in the same queue.
    if (!self || !current(generation)) co_return;
    MainCredentialRecord record(std::move(acquisition), std::move(answer), client_->origin());
    co_await credentials_.store(std::move(record));
}

QCoro::Task<void> MainAuthController::readKeptTime() {
    if (keptTimeRead_) co_return;
    // Set before the first wait, so overlapping calls read once. A failed read is not tried again
    // either.
    keptTimeRead_ = true;
    QPointer<MainAuthController> self(this);
    OwnerQueue::Turn turn = co_await credentialQueue_.next();
    if (!self) co_return;
    try {
        QCoro::Task<std::optional<KeptPharmacyTime>> reading = credentials_.pharmacyTime();
        std::optional<KeptPharmacyTime> kept = co_await std::move(reading);
        // A time learned meanwhile is newer than the one read.
        if (self && !keptTime_) keptTime_ = std::move(kept);
    } catch (...) {
        // Only the times shown need it: they read on the computer's clock until the pharmacy is installed.
        logFailure(kLogTag, std::current_exception());
    }
}

void MainAuthController::keepPharmacyTime() {
    if (!snapshot_ || !snapshot_->pharmacyClock || !loginResponse_) return;
    KeptPharmacyTime learned(loginResponse_->terminal().pharmacyId(), *snapshot_->pharmacyClock);
    // notify() comes here on every change, so an unchanged time must stop at this line or each one
    // would write to the store.
    if (keptTime_ && keptTime_->sameAs(learned)) return;
    // Updated before the write is queued, so another notification during that write finds the same
    // time and queues no second one. The write is not awaited; it logs its own failure.
    keptTime_ = learned;
    static_cast<void>(writeKeptTime(std::move(learned)));
}

QCoro::Task<void> MainAuthController::writeKeptTime(KeptPharmacyTime kept) {
    QPointer<MainAuthController> self(this);
    OwnerQueue::Turn turn = co_await credentialQueue_.next();
    if (!self) co_return;
    try {
        QCoro::Task<void> keeping = credentials_.keepPharmacyTime(std::move(kept));
        co_await std::move(keeping);
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
}

QCoro::Task<MainAuthController::Runtime> MainAuthController::adoptRuntime(int generation, MainLoginResponse binding) {
    QPointer<MainAuthController> self(this);
    QCoro::Task<std::unique_ptr<MainRuntime>> opening = openRuntime_(std::move(binding));
    Runtime opened = co_await std::move(opening);
    // An overtaken runtime is closed here, as no member refers to it. Callers take the null result
    // as the sign to stop.
    if (!self || !current(generation)) {
        // Overtaken while it opened: this runtime never becomes the controller's.
        co_await discardRuntime(std::move(opened));
        co_return Runtime();
    }
    runtime_ = opened;
    co_return opened;
}

// --- restore -------------------------------------------------------------

QCoro::Task<void> MainAuthController::restore() {
    if (busy_ || closed_ || !client_) co_return;
    QCoro::Task<void> step =
        runSessionStep("Restore failed", [this](int generation) { return restoreStored(generation); });
    co_await std::move(step);
}

QCoro::Task<void> MainAuthController::restoreStored(int generation) {
    QPointer<MainAuthController> self(this);
    std::optional<MainCredentialRecord> record = co_await credentials_.read();
    // No stored record is the normal state of a computer that isn't signed in, so it ends without
    // a failure.
    if (!self || !current(generation) || !record) co_return;
    const std::optional<MainAcquisition> retained = co_await acquisitions_.retained();
    if (!self) co_return;
    const MainAcquisition& stored = record->acquisition();
    // The request id is left out of this comparison on purpose: a difference there can be the
    // result of a release and is settled by proof further down.
    if (record->origin() != client_->origin() || !retained || stored.accountNumber() != retained->accountNumber() ||
        stored.terminalUsername() != retained->terminalUsername() || stored.deviceId() != retained->deviceId()) {
        throw FormatException("Stored Main credential belongs to another origin or acquisition");
    }
    loginResponse_ = record->binding();
    QCoro::Task<void> readingKept = readKeptTime();
    co_await std::move(readingKept);
    if (!self || !current(generation)) co_return;
    QCoro::Task<Runtime> adopting = adoptRuntime(generation, record->binding());
    const Runtime opened = co_await std::move(adopting);
    if (!self || !opened) co_return;
    // If the credential holds request id A and the retained acquisition holds B, the runtime must
    // prove a release whose next request id is B. No proof, or one that names C, ends the restore
    // with a failure.
    if (stored.requestId() != retained->requestId()) {
        // The acquisition moved on after a release: only the runtime's proof of
        // that release lets this credential open the Main.
        const std::optional<VerifiedMainRelease> release = co_await opened->releasedAcquisition();
        if (!release || release->nextRequestId != retained->requestId()) {
            throw FormatException("Acquisition advanced without matching release proof");
        }
        if (!self) co_return;
    }
    MainRuntimeSnapshot refreshed = co_await opened->refresh();
    if (!self || !current(generation) || !holds(opened)) co_return;
    snapshot_ = refreshed;
    failure_ = refreshed.error;
    // A released session is neither listened to nor started; what remains is to clear it away.
    if (refreshed.released) {
        co_await finishRelease(opened);
        co_return;
    }
    listen(generation, opened);
    // A 401 keeps the runtime from starting, as does an error that is not a ProblemFailure. For
    // the 401, inspect() below then signs out.
    const std::optional<ProblemDetails> problem = problemOf(failure_);
    // An unreachable service (status 0) still starts it: the Main works offline.
    if (!failure_ || (problem && problem->status() != 401)) opened->start();
    inspect(opened);
}

// --- session end ---------------------------------------------------------

QCoro::Task<void> MainAuthController::finishRelease(Runtime runtime) {
    QPointer<MainAuthController> self(this);
    // The proof comes from the runtime, so it is read before the runtime is closed and its
    // database erased. The acquisition advances before the credential is cleared: a stop between
    // the two leaves a credential with the older request id, which restoreStored() can settle
    // while the runtime still has the proof.
    const std::optional<VerifiedMainRelease> release = co_await runtime->releasedAcquisition();
    if (!release) throw StateError("Main release lacks verified local proof");
    QCoro::Task<MainAcquisition> advancing = acquisitions_.afterVerifiedRelease(*release);
    co_await std::move(advancing);
    if (!self) co_return;
    co_await clearCredential();
    if (!self) co_return;
    stopListening();
    QCoro::Task<bool> erasing = runtime->closeErasingSignedOut(databaseKeys_);
    co_await std::move(erasing);
    if (!self) co_return;
    // The waits above leave room for another session step, so the members are reset just when they
    // still belong to this runtime. snapshot_ is kept, with its released flag.
    if (holds(runtime)) {
        runtime_.reset();
        medicalStatus_.reset();
    }
    syncRequestIds_.clear();
}

QCoro::Task<void> MainAuthController::signOut(Runtime runtime, ProblemDetails problem) {
    // Makes repeated calls harmless: the first sign-out empties runtime_, so a later inspection of
    // the same runtime stops here. `runtime` is taken by value because it must outlive that reset.
    if (!holds(runtime)) co_return;
    QPointer<MainAuthController> self(this);
    const int generation = beginGeneration();
    // Cleared here because the new generation keeps the overtaken operation's endBusy() from doing
    // it.
    busy_ = false;
    runtime_.reset();
    snapshot_.reset();
    medicalStatus_.reset();
    downloadingMedical_ = false;
    loginResponse_.reset();
    syncRequestIds_.clear();
    stopListening();
    // Not awaited, so the screens learn of the sign-out at once. A sign-in started meanwhile waits
    // for this close in waitForPendingClose().
    closeInTurn(std::move(runtime), pendingClose_.next());
    failure_ = std::make_exception_ptr(AuthFailure(AuthClientError::reauthenticationRequired, problem));
    notify();
    const bool cleared = co_await clearCredential();
    if (!self) co_return;
    // The same failure is set again, now marked that the credential could not be cleared, unless a
    // newer session step has begun.
    if (!cleared && current(generation)) {
        failure_ = std::make_exception_ptr(AuthFailure(AuthClientError::reauthenticationRequired, problem, true));
        notify();
    }
    co_await waitForPendingClose();
}

// Gives false instead of throwing when the store fails, and also when the controller went away
// before its turn came.
QCoro::Task<bool> MainAuthController::clearCredential() {
    QPointer<MainAuthController> self(this);
    OwnerQueue::Turn turn = co_await credentialQueue_.next();
    if (!self) co_return false;
    try {
        co_await credentials_.clear();
        co_return true;
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
        co_return false;
    }
}

QCoro::Task<void> MainAuthController::close() {
    // A second call returns at once and does not wait for the first one's close.
    if (closed_) co_return;
    QPointer<MainAuthController> self(this);
    closed_ = true;
    beginGeneration();
    stopListening();
    if (runtime_) {
        Runtime held = runtime_;
        co_await held->close();
        if (!self) co_return;
    }
    co_await waitForPendingClose();
    if (!self) co_return;
    // Last, so that credential work queued up to this point, such as a kept time, gets its turn
    // before the close counts as complete.
    co_await waitForCredentialWork();
}

QCoro::Task<void> MainAuthController::closeHeldRuntime() {
    // Taken out of runtime_ before the close, so holds() is already false for work that still
    // waits on this runtime, and its results are dropped.
    Runtime held = std::exchange(runtime_, nullptr);
    snapshot_.reset();
    medicalStatus_.reset();
    if (held) co_await held->close();
}

// The turn is taken and given up at once: reaching it means that the earlier holders are done.
// waitForCredentialWork() works the same way.
QCoro::Task<void> MainAuthController::waitForPendingClose() { OwnerQueue::Turn turn = co_await pendingClose_.next(); }

QCoro::Task<void> MainAuthController::waitForCredentialWork() {
    OwnerQueue::Turn turn = co_await credentialQueue_.next();
}

// --- snapshots -----------------------------------------------------------

void MainAuthController::listen(int generation, const Runtime& runtime) {
    stopListening();
    // Weak, because the runtime's own connection keeps this lambda: a shared pointer in it would
    // make the runtime hold itself alive. If the runtime is gone when the queued call runs, lock()
    // gives null and inspect() does nothing.
    std::weak_ptr<MainRuntime> publisher = runtime;
    snapshotSubscription_ = connect(runtime.get(), &MainRuntime::updated, this,
                                    [this, generation, publisher](const MainRuntimeSnapshot& published) {
                                        const Runtime source = publisher.lock();
                                        if (closed_ || generation_ != generation || !holds(source)) return;
                                        snapshot_ = published;
                                        failure_ = published.error;
                                        notify();
                                        // Not from inside the runtime's own publication: a sign-out closes it.
                                        QMetaObject::invokeMethod(
                                            this, [this, publisher] { inspect(publisher.lock()); },
                                            Qt::QueuedConnection);
                                    });
    watchMedical(runtime);
}

void MainAuthController::stopListening() {
    disconnect(medicalSubscription_);
    disconnect(snapshotSubscription_);
}

void MainAuthController::watchMedical(const Runtime& runtime) {
    std::weak_ptr<MainRuntime> watched = runtime;
    // Connected before the first reading, so a change that comes during that reading starts
    // another one.
    medicalSubscription_ = connect(runtime.get(), &MainRuntime::medicalChanged, this, [this, watched] {
        if (const Runtime source = watched.lock()) readMedical(source);
    });
    readMedical(runtime);
}

QCoro::Task<void> MainAuthController::readMedical(Runtime runtime) {
    QPointer<MainAuthController> self(this);
    try {
        QCoro::Task<std::optional<MedicalStatus>> reading = runtime->medicalStatus();
        std::optional<MedicalStatus> status = co_await std::move(reading);
        // A status from a runtime that is no longer held is dropped. When the reading fails, the
        // last known status stays.
        if (!self || closed_ || !holds(runtime)) co_return;
        medicalStatus_ = std::move(status);
        notify();
    } catch (...) {
        logFailure("main_auth_controller", std::current_exception());
    }
}

bool MainAuthController::failureUnanswered() const {
    const std::optional<ProblemDetails> problem = problemOf(failure_);
    return problem && problem->status() == 0;
}

QCoro::Task<void> MainAuthController::downloadMedical() {
    if (!runtime_ || downloadingMedical_ || closed_) co_return;
    QPointer<MainAuthController> self(this);
    const Runtime runtime = runtime_;
    // Has its own flag instead of busy_, so a download can run beside a refresh or a Full Sync.
    downloadingMedical_ = true;
    notify();
    std::exception_ptr failure;
    try {
        QCoro::Task<MedicalRefreshResult> downloading = runtime->refreshMedical();
        co_await std::move(downloading);
        QCoro::Task<void> reading = readMedical(runtime);
        co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    downloadingMedical_ = false;
    notify();
    // Thrown on after the flag is cleared and the change told, so the screens don't stay on
    // downloading. It is the download's failure, since readMedical() logs its own.
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<ProductMedical> MainAuthController::productMedical(std::string productId) {
    if (!runtime_ || closed_) throw StateError("Main is not running");
    // A copy, so the runtime outlives a sign-out that happens during the reading.
    const Runtime runtime = runtime_;
    QCoro::Task<ProductMedical> reading = runtime->productMedical(std::move(productId));
    co_return co_await std::move(reading);
}

void MainAuthController::inspect(const Runtime& runtime) {
    if (!holds(runtime) || closed_) return;
    std::optional<ProblemDetails> problem = problemOf(failure_);
    // signOut() clears the state up to its first wait before this returns, so callers must test
    // holds() again afterwards.
    if (problem && problem->status() == 401) signOut(runtime, std::move(*problem));
}

// --- operations of the open session --------------------------------------

QCoro::Task<void> MainAuthController::refresh() {
    if (!runtime_ || busy_ || closed_) co_return;
    QPointer<MainAuthController> self(this);
    // Takes the present generation and does not raise it: listen() tied the subscription to that
    // number, and a new one would make it ignore further snapshots.
    const int generation = generation_;
    const Runtime runtime = runtime_;
    busy_ = true;
    failure_ = nullptr;
    notify();
    try {
        MainRuntimeSnapshot refreshed = co_await runtime->refresh();
        if (!self) co_return;
        if (current(generation) && holds(runtime)) {
            snapshot_ = refreshed;
            failure_ = refreshed.error;
            if (refreshed.released) co_await finishRelease(runtime);
        }
    } catch (...) {
        if (!self) co_return;
        setFailure(generation, std::current_exception());
    }
    if (!self) co_return;
    endBusy(generation);
    // After endBusy(), which needs the generation that a sign-out from here would raise.
    inspect(runtime);
}

QCoro::Task<bool> MainAuthController::synchronize(FullSyncReason reason) {
    if (!runtime_ || busy_ || closed_) co_return false;
    QPointer<MainAuthController> self(this);
    const int generation = generation_;
    const Runtime runtime = runtime_;
    // A user's Full Sync on a Main whose first setup is not finished completes it.
    if (reason == FullSyncReason::user && snapshot_ && !snapshot_->bootstrapReady && !snapshot_->released) {
        reason = FullSyncReason::bootstrap;
    }
    busy_ = true;
    failure_ = nullptr;
    notify();
    std::optional<std::string> runBefore;
    if (snapshot_ && snapshot_->lastFullSync) runBefore = snapshot_->lastFullSync->context.runId();
    bool succeeded = false;
    try {
        // The request id outlives a failed attempt. If a user sync with id A failed and the
        // "FULL_SYNC" gate remains, the next press sends A again; once the gate is gone, A is
        // erased and a new id made. Without a snapshot nothing shows that it finished, so the id
        // is kept.
        if (snapshot_ && !syncMayBeUnfinished(*snapshot_, reason)) syncRequestIds_.erase(reason);
        auto [known, added] = syncRequestIds_.try_emplace(reason);
        if (added) known->second = newId();
        const std::string requestId = known->second;
        QCoro::Task<MainRuntimeSnapshot> syncing = runtime->synchronize(reason, requestId);
        MainRuntimeSnapshot synced = co_await std::move(syncing);
        if (!self) co_return false;
        if (current(generation) && holds(runtime)) {
            snapshot_ = synced;
            failure_ = synced.error;
            if (synced.released) {
                co_await finishRelease(runtime);
            } else if (!synced.error) {
                // A pass without an error uses up the id, so the next request for this reason
                // begins a run of its own.
                syncRequestIds_.erase(reason);
                const std::optional<FullSyncEntry>& latest = synced.lastFullSync;
                // An old success must not pass for this one. If the last run was r1 before, the
                // request is r2 and the last run is still r1, the result is false. If r1 was
                // itself the id sent again, the run counts and its own outcome decides.
                const bool sameOldRun =
                    latest && latest->context.runId() != requestId && latest->context.runId() == runBefore;
                succeeded = !sameOldRun && lastFullSyncSucceeded(&synced);
            }
        }
    } catch (...) {
        if (!self) co_return false;
        setFailure(generation, std::current_exception());
        succeeded = false;
    }
    if (!self) co_return false;
    endBusy(generation);
    inspect(runtime);
    // Tested after inspect(), which may have signed out and so dropped the runtime and set a
    // failure.
    co_return succeeded && holds(runtime) && !failure_;
}

QCoro::Task<bool> MainAuthController::fullSyncBeforeUpdate(std::chrono::milliseconds wait) {
    QPointer<MainAuthController> self(this);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (busy_ && !closed_ && runtime_) {
        if (std::chrono::steady_clock::now() >= deadline) co_return false;
        // Wakes on a change or after 500 ms, so the deadline is noticed even when nothing is told;
        // the wait can overrun it by about that much.
        co_await qCoro(this, &MainAuthController::changed, std::chrono::milliseconds(500));
        if (!self) co_return false;
    }
    // `wait` limits the time before this sync, not the sync itself. If the loop ended through a
    // close or a lost runtime, synchronize() returns false at once.
    co_return co_await synchronize(FullSyncReason::user);
}

}  // namespace tovera
