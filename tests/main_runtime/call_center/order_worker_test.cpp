/*
 * Drives passes of the call-centre order worker and checks what they leave in the local journal,
 * in the outbox and in the returned pass. A test sets pending_, the upload state in report_ and
 * sometimes context_, calls pass(), then reads the outcome back through journal() and
 * outboxTypes(). One box ends in an approval; ten boxes are short, wait while the upload is
 * bounded and are rejected once it is empty. Journal and outbox carry over between the passes of
 * one test, so the order of assignments and passes is part of the scenario. The last test works on
 * the journal directly and damages stored rows to see its checks fire.
 */
#include <gtest/gtest.h>

#include "main_runtime/call_center/call_center_fixture.h"
#include "main_runtime/call_center/order_journal.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

const std::string kRequest = countedId(0xc, 1);
const std::string kOtherRequest = countedId(0xc, 2);
const std::string kCallOrder = countedId(0x7, 11);
const std::string kOtherOrder = countedId(0x7, 12);
// Compared whole, error type included, because the later-session test expects exactly this text
// after the request id and a colon.
const std::string kShortageText =
    "StateError: Original-session Call Center request was never decided; retargeting is unsupported (GAP-07)";

// Returns the keys in the object's own order. The expected lists in the tests are not
// alphabetical, so a comparison with them checks the order in which a document was written as well
// as its set of keys.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

class OrderWorkerTest : public CallCenterWorkerTest {
protected:
    // The view is built from serialized text, so an order enters the worker as JSON text and not
    // as an object assembled by the test.
    CallCenterOrderView viewOf(const std::string& requestId, const std::string& orderId,
                               const std::vector<SaleLineRequest>& lines) {
        return CallCenterOrderView(WireJson::javascript(callCenterView(requestId, orderId, lines)),
                                   sample::kBranchId);
    }
    // Ten boxes: more than the branch holds.
    CallCenterOrderView shortView() { return viewOf(kOtherRequest, kOtherOrder, {boxes(1, "10")}); }
    // One box, which the branch can supply, so a pass approves it at once. It has its own request
    // and order ids and can therefore share a journal with shortView().
    CallCenterOrderView boxView() { return viewOf(kRequest, kCallOrder, {boxes(1, "1")}); }

    // An undecided request gives "none" instead of an exception, so a failed expectation prints
    // what happened and the rest of the test still runs.
    std::string decisionType(const CallCenterOrderPass& done, const std::string& requestId) {
        const auto found = done.decided.find(requestId);
        return found == done.decided.end() ? "none" : found->second.envelope().operation().operationType();
    }
    // Removes one journal document behind the worker's back. The operation in the outbox stays,
    // which leaves the state of a crash after the decision was committed but before its document
    // was written.
    void deleteDocument(const std::string& kind, const std::string& id) {
        inJob([&](StorageTransaction& transaction) {
            transaction.connection()
                .prepare("DELETE FROM local_documents WHERE kind=? AND id=?")
                .bindText(1, kind)
                .bindText(2, id)
                .run();
        });
    }
};

TEST_F(OrderWorkerTest, ARequestIsJournalledPricedInTheMainsDayApprovedOnceAndKeptWithItsCustomer) {
    pending_ = {boxView()};
    const CallCenterOrderPass first = pass();
    EXPECT_EQ(decisionType(first, kRequest), "ORDER_APPROVAL");
    EXPECT_TRUE(first.deferred.empty());
    // The message is evaluated only when the expectation fails, that is when failures is not
    // empty; front() would be invalid on an empty list.
    EXPECT_TRUE(first.failures.empty()) << ids(first.failures).front();
    EXPECT_GE(wakes_, 1);

    // The intent is the record a later pass works from, so its exact keys are fixed here. A
    // renamed or reordered key would change what is already stored under existing requests.
    const Json intent = journal(CallCenterOrderJournal::kIntent, kRequest).value();
    EXPECT_EQ(keysOf(intent), (std::vector<std::string>{"scope_key", "session_id", "order_id", "request_json",
                                                        "commercial_json", "context"}));
    EXPECT_EQ(intent.at("session_id"), sessionId_);
    EXPECT_EQ(keysOf(intent.at("context")), (std::vector<std::string>{"actor_key", "originating_terminal_id",
                                                                      "occurred_at", "business_date", "opening_id",
                                                                      "calendar_date"}));
    // commercial_json is a string that itself holds JSON, so it needs a second parse before its
    // order can be inspected.
    const Json commercial = Json::parse(intent.at("commercial_json").get<std::string>());
    EXPECT_TRUE(commercial.at("order").at("order_number").is_string());
    EXPECT_EQ(commercial.at("order").at("business_date"), "2025-03-01");
    EXPECT_EQ(journal("MAIN_CALL_CENTER_CUSTOMER", kCustomer).value().at("name"), "Mona Adel");

    const Json decision = journal(CallCenterOrderJournal::kDecision, kRequest).value();
    EXPECT_EQ(keysOf(decision), (std::vector<std::string>{"request_id", "order_id", "session_id", "operation_id",
                                                          "operation_type", "schema_version", "local_sequence",
                                                          "payload_hash"}));
    // The document must name the very operation the pass returned; this id is the link between the
    // journal and the outbox.
    EXPECT_EQ(decision.at("operation_id"), first.decided.at(kRequest).envelope().id());
    EXPECT_FALSE(runTask(worker_->hasUnresolved()));

    // Listed again, the request is neither journalled again nor decided twice.
    const CallCenterOrderPass second = pass();
    EXPECT_TRUE(second.decided.empty());
    EXPECT_TRUE(second.failures.empty());
    EXPECT_EQ(outboxTypes(), (std::vector<std::string>{"ORDER_APPROVAL"}));
}

