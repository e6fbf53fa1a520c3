/*
 * Drives LanCounterBackend, and once LanHttpClient directly, against a local FakeMain to pin down
 * what is sent and how answers and failures are read. A test queues its answers first, in the
 * order the calls will take them, then runs each call to its end and checks the recorded requests
 * by index. Calls that never reach the Main take no answer and add no request, so the request
 * count is itself a check. Timeouts run on a manual clock that moves only when a test advances it.
 * Failures are compared by exception type or exact message, so rewording a message in the client
 * breaks tests here.
 */
#include "transport/lan_counter_client.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "main_cloud_fixture.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "protocol/counter/counter_view.h"
#include "protocol/identity/lan_pairing_proof.h"
#include "support/fake_main.h"
#include "support/manual_transport_clock.h"

namespace tovera::test {
namespace {

using Delivery = FakeAnswer::Delivery;

const std::string kToken = "lan-session-token";
// The identifiers differ in their first group, so a value placed in the wrong field shows up in
// the exact body and target comparisons.
const std::string kTerminal = "7a7a7a7a-1111-4222-8333-444444444444";
const std::string kAction = "8b8b8b8b-1111-4222-8333-444444444444";
const std::string kOrder = "9c9c9c9c-1111-4222-8333-444444444444";
const std::string kStock = "0d0d0d0d-1111-4222-8333-444444444444";
const std::string kUnit = "1e1e1e1e-1111-4222-8333-444444444444";
// The name ends in one accented letter written as two UTF-8 bytes. The pairing test expects a
// single question mark for it in the header, so replacement goes by character, not by byte.
const LanDevice kDevice{"WINDOWS", "1.7.0", "Till caf\xC3\xA9"};

// Bodies keep their keys in the order written, which the tests that compare action text and result
// text depend on.
FakeAnswer jsonAnswer(const Json& body) { return FakeAnswer::json(200, WireJson::javascript(body)); }

// Each TEST_F gets its own fixture, so request indexes start at 0 and no queued answer is carried
// over from another test.
class LanCounterTest : public ::testing::Test {
protected:
    // Every backend made here pins the fake Main's certificate as it is at the time of the call.
    // Without a uiFile the screen state stays in memory. Several backends may share one fixture,
    // and then also share its answer queue and request numbering.
    LanCounterBackend backend(std::optional<QString> uiFile = {}) {
        return LanCounterBackend(main_.origin(), kToken,
                                 {.device = kDevice, .fingerprint = main_.fingerprint(), .uiFile = uiFile,
                                  .clock = clock_});
    }
    // ASSERT_TRUE needs a function returning void, and on a timeout it leaves only this helper.
    // The calling test goes on, already marked as failed.
    void awaitRequests(std::size_t count) const {
        ASSERT_TRUE(waitUntil([&] { return main_.requestCount() >= count; }));
    }

