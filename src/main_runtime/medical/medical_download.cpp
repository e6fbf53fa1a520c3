/*
 * Keeps Main's copy of the medical data in step with the versions a source offers. A refresh reads
 * the manifest, compares it with the stored versions and fetches the parts that differ; each one
 * is built on a worker, written to staging in short turns and then swapped in as a whole. A part
 * that fails leaves the others free to go on, and the result lists what was applied, unchanged or
 * failed. Runs work on a shared State rather than on the MedicalDownload object, so they can
 * outlive it, and the closed flag stops them at the next check. The caller asks due() when to
 * refresh again.
 */
#include "main_runtime/medical/medical_download.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <chrono>

#include "main_runtime/medical/medical_staging.h"
#include "main_runtime/medical/medical_store.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/sync/joined_run.h"
#include "platform/clock.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/utc_text.h"

namespace tovera {
namespace {

constexpr std::string_view kLogTag = "medical";
constexpr std::string_view kCleanupTag = "medical_download";
// Up to three manifest rereads, so one part is asked for at most four times in a run.
constexpr int kVersionRereads = 3;
// Ten staged inserts take three turns, of 4, 4 and 2. A larger number makes each turn hold the
// storage longer.
constexpr std::size_t kInsertsPerTurn = 4;

enum class PartOutcome { applied, unchanged, unavailable };

// The status of a problem; none for any other failure.
std::optional<int> problemStatus(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ProblemFailure& failure) {
        return failure.problem().status();
    } catch (...) {
        return std::nullopt;
    }
}

// Turns a failure into the short text used in the refresh note: status and code for a problem, the
// stored reason for a kept part, a summary for the rest.
std::string reasonOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ProblemFailure& failure) {
        return std::to_string(failure.problem().status()) + " " + failure.problem().code().value_or("");
    } catch (const MedicalPartKept& kept) {
        return kept.reason();
    } catch (...) {
        return failureSummary(error);
    }
}

// Manifest entries outside kMedicalParts are skipped by attempt, so a source may offer parts this
// app has no tables for.
bool isSeven(const std::string& part) {
    return std::find(std::begin(kMedicalParts), std::end(kMedicalParts), part) != std::end(kMedicalParts);
}

}  // namespace

// A failure before the parts were reached asks for a retry, unless the status is 401 or 403, where
// asking again soon would not help. A failed part does so only for status 0 or 500 and above; a
// kept part or a malformed one waits for the ordinary interval.
bool MedicalRefreshResult::needsRetry() const {
    if (failure) {
        const std::optional<int> status = problemStatus(failure);
        return !status || (*status != 401 && *status != 403);
    }
    return std::any_of(failed.begin(), failed.end(), [](const auto& entry) {
        const std::optional<int> status = problemStatus(entry.second);
        return status && (*status == 0 || *status >= 500);
    });
}

// Held by shared_ptr, with a copy in each running coroutine, so these fields stay valid after
// MedicalDownload is destroyed. storage and clock are plain references and must outlive every run.
struct MedicalDownload::State {
    MainStorage& storage;
    MedicalSource source;
    const Clock& clock;
    bool closed = false;
    bool running = false;
    std::optional<UtcDateTime> lastStart;
    std::optional<MedicalRefreshResult> last;
    JoinedRun<MedicalRefreshResult> run;

    void requireOpen() const {
        if (closed) throw StateError("Medical data download closed");
    }

    // The closed check comes before each job, so closing takes effect between turns and does not
    // interrupt a job already handed to the storage.
    template <typename Job>
    QCoro::Task<std::invoke_result_t<Job&, StorageTransaction&>> turn(Job job) {
        requireOpen();
        auto work = storage.serialized(std::move(job));
        co_return co_await std::move(work);
    }

