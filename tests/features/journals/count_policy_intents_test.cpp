/*
 * Checks the journal that keeps a count policy change while it is sent to the service. A change is
 * prepared under an id, submitted through a callback that plays the service, and read back with
 * current(). The state goes from PREPARED to CONFIRMED, REJECTED or UNKNOWN, and decides whether
 * the change may be sent again or replaced. Each branch and the pharmacy default has its own
 * stored document in memory_, which the last test corrupts on purpose.
 */
#include <gtest/gtest.h>

#include "features/journals/count_policy_intents.h"
#include "features/journals/journal_scope.h"
#include "journal_fixture.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "support/memory_secure_store.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

using namespace journals;

const std::string kChange = "66666666-6666-4666-8666-666666666661";
const std::string kNext = "66666666-6666-4666-8666-666666666662";

// The policy the service answers for a change in a scope, at `rowVersion`.
Json policyAnswer(const CountPolicyRequest& request, std::optional<std::string> branchId, std::int64_t rowVersion) {
    // Echoes the policy and active flag of the request, while branch and version are the caller's
    // choice, so a test can build an answer that does not fit the change.
    return {{"id", "77777777-7777-4777-8777-777777777777"}, {"pharmacy_id", kPharmacy},
            {"branch_id", branchId ? Json(*branchId) : Json(nullptr)}, {"policy", request.policy()},
            {"is_active", request.active()}, {"configured_by_user_id", kUser}, {"row_version", std::to_string(rowVersion)},
            {"created_at", "2024-05-01T08:00:00Z"}, {"updated_at", "2024-05-01T08:00:00Z"}};
}

// Code and detail are the same for every status, so the status alone decides whether a change ends
// or stays in doubt.
ProblemFailure problemOf(int status) {
    return ProblemFailure(ProblemDetails::fromJson(status, {{"code", "ROW_VERSION_CONFLICT"}, {"detail", "moved"}}));
}

class CountPolicyIntentsTest : public ::testing::Test {
protected:
    // Without a branch this reads the pharmacy default; when left out, the argument means kBranch.
    std::optional<StoredCountPolicyIntent> current(std::optional<std::string> branch = kBranch) {
        return runTask(intents_.current(loginOf(), std::move(branch)));
    }
    void prepare(const std::string& id, const CountPolicyRequest& request, std::optional<std::string> branch = kBranch) {
        runTask(intents_.prepare(loginOf(), std::move(branch), id, request));
    }
    // Submits; the service answers with `answer` or fails with `problem`; what it was sent is kept.
    CountResolutionPolicy submit(std::function<Json(const CountPolicyRequest&)> answer, std::optional<std::string> branch = kBranch) {
        return runTask(intents_.submit(loginOf(), branch, [this, answer](CountPolicyRequest request) -> QCoro::Task<CountResolutionPolicy> {
            // Recorded before the answer is made, so attempts whose answer is refused count too. A
            // submit that never calls the service leaves sent_ as it was.
            sent_.push_back(request.rawJson());
            co_return CountResolutionPolicy(answer(request), kPharmacy);
        }));
    }
    void submitFailing(int status) {
        runTask(intents_.submit(loginOf(), kBranch, [this, status](CountPolicyRequest request) -> QCoro::Task<CountResolutionPolicy> {
            sent_.push_back(request.rawJson());
            throw problemOf(status);
            // Never reached, but the co_return makes the lambda a coroutine, so the failure
            // travels through its task as a real one would.
            co_return CountResolutionPolicy(Json::object(), kPharmacy);
        }));
    }
    // The answer that fits: same branch and a version one above the expected one, so "4" gives 5.
    static Json next(const CountPolicyRequest& request) {
        return policyAnswer(request, kBranch, request.expectedRowVersion().value() + 1);
    }

    // Must come before intents_, which is constructed with it.
    MemorySecureStore memory_;
    CountPolicyIntents intents_{memory_, kOrigin};
    std::vector<std::string> sent_;
};

TEST_F(CountPolicyIntentsTest, AnAttemptInDoubtIsSentAgainAsItWasAndARefusalEndsTheChange) {
    const CountPolicyRequest approve(true, "4", "AUTO_APPROVE");
    prepare(kChange, approve);
    // Preparing the same id with the same request again is accepted; the same id with another
    // policy is refused below.
    prepare(kChange, approve);
    EXPECT_EQ(current()->state, "PREPARED");
    EXPECT_EQ(refusalOf<StateError>([&] { prepare(kChange, CountPolicyRequest(true, "4", "AUTO_CANCEL")); }),
              "Immutable policy intent conflicts");

    for (const int status : {0, 500}) {
        EXPECT_EQ(refusalOf<ProblemFailure>([&] { submitFailing(status); }),
                  "HTTP " + std::to_string(status) + " ROW_VERSION_CONFLICT: moved");
        // Neither failure says whether the change was applied, so it stays open and may be
        // submitted again.
        EXPECT_EQ(current()->state, "UNKNOWN") << status;
    }
    // Both attempts carried exactly the same text.
    EXPECT_EQ(sent_, (std::vector<std::string>{approve.rawJson(), approve.rawJson()}));
    // Unsettled at version 4: only a change built on a newer read may replace it.
    EXPECT_EQ(refusalOf<StateError>([&] { prepare(kNext, CountPolicyRequest(false, "4", "AUTO_CANCEL")); }),
              "Unknown policy intent cannot be rebased without a newer observed version");

    // Two versions on is no answer to this change; it stays in doubt.
    EXPECT_EQ(formatRefusal([&] { submit([](const CountPolicyRequest& r) { return policyAnswer(r, kBranch, 6); }); }),
              "Policy response does not match intent");
    EXPECT_EQ(current()->state, "UNKNOWN");
    // The version is right this time, 4 + 1 = 5, but the answer is for the pharmacy default and
    // not for the branch.
    EXPECT_EQ(formatRefusal([&] { submit([](const CountPolicyRequest& r) { return policyAnswer(r, std::nullopt, 5); }); }),
              "Policy response does not match intent");

    // An unknown change can still be confirmed by a later answer that fits.
    EXPECT_EQ(submit(next).rowVersion().toWire(), "5");
    EXPECT_EQ(current()->state, "CONFIRMED");
    const std::size_t sent = sent_.size();
    EXPECT_EQ(submit(next).rowVersion().toWire(), "5");
    EXPECT_EQ(sent_.size(), sent) << "a confirmed change is answered from the journal";

    // Built on version 5, the one just confirmed.
    const CountPolicyRequest cancel(false, "5", "AUTO_CANCEL");
    prepare(kNext, cancel);
    EXPECT_EQ(refusalOf<ProblemFailure>([&] { submitFailing(409); }), "HTTP 409 ROW_VERSION_CONFLICT: moved");
    // A 409 is final for this change, unlike the 0 and 500 above.
    EXPECT_EQ(current()->state, "REJECTED");
    EXPECT_EQ(refusalOf<StateError>([&] { submitFailing(409); }), "Rejected CAS requires explicit fresh read/change");
    // Only the first 409 attempt went out; the second submit was stopped before the service was
    // called.
    EXPECT_EQ(sent_.size(), sent + 1);
    // Refused, a new change may follow at once, on any version.
    prepare("66666666-6666-4666-8666-666666666663", CountPolicyRequest(false, "1", "AUTO_CANCEL"));
    EXPECT_EQ(current()->state, "PREPARED");
}

