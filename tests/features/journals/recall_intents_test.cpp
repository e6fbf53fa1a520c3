/*
 * Runs the recall issue journal over an in-memory store, with the service played by a function
 * that returns an answer or throws. The fixture wraps that function in a sender, which notes the
 * request text and the saved state at the moment of sending, so a test can tell what reached the
 * store first. Tests then read the journal back as JSON, or plant an altered copy in the store and
 * look at how the next load reacts. googletest builds a new fixture for each test, so the store
 * and the notes start out empty.
 */
#include <gtest/gtest.h>

#include "features/journals/intent_store.h"
#include "features/journals/journal_scope.h"
#include "features/journals/recall_intents.h"
#include "journal_fixture.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/sha256.h"
#include "protocol/core/wire_json.h"
#include "support/memory_secure_store.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

using namespace journals;

const std::string kBatch = "77777777-7777-4777-8777-777777777771";
const std::string kOtherBatch = "77777777-7777-4777-8777-777777777772";

RecallIssueRequest recallOf(const std::string& requestId, const std::string& batch = kBatch) {
    return RecallIssueRequest(Json{{"request_id", requestId}, {"pharmacy_id", kPharmacy},
                                   {"manufacturing_batch_id", batch}, {"reason", "Supplier notice"}});
}

// The service's answer that issued the request.
RecallIssueResponse issuedFor(const RecallIssueRequest& request, int status = 201) {
    // Batch and reason are copied from the request, so the answer matches whatever was sent and a
    // test varies just the HTTP status. The answer check wants 201; 200 is the value used to make
    // it fail.
    const Json root{{"id", "88888888-8888-4888-8888-888888888881"}, {"pharmacy_id", kPharmacy},
                    {"manufacturing_batch_id", request.manufacturingBatchId()}, {"issued_by_user_id", kUser},
                    {"reason", request.reason()}, {"source_reference", nullptr}, {"status", "ACTIVE"},
                    {"issuance_kind", "HUMAN"}, {"effective_at", "2024-05-01T08:00:00Z"},
                    {"created_at", "2024-05-01T08:00:00Z"}, {"updated_at", "2024-05-01T08:00:00Z"}};
    return {status, WireJson::javascript(root)};
}

ProblemFailure problemOf(int status) { return ProblemFailure(ProblemDetails::fromJson(status, {{"detail", "no"}})); }

const std::string kFirst = "99999999-9999-4999-8999-999999999991";
const std::string kSecond = "99999999-9999-4999-8999-999999999992";

class RecallIntentsTest : public ::testing::Test {
protected:
    using Answer = std::function<RecallIssueResponse(const RecallIssueRequest&)>;

    HumanRecallIntents::Send sender(Answer answer) {
        // The request is a by-value parameter, so the coroutine frame owns it for as long as the
        // call runs. It is noted before answer runs, which makes sent_ count failed tries as well.
        return [this, answer](RecallIssueRequest request) -> QCoro::Task<RecallIssueResponse> {
            sent_.push_back(request.rawRequest());
            // back() is the newest entry, the one being sent on a first issue. stored() needs a
            // saved document, so the journal must have written its entry by now.
            statesAtSend_.push_back(stored().at("actions").back().at("state").get<std::string>());
            co_return answer(request);
        };
    }
    StoredRecallIssue issue(const RecallIssueRequest& request, Answer answer) {
        return runTask(intents_.issue(loginOf(), request, "Panadol · B12", sender(std::move(answer))));
    }
    StoredRecallIssue recover(const std::string& id, Answer answer) {
        return runTask(intents_.recover(loginOf(), id, sender(std::move(answer))));
    }
    std::vector<StoredRecallIssue> list() { return runTask(intents_.list(loginOf())); }
    // The full name of the entry in memory_, for setEntry. stored() passes the key without the
    // kJournal prefix, because the journal store adds it; both must change together.
    std::string entryName() const {
        return std::string(HumanRecallIntents::kJournal) + ".recall." + journalKey(journalScope(kOrigin, loginOf()));
    }
    // Read through the journal store: a long document is kept in parts.
    Json stored() {
        const std::string key = "recall." + journalKey(journalScope(kOrigin, loginOf()));
        return Json::parse(*runTask(SecureHumanPaymentIntentStore(memory_, HumanRecallIntents::kJournal).read(key)));
    }
    static Answer failing(int status) {
        return [status](const RecallIssueRequest&) -> RecallIssueResponse { throw problemOf(status); };
    }
    // A different exception type from a problem answer: it tells the journal that nothing left
    // this side, so a first try can end as NOT_SENT and free its batch.
    static RecallIssueResponse notSent(const RecallIssueRequest&) { throw RecallIssueNotSent(); }

