/*
 * Checks how checkpoint manifests and pages are decoded, hashed and matched with the context and
 * descriptor they belong to. rows() feeds descriptor() and page(), which share pageHash();
 * manifest() puts descriptors into a valid object, and sealed() adds its hash. Faults are mostly
 * made by editing a fresh manifest, sealing it again and decoding its text, so that the hash is
 * right and the intended check refuses. Tests of the hash itself leave out the second sealing.
 */
#include "protocol/full_sync/checkpoint_manifest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/full_sync/checkpoint_readers.h"
#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

using test::formatRefusal;
using namespace test::sample;

// Ids run from "0" to count - 1 as text. A count of 0 gives an empty array and not null, because
// the list starts as an array.
Json rows(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back(Json{{"id", std::to_string(i)}, {"name", "row"}});
    }
    return list;
}

// Covers kind and rows only. The page number and the count are outside the hash, so tests can
// change either one and leave the hash valid.
std::string pageHash(const std::string& kind, const Json& pageRows) {
    return WireJson::canonicalHash(Json{{"kind", kind}, {"rows", pageRows}});
}

// The count is taken from the rows and so agrees with them; tests that need a false count
// overwrite it afterwards.
Json descriptor(int number, const std::string& kind, const Json& pageRows) {
    return Json{{"number", number}, {"count", pageRows.size()}, {"kind", kind}, {"hash", pageHash(kind, pageRows)}};
}

// The manifest with "hash" written last, over every other key as it stands.
Json sealed(Json manifest) {
    // An old hash must go first, or it would be hashed along with the rest. This also makes it
    // harmless to seal a manifest twice.
    manifest.erase("hash");
    manifest["hash"] = WireJson::canonicalHash(manifest);
    return manifest;
}

// A valid manifest that sits on a limit. The capture instant is 08:00:00.5 UTC on 31 May and the
// cutoff is the same time on 1 May, exactly 30 days earlier. The sequences 40, 41 and 42 differ,
// so a mix-up between after, incorporated and server would show.
Json manifest() {
    return sealed(Json{
        {"id", kCheckpoint},
        {"schema_version", "1"},
        {"run_id", kRun},
        {"retry_count", 2},
        {"session_id", kSession},
        {"main_terminal_id", kTerminal},
        {"branch_id", kBranch},
        {"pharmacy_id", kPharmacy},
        {"captured_at", "2024-05-31T10:00:00.5+02:00"},
        {"history_cutoff_at", "2024-05-01T08:00:00.500000Z"},
        {"after_sequence", "40"},
        {"server_sequence", "42"},
        {"incorporated_through_sequence", "41"},
        {"branch_revision", "900"},
        {"projection_policy", "BASELINE_WITH_PENDING_EFFECTS"},
        {"cloud_deletes_allowed", false},
        {"pages", {descriptor(0, "identity.branches", rows(1)), descriptor(1, "pos.orders", rows(3))}},
        {"credit_snapshot", {{"schema_version", "1"}}},
        {"catalogue", "separate"},
    });
}

CheckpointManifest decoded(const Json& object) { return CheckpointManifest::decode(WireJson::javascript(object)); }

// The defaults repeat the values in manifest(), so context() matches it and a test passes only
// what should differ.
CheckpointContext context(const std::string& checkpoint = kCheckpoint, int retryCount = 2,
                          const char* afterSequence = "40") {
    return CheckpointContext(MainStoreScope(kPharmacy, kBranch, kTerminal), kSession, kRun, checkpoint, retryCount,
                             ProtocolInt64::parse(afterSequence));
}

TEST(CheckpointManifest, KeepsWhatItRead) {
    const std::string text = WireJson::javascript(manifest());
    const CheckpointManifest read = CheckpointManifest::decode(text);
    // The text is kept as received, not written anew from the decoded fields.
    EXPECT_EQ(read.storedText(), text);
    EXPECT_EQ(read.checkpointId(), kCheckpoint);
    EXPECT_EQ(read.retryCount(), 2);
    // The instant keeps its own spelling, with the +02:00 offset and the single fraction digit.
    EXPECT_EQ(read.capturedAt().text(), "2024-05-31T10:00:00.5+02:00");
    EXPECT_EQ(read.incorporatedThroughSequence().value(), 41);
    EXPECT_EQ(read.branchRevision().value(), 900);
    // Stops the test here if the size is wrong, since pages()[1] below would read past the end.
    ASSERT_EQ(read.pages().size(), 2u);
    EXPECT_EQ(read.pages()[1].kind(), "pos.orders");
    EXPECT_EQ(read.pages()[1].count(), 3);
    // Must hold before the optional is dereferenced in the next check.
    ASSERT_TRUE(read.creditBlock().has_value());
    EXPECT_EQ(WireJson::javascript(*read.creditBlock()), R"({"schema_version":"1"})");
    EXPECT_FALSE(read.loyaltyBlock().has_value());
}

