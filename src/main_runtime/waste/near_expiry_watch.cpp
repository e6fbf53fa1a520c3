/*
 * Holds the latest near-expiry lots and the not yet reminded ones in memory for its listeners. A
 * refresh is throttled, or joins the one running, before the load reads, filters and stamps the
 * time. The object may be destroyed during an await, so a QPointer is checked before its members
 * are used again.
 */
#include "main_runtime/waste/near_expiry_watch.h"

#include <QFuture>
#include <QPointer>

#include <QCoro/QCoroFuture>

#include "protocol/core/failure_log.h"

namespace tovera {

namespace {

constexpr std::string_view kLogTag = "near_expiry_watch";

}  // namespace

NearExpiryWatch::NearExpiryWatch(Operations operations, QObject* parent)
    : QObject(parent), operations_(std::move(operations)) {}

QCoro::Task<void> NearExpiryWatch::refresh(bool force) {
    // At 299 s the call returns; at 300 s it reads again.
    if (!force && checkedAt_ && operations_.now() - *checkedAt_ < kPause) co_return;
    if (running_) {
        QFuture<void> joined = running_->future();
        co_await joined;
        co_return;
    }
    const auto running = std::make_shared<QPromise<void>>();
    running->start();
    // The local pointer keeps the promise alive if the watch goes away. `running_` is cleared
    // before `finish`, so a later caller cannot join a finished load.
    running_ = running;
    QPointer<NearExpiryWatch> self(this);
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
    if (self) running_.reset();
    running->finish();
}

QCoro::Task<void> NearExpiryWatch::load() {
    QPointer<NearExpiryWatch> self(this);
    try {
        QCoro::Task<std::vector<NearExpiryLot>> reading = operations_.read();
        std::vector<NearExpiryLot> lots = co_await std::move(reading);
        if (!self) co_return;
        lots_ = lots;
        QCoro::Task<std::vector<NearExpiryLot>> filtering = operations_.notShown(std::move(lots));
        std::vector<NearExpiryLot> fresh = co_await std::move(filtering);
        if (!self) co_return;
        fresh_ = std::move(fresh);
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
        // A failed load is stamped too, so unforced retries wait out the pause.
        if (self) checkedAt_ = operations_.now();
        co_return;
    }
    checkedAt_ = operations_.now();
    emit changed();
}

QCoro::Task<void> NearExpiryWatch::markShown() {
    if (fresh_.empty()) co_return;
    QPointer<NearExpiryWatch> self(this);
    try {
        QCoro::Task<void> marking = operations_.markShown(fresh_);
        co_await std::move(marking);
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
        co_return;
    }
    if (!self) co_return;
    fresh_.clear();
    emit changed();
}

}  // namespace tovera
