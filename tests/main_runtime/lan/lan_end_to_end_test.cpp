#include <gtest/gtest.h>

#include <functional>

#include "main_runtime/lan/lan_host_fixture.h"
#include "main_runtime/lan/lan_sessions.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "transport/lan_counter_client.h"
#include "transport/lan_failures.h"

namespace tovera::test {
namespace {

class LanEndToEndTest : public LanHostTest {
protected:
    LanPairingResult paired(const std::string& terminalId, const std::string& role, const std::string& deviceName) {
        const std::string code = runTask(pairing_->issue(terminalId)).code;
        // Typed as people do: in lower case, in groups.
        const std::string typed = lowerAscii(code.substr(0, 4) + "-" + code.substr(4, 4) + " " + code.substr(8));
        LanCounterBackend::PairingOptions options{.device = LanDevice{.platform = "windows", .appVersion = "1.4.0",
                                                                      .deviceName = deviceName},
                                                  .iterations = LanPairingKey::kMinimumIterations};
        return runTask(LanCounterBackend::pairWithMain(origin(), typed, role, std::move(options)));
    }
    LanCounterBackend backend(const LanPairingResult& pairing) {
        return LanCounterBackend(origin(), pairing.token, {.fingerprint = pairing.fingerprint});
    }
    // Installed rows never change in place: the policy row is put back with the switch on.
    void paymentTerminalOn(const std::string& terminalId) {
        inRuntime([&](SqliteConnection& db) {
            auto current = db.prepare(
                "SELECT checkpoint_id, record_key, json_set(raw_json,'$.enabled',json('true'),'$.payment_terminal_id',?) "
                "FROM local_replica_rows WHERE kind='pos.branch_payment_policy'");
            current.bindText(1, terminalId);
            ASSERT_TRUE(current.step());
            const std::string checkpoint = current.text(0), key = current.text(1), policy = current.text(2);
            db.exec("DELETE FROM local_replica_rows WHERE kind='pos.branch_payment_policy'");
            db.prepare("INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) "
                       "VALUES(?,'pos.branch_payment_policy',?,?)")
                .bindText(1, checkpoint)
                .bindText(2, key)
                .bindText(3, policy)
                .run();
        });
    }
    // Operation types with the actor that wrote each, in outbox order.
    std::vector<std::pair<std::string, std::string>> commands() {
        std::vector<std::pair<std::string, std::string>> rows;
        inRuntime([&](SqliteConnection& db) {
            auto statement = db.prepare(
                "SELECT r.actor_key, r.operation_id FROM local_requests r JOIN local_outbox o "
                "ON o.operation_id=r.operation_id ORDER BY CAST(o.local_sequence AS INTEGER)");
            while (statement.step()) rows.emplace_back(statement.text(0), statement.text(1));
        });
        return rows;
    }
    static CounterOrder orderOf(const CounterView& view) {
        EXPECT_TRUE(view.order);
        return *view.order;
    }
};

TEST_F(LanEndToEndTest, ASecondaryAndAPaymentTerminalPairAndSellThroughTheMain) {
    paymentTerminalOn(kPaymentChild);
    const LanPairingResult secondaryPairing = paired(kChild, "SECONDARY", "Till 1");
    const LanPairingResult paymentPairing = paired(kPaymentChild, "PAYMENT", "Till 2");
    EXPECT_EQ(secondaryPairing.terminalId, kChild);
    EXPECT_EQ(secondaryPairing.fingerprint, identity_->fingerprint());
    EXPECT_EQ(sessions().device(kChild)->deviceName, "Till 1");
    EXPECT_EQ(sessions().device(kPaymentChild)->deviceName, "Till 2");

    LanCounterBackend secondary = backend(secondaryPairing);
    LanCounterBackend payment = backend(paymentPairing);
    const CounterAction opened = runTask(secondary.prepare(openSale(nextAction(), {box(kCentralStock)})));
    const std::string orderId = runTask(secondary.execute(opened)).orderId;
    const CounterOrder open = orderOf(runTask(secondary.read(orderId)));
    std::vector<CounterCartLine> edited;
    for (const CounterOrderLine& line : open.lines()) {
        edited.push_back({*line.branchBatchStockId(), *line.packagingUnitId(), "2", "0", line.id()});
    }
    const CounterAction edit = runTask(secondary.prepare(
        {.kind = "EDIT", .actionId = nextAction(), .customerId = kCustomer, .expectedVersion = open.version(),
         .lines = edited, .orderId = orderId, .orderType = open.orderType()}));
    runTask(secondary.execute(edit));
    const CounterAction approval = runTask(secondary.prepare(
        {.kind = "APPROVE", .actionId = nextAction(), .expectedVersion = orderOf(runTask(secondary.read(orderId))).version(),
         .orderId = orderId}));
    runTask(secondary.execute(approval));

    const CounterOrder approved = orderOf(runTask(payment.read(orderId)));
    // A till pays in payment lines: the cash method for the whole total.
    const PaymentLine inCash = PaymentLine::fromJson(Json{{"method_id", countedId(3, 1)}, {"amount", *approved.grandTotal()}});
    const CounterAction cash = runTask(payment.prepare({.kind = "PAY", .actionId = nextAction(),
                                                        .expectedVersion = approved.version(), .orderId = orderId,
                                                        .payments = {inCash}}));
    const CounterResult taken = runTask(payment.execute(cash));
    EXPECT_EQ(runTask(payment.execute(cash)).result, taken.result);
    const CounterAction close = runTask(payment.prepare(
        {.kind = "CLOSE", .actionId = nextAction(), .expectedVersion = orderOf(runTask(payment.read(orderId))).version(),
         .orderId = orderId}));
    runTask(payment.execute(close));
    EXPECT_TRUE(runTask(payment.committed(close)));
    EXPECT_EQ(orderOf(runTask(secondary.read(orderId))).status(), OrderState::closed);

    std::vector<std::string> actors;
    std::set<std::string> operations;
    for (const auto& [actor, operation] : commands()) {
        actors.push_back(actor.substr(actor.rfind("/LAN/") + 1));
        operations.insert(operation);
    }
    const std::string bySecondary = "LAN/" + kChild;
    const std::string byPayment = "LAN/" + kPaymentChild;
    EXPECT_EQ(actors, (std::vector<std::string>{bySecondary, bySecondary, bySecondary, byPayment, byPayment}));
    EXPECT_EQ(operations.size(), 5u);
}

TEST_F(LanEndToEndTest, AnEndedSessionIsRefusedAndAnotherCertificateIsNeverTalkedTo) {
    const LanPairingResult secondaryPairing = paired(kChild, "SECONDARY", "Till 1");
    LanCounterBackend secondary = backend(secondaryPairing);
    EXPECT_FALSE(runTask(secondary.read(std::nullopt)).order);

    LanCounterBackend ending = backend(paired(kPaymentChild, "PAYMENT", "Till 2"));
    runTask(ending.logout());
    try {
        runTask(ending.read(std::nullopt));
        ADD_FAILURE() << "an ended session was served";
    } catch (const MainLanRefused& refused) {
        EXPECT_EQ(refused.status(), 401);
        EXPECT_EQ(refused.code(), "SESSION_INVALID");
    }

    // Another identity on the same address: the pinned terminal refuses it before any request.
    const quint16 port = host_->port();
    host_->close();
    const LanIdentity other = LanIdentity::generate(utc_);
    host_ = std::make_unique<MainLanHost>(MainLanHost::Parts{counter_, sessions(), pairing_, scheduler_});
    host_->start(QHostAddress(QHostAddress::LocalHost), port, other.securityContext());
    EXPECT_THROW(runTask(secondary.read(std::nullopt)), MainLanDisconnected);
    EXPECT_THROW(runTask(secondary.prepare(openSale(nextAction(), {box(kCentralStock)}))), MainLanDisconnected);
    EXPECT_TRUE(commands().empty());
}

std::string textOf(const CounterChoices& choices) {
    std::string text;
    for (const CounterChoice& choice : choices) text += WireJson::javascript(choice.toJson()) + "\n";
    return text;
}

// The till is sent only what changed of the choices it holds: after each of
// its actions it still shows every price, stock and catalogue change the
// Main made since its last one, exactly as the Main's own counter does.
TEST_F(LanEndToEndTest, ATillShowsEveryChangeTheMainMadeBetweenTwoOfItsActions) {
    MainCounterBackend main(counterServices(*runtime_));
    LanCounterBackend till(origin(), secondaryToken(), {.fingerprint = identity_->fingerprint()});
    const CounterAction opened = runTask(till.prepare(openSale(nextAction(), {box(kCentralStock)})));
    const std::string orderId = runTask(till.execute(opened)).orderId;
    CounterView shown = runTask(till.read(orderId));
    int boxes = 1;
    const auto edit = [&] {
        CounterPreparation preparation = openSale(nextAction(), {box(kCentralStock, std::to_string(++boxes))});
        preparation.kind = "EDIT";
        preparation.orderId = orderId;
        preparation.expectedVersion = shown.order->version();
        runTask(till.execute(runTask(till.prepare(std::move(preparation)))));
        shown = runTask(till.read(orderId));
    };
    struct Case {
        const char* change;
        std::function<void()> step;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}},
        {"a lot price change", [&] { raiseCentralPrice(); }},
        {"a sale on the Main taking stock", [&] { approvedSale(main, {box(kCentralStock)}); }},
        {"an installed stock row with another price", [&] { replaceStockRow(kLaterStock, "70.0000"); }},
        {"a stock gone from the catalogue", [&] { replaceStockRow(kLaterStock, std::nullopt); }},
    };
    for (const Case& c : cases) {
        const std::string before = textOf(runTask(main.read(std::nullopt)).choices);
        c.step();
        edit();
        const std::string mains = textOf(runTask(main.read(std::nullopt)).choices);
        EXPECT_EQ(textOf(shown.choices), mains) << c.change;
        EXPECT_EQ(before == mains, std::string(c.change) == "nothing") << c.change << " shows in the Main's view";
        EXPECT_EQ(shown.order->lines().at(0).saleQuantity(), std::to_string(boxes) + ".000000") << c.change;
    }
}