    FakeMain main_;
    // Shared with the clients, so advancing it here moves their deadlines too.
    std::shared_ptr<ManualTransportClock> clock_ = std::make_shared<ManualTransportClock>();
};

// ---- Pairing ----

struct PairAnswer {
    // Empty leaves the confirmation as computed, "short" drops its last character, and "wrong"
    // changes the last character but keeps the length, so the length and the content are tested
    // separately.
    std::string confirmationChange;  // "", "short" or "wrong"
    std::string role = "SECONDARY";
    std::string terminalId = kTerminal;
};

// Runs a whole pairing handshake with one part of the Main's answer falsified at a time.
class LanPairingTest : public LanCounterTest {
protected:
    // Pairs with the code, the fake Main answering as the real one would,
    // except for the given faults.
    Outcome pair(const PairAnswer& faults, LanPairingResult* result = nullptr) {
        // Requests add up over the fixture's life, and some tests pair several times. Counting
        // from here puts the status request at before and the pairing request at before + 1 in
        // every round.
        const std::size_t before = main_.requestCount();
        main_.answer(jsonAnswer({{"protocol", "tovera.local.v1"}, {"ready", true}, {"pairing_proof", 2}}));
        // The answer is held back because its confirmation depends on the nonce, which is known
        // only once the client has sent its request. The empty body is replaced when the answer is
        // released.
        main_.answer(jsonAnswer({}).delivered(Delivery::held));
        // The code is typed with mixed case, separators and look-alike letters on purpose. It
        // normalises to AB1C00112XYZ: o becomes 0, i and l become 1, and the dash and space go.
        auto task = LanCounterBackend::pairWithMain(main_.origin(), "ab1c-o0il 2xyz", "SECONDARY",
                                                    {.device = kDevice, .clock = clock_});
        awaitRequests(before + 2);
        const Json sent = parseJsonText(main_.request(before + 1).body);
        // Both sides must derive the same key from the normalised code, the certificate
        // fingerprint and the nonce. If the client used the code as typed, the proof comparison
        // below would fail.
        const LanPairingKey key =
            LanPairingKey::derive("AB1C00112XYZ", main_.fingerprint(), sent.at("nonce").get<std::string>());
        EXPECT_EQ(sent.at("proof"), key.terminalProof());
        // The confirmation is computed over the token, so it vouches for the very token this
        // answer hands out.
        std::string confirmation = key.mainConfirmation(kToken);
        if (faults.confirmationChange == "short") confirmation.pop_back();
        // Swapping between 0 and 1 guarantees a changed character whatever the last one was.
        // Always writing 0 would leave the confirmation correct whenever it already ended in 0.
        if (faults.confirmationChange == "wrong") confirmation.back() = confirmation.back() == '0' ? '1' : '0';
        const Json answer = {{"token", kToken}, {"confirmation", confirmation}, {"role", faults.role},
                             {"terminal_id", faults.terminalId}};
        // The release must come before the task is run to its end, since the task is waiting for
        // this answer.
        main_.server().releaseHeld(WireJson::javascript(answer));
        // A throw becomes an Outcome with type and message, and a normal return gives the message
        // "accepted". The result is written only when pairing succeeds, so after a refusal the
        // caller's object is unchanged.
        return outcomeOf([&] {
            const LanPairingResult paired = runTask(std::move(task));
            if (result != nullptr) *result = paired;
        });
    }
};

TEST_F(LanPairingTest, PairsWithTheMainThatKnowsTheCodeAndRecordsItsCertificate) {
    LanPairingResult result;
    EXPECT_EQ(pair({}, &result).message, "accepted");
    EXPECT_EQ(result.token, kToken);
    EXPECT_EQ(result.terminalId, kTerminal);
    EXPECT_EQ(result.fingerprint, main_.fingerprint());
    const RecordedRequest& status = main_.request(0);
    const RecordedRequest& pairing = main_.request(1);
    EXPECT_EQ(status.method + " " + status.target, "GET /local/v1/status");
    EXPECT_EQ(pairing.method + " " + pairing.target, "POST /local/v1/pair");
    const Json body = parseJsonText(pairing.body);
    EXPECT_EQ(body.at("role"), "SECONDARY");
    EXPECT_EQ(body.at("nonce").get<std::string>().size(), 32u);
    // Position 1 is directly after the opening brace, which makes role the first key. The next
    // check puts nonce before proof.
    EXPECT_EQ(pairing.body.find("\"role\""), 1u);  // role, nonce, proof in that order
    EXPECT_LT(pairing.body.find("\"nonce\""), pairing.body.find("\"proof\""));
    // Neither request may carry an authorization header, as the token only arrives with the
    // pairing answer. The device headers are already sent with the status request.
    for (const RecordedRequest* sent : {&status, &pairing}) {
        EXPECT_FALSE(sent->header("authorization"));
        EXPECT_EQ(sent->header("x-tovera-platform"), "WINDOWS");
        EXPECT_EQ(sent->header("x-tovera-app-version"), "1.7.0");
        EXPECT_EQ(sent->header("x-tovera-device-name"), "Till caf?");
    }
    EXPECT_EQ(pairing.header("content-type"), "application/json; charset=utf-8");
}

TEST_F(LanPairingTest, AnAnswerThatDoesNotProveTheMainOrNamesAnotherTerminalIsRefused) {
    struct Case {
        PairAnswer answer;
        std::string failure;
    };
    // The first two rows fail on the proof. The last two carry a valid confirmation and fail on
    // what the Main says it paired: a role other than the SECONDARY asked for, and an identifier
    // that is no UUID.
    const Case cases[] = {
        {{.confirmationChange = "short"}, "MainNotProven"},
        {{.confirmationChange = "wrong"}, "MainNotProven"},
        {{.role = "PAYMENT"}, "Main paired another kind of terminal"},
        {{.terminalId = "not-a-terminal"}, "Expected UUID terminal_id"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = pair(c.answer);
        // The failure column holds an exception type for some rows and a message for others, so a
        // match on either counts.
        EXPECT_TRUE(outcome.type == c.failure || outcome.message == c.failure) << c.failure << ": " << outcome.message;
    }
}

TEST_F(LanPairingTest, AMainOfAnotherProofVersionIsToldBeforeAnyProofIsSent) {
    struct Case {
        Json status;
        bool mainIsOlder;
    };
    // The client speaks proof version 2, the one the successful pairing answers with. A status
    // without pairing_proof counts as older, just like 1, while 3 means the Main is newer.
    const Case cases[] = {
        {{{"protocol", "tovera.local.v1"}, {"ready", true}}, true},
        {{{"protocol", "tovera.local.v1"}, {"ready", true}, {"pairing_proof", 1}}, true},
        {{{"protocol", "tovera.local.v1"}, {"ready", true}, {"pairing_proof", 3}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.dump());
        const std::size_t before = main_.requestCount();
        main_.answer(jsonAnswer(c.status));
        try {
            runTask(LanCounterBackend::pairWithMain(main_.origin(), "ABCD2345WXYZ", "SECONDARY",
                                                    {.device = kDevice, .clock = clock_}));
            // Reached only if pairing did not throw. An exception of another type is not caught
            // here, so it fails the test through the framework.
            ADD_FAILURE() << "paired";
        } catch (const MainPairingVersion& version) {
            EXPECT_EQ(version.mainIsOlder(), c.mainIsOlder);
        }
        // One more request than before is the status alone. A second would mean the client had
        // posted a proof to a Main whose version it had already found unfit.
        EXPECT_EQ(main_.requestCount(), before + 1) << "only the status was asked";
    }
}

// Only the scheme is changed, so host and port still lead to the running fake Main and a request,
// had one been sent, would be counted.
TEST_F(LanPairingTest, APlainAddressIsRefusedBeforeAnyConnection) {
    QUrl plain = main_.origin();
    plain.setScheme("http");
    const Outcome outcome = outcomeOf([&] {
        runTask(LanCounterBackend::pairWithMain(plain, "ABCD", "SECONDARY", {.clock = clock_}));
    });
    EXPECT_EQ(outcome.message, "Pairing needs Main's encrypted address");
    EXPECT_EQ(main_.requestCount(), 0u);
}

TEST(LanPairingCode, IsNormalisedToUpperCaseDigitsWithoutSeparators) {
    EXPECT_EQ(normalizePairingCode(" o1l-i "), "0111");
    EXPECT_EQ(normalizePairingCode("abcd-efgh ijkl"), "ABCDEFGH1JK1");
    // The three bytes in the middle are U+3000, the ideographic space. It is dropped like the tab
    // and newline, so stripping must cover more than ASCII white space.
    EXPECT_EQ(normalizePairingCode("\tq\xE3\x80\x80r\n"), "QR");
}

// ---- A paired backend ----

TEST_F(LanCounterTest, PrepareSendsTheActionInItsWireOrderAndChecksTheAnswer) {
    LanCounterBackend lan = backend();
    // The extra key priced is one the request never had. The prepared action must still equal this
    // text in full, so the client keeps what the Main sent and does not rebuild it from known
    // fields.
    const Json action = {{"id", kAction}, {"kind", "EDIT"}, {"order_id", kOrder}, {"priced", true}};
    main_.answer(jsonAnswer({{"action", action}}));
    // Same id and order as the request but kind PAY instead of EDIT, which alone is enough to have
    // the answer refused.
    main_.answer(jsonAnswer({{"action", {{"id", kAction}, {"kind", "PAY"}, {"order_id", kOrder}}}}));
    main_.answer(jsonAnswer({{"action", {{"id", kAction}, {"kind", "OPEN"}, {"order_id", kOrder}}}}));
    CounterPreparation edit{.kind = "EDIT",
                            .actionId = kAction,
                            .amount = "10.0000",
                            .expectedVersion = "3",
                            .lines = {{kStock, kUnit, "2", "0.0000", std::nullopt}},
                            .orderId = kOrder,
                            .orderType = "PICK_UP",
                            .payments = {PaymentLine::fromJson({{"method_id", kUnit}, {"amount", "5.0000"}})}};
    const CounterAction prepared = runTask(lan.prepare(edit));
    EXPECT_EQ(prepared.text(), WireJson::javascript(action));
    const RecordedRequest& sent = main_.request(0);
    EXPECT_EQ(sent.method + " " + sent.target, "POST /local/v1/actions");
    EXPECT_EQ(sent.header("authorization"), "Bearer " + kToken);
    // The body is compared as text, so key order counts as well as values. Unset fields such as
    // customer_id and line_id go out as null. The amount set on this EDIT is not passed on: the
    // body carries null for it.
    EXPECT_EQ(sent.body,
              R"({"id":")" + kAction + R"(","kind":"EDIT","order_id":")" + kOrder +
                  R"(","customer_id":null,"lines":[{"stock_id":")" + kStock + R"(","unit_id":")" + kUnit +
                  R"(","quantity":"2","discount":"0.0000","line_id":null}],"expected_version":"3","amount":null,)"
                  R"("payments":[{"method_id":")" + kUnit +
                  R"(","amount":"5.0000","percent":null,"received":null}],"order_type":"PICK_UP"})");
    EXPECT_EQ(outcomeOf([&] { runTask(lan.prepare(edit)); }).message, "Main returned another action");
    CounterPreparation open{.kind = "OPEN", .actionId = kAction};
    runTask(lan.prepare(open));
    // Compared with the EDIT body, payments and order_type are absent rather than null when not
    // set, while the empty lines still go out as an empty list.
    EXPECT_EQ(main_.request(2).body, R"({"id":")" + kAction +
                                         R"(","kind":"OPEN","order_id":null,"customer_id":null,"lines":[],)"
                                         R"("expected_version":null,"amount":null})");
}

