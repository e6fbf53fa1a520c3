// The write-off log over directives applied by the real directive owner and
// over application documents as the Main stores them.
#include "main_runtime/waste/write_off_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/directives/directive_owner_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/required_work_store.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

const std::string kLotA = testUuid(1901);
const std::string kLotB = testUuid(1902);
// This lot is not added in SetUp, so lines that refer to it find no catalogue entry.
const std::string kUnknownLot = testUuid(1903);

// Quantities are passed on as written, which lets a test see whether the log shows "1.5" unchanged
// or rewrites it with six decimals.
Json returnLine(const std::string& lotId, const std::string& quantity) {
    return Json{{"inventory_lot_id", lotId}, {"base_unit_quantity", quantity}, {"unit_cost_snapshot", "2.5"},
                {"reason", "Damaged"}};
}

// Offers two sources of log entries: directives applied by the real owner, and work items or
// application documents placed in storage by hand for states that are awkward to reach through it.
class WriteOffLogTest : public DirectiveOwnerTest {
protected:
    void SetUp() override {
        DirectiveOwnerTest::SetUp();
        // Lines carry only a lot id; the log reaches both names through the lot's product, so this
        // row must be in the checkpoint the lots use.
        addReplicaRow(kCheckpoint, "catalog.product_names",
                      Json{{"pharmacy_product_id", kPharmacyProduct}, {"central_product_id", kProduct},
                           {"name_en", "Calmol 500"}, {"name_ar", "كالمول"}});
        // Lot A keeps the fixture's default expiry, 2025-03-01, while lot B gets 2025-06-01. The
        // differing dates show which lot a line was resolved through.
        addLot(kLotA, "10.000000");
        addLot(kLotB, "6.000000", "0.000000", "3.000000", "2025-06-01");
    }

    // Builds a new log for each call, so a second load in the same test reflects storage as it is
    // then.
    std::vector<WriteOffRecord> load() { return runTask(WriteOffLog(*storage_).load()); }

    // The Main's work item of the directive in the server state.
    void remember(const std::string& kind, const Json& payload, const std::string& state, const std::string& id) {
        runTask(RequiredWorkStore(*storage_).remember(RemoteRequiredWork::directive(
            WireJson::javascript(directiveObject(kind, payload, kUser, state, 1, id)), scope(), true)));
    }

    // Writes the document straight into storage, without a directive, receipt or work item beside
    // it. The log therefore has to build the record from this document alone.
    void putApplication(const std::string& kind, const std::string& id, const Json& object) {
        inJob([&](StorageTransaction& transaction) {
            LocalDocuments(transaction.connection()).add(kind, id, WireJson::javascript(object));
        });
    }

    // The statement must have exactly one placeholder, which takes the id.
    void sql(const std::string& statement, const std::string& id) {
        inJob([&](StorageTransaction& transaction) { transaction.connection().prepare(statement).bindText(1, id).run(); });
    }

    // The kind inside the document is fixed to EXPIRY_MANUAL, so the records made from it are
    // listed under that kind.
    static Json expiryApplication(const Json& manifest, const Json& application) {
        return Json{{"kind", "EXPIRY_MANUAL"}, {"manifest", manifest}, {"application", application}};
    }
};

