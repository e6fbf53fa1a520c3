// The count and starting-stock operations of the Main session controller.
#include <QPointer>

#include <utility>

#include "features/main/auth_failure.h"
#include "features/main/main_auth_controller.h"
#include "features/main/starting_stock_failures.h"
#include "main_runtime/counts/count_editor.h"
#include "main_runtime/runtime/main_counts.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/sync/main_sync_controls.h"
#include "main_runtime/write/business_day.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/business_days.h"
#include "protocol/core/new_id.h"
#include "protocol/counts/count_initialization_import.h"

namespace tovera {
namespace {

// recordCountLine compares this text with what() of a StateError, so it must stay equal, character
// for character, to the message raised when the editor holds no edit for an entry.
constexpr char kNoRetainedEdit[] = "No retained Count edit";

// The failures the Main's words know as they are; any other failure of a
// starting-stock step is worded as that step not finishing.
bool wordedAsItIs(const std::exception_ptr& failure) {
    // An exception_ptr does not tell its type, so the failure is thrown again and sorted by the
    // catch clauses. It must not be null, since rethrowing a null pointer is undefined; both
    // callers pass a caught exception or a failure_ they have just tested.
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure&) {
    } catch (const TransitionUnfinished&) {
    } catch (const BranchBusinessBlocked&) {
    } catch (const FirstCountAwaitsOwner&) {
    } catch (const DayCountRequired&) {
    } catch (const DaySettlementPending&) {
    } catch (const AuthFailure&) {
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace

// Runs one step under the shared busy flag and stores its outcome. A press while another action
// runs, without a runtime or after closing, does nothing. The step is taken by value, so the
// captures of a coroutine lambda live in this frame until the step has finished. No exception from
// the step reaches the caller; it ends in failure_.
QCoro::Task<void> MainAuthController::countAction(CountStep step) {
    if (!runtime_ || busy_ || closed_) co_return;
    QPointer<MainAuthController> self(this);
    // Remembered before the first suspension: while the step runs the session may move to another
    // generation or runtime, and an outcome of the old one must not overwrite the new one's
    // snapshot_ or failure_.
    const int generation = generation_;
    const Runtime runtime = runtime_;
    busy_ = true;
    failure_ = nullptr;
    notify();
    try {
        QCoro::Task<MainRuntimeSnapshot> stepping = step(runtime, generation);
        MainRuntimeSnapshot stepped = co_await std::move(stepping);
        if (!self || closed_) co_return;
        if (generation_ == generation && holds(runtime)) {
            snapshot_ = std::move(stepped);
            // A step can return normally and still carry an error in its snapshot, so both ways of
            // failing end in failure_. A snapshot without an error leaves it empty.
            failure_ = snapshot_->error;
        }
    } catch (...) {
        if (!self || closed_) co_return;
        if (generation_ == generation && holds(runtime)) failure_ = std::current_exception();
    }
    // Once the generation has moved, busy_ may belong to an action begun since, so this one leaves
    // it as it is and notifies nobody.
    if (generation_ != generation) co_return;
    busy_ = false;
    notify();
}

QCoro::Task<void> MainAuthController::beginCount(std::string countType) {
    QCoro::Task<void> action = countAction([this, countType](Runtime runtime, int) -> QCoro::Task<MainRuntimeSnapshot> {
        QPointer<MainAuthController> self(this);
        // try_emplace adds an entry only when none is held. A first press makes a new identifier;
        // a press after a failure finds the old one and sends it again. A thrown failure skips the
        // erase below just as a returned error does, so the identifier survives both.
        auto [known, added] = syncRequestIds_.try_emplace(FullSyncReason::count);
        if (added) known->second = newId();
        QCoro::Task<MainRuntimeSnapshot> syncing =
            runtime->synchronize(FullSyncReason::count, known->second, countType);
        MainRuntimeSnapshot synced = co_await std::move(syncing);
        // Kept after a failure, so pressing again repeats the same request.
        if (self && !synced.error) syncRequestIds_.erase(FullSyncReason::count);
        co_return synced;
    });
    co_await std::move(action);
}

QCoro::Task<void> MainAuthController::readCount() {
    QCoro::Task<void> action = countAction([](Runtime runtime, int) { return runtime->readCount(); });
    co_await std::move(action);
}

QCoro::Task<void> MainAuthController::refreshHeldCountProof() {
    QCoro::Task<void> action = countAction([](Runtime runtime, int) { return runtime->refreshHeldControl(); });
    co_await std::move(action);
}

// Copies the editor's state for one entry into countEditStates_. The entry's id is taken by value
// because it is used again after the suspension. The state is dropped when the controller was
// closed or moved to another generation or runtime meanwhile, and a StateError from the editor
// passes to the caller.
QCoro::Task<void> MainAuthController::keepEditState(Runtime runtime, int generation, std::string entryId) {
    QPointer<MainAuthController> self(this);
    QCoro::Task<std::string> reading = runtime->services().counts().editor().state(entryId);
    std::string state = co_await std::move(reading);
    if (self && !closed_ && generation_ == generation && holds(runtime)) countEditStates_[entryId] = std::move(state);
}

QCoro::Task<void> MainAuthController::recordCountLine(CountEntryRequest request) {
    // The request is captured by value, as it is read again for its entry id after the recording
    // has suspended. The returned snapshot carries the outcome of the recording itself, while the
    // entry's edit state is read in a second call.
    QCoro::Task<void> action =
        countAction([this, request](Runtime runtime, int generation) -> QCoro::Task<MainRuntimeSnapshot> {
            QPointer<MainAuthController> self(this);
            QCoro::Task<MainRuntimeSnapshot> recording = runtime->recordCount(request);
            MainRuntimeSnapshot recorded = co_await std::move(recording);
            if (!self) co_return recorded;
            try {
                QCoro::Task<void> keeping = keepEditState(runtime, generation, request.entryId());
                co_await std::move(keeping);
            } catch (const StateError& error) {
                // A line refused before it was kept has no state to show.
                if (std::string(error.what()) != kNoRetainedEdit) throw;
            }
            co_return recorded;
        });
    co_await std::move(action);
}

QCoro::Task<void> MainAuthController::recoverCountEdits() {
    QCoro::Task<void> action =
        countAction([this](Runtime runtime, int generation) -> QCoro::Task<MainRuntimeSnapshot> {
            QPointer<MainAuthController> self(this);
            QCoro::Task<MainRuntimeSnapshot> recovering = runtime->recoverCountEdits();
            MainRuntimeSnapshot recovered = co_await std::move(recovering);
            if (!self) co_return recovered;
            // The ids are copied out first, because keepEditState suspends and writes to
            // countEditStates_, so the map must not be walked while its entries are refreshed.
            std::vector<std::string> entries;
            for (const auto& [entryId, state] : countEditStates_) entries.push_back(entryId);
            for (const std::string& entryId : entries) {
                if (!self) break;
                QCoro::Task<void> keeping = keepEditState(runtime, generation, entryId);
                co_await std::move(keeping);
            }
            co_return recovered;
        });
    co_await std::move(action);
}

// Gives the identifier under which a Count is sealed, one per Count id. Pressing again reuses it,
// so a repeated seal is the same request, unless the editor reports it as REJECTED. For example, a
// Count first given A keeps A through a failed press; once A is REJECTED, B is made, remembered
// and returned.
QCoro::Task<std::string> MainAuthController::sealRequestId(Runtime runtime, std::string countId) {
    QPointer<MainAuthController> self(this);
    auto [known, added] = sealRequestIds_.try_emplace(countId);
    if (added) known->second = newId();
    // A copy, since the map entry may be gone or changed once the read below has suspended.
    const std::string kept = known->second;
    try {
        QCoro::Task<std::string> reading = runtime->services().counts().editor().state(kept);
        const std::string state = co_await std::move(reading);
        if (state == "REJECTED") {
            const std::string renewed = newId();
            if (self) sealRequestIds_[countId] = renewed;
            co_return renewed;
        }
    } catch (const StateError&) {
        // Never sent yet: the identifier stands.
    }
    co_return kept;
}

QCoro::Task<void> MainAuthController::sealCount() {
    // Rows entered but not imported would be left out of the sealed Count, so sealing stops here
    // and tells how many there are. It never becomes busy on this path, hence its own notify.
    if (!startingStockRows_.empty()) {
        failure_ = std::make_exception_ptr(StartingStockNotImported(startingStockRows_.size()));
        notify();
        co_return;
    }
    QCoro::Task<void> action = countAction([this](Runtime runtime, int) -> QCoro::Task<MainRuntimeSnapshot> {
        QPointer<MainAuthController> self(this);
        if (!snapshot_ || !snapshot_->count) throw StateError("No active Count");
        QCoro::Task<std::string> identifying = sealRequestId(runtime, snapshot_->count->id());
        const std::string requestId = co_await std::move(identifying);
        if (!self) throw StateError("Main is not running");
        QCoro::Task<MainRuntimeSnapshot> sealing = runtime->sealCount(requestId);
        co_return co_await std::move(sealing);
    });
    co_await std::move(action);
}

// Reads the last failure as reasons a Count cannot start, for this terminal's pharmacy, branch and
// id. Gives nothing without a login or a failure, or when what was thrown is not a std::exception.
std::optional<CountStartBlockers> MainAuthController::countStartBlockers() const {
    if (!loginResponse_ || !failure_) return std::nullopt;
    const MainTerminal& terminal = loginResponse_->terminal();
    const MainStoreScope scope(terminal.pharmacyId(), terminal.branchId(), terminal.id());
    try {
        std::rethrow_exception(failure_);
    } catch (const std::exception& error) {
        return CountStartBlockers::fromProblem(error, scope);
    } catch (...) {
        return std::nullopt;
    }
}

// --- starting stock ------------------------------------------------------

std::optional<std::string> MainAuthController::catalogueVersion() const {
    if (!snapshot_) return std::nullopt;
    // The two parts are joined by a bar so that a change of either is seen. Checkpoint c1 at
    // revision 7 gives "c1|7"; without a checkpoint it is "|7".
    return snapshot_->checkpointId.value_or("") + "|" + snapshot_->appliedRevision;
}

// Reloads a catalogue that was loaded before, once the snapshot's version differs from the one it
// was loaded at. It never starts the first load. The queued flag folds several calls in one turn
// of the event loop into a single reload.
void MainAuthController::followCatalogueVersion() {
    if (!startingStockCatalogue_ || loadingCatalogue_ || catalogueReloadQueued_) return;
    if (catalogueVersion() == catalogueVersionLoaded_) return;
    catalogueReloadQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            catalogueReloadQueued_ = false;
            loadStartingStock();
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> MainAuthController::loadStartingStock() {
    if (!runtime_ || closed_ || loadingCatalogue_) co_return;
    QPointer<MainAuthController> self(this);
    const Runtime runtime = runtime_;
    loadingCatalogue_ = true;
    // Read before the load, not after. If loading starts at "c1|7" and the snapshot moves to
    // "c1|8" meanwhile, the catalogue is marked "c1|7", so followCatalogueVersion sees the
    // difference and loads again.
    const std::optional<std::string> version = catalogueVersion();
    try {
        QCoro::Task<StartingStockCatalogue> loading = runtime->startingStockCatalogue();
        StartingStockCatalogue loaded = co_await std::move(loading);
        if (!self) co_return;
        // Cleared even when the runtime was replaced and the result is dropped; otherwise no later
        // load could start.
        loadingCatalogue_ = false;
        if (holds(runtime)) {
            startingStockCatalogue_ = std::move(loaded);
            catalogueVersionLoaded_ = version;
            notify();
        }
    } catch (...) {
        if (!self) co_return;
        loadingCatalogue_ = false;
        if (holds(runtime)) {
            failure_ = std::current_exception();
            notify();
        }
    }
}

void MainAuthController::setStartingStockRows(std::vector<StartingStockInput> rows) {
    startingStockRows_ = std::move(rows);
    notify();
}

void MainAuthController::clearStartingStockPreview() {
    // With nothing to clear there is no notify, so listeners are not redrawn for nothing.
    if (!startingStockPreview_ && startingStockProblems_.empty()) return;
    startingStockPreview_.reset();
    startingStockSource_.reset();
    startingStockProblems_.clear();
    notify();
}

// Turns typed rows into a preview the pharmacist can import: rows are resolved against a freshly
// read catalogue, compared with what was imported before, made into a source and previewed by the
// runtime. Problems of single rows go to startingStockProblems_, other failures to failure_. The
// old preview is dropped first, so a failed attempt leaves nothing to import.
QCoro::Task<void> MainAuthController::previewStartingStock(std::vector<StartingStockInput> rows) {
    if (!runtime_ || busy_ || closed_) co_return;
    QPointer<MainAuthController> self(this);
    const int generation = generation_;
    const Runtime runtime = runtime_;
    busy_ = true;
    failure_ = nullptr;
    startingStockProblems_.clear();
    startingStockPreview_.reset();
    startingStockSource_.reset();
    notify();
    // The Count as it stood at the press. Its id and row version are stored with the preview, and
    // importPreview refuses when either has moved since.
    const std::optional<StockCountReadback> count = snapshot_ ? snapshot_->count : std::nullopt;
    // Tests self first, because the other checks read members of a controller that may be gone
    // after a suspension.
    const auto kept = [&] { return self && current(generation) && holds(runtime); };
    try {
        QCoro::Task<StartingStockCatalogue> loading = runtime->startingStockCatalogue();
        StartingStockCatalogue catalogue = co_await std::move(loading);
        if (!self) co_return;
        if (holds(runtime)) startingStockCatalogue_ = catalogue;
        const std::vector<Json> resolved = resolveStartingStock(rows, catalogue, [] { return newId(); });
        QCoro::Task<std::vector<std::vector<Json>>> reading = runtime->importedStartingStock();
        const std::vector<std::vector<Json>> imported = co_await std::move(reading);
        const std::vector<int> repeated = alreadyImported(resolved, imported, catalogue);
        if (!repeated.empty()) {
            std::vector<StartingStockProblem> problems;
            // Repeated rows are thrown as row problems, one for each row, so they take the same
            // path as those found while resolving and the runtime is not asked for a preview.
            for (const int row : repeated) problems.emplace_back(row, "rows", "ALREADY_IMPORTED");
            throw StartingStockException(std::move(problems));
        }
        const CountInitializationSource source = CountInitializationSource::manual(resolved);
        QCoro::Task<CountInitializationPreview> previewing = runtime->previewInitialization(source);
        CountInitializationPreview preview = co_await std::move(previewing);
        if (kept()) {
            startingStockSource_ = source;
            startingStockPreview_ = std::move(preview);
            previewCountId_ = count ? std::optional(count->id()) : std::nullopt;
            previewRowVersion_ = count ? std::optional(count->rowVersion().toWire()) : std::nullopt;
        }
    } catch (const StartingStockException& problems) {
        if (kept()) startingStockProblems_ = problems.problems();
    } catch (...) {
        if (kept()) {
            failure_ = wordedAsItIs(std::current_exception())
                           ? std::current_exception()
                           : std::make_exception_ptr(StartingStockStepFailed(StartingStockStepFailed::Step::preview));
        }
    }
    if (self) endBusy(generation);
}

QCoro::Task<void> MainAuthController::importPreview(std::string importId) {
    if (!runtime_ || busy_ || closed_) co_return;
    if (!startingStockSource_ || !startingStockPreview_ || !snapshot_ || !snapshot_->count) co_return;
    const StockCountReadback& count = *snapshot_->count;
    // A preview holds only for the Count it was made against. If it was made at row version 3 and
    // a recorded line has moved the Count to 4, the import is refused and the rows must be
    // previewed again.
    if (count.id() != previewCountId_ || count.rowVersion().toWire() != previewRowVersion_) {
        failure_ = std::make_exception_ptr(StateError("Count changed after preview; preview the source again"));
        notify();
        co_return;
    }
    QPointer<MainAuthController> self(this);
    const CountInitializationSource source = *startingStockSource_;
    // Built before the action starts, because count refers into snapshot_, which countAction
    // replaces.
    const CountInitializationImport initialization(importId, count.rowVersion().toWire(), source);
    QCoro::Task<void> action = countAction([initialization](Runtime runtime, int) {
        return runtime->importInitialization(initialization);
    });
    co_await std::move(action);
    if (!self || closed_) co_return;
    // countAction returns normally in either case, so failure_ is the only sign of how the import
    // went.
    if (failure_) {
        if (!wordedAsItIs(failure_)) {
            failure_ = std::make_exception_ptr(StartingStockStepFailed(StartingStockStepFailed::Step::import));
        }
        notify();
        co_return;
    }
    // The entry is emptied only if the source held now is still the one imported, compared by
    // content hash, so a preview made meanwhile is kept. The row number is taken before the rows
    // are cleared.
    if (startingStockSource_ && startingStockSource_->contentHash() == source.contentHash()) {
        importedRowCount_ = startingStockRows_.size();
        startingStockRows_.clear();
        startingStockPreview_.reset();
        startingStockSource_.reset();
        notify();
    }
}

}  // namespace tovera