TEST_F(LanCounterTest, ReadAsksForTheOrdersViewAndRefusesAViewItCannotShow) {
    LanCounterBackend lan = backend();
    const Json view = {{"customers", Json::array()}, {"choices", Json::array()}, {"orders", Json::array()},
                       {"order", {{"order_id", kOrder}, {"status", "OPEN"}}}, {"currency", "EGP"}};
    main_.answer(jsonAnswer(view));
    main_.answer(jsonAnswer({{"customers", Json::array()}, {"choices", Json::array()}, {"orders", Json::array()},
                             {"currency", "EGP"}, {"pays_here", false}}));
    // Customers that are not objects refuse the whole view. They are neither skipped nor shown as
    // an empty list.
    main_.answer(jsonAnswer({{"customers", {1}}}));
    const CounterView shown = runTask(lan.read(kOrder));
    EXPECT_EQ(shown.order->orderId(), kOrder);
    EXPECT_EQ(shown.currency, "EGP");
    EXPECT_FALSE(runTask(lan.read(std::nullopt)).paysHere);
    EXPECT_EQ(outcomeOf([&] { runTask(lan.read(std::nullopt)); }).message, "customers must be a list of objects");
    EXPECT_EQ(main_.request(0).method + " " + main_.request(0).target, "GET /local/v1/view?order_id=" + kOrder);
    EXPECT_EQ(main_.request(0).header("authorization"), "Bearer " + kToken);
    EXPECT_EQ(main_.request(0).body, "");
    // Without an order the target has no query at all, not an empty order_id.
    EXPECT_EQ(main_.request(1).target, "/local/v1/view");
}

