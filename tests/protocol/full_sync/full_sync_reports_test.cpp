/*
 * Checks the pause and completion reports of a Full Sync in both directions: built from values,
 * written as JSON and hashed, then restored from that text. The hash depends on the order of the
 * keys, so the tests compare the written form character by character and require a restored report
 * to hash like the first. Other cases break one value at a time, in the constructor or in the
 * stored text, and name the refusal. The last test covers the exception that asks for a new
 * attempt.
 */
#include "protocol/full_sync/full_sync_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/core/wire_json.h"
#include "protocol/full_sync/full_sync_entry.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// Has the shape of a SHA-256 in lower-case hex, which is what the reports check; the same length
// in upper case is refused below.
const std::string kCheckpointHash(64, 'c');

TEST(FullSyncPause, WritesItsFormInInsertionOrderAndHashesIt) {
    const FullSyncPause pause(ProtocolInt64::parse("12"), 3);
    const std::string form = WireJson::javascript(pause.toJson());
    // in_flight_zero is not a constructor argument; the form states it as true. The sequence is
    // written as text and the retry count as a number.
    EXPECT_EQ(form, R"({"last_committed_local_sequence":"12","in_flight_zero":true,"retry_count":3})");
    EXPECT_EQ(pause.hash(), WireJson::bundleHash(pause.toJson()));
    // The hash is of this key order, not the sorted one.
    EXPECT_NE(pause.hash(), WireJson::canonicalHash(pause.toJson()));

    // Text "12" comes back as the number 12, and the equal hash shows that nothing hashed was lost
    // on the way.
    const FullSyncPause restored = FullSyncPause::restore(form);
    EXPECT_EQ(restored.lastCommittedLocalSequence().value(), 12);
    EXPECT_EQ(restored.hash(), pause.hash());
}

TEST(FullSyncPause, RefusesBadAttemptsAndRetainedForms) {
    // 2147483648 is 2^31, one above the largest 32-bit signed value. The LL suffix keeps it whole
    // until the range check sees it.
    EXPECT_EQ(formatRefusal([] { FullSyncPause(ProtocolInt64::parse("1"), 2147483648LL); }),
              "Invalid Full Sync attempt");
    EXPECT_EQ(formatRefusal([] { FullSyncPause(ProtocolInt64::parse("1"), -1); }), "Invalid Full Sync attempt");
    // A missing in_flight_zero and a false one get the same refusal. A retry count of 3.0 fails
    // because it is a float in JSON, even though it equals 3.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"last_committed_local_sequence":"12","retry_count":3})", "Invalid retained pause"},
        {R"({"last_committed_local_sequence":"12","in_flight_zero":false,"retry_count":3})", "Invalid retained pause"},
        {R"({"last_committed_local_sequence":12,"in_flight_zero":true,"retry_count":3})",
         "Expected string last_committed_local_sequence"},
        {R"({"last_committed_local_sequence":"12","in_flight_zero":true,"retry_count":3.0})",
         "Invalid Full Sync attempt"},
        {R"([])", "Expected direct Full Sync object"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(formatRefusal([&] { FullSyncPause::restore(text); }), message) << text;
    }
    // Reading is looser than writing: the fields may come in another order and an unknown note is
    // ignored. Zero is allowed for both numbers.
    EXPECT_EQ(formatRefusal([] {
                  FullSyncPause::restore(R"({"note":1,"retry_count":0,"in_flight_zero":true,"last_committed_local_sequence":"0"})");
              }),
              "accepted");
}

// Only the checkpoint id varies between calls; the retry count is 2, the local sequence 12 and the
// branch revision 300.
FullSyncCompletion completion(const std::string& checkpointId) {
    return FullSyncCompletion(checkpointId, kCheckpointHash, 2, ProtocolInt64::parse("12"), ProtocolInt64::parse("300"));
}

