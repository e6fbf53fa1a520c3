#pragma once

#include <cstdint>
#include <string>

#include "protocol/sync/main_store_scope.h"

namespace tovera {

class CheckpointContext;
class FullSyncContext;
class MainLoginResponse;

// The checks every Main call makes of the Main's sign-in and of its arguments
// before anything is sent.
namespace main_guard {

// "Released Main cannot synchronize" unless the session is ACTIVE.
void requireActive(const MainLoginResponse& login);
// requireActive, then the signed-in pharmacy, branch and terminal.
MainStoreScope workScope(const MainLoginResponse& login);
// "Checkpoint requires the matching bound Main session".
void requireCheckpointBinding(const MainLoginResponse& login, const CheckpointContext& context);
// "Full Sync requires the bound Main scope/session".
void requireFullSyncBinding(const MainLoginResponse& login, const FullSyncContext& context);

// A UUID of either letter case, sent as given: "Expected UUID id".
const std::string& validatedId(const std::string& id);
// A lower-case UUID: "Canonical directive id required".
const std::string& canonicalDirectiveId(const std::string& id);
// 64 lower-case hexadecimal digits: "Invalid supplied SHA-256".
const std::string& payloadHash(const std::string& hash);
// 0 ..= 2147483647: "Invalid Full Sync attempt".
int retryCount(std::int64_t count);

}  // namespace main_guard
}  // namespace tovera
