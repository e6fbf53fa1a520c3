/*
 * Runs the journal of count review decisions against a store in memory and a scripted service, to
 * see which decisions are sent, held back or answered without sending. A decision is prepared
 * under an identifier, then submitted through a callback that fails with a status or answers with
 * a count, and the journaled state is read back. Prepare has to come before submit, because submit
 * is given only the count and takes the decision itself from the journal. The store, the journal
 * and the list of sent texts are shared by the steps of one test and start empty in the next.
 */
#include <gtest/gtest.h>

#include "features/journals/count_review_intents.h"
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

const std::string kCount = "88888888-8888-4888-8888-888888888881";
const std::string kOtherCount = "88888888-8888-4888-8888-888888888882";
const std::string kMain = "99999999-9999-4999-8999-999999999991";
const std::string kDecision = "66666666-6666-4666-8666-666666666661";
const std::string kNext = "66666666-6666-4666-8666-666666666662";

CountReviewRequest decisionOf(const std::string& decision, std::optional<std::string> reason = std::nullopt,
                              const std::string& count = kCount) {
    return CountReviewRequest(kBranch, count, decision, "3", kMain, std::move(reason));
}

// The count as the service answers it after a decision, in `status`.
StockCountReadback countIn(const std::string& status, const std::string& count = kCount) {
    // Only the count id and the status vary. Row version 4 is one past the 3 that decisionOf
    // expects, as after one applied change.
    const Json answer = {{"id", count},          {"pharmacy_id", kPharmacy},     {"branch_id", kBranch},
                         {"terminal_id", kMain}, {"count_type", "FULL"},         {"status", status},
                         {"business_date", "2024-05-01"}, {"row_version", "4"}, {"workflow_version", 2}};
    return StockCountReadback(WireJson::javascript(answer), kPharmacy, kBranch, kMain);
}

class CountReviewIntentsTest : public ::testing::Test {
protected:
    std::optional<StoredCountReviewIntent> current(const std::string& count = kCount) {
        return runTask(intents_.current(loginOf(), count));
    }
    void prepare(const std::string& id, const CountReviewRequest& request) {
        runTask(intents_.prepare(loginOf(), id, request));
    }
    // Submits; the service answers `status` or fails with an HTTP status; what it was sent is kept.
    void submit(std::string status, std::optional<int> failing = std::nullopt, const std::string& count = kCount) {
        // The callback records the text before it fails, so failed attempts show up in sent_ too.
        // With `failing` set, `status` plays no part.
        runTask(intents_.submit(loginOf(), count, [=, this](CountReviewRequest request) -> QCoro::Task<StockCountReadback> {
            sent_.push_back(request.rawJson());
            if (failing) throw ProblemFailure(ProblemDetails::fromJson(*failing, {{"code", "X"}, {"detail", "x"}}));
            co_return countIn(status, count);
        }));
    }
    std::string entryText() const {
        // The name is built as journal name, dot and scope key, so a test can compare the raw
        // text. An absent entry reads as the empty string.
        return memory_.entry(std::string(CountReviewIntents::kJournal) + "." +
                             journalKey(journalScope(kOrigin, loginOf(), JournalSubject{"count_id", kCount})))
            .value_or("");
    }

    MemorySecureStore memory_;
    // Takes memory_ in its initialiser, so memory_ must stay declared above it: members are built
    // in order of declaration.
    CountReviewIntents intents_{memory_, kOrigin};
    std::vector<std::string> sent_;
};

