#include "main_runtime/sync/routine_uploader.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/failures.h"
#include "transport/main_cloud_client.h"

namespace tovera {
namespace {

// Envelopes read ahead at a time: one read holds the worker, so it stays short.
constexpr int kReadAhead = 100;

// Stores a drain's answers as they come: one save in flight, and the answers
// that arrive meanwhile go together in the next one. A failed save ends the
// drain as unknown at the answer that failed, after the answers before it.
class AnswerQueue {
public:
    explicit AnswerQueue(SyncStore store) : store_(store) {}

    // Queues the answer and starts a save unless one is in flight; the ending
    // of the drain when a save that ended failed.
    QCoro::Task<std::optional<UploadProgress>> add(AnsweredUpload answer) {
        waiting_.push_back(std::move(answer));
        if (saving_ && !saving_->isReady()) co_return std::nullopt;
        QCoro::Task<std::optional<UploadProgress>> settling = settle();
        std::optional<UploadProgress> failed = co_await std::move(settling);
        if (!failed) start();
        co_return failed;
    }

    // Stores every queued answer; the ending of the drain when that failed.
    QCoro::Task<std::optional<UploadProgress>> flush() {
        QCoro::Task<std::optional<UploadProgress>> settling = settle();
        std::optional<UploadProgress> failed = co_await std::move(settling);
        if (failed || waiting_.empty()) co_return failed;
        start();
        QCoro::Task<std::optional<UploadProgress>> last = settle();
        co_return co_await std::move(last);
    }

    // The drain ends as `progress` once every queued answer is stored.
    QCoro::Task<UploadProgress> settledWith(UploadProgress progress) {
        QCoro::Task<std::optional<UploadProgress>> flushing = flush();
        std::optional<UploadProgress> failed = co_await std::move(flushing);
        co_return failed ? *failed : progress;
    }

private:
    void start() {
        saved_.clear();
        for (const AnsweredUpload& answer : waiting_) saved_.push_back(answer.envelope.id());
        saving_.emplace(store_.saveReceipts(std::exchange(waiting_, {})));
    }

    QCoro::Task<std::optional<UploadProgress>> settle() {
        if (!saving_) co_return std::nullopt;
        QCoro::Task<StoredAnswers> saving = std::move(*saving_);
        saving_.reset();
        StoredAnswers outcome;
        try {
            outcome = co_await std::move(saving);
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        if (!outcome.failure) {
            stored_ += static_cast<int>(outcome.stored);
            co_return std::nullopt;
        }
        // Every answer queued before a failing one was APPLIED: a drain ends at any other.
        co_return UploadProgress{.state = UploadState::unknown, .uploaded = stored_ + static_cast<int>(outcome.stored),
                                 .operationId = saved_.at(outcome.stored), .problem = outcome.failure};
    }

    SyncStore store_;
    std::vector<AnsweredUpload> waiting_;
    // The operation ids of the save in flight, in turn.
    std::vector<std::string> saved_;
    std::optional<QCoro::Task<StoredAnswers>> saving_;
    int stored_ = 0;
};

}  // namespace

RoutineUploader::Upload RoutineUploader::uploadWith(MainCloudClient& client, MainLoginResponse login) {
    return [&client, login](OperationEnvelope envelope) { return client.upload(std::move(envelope), login); };
}

QCoro::Task<UploadProgress> RoutineUploader::drain(int limit) {
    if (limit < 1 || limit > 1000) throw ArgumentError("limit must lie in 1..1000");
    // The run works on copies, so it never reaches back into this object.
    JoinedRun<UploadProgress>::Start start = [store = store_, upload = upload_, limit] {
        return run(store, upload, limit);
    };
    QCoro::Task<UploadProgress> joined = running_.join(std::move(start));
    co_return co_await std::move(joined);
}

QCoro::Task<UploadProgress> RoutineUploader::run(SyncStore store, Upload upload, int limit) {
    int uploaded = 0;
    // An UNSUPPORTED_OPERATION rejection is sent again once per drain.
    std::set<std::string> resent;
    AnswerQueue answers(store);
    std::deque<PendingUpload> upcoming;
    while (uploaded < limit) {
        if (upcoming.empty()) {
            // What is queued is stored before the outbox is read again, so the read sees it.
            QCoro::Task<std::optional<UploadProgress>> flushing = answers.flush();
            if (std::optional<UploadProgress> failed = co_await std::move(flushing)) co_return *failed;
            QCoro::Task<std::vector<PendingUpload>> reading = store.upcoming(std::min(limit - uploaded, kReadAhead));
            std::vector<PendingUpload> read = co_await std::move(reading);
            if (read.empty()) co_return UploadProgress{.state = UploadState::empty, .uploaded = uploaded};
            upcoming.assign(std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
        }
        PendingUpload head = std::move(upcoming.front());
        upcoming.pop_front();
        const std::string operationId = head.envelope.id();
        if (head.receipt && head.receipt->status() == "REJECTED") {
            if (!SyncStore::unsupported(head.receipt) || !resent.insert(operationId).second) {
                QCoro::Task<UploadProgress> ending = answers.settledWith(
                    {.state = UploadState::rejected, .uploaded = uploaded, .operationId = operationId,
                     .errorCode = head.receipt->errorCode()});
                co_return co_await std::move(ending);
            }
        }
        std::optional<AnsweredUpload> answer;
        std::exception_ptr problem;
        try {
            QCoro::Task<BundleReceipt> sending = upload(head.envelope);
            const BundleReceipt receipt = co_await std::move(sending);
            answer = SyncStore::answered(std::move(head.envelope), receipt);
        } catch (...) {
            problem = std::current_exception();
        }
        if (problem) {
            QCoro::Task<UploadProgress> ending = answers.settledWith(
                {.state = UploadState::unknown, .uploaded = uploaded, .operationId = operationId, .problem = problem});
            co_return co_await std::move(ending);
        }
        const bool applied = answer->receipt.isApplied();
        const bool rejected = answer->receipt.status() == "REJECTED";
        const std::optional<std::string> errorCode = answer->receipt.errorCode();
        QCoro::Task<std::optional<UploadProgress>> adding = answers.add(std::move(*answer));
        if (std::optional<UploadProgress> failed = co_await std::move(adding)) co_return *failed;
        if (!applied) {
            const UploadState state = rejected ? UploadState::rejected : UploadState::awaitingResolution;
            QCoro::Task<UploadProgress> ending = answers.settledWith(
                {.state = state, .uploaded = uploaded, .operationId = operationId, .errorCode = errorCode});
            co_return co_await std::move(ending);
        }
        ++uploaded;
    }
    QCoro::Task<UploadProgress> ending = answers.settledWith({.state = UploadState::bounded, .uploaded = uploaded});
    co_return co_await std::move(ending);
}

}  // namespace tovera
