/*
 * Forwards each operation to the secure store under one fixed key, after waiting for readiness.
 * Nothing is caught, so a failure of the wait or of the store reaches the caller, and a failed
 * wait leaves the store untouched.
 */
#include "features/main/main_acquisition_store.h"

#include <utility>

#include "platform/secure_store.h"

namespace tovera {

SecureMainAcquisitionStore::SecureMainAcquisitionStore(SecureStore& store, std::string key, MainSignInReady ready)
    : store_(&store), key_(std::move(key)), ready_(std::move(ready)) {}

QCoro::Task<std::optional<std::string>> SecureMainAcquisitionStore::read() {
    co_await ready_.wait();
    co_return co_await store_->read(key_);
}

// The text is taken by value because the coroutine may suspend before using it.
QCoro::Task<void> SecureMainAcquisitionStore::write(std::string text) {
    co_await ready_.wait();
    co_await store_->write(key_, std::move(text));
}

QCoro::Task<void> SecureMainAcquisitionStore::remove() {
    co_await ready_.wait();
    co_await store_->remove(key_);
}

}  // namespace tovera