TEST_F(LanCounterTest, ExecuteAndCommittedReadTheirAnswers) {
    LanCounterBackend lan = backend();
    const CounterAction action({{"id", kAction}, {"kind", "PAY"}, {"order_id", kOrder}});
    main_.answer(jsonAnswer({{"order_id", kOrder}, {"result", {{"z", 1}, {"a", 2}}}}));
    main_.answer(jsonAnswer({{"order_id", kOrder}, {"result", "done"}}));
    main_.answer(jsonAnswer({{"committed", false}}));
    main_.answer(jsonAnswer({{"committed", "no"}}));
    const CounterResult result = runTask(lan.execute(action));
    EXPECT_EQ(result.orderId, kOrder);
    // The result is kept as JSON text with z still before a, so it must not pass through a
    // container that sorts its keys.
    EXPECT_EQ(result.result, R"({"z":1,"a":2})");
    // A result must be an object, so a bare string is refused although the order_id beside it is
    // valid.
    EXPECT_EQ(outcomeOf([&] { runTask(lan.execute(action)); }).message, "Expected object result");
    EXPECT_FALSE(runTask(lan.committed(action)));
    // Only a real boolean is taken. The string "no" is refused instead of being read as true or
    // false.
    EXPECT_EQ(outcomeOf([&] { runTask(lan.committed(action)); }).message, "committed required");
    EXPECT_EQ(main_.request(0).target, "/local/v1/actions/" + kAction + "/execute");
    // committed() asks through the action's cancel route, so calling it is not a plain read on the
    // Main.
    EXPECT_EQ(main_.request(2).target, "/local/v1/actions/" + kAction + "/cancel");
    EXPECT_EQ(main_.request(0).body, "");
}

TEST_F(LanCounterTest, AnswersThatAreNoObjectAreDisconnectionsAndRefusalsCarryTheMainsProblem) {
    LanCounterBackend lan = backend();
    // Four kinds of answer, in the order of the calls below: no body, valid JSON that is not an
    // object, a refusal without fields, and a refusal with code and detail. The first two count as
    // disconnections even though the status is 200.
    main_.answer(FakeAnswer::empty(200));
    main_.answer(FakeAnswer::json(200, "[1]"));
    main_.answer(FakeAnswer::json(409, "{}"));
    main_.answer(FakeAnswer::json(423, R"({"status":423,"code":"NOT_SELLING","detail":"Closed"})"));
    EXPECT_EQ(outcomeOf([&] { runTask(lan.readCustomer(kOrder)); }).message,
              "Main is not reachable: unreadable response (200)");
    EXPECT_EQ(outcomeOf([&] { runTask(lan.readCustomer(kOrder)); }).message,
              "Main is not reachable: unexpected response (200)");
    try {
        runTask(lan.readCustomer(kOrder));
        ADD_FAILURE();
    } catch (const MainLanRefused& refused) {
        EXPECT_EQ(refused.status(), 409);
        // A refusal without a code still has to be a MainLanRefused with usable fields, so the
        // code falls back to UNKNOWN and the detail to an empty string.
        EXPECT_EQ(refused.code(), "UNKNOWN");
        EXPECT_EQ(refused.detail(), "");
    }
    try {
        runTask(lan.readCustomer(kOrder));
        ADD_FAILURE();
    } catch (const MainLanRefused& refused) {
        EXPECT_EQ(refused.code(), "NOT_SELLING");
        EXPECT_EQ(refused.detail(), "Closed");
    }
    // The identifier becomes part of the request path, so it is checked before anything is sent.
    // The count staying at 4 shows that no fifth request went out.
    EXPECT_EQ(outcomeOf([&] { runTask(lan.readCustomer("../sessions")); }).message, "Expected UUID id");
    EXPECT_EQ(main_.requestCount(), 4u);
}