    // Deletes in batches, one turn each, until a batch comes back short: with a batch of 500, 1200
    // rows take turns of 500, 500 and 200. The batch must be above zero, or the loop would not
    // end.
    QCoro::Task<void> clearStaging(std::vector<MedicalTable> tables, std::int64_t batch) {
        for (const MedicalTable& table : tables) {
            for (;;) {
                auto clear = [name = table.name, batch](StorageTransaction& transaction) {
                    return clearStagingBatch(transaction.connection(), name, batch);
                };
                auto clearing = turn(std::move(clear));
                const std::int64_t deleted = co_await std::move(clearing);
                if (deleted < batch) break;
            }
        }
    }

    // Cleanup failures are logged and not passed on, so they cannot turn an applied part into a
    // failed one. Rows left behind are cleared by a later run.
    QCoro::Task<void> clearAfter(std::vector<MedicalTable> tables, std::int64_t batch) {
        try {
            QCoro::Task<void> clearing = clearStaging(std::move(tables), batch);
            co_await std::move(clearing);
        } catch (...) {
            logFailure(kCleanupTag, std::current_exception());
        }
    }

    // Live data changes only in the swap turn, so a failure or a close before it leaves the
    // previous version in use. The swap takes the whole part in one job, so its tables change
    // together.
    QCoro::Task<void> apply(MedicalPartRows rows) {
        requireOpen();
        // Building a large part's inserts takes longer than the event loop may
        // wait, so it runs on a worker, where the decoded rows are also freed.
        // A failure travels as it is: a future would wrap it.
        struct Staged {
            std::shared_ptr<const StagedPart> part;
            std::exception_ptr failure;
        };
        QFuture<Staged> staging = QtConcurrent::run([rows = std::move(rows)] {
            try {
                return Staged{std::make_shared<const StagedPart>(stagePart(rows)), nullptr};
            } catch (...) {
                return Staged{nullptr, std::current_exception()};
            }
        });
        const Staged built = co_await staging;
        if (built.failure) std::rethrow_exception(built.failure);
        const std::shared_ptr<const StagedPart> staged = built.part;
        std::exception_ptr failure;
        try {
            // An earlier run may have stopped halfway, and its leftover rows would otherwise be
            // swapped in with the new ones.
            QCoro::Task<void> clearing = clearStaging(staged->tables, staged->clearingBatch);
            co_await std::move(clearing);
            for (std::size_t from = 0; from < staged->inserts.size(); from += kInsertsPerTurn) {
                // The lambda holds its own reference to the staged part, which keeps the inserts
                // alive for as long as the job exists.
                auto insert = [staged, from](StorageTransaction& transaction) {
                    const std::size_t to = std::min(staged->inserts.size(), from + kInsertsPerTurn);
                    for (std::size_t at = from; at < to; ++at) runStagedInsert(transaction.connection(), staged->inserts[at]);
                };
                auto inserting = turn(std::move(insert));
                co_await std::move(inserting);
            }
            auto swap = [staged, at = utcIsoText(clock.now())](StorageTransaction& transaction) {
                swapStagedPart(transaction.connection(), *staged, at);
            };
            auto swapping = turn(std::move(swap));
            co_await std::move(swapping);
        } catch (...) {
            // co_await is not allowed inside a catch block, so the failure is stored, the cleanup
            // awaited, and the failure thrown again afterwards.
            failure = std::current_exception();
        }
        // What staging holds now, the new rows or the previous live ones, is not needed.
        QCoro::Task<void> cleanup = clearAfter(staged->tables, staged->clearingBatch);
        co_await std::move(cleanup);
        if (failure) std::rethrow_exception(failure);
    }

