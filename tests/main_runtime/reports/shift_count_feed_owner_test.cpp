/*
 * Verifies that a shift count coming back on the branch feed is accepted only when it matches the
 * count this Main committed. SetUp commits the original and keeps its operation id, echo() builds
 * the matching change, and apply() runs it through the feed owner inside a storage job and returns
 * the outcome as text. The table then spoils one field at a time and expects the message for that
 * kind of mismatch.
 */
#include "main_runtime/reports/shift_count_feed_owner.h"

#include <gtest/gtest.h>

#include "main_runtime/sample_commands.h"
#include "main_runtime/write/feed_transaction.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/sync/branch_change.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::NamedMutation;
using test::testUuid;

// Shared by the committed result and the echo, which must name the same count.
const std::string kCount = testUuid(700);

class ShiftCountFeedOwnerTest : public test::WritePathTest {
protected:
    void SetUp() override {
        WritePathTest::SetUp();
        // The committed result holds the count id, shift id and revision that the echo is compared
        // with. The operation id links the two, as correlation_id on the change and event_id in
        // its payload.
        operationId_ = commit(test::commandIntent("SHIFT_COUNT", "2", 1), [](const MainTransaction&) {
                           return CommitProjection{Json{{"shift_count_id", kCount},
                                                        {"shift_id", "2025-03-01/08:00-14:00"},
                                                        {"revision", 4}},
                                                   Json::object()};
                       }).envelope().id();
    }

    // The cloud's echo of the count, as the feed brings it.
    Json echo() const {
        return Json{{"id", testUuid(701)},
                    {"branch_id", scope().branchId()},
                    {"branch_revision", "1"},
                    {"entity_type", "MAIN_SHIFT_COUNT"},
                    {"entity_id", kCount},
                    {"operation", "UPSERT"},
                    {"schema_version", "1"},
                    {"correlation_id", operationId_},
                    {"created_at", "2025-03-01T12:00:05Z"},
                    {"payload",
                     {{"id", kCount},
                      {"event_id", operationId_},
                      {"shift_id", "2025-03-01/08:00-14:00"},
                      {"revision", 4},
                      {"counted_cash", "15870.00"}}}};
    }

    // "accepted", or the failure that rolls the feed page back.
    std::string apply(const Json& change) {
        // The failure is caught inside the job, so the job itself ends normally and the next case
        // can run. Failures of other types are not caught here.
        const MainShiftCountFeedOwner owner(*storage_);
        std::string outcome = "accepted";
        inJob([&](StorageTransaction& transaction) {
            try {
                owner.apply(BranchChange::fromJson(change), FeedTransaction(transaction));
            } catch (const ToveraFailure& failure) {
                outcome = failure.what();
            }
        });
        return outcome;
    }

    std::string operationId_;
};

TEST_F(ShiftCountFeedOwnerTest, OnlyTheEchoOfWhatMainSentIsAccepted) {
    const std::string shape = "Unsupported feed owner: Shift count echo shape unsupported";
    const std::string differs = "Shift count echo differs from what Main sent";
    // A genuine operation of this Main, but an order command. It is found, so the refusal is for
    // differing content and not for a missing operation.
    const std::string otherOperation = commit(test::commandIntent("ORDER_STATE", "2", 2)).envelope().id();
    // Taken after both commits, so that anything they wrote is already in the baseline.
    const std::int64_t documents = count("SELECT count(*) FROM local_documents");
    // The counted cash may differ because it is not compared. Revision is compared with its type:
    // the text "4" does not match the number 4, and a missing revision is a mismatch too.
    const std::vector<NamedMutation> cases = {
        {"the echo", [](Json&) {}, "accepted"},
        {"other payload keys are not read", [](Json& c) { c["payload"]["counted_cash"] = "1.00"; }, "accepted"},
        {"another schema", [](Json& c) { c["schema_version"] = "2"; }, shape},
        {"a tombstone", [](Json& c) { c["operation"] = "TOMBSTONE"; }, shape},
        {"another branch", [](Json& c) { c["branch_id"] = testUuid(901); }, shape},
        {"no operation of this Main", [](Json& c) { c["correlation_id"] = testUuid(902); },
         "Unsupported feed owner: Shift count echo lacks its original Main operation"},
        {"an operation that is no count", [&](Json& c) { c["correlation_id"] = otherOperation; }, differs},
        {"another entity", [](Json& c) { c["entity_id"] = testUuid(903); }, differs},
        {"another count id", [](Json& c) { c["payload"]["id"] = testUuid(903); }, differs},
        {"another event", [](Json& c) { c["payload"]["event_id"] = testUuid(904); }, differs},
        {"another shift", [](Json& c) { c["payload"]["shift_id"] = "2025-03-01/08:00-15:00"; }, differs},
        {"another revision", [](Json& c) { c["payload"]["revision"] = 5; }, differs},
        {"a revision as text", [](Json& c) { c["payload"]["revision"] = "4"; }, differs},
        {"no revision", [](Json& c) { c["payload"].erase("revision"); }, differs},
    };
    for (const NamedMutation& row : cases) {
        // Built anew for each row, so that one mutation cannot leak into the next case.
        Json change = echo();
        row.mutate(change);
        EXPECT_EQ(apply(change), row.expected) << row.fault;
    }
    EXPECT_EQ(count("SELECT count(*) FROM local_documents"), documents) << "a matching echo writes nothing";
}

}  // namespace
}  // namespace tovera