TEST_F(LanCounterTest, AnAnswerIsReadUpToItsLimit) {
    LanCounterBackend lan = backend();
    // The bare object is 45 bytes: 7 before the identifier, 36 for it and 2 after. Padding of the
    // limit minus 45 therefore makes the body exactly as long as the limit.
    const std::string padding(LanHttpClient::kAnswerLimit - WireJson::javascript(Json{{"id", kOrder}}).size(), ' ');
    const std::string whole = R"({"id":")" + kOrder + "\"" + padding + "}";
    ASSERT_EQ(whole.size(), LanHttpClient::kAnswerLimit);
    main_.answer(FakeAnswer::json(200, whole));
    // The extra space after the object is still valid JSON, so size is the only reason to refuse
    // this body. The limit itself is inclusive.
    main_.answer(FakeAnswer::json(200, whole + " "));
    EXPECT_EQ(runTask(lan.readCustomer(kOrder)).at("id"), kOrder);
    EXPECT_EQ(outcomeOf([&] { runTask(lan.readCustomer(kOrder)); }).message, "Main is not reachable: response too large");
}

// A view of the choices, named by their version and, for a till holding an
// earlier one, laid over that.
Json viewOf(std::vector<CounterChoice> choices, std::optional<std::string> version,
            std::optional<std::string> base = std::nullopt, Json layout = nullptr) {
    // The version, base and layout keys are added only when given. Leaving out the version stands
    // for a Main that keeps none, and a base marks the choices as changes instead of a whole list.
    CounterView view;
    view.currency = "EGP";
    view.choices = CounterChoices(std::move(choices));
    Json answer = counterViewToJson(view);
    if (version) answer["choices_version"] = *version;
    if (base) answer["choices_base"] = *base;
    if (!layout.is_null()) answer["choices_layout"] = layout;
    return answer;
}

// The number goes into the stock identifier only. Two calls with the same number and different
// availability thus describe one choice before and after a sale.
CounterChoice choiceNumbered(int n, std::string available = "5.000000") {
    return CounterChoice{.stockId = kStock + std::to_string(n), .unitId = kUnit, .name = "Item", .unit = "BOX",
                         .price = "10.0000", .available = std::move(available)};
}

// The till names the choices it holds; the Main answers what differs, and
// the till makes the whole list of it, the very list it held when nothing did.
TEST_F(LanCounterTest, ReadNamesTheChoicesItHoldsAndLaysTheChangesOverThem) {
    LanCounterBackend lan = backend();
    const CounterChoice first = choiceNumbered(1);
    const CounterChoice second = choiceNumbered(2);
    const CounterChoice sold = choiceNumbered(2, "4.000000");
    main_.answer(jsonAnswer(viewOf({first, second}, "v1")));
    // Each layout pair gives a start and a count in the held list, and a start of -1 takes the
    // count from the choices sent along. Here [0,2] repeats both held choices. Next, [0,1] then
    // [-1,1] keeps the first and puts the sent one second.
    main_.answer(jsonAnswer(viewOf({}, "v1", "v1", Json::parse("[[0,2]]"))));
    main_.answer(jsonAnswer(viewOf({sold}, "v2", "v1", Json::parse("[[0,1],[-1,1]]"))));
    // Changes to a version the till no longer holds: it reads every choice again.
    main_.answer(jsonAnswer(viewOf({}, "v4", "v3", Json::parse("[]"))));
    main_.answer(jsonAnswer(viewOf({second}, "v4")));
    // A Main that keeps no versions.
    main_.answer(jsonAnswer(viewOf({first}, std::nullopt)));
    main_.answer(jsonAnswer(viewOf({first}, std::nullopt)));

    const CounterView whole = runTask(lan.read(kOrder));
    EXPECT_EQ(whole.choices.size(), 2u);
    const CounterView unchanged = runTask(lan.read(kOrder));
    EXPECT_TRUE(unchanged.choices.sameAs(whole.choices));
    const CounterView changed = runTask(lan.read(std::nullopt));
    ASSERT_EQ(changed.choices.size(), 2u);
    EXPECT_EQ(changed.choices[0].stockId, first.stockId);
    EXPECT_EQ(changed.choices[1].available, "4.000000");
    // This single read uses two queued answers. The changes are based on v3 while the till holds
    // v2, so it asks once more without a version and takes the full v4 list.
    const CounterView again = runTask(lan.read(std::nullopt));
    ASSERT_EQ(again.choices.size(), 1u);
    EXPECT_EQ(again.choices[0].stockId, second.stockId);
    runTask(lan.read(std::nullopt));
    runTask(lan.read(std::nullopt));

    // Six reads make seven requests, since entries 3 and 4 belong to the same read. Entry 2 shows
    // that the held version survives a change of order. The last entry names none, because the
    // answer before it had no version.
    const std::vector<std::string> targets = {"/local/v1/view?order_id=" + kOrder,
                                              "/local/v1/view?choices_version=v1&order_id=" + kOrder,
                                              "/local/v1/view?choices_version=v1",
                                              "/local/v1/view?choices_version=v2",
                                              "/local/v1/view",
                                              "/local/v1/view?choices_version=v4",
                                              "/local/v1/view"};
    ASSERT_EQ(main_.requestCount(), targets.size());
    for (std::size_t n = 0; n < targets.size(); ++n) EXPECT_EQ(main_.request(n).target, targets[n]) << n;
}