    // Fetches one part and applies it. held is the stored version, if there is one, and goes to
    // the source so that it can answer "not modified". When the offered version has moved on, the
    // manifest is read again and the part is asked for under its new version.
    QCoro::Task<PartOutcome> partStep(std::string part, std::string version, std::optional<std::string> held) {
        for (int rereads = 0;; ++rereads) {
            auto asking = source.part(part, version, held);
            MedicalPartReply reply = co_await std::move(asking);
            if (auto* rows = std::get_if<MedicalPartRows>(&reply)) {
                // Checked before anything is staged, so rows of another part or version cannot be
                // stored under this one.
                if (rows->part != part || rows->version != version) {
                    throw FormatException("Medical data part is not the part and version asked for");
                }
                // Read now, because rows is moved into apply on the next line.
                const std::int64_t skipped = rows->skippedRows;
                QCoro::Task<void> applying = apply(std::move(*rows));
                co_await std::move(applying);
                if (skipped > 0) {
                    logNote(kLogTag, "Medical data part " + part + ": " + std::to_string(skipped) +
                                         " rows this app does not know were left out");
                }
                co_return PartOutcome::applied;
            }
            if (std::holds_alternative<MedicalPartNotModified>(reply)) co_return PartOutcome::unchanged;
            if (std::holds_alternative<MedicalPartMissing>(reply)) throw MedicalPartKept("NOT_FOUND");
            if (std::holds_alternative<MedicalDataUnavailable>(reply)) co_return PartOutcome::unavailable;
            // The reply left at this point means the version asked for is no longer current. The
            // limit stops a source that keeps changing from holding the run forever.
            if (rereads == kVersionRereads) throw MedicalPartKept("SNAPSHOT_VERSION_CHANGED");
            auto rereading = source.manifest();
            const std::optional<MedicalManifest> manifest = co_await std::move(rereading);
            if (!manifest) co_return PartOutcome::unavailable;
            const auto& parts = manifest->parts();
            const auto offered = std::find_if(parts.begin(), parts.end(),
                                              [&](const MedicalManifestPart& entry) { return entry.part() == part; });
            if (offered == parts.end()) throw MedicalPartKept("NOT_FOUND");
            // The reread manifest may have gone back to the version already stored, and then there
            // is nothing to fetch.
            if (held && offered->version() == *held) co_return PartOutcome::unchanged;
            version = offered->version();
        }
    }

    // Failures are returned inside the result. Those from the manifest or the stored versions end
    // the attempt, while those from a single part are listed under failed and the loop goes on.
    QCoro::Task<MedicalRefreshResult> attempt() {
        std::optional<MedicalManifest> manifest;
        std::map<std::string, std::string> versions;
        try {
            auto reading = source.manifest();
            manifest = co_await std::move(reading);
            auto readVersions = [](StorageTransaction& transaction) { return MedicalStore(transaction).partVersions(); };
            auto readingVersions = storage.read(std::move(readVersions));
            versions = co_await std::move(readingVersions);
        } catch (...) {
            co_return MedicalRefreshResult{.failure = std::current_exception()};
        }
        MedicalRefreshResult result;
        // No manifest is not a failure: the result stays empty, needsRetry is false, and the next
        // refresh falls due after the long interval.
        if (!manifest) co_return result;
        for (const MedicalManifestPart& offered : manifest->parts()) {
            if (closed) break;
            if (!isSeven(offered.part())) continue;
            const auto held = versions.find(offered.part());
            if (held != versions.end() && held->second == offered.version()) {
                // A stop between a swap and its cleanup leaves the previous rows in staging.
                const std::vector<MedicalTable>& tables = medicalTablesOf(offered.part());
                QCoro::Task<void> cleanup = clearAfter(tables, clearingBatchOf(tables));
                co_await std::move(cleanup);
                result.unchanged.push_back(offered.part());
                continue;
            }
            try {
                QCoro::Task<PartOutcome> step =
                    partStep(offered.part(), offered.version(),
                             held == versions.end() ? std::nullopt : std::optional<std::string>(held->second));
                const PartOutcome outcome = co_await std::move(step);
                // If the data becomes unavailable, the remaining parts are not asked for, but the
                // parts already applied stay in the result.
                if (outcome == PartOutcome::unavailable) break;
                (outcome == PartOutcome::applied ? result.applied : result.unchanged).push_back(offered.part());
            } catch (...) {
                result.failed.emplace_back(offered.part(), std::current_exception());
            }
        }
        co_return result;
    }
};

