#include "main_runtime/sync/owner_queue.h"

#include <QCoro/QCoroFuture>

#include <utility>

namespace tovera {

OwnerQueue::Turn::~Turn() {
    if (done_) done_->finish();
}

OwnerQueue::OwnerQueue() : tail_(QtFuture::makeReadyFuture()) {}

QCoro::Task<OwnerQueue::Turn> OwnerQueue::next() {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // Taken before the first wait, so the order of the calls is the order of the turns.
    QFuture<void> previous = std::exchange(tail_, done->future());
    Turn turn(std::move(done));
    co_await previous;
    co_return turn;
}

}  // namespace tovera