TEST_F(LanCounterTest, ChangesThatDoNotFitTheHeldChoicesRefuseTheView) {
    LanCounterBackend lan = backend();
    main_.answer(jsonAnswer(viewOf({choiceNumbered(1)}, "v1")));
    // The layout asks for two held choices but the till has only one, so the base matches and the
    // range does not.
    main_.answer(jsonAnswer(viewOf({}, "v2", "v1", Json::parse("[[0,2]]"))));
    // Asked again without a version, it still names one.
    main_.answer(jsonAnswer(viewOf({}, "v2", "v9", Json::parse("[]"))));
    // Used by the same read as the answer above. The second answer again names a base the till
    // lacks, and the read then fails instead of asking a third time.
    main_.answer(jsonAnswer(viewOf({}, "v2", "v9", Json::parse("[]"))));
    runTask(lan.read(std::nullopt));
    EXPECT_EQ(outcomeOf([&] { runTask(lan.read(std::nullopt)); }).message, "Expected choices layout");
    EXPECT_EQ(outcomeOf([&] { runTask(lan.read(std::nullopt)); }).message,
              "Main sent changes to choices not held here");
}

TEST_F(LanCounterTest, AnAnswerAsLargeAsTheViewOfTwentyThousandProductsSoldByBoxAndStripIsTaken) {
    const CounterChoice choice{.stockId = "0d0d0d0d-1111-4222-8333-000000000001",
                               .unitId = "1e1e1e1e-1111-4222-8333-000000000001",
                               .name = "Amoxicillin 500 mg capsules",
                               .unit = "STRIP",
                               .price = "57.5000",
                               .available = "30.000000",
                               .codes = {"6223000000017"},
                               .batch = "B2408",
                               .firstExpiry = "2027-03-31",
                               .factor = "10.000000",
                               .storagePlace = "Shelf A3",
                               .productId = "3a3a3a3a-1111-4222-8333-000000000001",
                               .unitName = "STRIP",
                               .nameAr = "\xD8\xA3\xD9\x85\xD9\x88\xD9\x83\xD8\xB3\xD9\x8A"
                                         "\xD8\xB3\xD9\x8A\xD9\x84\xD9\x8A\xD9\x86"};
    const std::string one = WireJson::javascript(choice.toJson());
    std::string view = R"({"customers":[],"choices":[)";
    // One serialised choice is repeated 40,000 times, two units for each of 20,000 products. The
    // size assertion below keeps the case meaningful if the serialised form ever shrinks.
    for (int n = 0; n < 40'000; ++n) view += (n == 0 ? "" : ",") + one;
    view += R"(],"orders":[],"currency":"EGP"})";
    ASSERT_GT(view.size(), 16u * 1024u * 1024u);

    // The client is used without the backend, so this covers the transfer and the size limit but
    // not the reading of the view.
    LanHttpClient client(clock_);
    client.setPin(std::make_shared<CertificatePin>(CertificatePin::exact(main_.fingerprint())));
    main_.answer(FakeAnswer::json(200, view));
    const LanRequest request{.verb = "GET", .url = QUrl(main_.origin().toString() + QStringLiteral("/local/v1/view"))};
    // The ten seconds run on the manual clock, which is not advanced here, so a slow machine does
    // not turn this large transfer into a timeout.
    EXPECT_EQ(runTask(client.exchange(request, std::chrono::seconds(10))).body.size(), view.size());
}

TEST_F(LanCounterTest, AMainWithAnotherCertificateFailsEveryCallBeforeAnyRequestIsSent) {
    LanCounterBackend lan = backend();
    main_.answer(jsonAnswer({{"id", kOrder}}));
    // The first call must succeed, which shows that the pin matched before the certificate is
    // swapped.
    EXPECT_EQ(runTask(lan.readCustomer(kOrder)).at("id"), kOrder);
    main_.swapCertificate();
    // The second round shows that a mismatch is not accepted on the next attempt either.
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(outcomeOf([&] { runTask(lan.readCustomer(kOrder)); }).message,
                  "Main is not reachable: Main certificate does not match");
    }
    EXPECT_EQ(main_.requestCount(), 1u);
}

// What the call failed with; a call that did not fail so is a test failure.
template <typename T>
MainLanDisconnected disconnectionOf(QCoro::Task<T> call) {
    // Only MainLanDisconnected is caught. A failure of another type passes through to the test
    // instead of being taken for an unreachable Main.
    try {
        runTask(std::move(call));
    } catch (const MainLanDisconnected& failure) {
        return failure;
    }
    ADD_FAILURE() << "the call did not fail as unreachable";
    // ADD_FAILURE does not leave the function, so a value must still be returned. The caller's own
    // checks then run on this placeholder.
    return MainLanDisconnected("answered");
}