    MemorySecureStore memory_;
    HumanRecallIntents intents_{memory_, kOrigin};
    std::vector<std::string> sent_;
    std::vector<std::string> statesAtSend_;
};

TEST_F(RecallIntentsTest, AnIssueIsSavedInDoubtBeforeItIsSentAndVerifiedByItsAnswer) {
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(memory_.size(), 0u);
    const RecallIssueRequest request = recallOf(kFirst);
    const StoredRecallIssue issued = issue(request, [](const RecallIssueRequest& sent) { return issuedFor(sent); });
    EXPECT_EQ(statesAtSend_, std::vector<std::string>{"UNKNOWN"});
    EXPECT_EQ(issued.state(), "VERIFIED");
    EXPECT_EQ(issued.batchLabel(), "Panadol · B12");
    const Json entry = stored().at("actions").at(0);
    EXPECT_EQ(entry.at("raw_request"), request.rawRequest());
    EXPECT_EQ(entry.at("request_hash"), sha256Hex(request.rawRequest()));
    EXPECT_EQ(entry.at("http_status"), 201);
    std::vector<std::string> states;
    for (const Json& outcome : entry.at("outcomes")) states.push_back(outcome.at("state").get<std::string>());
    // UNKNOWN is written before the send, RECEIVED_UNVERIFIED when the answer is kept, VERIFIED
    // once it passes its check. A stop between two steps therefore leaves the last proven state.
    EXPECT_EQ(states, (std::vector<std::string>{"UNKNOWN", "RECEIVED_UNVERIFIED", "VERIFIED"}));

    // The same issue again returns the record; another text under its identifier is refused.
    EXPECT_EQ(issue(request, failing(500)).state(), "VERIFIED");
    EXPECT_EQ(sent_.size(), 1u);
    EXPECT_EQ(refusalOf<StateError>([&] { issue(recallOf(kFirst, kOtherBatch), failing(500)); }),
              "Original Recall request cannot change");
    EXPECT_EQ(refusalOf<StateError>([&] { issue(recallOf(kSecond), failing(500)); }),
              "Retain the original request for this recalled batch");
    EXPECT_EQ(stored().at("actions").size(), 1u);
}

TEST_F(RecallIntentsTest, AFailedFirstTryIsRecordedByWhatItProves) {
    struct Row {
        std::string name;
        Answer answer;
        std::string state;
        bool batchFree;
    };
    // batchFree follows from the state: REJECTED and NOT_SENT show that no recall came of the try,
    // so a new request may use the batch. UNKNOWN may hide a recall that exists, so it keeps the
    // batch taken.
    const std::vector<Row> rows{
        {"refused", failing(409), "REJECTED", true},
        {"server error", failing(500), "UNKNOWN", false},
        {"no answer", failing(0), "UNKNOWN", false},
        {"nothing sent", notSent, "NOT_SENT", true},
        {"answered 200", [](const RecallIssueRequest& sent) { return issuedFor(sent, 200); }, "UNKNOWN", false},
    };
    int n = 0;
    Json answered200;
    for (const Row& row : rows) {
        // For the first row n is 0, so id and batch end in 10; n++ then makes it 1 and the second
        // request ends in 51. The rows share one journal, and distinct batches keep them from
        // blocking one another.
        const std::string id = "99999999-9999-4999-8999-9999999999" + std::to_string(10 + n);
        const std::string batch = "77777777-7777-4777-8777-7777777777" + std::to_string(10 + n++);
        EXPECT_ANY_THROW(issue(recallOf(id, batch), row.answer)) << row.name;
        const Json entry = stored().at("actions").back();
        EXPECT_EQ(entry.at("state"), row.state) << row.name;
        if (row.name == "answered 200") answered200 = entry;
        const std::string again = "99999999-9999-4999-8999-9999999999" + std::to_string(50 + n);
        const std::string refusal =
            refusalOf<StateError>([&] { issue(recallOf(again, batch), [](const RecallIssueRequest& sent) { return issuedFor(sent); }); });
        EXPECT_EQ(refusal, row.batchFree ? "accepted" : "Retain the original request for this recalled batch") << row.name;
    }
    // A 2xx other than 201 is kept, then fails its check.
    EXPECT_EQ(answered200.at("http_status"), 200);
    EXPECT_TRUE(answered200.at("raw_response").is_string());
    // UNKNOWN, RECEIVED_UNVERIFIED, then the result of the failed check, which takes the entry
    // back to UNKNOWN with its answer still kept.
    EXPECT_EQ(answered200.at("outcomes").size(), 3u);
    EXPECT_EQ(answered200.at("outcomes").at(1).at("state"), "RECEIVED_UNVERIFIED");
    EXPECT_EQ(stored().at("actions").at(0).at("outcomes").back(),
              Json({{"state", "REJECTED"}, {"error_type", "ProblemDetails"}, {"problem_status", 409}}));
}

