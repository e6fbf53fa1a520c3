/*
 * Passes each write or removal to the platform store under one fixed key and awaits its
 * completion.
 */
#include "features/auth/credential_vault.h"

#include "platform/secure_store.h"

namespace tovera {

QCoro::Task<void> SecureCredentialVault::storeHumanToken(std::string token) {
    co_await store_.write(kEntry, std::move(token));
}

QCoro::Task<void> SecureCredentialVault::clearHumanToken() { co_await store_.remove(kEntry); }

}  // namespace tovera
