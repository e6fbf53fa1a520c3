/*
 * Supplies the data that the call-centre tests and their child process share: a pending request as
 * JSON, a login for a session and the lease row naming that session. The request takes its
 * terminal, branch and pharmacy from the sample constants, while the login takes its store from
 * the scope passed in.
 */
#include "main_runtime/call_center/call_center_requests.h"

#include "main_runtime/main_login_sample.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/main_login_answer.h"

namespace tovera::test {

Json callCenterView(const std::string& requestId, const std::string& orderId,
                    const std::vector<SaleLineRequest>& lines) {
    // Starts as an explicit array, so a request without lines carries [] and not null.
    Json requested = Json::array();
    for (const SaleLineRequest& line : lines) {
        requested.push_back(Json{{"id", line.id},
                                 {"branch_batch_stock_id", line.stockId},
                                 {"packaging_unit_id", line.packagingUnitId},
                                 {"sale_quantity", line.saleQuantity}});
    }
    // The request, order and customer ids stand both here and on the surrounding view, filled from
    // the same values. Changing one place alone would make the view disagree with its own request.
    const Json intent{{"request_id", requestId}, {"inventory_refresh_id", kCallRefresh}, {"order_id", orderId},
                      {"customer_id", kCustomer},  {"order_type", "PICK_UP"},             {"lines", requested}};
    return Json{{"id", requestId},
                {"main_terminal_id", sample::kTerminalId},
                {"order_id", orderId},
                {"customer_id", kCustomer},
                {"branch_id", sample::kBranchId},
                {"request_hash", kCallHash},
                {"state", "PENDING"},
                {"request", intent},
                {"customer",
                 {{"id", kCustomer},
                  {"pharmacy_id", sample::kPharmacyId},
                  {"name", "Mona Adel"},
                  {"status", "ACTIVE"},
                  {"phone_normalized", "+201000000001"}}},
                {"result", nullptr},
                {"order", nullptr}};
}

MainLoginResponse callCenterLogin(const MainStoreScope& scope, const std::string& sessionId) {
    return MainLoginResponse::fromJson(mainLoginAnswer(
        scope, {.sessionId = sessionId, .requestId = testUuid(61), .deviceId = testUuid(62), .token = "token"}));
}

void holdLease(SqliteConnection& db, const std::string& sessionId) {
    // Removing the previous owner first lets the lease move between sessions and leaves one row
    // when the same session takes it again. Both statements run on the caller's connection, inside
    // whatever transaction it has open.
    db.prepare("DELETE FROM local_business_gates WHERE name='LEASE'").run();
    db.prepare("INSERT INTO local_business_gates(name,owner) VALUES('LEASE',?)").bindText(1, sessionId).run();
}

}  // namespace tovera::test