TEST_F(RecallIntentsTest, RecoverySendsTheStoredRequestOrVerifiesTheStoredAnswer) {
    const RecallIssueRequest request = recallOf(kFirst);
    EXPECT_THROW(issue(request, failing(409)), ProblemFailure);
    EXPECT_THROW(recover(kFirst, failing(409)), ProblemFailure);
    EXPECT_EQ(list().front().state(), "UNKNOWN") << "a refusal on a later try proves nothing";
    EXPECT_THROW(recover(kFirst, notSent), RecallIssueNotSent);
    EXPECT_EQ(list().front().state(), "UNKNOWN");
    EXPECT_EQ(recover(kFirst, [](const RecallIssueRequest& sent) { return issuedFor(sent); }).state(), "VERIFIED");
    // The sender was called with the stored request on every try, also the one that sent nothing.
    EXPECT_EQ(sent_, std::vector<std::string>(4, request.rawRequest()));
    EXPECT_EQ(stored().at("actions").at(0).at("outcomes").at(1).at("state"), "REJECTED");

    // A verified answer whose save was lost: the stored answer settles it without sending.
    Json kept = stored();
    Json& entry = kept["actions"][0];
    // Just the state is set back; the outcomes still end in VERIFIED, so settling must not append
    // a second one, which the size check below confirms.
    entry["state"] = "RECEIVED_UNVERIFIED";
    const std::size_t outcomes = entry.at("outcomes").size();
    memory_.setEntry(entryName(), WireJson::javascript(kept));
    EXPECT_EQ(recover(kFirst, failing(500)).state(), "VERIFIED");
    EXPECT_EQ(sent_.size(), 4u);
    EXPECT_EQ(stored().at("actions").at(0).at("outcomes").size(), outcomes);

    // A never-sent entry may still be refused for good on its recovery.
    EXPECT_THROW(issue(recallOf(kSecond, kOtherBatch), notSent), RecallIssueNotSent);
    // No earlier try of this entry reached the service, so the 422 is decisive, unlike the refusal
    // of kFirst on its recovery.
    EXPECT_THROW(recover(kSecond, failing(422)), ProblemFailure);
    EXPECT_EQ(list().back().state(), "REJECTED");
    EXPECT_EQ(formatRefusal([&] { recover("not-a-uuid", notSent); }), "Expected UUID id");
}

TEST_F(RecallIntentsTest, AForeignOrEditedJournalIsUnreadable) {
    issue(recallOf(kFirst), [](const RecallIssueRequest& sent) { return issuedFor(sent); });
    const Json original = stored();

    Json edited = original;
    edited["actions"][0]["request_hash"] = sha256Hex("other");
    memory_.setEntry(entryName(), WireJson::javascript(edited));
    EXPECT_EQ(formatRefusal([&] { list(); }), "Original Recall issuance evidence differs");

    Json foreign = original;
    // The store key is unchanged, so the document is found; its own scope is what gives it away.
    // kOtherUser serves as just another UUID.
    foreign["scope"]["pharmacy_id"] = kOtherUser;
    memory_.setEntry(entryName(), WireJson::javascript(foreign));
    EXPECT_EQ(formatRefusal([&] { list(); }), "Foreign Recall journal");

    Json twice = original;
    twice["actions"].push_back(original.at("actions").at(0));
    memory_.setEntry(entryName(), WireJson::javascript(twice));
    EXPECT_EQ(formatRefusal([&] { list(); }), "Duplicate Recall request identity");

    // A verified entry whose answer no longer checks out.
    Json tampered = original;
    // The state still says VERIFIED: a load checks the kept answer again and goes by that, not by
    // the saved state.
    tampered["actions"][0]["http_status"] = 200;
    memory_.setEntry(entryName(), WireJson::javascript(tampered));
    EXPECT_EQ(formatRefusal([&] { list(); }), "Direct Recall issuance201 required");
    // The tampered journal is still in place, yet the message is about the request: its pharmacy
    // is compared with the login before the journal is loaded. With the order swapped the 201
    // message would show.
    EXPECT_EQ(formatRefusal([&] {
                  runTask(intents_.issue(loginOf(), RecallIssueRequest(Json{{"request_id", kSecond},
                                                                             {"pharmacy_id", kBranch},
                                                                             {"manufacturing_batch_id", kBatch},
                                                                             {"reason", "x"}}),
                                         "", sender(notSent)));
              }),
              "Foreign Recall issuance");
}

}  // namespace
}  // namespace tovera::test
