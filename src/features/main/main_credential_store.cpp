/*
 * Keeps two independent texts in the secure store, the credential record and the kept pharmacy
 * time, each under its own key. Every operation first awaits `ready_`, then makes one store call,
 * so no key is touched before the wait has succeeded.
 */
#include "features/main/main_credential_store.h"

#include <utility>

#include "platform/secure_store.h"

namespace tovera {

SecureMainCredentialStore::SecureMainCredentialStore(SecureStore& store, const MainSignInKeys& keys, MainSignInReady ready)
    : store_(&store), key_(keys.session), pharmacyTimeKey_(keys.pharmacyTime), ready_(std::move(ready)) {}

QCoro::Task<std::optional<MainCredentialRecord>> SecureMainCredentialStore::read() {
    co_await ready_.wait();
    const std::optional<std::string> text = co_await store_->read(key_);
    // Only an absent text reads as none; a damaged one throws from decode, so the caller can tell
    // the two apart.
    if (!text) co_return std::nullopt;
    co_return MainCredentialRecord::decode(*text);
}

QCoro::Task<void> SecureMainCredentialStore::store(MainCredentialRecord record) {
    co_await ready_.wait();
    co_await store_->write(key_, record.encode());
}

QCoro::Task<void> SecureMainCredentialStore::clear() {
    co_await ready_.wait();
    co_await store_->remove(key_);
}

QCoro::Task<std::optional<KeptPharmacyTime>> SecureMainCredentialStore::pharmacyTime() {
    co_await ready_.wait();
    const std::optional<std::string> text = co_await store_->read(pharmacyTimeKey_);
    if (!text) co_return std::nullopt;
    co_return KeptPharmacyTime::decode(*text);
}

QCoro::Task<void> SecureMainCredentialStore::keepPharmacyTime(KeptPharmacyTime kept) {
    co_await ready_.wait();
    co_await store_->write(pharmacyTimeKey_, kept.encode());
}

}  // namespace tovera
