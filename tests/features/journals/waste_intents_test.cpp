/*
 * Drives HumanWasteIntents, a stored journal of Waste commands, with an in-memory store and
 * scripted replies, so a test can check both what a command returns and what was written. A
 * command enters through perform, which records it before the send and settles its state by the
 * reply. One left in doubt goes on through recover, or through settleCreation if it is a creation.
 * The steps of a test share one store and one journal object, so later steps depend on the states
 * that earlier ones left behind. Stored JSON is read directly to see states, outcome lists and
 * whether a refusal wrote something.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/journals/journal_scope.h"
#include "features/journals/waste_intents.h"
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

const std::string kLot = "c0000000-0000-4000-8000-000000000003";
const std::string kWaste = "e0000000-0000-4000-8000-000000000005";
const std::string kOperation = "f0000000-0000-4000-8000-000000000006";
// Action identities, one per command in a test. They differ in the last digit alone, and the
// confirm and cancel bodies carry the same value as request_id.
const std::string kFirst = "66666666-6666-4666-8666-666666666661";
const std::string kSecond = "66666666-6666-4666-8666-666666666662";
const std::string kThird = "66666666-6666-4666-8666-666666666663";

// The default 2.5 is meant to match the 2.500 in wasteIn: the journal compares quantities as
// numbers, not as text, so that pair verifies while 3 against 2.5 does not.
std::string createBody(const std::string& quantity = "2.5") {
    return WireJson::javascript({{"pharmacy_id", kPharmacy}, {"branch_id", kBranch}, {"inventory_lot_id", kLot},
                                 {"base_unit_quantity", quantity}, {"reason_code", "DAMAGED"}, {"notes", nullptr}});
}
std::string confirmBody(const std::string& id) { return WireJson::javascript({{"request_id", id}}); }
std::string cancelBody(const std::string& id) {
    return WireJson::javascript({{"request_id", id}, {"reason", "Entered twice"}});
}
// The expected count is the one field that varies, so two retries have equal bodies exactly when
// their counts are equal. A matching answer carries the next count: retryBody(4) pairs with
// retried(5).
std::string retryBody(int expected) {
    return WireJson::javascript({{"operation_id", kOperation}, {"payload_version", 1},
                                 {"payload_hash", std::string(64, 'a')}, {"expected_retry_count", expected}});
}

// The service's Waste as created by the user, in `status`.
std::string wasteIn(const std::string& status, const std::string& quantity = "2.500", const std::string& id = kWaste) {
    return WireJson::javascript({{"id", id}, {"pharmacy_id", kPharmacy}, {"branch_id", kBranch},
                                 {"inventory_lot_id", kLot}, {"created_by_user_id", kUser},
                                 {"base_unit_quantity", quantity}, {"reason_code", "DAMAGED"}, {"notes", nullptr},
                                 {"status", status}, {"stock_movement_id", nullptr},
                                 {"created_at", "2024-05-01T10:00:00Z"}, {"updated_at", "2024-05-01T10:00:00Z"}});
}
// The tests pass the action's own identity as `id`, so the confirmation in the answer has the
// request_id that confirmBody sent. The Waste is kWaste throughout, the one perform names by
// default.
std::string confirmationIn(const std::string& id, const std::string& status) {
    return WireJson::javascript({{"id", id}, {"waste_id", kWaste}, {"pharmacy_id", kPharmacy}, {"branch_id", kBranch},
                                 {"requested_by_user_id", kUser},
                                 {"main_terminal_id", "40000000-0000-4000-8000-00000000000b"},
                                 {"requested_at", "2024-05-01T10:00:00Z"}, {"command_id", kOperation},
                                 {"status", status}});
}
std::string retried(int count) {
    return WireJson::javascript({{"id", kOperation}, {"state", "PENDING"}, {"retry_count", count}});
}

WasteActionResponse answer(int status, std::string body) { return {status, std::move(body)}; }

// Stands for a send that ended in a problem; status 0 is used for no answer at all. Because this
// returns nothing, a reply lambda that just calls it must spell out its WasteActionResponse return
// type, or it would deduce void and not convert to the std::function.
[[noreturn]] void refuse(int status) {
    throw ProblemFailure(ProblemDetails::fromJson(status, {{"code", "X"}, {"detail", "x"}}));
}

// GoogleTest builds a new fixture for each test, so the store starts empty and the counters at
// zero every time.
class HumanWasteIntentsTest : public ::testing::Test {
protected:
    // Builds the store key from the same scope the journal uses, origin plus login, so the tests
    // can read and overwrite the entry behind the journal's back. If the key layout changes, this
    // has to change with it.
    std::string entryKey(const HumanLoginResponse& login = loginOf()) const {
        return std::string(HumanWasteIntents::kJournal) + ".waste." + journalKey(journalScope(kOrigin, login));
    }
    // A missing entry parses as JSON null rather than failing here; the later lookup of "actions"
    // is what then throws.
    Json document() const { return Json::parse(memory_.entry(entryKey()).value_or("null")); }
    Json entry(std::size_t index) const { return document().at("actions").at(index); }
    std::vector<std::string> outcomeStates(std::size_t index) const {
        std::vector<std::string> states;
        // The copy is held in a named local because entry() returns a temporary. Looping directly
        // over entry(index).at("outcomes") would leave the loop reading a destroyed object.
        const Json held = entry(index);
        for (const Json& outcome : held.at("outcomes")) states.push_back(outcome.at("state"));
        return states;
    }

    // Performs a command whose send counts itself and gives `reply`.
    StoredWasteAction perform(const std::string& id, const std::string& kind, const std::string& body,
                              std::function<WasteActionResponse()> reply,
                              std::optional<std::string> waste = kWaste) {
        // A creation has no Waste identity yet, so the default argument is dropped for it and kept
        // for the kinds that act on an existing Waste.
        if (kind == "CREATE") waste.reset();
        // The send lambda is a coroutine, so its captures live in the closure object and not in
        // the coroutine frame. The closure is a temporary of this full expression and therefore
        // lasts until runTask has returned.
        return runTask(intents_.perform(loginOf(), id, kBranch, kind, body,
                                        [this, reply]() -> QCoro::Task<WasteActionResponse> {
                                            // Counted before the reply runs, so a send that throws
                                            // is counted too, while a command refused before its
                                            // send is not.
                                            ++sends_;
                                            co_return reply();
                                        },
                                        waste));
    }
    // Keeps the body handed over for replay before running the reply. An empty replayed_ thus
    // shows that the journal refused, or settled, without calling the sender. These replays do not
    // raise sends_.
    StoredWasteAction recover(const std::string& id, std::function<WasteActionResponse()> reply) {
        return runTask(intents_.recover(loginOf(), id, [this, reply](StoredWasteAction held) -> QCoro::Task<WasteActionResponse> {
            replayed_.push_back(held.rawRequest());
            co_return reply();
        }));
    }
    std::vector<StoredWasteAction> list() { return runTask(intents_.list(loginOf())); }

    // Must stay declared before intents_, which is constructed with it; members are initialised in
    // declaration order.
    MemorySecureStore memory_;
    HumanWasteIntents intents_{memory_, kOrigin};
    int sends_ = 0;
    std::vector<std::string> replayed_;
};

TEST_F(HumanWasteIntentsTest, ACreationIsWrittenBeforeItsSendAndSettlesOnItsVerifiedAnswer) {
    std::optional<Json> seenBeforeSend;
    // The reply runs in the middle of perform, so reading the store here shows what had been
    // written by the time of the send. The optional stays empty if no send happens, which the
    // ASSERT below catches.
    const StoredWasteAction created = perform(kFirst, "CREATE", createBody(), [&] {
        seenBeforeSend = document();
        return answer(201, wasteIn("DRAFT"));
    });
    ASSERT_TRUE(seenBeforeSend);
    EXPECT_EQ(seenBeforeSend->at("version"), 1);
    EXPECT_EQ(WireJson::canonical(seenBeforeSend->at("scope")), WireJson::canonical(journalScope(kOrigin, loginOf())));
    ASSERT_EQ(seenBeforeSend->at("actions").size(), 1u);
    EXPECT_EQ(seenBeforeSend->at("actions").at(0).at("state"), "UNKNOWN");
    EXPECT_TRUE(seenBeforeSend->at("actions").at(0).at("waste_id").is_null());

    EXPECT_EQ(created.state(), "VERIFIED");
    EXPECT_EQ(created.httpStatus(), 201);
    // One outcome for each write: UNKNOWN before the send, RECEIVED_UNVERIFIED once the answer is
    // stored, VERIFIED once it has been checked against the request.
    EXPECT_EQ(outcomeStates(0), (std::vector<std::string>{"UNKNOWN", "RECEIVED_UNVERIFIED", "VERIFIED"}));

    // The same command under the same identity returns its answer unsent; a changed one is refused.
    EXPECT_EQ(perform(kFirst, "CREATE", createBody(), [] { return answer(500, ""); }).state(), "VERIFIED");
    // Still 1 after two calls under kFirst: the second returned the stored answer, and its 500
    // reply never ran.
    EXPECT_EQ(sends_, 1);
    EXPECT_EQ(perform(kSecond, "CREATE", createBody(), [] { return answer(201, wasteIn("DRAFT")); }).state(), "VERIFIED")
        << "another identity is a new creation";
    // Quantity 3 under an identity that already holds 2.5. The identity is bound to its first
    // body, even after that command has verified.
    EXPECT_EQ(refusalOf<StateError>([&] { perform(kFirst, "CREATE", createBody("3"), [] { return answer(201, ""); }); }),
              "Original Waste action cannot change");
}

// The service writes back a lone surrogate it was sent; the journal reads its
// texts with the reader that read the answer, so such an answer verifies.
TEST_F(HumanWasteIntentsTest, AnAnswerHoldingALoneSurrogateVerifies) {
    const auto withNotes = [](std::string text) {
        const std::size_t at = text.find(R"("notes":null)");
        EXPECT_NE(at, std::string::npos);
        return text.replace(at, 12, R"("notes":"torn \ud83d label")");
    };
    const StoredWasteAction created =
        perform(kFirst, "CREATE", withNotes(createBody()), [&] { return answer(201, withNotes(wasteIn("DRAFT"))); });
    EXPECT_EQ(created.state(), "VERIFIED");
    const std::vector<StoredWasteAction> held = list();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].state(), "VERIFIED");
}

TEST_F(HumanWasteIntentsTest, EachSendFailureLeavesItsStateAndOutcome) {
    struct Row {
        const char* what;
        std::function<WasteActionResponse()> reply;
        const char* state;
        const char* errorType;
        // Empty means the problem_status key must be absent. That differs from 0, which the "no
        // answer" row expects to find stored.
        std::optional<int> problemStatus;
    };
    // The states split by what is known afterwards. 409 and 422 are refusals, so REJECTED; 0 and
    // 503 leave open whether the service acted, so UNKNOWN. The last row did get an answer, but a
    // PENDING confirmation under 200 fails its check, and the command stays in doubt rather than
    // being rejected.
    const std::vector<Row> rows = {
        {"refused 409", [] () -> WasteActionResponse { refuse(409); }, "REJECTED", "ProblemDetails", 409},
        {"refused 422", [] () -> WasteActionResponse { refuse(422); }, "REJECTED", "ProblemDetails", 422},
        {"no answer", [] () -> WasteActionResponse { refuse(0); }, "UNKNOWN", "ProblemDetails", 0},
        {"unavailable", [] () -> WasteActionResponse { refuse(503); }, "UNKNOWN", "ProblemDetails", 503},
        {"binding ended", [] () -> WasteActionResponse { throw WasteActionNotSent(); }, "NOT_SENT",
         "WasteActionNotSent", std::nullopt},
        {"pending recorded as 200", [] { return answer(200, confirmationIn(kFirst, "PENDING")); }, "UNKNOWN",
         "FormatException", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets its own store and journal. With a shared one, kFirst would already be
        // taken, and an UNKNOWN row would block the rows after it. The fixture's entryKey() still
        // fits, as it depends on origin and login alone.
        MemorySecureStore store;
        HumanWasteIntents fresh(store, kOrigin);
        EXPECT_ANY_THROW(runTask(fresh.perform(loginOf(), kFirst, kBranch, "CONFIRM", confirmBody(kFirst),
                                               [&]() -> QCoro::Task<WasteActionResponse> { co_return row.reply(); },
                                               kWaste)));
        const Json held = Json::parse(store.entry(entryKey()).value_or("null")).at("actions").at(0);
        EXPECT_EQ(held.at("state"), row.state);
        const Json& last = held.at("outcomes").back();
        EXPECT_EQ(last.at("state"), row.state);
        EXPECT_EQ(last.at("error_type"), row.errorType);
        EXPECT_EQ(last.contains("problem_status"), row.problemStatus.has_value());
        if (row.problemStatus) {
            EXPECT_EQ(last.at("problem_status"), *row.problemStatus);
        }
    }
}

TEST_F(HumanWasteIntentsTest, APendingConfirmationVerifiesOnlyAs202) {
    EXPECT_EQ(perform(kFirst, "CONFIRM", confirmBody(kFirst), [] { return answer(202, confirmationIn(kFirst, "PENDING")); })
                  .state(),
              "VERIFIED");
    // The second confirmation has another request_id and so another body, yet it is refused: one
    // verified confirmation of a Waste rules out a further one, whatever its identity.
    EXPECT_EQ(refusalOf<StateError>([&] {
                  perform(kSecond, "CONFIRM", confirmBody(kSecond), [] { return answer(200, confirmationIn(kSecond, "CONFIRMED")); });
              }),
              "Retain the original Waste action identity");
    EXPECT_THROW(perform(kThird, "CANCEL", cancelBody(kThird), [] () -> WasteActionResponse { refuse(503); }),
                 ProblemFailure)
        << "a cancellation of the confirmed Waste is sent";
    // The first confirmation makes 1, the refused second one adds nothing, and the cancellation
    // makes 2 although it failed with 503.
    EXPECT_EQ(sends_, 2);
}

TEST_F(HumanWasteIntentsTest, UncertainCommandsBlockWhatTheyCouldRepeat) {
    EXPECT_ANY_THROW(perform(kFirst, "CREATE", createBody(), [] () -> WasteActionResponse { refuse(0); }));
    // A text snapshot of the whole journal; the comparisons below would show an added action as
    // well as an added outcome.
    const std::string before = WireJson::javascript(document());
    // The quantity differs from that of the creation in doubt, and it is blocked all the same. A
    // creation carries no key by which the service could spot a repeat, so the journal does not
    // let a second one start meanwhile.
    EXPECT_EQ(refusalOf<StateError>([&] { perform(kSecond, "CREATE", createBody("1"), [] { return answer(201, ""); }); }),
              "Original uncertain Waste action blocks replacement");
    EXPECT_EQ(WireJson::javascript(document()), before) << "nothing is appended";
    // The same identity and body do not resend by themselves while the state is UNKNOWN; the
    // caller has to choose recovery.
    EXPECT_EQ(refusalOf<StateError>([&] { perform(kFirst, "CREATE", createBody(), [] { return answer(201, ""); }); }),
              "Recover the original Waste action explicitly");
    EXPECT_EQ(refusalOf<UnsupportedError>([&] { recover(kFirst, [] { return answer(201, wasteIn("DRAFT")); }); }),
              "Unknown unkeyed Waste creation cannot be replayed or replaced");
    EXPECT_EQ(WireJson::javascript(document()), before) << "a creation is never sent again";
    EXPECT_TRUE(replayed_.empty());

    // A retry of the same Waste: the same body again is refused once verified, another count is not.
    EXPECT_EQ(perform(kSecond, "RETRY", retryBody(4), [] { return answer(200, retried(5)); }).state(), "VERIFIED");
    // The body is equal to the verified one, count 4, so a new identity does not help. With count
    // 5 it is a different request and goes through, although the creation under kFirst is still in
    // doubt.
    EXPECT_EQ(refusalOf<StateError>([&] { perform(kThird, "RETRY", retryBody(4), [] { return answer(200, retried(5)); }); }),
              "Retain the original Waste action identity");
    EXPECT_EQ(perform(kThird, "RETRY", retryBody(5), [] { return answer(200, retried(6)); }).state(), "VERIFIED");
}

// The counterpart of the verified retry: a REJECTED command had no effect, so the same body with
// count 4 may be sent under a new identity.
TEST_F(HumanWasteIntentsTest, ARefusedRetryMakesRoomForTheSameBodyAgain) {
    EXPECT_ANY_THROW(perform(kFirst, "RETRY", retryBody(4), [] () -> WasteActionResponse { refuse(409); }));
    EXPECT_EQ(perform(kSecond, "RETRY", retryBody(4), [] { return answer(200, retried(5)); }).state(), "VERIFIED");
}

TEST_F(HumanWasteIntentsTest, RecoverySendsTheStoredBodyUnchangedOrSettlesOnTheStoredAnswer) {
    EXPECT_ANY_THROW(perform(kFirst, "CONFIRM", confirmBody(kFirst), [] () -> WasteActionResponse { refuse(503); }));
    // The block crosses kinds: while a confirmation of this Waste is in doubt, a cancellation of
    // it may not start either.
    EXPECT_EQ(refusalOf<StateError>([&] {
                  perform(kSecond, "CANCEL", cancelBody(kSecond), [] { return answer(200, ""); });
              }),
              "Original uncertain Waste action blocks replacement");
    // The binding ends during the recovery: still in doubt, never NOT_SENT.
    EXPECT_ANY_THROW(runTask(intents_.recover(loginOf(), kFirst, [](StoredWasteAction) -> QCoro::Task<WasteActionResponse> {
        // An earlier send may already have reached the service, so failing to send this time
        // proves nothing about the command.
        throw WasteActionNotSent();
        // Never reached, but the co_return makes the lambda a coroutine. Without it the exception
        // would leave the plain call itself instead of coming out of the awaited task.
        co_return WasteActionResponse{};
    })));
    EXPECT_EQ(entry(0).at("state"), "UNKNOWN");
    EXPECT_EQ(recover(kFirst, [] { return answer(200, confirmationIn(kFirst, "CONFIRMED")); }).state(), "VERIFIED");
    // Just one entry, because the first recovery used its own lambda, which records nothing.
    EXPECT_EQ(replayed_, std::vector<std::string>{confirmBody(kFirst)});
    // The failed send gives the first two, the recovery that was not sent adds RECOVERY_STARTED
    // and UNKNOWN, and the successful one adds the last three.
    EXPECT_EQ(outcomeStates(0), (std::vector<std::string>{"UNKNOWN", "UNKNOWN", "RECOVERY_STARTED", "UNKNOWN",
                                                          "RECOVERY_STARTED", "RECEIVED_UNVERIFIED", "VERIFIED"}));

    // An answer that was stored but not yet verified settles without a request or a new outcome.
    Json stored = document();
    // Only the state is set back; the stored answer and all seven outcomes stay. Recovery can
    // therefore finish from the stored answer, and the count taken below must still be seven
    // afterwards.
    stored["actions"][0]["state"] = "RECEIVED_UNVERIFIED";
    memory_.setEntry(entryKey(), WireJson::javascript(stored));
    const std::size_t outcomes = entry(0).at("outcomes").size();
    EXPECT_EQ(recover(kFirst, [] { return answer(500, ""); }).state(), "VERIFIED");
    EXPECT_EQ(replayed_.size(), 1u);
    EXPECT_EQ(entry(0).at("outcomes").size(), outcomes);
}

TEST_F(HumanWasteIntentsTest, AForeignOrBrokenDocumentFailsTheLoadAndWritesNothing) {
    perform(kFirst, "CREATE", createBody(), [] { return answer(201, wasteIn("DRAFT")); });
    const Json good = document();
    struct Row {
        const char* what;
        std::function<void(Json&)> change;
        const char* message;
    };
    // Each row breaks one rule and leaves the rest intact, so that its message comes from the
    // check it is meant for. Rows that replace the request on purpose also renew request_hash; "a
    // changed request" leaves the old hash, and that mismatch is what it tests.
    const std::vector<Row> rows = {
        {"another user", [](Json& d) { d["scope"]["human_id"] = kOtherUser; }, "Foreign Waste journal"},
        {"another pharmacy", [](Json& d) { d["scope"]["pharmacy_id"] = kBranch; }, "Foreign Waste journal"},
        {"another origin", [](Json& d) { d["scope"]["origin"] = "https://other.example"; }, "Foreign Waste journal"},
        {"version 2", [](Json& d) { d["version"] = 2; }, "Foreign Waste journal"},
        {"actions not a list", [](Json& d) { d["actions"] = Json::object(); }, "Foreign Waste journal"},
        {"an identity twice in another case",
         [](Json& d) {
             // Copied before either identity is changed, so the two actions differ only in the
             // case of the last letter. Identities must be compared without regard to case for
             // this to count as a duplicate.
             Json twin = d["actions"][0];
             twin["id"] = "66666666-6666-4666-8666-66666666666A";
             d["actions"][0]["id"] = "66666666-6666-4666-8666-66666666666a";
             d["actions"].push_back(twin);
         },
         "Duplicate Waste action identity"},
        {"a changed request", [](Json& d) { d["actions"][0]["raw_request"] = createBody("3"); },
         "Original Waste action evidence differs"},
        {"a creation of another branch",
         [](Json& d) {
             Json body = Json::parse(createBody());
             body["branch_id"] = kOtherBranch;
             d["actions"][0]["raw_request"] = WireJson::javascript(body);
             // Without the new hash the load would stop at the differing evidence and never reach
             // the check of the branch.
             d["actions"][0]["request_hash"] = sha256Hex(WireJson::javascript(body));
         },
         "Foreign Waste creation evidence"},
        {"a verified answer of another quantity",
         [](Json& d) { d["actions"][0]["raw_response"] = wasteIn("DRAFT", "3"); },
         "Created Waste differs from original intent"},
        {"no outcomes", [](Json& d) { d["actions"][0]["outcomes"] = Json::array(); },
         "Original Waste action evidence differs"},
        {"a confirmation naming no Waste",
         [](Json& d) {
             // The action was a creation, so its waste_id is null, which a confirmation may not
             // have.
             d["actions"][0]["kind"] = "CONFIRM";
             d["actions"][0]["raw_request"] = confirmBody(kFirst);
             d["actions"][0]["request_hash"] = sha256Hex(confirmBody(kFirst));
             d["actions"][0]["state"] = "REJECTED";
         },
         "Expected string waste_id"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Starts from the good document every time, so the rows do not add up.
        Json changed = good;
        row.change(changed);
        const std::string text = WireJson::javascript(changed);
        memory_.setEntry(entryKey(), text);
        HumanWasteIntents fresh(memory_, kOrigin);
        EXPECT_EQ(formatRefusal([&] { runTask(fresh.list(loginOf())); }), row.message);
        // The load must leave the stored text exactly as found, even when it cannot use it.
        EXPECT_EQ(memory_.entry(entryKey()), text);
    }
}

TEST_F(HumanWasteIntentsTest, ACreationInDoubtIsSettledFromTheBranchsWasteNeverBySendingIt) {
    EXPECT_ANY_THROW(perform(kFirst, "CREATE", createBody(), [] () -> WasteActionResponse { refuse(0); }));
    // A Waste offered for settlement has to match the original request, as a direct answer would:
    // 3 against the requested 2.5 is refused. The next check shows that a match is not enough,
    // since the Waste must still be a DRAFT.
    EXPECT_EQ(refusalOf<FormatException>([&] {
                  runTask(intents_.settleCreation(loginOf(), kFirst, wasteIn("DRAFT", "3")));
              }),
              "Created Waste differs from original intent");
    EXPECT_EQ(refusalOf<StateError>([&] { runTask(intents_.settleCreation(loginOf(), kFirst, wasteIn("PENDING"))); }),
              "Only a Waste draft settles a creation");
    EXPECT_EQ(entry(0).at("state"), "UNKNOWN") << "a refused settlement writes nothing";

    const StoredWasteAction taken = runTask(intents_.settleCreation(loginOf(), kFirst, wasteIn("DRAFT")));
    EXPECT_EQ(taken.state(), "VERIFIED");
    EXPECT_EQ(taken.rawResponse(), wasteIn("DRAFT"));
    // Two outcomes come from the failed send. The settlement then adds the same three steps a
    // successful recovery would, though nothing is sent.
    EXPECT_EQ(outcomeStates(0), (std::vector<std::string>{"UNKNOWN", "UNKNOWN", "RECOVERY_STARTED",
                                                          "RECEIVED_UNVERIFIED", "VERIFIED"}));
    EXPECT_EQ(sends_, 1);

    // A second creation in doubt cannot take the Waste already taken; stated as never made, it blocks nothing.
    EXPECT_ANY_THROW(perform(kSecond, "CREATE", createBody(), [] () -> WasteActionResponse { refuse(503); }));
    EXPECT_EQ(refusalOf<StateError>([&] { runTask(intents_.settleCreation(loginOf(), kSecond, wasteIn("DRAFT"))); }),
              "This Waste already settles another creation");
    // Passing no Waste states that none was made. This has to come before the creation under
    // kThird, which kSecond would otherwise still block.
    EXPECT_EQ(runTask(intents_.settleCreation(loginOf(), kSecond, std::nullopt)).state(), "NOT_CREATED");
    EXPECT_EQ(list().size(), 2u) << "the settled journal loads again";
    // kOperation serves here merely as a Waste identity other than kWaste, which the first
    // creation has taken.
    EXPECT_EQ(perform(kThird, "CREATE", createBody(), [] { return answer(201, wasteIn("DRAFT", "2.500", kOperation)); })
                  .state(),
              "VERIFIED");
    EXPECT_EQ(refusalOf<StateError>([&] { runTask(intents_.settleCreation(loginOf(), kThird, std::nullopt)); }),
              "Only an unanswered Waste creation is settled from the branch's Waste");
}

TEST_F(HumanWasteIntentsTest, OnlyACreationInDoubtIsSettledNeverOneWithoutAnAnswerThatIsNotInDoubt) {
    const std::string kFourth = "66666666-6666-4666-8666-666666666664";
    const std::string kOtherWaste = "e0000000-0000-4000-8000-000000000007";
    // Never sent: nothing of it reached the service, so no Waste there is its.
    EXPECT_ANY_THROW(perform(kFirst, "CREATE", createBody(), []() -> WasteActionResponse { throw WasteActionNotSent(); }));
    // Settled as never made: a Waste found later is another user's.
    EXPECT_ANY_THROW(perform(kSecond, "CREATE", createBody(), []() -> WasteActionResponse { refuse(503); }));
    // Needed for the next creation as well: left UNKNOWN, this one would block it.
    ASSERT_EQ(runTask(intents_.settleCreation(loginOf(), kSecond, std::nullopt)).state(), "NOT_CREATED");
    // Refused outright: the service said it made nothing.
    EXPECT_ANY_THROW(perform(kFourth, "CREATE", createBody(), []() -> WasteActionResponse { refuse(422); }));
    // In the order the commands were performed, because the index is also used as the position in
    // list().
    const std::vector<std::pair<std::string, std::string>> rows = {
        {kFirst, "NOT_SENT"}, {kSecond, "NOT_CREATED"}, {kFourth, "REJECTED"}};
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const auto& [id, state] = rows[index];
        SCOPED_TRACE(state);
        ASSERT_EQ(list().at(index).state(), state);
        // Each write names new parts, so an unchanged entry means nothing was written.
        const std::optional<std::string> before = memory_.entry(entryKey());
        EXPECT_EQ(refusalOf<StateError>([&] {
                      runTask(intents_.settleCreation(loginOf(), id, wasteIn("DRAFT", "2.500", kOtherWaste)));
                  }),
                  "Only an unanswered Waste creation is settled from the branch's Waste");
        // Both forms of settlement are tried, with a Waste and without one, since either could
        // otherwise overwrite a state that is already final.
        EXPECT_EQ(refusalOf<StateError>([&] { runTask(intents_.settleCreation(loginOf(), id, std::nullopt)); }),
                  "Only an unanswered Waste creation is settled from the branch's Waste");
        EXPECT_EQ(memory_.entry(entryKey()), before) << "a refused settlement writes nothing";
        EXPECT_EQ(list().at(index).state(), state);
    }
}

}  // namespace
}  // namespace tovera::test