// On the wire: every choice for a till that names no version the Main keeps,
// none for one that holds the current, and only those that moved after a sale.
TEST_F(LanEndToEndTest, AViewIsSentOnlyTheChoicesTheTillDoesNotHold) {
    const HttpHeaders session{{"authorization", "Bearer " + secondaryToken()}};
    const auto view = [&](const std::string& query) {
        const LanAnswer answer = call("GET", "/local/v1/view" + query, session);
        EXPECT_EQ(answer.status, 200);
        return parseJsonText(answer.body);
    };
    const Json whole = view("");
    const std::string version = stringField(whole, "choices_version");
    const std::size_t count = whole.at("choices").size();
    ASSERT_GT(count, 2u);
    EXPECT_FALSE(whole.contains("choices_base"));

    const Json same = view("?choices_version=" + version);
    EXPECT_EQ(same.at("choices"), Json::array());
    EXPECT_EQ(same.at("choices_version"), version);
    EXPECT_EQ(same.at("choices_base"), version);
    EXPECT_EQ(same.at("choices_layout"), Json::array({Json::array({0, count})}));

    MainCounterBackend main(counterServices(*runtime_));
    approvedSale(main, {box(kCentralStock)});
    const Json sold = view("?choices_version=" + version);
    EXPECT_NE(sold.at("choices_version"), version);
    EXPECT_EQ(sold.at("choices_base"), version);
    ASSERT_GE(sold.at("choices").size(), 1u);
    EXPECT_LT(sold.at("choices").size(), count);
    for (const Json& choice : sold.at("choices")) EXPECT_EQ(choice.at("stock_id"), kCentralStock);

    const Json unknown = view("?choices_version=" + countedId(0x3, 77));
    EXPECT_EQ(unknown.at("choices").size(), count);
    EXPECT_FALSE(unknown.contains("choices_base"));
}

}  // namespace
}  // namespace tovera::test