TEST(CheckpointManifest, AcceptsTheBoundaryForms) {
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
    };
    // These edits stay just inside the rules: the page list may be empty, the optional keys may be
    // absent, and 250 rows are the most a page may declare. With all three sequences at 42 the
    // comparisons must allow equality.
    const std::vector<Case> cases{
        {"no pages", [](Json& m) { m["pages"] = Json::array(); }},
        {"no optional keys",
         [](Json& m) {
             m.erase("credit_snapshot");
             m.erase("catalogue");
         }},
        {"both blocks", [](Json& m) { m["loyalty_snapshot"] = Json::object(); }},
        {"equal sequences",
         [](Json& m) {
             m["after_sequence"] = "42";
             m["incorporated_through_sequence"] = "42";
         }},
        {"a page of 250 rows", [](Json& m) { m["pages"] = {descriptor(0, "pos.orders", rows(250))}; }},
    };
    for (const Case& c : cases) {
        Json object = manifest();
        c.edit(object);
        // Sealing after the edit is what lets the changed manifest get past the hash check.
        EXPECT_EQ(formatRefusal([&] { decoded(sealed(object)); }), "accepted") << c.name;
    }
}

TEST(CheckpointManifest, RefusesWithTheFirstFailingCheck) {
    Json extraDescriptorKey = descriptor(0, "pos.orders", rows(1));
    extraDescriptorKey["note"] = "x";
    // One real row is hashed but none is declared, so the count is the only fault in this
    // descriptor.
    Json zeroCount = descriptor(0, "pos.orders", rows(1));
    zeroCount["count"] = 0;
    // The expected text shows which check answers. A page count of 251 fails the range check,
    // while 0 gets past it and fails as an invalid declared page. The late cutoff is one
    // microsecond after the accepted one, so the comparison must keep microseconds. Two of the
    // lambdas refer to the descriptors above, which therefore have to outlive the list.
    const std::vector<test::NamedMutation> cases{
        {"run id", [](Json& m) { m["run_id"] = "run"; }, "Expected UUID run_id"},
        {"retry count as text", [](Json& m) { m["retry_count"] = "2"; }, "Invalid retry_count"},
        {"retry count too large", [](Json& m) { m["retry_count"] = 2147483648LL; }, "Invalid retry_count"},
        {"negative retry count", [](Json& m) { m["retry_count"] = -1; }, "Invalid retry_count"},
        {"capture instant", [](Json& m) { m["captured_at"] = "2024-05-31 10:00:00+02"; },
         "Expected zoned protocol instant"},
        {"server sequence", [](Json& m) { m["server_sequence"] = "042"; }, "Expected canonical nonnegative int64 text"},
        {"page count 251", [](Json& m) { m["pages"] = {descriptor(0, "pos.orders", rows(251))}; }, "Invalid page count"},
        {"page count 0", [&](Json& m) { m["pages"] = {zeroCount}; }, "Invalid declared checkpoint page"},
        {"descriptor with a fifth key", [&](Json& m) { m["pages"] = {extraDescriptorKey}; },
         "Invalid declared checkpoint page"},
        {"credit block null", [](Json& m) { m["credit_snapshot"] = nullptr; }, "credit_snapshot block must be an object"},
        {"loyalty block list", [](Json& m) { m["loyalty_snapshot"] = Json::array(); },
         "loyalty_snapshot block must be an object"},
        {"catalogue mode", [](Json& m) { m["catalogue"] = "inline"; }, "Unknown checkpoint catalogue mode"},
        {"schema version as number", [](Json& m) { m["schema_version"] = 1; },
         "Unsupported checkpoint manifest policy/schema"},
        {"cloud deletes", [](Json& m) { m["cloud_deletes_allowed"] = true; },
         "Unsupported checkpoint manifest policy/schema"},
        {"projection policy", [](Json& m) { m["projection_policy"] = "BASELINE"; },
         "Unsupported checkpoint manifest policy/schema"},
        {"extra key", [](Json& m) { m["note"] = "x"; }, "Unsupported checkpoint manifest policy/schema"},
        {"missing policy key", [](Json& m) { m.erase("projection_policy"); },
         "Unsupported checkpoint manifest policy/schema"},
        {"cutoff a microsecond late", [](Json& m) { m["history_cutoff_at"] = "2024-05-01T08:00:00.500001Z"; },
         "Invalid checkpoint boundaries or history cutoff"},
        {"after beyond server", [](Json& m) { m["after_sequence"] = "43"; },
         "Invalid checkpoint boundaries or history cutoff"},
        {"incorporated beyond server", [](Json& m) { m["incorporated_through_sequence"] = "43"; },
         "Invalid checkpoint boundaries or history cutoff"},
        {"pages from 1", [](Json& m) { m["pages"] = {descriptor(1, "pos.orders", rows(1))}; },
         "Checkpoint page set is not contiguous"},
        {"pages 0 and 2",
         [](Json& m) { m["pages"] = {descriptor(0, "pos.orders", rows(1)), descriptor(2, "pos.orders", rows(1))}; },
         "Checkpoint page set is not contiguous"},
    };
    for (const test::NamedMutation& c : cases) {
        Json object = manifest();
        c.mutate(object);
        EXPECT_EQ(formatRefusal([&] { decoded(sealed(object)); }), c.expected) << c.fault;
    }
}

