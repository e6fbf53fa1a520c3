/*
 * Runs the commercial retention sweep against an SQLite database and checks which old sales,
 * receipts and lines it removes, what proof it leaves, and how a removed sale is rebuilt for a
 * return. A test normally sells, stores receipts for the commands, installs a checkpoint through
 * the last sequence and then sweeps; the order matters, because commands committed after the
 * installation lie above the boundary. The ids of a sale's order, line, requests and movements are
 * all derived from its number. Several tests repeat a sweep with other batch sizes on a restored
 * copy of the database and expect the same result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/retention/commercial_retention.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::NamedMutation;
using test::runTask;
using test::testUuid;

const std::string kCheckpoint = testUuid(400);
// No test hands this value to the sweep, yet proofs and receipts are expected to carry it, so it
// must agree with the checkpoint that the fixture builds.
const std::string kCutoff = "2025-01-30T04:00:00Z";
// Nearly twenty days before the cutoff, so a document whose latest activity is this time is old
// enough to go.
const std::string kOld = "2025-01-10T09:00:00Z";
// The sale commands are committed under this actor, and the proof of a removed sale must name it
// again beside each request id.
const std::string kActor = "MAIN_ORDER/scope/MAIN_DEVICE/session/device";
const std::string kLot = testUuid(401);
const std::string kOpening = testUuid(402);

std::string orderOf(int sale) { return testUuid(1000 + sale); }
std::string lineOf(int sale) { return testUuid(2000 + sale); }

// A closed counter sale as the order, payment and closure commands leave it:
// the order document and, per command, its outbox envelope and stored result.
// The shape says what differs: "at" (every activity time), "closing_at",
// "status" ("CLOSED", "DECLINED" or another), "closing_receipt" (false: the
// closing result holds no receipt), "timeless" (no activity time anywhere),
// "pharmacy_id" (written into the document), "commercial" ("object": the
// document and its results hold the commercial content as an object, not as
// text; "another": the document's differs from what its results hold).
Json saleShape() { return Json{{"at", kOld}, {"status", "CLOSED"}, {"closing_receipt", true}, {"timeless", false}}; }

// Has no fields of its own: what a test builds lives in the database behind storage_, and a sale
// is found again by its number alone.
class CommercialRetentionTest : public test::WritePathTest {
protected:
    // The commands of sale n, in order; their request ids are 10n+1 onwards.
    std::vector<StoredLocalResult> sell(int sale, const Json& shape = saleShape()) {
        // Builds the sale as a growing document: each step lays its result over the document and
        // stores both in one commit. A declined sale ends after two commands, the others after
        // four, so sequences advance by two or by four.
        const std::string order = orderOf(sale);
        const std::string at = shape.at("at");
        const std::string closingAt = shape.value("closing_at", at);
        const bool timeless = shape.at("timeless");
        const std::string commercialText = WireJson::javascript(Json{
            {"order", {{"id", order}, {"grand_total", "10.0000"}}},
            {"lines", {{{"id", lineOf(sale)}, {"base_unit_quantity", "1.000000"}}}}});
        const std::string commercialShape = shape.value("commercial", "text");
        // As text, the content is a JSON string inside the JSON document; as an object it is
        // nested directly. The results take the same form, so a comparison between document and
        // result has to work for both.
        const Json commercial = commercialShape == "object" ? Json::parse(commercialText) : Json(commercialText);
        Json document{{"order_id", order}, {"commercial", commercial}, {"status", "OPEN"}, {"version", "1"}};
        if (shape.contains("pharmacy_id")) document["pharmacy_id"] = shape.at("pharmacy_id");
        const auto event = [&](const std::string& status, const std::string& when) {
            Json payload{{"originating_terminal_id", "t"}, {"business_day_opening_id", kOpening},
                         {"order", {{"id", order}}}, {"status", status}};
            if (!timeless) payload["occurred_at"] = when;
            return payload;
        };
        std::vector<StoredLocalResult> commands;
        // Stores one command. The request number follows from how many commands the sale already
        // has: for sale 1 the opening gets 11, the approval 12, the payment 13 and the closure 14.
        // Other tests address single commands by these numbers, so the order of the steps is
        // fixed.
        const auto step = [&](const std::string& type, const std::string& version, const Json& payload,
                              const Json& result) {
            const int request = 10 * sale + static_cast<int>(commands.size()) + 1;
            for (const auto& [key, value] : result.items()) document[key] = value;
            // This has to come after the merge above, which would otherwise copy the result's
            // commercial content back over the differing one.
            if (commercialShape == "another") {
                document["commercial"] = WireJson::javascript(Json{{"order", {{"id", order}, {"grand_total", "11.0000"}}}});
            }
            // The document repeats the time of its newest command, so for a timeless sale this has
            // to be left out as well as the time in the payload.
            if (!timeless) document["latest_event_at"] = payload.value("occurred_at", at);
            // The lambda captures a copy, so the commit writes the document as it stands at this
            // step, whatever later steps add to it.
            const Json written = document;
            commands.push_back(commit(test::commandIntent(type, version, request, kActor),
                                      [written, payload, result, order](const MainTransaction& transaction) {
                                          transaction.putDocument("MAIN_LOCAL_ORDER", order,
                                                                  WireJson::javascript(written));
                                          return CommitProjection{payload, result};
                                      }));
            return commands.back();
        };
        // The opening result carries the commercial content, and the approval, payment and closure
        // results do not. That is why the recovery of a closed sale has to point back to this
        // first request.
        step("ORDER_STATE", "2", event("OPEN", at),
             Json{{"order_id", order}, {"commercial", commercial}, {"status", "OPEN"}, {"version", "1"}});
        // No approval, payment or closure follows, so a declined sale has no closing receipt and
        // nothing from which a return could be made.
        if (shape.at("status") == "DECLINED") {
            step("ORDER_STATE", "2", event("DECLINED", at),
                 Json{{"order_id", order}, {"commercial", commercial}, {"status", "DECLINED"},
                      {"expected_version", "1"}, {"version", "2"}});
            return commands;
        }
        const Json allocation{{"id", testUuid(3000 + sale)}, {"order_line_id", lineOf(sale)},
                              {"inventory_lot_id", kLot}, {"stock_movement_id", testUuid(4000 + sale)}};
        const StoredLocalResult approval =
            step("ORDER_APPROVAL", "2", event("APPROVED", at),
                 Json{{"order_id", order}, {"status", "APPROVED"}, {"expected_version", "1"}, {"version", "2"},
                      {"allocations", {allocation}},
                      {"movements", {{{"id", testUuid(4000 + sale)}, {"inventory_lot_id", kLot}}}}});
        // Added only after the approval is committed, so these two fields first reach the database
        // with the payment step. The approval is the second command, hence 10n+2, and the proof's
        // recovery part is expected to repeat both values.
        document["approval_actor"] = kActor;
        document["approval_request_id"] = testUuid(10 * sale + 2);
        // Payment and closure name the approval by its envelope id, not by its request id.
        const std::string approvalId = approval.envelope().id();
        Json payment = event("PAYMENT", at);
        payment["approval_id"] = approvalId;
        step("ORDER_PAYMENT", "2", payment,
             Json{{"order_id", order}, {"approval_id", approvalId}, {"status", "PAYMENT_PENDING"}, {"version", "3"},
                  {"expected_version", "2"}, {"captured_total", "10.0000"}, {"payment_ids", {testUuid(5000 + sale)}},
                  {"stock_neutral", true}, {"local_state", "COMMITTED_PENDING_UPLOAD"}});
        Json closing = event("CLOSED", closingAt);
        closing["approval_id"] = approvalId;
        Json closed{{"order_id", order},
                    {"approval_id", approvalId},
                    {"status", shape.at("status")},
                    {"version", "4"},
                    {"expected_version", "3"},
                    {"captured_total", "10.0000"},
                    {"payment_ids", Json::array()},
                    {"stock_neutral", true},
                    {"local_state", "COMMITTED_PENDING_UPLOAD"}};
        // The receipt is part of the closing result, from which a rebuilt sale takes it again.
        // Without it the sale could not be rebuilt, and so the sweep has to keep it.
        if (shape.at("closing_receipt")) {
            closed["receipt"] = Json{{"order_id", order}, {"approval_id", approvalId}, {"captured_total", "10.0000"},
                                     {"overpayment", "0.0000"}};
        }
        step("ORDER_CLOSURE", "2", closing, closed);
        return commands;
    }

    // The sweep asks for APPLIED on the commands of a sale; a receipt that is only RECEIVED keeps
    // the sale.
    void applyAll(const std::vector<StoredLocalResult>& commands) {
        for (const StoredLocalResult& command : commands) storeReceipt(command, "APPLIED");
    }

    // Builds the manifest anew from fixed ids, so a test can work out the expected checkpoint hash
    // from the boundary alone. For one closed sale the boundary is "4".
    Json manifest(const std::string& incorporated) const {
        return test::sealedManifest(scope(), kCheckpoint, testUuid(403), testUuid(404), 0, incorporated);
    }

    // Installs the checkpoint through the last command so far.
    void installThroughLast() {
        // Manifest and metadata get the same boundary, since the sweep refuses a checkpoint when
        // the two differ. The checkpoint id is fixed, so a test that installs a second time first
        // clears the installation and stage tables.
        const std::string last = *scalar("SELECT last_sequence FROM main_metadata WHERE id=1");
        installCheckpoint(kCheckpoint, WireJson::javascript(manifest(last)));
        exec("UPDATE main_metadata SET incorporated_sequence='" + last + "'");
    }

    // Runs the sweep as one serialized transaction and turns a ToveraFailure into its message.
    // "swept" means only that nothing was thrown: a sweep that finds nothing to do, or declines to
    // change anything, gives it too.
    std::string sweep(std::size_t pageRows = MainCommercialRetention::kPageRows) {
        try {
            runTask(storage_->serialized([this, pageRows](StorageTransaction& transaction) {
                MainCommercialRetention::sweepInTransaction(transaction, scope(), pageRows);
            }));
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
        return "swept";
    }

    bool kept(int sale) { return document("MAIN_LOCAL_ORDER", orderOf(sale)).has_value(); }

    std::optional<Json> document(const std::string& kind, const std::string& id) {
        const auto text = runTask(LocalDocuments::read(*storage_, kind, id));
        return text ? std::optional(Json::parse(*text)) : std::nullopt;
    }

    // Closes the database, copies the file `from` over `to` and opens the database again.
    void copyClosed(const std::string& from, const std::string& to) {
        // The database is closed before the copy, so the file is complete when it is read and not
        // in use when it is overwritten. Both callers pass the path as a string made beforehand,
        // because storage_ is gone by the time the copy runs.
        runTask(storage_->close());
        storage_.reset();
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
        storage_ = openStorage();
    }
    void copyDatabase(const std::string& to) { copyClosed(storage_->file().toStdString(), to); }
    void restoreDatabase(const std::string& from) { copyClosed(from, storage_->file().toStdString()); }

    // Every document as kind, id and text, in key order: what a sweep leaves behind.
    std::string everyDocument() {
        // Needs at least one document, since group_concat over no rows gives NULL. The inner ORDER
        // BY makes two databases with the same documents give the same text, whatever the order in
        // which the rows were written.
        return *scalar(
            "SELECT group_concat(kind||'|'||id||'|'||raw_json,char(10)) FROM "
            "(SELECT * FROM local_documents ORDER BY kind,id)");
    }
};

TEST_F(CommercialRetentionTest, AnOldFinishedSaleGoesWithItsProofAndIsRebuiltForAReturn) {
    const std::vector<StoredLocalResult> commands = sell(1);
    applyAll(commands);
    installThroughLast();
    // Taken before the sweep, because the proof holds only a hash of the document and the document
    // itself will be gone.
    const Json before = *document("MAIN_LOCAL_ORDER", orderOf(1));

    ASSERT_EQ(sweep(), "swept");
    EXPECT_FALSE(kept(1));
    const std::string proofId = "MAIN_LOCAL_ORDER/" + orderOf(1);
    const auto proof = document("LOCAL_PRUNED_COMMERCIAL", proofId);
    ASSERT_TRUE(proof.has_value());
    std::vector<std::string> owners;
    for (const StoredLocalResult& command : commands) owners.push_back(command.envelope().id());
    // Three of the four commands are named: 11 holds the commercial content, 12 is the approval
    // and 14 the closure. The payment, 13, appears only among the owner operations.
    const Json recovery{{"commercial_actor", kActor},      {"commercial_request", testUuid(11)},
                        {"closure_actor", kActor},         {"closure_request", testUuid(14)},
                        {"approval_actor", kActor},        {"approval_request_id", testUuid(12)},
                        {"status", "CLOSED"},              {"version", "4"}};
    EXPECT_EQ(proof->at("original_hash"), WireJson::canonicalHash(before));
    EXPECT_EQ(proof->at("checkpoint_hash"), manifest("4").at("hash"));
    EXPECT_EQ(proof->at("history_cutoff_at"), kCutoff);
    EXPECT_EQ(proof->at("owner_operation_ids"), Json(owners));
    // Order, line, allocation and movement ids are aliases. The lot is not, as the sale took from
    // it and did not create it.
    EXPECT_EQ(proof->at("alias_ids"), Json({orderOf(1), lineOf(1), testUuid(3001), testUuid(4001)}));
    EXPECT_EQ(proof->at("order_recovery"), recovery);
    // Compared as a vector, so the order of the proof's fields is checked as well as their names.
    std::vector<std::string> keys;
    for (const auto& [key, value] : proof->items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "id", "original_hash", "checkpoint_id", "checkpoint_hash",
                                               "history_cutoff_at", "owner_operation_ids", "alias_ids",
                                               "reference_ids", "order_recovery", "recovery_hash"}));

    const Json receipt{{"checkpoint_id", kCheckpoint},
                       {"checkpoint_hash", manifest("4").at("hash")},
                       {"history_cutoff_at", kCutoff},
                       {"pruned", {proofId}},
                       {"proof_keys", {"LOCAL_PRUNED_COMMERCIAL/" + proofId}}};
    // A retention receipt is filed under the hash of its own content, so finding it by the hash of
    // the expected receipt already checks that content.
    EXPECT_EQ(document("LOCAL_RETENTION_RECEIPT", WireJson::canonicalHash(receipt)), receipt);

    // The proof has no field for the receipt, the total or the commercial content. The rebuilt
    // order must therefore get them from the stored command results that the recovery part names.
    const auto rebuilt = runTask(RetainedCommercialEvidence::orderForReturn(*storage_, orderOf(1)));
    ASSERT_TRUE(rebuilt.has_value());
    const Json closing = Json::parse(commands.back().resultJson());
    EXPECT_EQ(rebuilt->at("receipt"), closing.at("receipt"));
    EXPECT_EQ(rebuilt->at("captured_total"), closing.at("captured_total"));
    EXPECT_EQ(rebuilt->at("commercial"), before.at("commercial"));
    EXPECT_EQ(rebuilt->at("status"), "CLOSED");

    const std::string after = everyDocument();
    // Goes through the public sweep() and not the fixture's helper, so this way in is exercised
    // too.
    runTask(MainCommercialRetention(*storage_).sweep());
    EXPECT_EQ(everyDocument(), after) << "an immediate second sweep removes nothing and writes no receipt";
}

TEST_F(CommercialRetentionTest, ASaleStaysUnlessEveryProofOfItsEndIsThere) {
    // The latest activity must lie strictly before the cutoff of 04:00:00Z: the cutoff itself
    // keeps the sale, one microsecond less lets it go. 05:59:59+02:00 is 03:59:59Z and goes too,
    // so instants are compared and not their texts. Without any time nothing shows that the sale
    // is old, and it stays. A document without a pharmacy id, as in most cases here, counts as
    // this pharmacy's.
    const std::vector<NamedMutation> cases{
        {"the latest activity is the cutoff itself", [](Json& s) { s["at"] = kCutoff; }, "kept"},
        {"the latest activity is a microsecond before the cutoff",
         [](Json& s) { s["at"] = "2025-01-30T03:59:59.999999Z"; }, "removed"},
        {"the same instant before the cutoff in another zone",
         [](Json& s) { s["at"] = "2025-01-30T05:59:59+02:00"; }, "removed"},
        {"only the closing command's payload is recent",
         [](Json& s) { s["closing_at"] = "2025-02-01T00:00:00Z"; }, "kept"},
        {"no activity time anywhere", [](Json& s) { s["timeless"] = true; }, "kept"},
        {"the closing result has no receipt", [](Json& s) { s["closing_receipt"] = false; }, "kept"},
        {"the sale is not finished", [](Json& s) { s["status"] = "PAYMENT_PENDING"; }, "kept"},
        {"a declined sale needs no recovery", [](Json& s) { s["status"] = "DECLINED"; }, "removed"},
        {"another pharmacy's document", [](Json& s) { s["pharmacy_id"] = testUuid(9); }, "kept"},
        {"this pharmacy's document", [](Json& s) { s["pharmacy_id"] = scope().pharmacyId(); }, "removed"},
        {"no result holds the sale's commercial content", [](Json& s) { s["commercial"] = "another"; }, "kept"},
        {"commercial content that is an object, as its results hold it", [](Json& s) { s["commercial"] = "object"; },
         "removed"},
    };
    // Case n becomes sale n+1, and all cases are swept together, so a sale that stays must not
    // hold back its neighbours.
    for (std::size_t n = 0; n < cases.size(); ++n) {
        Json shape = saleShape();
        cases[n].mutate(shape);
        applyAll(sell(static_cast<int>(n) + 1, shape));
    }
    installThroughLast();
    ASSERT_EQ(sweep(), "swept");
    for (std::size_t n = 0; n < cases.size(); ++n) {
        EXPECT_EQ(kept(static_cast<int>(n) + 1) ? "kept" : "removed", cases[n].expected) << cases[n].fault;
    }
    // Sale 8 is the eighth case, the declined one. A case inserted before it shifts this number.
    EXPECT_FALSE(runTask(RetainedCommercialEvidence::orderForReturn(*storage_, orderOf(8))).has_value())
        << "a declined sale has no recovery to rebuild";
}

TEST_F(CommercialRetentionTest, ACommandTheCheckpointDoesNotHoldKeepsItsSale) {
    const std::vector<StoredLocalResult> received = sell(1);
    // The first three commands are APPLIED and only the closure is not, so one missing application
    // is enough to keep the whole sale.
    applyAll({received.begin(), received.end() - 1});
    storeReceipt(received.back(), "RECEIVED");
    applyAll(sell(2));
    // Installed between sales 2 and 3: the boundary is 8, and sale 3 gets the sequences 9 to 12.
    // Its commands are APPLIED and its times are old, so the boundary alone keeps it.
    installThroughLast();
    const std::vector<StoredLocalResult> beyond = sell(3);
    applyAll(beyond);

    ASSERT_EQ(sweep(), "swept");
    EXPECT_TRUE(kept(1)) << "its closing receipt is only RECEIVED";
    EXPECT_FALSE(kept(2));
    EXPECT_TRUE(kept(3)) << "its commands lie above the incorporated sequence";
}

TEST_F(CommercialRetentionTest, LiveRecordsKeepWhatTheyReach) {
    // Sale 1 is named by a loyalty record, a root of a kind the rules do not know.
    applyAll(sell(1));
    putDocument("MAIN_LOYALTY_ORDER", orderOf(1), Json{{"order_id", orderOf(1)}, {"earned", "3"}});
    // Sale 2 is named by a recent row of the checkpoint; sale 3 by a paid return in flight.
    applyAll(sell(2));
    applyAll(sell(3));
    applyAll(sell(4));
    installThroughLast();
    // The row is closed, but after the cutoff, and so it is still live and keeps the order it
    // names.
    addReplicaRow(kCheckpoint, "pos.orders",
                  Json{{"id", testUuid(99)}, {"order_id", orderOf(2)}, {"status", "CLOSED"},
                       {"closed_at", "2025-02-20T10:00:00Z"}});
    // The return intent names sale 3 and its state row below says PREPARED. Both rows are needed
    // to describe a return that has begun and not ended.
    exec("INSERT INTO local_paid_return_intents(id,order_id,session_id,raw_intent,intent_hash) VALUES('" +
         testUuid(98) + "','" + orderOf(3) + "','s','{}','h')");
    exec("INSERT INTO local_paid_return_state(id,stage) VALUES('" + testUuid(98) + "','PREPARED')");
    // A purchase receipt projection that made the lot the sales took from, which still has stock.
    exec("INSERT INTO stock_baselines VALUES('" + kLot + "','5.000000')");
    // The live lot keeps receipt 97, which lists kLot among its lots and so is known by that id.
    // Sale 4 merely names the lot in its allocation, and a reference held by a document that
    // nothing else keeps does not keep that document.
    addReplicaRow(kCheckpoint, "inventory.inventory_lots", Json{{"id", kLot}, {"quantity", "5.000000"}});
    putDocument("PURCHASE_RECEIPT", testUuid(97),
                Json{{"status", "CONFIRMED"}, {"confirmed_at", kOld}, {"lot_ids", {kLot}}});
    putDocument("PURCHASE_RECEIPT", testUuid(96), Json{{"status", "CONFIRMED"}, {"confirmed_at", kOld}});
    // A local receipt with no stored command stays however old and final.
    putDocument("MAIN_LOCAL_RECEIPT", testUuid(95), Json{{"status", "CONFIRMED"}, {"confirmed_at", kOld}});
    // A line goes with its receipt; one whose receipt is missing is a root.
    putDocument("PURCHASE_RECEIPT_LINE", testUuid(94), Json{{"purchase_receipt_id", testUuid(96)}});
    putDocument("PURCHASE_RECEIPT_LINE", testUuid(93), Json{{"purchase_receipt_id", testUuid(92)}});

    // One sweep decides all of these together. Each document here is old or has no time, so what
    // stays does so because of a link, a live lot, a missing command or a missing parent.
    ASSERT_EQ(sweep(), "swept");
    EXPECT_TRUE(kept(1));
    EXPECT_TRUE(kept(2));
    EXPECT_TRUE(kept(3));
    EXPECT_FALSE(kept(4)) << "the lot with stock does not reach the sales that took from it";
    EXPECT_TRUE(document("PURCHASE_RECEIPT", testUuid(97)).has_value()) << "its lot still has stock";
    EXPECT_FALSE(document("PURCHASE_RECEIPT", testUuid(96)).has_value()) << "a projection needs no command";
    EXPECT_TRUE(document("MAIN_LOCAL_RECEIPT", testUuid(95)).has_value());
    EXPECT_FALSE(document("PURCHASE_RECEIPT_LINE", testUuid(94)).has_value());
    EXPECT_TRUE(document("PURCHASE_RECEIPT_LINE", testUuid(93)).has_value());
    // A line that goes with its receipt gets a proof of its own, filed under its kind and id like
    // that of a root.
    EXPECT_TRUE(document("LOCAL_PRUNED_COMMERCIAL", "PURCHASE_RECEIPT_LINE/" + testUuid(94)).has_value());
}

TEST_F(CommercialRetentionTest, PagesGiveExactlyWhatOnePassGives) {
    // Sales, receipts and lines spread over many pages, some kept and some not.
    for (int sale = 1; sale <= 12; ++sale) {
        Json shape = saleShape();
        // Sales 3, 6, 9 and 12 become recent and stay, so pages hold a mixture of rows that go and
        // rows that stay.
        if (sale % 3 == 0) shape["at"] = "2025-02-10T00:00:00Z";
        applyAll(sell(sale, shape));
    }
    for (int n = 0; n < 6; ++n) {
        putDocument("PURCHASE_RECEIPT", testUuid(700 + n), Json{{"status", "CONFIRMED"}, {"confirmed_at", kOld}});
        putDocument("PURCHASE_RECEIPT_LINE", testUuid(710 + n),
                    Json{{"purchase_receipt_id", testUuid(700 + (n + 3) % 6)}});
    }
    // Sale 5 is old and finished and would go but for this record.
    putDocument("MAIN_LOYALTY_ORDER", orderOf(5), Json{{"order_id", orderOf(5)}});
    installThroughLast();
    const std::string untouched = storage_->file().toStdString() + ".untouched";
    // The sweep changes the database, so both runs have to start from the same saved file for
    // their results to be comparable.
    copyDatabase(untouched);

    ASSERT_EQ(sweep(3), "swept");
    const std::string paged = everyDocument();
    restoreDatabase(untouched);
    ASSERT_EQ(sweep(100000), "swept");
    EXPECT_EQ(everyDocument(), paged);
    EXPECT_EQ(count("SELECT count(*) FROM local_documents WHERE kind='MAIN_LOCAL_ORDER'"), 5)
        << "four recent sales and the one the loyalty record names";
}

TEST_F(CommercialRetentionTest, EveryBatchSizeStoresExactlyTheRowsAndProofsOfTheSweep) {
    // Five sales: a loyalty record names sales 2 and 4 and an open checkpoint row
    // sale 3. A document filed under a checkpoint row's key names sale 5; the old
    // closed row of that key, filed later, takes its place and names sale 5 too,
    // but as no root it keeps nothing.
    for (int sale = 1; sale <= 5; ++sale) applyAll(sell(sale));
    putDocument("MAIN_LOYALTY_ORDER", testUuid(80), Json{{"order_ids", {orderOf(2), orderOf(4)}}});
    // This document's kind and id together spell the key of the checkpoint row added below, which
    // makes the two collide in the sweep's graph.
    putDocument("checkpoint", "pos.orders/replaced", Json{{"order_id", orderOf(5)}});
    installThroughLast();
    addReplicaRow(kCheckpoint, "pos.orders", Json{{"id", testUuid(81)}, {"order_id", orderOf(3)}, {"status", "OPEN"}},
                  "open");
    addReplicaRow(kCheckpoint, "pos.orders",
                  Json{{"id", testUuid(82)}, {"order_id", orderOf(5)}, {"status", "CLOSED"}, {"closed_at", kOld}},
                  "replaced");
    const std::string untouched = storage_->file().toStdString() + ".untouched";
    copyDatabase(untouched);
    const std::int64_t documentsBefore = count("SELECT count(*) FROM local_documents");
    std::map<int, std::string> removedHashes;
    // Sales 1 and 5 will be removed, so the hashes their proofs must carry are worked out while
    // the documents can still be read.
    for (int sale : {1, 5}) removedHashes[sale] = WireJson::canonicalHash(*document("MAIN_LOCAL_ORDER", orderOf(sale)));

    // Batches of one row up to more rows than any table of the graph holds;
    // each sale files four owners, four command nodes and eight aliases.
    std::optional<std::string> first;
    // 3, 4, 5 and 7, 8, 9 lie just below, at and just above the row counts of one sale, so a batch
    // can end before, on and after the sale's last row. 100000 takes everything in one batch.
    for (const std::size_t batch : {1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 100000}) {
        restoreDatabase(untouched);
        ASSERT_EQ(sweep(batch), "swept") << batch;
        const std::string after = everyDocument();
        std::vector<int> left;
        for (int sale = 1; sale <= 5; ++sale) {
            if (kept(sale)) left.push_back(sale);
        }
        // Sales 2, 3 and 4 are held by live records. Sale 5 goes although two rows name it,
        // because neither of them ends up as a root that names it.
        EXPECT_EQ(left, (std::vector<int>{2, 3, 4})) << batch;
        EXPECT_EQ(count("SELECT count(*) FROM local_documents WHERE kind='LOCAL_PRUNED_COMMERCIAL'"), 2) << batch;
        for (const auto& [sale, hash] : removedHashes) {
            const auto proof = document("LOCAL_PRUNED_COMMERCIAL", "MAIN_LOCAL_ORDER/" + orderOf(sale));
            ASSERT_TRUE(proof.has_value()) << batch << ": sale " << sale;
            EXPECT_EQ(proof->at("original_hash"), hash) << batch << ": sale " << sale;
        }
        const auto receipt = scalar("SELECT raw_json FROM local_documents WHERE kind='LOCAL_RETENTION_RECEIPT'");
        ASSERT_TRUE(receipt.has_value()) << batch;
        EXPECT_EQ(Json::parse(*receipt).at("pruned"),
                  Json({"MAIN_LOCAL_ORDER/" + orderOf(1), "MAIN_LOCAL_ORDER/" + orderOf(5)}))
            << batch;
        EXPECT_EQ(count("SELECT count(*) FROM local_documents"), documentsBefore + 1)
            << batch << ": two sales go, two proofs and one receipt come";
        // The result for batches of one row is the standard against which the larger sizes are
        // compared.
        if (!first) first = after;
        EXPECT_EQ(after, *first) << batch;
    }
}

TEST_F(CommercialRetentionTest, EveryBatchRemovesEachDocumentOnceWithTheRowsKeptBesideIt) {
    // Old sales, receipts and lines that go, between recent sales that stay, so
    // that batches of every size end within one kind and across kinds.
    std::set<std::string> going;
    // Of seven sales, 3 and 6 are recent and stay. With the three receipts and their three lines,
    // eleven documents go.
    for (int sale = 1; sale <= 7; ++sale) {
        Json shape = saleShape();
        if (sale % 3 == 0) shape["at"] = "2025-02-10T00:00:00Z";
        applyAll(sell(sale, shape));
        if (sale % 3 != 0) going.insert("MAIN_LOCAL_ORDER|" + orderOf(sale));
    }
    for (int n = 0; n < 3; ++n) {
        putDocument("PURCHASE_RECEIPT", testUuid(700 + n), Json{{"status", "CONFIRMED"}, {"confirmed_at", kOld}});
        putDocument("PURCHASE_RECEIPT_LINE", testUuid(710 + n), Json{{"purchase_receipt_id", testUuid(700 + n)}});
        going.insert("PURCHASE_RECEIPT|" + testUuid(700 + n));
        going.insert("PURCHASE_RECEIPT_LINE|" + testUuid(710 + n));
    }
    installThroughLast();
    const std::string untouched = storage_->file().toStdString() + ".untouched";
    copyDatabase(untouched);
    // Runs a query that names its single column k and returns the rows as a multiset. Unlike a
    // set, this shows a document that was listed or proved twice. An empty result gives an empty
    // multiset.
    const auto keys = [this](const std::string& sql) {
        std::multiset<std::string> rows;
        if (const auto listed = scalar("SELECT group_concat(k,char(10)) FROM (" + sql + ")")) {
            std::string::size_type at = 0;
            while (at <= listed->size()) {
                // The last row has no newline after it, so its end is capped at the text's length.
                // For "a\nb" the rows start at 0 and 2, and the next start, 4, lies past the size
                // of 3 and ends the loop.
                const auto end = std::min(listed->find('\n', at), listed->size());
                rows.insert(listed->substr(at, end - at));
                at = end + 1;
            }
        }
        return rows;
    };
    const std::string documents = "SELECT kind||'|'||id AS k FROM local_documents";
    // Worked out before any sweep from the keys present and the keys expected to go, so documents
    // that have nothing to do with sales must survive too.
    std::multiset<std::string> staying;
    for (const std::string& key : keys(documents)) {
        if (!going.contains(key)) staying.insert(key);
    }
    const std::multiset<std::string> keptSales{orderOf(3), orderOf(6)};

    for (const std::size_t batch : {1, 2, 3, 4, 5, 6, 100000}) {
        restoreDatabase(untouched);
        ASSERT_EQ(sweep(batch), "swept") << batch;
        std::multiset<std::string> left;
        std::multiset<std::string> proved;
        for (const std::string& key : keys(documents)) {
            // The bar in the prefix shuts out the revision kind. No revision is expected here, and
            // one that was written would land among the remaining documents and fail the
            // comparison.
            if (key.starts_with("LOCAL_PRUNED_COMMERCIAL|")) {
                // What follows the bar is the proof's id, which is itself kind/id of the removed
                // document, such as PURCHASE_RECEIPT/ and a uuid.
                proved.insert(key.substr(key.find('|') + 1));
            } else if (!key.starts_with("LOCAL_RETENTION_RECEIPT|")) {
                left.insert(key);
            }
        }
        EXPECT_EQ(left, staying) << batch;
        const Json receipt =
            Json::parse(*scalar("SELECT raw_json FROM local_documents WHERE kind='LOCAL_RETENTION_RECEIPT'"));
        std::multiset<std::string> pruned;
        for (const Json& key : receipt.at("pruned")) pruned.insert(key.get<std::string>());
        std::multiset<std::string> expected;
        // The loop takes each key by value because replace changes it, turning the bar of the SQL
        // key into the slash used in proof ids.
        for (std::string key : going) expected.insert(key.replace(key.find('|'), 1, "/"));
        EXPECT_EQ(pruned, expected) << batch;
        EXPECT_EQ(proved, expected) << batch;
        // The rows kept beside a sale for reports and returns must vanish with it, leaving just
        // those of the two recent sales.
        EXPECT_EQ(keys("SELECT id AS k FROM local_report_orders"), keptSales) << batch;
        EXPECT_EQ(keys("SELECT id AS k FROM local_return_orders"), keptSales) << batch;
    }
}

TEST_F(CommercialRetentionTest, RemovingTheSameContentAgainWritesNoNewProofAndOtherContentARevision) {
    applyAll(sell(1));
    installThroughLast();
    const Json receipt{{"status", "CONFIRMED"}, {"confirmed_at", kOld}};
    putDocument("PURCHASE_RECEIPT", testUuid(90), receipt);
    ASSERT_EQ(sweep(), "swept");
    // Reads the stored text and not parsed JSON, so a proof that was rewritten in another form
    // would be noticed.
    const auto proofText = [&] {
        return scalar("SELECT raw_json FROM local_documents WHERE kind='LOCAL_PRUNED_COMMERCIAL' AND "
                      "id='PURCHASE_RECEIPT/" + testUuid(90) + "'");
    };
    const auto first = proofText();
    ASSERT_TRUE(first.has_value());

    // The same id and content come back, as when a feed delivers the document again, and must go
    // once more.
    putDocument("PURCHASE_RECEIPT", testUuid(90), receipt);
    ASSERT_EQ(sweep(), "swept");
    EXPECT_EQ(proofText(), first) << "the same content keeps its one proof";
    EXPECT_FALSE(document("PURCHASE_RECEIPT", testUuid(90)).has_value());
    const auto receipts = [&] {
        return count("SELECT count(*) FROM local_documents WHERE kind='LOCAL_RETENTION_RECEIPT'");
    };
    // The first sweep also removed sale 1, so its receipt lists two documents and the second lists
    // one. Their contents differ, and so do the hashes they are filed under.
    EXPECT_EQ(receipts(), 2) << "the second removal is listed in a receipt of its own";
    putDocument("PURCHASE_RECEIPT", testUuid(90), receipt);
    ASSERT_EQ(sweep(), "swept");
    // This sweep removes the same single document as the one before, so its receipt has the same
    // hash and finds itself already stored.
    EXPECT_EQ(receipts(), 2) << "a receipt of the same content is written once";

    // A proof for this id exists with another content hash. It is left in place, and the new
    // content gets a revision whose id ends in its own hash.
    const Json changed{{"status", "CONFIRMED"}, {"confirmed_at", "2025-01-11T00:00:00Z"}};
    putDocument("PURCHASE_RECEIPT", testUuid(90), changed);
    ASSERT_EQ(sweep(), "swept");
    EXPECT_TRUE(document("LOCAL_PRUNED_COMMERCIAL_REVISION",
                         "PURCHASE_RECEIPT/" + testUuid(90) + "/" + WireJson::canonicalHash(changed))
                    .has_value());
}

TEST_F(CommercialRetentionTest, TheBoundaryDecidesWhetherASweepRuns) {
    applyAll(sell(1));
    EXPECT_EQ(sweep(), "Verified checkpoint required for commercial retention");
    installThroughLast();
    // The manifest says 4, after the four commands of the sale, and the metadata now says 3, which
    // is an error and not a reason to skip quietly.
    exec("UPDATE main_metadata SET incorporated_sequence='3'");
    EXPECT_EQ(sweep(), "Commercial retention checkpoint scope or boundary differs");
    exec("UPDATE main_metadata SET incorporated_sequence='4'");
    // The checkpoint stands at revision 900. Once changes beyond it have been applied, the
    // checkpoint no longer shows everything that might name the sale.
    exec("UPDATE local_sync_state SET applied_revision='901'");
    EXPECT_EQ(sweep(), "swept");
    EXPECT_TRUE(kept(1)) << "feed changes past the checkpoint's revision: the sweep changes nothing";
    exec("UPDATE local_sync_state SET applied_revision='900'");
    // Both places have to be taken to force a conflict. A differing proof alone would only lead to
    // a revision, so the revision for this very content is filled with something else as well.
    putDocument("LOCAL_PRUNED_COMMERCIAL", "MAIN_LOCAL_ORDER/" + orderOf(1),
                Json{{"kind", "MAIN_LOCAL_ORDER"}, {"original_hash", "other"}});
    putDocument("LOCAL_PRUNED_COMMERCIAL_REVISION",
                "MAIN_LOCAL_ORDER/" + orderOf(1) + "/" +
                    WireJson::canonicalHash(*document("MAIN_LOCAL_ORDER", orderOf(1))),
                Json{{"original_hash", "also other"}});
    EXPECT_EQ(sweep(), "Retained commercial proof conflicts");
    EXPECT_TRUE(kept(1)) << "a failed sweep leaves everything as it was";
    // A failed sweep must not leave its working tables in the schema either.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name LIKE 'retention_scratch%'"), 0);
}

TEST_F(CommercialRetentionTest, TheGraphFileGoesWithEverySweepAndOneLeftByACrashIsReplaced) {
    applyAll(sell(1));
    installThroughLast();
    // Made absolute because a bare file name has an empty parent path, which could not be listed.
    const std::filesystem::path file = std::filesystem::absolute(storage_->file().toStdString());
    const auto namesBeside = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    };
    // Listed while the database is open, as it is in the later listings, so any files SQLite
    // itself keeps beside it are in both.
    const std::set<std::string> before = namesBeside();

    const std::string key = "MAIN_LOCAL_ORDER/" + orderOf(1);
    // The same forced conflict as in the boundary test, used here to make the sweep fail after it
    // has begun its work.
    putDocument("LOCAL_PRUNED_COMMERCIAL", key, Json{{"original_hash", "other"}});
    putDocument("LOCAL_PRUNED_COMMERCIAL_REVISION",
                key + "/" + WireJson::canonicalHash(*document("MAIN_LOCAL_ORDER", orderOf(1))),
                Json{{"original_hash", "also other"}});
    EXPECT_EQ(sweep(), "Retained commercial proof conflicts");
    EXPECT_TRUE(kept(1));
    EXPECT_EQ(namesBeside(), before) << "a failed sweep";

    // The pattern covers proofs and revisions, which clears the conflict so that the next sweep
    // can succeed.
    exec("DELETE FROM local_documents WHERE kind LIKE 'LOCAL_PRUNED_COMMERCIAL%'");
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the sweep starts. It is no database, so the sweep has to replace the file and cannot go on
    // from it.
    std::ofstream(file.string() + "-retention") << "pages under a key nobody has any more";
    EXPECT_EQ(sweep(), "swept");
    EXPECT_FALSE(kept(1));
    EXPECT_EQ(namesBeside(), before) << "a sweep after a crash left its graph file";
}

TEST_F(CommercialRetentionTest, AnUnreadableTimeFailsOnlyTheSweepThatNeedsIt) {
    Json unfinished = saleShape();
    // The status alone already keeps this sale, so its unreadable time has no bearing on the
    // outcome.
    unfinished["status"] = "PAYMENT_PENDING";
    unfinished["at"] = "yesterday";
    applyAll(sell(1, unfinished));
    applyAll(sell(2));
    installThroughLast();
    EXPECT_EQ(sweep(), "swept") << "an unfinished sale's times are never read";
    EXPECT_FALSE(kept(2));

    Json finished = saleShape();
    finished["at"] = "yesterday";
    applyAll(sell(3, finished));
    applyAll(sell(4));
    // Both tables are emptied so that the same checkpoint id can be installed again with a
    // boundary that takes in sales 3 and 4.
    exec("DELETE FROM local_checkpoint_installations");
    exec("DELETE FROM local_checkpoint_stage");
    installThroughLast();
    // Sale 3 is finished, so its time must be read. The failure ends the whole transaction and
    // sale 4, which could have gone, stays as well.
    EXPECT_EQ(sweep(), "Expected zoned protocol instant");
    EXPECT_TRUE(kept(4)) << "the failed sweep removed nothing";
}

// Every stored result is read, but only a removed sale's closing receipt and total are written again.
TEST_F(CommercialRetentionTest, ANumberTheWriterRefusesFailsOnlyTheRemovalThatWritesIt) {
    // Stored results are never changed but by damage to the file, which the trigger would stop here.
    exec("DROP TRIGGER immutable_request");
    // The number is put into the SQL without quotes, so json_set stores a JSON number where the
    // writer expects decimal text.
    const auto holdNumber = [&](int request, const std::string& path, const std::string& number) {
        exec("UPDATE local_requests SET result_json=json_set(result_json,'" + path + "'," + number +
             ") WHERE request_id='" + testUuid(request) + "'");
    };
    Json recent = saleShape();
    recent["at"] = "2025-02-10T00:00:00Z";
    applyAll(sell(1, recent));
    applyAll(sell(2));
    // Requests 13 and 14 are the payment and the closure of sale 1. The second value is 2^53 + 1,
    // which a double cannot hold exactly. Sale 1 is recent, so neither value has to be written
    // again.
    holdNumber(13, "$.captured_total", "10.5");
    holdNumber(14, "$.receipt.captured_total", "9007199254740993");
    installThroughLast();
    EXPECT_EQ(sweep(), "swept") << "a kept sale's results";
    EXPECT_TRUE(kept(1));
    EXPECT_FALSE(kept(2));

    applyAll(sell(3));
    // Request 34 is the closure of sale 3, an old sale whose total has to be written again when it
    // is removed.
    holdNumber(34, "$.captured_total", "10.5");
    exec("DELETE FROM local_checkpoint_installations");
    exec("DELETE FROM local_checkpoint_stage");
    installThroughLast();
    EXPECT_EQ(sweep(), "Unsafe JSON value; protocol decimals and int64 must be strings") << "a removed sale's";
    EXPECT_TRUE(kept(3));
}

TEST_F(CommercialRetentionTest, EveryCheckpointRowIsCheckedWhetherOrNotAnythingCanGo) {
    struct Damage {
        std::string fault;
        std::string kind;
        Json row;
        std::string expected;
    };
    const std::vector<Damage> damages{
        {"an unreadable activity time", "pos.orders",
         Json{{"id", testUuid(90)}, {"status", "CLOSED"}, {"closed_at", "yesterday"}}, "Expected zoned protocol instant"},
        {"an unreadable held quantity", "inventory.inventory_lots",
         Json{{"id", testUuid(91)}, {"on_hold_projection", "some"}}, "Expected decimal text"},
        {"an unreadable embedded text", "inventory.stock_counts", Json{{"id", testUuid(92)}, {"raw_payload", "{"}},
         "Invalid JSON text at byte 2"},
    };
    // Sweeps once per damaged row and collects the messages. Each row is deleted before the next
    // is added, so a message belongs to one fault, and no damage is left at the end.
    const auto failures = [&] {
        std::vector<std::string> seen;
        for (const Damage& damage : damages) {
            addReplicaRow(kCheckpoint, damage.kind, damage.row, "damaged");
            seen.push_back(sweep());
            exec("DELETE FROM local_replica_rows WHERE record_key='damaged'");
        }
        return seen;
    };
    std::vector<std::string> expected;
    for (const Damage& damage : damages) expected.push_back(damage.expected);

    Json recent = saleShape();
    recent["at"] = "2025-02-10T00:00:00Z";
    applyAll(sell(1, recent));
    installThroughLast();
    // The only sale is recent, yet the three faults must still be reported, so the check of the
    // rows cannot be left out when nothing is due to go.
    EXPECT_EQ(failures(), expected) << "nothing can go";

    applyAll(sell(2));
    exec("DELETE FROM local_checkpoint_installations");
    exec("DELETE FROM local_checkpoint_stage");
    installThroughLast();
    // The same messages in the same order are expected now that sale 2 could go, so its presence
    // must not change which fault is found.
    EXPECT_EQ(failures(), expected) << "an old sale can go";
    EXPECT_TRUE(kept(2));
    // With the damaged rows gone the sweep works, which shows that the six failed ones left
    // nothing behind that would stop it.
    ASSERT_EQ(sweep(), "swept");
    EXPECT_TRUE(kept(1));
    EXPECT_FALSE(kept(2));
}

TEST_F(CommercialRetentionTest, ARebuiltSaleMustLinkToItsOwnOrder) {
    const std::vector<StoredLocalResult> commands = sell(1);
    applyAll(commands);
    installThroughLast();
    ASSERT_EQ(sweep(), "swept");
    const std::string proofId = "MAIN_LOCAL_ORDER/" + orderOf(1);
    Json proof = *document("LOCAL_PRUNED_COMMERCIAL", proofId);
    // Rebuilds the order and gives the refusal's message or "rebuilt". Nothing is changed by this,
    // so it can be called after each alteration of the proof.
    const auto failure = [&] {
        try {
            runTask(RetainedCommercialEvidence::orderForReturn(*storage_, orderOf(1)));
        } catch (const ToveraFailure& refused) {
            return refused.message();
        }
        return std::string("rebuilt");
    };
    // Checked once with the proof as the sweep wrote it, so that the later refusals can be put
    // down to the altered links.
    EXPECT_EQ(failure(), "rebuilt");
    // The proof's commercial request now names sale 2's opening, whose result names another order.
    applyAll(sell(2));
    // 21 is the first request of sale 2. It was committed under the same actor and can be found,
    // so it is the order id in its result that betrays it.
    proof["order_recovery"]["commercial_request"] = testUuid(21);
    putDocument("LOCAL_PRUNED_COMMERCIAL", proofId, proof);
    EXPECT_EQ(failure(), "Pruned original sale links differ");
    // No command has request 99. The wrong commercial request is still in place, yet the missing
    // command is what gets reported, so the evidence is looked up before its links are compared.
    proof["order_recovery"]["closure_request"] = testUuid(99);
    putDocument("LOCAL_PRUNED_COMMERCIAL", proofId, proof);
    EXPECT_EQ(failure(), "Pruned original sale evidence is incomplete");
    // Order 7 was never sold and has no proof: the answer is empty, and not a failure.
    EXPECT_FALSE(runTask(RetainedCommercialEvidence::orderForReturn(*storage_, orderOf(7))).has_value());
}

}  // namespace
}  // namespace tovera
