/*
 * Tests the saved record of call center requests and customers, held as one JSON document per
 * origin and user in a secure store. A request is written as SENDING before it goes out, and the
 * answer or failure then settles it or leaves it in doubt, to be resent or checked later. The
 * fixture passes senders and readers that answer or fail as told and note what they were given,
 * and it reads the stored document past the journal to see what was really written. A manual clock
 * lets rows grow old.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>

#include "features/call_center/human_call_center_journal.h"
#include "features/journals/intent_store.h"
#include "features/journals/journal_scope.h"
#include "../journals/journal_fixture.h"
#include "protocol/core/decode.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/utc_text.h"
#include "protocol/core/wire_json.h"
#include "protocol/sales/call_center_order.h"
#include "support/fake_human_call_center.h"
#include "support/manual_clock.h"
#include "support/memory_secure_store.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

using namespace journals;

const std::string kCustomer = "44444444-4444-4444-8444-444444444444";
const std::string kStock = "55555555-5555-4555-8555-555555555555";
const std::string kUnit = "66666666-6666-4666-8666-666666666666";
const std::string kRefresh = "77777777-7777-4777-8777-777777777777";

// A request identity of its own for the n-th request: request, order and line ids.
std::string idOf(int kind, int n) {
    char id[40];
    // Gives ids in UUID form that are easy to tell apart: idOf(1, 2) is
    // 00000001-0000-4000-8000-000000000002. The text has 36 characters and fits the buffer as long
    // as kind has at most 8 digits and n at most 12.
    std::snprintf(id, sizeof id, "%08d-0000-4000-8000-%012d", kind, n);
    return id;
}

// Only the request, order and line ids change with n; the customer, stock, unit and stock view are
// the same for all requests.
Json intentJson(int n) {
    return {{"request_id", idOf(1, n)},
            {"inventory_refresh_id", kRefresh},
            {"order_id", idOf(2, n)},
            {"customer_id", kCustomer},
            {"order_type", "PICK_UP"},
            {"lines", Json::array({{{"id", idOf(3, n)},
                                    {"branch_batch_stock_id", kStock},
                                    {"packaging_unit_id", kUnit},
                                    {"sale_quantity", "2"}}})}};
}

CallCenterOrderIntent intentOf(int n) { return CallCenterOrderIntent(intentJson(n)); }

// Status 0 is used by the tests for a request that got no answer.
ProblemFailure problemOf(int status, const Json& body = {{"detail", "no"}}) {
    return ProblemFailure(ProblemDetails::fromJson(status, body));
}

class HumanCallCenterJournalTest : public ::testing::Test {
protected:
    // Answers every order in `state`, remembering each one sent and the row's state at that moment.
    HumanCallCenterJournal::Sender answering(std::string state) {
        return [this, state](CallCenterOrderIntent intent) -> QCoro::Task<CallCenterOrderView> {
            sent_.push_back(intent.requestId());
            // Read from the store while the order is on its way, which shows that the row was
            // written before the send. The row being sent for the first time is the last one in
            // the document.
            statesAtSend_.push_back(stored().at("requests").back().at("state").get<std::string>());
            co_return CallCenterOrderView(
                WireJson::javascript(callCenterViewOf(kBranch, syncObject(intent.storedText()), state)), kBranch);
        };
    }
    HumanCallCenterJournal::Sender failing(ProblemFailure failure) {
        return [this, failure](CallCenterOrderIntent intent) -> QCoro::Task<CallCenterOrderView> {
            sent_.push_back(intent.requestId());
            throw failure;
            // Never reached, but it makes the lambda a coroutine. Without it the failure would be
            // thrown by the call itself and not when the task is awaited.
            co_return CallCenterOrderView(std::string(), kBranch);
        };
    }
    HumanCallCenterJournal::Reader reading(std::string state) {
        return [this, state](std::string branchId, std::string requestId) -> QCoro::Task<CallCenterOrderView> {
            read_.push_back(requestId);
            // Answers with the intent of the first stored row whatever id is asked for, so it
            // suits tests that read that row.
            const Json intent = stored().at("requests").at(0).at("intent");
            co_return CallCenterOrderView(WireJson::javascript(callCenterViewOf(branchId, intent, state)), branchId);
        };
    }
    // Without a time of its own the request is sent at the manual clock's present time, so moving
    // the clock beforehand dates the row.
    SentCallCenterRequest send(int n, HumanCallCenterJournal::Sender sender, std::string sentAt = {}) {
        return runTask(journal_.send(loginOf(), kBranch, "Mona Adel", intentOf(n), {{"Panadol", "Box", "2"}},
                                     std::move(sender), sentAt.empty() ? utcIsoText(clock_.now()) : sentAt));
    }
    // Returns the failure instead of throwing it, and null when the send succeeded, so a test can
    // go on to look at the stored row.
    std::exception_ptr sendFailing(int n, ProblemFailure failure) {
        try {
            send(n, failing(std::move(failure)));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    std::vector<SentCallCenterRequest> requests() { return runTask(journal_.requests(loginOf())); }
    // Built here the way the journal builds its own key. If the two part ways, stored() finds no
    // entry.
    std::string key(const std::string& origin = kOrigin, const std::string& user = kUser) const {
        return "call-center." + journalKey(journalScope(origin, loginOf(user)));
    }
    Json stored() {
        return Json::parse(*runTask(SecureHumanPaymentIntentStore(memory_, HumanCallCenterJournal::kJournal).read(key())));
    }
    // Replaces the whole document behind the journal's back, which is how the tests make states
    // and damage that the journal would not write itself.
    void storeDocument(const Json& document) {
        runTask(SecureHumanPaymentIntentStore(memory_, HumanCallCenterJournal::kJournal).write(key(), WireJson::javascript(document)));
    }

    MemorySecureStore memory_;
    ManualClock clock_;
    // Works on the store and clock above, so it is declared after them: members are built in this
    // order and destroyed in reverse.
    HumanCallCenterJournal journal_{memory_, kOrigin, clock_};
    std::vector<std::string> sent_;
    std::vector<std::string> statesAtSend_;
    std::vector<std::string> read_;
};

TEST_F(HumanCallCenterJournalTest, FirstUseReadsEmptyAndWritesNothing) {
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(runTask(journal_.customers(loginOf())).empty());
    // Looking at an empty journal must not create an entry.
    EXPECT_EQ(memory_.size(), 0u);
}

TEST_F(HumanCallCenterJournalTest, ARowIsSavedSendingBeforeTheOrderGoesOutAndSettledByTheAnswer) {
    const SentCallCenterRequest row = send(1, answering("PENDING"));
    EXPECT_EQ(statesAtSend_, std::vector<std::string>{"SENDING"});
    EXPECT_EQ(row.state(), "PENDING");
    EXPECT_EQ(row.id(), idOf(1, 1));
    EXPECT_EQ(row.customerName(), "Mona Adel");
    ASSERT_TRUE(row.view());
    EXPECT_EQ(row.view()->state(), "PENDING");
    EXPECT_FALSE(row.sellFirst());
    const Json kept = stored();
    EXPECT_EQ(kept.at("version"), 1);
    std::vector<std::string> keys;
    for (const auto& [name, value] : kept.at("requests").at(0).items()) keys.push_back(name);
    // The fields and their order are part of the stored form. This row is still pending, so it has
    // no settled_at; that field appears once a request is settled.
    EXPECT_EQ(keys, (std::vector<std::string>{"branch_id", "intent", "customer_name", "labels", "sent_at", "state",
                                              "raw_view", "refused_status"}));
    EXPECT_EQ(kept.at("requests").at(0).at("labels"), Json::parse(R"([{"medicine":"Panadol","unit":"Box","quantity":"2"}])"));
}

TEST_F(HumanCallCenterJournalTest, AFirstSendingFailureIsRecordedByItsKind) {
    struct Case {
        int status;
        std::string state;
        Json refusedStatus;
    };
    // A 400, 409 or 422 on the first sending is a final refusal, and its status is kept. A 401, a
    // 500 or no answer at all leaves the outcome open, with no refused status. So the 4xx range
    // alone does not decide.
    const std::vector<Case> cases = {{409, "REFUSED", 409}, {422, "REFUSED", 422}, {400, "REFUSED", 400},
                                     {401, "UNKNOWN", nullptr}, {500, "UNKNOWN", nullptr}, {0, "UNKNOWN", nullptr}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const std::exception_ptr failure = sendFailing(++n, problemOf(c.status));
        ASSERT_TRUE(failure);
        const Json row = stored().at("requests").back();
        EXPECT_EQ(row.at("state"), c.state);
        EXPECT_EQ(row.at("refused_status"), c.refusedStatus);
    }
    EXPECT_EQ(sent_.size(), cases.size());
}

TEST_F(HumanCallCenterJournalTest, ASellFirstRefusalKeepsTheBatchToSellFirst) {
    sendFailing(1, problemOf(409, {{"detail", "no"},
                                   {"code", "SELL_FIRST"},
                                   {"details", {{"batch_number", "B-7"}, {"first_expiry", "2026-01-31"}}}}));
    const SentCallCenterRequest row = requests().at(0);
    EXPECT_EQ(row.state(), "REFUSED");
    ASSERT_TRUE(row.sellFirst());
    EXPECT_EQ(row.sellFirst()->batchNumber, "B-7");
    EXPECT_EQ(row.sellFirst()->firstExpiry, "2026-01-31");
}

TEST_F(HumanCallCenterJournalTest, ARepeatedRequestIdIsRefusedBeforeAnythingIsWrittenOrSent) {
    send(1, answering("PENDING"));
    // The whole document is compared, so even a small change written before the refusal would
    // show.
    const std::string before = stored().dump();
    EXPECT_EQ(refusalOf<StateError>([&] { send(1, answering("PENDING")); }), "This request was already saved");
    EXPECT_EQ(sent_.size(), 1u);
    EXPECT_EQ(stored().dump(), before);
}

TEST_F(HumanCallCenterJournalTest, ResendAndCheckGoOutOnlyWhileTheOutcomeCanStillChange) {
    sendFailing(1, problemOf(500));
    // The same 409 that is final on a first sending leaves the row UNKNOWN here, since the earlier
    // sending may have been taken by the service.
    EXPECT_THROW(runTask(journal_.resend(loginOf(), idOf(1, 1), failing(problemOf(409)))), ProblemFailure);
    EXPECT_EQ(requests().at(0).state(), "UNKNOWN");  // a refusal of a resend is not final
    const SentCallCenterRequest settled = runTask(journal_.resend(loginOf(), idOf(1, 1), answering("APPROVED")));
    EXPECT_EQ(settled.state(), "APPROVED");
    EXPECT_EQ(sent_, (std::vector<std::string>{idOf(1, 1), idOf(1, 1), idOf(1, 1)}));
    // Returns without calling the sender, so the count of three stays: the first sending and two
    // resends.
    runTask(journal_.resend(loginOf(), idOf(1, 1), answering("APPROVED")));
    EXPECT_EQ(sent_.size(), 3u);  // approved: nothing is sent again

    // A 404 on the first sending is a refusal too, so the check that follows has nothing left to
    // find out.
    sendFailing(2, problemOf(404));
    runTask(journal_.check(loginOf(), idOf(1, 2), reading("APPROVED")));
    EXPECT_TRUE(read_.empty());  // refused: nothing is read
    // An id that was never saved is an error of the caller, not a request in doubt.
    EXPECT_EQ(refusalOf<StateError>([&] { runTask(journal_.check(loginOf(), idOf(1, 9), reading("PENDING"))); }),
              "No saved Call Center request");
}

TEST_F(HumanCallCenterJournalTest, ALostAnswerIsSettledByReadingTheServicesView) {
    EXPECT_TRUE(sendFailing(1, problemOf(0)));
    EXPECT_EQ(requests().at(0).state(), "UNKNOWN");
    const SentCallCenterRequest settled = runTask(journal_.check(loginOf(), idOf(1, 1), reading("PENDING")));
    EXPECT_EQ(settled.state(), "PENDING");
    EXPECT_EQ(sent_.size(), 1u);
    // PENDING is not an end: a later check still moves the row to what the service decided.
    EXPECT_EQ(runTask(journal_.check(loginOf(), idOf(1, 1), reading("REJECTED"))).state(), "REJECTED");
}

TEST_F(HumanCallCenterJournalTest, RequestsListNewestFirstAndDecodeAfterReopening) {
    send(1, answering("PENDING"));
    send(2, answering("APPROVED"));
    runTask(journal_.addCustomer(loginOf(), {kCustomer, "Mona Adel", std::nullopt}));
    // A second journal over the same store must give the same lists, which shows they come from
    // the document and not from the first journal's memory.
    HumanCallCenterJournal reopened(memory_, kOrigin, clock_);
    const std::vector<SentCallCenterRequest> rows = runTask(reopened.requests(loginOf()));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id(), idOf(1, 2));
    EXPECT_EQ(rows[1].id(), idOf(1, 1));
    EXPECT_EQ(rows[0].labels().at(0).medicine, "Panadol");
    const std::vector<CallCenterCustomer> customers = runTask(reopened.customers(loginOf()));
    ASSERT_EQ(customers.size(), 1u);
    // A missing phone comes back as missing, not as an empty text.
    EXPECT_FALSE(customers[0].phone);
}

TEST_F(HumanCallCenterJournalTest, EachUserAndOriginHasAnEntryOfItsOwn) {
    send(1, answering("PENDING"));
    HumanCallCenterJournal elsewhere(memory_, "https://other.example", clock_);
    EXPECT_TRUE(runTask(elsewhere.requests(loginOf())).empty());
    EXPECT_TRUE(runTask(journal_.requests(loginOf(kOtherUser))).empty());
    EXPECT_NE(key(), key("https://other.example"));
    // The key after the prefix has 64 characters.
    EXPECT_EQ(key().size(), std::string("call-center.").size() + 64);
}

TEST_F(HumanCallCenterJournalTest, AForeignOrUnreadableDocumentFailsEveryOperation) {
    send(1, answering("PENDING"));
    const Json good = stored();
    struct Case {
        std::string name;
        std::function<void(Json&)> change;
        std::string message;
    };
    // Each change damages one thing in a good document. A wrong version, owner or customer list
    // makes the whole record foreign, a bad field in a row makes that request unreadable, and a
    // view of another branch is refused with a message of its own.
    const std::vector<Case> cases = {
        {"version", [](Json& d) { d["version"] = 2; }, "Foreign Call Center record"},
        {"scope", [](Json& d) { d["scope"]["human_id"] = kOtherUser; }, "Foreign Call Center record"},
        {"customers", [](Json& d) { d["customers"] = Json::object(); }, "Foreign Call Center record"},
        {"state", [](Json& d) { d["requests"][0]["state"] = "DONE"; }, "Saved Call Center request is unreadable"},
        {"labels", [](Json& d) { d["requests"][0]["labels"] = Json::object(); }, "Saved Call Center request is unreadable"},
        {"name", [](Json& d) { d["requests"][0]["customer_name"] = nullptr; }, "Saved Call Center request is unreadable"},
        {"view", [](Json& d) {
             // The view is stored as JSON text inside the document, so it has to be parsed,
             // changed and written back as text.
             Json view = Json::parse(d["requests"][0]["raw_view"].get<std::string>());
             view["branch_id"] = kOtherBranch;
             d["requests"][0]["raw_view"] = WireJson::javascript(view);
         }, "Foreign Call Center order view"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json document = good;
        c.change(document);
        storeDocument(document);
        HumanCallCenterJournal reopened(memory_, kOrigin, clock_);
        EXPECT_EQ(formatRefusal([&] { runTask(reopened.requests(loginOf())); }), c.message);
        // Adding a customer fails as well, even when the damage is in a request: the document must
        // be readable as a whole before anything is added to it.
        EXPECT_EQ(formatRefusal([&] { runTask(reopened.addCustomer(loginOf(), {kCustomer, "A", std::nullopt})); }), c.message);
    }
}

TEST_F(HumanCallCenterJournalTest, OnlyRowsSettledPastTheirTimeAreDroppedAndCustomersAreCapped) {
    struct Case {
        std::string outcome;  // an answer's state, or a failure's status
        std::chrono::hours settledAgo;
        bool kept;
    };
    const std::chrono::hours day(24);
    // Settled rows, refusals included, stay for 30 days: a row of exactly 30 days is kept and one
    // of 31 is dropped. PENDING and the doubtful 500 have no end yet, so they stay even after 90
    // days.
    const std::vector<Case> cases = {{"APPROVED", 31 * day, false}, {"APPROVED", 30 * day, true},
                                     {"APPROVED", 29 * day, true},  {"REJECTED", 31 * day, false},
                                     {"409", 31 * day, false},      {"PENDING", 90 * day, true},
                                     {"500", 90 * day, true}};
    const UtcDateTime now = clock_.now();
    int n = 0;
    for (const Case& c : cases) {
        // The clock is set back before the send, so the row carries the date it would have had if
        // sent that long ago.
        clock_.set(now - c.settledAgo);
        ++n;
        // An outcome that begins with a digit is a status to fail with; the others are states to
        // answer with. The cast is needed because isdigit is undefined for negative char values.
        if (std::isdigit(static_cast<unsigned char>(c.outcome[0]))) {
            try {
                send(n, failing(problemOf(std::stoi(c.outcome))));
            } catch (const ProblemFailure&) {
            }
        } else {
            send(n, answering(c.outcome));
        }
    }
    clock_.set(now);
    // These additions run with the clock back at the present, so the document is also written
    // again after the old rows have passed their time.
    for (int customer = 0; customer < 205; ++customer) {
        runTask(journal_.addCustomer(loginOf(), {idOf(9, customer), "C" + std::to_string(customer), std::nullopt}));
    }
    std::vector<std::string> kept;
    for (const SentCallCenterRequest& row : requests()) kept.push_back(row.id());
    std::vector<std::string> expected;
    // Walks the cases backwards because requests are listed newest first. Ids began at 1, hence
    // the index plus one: the kept rows are 7, 6, 3 and 2.
    for (std::size_t index = cases.size(); index-- > 0;) {
        if (cases[index].kept) expected.push_back(idOf(1, static_cast<int>(index) + 1));
    }
    EXPECT_EQ(kept, expected);
    const std::vector<CallCenterCustomer> customers = runTask(journal_.customers(loginOf()));
    ASSERT_EQ(customers.size(), HumanCallCenterJournal::kCustomersKept);
    // Of C0 to C204 the five oldest are dropped, which leaves C5 to C204, 200 in all.
    EXPECT_EQ(customers.front().name, "C5");
    EXPECT_EQ(customers.back().name, "C204");
}

// A request that waited long for Main is kept its full time once it settles, not dropped by its sending day.
TEST_F(HumanCallCenterJournalTest, ARowAgesFromTheMomentItSettled) {
    const UtcDateTime now = clock_.now();
    // Sent 90 days ago and still pending, so by its sending day the row would be long past its
    // time when the answer comes.
    clock_.set(now - std::chrono::hours(24 * 90));
    send(1, answering("PENDING"));
    clock_.set(now);
    EXPECT_EQ(runTask(journal_.check(loginOf(), idOf(1, 1), reading("APPROVED"))).state(), "APPROVED");
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(stored().at("requests").at(0).at("settled_at"), utcIsoText(now));

    // A later read of the same answer does not make it younger.
    clock_.advance(std::chrono::hours(24 * 20));
    runTask(journal_.check(loginOf(), idOf(1, 1), reading("APPROVED")));
    // Now 30 days and one microsecond after settling, but only some 10 days after the second
    // check. Had that check renewed the date, the row would still be here.
    clock_.advance(std::chrono::hours(24 * 10) + std::chrono::microseconds(1));
    // Adding a customer makes the journal write its document at the new time, so the old row is
    // gone from what is read next.
    runTask(journal_.addCustomer(loginOf(), {kCustomer, "Mona Adel", std::nullopt}));
    EXPECT_TRUE(requests().empty());
}

TEST_F(HumanCallCenterJournalTest, AFailedCheckTurnsOnlyARowStillSendingIntoDoubt) {
    // State before the failed check and after it. Only SENDING changes, to UNKNOWN: a failed read
    // tells nothing new about a row that already has an outcome or is already in doubt.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"APPROVED", "APPROVED"}, {"PENDING", "PENDING"}, {"REJECTED", "REJECTED"},
        {"UNKNOWN", "UNKNOWN"},   {"SENDING", "UNKNOWN"}};
    int n = 0;
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before);
        ++n;
        send(n, answering("PENDING"));
        Json document = stored();
        // Written by hand, because a finished send does not leave a row in SENDING. Only the state
        // changes; the rest is still that of a pending row.
        document["requests"].back()["state"] = before;
        storeDocument(document);
        const HumanCallCenterJournal::Reader failingRead = [](std::string, std::string) -> QCoro::Task<CallCenterOrderView> {
            throw problemOf(0);
            co_return CallCenterOrderView(std::string(), kBranch);
        };
        // The failure reaches the caller in all five states, so the read is made even for an
        // approved or rejected row, unlike a refused one.
        EXPECT_THROW(runTask(journal_.check(loginOf(), idOf(1, n), failingRead)), ProblemFailure);
        EXPECT_EQ(stored().at("requests").back().at("state"), after);
    }
}

TEST(CallCenterRecords, SellFirstNeedsItsCodeAndAnObjectOfDetails) {
    // The batch number may be null, as for stock without one; the expiry is then kept on its own.
    const Json details = {{"batch_number", nullptr}, {"first_expiry", "2026-01-31"}};
    const std::optional<SellFirstBatch> batch = sellFirstOf("SELL_FIRST", details);
    ASSERT_TRUE(batch);
    EXPECT_FALSE(batch->batchNumber);
    EXPECT_EQ(batch->firstExpiry, "2026-01-31");
    // Details that are not an object, another code or no code give no batch and no error.
    EXPECT_FALSE(sellFirstOf("SELL_FIRST", "B-7"));
    EXPECT_FALSE(sellFirstOf("OUT_OF_STOCK", details));
    EXPECT_FALSE(sellFirstOf(std::nullopt, details));
    // With the right code and an object, a batch number of the wrong type is an error and is not
    // passed over in silence.
    EXPECT_THROW(sellFirstOf("SELL_FIRST", {{"batch_number", 7}}), TypeError);
}

}  // namespace
}  // namespace tovera::test