TEST(CheckpointManifest, RefusesAFractionalRetryCount) {
    std::string text = WireJson::javascript(manifest());
    // Edits the text directly so that the number is surely spelled 2.0. The 15 characters replaced
    // are the quoted key, the colon and the digit. Although 2.0 equals 2, it is refused: a retry
    // count must be written as an integer.
    text.replace(text.find("\"retry_count\":2"), 15, "\"retry_count\":2.0");
    EXPECT_EQ(formatRefusal([&] { CheckpointManifest::decode(text); }), "Invalid retry_count");
}

TEST(CheckpointManifest, HashCoversEveryOtherKey) {
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
    };
    // Each edit leaves the old hash in place. The cases cover an optional key taken out, values
    // changed inside nested objects and a changed top-level value.
    const std::vector<Case> cases{
        {"catalogue", [](Json& m) { m.erase("catalogue"); }},
        {"credit block", [](Json& m) { m["credit_snapshot"]["schema_version"] = "2"; }},
        {"page list", [](Json& m) { m["pages"][1]["count"] = 2; }},
        {"boundary", [](Json& m) { m["branch_revision"] = "901"; }},
        // A fault found later (the cutoff) still gives the hash message first.
        {"cutoff", [](Json& m) { m["history_cutoff_at"] = "2024-05-01T08:00:00Z"; }},
    };
    for (const Case& c : cases) {
        Json object = manifest();
        c.edit(object);
        EXPECT_EQ(formatRefusal([&] { decoded(object); }), "Checkpoint manifest hash mismatch") << c.name;
    }
    Json upper = manifest();
    // An upper-case "A" in first place breaks the lower-case form whatever digit stood there. The
    // message differs from a mismatch, so the form of the hash is checked before it is compared.
    upper["hash"] = "A" + upper["hash"].get<std::string>().substr(1);
    EXPECT_EQ(formatRefusal([&] { decoded(upper); }), "Invalid supplied SHA-256");
}

// Both manifests are sealed again, so the wrong type is their only fault. A list of the wrong type
// and an entry of the wrong type raise TypeError, unlike the refusals with a fixed message above.
TEST(CheckpointManifest, RefusesPageListsOfTheWrongTypeWithATypeError) {
    Json notList = manifest();
    notList["pages"] = Json::object();
    EXPECT_THROW(decoded(sealed(notList)), TypeError);
    Json notObject = manifest();
    notObject["pages"] = {5};
    EXPECT_THROW(decoded(sealed(notObject)), TypeError);
}

TEST(CheckpointManifest, RefusesTextThatIsNotAnObject) {
    EXPECT_EQ(formatRefusal([] { CheckpointManifest::decode("[]"); }), "Expected checkpoint object");
    // Text cut off in the middle fails in parsing, before there is any object to check.
    EXPECT_THROW(CheckpointManifest::decode("{\"id\":"), FormatException);
}

