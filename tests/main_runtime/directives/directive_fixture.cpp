/*
 * Seeds the Main's database for directive tests and builds the directives, lots and identities
 * they use. SetUp lays down one batch, its product, initialisation and branch stock under
 * kCheckpoint, and the helpers then add lots, a further stock or pending receipts around them.
 * Rows and payloads share the same fixed ids, so a payload from expiryPayload() refers to the
 * seeded stock without further setup. planOf() and lotsRefusal() run a kind's rules over that
 * state inside a single job.
 */
#include "main_runtime/directives/directive_fixture.h"

#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/seeded_main_database.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/full_sync_context.h"

namespace tovera::test {

const std::string DirectiveTest::kBatch = testUuid(1201);
const std::string DirectiveTest::kStock = testUuid(1202);
const std::string DirectiveTest::kProduct = testUuid(1203);
const std::string DirectiveTest::kPharmacyProduct = testUuid(1204);
const std::string DirectiveTest::kDirective = testUuid(1205);
const std::string DirectiveTest::kUser = testUuid(1206);

void DirectiveTest::SetUp() {
    // The base fixture goes first, as the rows below are added to its checkpoint and take their
    // ids from its scope.
    AuthorityTest::SetUp();
    // The batch names a product and leaves both pharmacy members null, which makes it a batch of
    // the central product; the pharmacy product below joins to it through the same product_id.
    addReplicaRow(kCheckpoint, "catalog.manufacturing_batches",
                  Json{{"id", kBatch}, {"product_id", kProduct}, {"pharmacy_product_id", nullptr},
                       {"local_pharmacy_id", nullptr}, {"batch_number", "B-1"}});
    addReplicaRow(kCheckpoint, "catalog.pharmacy_products",
                  Json{{"id", kPharmacyProduct}, {"pharmacy_id", scope().pharmacyId()}, {"product_id", kProduct}});
    addReplicaRow(kCheckpoint, "inventory.item_initializations",
                  Json{{"id", testUuid(1207)}, {"pharmacy_product_id", kPharmacyProduct},
                       {"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()},
                       {"application_id", testUuid(1208)}, {"total_opening_quantity", "0.000000"}});
    addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                  Json{{"id", kStock}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()},
                       {"manufacturing_batch_id", kBatch}, {"row_version", "1"}});
}

void DirectiveTest::addLot(const std::string& lotId, const std::string& physical, const std::string& hold,
                           const std::string& quarantine, const std::string& expiry, const std::string& stockId) {
    Json lot = SeededMainDatabase::lot(lotId, stockId, expiry, physical);
    // The seeded lot is re-scoped to this fixture's pharmacy and branch, so that it belongs with
    // the stock row it points to.
    lot["pharmacy_id"] = scope().pharmacyId();
    lot["branch_id"] = scope().branchId();
    lot["on_hold_projection"] = hold;
    lot["quarantine_projection"] = quarantine;
    addReplicaRow(kCheckpoint, "inventory.inventory_lots", lot);
    // The baseline takes the same quantity as the lot row, so the two agree: addLot(id,
    // "10.000000") writes 10.000000 to both. Hold and quarantine go into the lot row only.
    inJob([&](StorageTransaction& transaction) {
        transaction.connection()
            .prepare("INSERT INTO stock_baselines(lot_id,quantity) VALUES(?,?)")
            .bindText(1, lotId)
            .bindText(2, physical)
            .run();
    });
}

// Only builds the row and stores nothing. A test can serialise it, alter the text and hand that to
// installLotText(), whose baseline of 10.000000 matches the quantity set here.
Json DirectiveTest::scopedLotRow(const std::string& id, const std::string& stock) {
    Json lot = SeededMainDatabase::lot(id, stock, "2025-03-01", "10.000000");
    lot["pharmacy_id"] = scope().pharmacyId();
    lot["branch_id"] = scope().branchId();
    return lot;
}

// The record key, the lot id and the text are taken as given and not compared, so a test can store
// a row whose key or content disagrees with its baseline.
void DirectiveTest::installLotText(const std::string& recordKey, const std::string& lotId, const std::string& text) {
    inJob([&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        db.prepare("INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) "
                   "VALUES(?,'inventory.inventory_lots',?,?)")
            .bindText(1, kCheckpoint)
            .bindText(2, recordKey)
            .bindText(3, text)
            .run();
        db.prepare("INSERT INTO stock_baselines(lot_id,quantity) VALUES(?,'10.000000')").bindText(1, lotId).run();
    });
}

void DirectiveTest::holdPendingLotReceipt(const std::string& operationId,
                                          const std::vector<std::pair<std::string, std::string>>& lots) {
    inJob([&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // The outbox entry is written before the receipts that carry its operation id. Its
        // envelope is an empty object, so this state suits only code that needs the operation to
        // be present, not its content.
        db.prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES(?,'7','{}')")
            .bindText(1, operationId)
            .run();
        auto receipt = db.prepare(
            "INSERT INTO local_receipt_metadata(kind,id,raw_json,operation_id) VALUES('inventory.inventory_lots',?,?,?)");
        for (const auto& [lotId, text] : lots) {
            receipt.bindText(1, lotId).bindText(2, text).bindText(3, operationId).run();
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the reset must come before the next lot.
            receipt.reset();
        }
    });
}

