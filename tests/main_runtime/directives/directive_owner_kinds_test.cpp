// Expiry and supplier-return directives through the owner, from boundary to acknowledgement.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "main_runtime/directives/directive_evidence.h"
#include "main_runtime/directives/directive_owner_fixture.h"
#include "main_runtime/sales/lot_reader.h"
#include "protocol/core/decode.h"
#include "protocol/core/sha256.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

const std::string kLotA = testUuid(1801);
const std::string kLotB = testUuid(1802);


Json returnLine(const std::string& lotId, const std::string& quantity) {
    return Json{{"inventory_lot_id", lotId}, {"base_unit_quantity", quantity}, {"unit_cost_snapshot", "2.5"},
                {"reason", "Damaged"}};
}

Json returnPayload(std::vector<Json> lines) {
    return Json{{"supplier_id", testUuid(1810)}, {"return_number", "SR-9"}, {"notes", nullptr}, {"lines", lines}};
}

class DirectiveOwnerKindsTest : public DirectiveOwnerTest {
protected:
    std::string physicalOf(const std::string& lotId) {
        for (const FefoLot& lot : runTask(MainSaleLots(*storage_).load(kStock))) {
            if (lot.lotId() == lotId) return lot.physical().toWire();
        }
        return "absent";
    }
};

TEST_F(DirectiveOwnerKindsTest, EachKindCommitsItsDocumentAtTheNextSequenceAndIsAcknowledged) {
    // Manual expiry takes what is available; a supplier return takes quarantined stock.
    addLot(kLotA, "10.000000", "0.000000", "4.000000");
    addLot(kLotB, "6.000000", "0.000000", "3.000000", "2025-06-01");
    struct Case {
        const char* name;
        std::string kind;
        Json payload;
        std::string outcome;
        std::size_t effects;
        std::string lotA;
        std::string lotB;
    };
    const std::vector<Case> cases{
        // 0.000001 over what the lot holds: declined whole, still committed with its document.
        {"a manual expiry over the lot", "EXPIRY_MANUAL", DirectiveTest::expiryPayload(kLotA, "6.000001"),
         "DECLINED_BEFORE_COMMIT", 0, "10.000000", "6.000000"},
        {"a manual expiry within the lot", "EXPIRY_MANUAL", DirectiveTest::expiryPayload(kLotA, "4"), "APPLIED", 1, "6.000000",
         "6.000000"},
        // A lot's lines together are 0.000001 over it: the whole return is declined, the other lot's line too.
        {"a supplier return over a lot", "SUPPLIER_RETURN",
         returnPayload({returnLine(kLotB, "1"), returnLine(kLotA, "3"), returnLine(kLotA, "1.000001")}),
         "DECLINED_BEFORE_COMMIT", 0, "6.000000", "6.000000"},
        {"a supplier return over two lots", "SUPPLIER_RETURN",
         returnPayload({returnLine(kLotB, "1.5"), returnLine(kLotA, "2"), returnLine(kLotB, "0.5")}),
         "APPLIED", 3, "4.000000", "4.000000"},
        // The sweep writes off what is available and leaves the quarantined rest.
        {"an expiry sweep", "EXPIRY_SWEEP", DirectiveTest::expiryPayload(kLotA), "APPLIED", 1, "2.000000", "4.000000"},
    };
    std::int64_t sequence = 0;
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.name);
        const std::string id = testUuid(1820 + static_cast<int>(n));
        const StoredLocalResult result = apply(offer(c.kind, c.payload, id));
        EXPECT_EQ(result.envelope().localSequence().value(), ++sequence);
        const Json application = syncObject(result.resultJson()).at("application");
        EXPECT_EQ(application.at("outcome"), c.outcome);
        EXPECT_EQ(application.at("effects").size(), c.effects);
        EXPECT_EQ(application.at("business_date"), "2025-03-01");
        EXPECT_EQ(service_.state(id), "ACKNOWLEDGED");
        EXPECT_EQ(physicalOf(kLotA), c.lotA);
        EXPECT_EQ(physicalOf(kLotB), c.lotB);
        EXPECT_EQ(slot(), "none");
    }
    EXPECT_EQ(service_.count("ack"), static_cast<int>(cases.size()));
}