TEST_F(LanCounterTest, AMainThatNeverAnswersTimesOutAfterTenSeconds) {
    LanCounterBackend lan = backend();
    main_.answer(jsonAnswer({}).delivered(Delivery::stall));
    auto task = lan.readCustomer(kOrder);
    // The clock may move only once the Main has the request. Advanced earlier, the deadline could
    // pass while still connecting, and slowToAnswer() would be false.
    awaitRequests(1);
    clock_->advance(std::chrono::milliseconds(9999));
    EXPECT_TRUE(waitUntil([&] { return main_.requestCount() == 1; }));
    // 9,999 ms and this 1 ms make exactly the ten seconds at which the call gives up.
    clock_->advance(std::chrono::milliseconds(1));
    const MainLanDisconnected failure = disconnectionOf(std::move(task));
    EXPECT_STREQ(failure.what(), "Main is not reachable: timed out");
    EXPECT_TRUE(failure.slowToAnswer()) << "the Main proved itself and took the request";
}

TEST_F(LanCounterTest, AMainThatTakesTheConnectionButNeverOpensItIsNotSlowButUnreachable) {
    // A bare TCP server on a free port accepts the connection but never answers the TLS handshake,
    // so the request itself is never sent. The message equals that of a stalled answer, and only
    // slowToAnswer() tells the two apart.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost, 0));
    QUrl silent = main_.origin();
    silent.setPort(mute.serverPort());
    LanCounterBackend lan(silent, kToken, {.fingerprint = main_.fingerprint(), .clock = clock_});
    auto task = lan.readCustomer(kOrder);
    ASSERT_TRUE(waitUntil([&] { return mute.hasPendingConnections(); }));
    clock_->advance(std::chrono::seconds(10));
    const MainLanDisconnected failure = disconnectionOf(std::move(task));
    EXPECT_STREQ(failure.what(), "Main is not reachable: timed out");
    EXPECT_FALSE(failure.slowToAnswer());
}

TEST_F(LanCounterTest, LookupsTurnTheMainsRefusalsIntoTheirOwnFailures) {
    LanCounterBackend lan = backend();
    // Seven refusals, one for each call below in the same order. Adding or moving a call means
    // moving its refusal too.
    main_.refuse(404, "NOT_FOUND", "");
    main_.refuse(403, "FORBIDDEN", "");
    main_.refuse(404, "UNKNOWN_PRODUCT", "");
    main_.refuse(403, "ALTERNATIVES_OFF", "");
    main_.refuse(404, "ROUTE", "");
    main_.refuse(404, "UNKNOWN_PRODUCT", "");
    main_.refuse(423, "ANY", "");
    // A 404 from the catalogue means nothing was found and gives an empty list, while the 403
    // after it remains a refusal.
    EXPECT_TRUE(runTask(lan.searchCatalogue("pan adol")).empty());
    EXPECT_EQ(outcomeOf([&] { runTask(lan.searchCatalogue("x")); }).type, "MainLanRefused");
    EXPECT_EQ(outcomeOf([&] { runTask(lan.alternatives("AAAAAAAA-1111-4222-8333-444444444444")); }).type,
              "UnknownAlternativesProduct");
    EXPECT_EQ(outcomeOf([&] { runTask(lan.alternatives(kStock)); }).type, "AlternativesOff");
    // Also a 404, but with a code other than UNKNOWN_PRODUCT, so it stays a general refusal. The
    // status alone must not decide that a product is unknown.
    EXPECT_EQ(outcomeOf([&] { runTask(lan.alternatives(kStock)); }).type, "MainLanRefused");
    EXPECT_EQ(outcomeOf([&] { runTask(lan.productMedical(kStock)); }).type, "UnknownMedicalProduct");
    // The code here is arbitrary, so it is the status 423 that makes this MainNotSelling.
    // readCustomer reports the same status as a plain MainLanRefused.
    EXPECT_EQ(outcomeOf([&] { runTask(lan.productMedical(kStock)); }).type, "MainNotSelling");
    EXPECT_EQ(main_.request(0).target, "/local/v1/catalogue?q=pan%20adol");
    // The identifier was passed in upper case and goes out in lower case.
    EXPECT_EQ(main_.request(2).target, "/local/v1/alternatives?product_id=aaaaaaaa-1111-4222-8333-444444444444");
    EXPECT_EQ(main_.request(5).target, "/local/v1/product-medical?product_id=" + kStock);
}