// Expects text that ends in its closing brace, with nothing after it. The caller supplies the
// leading comma when the object already has members: {"a":1} with ,"b":2 becomes {"a":1,"b":2}.
// Empty text throws, because size() - 1 wraps around to a position past the end.
std::string DirectiveTest::withMembers(std::string text, const std::string& members) {
    return text.insert(text.size() - 1, members);
}

void DirectiveTest::addStock(const std::string& stockId, const std::string& batchId) {
    // The batch number is "B-" and the last six characters of the 36-character id, which keeps
    // batches apart as long as their ids differ there. An id shorter than 30 characters would make
    // substr throw.
    addReplicaRow(kCheckpoint, "catalog.manufacturing_batches",
                  Json{{"id", batchId}, {"product_id", kProduct}, {"pharmacy_product_id", nullptr},
                       {"local_pharmacy_id", nullptr}, {"batch_number", "B-" + batchId.substr(30)}});
    addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                  Json{{"id", stockId}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()},
                       {"manufacturing_batch_id", batchId}, {"row_version", "1"}});
}

Json DirectiveTest::expiryPayload(const std::string& lotId, const std::optional<std::string>& manualQuantity) {
    Json payload{{"inventory_lot_id", lotId},
                 {"branch_batch_stock_id", kStock},
                 {"manufacturing_batch_id", kBatch},
                 {"effective_expiry_date", "2025-03-01"},
                 {"expiry_precision", "DAY"},
                 {"original_expiry_value", "2025-03-01"},
                 {"eligibility_date", "2025-03-01"},
                 {"prior_intent_id", nullptr},
                 {"prior_write_off_id", nullptr},
                 {"trigger_movement_id", nullptr}};
    // The manual form differs from the sweep form by exactly these two members. The key joins the
    // lot and the effective expiry date, so the date in it has to change together with the dates
    // above.
    if (manualQuantity) {
        payload["base_unit_quantity"] = *manualQuantity;
        payload["expiry_key"] = "EXPIRY:" + lotId + ":2025-03-01";
    }
    return payload;
}

Json DirectiveTest::directiveObject(const std::string& kind, const Json& payload, const Json& requester,
                                    const std::string& state, int attempt, const std::string& id) {
    // One hash serves both halves, and so does the id, so delivery and intent agree for whatever
    // payload is passed. A test that changes the payload afterwards leaves both hashes stale.
    const std::string hash = WireJson::canonicalHash(payload);
    return Json{{"delivery",
                 Json{{"id", id},
                      {"pharmacy_id", scope().pharmacyId()},
                      {"branch_id", scope().branchId()},
                      {"main_terminal_id", scope().terminalId()},
                      {"payload_hash", hash},
                      {"state", state},
                      {"retry_count", attempt},
                      {"created_at", "2025-03-01T08:00:00Z"}}},
                {"intent",
                 Json{{"id", id},
                      {"pharmacy_id", scope().pharmacyId()},
                      {"branch_id", scope().branchId()},
                      {"payload_hash", hash},
                      {"request_id", testUuid(1209)},
                      {"requested_by_user_id", requester},
                      {"requested_at", "2025-03-01T07:00:00Z"},
                      {"payload", payload},
                      {"kind", kind}}}};
}

std::string DirectiveTest::directiveText(const std::string& kind, const Json& payload, const Json& requester) {
    return WireJson::javascript(directiveObject(kind, payload, requester));
}

// The store is a temporary over the job's transaction, so a step must not keep the reference
// beyond its own call.
void DirectiveTest::withStore(const std::function<void(const DirectiveStore&)>& step) {
    inJob([&](StorageTransaction& transaction) { step(DirectiveStore{*storage_, transaction}); });
}

Json DirectiveTest::identityOf(const std::string& key) {
    const std::string digest = WireJson::canonicalHash(Json(key));
    const auto uuid = [&digest](char variant) {
        return digest.substr(0, 8) + "-" + digest.substr(8, 4) + "-4" + digest.substr(13, 3) + "-" + variant +
               digest.substr(17, 3) + "-" + digest.substr(20, 12);
    };
    return Json{{"line_id", uuid('8')}, {"movement_id", uuid('9')}};
}

DirectivePlan DirectiveTest::planOf(const DirectiveKindRules& rules, const Json& payload, const std::string& instant) {
    DirectivePlan plan;
    withStore([&](const DirectiveStore& store) {
        // Lots are chosen and planned within the same transaction, so the plan sees the state they
        // were chosen from. Only the acted lots are passed on.
        const std::vector<FefoLot> lots = rules.lots(store, payload).acted;
        plan = rules.plan(store, ProtocolInstant::parse(instant), kDirective, identityOf, lots, payload);
    });
    return plan;
}

std::string DirectiveTest::lotsRefusal(const DirectiveKindRules& rules, const Json& payload) {
    std::string refusal = "accepted";
    withStore([&](const DirectiveStore& store) {
        // The refusal is turned into text inside the job, so it does not travel out through
        // inJob() as an exception. Only the choice of lots is exercised; plan() is not called.
        refusal = refusalOf([&] { rules.lots(store, payload); });
    });
    return refusal;
}

}  // namespace tovera::test