// The same ten-box request goes through three passes: deferred while the upload is bounded,
// rejected once it is empty, and left alone afterwards. A shortage alone must not reject, since
// work that is still unsettled may change the stock.
TEST_F(OrderWorkerTest, AShortRequestWaitsForASettledSyncAndIsThenRejectedOnceKeepingItsFirstShortage) {
    pending_ = {shortView()};
    report_.upload.state = UploadState::bounded;
    const CallCenterOrderPass waiting = pass();
    EXPECT_EQ(waiting.deferred, std::vector<std::string>{kOtherRequest});
    EXPECT_TRUE(waiting.decided.empty());
    const Json shortage = journal(CallCenterOrderJournal::kShortage, kOtherRequest).value();
    EXPECT_EQ(shortage.at("stock_id"), kCentralStock);
    // Ten boxes come out as 200 with six decimals, so a box counts as 20 of the unit in which
    // stock is compared.
    EXPECT_EQ(shortage.at("requested"), "200.000000");
    // A short request without a decision counts as unresolved although nothing has reached the
    // outbox.
    EXPECT_TRUE(runTask(worker_->hasUnresolved()));
    EXPECT_TRUE(outboxTypes().empty());

    // A later instant on the same day and terms prices no new attempt.
    context_ = MainSaleContext(kCounter.actor(), kCounter.terminalId(), kCounter.businessDate(),
                               kCounter.openingId(), kCounter.calendarDate(),
                               ProtocolInstant::parse("2025-03-01T11:45:00Z"));
    pending_.clear();  // a journalled request is executed even once the service no longer lists it
    report_.upload.state = UploadState::empty;
    const CallCenterOrderPass rejected = pass();
    EXPECT_EQ(decisionType(rejected, kOtherRequest), "CALL_CENTER_ORDER_REJECTION");
    // Attempts are stored under the request id, a slash and their number, so the first repricing
    // would be "/1". Its absence shows that the rejection used the pricing of the intent.
    EXPECT_FALSE(journal(CallCenterOrderJournal::kAttempt, kOtherRequest + "/1"));
    // The whole document is compared: the second pass found the request short again but must keep
    // the shortage it recorded first.
    EXPECT_EQ(journal(CallCenterOrderJournal::kShortage, kOtherRequest).value(), shortage);
    EXPECT_FALSE(runTask(worker_->hasUnresolved()));

    // The outbox check after this pass would show a second rejection if the stored decision were
    // not respected.
    EXPECT_TRUE(pass().decided.empty());
    EXPECT_EQ(outboxTypes(), (std::vector<std::string>{"CALL_CENTER_ORDER_REJECTION"}));
}