TEST_F(CountPolicyIntentsTest, ThePharmacyDefaultAndEachBranchKeepTheirOwnDocuments) {
    EXPECT_EQ(refusalOf<StateError>([&] { submit(next, std::nullopt); }), "No retained policy request");
    const CountPolicyRequest fresh(true, "0", "AUTO_APPROVE");
    prepare(kChange, fresh, std::nullopt);
    // Preparing the default leaves the branch without a change of its own.
    EXPECT_FALSE(current(kBranch));
    EXPECT_EQ(submit([](const CountPolicyRequest& r) { return policyAnswer(r, std::nullopt, 1); }, std::nullopt).rowVersion().toWire(),
              "1");
    EXPECT_EQ(current(std::nullopt)->state, "CONFIRMED");
    // One entry for the default; looking up the branch stored nothing.
    EXPECT_EQ(memory_.size(), 1u);
    EXPECT_EQ(refusalOf<FormatException>([&] { prepare("not-an-id", fresh); }), "Expected UUID id");
}

TEST_F(CountPolicyIntentsTest, AStoredDocumentThatBreaksTheRulesIsRefusedAndLeftAsItWas) {
    const CountPolicyRequest approve(true, "0", "AUTO_APPROVE");
    prepare(kChange, approve);
    // Leaves a confirmed change whose stored answer has version 1, the base that every case below
    // damages in one place.
    submit(next);
    // Rebuilds the name under which the document is stored: the journal's name, a dot and the key
    // made from origin, login and branch.
    const std::string key = journalKey(journalScope(kOrigin, loginOf(), JournalSubject{"branch_id", kBranch}));
    const std::string entry = std::string(CountPolicyIntents::kJournal) + "." + key;
    const Json good = Json::parse(*memory_.entry(entry));
    // Each case pairs one fault with the words of the check that must catch it. An answer at
    // version 2 fails because a request on version 0 allows only 1. The numeric is_active changes
    // the request text but not its hash, yet the expected words are not those about the hash, so
    // the content is judged first.
    const std::vector<NamedMutation> cases = {
        {"the pharmacy default's scope", [](Json& d) { d["scope"]["branch_id"] = nullptr; }, "Invalid policy intent scope"},
        {"another hash", [](Json& d) { d["intents"][0]["request_hash"] = std::string(64, '0'); }, "Original policy bytes/hash differ"},
        {"a word of another journal", [](Json& d) { d["intents"][0]["outcomes"][0]["state"] = "APPLIED"; }, "Unknown policy submission state"},
        {"a confirmed answer of another version",
         [](Json& d) { d["intents"][0]["outcomes"][0]["response"]["row_version"] = "2"; },
         "Stored policy response does not match original intent"},
        {"a confirmed answer that is no object", [](Json& d) { d["intents"][0]["outcomes"][0]["response"] = "x"; }, "Expected object response"},
        {"is_active not a boolean",
         [](Json& d) { d["intents"][0]["raw_request"] = "{\"policy\":\"AUTO_APPROVE\",\"is_active\":1,\"expected_row_version\":\"0\"}"; },
         "Invalid policy intent"},
        {"two entries under the current id", [](Json& d) { d["intents"].push_back(d["intents"][0]); }, "Policy current identity differs"},
    };
    for (const NamedMutation& c : cases) {
        SCOPED_TRACE(c.fault);
        // A fresh copy each time, so faults do not add up.
        Json changed = good;
        c.mutate(changed);
        const std::string text = WireJson::javascript(changed);
        memory_.setEntry(entry, text);
        EXPECT_EQ(formatRefusal([&] { current(); }), c.expected);
        // On a sound document this change would be allowed, as the last one is confirmed at
        // version 1; only the damage stops it.
        EXPECT_EQ(formatRefusal([&] { prepare(kNext, CountPolicyRequest(true, "1", "AUTO_CANCEL")); }), c.expected);
        // Neither the read nor the refused prepare may rewrite the document, so the text is
        // compared exactly.
        EXPECT_EQ(memory_.entry(entry), text);
    }
}

}  // namespace
}  // namespace tovera::test
