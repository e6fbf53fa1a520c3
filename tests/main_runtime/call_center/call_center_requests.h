#pragma once

#include <string>
#include <vector>

#include "main_runtime/sales/quote_builder.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_login.h"
#include "protocol/sync/main_store_scope.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"

namespace tovera {
class SqliteConnection;
}

namespace tovera::test {

inline const std::string kCallHash(64, 'a');
inline const std::string kCallRefresh = countedId(0xc, 90);

// The request the call centre sends for the lines, pending for this Main.
Json callCenterView(const std::string& requestId, const std::string& orderId,
                    const std::vector<SaleLineRequest>& lines);

// An active sign-in of the store under this session.
MainLoginResponse callCenterLogin(const MainStoreScope& scope, const std::string& sessionId);

// The session holds the LEASE gate, alone.
void holdLease(SqliteConnection& db, const std::string& sessionId);

}  // namespace tovera::test