// A changed business day makes the first pricing stale. The worker then stores a numbered attempt
// beside the intent, and the decision is made under the attempt's id while the pass still reports
// it under the request's id.
TEST_F(OrderWorkerTest, ARequestPricedAgainOnANewBusinessDayIsDecidedUnderItsNewAttempt) {
    pending_ = {shortView()};
    report_.upload.state = UploadState::bounded;
    EXPECT_EQ(pass().deferred, std::vector<std::string>{kOtherRequest});

    // Business date, opening and calendar date all move to the next day. In the test above only
    // the instant moved, and no attempt was made.
    context_ = MainSaleContext(kCounter.actor(), kCounter.terminalId(), "2025-03-02", countedId(0x4, 2),
                               "2025-03-02", ProtocolInstant::parse("2025-03-02T09:00:00Z"));
    report_.upload.state = UploadState::empty;
    const CallCenterOrderPass next = pass();
    EXPECT_EQ(decisionType(next, kOtherRequest), "CALL_CENTER_ORDER_REJECTION") << testing::PrintToString(ids(next.failures));

    // The intent is not overwritten: the attempt is a document of its own, and both are read below
    // to compare their order numbers.
    const Json attempt = journal(CallCenterOrderJournal::kAttempt, kOtherRequest + "/1").value();
    EXPECT_EQ(keysOf(attempt), (std::vector<std::string>{"request_id", "session_id", "attempt", "attempt_id",
                                                         "commercial_json", "context"}));
    EXPECT_EQ(attempt.at("attempt"), 1);
    EXPECT_EQ(attempt.at("attempt_id"), countedId(0xa, 1));
    EXPECT_EQ(attempt.at("context").at("business_date"), "2025-03-02");
    // Works on an intent and on an attempt alike, because both keep their pricing as text under
    // commercial_json.
    const auto numberOf = [](const Json& document) {
        return Json::parse(document.at("commercial_json").get<std::string>()).at("order").at("order_number");
    };
    EXPECT_EQ(numberOf(attempt), numberOf(journal(CallCenterOrderJournal::kIntent, kOtherRequest).value()))
        << "the order keeps the number it was first given";
    const StoredLocalResult& rejection = next.decided.at(kOtherRequest);
    // decided is looked up by the original request id, yet the stored result carries the attempt
    // id as its request id. Code that matches results to requests has to allow for this
    // difference.
    EXPECT_EQ(rejection.requestId(), countedId(0xa, 1));
    EXPECT_EQ(rejection.envelope().payload().at("business_date"), "2025-03-02");
}

// The outbox is the authority on whether a decision was made, and the journal document can be
// rebuilt from it. Without that lookup the next pass would approve the same order twice.
TEST_F(OrderWorkerTest, ADecisionCommittedBeforeACrashGetsItsDocumentFromTheNextPassAndNoSecondDecision) {
    pending_ = {boxView()};
    const CallCenterOrderPass first = pass();
    // Kept whole, so that the rebuilt document is compared in all its keys, including the local
    // sequence and the payload hash.
    const Json decision = journal(CallCenterOrderJournal::kDecision, kRequest).value();
    deleteDocument(CallCenterOrderJournal::kDecision, kRequest);
    EXPECT_TRUE(runTask(worker_->hasUnresolved()));
    // Taken just before the recovery, so the comparison below counts the wake of that pass alone.
    const int wakes = wakes_;

    const CallCenterOrderPass recovered = pass();
    EXPECT_EQ(recovered.decided.at(kRequest).envelope().id(), first.decided.at(kRequest).envelope().id());
    EXPECT_EQ(journal(CallCenterOrderJournal::kDecision, kRequest).value(), decision);
    EXPECT_EQ(wakes_, wakes + 1) << "the missing document means the upload may not have been woken";
    EXPECT_EQ(outboxTypes(), (std::vector<std::string>{"ORDER_APPROVAL"}));
    EXPECT_FALSE(runTask(worker_->hasUnresolved()));
}

// Requests belong to the session that journalled them. A later session reports an undecided one as
// a failure and neither decides nor reprices it, and it stops altogether while a decision of the
// earlier session is still unsettled.
TEST_F(OrderWorkerTest, ALaterSessionOnlyChecksTheRequestsOfAnEarlierOne) {
    pending_ = {shortView()};
    report_.upload.state = UploadState::bounded;
    pass();  // journalled and short, never decided

    // A second worker for another session on the same store, so it sees the intents the first one
    // journalled.
    std::unique_ptr<MainCallCenterOrderWorker> later = workerOf(testUuid(70));
    // With the upload empty the original session would now reject the order, so the missing
    // decision below is due to the change of session and not to waiting.
    report_.upload.state = UploadState::empty;
    const CallCenterOrderPass checked = runTask(later->recover());
    EXPECT_EQ(ids(checked.failures), std::vector<std::string>{kOtherRequest + ": " + kShortageText});
    EXPECT_TRUE(checked.decided.empty());
    // The foreign request is reported as a failure but does not count as this session's unresolved
    // work.
    EXPECT_FALSE(runTask(later->hasUnresolved()));
    EXPECT_TRUE(outboxTypes().empty());

    // A decision of the earlier session that is not yet applied and incorporated stops every pass.
    holdLease(testUuid(60));
    sessionId_ = testUuid(60);
    pending_ = {boxView()};
    EXPECT_EQ(decisionType(pass(), kRequest), "ORDER_APPROVAL");
    // The lease moves on with no settling of uploads in between, so the approval just made is
    // still outstanding when the later worker recovers.
    holdLease(testUuid(70));
    EXPECT_EQ(failureOf([&] { return later->recover(); }),
              "StateError: Original Call Center session must settle before replacement");
}