TEST(CheckpointManifest, AnswersOnlyItsOwnContext) {
    const CheckpointManifest read = decoded(manifest());
    EXPECT_NO_THROW(read.requireContext(context()));

    // The same identifier in capitals is accepted by the context but must not match the manifest:
    // identifiers are compared character by character.
    std::string upperCheckpoint = kCheckpoint;
    for (char& c : upperCheckpoint) {
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Each context differs from the matching one in a single part: checkpoint spelling, retry
    // count, after sequence, terminal, then session. The last two borrow other sample identifiers,
    // which are valid UUIDs, so the constructor accepts them and only requireContext can refuse.
    const std::vector<CheckpointContext> others{
        context(upperCheckpoint),
        context(kCheckpoint, 3),
        context(kCheckpoint, 2, "39"),
        CheckpointContext(MainStoreScope(kPharmacy, kBranch, kSession), kSession, kRun, kCheckpoint, 2,
                          ProtocolInt64::parse("40")),
        CheckpointContext(MainStoreScope(kPharmacy, kBranch, kTerminal), kRun, kRun, kCheckpoint, 2,
                          ProtocolInt64::parse("40")),
    };
    for (const CheckpointContext& other : others) {
        EXPECT_EQ(formatRefusal([&] { read.requireContext(other); }),
                  "Checkpoint request/session/scope/attempt mismatch");
    }
}

// Builds the four keys a page has. Unlike a descriptor it carries the rows themselves and no
// count.
Json page(const std::string& kind, const Json& pageRows, int number = 0) {
    return Json{{"number", number}, {"kind", kind}, {"hash", pageHash(kind, pageRows)}, {"rows", pageRows}};
}

// fromJson takes both the text and the object parsed from it; parsing that very text here keeps
// the two in agreement.
CheckpointPage pageFrom(const Json& object) {
    const std::string text = WireJson::javascript(object);
    return CheckpointPage::fromJson(text, checkpointObject(text));
}

TEST(CheckpointPage, KeepsItsRowsAndMatchesItsDescriptor) {
    const Json object = page("pos.orders", rows(250), 4);
    // 250 rows are the largest page accepted; the faulty pages in the next test include one with
    // 251.
    const CheckpointPage read = pageFrom(object);
    EXPECT_EQ(read.storedText(), WireJson::javascript(object));
    EXPECT_EQ(read.number(), 4);
    ASSERT_EQ(read.rows().size(), 250u);
    EXPECT_EQ(read.rows()[7]["id"], "7");
    // The descriptor is built separately from equal rows, so the match rests on number, kind,
    // count and hash and not on shared data.
    EXPECT_NO_THROW(read.requireDescriptor(CheckpointPageDescriptor::fromJson(descriptor(4, "pos.orders", rows(250)))));
}

TEST(CheckpointPage, RefusesAPageOfTheWrongShapeCountOrHash) {
    Json numberHashed = page("pos.orders", rows(1));
    // Hashes the number along with kind and rows. The refusal shows that the number must stay out
    // of a page hash.
    numberHashed["hash"] = WireJson::canonicalHash(Json{{"kind", "pos.orders"}, {"rows", rows(1)}, {"number", 0}});
    Json extraKey = page("pos.orders", rows(1));
    extraKey["note"] = "x";
    // An empty page, one row too many, a wrong hash and a fifth key all end in the same message.
    const std::vector<Json> faulty{page("pos.orders", Json::array()), page("pos.orders", rows(251)), numberHashed,
                                   extraKey};
    for (const Json& object : faulty) {
        EXPECT_EQ(formatRefusal([&] { pageFrom(object); }), "Checkpoint page shape/count/hash mismatch");
    }
    Json badNumber = page("pos.orders", rows(1));
    // The hash stays valid, since it does not cover the number, and the number has a message of
    // its own.
    badNumber["number"] = -1;
    EXPECT_EQ(formatRefusal([&] { pageFrom(badNumber); }), "Invalid page number");

    Json rowsNotList = page("pos.orders", rows(1));
    // The hash is not renewed here or for the row below. That TypeError still comes out shows that
    // the types are checked before the hash is compared.
    rowsNotList["rows"] = "rows";
    EXPECT_THROW(pageFrom(rowsNotList), TypeError);
    Json rowNotObject = page("pos.orders", rows(1));
    rowNotObject["rows"] = {1};
    EXPECT_THROW(pageFrom(rowNotObject), TypeError);
}

TEST(CheckpointPage, RefusesADescriptorItDoesNotMatch) {
    const CheckpointPage read = pageFrom(page("pos.orders", rows(3), 1));
    Json fewerRows = descriptor(1, "pos.orders", rows(3));
    // Kind, number and hash still agree with the page, so only the comparison of the count can
    // catch this one.
    fewerRows["count"] = 2;
    // The first differs in number alone. Another kind changes the hash too, and two rows in place
    // of three change both count and hash.
    const std::vector<Json> others{descriptor(0, "pos.orders", rows(3)), descriptor(1, "pos.payments", rows(3)),
                                   descriptor(1, "pos.orders", rows(2)), fewerRows};
    for (const Json& other : others) {
        EXPECT_EQ(formatRefusal([&] { read.requireDescriptor(CheckpointPageDescriptor::fromJson(other)); }),
                  "Page does not match declared manifest");
    }
}

}  // namespace
}  // namespace tovera
