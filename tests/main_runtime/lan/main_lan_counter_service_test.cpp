/*
 * Calls the LAN counter service directly, as one SECONDARY and one PAYMENT terminal, over an
 * opened MainRuntime and a scripted cloud. An action goes through prepare(), which keeps a record
 * under the terminal's and the action's ids, then execute(), which puts the order in the outbox,
 * or cancel(), which bars it from running. Counters in the fixture show how often the service
 * built a backend or drew a new id, so the tests can tell an answer repeated from the record from
 * one worked out again.
 */
#include <gtest/gtest.h>

#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/lan/lan_answers.h"
#include "main_runtime/lan/main_lan_counter_service.h"
#include "main_runtime/runtime/main_lan_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/shapes.h"

namespace tovera::test {
namespace {

class MainLanCounterServiceTest : public CounterRuntimeTest {
protected:
    void SetUp() override {
        CounterRuntimeTest::SetUp();
        MainRuntime& runtime = open();
        // Storage, admission and backends come from the opened runtime; ids are made here, the
        // first being testUuid(9001) because ids_ is raised before use. The lambdas refer to the
        // fixture and the runtime, so service_ must not be called after either is gone.
        service_ = std::make_shared<MainLanCounterService>(MainLanCounterService::Services{
            .storage = runtime.services().storage(),
            .backendFor =
                [this, &runtime](const LanChild& child) {
                    ++backends_;
                    // A stand-in that no Main knows, while the test says so.
                    return lanChildBackend(runtime, strangerBackend_ ? LanChild{sample::kOther, child.role} : child);
                },
            .admit = lanAdmission(runtime),
            .newId = [this] { return testUuid(9000 + ++ids_); },
            .ready = [] { return true; },
        });
    }

    // An opening for one line from central stock. Keys that an opening has no value for are sent
    // as null, not left out; tests alter single fields of this body to get a conflict or a
    // refusal.
    Json openBody(const std::string& actionId) const {
        return Json{{"id", actionId},      {"kind", "OPEN"},       {"order_id", nullptr},
                    {"customer_id", kCustomer}, {"lines", Json::array({box(kCentralStock).toJson()})},
                    {"expected_version", nullptr}, {"amount", nullptr}, {"order_type", "PICK_UP"}};
    }
    // Reads the kept record straight from storage, past the service. Its key is terminal id,
    // slash, action id, so the same action id from two terminals names two records.
    std::optional<Json> record(const LanChild& child, const std::string& actionId) {
        const std::optional<std::string> text = runTask(LocalDocuments::read(
            runtime_->services().storage(), MainLanCounterService::kPreparedAction, child.terminalId + "/" + actionId));
        if (!text) return std::nullopt;
        return parseJsonText(*text);
    }
    std::size_t outboxSize() { return runTask(runtime_->services().storage().outbox()).size(); }