// Each case makes one stored document wrong or writes a conflicting one, then reads the journal
// inside the same transaction. The expected text shows which check caught it.
TEST_F(OrderWorkerTest, TheJournalIsWriteOnceAndReadOnlyForItsOwnScopeRequestAndSession) {
    pending_ = {shortView()};
    report_.upload.state = UploadState::bounded;
    pass();
    const std::string intentId = kOtherRequest;
    const CallCenterOrderJournal journal(storage_->scope());
    // step does the damage on the open connection; it may throw itself, as the conflicting write
    // does, or leave the fault for entries() to find.
    struct Case {
        std::string fault;
        std::function<void(SqliteConnection&)> step;
        std::string expected;
    };
    // Builds a step that edits one stored document with plain SQL, which goes round the journal's
    // own write checks. The returned closure copies kind, id and change, because it runs after
    // this call has ended.
    auto rewrite = [](const std::string& kind, const std::string& id, const std::function<void(Json&)>& change) {
        return [=](SqliteConnection& db) {
            auto row = db.prepare("SELECT raw_json FROM local_documents WHERE kind=? AND id=?");
            row.bindText(1, kind).bindText(2, id);
            EXPECT_TRUE(row.step());
            Json document = Json::parse(row.text(0));
            change(document);
            db.prepare("UPDATE local_documents SET raw_json=? WHERE kind=? AND id=?")
                .bindText(1, WireJson::javascript(document))
                .bindText(2, kind)
                .bindText(3, id)
                .run();
        };
    };
    // Writes a valid attempt through the journal first and then alters one field, so the failure
    // comes from that field. number and change are copied since they end with this call; journal
    // is held by reference and must outlive the steps.
    auto attempt = [&](int number, const std::function<void(Json&)>& change) {
        return [=, &journal](SqliteConnection& db) {
            CallCenterOrderEntry entry = journal.entry(db, intentId).value();
            CallCenterOrderEntry next = entry.withAttempt(entry.prepared, number, countedId(0xa, 9));
            journal.writeAttempt(db, next);
            rewrite(CallCenterOrderJournal::kAttempt, intentId + "/" + std::to_string(number), change)(db);
        };
    };
    const std::vector<Case> cases{
        {"an intent written again with another pricing",
         [&](SqliteConnection& db) {
             CallCenterOrderEntry entry = journal.entry(db, intentId).value();
             const MainSaleContext later(kCounter.actor(), kCounter.terminalId(), kCounter.businessDate(),
                                         kCounter.openingId(), kCounter.calendarDate(),
                                         ProtocolInstant::parse("2025-03-01T12:00:00Z"));
             // View and order are the stored ones, so the context made above is what sets this
             // write apart from the original intent.
             journal.writeIntent(db, sessionId_, entry.view, PreparedCallCenterOrder{later, entry.prepared.order});
         },
         "StateError: Original Call Center journal differs"},
        {"an intent of another store",
         rewrite(CallCenterOrderJournal::kIntent, intentId, [](Json& d) { d["scope_key"] = "other"; }),
         "StateError: Foreign Call Center owner"},
        {"an intent whose order is another",
         rewrite(CallCenterOrderJournal::kIntent, intentId, [](Json& d) { d["order_id"] = kCallOrder; }),
         "StateError: Original Call Center identity differs"},
        {"an attempt of another session", attempt(1, [](Json& d) { d["session_id"] = testUuid(71); }),
         "StateError: Call Center price attempt differs from its request"},
        {"an attempt numbered apart from its id", attempt(1, [](Json& d) { d["attempt"] = 2; }),
         "StateError: Call Center price attempt differs from its request"},
        {"an attempt id that is no UUID", attempt(1, [](Json& d) { d["attempt_id"] = "attempt-1"; }),
         "FormatException: Expected UUID attempt_id"},
    };
    for (const Case& row : cases) {
        const std::string failure = failureOf([&] {
            return storage_->serialized([&](StorageTransaction& transaction) {
                row.step(transaction.connection());
                journal.entries(transaction.connection());
                // Reached only if no check fired. It then gives a text that matches no case, so
                // the row fails, and it rolls the transaction back; the attempt cases all write
                // number 1 and need the earlier row gone.
                throw StateError("rolled back");
            });
        });
        EXPECT_EQ(failure, row.expected) << row.fault;
    }
}

}  // namespace
}  // namespace tovera::test
