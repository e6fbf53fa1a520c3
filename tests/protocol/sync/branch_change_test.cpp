/*
 * Pins how the branch change feed and the terminal cursor are decoded. A page is decoded from its
 * body together with the branch asked for and the revision already held, and its changes must
 * belong to that branch and rise strictly from that revision. Revisions travel as text and
 * instants need a zone. Failing cases compare the FormatException message, which also shows the
 * order of the checks.
 */
#include "protocol/sync/branch_change.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"

namespace tovera {
namespace {

const std::string kBranch = "2b1c0f4e-8a61-4f1e-9d53-0c6f4b7a9e21";

// Builds a valid change whose revision the caller picks, so pages can be put in or out of order.
// The payload has b before a, which lets a test see whether member order survives.
Json change(const std::string& revision) {
    return Json{
        {"id", "6f9a4c1e-3b2d-4e8f-a1c7-5d0b9e2f4a63"},
        {"branch_id", kBranch},
        {"branch_revision", revision},
        {"entity_type", "POS_ORDER"},
        {"entity_id", "0d4e7b2a-9c1f-4a6e-8b3d-2f5c7a9e1b04"},
        {"operation", "UPSERT"},
        {"schema_version", "2"},
        {"correlation_id", "8e3f1a7c-2d4b-4c9e-b6a1-7f0d3e5c8b92"},
        {"created_at", "2024-05-01 10:00:00.25+02"},
        {"payload", {{"b", "1"}, {"a", "2"}}},
    };
}

// Json(changes) turns the vector into a JSON array, the outer form a page must have.
std::string pageText(const std::vector<Json>& changes) { return WireJson::javascript(Json(changes)); }

// Returns the message instead of throwing, so a table can compare it; a page that decodes gives
// "no failure". An exception that is not a FormatException is not caught and fails the calling
// test.
std::string pageFailure(const std::string& body, const std::string& branch = kBranch, const char* since = "4") {
    try {
        BranchFeedPage::decode(body, branch, ProtocolInt64::parse(since));
    } catch (const FormatException& failure) {
        return failure.message();
    }
    return "no failure";
}

TEST(BranchFeedPage, KeepsChangesInBodyOrder) {
    Json first = change("5");
    // A member the decoder does not know must stay in rawText, which is checked below against the
    // text of the whole object.
    first["server_note"] = "kept";
    // Revisions 5 and 9 after 4 are accepted: they have to rise, but gaps are allowed.
    const std::string body = pageText({first, change("9")});
    const BranchFeedPage page = BranchFeedPage::decode(body, kBranch, ProtocolInt64::parse("4"));
    EXPECT_EQ(page.rawBody(), body);
    EXPECT_EQ(page.branchId(), kBranch);
    EXPECT_EQ(page.sinceRevision().value(), 4);
    ASSERT_EQ(page.changes().size(), 2u);
    const BranchChange& decoded = page.changes()[0];
    EXPECT_EQ(decoded.branchRevision().value(), 5);
    // The key joins entity_type and schema_version with a slash.
    EXPECT_EQ(decoded.ownerKey(), "POS_ORDER/2");
    EXPECT_EQ(decoded.correlationId(), "8e3f1a7c-2d4b-4c9e-b6a1-7f0d3e5c8b92");
    EXPECT_EQ(decoded.rawText(), WireJson::javascript(first));
    EXPECT_NE(decoded.rawText().find("server_note"), std::string::npos);
    EXPECT_EQ(WireJson::javascript(decoded.payload()), R"({"b":"1","a":"2"})");
    EXPECT_EQ(page.changes()[1].branchRevision().value(), 9);
}

TEST(BranchFeedPage, AcceptsAnEmptyPage) {
    // Revision 0 is a valid starting point here, although a change itself may not have revision 0.
    EXPECT_TRUE(BranchFeedPage::decode("[]", kBranch, ProtocolInt64::parse("0")).changes().empty());
}

TEST(BranchFeedPage, RefusesPagesThatAreNotWholeAndOrdered) {
    // This is the same UUID in upper case; the branch is compared as text, so the page is refused.
    Json upperBranch = change("5");
    upperBranch["branch_id"] = "2B1C0F4E-8A61-4F1E-9D53-0C6F4B7A9E21";
    struct Case {
        const char* name;
        std::string body;
        std::string branch;
        std::string message;
    };
    // With the default since of 4 the first revision must be at least 5, so 4 is refused, and so
    // are 5 after 5 and 5 after 6. The branch id is checked before the body: otherwise "{}" with a
    // bad branch would report the missing array.
    const std::vector<Case> cases{
        {"bad branch asked for", "[]", "branch", "Expected UUID id"},
        {"bad branch checked before the body", "{}", "branch", "Expected UUID id"},
        {"not an array", "{}", kBranch, "Expected direct branch feed array"},
        {"element not an object", "[5]", kBranch, "Expected branch change object"},
        {"repeated revision", pageText({change("5"), change("5")}), kBranch, "Foreign branch or unordered feed revision"},
        {"falling revision", pageText({change("6"), change("5")}), kBranch, "Foreign branch or unordered feed revision"},
        {"first revision at since", pageText({change("4")}), kBranch, "Foreign branch or unordered feed revision"},
        {"branch in another letter case", pageText({upperBranch}), kBranch, "Foreign branch or unordered feed revision"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pageFailure(c.body, c.branch), c.message) << c.name;
    }
}

TEST(BranchChange, RefusesChangesWithTheFirstFailingCheck) {
    const std::vector<test::NamedMutation> cases{
        {"zero revision", [](Json& c) { c["branch_revision"] = "0"; }, "Protocol integer out of range"},
        {"numeric revision", [](Json& c) { c["branch_revision"] = 5; }, "Expected string branch_revision"},
        {"missing created_at", [](Json& c) { c.erase("created_at"); }, "Expected string created_at"},
        {"created_at in no zone", [](Json& c) { c["created_at"] = "2024-05-01 10:00:00"; },
         "Expected zoned protocol instant"},
        {"payload list", [](Json& c) { c["payload"] = Json::array(); }, "Expected object payload"},
        {"unknown operation", [](Json& c) { c["operation"] = "DELETE"; }, "Unknown feed operation"},
        {"unknown operation read last",
         [](Json& c) {
             // Two faults at once: the payload message comes back, so the operation is judged
             // after the shape of the payload.
             c["operation"] = "DELETE";
             c["payload"] = Json::array();
         },
         "Expected object payload"},
        {"unsafe value before the operation",
         [](Json& c) {
             // The number 1.5 in the payload is reported ahead of the bad operation; decimals have
             // to travel as strings.
             c["operation"] = "DELETE";
             c["payload"]["price"] = 1.5;
         },
         "Unsafe JSON value; protocol decimals and int64 must be strings"},
    };
    for (const test::NamedMutation& c : cases) {
        Json object = change("5");
        c.mutate(object);
        try {
            BranchChange::fromJson(object);
            // Without this line a change that decodes would pass the test unnoticed, since the
            // message is compared only in the catch block.
            ADD_FAILURE() << "accepted: " << c.fault;
        } catch (const FormatException& failure) {
            EXPECT_EQ(failure.message(), c.expected) << c.fault;
        }
    }
}

// The two instants are written differently, one with T and Z and the other with a space and
// +02:00; both forms must decode. last_acknowledged_at may be null.
Json cursor() {
    return Json{
        {"terminal_id", "5a7e2c9d-1f3b-4d6a-8e0c-9b2f4d6a8c13"},
        {"branch_id", kBranch},
        {"last_applied_revision", "12"},
        {"client_schema_version", "1"},
        {"row_version", "0"},
        {"last_acknowledged_at", nullptr},
        {"created_at", "2024-05-01T08:00:00Z"},
        {"updated_at", "2024-05-01 10:00:00+02:00"},
    };
}

TEST(TerminalCursor, KeepsWhatTheClientCompares) {
    const TerminalCursor decoded = TerminalCursor::fromJson(cursor());
    EXPECT_EQ(decoded.terminalId(), "5a7e2c9d-1f3b-4d6a-8e0c-9b2f4d6a8c13");
    EXPECT_EQ(decoded.branchId(), kBranch);
    EXPECT_EQ(decoded.clientSchemaVersion(), "1");
    EXPECT_EQ(decoded.lastAppliedRevision().value(), 12);

    Json acknowledged = cursor();
    // A set value is read as an instant too, here with a fraction and an offset of hours alone.
    acknowledged["last_acknowledged_at"] = "2024-05-01 10:00:00.5+02";
    EXPECT_NO_THROW(TerminalCursor::fromJson(acknowledged));
}

TEST(TerminalCursor, RefusesBadAnswers) {
    struct Case {
        const char* key;
        Json value;
        std::string message;
    };
    // Null is allowed for last_acknowledged_at but not for updated_at, and a value that is present
    // must be text holding a zoned instant. The revision 12 is refused as a number, although the
    // text "12" is valid.
    const std::vector<Case> cases{
        {"last_applied_revision", 12, "Expected string last_applied_revision"},
        {"row_version", "-1", "Expected canonical nonnegative int64 text"},
        {"last_acknowledged_at", true, "Expected nullable string last_acknowledged_at"},
        {"last_acknowledged_at", "yesterday", "Expected zoned protocol instant"},
        {"updated_at", nullptr, "Expected string updated_at"},
    };
    for (const Case& c : cases) {
        Json object = cursor();
        object[c.key] = c.value;
        try {
            TerminalCursor::fromJson(object);
            ADD_FAILURE() << "accepted " << c.key;
        } catch (const FormatException& failure) {
            EXPECT_EQ(failure.message(), c.message) << c.key;
        }
    }
}

}  // namespace
}  // namespace tovera