TEST_F(LanCounterTest, CustomersAreAddedUnderTheRequestIdentifier) {
    LanCounterBackend lan = backend();
    main_.answer(jsonAnswer({{"id", kOrder}}));
    main_.answer(jsonAnswer({{"id", kStock}}));
    main_.answer(jsonAnswer({{"phone", "010"}}));
    const CounterNewCustomer customer{.requestId = kOrder, .name = "Mona", .phone = "010"};
    EXPECT_EQ(runTask(lan.addCustomer(customer)), kOrder);
    // The Main must answer with the request's own identifier. Another valid UUID is refused, so
    // the till does not go on with a different customer.
    EXPECT_EQ(outcomeOf([&] { runTask(lan.addCustomerWithIdNumber(customer, "2990")); }).message,
              "Main returned another customer");
    runTask(lan.changeCustomer(kOrder, std::nullopt, "010"));
    EXPECT_EQ(main_.request(0).body, R"({"request_id":")" + kOrder + R"(","name":"Mona","phone":"010","addresses":[]})");
    // id_number appears only when the call passes one. The plain addCustomer body above leaves the
    // key out, whereas the PATCH body below sends it as null.
    EXPECT_EQ(main_.request(1).body,
              R"({"request_id":")" + kOrder + R"(","name":"Mona","phone":"010","addresses":[],"id_number":"2990"})");
    EXPECT_EQ(main_.request(2).method + " " + main_.request(2).target, "PATCH /local/v1/customers/" + kOrder);
    EXPECT_EQ(main_.request(2).body, R"({"phone":"010","id_number":null})");
}

TEST_F(LanCounterTest, LogoutIgnoresAnUnreachableMainAndCloseDropsTheConnections) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    QUrl gone = main_.origin();
    gone.setPort(closed.serverPort());
    // Listening first finds a free port, and closing it leaves an address where nothing accepts
    // connections.
    closed.close();
    LanCounterBackend unreachable(gone, kToken, {.fingerprint = main_.fingerprint(), .clock = clock_});
    runTask(unreachable.logout());
    LanCounterBackend lan = backend();
    main_.refuse(401, "SESSION_REVOKED", "");
    // A refused logout ends as quietly as an unreachable one; a throw from either would fail the
    // test.
    runTask(lan.logout());
    EXPECT_EQ(main_.request(0).method + " " + main_.request(0).target, "DELETE /local/v1/sessions/current");
    lan.close();
    EXPECT_EQ(outcomeOf([&] { runTask(lan.readCustomer(kOrder)); }).message, "LAN client closed");
}

TEST(LanCounterConstruction, APairedBackendNeedsThePinAndAPlainAddressStaysOnThisComputer) {
    const auto made = [](const char* origin, std::string token, std::optional<std::string> fingerprint) {
        // Building the backend is all that happens, so each expected message comes from the
        // constructor's own checks, before any call.
        return outcomeOf([&] { LanCounterBackend(QUrl(origin), token, {.fingerprint = fingerprint}); }).message;
    };
    EXPECT_EQ(made("https://192.168.1.10:8443", kToken, std::nullopt), "Main's certificate fingerprint is required");
    // With an empty token the fingerprint may be missing. It is required once there is a token to
    // send over an encrypted address.
    EXPECT_EQ(made("https://192.168.1.10:8443", "", std::nullopt), "accepted");
    EXPECT_EQ(made("http://192.168.1.10:8080", kToken, std::nullopt), "Main's encrypted address is required");
    // Plain http is taken with a token only because the host is loopback. The ftp row shows that
    // loopback does not excuse other schemes.
    EXPECT_EQ(made("http://127.0.0.1:8080", kToken, std::nullopt), "accepted");
    EXPECT_EQ(made("ftp://127.0.0.1:8080", kToken, std::nullopt), "Main's encrypted address is required");
}

TEST_F(LanCounterTest, TheScreenStateIsKeptInItsFileAndInMemory) {
    QTemporaryDir folder;
    const QString file = folder.filePath("till.json");
    LanCounterBackend memoryOnly = backend();
    EXPECT_FALSE(runTask(memoryOnly.readUi()));
    runTask(memoryOnly.saveUi({{"version", 1}}));
    EXPECT_EQ(runTask(memoryOnly.readUi()), Json({{"version", 1}}));
    EXPECT_EQ(runTask(memoryOnly.readUi()), Json({{"version", 1}})) << "a read leaves the state in memory";

    LanCounterBackend stored = backend(file);
    // A file that does not exist yet reads as no state, not as an error.
    EXPECT_FALSE(runTask(stored.readUi()));
    runTask(stored.saveUi({{"version", 1}, {"order_id", kOrder}}));
    // A save must leave no .next file beside the state file.
    EXPECT_FALSE(QFile::exists(file + ".next"));
    LanCounterBackend reopened = backend(file);
    EXPECT_EQ(WireJson::javascript(*runTask(reopened.readUi())), R"({"version":1,"order_id":")" + kOrder + R"("})");
    QFile list(file);
    ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    list.write("[1]");
    // Closing flushes the written bytes to disk. Without it the read below could still find an
    // empty file.
    list.close();
    // The same backend read a valid state a moment ago, so this failure shows that each read goes
    // back to the file and does not return a remembered copy.
    EXPECT_EQ(outcomeOf([&] { runTask(reopened.readUi()); }).message, "Terminal state file is not an object");
}

}  // namespace
}  // namespace tovera::test