    const LanChild secondary_{kChild, "SECONDARY"};
    const LanChild payment_{kPaymentChild, "PAYMENT"};
    std::shared_ptr<MainLanCounterService> service_;
    int backends_ = 0;
    int ids_ = 0;
    bool strangerBackend_ = false;
};

TEST_F(MainLanCounterServiceTest, APreparedActionIsKeptRepeatedFromTheRecordAndRunOnce) {
    const std::string actionId = nextAction();
    const Json prepared = runTask(service_->prepare(secondary_, openBody(actionId)));
    const Json action = prepared.at("action");
    EXPECT_EQ(action.at("id"), actionId);
    EXPECT_EQ(action.at("order_id"), testUuid(9001));
    const Json stored = *record(secondary_, actionId);
    EXPECT_EQ(stored.at("terminal_id"), kChild);
    EXPECT_EQ(stored.at("action"), action);
    EXPECT_EQ(stored.at("cancelled"), false);

    const int before = backends_;
    // The same body again is answered from the record: the answer is equal, and the unchanged
    // backends_ shows that nothing was worked out anew.
    EXPECT_EQ(runTask(service_->prepare(secondary_, openBody(actionId))), prepared);
    EXPECT_EQ(backends_, before);
    Json changed = openBody(actionId);
    changed["order_type"] = "DELIVERY";
    EXPECT_EQ(lanOutcome(service_->prepare(secondary_, changed)), "409 REQUEST_CONFLICT");

    const Json first = runTask(service_->execute(secondary_, actionId));
    // A till that lost the first answer can ask again: it gets the same result and the outbox
    // still holds one entry, so the order is not sent twice.
    const Json again = runTask(service_->execute(secondary_, actionId));
    EXPECT_EQ(first.at("order_id"), testUuid(9001));
    EXPECT_EQ(again, first);
    EXPECT_EQ(outboxSize(), 1u);
    const Json state = runTask(service_->action(secondary_, actionId));
    EXPECT_EQ(state.at("committed"), true);
    EXPECT_EQ(state.at("cancelled"), false);
    // Cancelling too late is no error: the answer tells that the action was committed and not
    // cancelled.
    EXPECT_EQ(runTask(service_->cancel(secondary_, actionId)), (Json{{"committed", true}, {"cancelled", false}}));
}

TEST_F(MainLanCounterServiceTest, ARetriedOpenKeepsTheOrderIdOfItsFailedFirstAttempt) {
    const std::string actionId = nextAction();
    // The backend now speaks for a terminal that Main does not know, so prepare() fails after it
    // has already kept a record with an order id and a null action.
    strangerBackend_ = true;
    EXPECT_EQ(lanOutcome(service_->prepare(secondary_, openBody(actionId))), "409 REFUSED");
    const Json failed = *record(secondary_, actionId);
    EXPECT_TRUE(failed.at("action").is_null());
    strangerBackend_ = false;
    const Json prepared = runTask(service_->prepare(secondary_, openBody(actionId)));
    // The retry reuses the id drawn before the failure, and ids_ at 1 proves that newId ran once.
    // A second id would let one action stand for two orders.
    EXPECT_EQ(prepared.at("action").at("order_id"), failed.at("order_id"));
    EXPECT_EQ(ids_, 1);
}

TEST_F(MainLanCounterServiceTest, ACancelledActionNeverRunsAndActionsAreOnlyTheirTerminals) {
    const std::string actionId = nextAction();
    runTask(service_->prepare(secondary_, openBody(actionId)));
    // Another terminal's action gets the same answer as an id that was never prepared, so the
    // reply does not reveal that it exists.
    EXPECT_EQ(lanOutcome(service_->execute(payment_, actionId)), "404 UNKNOWN_ACTION");
    EXPECT_EQ(lanOutcome(service_->execute(secondary_, nextAction())), "404 UNKNOWN_ACTION");

    const Json cancelled{{"committed", false}, {"cancelled", true}};
    EXPECT_EQ(runTask(service_->cancel(secondary_, actionId)), cancelled);
    EXPECT_EQ(runTask(service_->cancel(secondary_, actionId)), cancelled);
    EXPECT_EQ(lanOutcome(service_->execute(secondary_, actionId)), "409 ACTION_CANCELLED");
    EXPECT_EQ(outboxSize(), 0u);
    EXPECT_EQ(runTask(service_->action(secondary_, actionId)).at("cancelled"), true);
}

TEST_F(MainLanCounterServiceTest, RefusesMalformedActionsAndWhatTheRoleMayNotDo) {
    struct Case {
        std::string fault;
        std::function<void(Json&)> change;
    };
    const std::vector<Case> cases{
        {"unknown key", [](Json& body) { body["note"] = "x"; }},
        {"lines as an object", [](Json& body) { body["lines"] = Json::object(); }},
        {"unknown kind", [](Json& body) { body["kind"] = "REFUND"; }},
        {"amount not text", [](Json& body) { body["amount"] = 5; }},
        {"payments not objects", [](Json& body) { body["payments"] = Json::array({1}); }},
    };
    for (const Case& row : cases) {
        Json body = openBody(nextAction());
        row.change(body);
        EXPECT_EQ(lanOutcome(service_->prepare(secondary_, body)), "400 INVALID_REQUEST") << row.fault;
    }
    // A body is read whole before anything is kept, so a refused one leaves its
    // action id free for the body the till sends next.
    const std::string corrected = nextAction();
    Json faulty = openBody(corrected);
    faulty["lines"] = Json::array({Json{{"quantity", "1"}}});
    EXPECT_EQ(lanOutcome(service_->prepare(secondary_, faulty)), "400 INVALID_REQUEST");
    // Had the faulty body been kept, this different one under the same id would be a conflict, as
    // it is for a changed order type.
    EXPECT_NO_THROW(runTask(service_->prepare(secondary_, openBody(corrected))));
    const std::string opened = nextAction();
    // The edit below needs an existing order, so one is opened and executed first; the refusal is
    // then about the role and not about a missing order.
    runTask(service_->prepare(secondary_, openBody(opened)));
    const std::string orderId = runTask(service_->execute(secondary_, opened)).at("order_id").get<std::string>();
    const Json edit{{"id", nextAction()}, {"kind", "EDIT"}, {"order_id", orderId}, {"expected_version", "1"},
                    {"lines", Json::array({box(kCentralStock, "2").toJson()})}};
    EXPECT_EQ(lanOutcome(service_->prepare(payment_, edit)), "403 ROLE_REFUSED");
    const Json customer{{"request_id", testUuid(77)}, {"name", "Salma"}, {"phone", "0790000000"}};
    EXPECT_EQ(lanOutcome(service_->addCustomer(payment_, customer)), "403 ROLE_REFUSED");
    // This role may add customers, so the 400 is for the body's keys.
    EXPECT_EQ(lanOutcome(service_->addCustomer(secondary_, Json{{"request_id", testUuid(78)}, {"nick", "S"}})),
              "400 INVALID_REQUEST");
}

TEST_F(MainLanCounterServiceTest, ATerminalWithoutALiveSessionIsNotAdmittedAndTheCauseIsLogged) {
    runtime_->services().lanSessionTable().revokeAll();
    FailureLogCapture log;
    EXPECT_EQ(lanOutcome(service_->view(secondary_, std::nullopt)), "401 TERMINAL_NOT_ADMITTED");
    EXPECT_EQ(lanOutcome(service_->prepare(secondary_, openBody(nextAction()))), "401 TERMINAL_NOT_ADMITTED");
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.main_lan_counter_service");
    // Admission is checked before a backend is built; status() takes no terminal and answers
    // without a session.
    EXPECT_EQ(backends_, 0);
    EXPECT_EQ(service_->status(), (Json{{"protocol", "tovera.local.v1"}, {"ready", true}, {"pairing_proof", 2}}));
}

TEST_F(MainLanCounterServiceTest, CloudRefusalsOfCustomerCallsAreWordedForTheTerminal) {
    const std::string customer = kCustomer;
    const auto add = [&] {
        return service_->addCustomer(secondary_, Json{{"request_id", testUuid(79)}, {"name", "Salma"}, {"phone", "0790000000"}});
    };
    const auto change = [&] { return service_->changeCustomer(secondary_, customer, Json{{"phone", "0790000001"}}); };
    const auto read = [&] { return service_->readCustomer(secondary_, customer); };
    const FakeAnswer lost = FakeAnswer::empty(200).delivered(FakeAnswer::Delivery::closeAfterRequest);
    struct Case {
        std::string name;
        std::function<QCoro::Task<Json>()> call;
        FakeAnswer answer;
        std::string expected;
    };
    // Refusals and silence are worded apart. A cloud 400 on a change stays 400, while the 422, 404
    // and 403 here become 409. Change and read pass on the cloud's text; the refused add replaces
    // it with a fixed sentence. No answer gives 503, and a read then shares the wording of a
    // change.
    const std::vector<Case> cases{
        {"add refused", add, FakeAnswer::problem(422, "PHONE_TAKEN", "Phone in use"),
         "409 CUSTOMER_REFUSED Tovera did not add the customer"},
        {"add unanswered", add, lost, "503 MAIN_OFFLINE Main cannot reach Tovera to add the customer"},
        {"change refused as invalid", change, FakeAnswer::problem(400, "BAD_PHONE", "Phone is not valid"),
         "400 CUSTOMER_REFUSED Phone is not valid"},
        {"change refused", change, FakeAnswer::problem(404, "NOT_FOUND", "No such customer"),
         "409 CUSTOMER_REFUSED No such customer"},
        {"change unanswered", change, lost, "503 MAIN_OFFLINE Main cannot reach Tovera to change the customer"},
        {"read refused", read, FakeAnswer::problem(403, "FOREIGN", "Another pharmacy's customer"),
         "409 CUSTOMER_REFUSED Another pharmacy's customer"},
        {"read unanswered", read, lost, "503 MAIN_OFFLINE Main cannot reach Tovera to change the customer"},
    };
    for (const Case& row : cases) {
        cloud_.answer(row.answer);
        // Stays 200 if the call does not throw, so a wrongful success shows as a mismatch instead
        // of passing.
        std::string outcome = "200";
        try {
            runTask(row.call());
        } catch (const LanProblem& refused) {
            outcome = std::to_string(refused.status()) + " " + refused.code() + " " + refused.what();
        }
        EXPECT_EQ(outcome, row.expected) << row.name;
        // The scripted answer was used up, so the refusal came by way of the cloud and not from an
        // earlier check, and nothing is left over for the next row.
        EXPECT_EQ(cloud_.scriptLeft(), 0u) << row.name;
    }
}

}  // namespace
}  // namespace tovera::test