MedicalDownload::MedicalDownload(MainStorage& storage, MedicalSource source, const Clock& clock, QObject* parent)
    : QObject(parent), state_(std::make_shared<State>(State{storage, std::move(source), clock})) {}

// A run still under way keeps its State and sees the flag at its next check.
MedicalDownload::~MedicalDownload() { state_->closed = true; }

// The start function captures the state and a QPointer instead of this, since the run may end
// after the object is gone. After closing, the result is empty and carries no failure.
QCoro::Task<MedicalRefreshResult> MedicalDownload::refresh() {
    if (state_->closed) co_return MedicalRefreshResult{};
    std::shared_ptr<State> state = state_;
    QPointer<MedicalDownload> self(this);
    JoinedRun<MedicalRefreshResult>::Start start = [state, self] { return runOnce(state, self); };
    QCoro::Task<MedicalRefreshResult> joined = state->run.join(std::move(start));
    co_return co_await std::move(joined);
}

// Waits for the present run first, so the refresh that follows reads a manifest no older than this
// call. The object may be destroyed during the wait, so self is tested before it is used.
QCoro::Task<MedicalRefreshResult> MedicalDownload::refreshAfterCurrent() {
    std::shared_ptr<State> state = state_;
    QPointer<MedicalDownload> self(this);
    QCoro::Task<void> settling = state->run.settle();
    co_await std::move(settling);
    if (!self) co_return MedicalRefreshResult{};
    QCoro::Task<MedicalRefreshResult> next = self->refresh();
    co_return co_await std::move(next);
}

QCoro::Task<MedicalRefreshResult> MedicalDownload::runOnce(std::shared_ptr<State> state, QPointer<MedicalDownload> self) {
    state->running = true;
    // Set at the start, so the intervals in due() count from when a run began, not from when it
    // ended.
    state->lastStart = state->clock.now();
    QCoro::Task<MedicalRefreshResult> attempting = state->attempt();
    MedicalRefreshResult result = co_await std::move(attempting);
    state->running = false;
    state->last = result;
    if (result.failure || !result.failed.empty()) {
        std::string note = "Medical data refresh kept Main's copy: ";
        if (result.failure) note += "manifest " + reasonOf(result.failure) + "; ";
        for (std::size_t at = 0; at < result.failed.size(); ++at) {
            note += (at == 0 ? "" : ", ") + result.failed[at].first + " " + reasonOf(result.failed[at].second);
        }
        logNote(kLogTag, note);
    }
    // Emitted after running and last are updated, so a slot that calls due() sees the finished
    // run. Nothing is emitted when no part was applied, after closing, or once the object is gone.
    if (!result.applied.empty() && !state->closed && self) emit self->changed();
    co_return result;
}

void MedicalDownload::close() { state_->closed = true; }

// The local copy of the state keeps the run being waited for valid even if the object is destroyed
// meanwhile.
QCoro::Task<void> MedicalDownload::settle() {
    std::shared_ptr<State> state = state_;
    QCoro::Task<void> settling = state->run.settle();
    co_await std::move(settling);
}

// A run begun at 10:00 that failed with status 503 is due again from 10:02, while one that
// succeeded or met a 403 is due from 16:00. Before the first run the answer is yes at once.
bool MedicalDownload::due() const {
    using namespace std::chrono_literals;
    const State& state = *state_;
    if (state.closed || state.running) return false;
    if (!state.lastStart) return true;
    const auto since = state.clock.now() - *state.lastStart;
    if (since >= 6h) return true;
    return since >= 2min && (!state.last || state.last->needsRetry());
}

}  // namespace tovera
