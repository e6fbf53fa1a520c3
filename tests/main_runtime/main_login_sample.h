#pragma once

#include "protocol/sync/main_login.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera::test {

// The sign-in answer of an active Main session of this store.
MainLoginResponse activeMainLogin(const MainStoreScope& scope);

}  // namespace tovera::test