// The steps share one storage and their deletions last, so their order counts. Step three removes
// the acknowledgement, which lets step four show that the server state alone is enough for
// CONFIRMED. Step five then removes the receipt too, and the status falls back to WAITING_TO_SEND.
TEST_F(WriteOffLogTest, StatusFollowsHowFarTheAppliedDirectiveGot) {
    const Json payload = expiryPayload(kLotA, "4");
    const StoredLocalResult result = apply(offer("EXPIRY_MANUAL", payload));
    // The first step expects CONFIRMED while the server state is still PENDING, which only this
    // stored acknowledgement can explain.
    ASSERT_TRUE(document("MAIN_DIRECTIVE_ACK_RESULT", kDirective)) << "the owner's upload was acknowledged";
    struct Step {
        const char* name;
        std::string state;
        std::string statement;  // run first, with the directive or operation id
        std::string id;
        std::string status;
    };
    const std::vector<Step> steps{
        {"acknowledged here, still pending there", "PENDING", "", "", "CONFIRMED"},
        {"failed there though applied", "FAILED", "", "", "NEEDS_ATTENTION"},
        {"a receipt without acknowledgement", "PENDING",
         "DELETE FROM local_documents WHERE kind='MAIN_DIRECTIVE_ACK_RESULT' AND id=?", kDirective, "SENT"},
        {"acknowledged in the server state only", "ACKNOWLEDGED", "", "", "CONFIRMED"},
        {"no receipt yet", "PENDING", "DELETE FROM local_cloud_receipts WHERE operation_id=?",
         result.envelope().id(), "WAITING_TO_SEND"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (!step.statement.empty()) sql(step.statement, step.id);
        // Remembers the same directive id again, so the state changes from step to step without
        // adding a second work item to the log.
        remember("EXPIRY_MANUAL", payload, step.state, kDirective);
        const std::vector<WriteOffRecord> records = load();
        // The directive has both a work item and an application document in storage, and the two
        // are merged into one record.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].status(), step.status);
        // The result tells what happened to the stock here. It stays WRITTEN_OFF even in the step
        // where the server state is FAILED; only the status changes.
        EXPECT_EQ(records[0].result(), "WRITTEN_OFF");
        ASSERT_EQ(records[0].lines().size(), 1u);
        // The directive asked for "4"; the six decimals show that the quantity comes from the
        // applied effects and not from the manifest.
        EXPECT_EQ(records[0].lines()[0].baseUnitQuantity(), "4.000000");
        EXPECT_EQ(records[0].lines()[0].name(), "Calmol 500");
        EXPECT_EQ(records[0].lines()[0].nameAr(), "كالمول");
        EXPECT_EQ(records[0].lines()[0].expiryDate(), "2025-03-01");
    }
}

TEST_F(WriteOffLogTest, ListsWorkAndApplicationsWithTheirLinesResultsAndTimesNewestFirst) {
    // Work alone: a sweep not applied yet, its quantity unknown.
    remember("EXPIRY_SWEEP", expiryPayload(kLotA), "PENDING", testUuid(1910));
    // Neither a recall nor anything but a directive is listed.
    remember("RECALL", recallPayload(), "PENDING", testUuid(1911));
    // Applications whose work is gone.
    putApplication("MAIN_SUPPLIER_RETURN_LOCAL_APPLICATION", testUuid(1912),
                   Json{{"kind", "SUPPLIER_RETURN"},
                        {"manifest", Json{{"return_number", "SR-9"},
                                          {"lines", Json::array({returnLine(kLotB, "1.5"), returnLine(kUnknownLot, "2"),
                                                                 returnLine(kLotA, "0.5")})}}},
                        {"application", Json{{"applied_at", "2025-03-02T10:00:00Z"},
                                             {"outcome", "DECLINED_BEFORE_COMMIT"},
                                             {"effects", Json::array()},
                                             {"document", Json{{"available_quarantine_quantity", "2.500000"}}}}}});
    // An applied write-off shows the sum of its effects: 1.500000 + 2.000000 + 0.250000 =
    // 3.750000. The 9 in the manifest is not shown.
    putApplication("MAIN_EXPIRY_LOCAL_APPLICATION", testUuid(1913),
                   expiryApplication(expiryPayload(kLotA, "9"),
                                     Json{{"applied_at", "2025-03-01T23:00:00Z"},
                                          {"outcome", "APPLIED"},
                                          {"effects", Json::array({Json{{"base_unit_quantity", "1.500000"}},
                                                                   Json{{"base_unit_quantity", "2.000000"}},
                                                                   Json{{"base_unit_quantity", "0.250000"}}})},
                                          {"document", Json::object()}}));
    // With no effects to add up, the line falls back to the manifest's quantity as written, "4",
    // and the document supplies the available 0.000000.
    putApplication("MAIN_EXPIRY_LOCAL_APPLICATION", testUuid(1914),
                   expiryApplication(expiryPayload(kLotA, "4"), Json{{"applied_at", "2025-03-01T09:00:00Z"},
                                                                     {"outcome", "NO_STOCK_EFFECT"},
                                                                     {"effects", Json::array()},
                                                                     {"document", Json{{"available_quantity", "0.000000"}}}}));
    // An application without a time: it stays at the top.
    putApplication("MAIN_EXPIRY_LOCAL_APPLICATION", testUuid(1915),
                   expiryApplication(expiryPayload(kLotA, "12"), Json{{"outcome", "DECLINED_BEFORE_COMMIT"},
                                                                      {"document", Json{{"available_quantity", "10.000000"}}}}));

    const std::vector<WriteOffRecord> records = load();
    // Five records remain of the six entries stored, as the recall is left out. The ASSERT also
    // guards the indexing of records below.
    ASSERT_EQ(records.size(), 5u);
    struct Shown {
        std::string kind;
        std::optional<std::string> result;
        std::string status;
        std::optional<std::string> at;
        std::optional<std::string> available;
        std::vector<std::string> quantities;
    };
    // In order: the record without a time, then 2 March 10:00, 1 March 23:00, 09:00 and 07:00.
    // DECLINED_BEFORE_COMMIT reads as short stock for an expiry and as short quarantine for a
    // supplier return, each with its own available field. The four applications have no receipt
    // and wait to be sent; the sweep has no application yet, so it has no result and waits for
    // sync.
    const std::vector<Shown> expected{
        {"EXPIRY_MANUAL", "NOT_ENOUGH_STOCK", "WAITING_TO_SEND", std::nullopt, "10.000000", {"12"}},
        {"SUPPLIER_RETURN", "NOT_ENOUGH_IN_QUARANTINE", "WAITING_TO_SEND", "2025-03-02T10:00:00Z", "2.500000",
         {"1.5", "2", "0.5"}},
        {"EXPIRY_MANUAL", "WRITTEN_OFF", "WAITING_TO_SEND", "2025-03-01T23:00:00Z", std::nullopt, {"3.750000"}},
        {"EXPIRY_MANUAL", "NOTHING_TO_WRITE_OFF", "WAITING_TO_SEND", "2025-03-01T09:00:00Z", "0.000000", {"4"}},
        {"EXPIRY_SWEEP", std::nullopt, "WAITING_FOR_SYNC", "2025-03-01T07:00:00Z", std::nullopt, {"0.000000"}},
    };
    for (std::size_t n = 0; n < expected.size(); ++n) {
        SCOPED_TRACE(n);
        const WriteOffRecord& record = records[n];
        EXPECT_EQ(record.kind(), expected[n].kind);
        EXPECT_EQ(record.result(), expected[n].result);
        EXPECT_EQ(record.status(), expected[n].status);
        EXPECT_EQ(record.at(), expected[n].at);
        EXPECT_EQ(record.available(), expected[n].available);
        // Collected in line order, so the comparison also proves that the three lines of the
        // return keep the order of the manifest.
        std::vector<std::string> quantities;
        for (const WriteOffLine& line : record.lines()) quantities.push_back(line.baseUnitQuantity());
        EXPECT_EQ(quantities, expected[n].quantities);
    }
    const WriteOffRecord& supplierReturn = records[1];
    EXPECT_EQ(supplierReturn.returnNumber(), "SR-9");
    // Each line is named through its own lot; a lot the catalogue lacks has no name and no expiry.
    EXPECT_EQ(supplierReturn.lines()[0].expiryDate(), "2025-06-01");
    // An unresolved lot yields an empty name but no value at all for the Arabic name and the
    // expiry; callers must handle both forms.
    EXPECT_EQ(supplierReturn.lines()[1].name(), "");
    EXPECT_EQ(supplierReturn.lines()[1].nameAr(), std::nullopt);
    EXPECT_EQ(supplierReturn.lines()[1].expiryDate(), std::nullopt);
    // An unknown expiry is not the same as a lot that has none, so this flag stays false although
    // the date is missing.
    EXPECT_FALSE(supplierReturn.lines()[1].noExpiry());
    // The unknown lot in the middle doesn't stop the line after it from being named.
    EXPECT_EQ(supplierReturn.lines()[2].name(), "Calmol 500");
    // The return number is taken from a supplier return's manifest; an expiry record leaves it
    // unset.
    EXPECT_EQ(records[2].returnNumber(), std::nullopt);
}

// One bad document makes the whole load fail instead of being skipped, so a write-off can't
// silently drop out of the list.
TEST_F(WriteOffLogTest, FailsWholeOnAnUnreadableDocumentOrEffect) {
    // The effect has seven decimals, one more than the six used for stock quantities, so it can't
    // be added up exactly.
    putApplication("MAIN_EXPIRY_LOCAL_APPLICATION", testUuid(1920),
                   expiryApplication(expiryPayload(kLotA, "1"), Json{{"applied_at", "2025-03-01T09:00:00Z"},
                                                                     {"outcome", "APPLIED"},
                                                                     {"effects", Json::array({Json{{"base_unit_quantity", "1.0000001"}}})}}));
    // Checks only that the load is refused, whatever the wording.
    EXPECT_NE(formatRefusal([&] { load(); }), "accepted");
    // Each bad document is removed before the next is stored; otherwise the load could stop at the
    // old one and the message checked below would prove nothing.
    sql("DELETE FROM local_documents WHERE id=?", testUuid(1920));
    inJob([&](StorageTransaction& transaction) {
        // The text is valid JSON but an array, so the refusal comes from the check for an object
        // and not from the parser.
        LocalDocuments(transaction.connection()).add("MAIN_SUPPLIER_RETURN_LOCAL_APPLICATION", testUuid(1921), "[1]");
    });
    EXPECT_EQ(formatRefusal([&] { load(); }), "Expected direct Full Sync object");
    sql("DELETE FROM local_documents WHERE id=?", testUuid(1921));
    // This document has no application either, yet the missing line quantity is what gets
    // reported. A line without a quantity is refused, not shown as zero.
    putApplication("MAIN_SUPPLIER_RETURN_LOCAL_APPLICATION", testUuid(1922),
                   Json{{"kind", "SUPPLIER_RETURN"}, {"manifest", Json{{"lines", Json::array({Json{{"inventory_lot_id", kLotA}}})}}}});
    EXPECT_EQ(formatRefusal([&] { load(); }), "Expected string base_unit_quantity");
}

}  // namespace
}  // namespace tovera::test
