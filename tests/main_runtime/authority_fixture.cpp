#include "main_runtime/authority_fixture.h"

#include <QByteArray>

#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/full_sync_reports.h"

namespace tovera::test {

const std::string AuthorityTest::kSession = testUuid(700);
const std::string AuthorityTest::kDevice = testUuid(701);
const std::string AuthorityTest::kRun = testUuid(702);
const std::string AuthorityTest::kCheckpoint = testUuid(703);
const std::string AuthorityTest::kOpening = testUuid(704);
const std::string AuthorityTest::kChild = testUuid(705);

namespace {

// Written as the service writes its tokens, floating numbers included, which WireJson refuses.
std::string base64url(const Json& object) {
    return QByteArray::fromStdString(object.dump())
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

}  // namespace

FullSyncCompletion AuthorityTest::completion() const {
    return FullSyncCompletion(kCheckpoint, manifest()["hash"], 1, ProtocolInt64::parse("0"),
                              ProtocolInt64::parse("900"));
}

MainLoginResponse AuthorityTest::login(const Json& iat, const Json& exp, const std::string& bootstrapState,
                                       const std::string& sessionId) const {
    const Json header{{"alg", "HS256"}, {"typ", "JWT"}};
    const Json claims{{"principalType", "TERMINAL"}, {"terminalRole", "MAIN"},
                      {"sub", scope().terminalId()},   {"pharmacyId", scope().pharmacyId()},
                      {"branchId", scope().branchId()}, {"sessionId", sessionId},
                      {"deviceId", kDevice},           {"iat", iat},
                      {"exp", exp}};
    const Json terminal{{"id", scope().terminalId()}, {"pharmacyId", scope().pharmacyId()},
                        {"branchId", scope().branchId()}, {"role", "MAIN"},
                        {"mainTerminalId", nullptr},       {"status", "ACTIVE"},
                        {"branchLocationType", "RETAIL_BRANCH"}};
    const Json session{{"id", sessionId},
                       {"request_id", testUuid(706)},
                       {"terminal_id", scope().terminalId()},
                       {"pharmacy_id", scope().pharmacyId()},
                       {"branch_id", scope().branchId()},
                       {"device_id", kDevice},
                       {"state", "ACTIVE"},
                       {"bootstrap_state", bootstrapState},
                       {"created_at", "2025-03-01 07:00:00+00"},
                       {"committed_local_sequence", nullptr},
                       {"terminal_role", "MAIN"}};
    return MainLoginResponse::fromJson(Json{{"token", base64url(header) + "." + base64url(claims) + ".signature"},
                                            {"terminal", terminal},
                                            {"session", session}});
}

MainExecutionAuthority AuthorityTest::authorityWith(MainLoginResponse answer) const {
    return MainExecutionAuthority(*storage_, std::move(answer), clock_, lan_);
}

// 2025-03-01T08:00:00Z to 2025-03-02T08:00:00Z.
MainExecutionAuthority AuthorityTest::authority() const { return authorityWith(login(1740816000, 1740902400)); }

std::string AuthorityTest::leaseRefusal(const MainExecutionAuthority& checked) {
    try {
        inJob([&checked](StorageTransaction& transaction) { checked.verifyLease(transaction.connection(), kSession); });
    } catch (const ToveraFailure& failure) {
        return failure.message();
    }
    return "verified";
}

Json AuthorityTest::consumedRun(const std::string& completedAt, const std::string& reason,
                                const std::string& runId) const {
    const Json result{{"run_id", runId},
                      {"pharmacy_id", scope().pharmacyId()},
                      {"branch_id", scope().branchId()},
                      {"main_terminal_id", scope().terminalId()},
                      {"session_id", kSession},
                      {"reason", reason},
                      {"outgoing_sequence", "0"},
                      {"incoming_revision", "900"},
                      {"checkpoint_id", kCheckpoint},
                      {"checkpoint_hash", manifest()["hash"]},
                      {"completed_at", completedAt}};
    return Json{{"id", runId},
                {"session_id", kSession},
                {"state", "CONSUMED"},
                {"pharmacy_id", scope().pharmacyId()},
                {"branch_id", scope().branchId()},
                {"main_terminal_id", scope().terminalId()},
                {"reason", reason},
                {"retry_count", 1},
                {"gate_held", false},
                {"pause_sequence", "0"},
                {"outgoing_sequence", "0"},
                {"incoming_revision", "900"},
                {"pause_hash", std::string(64, 'a')},
                {"completion_hash", completion().hash()},
                {"completion_checkpoint_id", kCheckpoint},
                {"completion_checkpoint_hash", manifest()["hash"]},
                {"consumed_request_id", testUuid(707)},
                {"result", result}};
}

Json AuthorityTest::manifest() const { return sealedManifest(scope(), kCheckpoint, kRun, kSession, 1, "0"); }

Json AuthorityTest::terminalRow(const std::string& id, const std::string& role, const Json& mainTerminal) const {
    return Json{{"id", id},
                {"pharmacy_id", scope().pharmacyId()},
                {"branch_id", scope().branchId()},
                {"status", "ACTIVE"},
                {"role", role},
                {"main_terminal_id", mainTerminal}};
}

void AuthorityTest::storeConsumedRun(const std::string& runId, const std::string& reason,
                                     const std::string& consumeRequestId, const Json& response, bool withCompletion) {
    const Json context = FullSyncContext(scope(), kSession, runId, parseFullSyncReason(reason)).toJson();
    const Json run = consumedRun("2025-03-01T05:00:00Z", reason, runId);
    inJob([&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        db.prepare("INSERT INTO local_full_sync_runs(run_id,context_json,attempt,stage,raw_run) "
                   "VALUES(?,?,1,'CONSUMED',?)")
            .bindText(1, runId)
            .bindText(2, WireJson::javascript(context))
            .bindText(3, WireJson::javascript(run))
            .run();
        db.prepare("INSERT INTO local_full_sync_attempts(run_id,attempt,complete_json) VALUES(?,1,?)")
            .bindText(1, runId)
            .bindOptionalText(2, withCompletion ? std::optional(WireJson::javascript(completion().toJson()))
                                                : std::nullopt)
            .run();
        db.prepare("INSERT INTO local_full_sync_actions(request_id,run_id,attempt,kind,raw_request,raw_response) "
                   "VALUES(?,?,1,'CONSUME','{}',?)")
            .bindText(1, consumeRequestId)
            .bindText(2, runId)
            .bindText(3, WireJson::javascript(response))
            .run();
    });
}

void AuthorityTest::SetUp() {
    WritePathTest::SetUp();
    const Json run = consumedRun("2025-03-01T05:00:00Z");
    const Json mainSession{{"session_id", kSession},
                           {"state", "ACTIVE"},
                           {"bootstrap_state", "READY"},
                           {"sync_result", run["result"]}};
    storeConsumedRun(kRun, "BOOTSTRAP", testUuid(707), mainSession, true);
    inJob([&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        db.prepare("INSERT INTO local_runtime_state(state_key,raw_json) VALUES('MAIN_SESSION',?)")
            .bindText(1, WireJson::javascript(mainSession))
            .run();
        db.prepare("INSERT INTO local_business_gates VALUES('LEASE',?)").bindText(1, kSession).run();
    });
    installCheckpoint(kCheckpoint, WireJson::javascript(manifest()));
    addReplicaRow(kCheckpoint, "identity.branches",
                  Json{{"id", scope().branchId()}, {"pharmacy_id", scope().pharmacyId()}, {"status", "ACTIVE"},
                       {"location_type", "RETAIL_BRANCH"}});
    addReplicaRow(kCheckpoint, "identity.terminals", terminalRow(scope().terminalId(), "MAIN", nullptr));
    addReplicaRow(kCheckpoint, "identity.terminals", terminalRow(kChild, "SECONDARY", scope().terminalId()));
    addReplicaRow(kCheckpoint, "identity.pharmacies",
                  Json{{"id", scope().pharmacyId()}, {"status", "ACTIVE"}, {"country_code", "EG"},
                       {"business_day_start_time", "06:00:00"}, {"dst_enabled", false}});
    addReplicaRow(kCheckpoint, "inventory.business_day_openings",
                  Json{{"id", kOpening}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()},
                       {"main_terminal_id", scope().terminalId()}, {"business_date", "2025-03-01"},
                       {"opened_at", "2025-03-01T06:00:00Z"}});
    putDocument("BRANCH_DAY_CONTROL", scope().branchId(),
                Json{{"id", testUuid(708)}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()},
                     {"count_workflow_version", 2}, {"state", "OPEN"}, {"current_business_date", "2025-03-01"},
                     {"active_stock_count_id", nullptr}, {"business_day_opening_id", kOpening},
                     {"row_version", "3"}, {"opened_at", "2025-03-01T06:00:00Z"}});
}

void AuthorityTest::addAdoptedProduct(const std::string& batchId, const std::string& productId,
                                      const std::string& adoptedId, const std::string& applicationId) {
    addReplicaRow(kCheckpoint, "catalog.manufacturing_batches",
                  Json{{"id", batchId}, {"product_id", productId}, {"pharmacy_product_id", nullptr},
                       {"local_pharmacy_id", nullptr}, {"status", "ACTIVE"}});
    addReplicaRow(kCheckpoint, "catalog.pharmacy_products",
                  Json{{"id", adoptedId}, {"pharmacy_id", scope().pharmacyId()}, {"product_id", productId},
                       {"catalog_scope", "CENTRAL"}, {"status", "ACTIVE"}});
    addReplicaRow(kCheckpoint, "inventory.item_initializations",
                  Json{{"pharmacy_product_id", adoptedId}, {"pharmacy_id", scope().pharmacyId()},
                       {"branch_id", scope().branchId()}, {"application_id", applicationId},
                       {"total_opening_quantity", "40.000000"}});
}

}  // namespace tovera::test