TEST_F(CountReviewIntentsTest, AnUnsettledDecisionIsSentAgainAsItIsAndARefusedOneMakesRoomForANew) {
    prepare(kDecision, decisionOf("APPROVE", "Counted twice"));
    EXPECT_EQ(current()->state, "PREPARED");
    // The same decision again writes nothing; another reason under its identifier is refused.
    const std::string written = entryText();
    prepare(kDecision, decisionOf("APPROVE", "Counted twice"));
    EXPECT_EQ(entryText(), written);
    EXPECT_EQ(refusalOf<StateError>([&] { prepare(kDecision, decisionOf("APPROVE", "Other")); }),
              "Immutable Count decision conflicts");

    // Neither a 503 nor a 0 tells whether the service took the decision, so it becomes UNKNOWN and
    // may be submitted again.
    for (const int status : {503, 0}) {
        EXPECT_THROW(submit("PENDING_TERMINAL_APPLY", status), ProblemFailure);
        EXPECT_EQ(current()->state, "UNKNOWN");
    }
    EXPECT_EQ(refusalOf<StateError>([&] { prepare(kNext, decisionOf("CANCEL")); }),
              "Retained Count decision must be recovered");
    EXPECT_THROW(submit("PENDING_TERMINAL_APPLY", 409), ProblemFailure);
    EXPECT_EQ(current()->state, "REJECTED");
    // The sends that met 503, 0 and 409 carried the same bytes: a retry repeats the journaled
    // request.
    EXPECT_EQ(sent_, std::vector<std::string>(3, R"({"expected_row_version":"3","reason":"Counted twice"})"));
    EXPECT_EQ(refusalOf<StateError>([&] { submit("PENDING_TERMINAL_APPLY"); }),
              "Rejected decision needs explicit fresh review");

    prepare(kNext, decisionOf("CANCEL"));
    submit("CANCELLED");
    EXPECT_EQ(current()->state, "CONFIRMED");
    // A confirmed decision answers from the journal without sending.
    submit("CANCELLED");
    // Three failed sends and one CANCELLED make 4. The submit on the rejected decision and the
    // repeat after CONFIRMED add none.
    EXPECT_EQ(sent_.size(), 4u);
}

TEST_F(CountReviewIntentsTest, AnAnswerThatIsNotTheDecisionLeavesItUnknown) {
    prepare(kDecision, decisionOf("CANCEL"));
    // A cancellation cannot be answered with a pending apply. Such an answer proves neither
    // success nor refusal, hence UNKNOWN and not REJECTED.
    EXPECT_EQ(formatRefusal([&] { submit("PENDING_TERMINAL_APPLY"); }), "Count review response differs from original request");
    EXPECT_EQ(current()->state, "UNKNOWN");
    // The first count's decision is still UNKNOWN, yet this one is accepted, since each count has
    // its own journal entry.
    prepare(kNext, decisionOf("APPROVE", std::nullopt, kOtherCount));
    submit("CONFIRMED", std::nullopt, kOtherCount);
    EXPECT_EQ(current(kOtherCount)->state, "CONFIRMED");
}

TEST_F(CountReviewIntentsTest, BadReasonsAndForeignEntriesAreRefusedAndLeftUntouched) {
    // Lengths 0 and 2001 lie just outside the limits; 2000 passes below. A reason left out is
    // allowed, an empty one is not.
    for (const std::string& reason : {std::string(), std::string(2001, 'r')}) {
        EXPECT_EQ(formatRefusal([&] { prepare(kDecision, decisionOf("APPROVE", reason)); }), "Invalid Count review request");
    }
    EXPECT_EQ(memory_.size(), 0u);
    EXPECT_EQ(refusalOf<FormatException>([&] { prepare("not-a-uuid", decisionOf("APPROVE")); }), "Expected UUID id");

    EXPECT_NO_THROW(decisionOf("APPROVE", std::string(2000, 'r')));
    prepare(kDecision, decisionOf("APPROVE", "Short shelf"));
    // The entry copied into another count's document.
    Json document = Json::parse(entryText());
    // Scope and entry name now both fit the other count, so the refusal must come from the rest of
    // the document, which was made for the first.
    document["scope"]["count_id"] = kOtherCount;
    const std::string otherEntry = std::string(CountReviewIntents::kJournal) + "." +
                                   journalKey(journalScope(kOrigin, loginOf(), JournalSubject{"count_id", kOtherCount}));
    const std::string copied = WireJson::javascript(document);
    memory_.setEntry(otherEntry, copied);
    EXPECT_EQ(formatRefusal([&] { current(kOtherCount); }), "Foreign Count review journal");
    EXPECT_EQ(memory_.entry(otherEntry), copied);
}

}  // namespace
}  // namespace tovera::test
