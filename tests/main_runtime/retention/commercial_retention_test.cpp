/*
 * Checks the identity, time and status rules of commercial retention on documents and JSON built
 * in memory, without a database. Each case calls static functions of MainCommercialRetention, so
 * the cases share no state and can run in any order. The last case also supplies the lookup
 * callback through which a line climbs to its root document.
 */
#include "main_runtime/retention/commercial_retention.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "protocol/core/failures.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

using Ids = std::set<std::string>;

TEST(CommercialIdentityRules, FinalStatusesBelongToTheirClassOnly) {
    struct Case {
        const char* kind;
        const char* status;
        bool final;
    };
    // A status counts only together with its kind: COMMITTED_LOCALLY ends a paid return but leaves
    // a purchase receipt open.
    const std::vector<Case> cases{
        {"MAIN_LOCAL_ORDER", "PAYMENT_PENDING", false}, {"POS_ORDER", "CLOSED", true},
        {"MAIN_LOCAL_PAID_RETURN", "COMMITTED_LOCALLY", true}, {"PURCHASE_RECEIPT", "COMMITTED_LOCALLY", false},
        {"STOCK_TRANSFER", "RECEIVED", true},           {"STOCK_COUNT", "CONFIRMED", false},
        {"MAIN_LOCAL_ORDER", "", false},
    };
    for (const Case& c : cases) {
        // A kind without a class gives an empty result, so it is tested before it is dereferenced;
        // such a case would count as not final.
        const auto commercialClass = MainCommercialRetention::classOf(c.kind);
        EXPECT_EQ(commercialClass && MainCommercialRetention::final(*commercialClass, c.status), c.final)
            << c.kind << " " << c.status;
    }
}

TEST(CommercialIdentityRules, LatestIsTheLatestTextTimeInAnyNotation) {
    // A time that is not text is passed over without an error, which here leaves no time at all.
    EXPECT_FALSE(MainCommercialRetention::latest(Json{{"created_at", 5}}).has_value());
    // 10:00+02:00 and 08:00+00 are one instant, and closed_at lies a day earlier. The tie goes to
    // updated_at, and its text comes back as it was written.
    const auto latest = MainCommercialRetention::latest(
        Json{{"created_at", "2025-03-01T10:00:00+02:00"}, {"updated_at", "2025-03-01 08:00:00+00"},
             {"closed_at", "2025-02-28T08:00:00Z"}});
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->text(), "2025-03-01 08:00:00+00") << "the same instant later in the field order is not kept";
}

TEST(CommercialIdentityRules, ReferencesAreFoundAtAnyDepthAndInsideEmbeddedJson) {
    const Json value{{"customer_id", "A"},
                     {"order_id", "B"},
                     {"nested", {{"lot_ids", {"C", 5}}}},
                     {"reference_ids", {"D"}},
                     {"owner_operation_ids", {"E"}},
                     {"raw_payload", R"({"return_id":"F","lines":[{"order_line_id":"G"}]})"}};
    // Ids come back in lower case. customer_id is not followed, and the number 5 among the lot ids
    // is dropped.
    EXPECT_EQ(MainCommercialRetention::references(value), (Ids{"b", "c", "d", "e", "f", "g"}));
    try {
        MainCommercialRetention::references(Json{{"raw_payload", "[1,2]"}});
        // Without this line a call that throws nothing would pass.
        ADD_FAILURE();
    } catch (const FormatException& failure) {
        EXPECT_EQ(failure.message(), "Expected direct Full Sync object");
    }
}

TEST(CommercialIdentityRules, AReceiptIsKnownByTheLotsItCreatedAndAnOrderIsNot) {
    const Json lines = Json::array({Json{{"id", "L1"}, {"inventory_lot_id", "LOT1"}}});
    const CommercialDocument receipt{"PURCHASE_RECEIPT", "R", Json{{"lines", lines}, {"lot_ids", {"LOT2"}}}, {}, {}};
    EXPECT_EQ(MainCommercialRetention::aliases(receipt), (Ids{"r", "l1", "lot1", "lot2"}));

    const Json commercial{{"lines", lines}};
    const CommercialDocument order{"MAIN_LOCAL_ORDER", "O",
                                   Json{{"commercial", WireJson::javascript(commercial)},
                                        {"allocations", {Json{{"id", "A1"}}}},
                                        {"movements", {Json{{"id", "M1"}}, Json{{"id", 7}}}}},
                                   {}, {}};
    // The lines are the same as the receipt's, but LOT1 is no alias of the order. The movement id
    // 7 is dropped because it is not text.
    EXPECT_EQ(MainCommercialRetention::aliases(order), (Ids{"o", "l1", "a1", "m1"}));
}

TEST(CommercialIdentityRules, ALineWalksUpToItsRootIgnoringCaseAndStopsAtLoops) {
    const std::vector<CommercialDocument> documents{
        {"SALE_RETURNS", "ret", Json::object(), {}, {}},
        {"RETURN_LINES", "line", Json{{"sale_return_id", "RET"}}, {}, {}},
        {"RETURN_ALLOCATIONS", "alloc", Json{{"return_line_id", "line"}}, {}, {}},
        {"RETURN_ALLOCATIONS", "loop-a", Json{{"return_line_id", "loop-b"}}, {}, {}},
        {"RETURN_LINES", "loop-b", Json{{"sale_return_id", "loop-a"}}, {}, {}},
    };
    // The first root or line document in list order, as the sweep's parent index finds it.
    const CommercialDocumentFinder find = [&](const std::string& lowerId) -> std::optional<CommercialDocument> {
        for (const CommercialDocument& candidate : documents) {
            // The id asked for is already in lower case, so only the candidate's is folded.
            if (lowerAscii(candidate.id) == lowerId && (MainCommercialRetention::classOf(candidate.kind) ||
                                                        MainCommercialRetention::isLineKind(candidate.kind))) {
                return candidate;
            }
        }
        return std::nullopt;
    };
    // Two steps: alloc names line, and line names RET, which finds ret.
    const auto root = MainCommercialRetention::parent(documents[2], find);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->id, "ret");
    // loop-a and loop-b name each other, so the walk has to notice the repeat and end without a
    // root.
    EXPECT_FALSE(MainCommercialRetention::parent(documents[3], find).has_value());
    const CommercialDocument orphan{"REFUNDS", "x", Json{{"sale_return_id", "missing"}}, {}, {}};
    EXPECT_FALSE(MainCommercialRetention::parent(orphan, find).has_value());
}

}  // namespace
}  // namespace tovera