// The texts a Main wrote before are what later readers and the service hold:
// the local document, the stored result and the envelope keep their bytes
// (the hashes are of the texts as this Main has always written them).
TEST_F(DirectiveOwnerKindsTest, TheDocumentResultAndEnvelopeKeepTheirBytes) {
    const std::string otherStock = testUuid(1830);
    const std::string otherBatch = testUuid(1831);
    addStock(otherStock, otherBatch);
    addLot(kLotB, "6.000000", "0.000000", "3.000000", "2025-06-01");
    addLot(testUuid(1803), "2.000000", "1.000000", "0.000000", "2025-04-01", otherStock);
    addLot(kLotA, "10.000000", "0.000000", "4.000000");
    addLot(testUuid(1800), "5.000000", "0.000000", "1.000000", "2025-05-01", otherStock);
    struct Case {
        const char* name;
        std::string kind;
        Json payload;
        std::string documentHash;
        std::string envelopeHash;
    };
    // A recall over the first stock; a return over lots of both stocks, each with a lot it does not name.
    const std::vector<Case> cases{
        {"a recall", "RECALL", recallPayload(), "78088e2cdef0beec9d79b9ed7bf42f0d5f8f15e519c8949b2cceeb3ee6c66891",
         "70964553083e0603a2b92a6ae9cc4502a96124185e942534f16ac6986017c9d8"},
        {"a supplier return", "SUPPLIER_RETURN",
         returnPayload({returnLine(testUuid(1800), "1"), returnLine(kLotB, "2"), returnLine(testUuid(1800), "0.5")}),
         "03432068e23d6b7f4205972136193eaeba4c151ea022e1c76d2ca355caff7fb5",
         "fffc6873bc090cc4cf5124b61f7836c8495b6cba69e522fef23f372b3879d7a6"},
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.name);
        const std::string id = testUuid(1840 + static_cast<int>(n));
        const StoredLocalResult result = apply(offer(c.kind, c.payload, id));
        const std::string text = document(localApplicationKind(c.kind), id).value();
        EXPECT_EQ(result.resultJson(), text);
        EXPECT_EQ(sha256Hex(text), c.documentHash) << text;
        EXPECT_EQ(sha256Hex(result.envelope().wireBytes()), c.envelopeHash) << result.envelope().wireBytes();
    }
}

// The lots before the commit are written straight to text: each entry is what
// writing its lot as JSON gives, a lot without expiry with a null one.
TEST_F(DirectiveOwnerKindsTest, TheStockBeforeIsWhatWritingItsLotsAsJsonGives) {
    addLot(kLotA, "10.000000", "0.000000", "4.000000");
    Json undated = SeededMainDatabase::lot(kLotB, kStock, "2025-06-01", "6.000000");
    undated["pharmacy_id"] = scope().pharmacyId();
    undated["branch_id"] = scope().branchId();
    undated["on_hold_projection"] = "1.000000";
    undated["quarantine_projection"] = "2.000000";
    undated["effective_expiry_date"] = nullptr;
    undated["expiry_precision"] = "NONE";
    undated["original_expiry_value"] = nullptr;
    addReplicaRow(kCheckpoint, "inventory.inventory_lots", undated);
    exec("INSERT INTO stock_baselines(lot_id,quantity) VALUES('" + kLotB + "','6.000000')");
    const std::string id = testUuid(1850);
    apply(offer("RECALL", recallPayload(), id));
    const std::string text = document(localApplicationKind("RECALL"), id).value();
    const Json stored = syncObject(text);
    const Json& before = stored.at("stock_before");
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before.at(0).at("expiry"), "2025-03-01");
    EXPECT_TRUE(before.at(1).at("expiry").is_null());
    EXPECT_EQ(before.at(1).at("hold"), "1.000000");
    EXPECT_NE(text.find("\"stock_before\":" + WireJson::javascript(before) + ","), std::string::npos) << text;
}

}  // namespace
}  // namespace tovera::test