TEST(FullSyncCompletion, SendsTheCheckpointIdInLowerCase) {
    const FullSyncCompletion upper = completion("5F6A7B8C-9DAE-4FB0-91C2-4D5E6F7A8B9C");
    const std::string form = WireJson::javascript(upper.toJson());
    // The id is folded to lower case before it is written, so both spellings give one form and one
    // hash. The three true flags are not passed in; they are part of the form.
    EXPECT_EQ(form,
              "{\"checkpoint_id\":\"5f6a7b8c-9dae-4fb0-91c2-4d5e6f7a8b9c\",\"checkpoint_hash\":\"" + kCheckpointHash +
                  "\",\"outbox_empty\":true,\"in_flight_zero\":true,\"required_updates_applied\":true,"
                  "\"retry_count\":2,\"last_committed_local_sequence\":\"12\",\"last_applied_branch_revision\":\"300\"}");
    EXPECT_EQ(upper.hash(), completion("5f6a7b8c-9dae-4fb0-91c2-4d5e6f7a8b9c").hash());
    EXPECT_EQ(upper.hash(), WireJson::bundleHash(upper.toJson()));

    const FullSyncCompletion restored = FullSyncCompletion::restore(form);
    EXPECT_EQ(restored.lastAppliedBranchRevision().value(), 300);
    EXPECT_EQ(restored.hash(), upper.hash());
}

TEST(FullSyncCompletion, RefusesBadValuesAndRetainedForms) {
    EXPECT_EQ(formatRefusal([] { completion("checkpoint"); }), "Expected UUID id");
    // Upper case is folded for the UUID but refused for the hash.
    EXPECT_EQ(formatRefusal([] {
                  FullSyncCompletion("5f6a7b8c-9dae-4fb0-91c2-4d5e6f7a8b9c", std::string(64, 'C'), 0,
                                     ProtocolInt64::parse("1"), ProtocolInt64::parse("1"));
              }),
              "Invalid supplied SHA-256");
    EXPECT_EQ(formatRefusal([] {
                  FullSyncCompletion("5f6a7b8c-9dae-4fb0-91c2-4d5e6f7a8b9c", kCheckpointHash, -1,
                                     ProtocolInt64::parse("1"), ProtocolInt64::parse("1"));
              }),
              "Invalid Full Sync attempt");

    const Json form = completion("5f6a7b8c-9dae-4fb0-91c2-4d5e6f7a8b9c").toJson();
    struct Case {
        const char* key;
        Json value;
        std::string message;
    };
    // The three flags must be the JSON value true; false, null and the text "true" all fail alike.
    // A bad id read from stored text is reported as checkpoint_id, while the constructor above
    // calls it id.
    const std::vector<Case> cases{
        {"outbox_empty", false, "Invalid retained completion"},
        {"in_flight_zero", nullptr, "Invalid retained completion"},
        {"required_updates_applied", "true", "Invalid retained completion"},
        {"checkpoint_id", "checkpoint", "Expected UUID checkpoint_id"},
        {"checkpoint_hash", 5, "Expected string checkpoint_hash"},
        {"checkpoint_hash", "abc", "Invalid supplied SHA-256"},
        {"retry_count", "2", "Invalid Full Sync attempt"},
        {"last_applied_branch_revision", "-3", "Expected canonical nonnegative int64 text"},
    };
    for (const Case& c : cases) {
        Json stored = form;
        stored[c.key] = c.value;
        EXPECT_EQ(formatRefusal([&] { FullSyncCompletion::restore(WireJson::javascript(stored)); }), c.message)
            << c.key;
    }
}

TEST(FullSyncNewAttemptRequired, NamesItsReason) {
    const FullSyncNewAttemptRequired failure("Generated non-directive work requires a new supported pause");
    // what() puts the type name in front of the reason and reason() returns it bare. EXPECT_STREQ
    // compares characters, where EXPECT_EQ on C strings would compare pointers.
    EXPECT_STREQ(failure.what(),
                 "FullSyncNewAttemptRequired: Generated non-directive work requires a new supported pause");
    EXPECT_EQ(failure.reason(), "Generated non-directive work requires a new supported pause");
}

}  // namespace
}  // namespace tovera
