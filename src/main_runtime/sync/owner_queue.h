#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroTask>

#include <memory>

namespace tovera {

// The work queue of a command owner: items run one at a time in the order
// they asked for their turn, each after the previous one has ended, whether
// that one succeeded or failed. Application thread only.
class OwnerQueue {
public:
    // Held for the length of one item; ending it (by destruction) lets the next one run.
    class Turn {
    public:
        explicit Turn(std::shared_ptr<QPromise<void>> done) : done_(std::move(done)) {}
        Turn(Turn&&) noexcept = default;
        Turn& operator=(Turn&&) = delete;
        ~Turn();

    private:
        std::shared_ptr<QPromise<void>> done_;
    };

    OwnerQueue();

    // The place in the queue is taken at the call; completes when every earlier item has ended.
    QCoro::Task<Turn> next();

private:
    QFuture<void> tail_;
};

}  // namespace tovera
