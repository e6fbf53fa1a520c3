#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tovera {

// Work that callers join while it runs: the first call starts it, every call
// made before it ends gets that run's result or failure. A QCoro::Task can be
// awaited once, so the result is shared through a future. The slot is cleared
// when the work ends, however it ends, before any caller resumes.
template <typename T>
class JoinedRun {
public:
    using Start = std::function<QCoro::Task<T>()>;

    // Joins the running work, or starts `start` when none runs.
    QCoro::Task<T> join(Start start) {
        if (slot_->has_value()) {
            QFuture<T> running = **slot_;
            co_return co_await std::move(running);
        }
        QPromise<T> promise;
        promise.start();
        // Taken before the work starts: work that ends at once clears the slot.
        QFuture<T> future = promise.future();
        slot_->emplace(future);
        drive(std::move(start), std::move(promise), slot_);
        co_return co_await std::move(future);
    }

    // Waits for the running work, if any, ignoring how it ends.
    QCoro::Task<void> settle() {
        if (!slot_->has_value()) co_return;
        QFuture<T> future = **slot_;
        try {
            co_await std::move(future);
        } catch (...) {
        }
    }

private:
    using Slot = std::optional<QFuture<T>>;

    // Owns the run; the shared slot outlives the owner of this object.
    static QCoro::Task<void> drive(Start start, QPromise<T> promise, std::shared_ptr<Slot> slot) {
        try {
            QCoro::Task<T> work = start();
            // Awaited as a named local: GCC 12 destroys temporaries of a co_await expression twice.
            if constexpr (std::is_void_v<T>) {
                co_await std::move(work);
                slot->reset();
            } else {
                T result = co_await std::move(work);
                slot->reset();
                promise.addResult(std::move(result));
            }
        } catch (...) {
            slot->reset();
            promise.setException(std::current_exception());
        }
        promise.finish();
    }

    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

}  // namespace tovera
