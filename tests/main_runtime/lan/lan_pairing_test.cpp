#include <gtest/gtest.h>

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <memory>

#include "main_runtime/lan/lan_pairing.h"
#include "main_runtime/lan/lan_answers.h"
#include "protocol/core/failure_log.h"
#include "support/event_loop_wait.h"
#include "support/manual_clock.h"
#include "support/sample_ids.h"

namespace tovera::test {
namespace {

using namespace sample;

const std::string kFingerprint(64, 'a');
const std::string kNonce = "0123456789abcdef0123456789abcdef";
const std::string kAddress = "192.168.1.20";

class MainLanPairingTest : public ::testing::Test {
protected:
    std::shared_ptr<PublishedLanSessions> published_ = std::make_shared<PublishedLanSessions>();
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
    LanSessionTable sessions_{published_, clock_};
    std::map<std::string, std::string> roles_{{kTerminal, "SECONDARY"}, {kOther, "PAYMENT"}};
    // When set, the next role lookup waits for it.
    std::shared_ptr<QPromise<std::string>> heldLookup_;
    std::shared_ptr<MainLanPairing> pairing_ = std::make_shared<MainLanPairing>(
        sessions_, [this](std::string terminalId) { return roleOf(std::move(terminalId)); }, clock_,
        LanPairingKey::kMinimumIterations);

    void SetUp() override { pairing_->setFingerprint(kFingerprint); }

    QCoro::Task<std::string> roleOf(std::string terminalId) {
        std::string role;
        if (heldLookup_) {
            QFuture<std::string> held = std::exchange(heldLookup_, nullptr)->future();
            role = co_await held;
        } else {
            const auto found = roles_.find(terminalId);
            if (found == roles_.end()) throw StateError("Installed active child terminal of this Main required");
            role = found->second;
        }
        co_return role;
    }

    static Json request(const std::string& role, const std::string& proof) {
        return Json{{"role", role}, {"nonce", kNonce}, {"proof", proof}};
    }
    static LanPairingKey keyOf(const std::string& code) {
        return LanPairingKey::derive(code, kFingerprint, kNonce, LanPairingKey::kMinimumIterations);
    }
    static Json proving(const std::string& code, const std::string& role = "SECONDARY") {
        return request(role, keyOf(code).terminalProof());
    }
    std::string issued(const std::string& terminalId = kTerminal) { return runTask(pairing_->issue(terminalId)).code; }
    std::string pair(Json body, const std::string& address = kAddress) {
        return lanOutcome(pairing_->pair(std::move(body), address));
    }
};

TEST_F(MainLanPairingTest, ARightProofOpensTheTerminalsSessionAndUsesTheCodeUp) {
    const LanPairingCode code = runTask(pairing_->issue(kTerminal));
    EXPECT_EQ(code.code.size(), 12u);
    EXPECT_EQ(code.code.find_first_not_of(MainLanPairing::kAlphabet), std::string::npos);
    EXPECT_EQ(code.role, "SECONDARY");
    EXPECT_EQ(code.expiresAt, clock_->now() + std::chrono::seconds(300));

    const Json answer = runTask(pairing_->pair(proving(code.code), kAddress));
    const std::string token = answer.at("token").get<std::string>();
    EXPECT_EQ(answer.at("terminal_id"), kTerminal);
    EXPECT_EQ(answer.at("role"), "SECONDARY");
    EXPECT_EQ(answer.at("confirmation"), keyOf(code.code).mainConfirmation(token));
    EXPECT_EQ(sessions_.authenticate(token), (LanChild{kTerminal, "SECONDARY"}));
    EXPECT_TRUE(pairing_->open().empty());

    EXPECT_EQ(pair(proving(code.code)), "401 PAIRING_REFUSED");
}

TEST_F(MainLanPairingTest, RefusesMalformedRequestsAndPairingWhileNotOffered) {
    const std::string proof(64, 'b');
    Json fourth = request("SECONDARY", proof);
    fourth["extra"] = true;
    Json upperNonce = request("SECONDARY", proof);
    upperNonce["nonce"] = "0123456789ABCDEF0123456789ABCDEF";
    for (const Json& body : {fourth, upperNonce, request("SECONDARY", std::string(63, 'b')), request("MAIN", proof),
                             Json::array()}) {
        EXPECT_EQ(pair(body), "400 INVALID_REQUEST") << body.dump();
    }
    pairing_->setFingerprint(std::nullopt);
    EXPECT_EQ(pair(request("SECONDARY", proof)), "404 NOT_FOUND");
}

TEST_F(MainLanPairingTest, ACodeOfTheOtherRoleStaysOpenAndAnExpiredOrReplacedCodeIsRefused) {
    const std::string code = issued();
    EXPECT_EQ(pair(proving(code, "PAYMENT")), "409 ROLE_MISMATCH");
    EXPECT_FALSE(pairing_->blocked(kAddress));
    EXPECT_EQ(pair(proving(code)), "200");

    const std::string replaced = issued();
    const std::string current = issued();
    EXPECT_EQ(pairing_->open().size(), 1u);
    EXPECT_EQ(pair(proving(replaced)), "401 PAIRING_REFUSED");

    clock_->advance(std::chrono::seconds(300));
    EXPECT_EQ(pair(proving(current)), "401 PAIRING_REFUSED");
    EXPECT_TRUE(pairing_->open().empty());

    // A code shown before the service's certificate changed pairs with neither certificate.
    const std::string before = issued();
    const std::string renewed(64, 'e');
    pairing_->setFingerprint(renewed);
    const std::string nonce = pairingNonce();
    const LanPairingKey key = LanPairingKey::derive(before, renewed, nonce, LanPairingKey::kMinimumIterations);
    EXPECT_EQ(pair(Json{{"role", "SECONDARY"}, {"nonce", nonce}, {"proof", key.terminalProof()}}),
              "401 PAIRING_REFUSED");
    EXPECT_EQ(pair(proving(before)), "401 PAIRING_REFUSED");
}

TEST_F(MainLanPairingTest, TenWrongAttemptsBlockAnAddressUntilANewCodeIsIssued) {
    const std::string wrong(64, 'c');
    for (int attempt = 0; attempt < 10; ++attempt) EXPECT_EQ(pair(request("SECONDARY", wrong)), "401 PAIRING_REFUSED");
    EXPECT_TRUE(pairing_->blocked(kAddress));
    const std::string code = issued(kOther);
    EXPECT_FALSE(pairing_->blocked(kAddress));
    for (int attempt = 0; attempt < 10; ++attempt) pair(request("PAYMENT", wrong));
    ASSERT_TRUE(pairing_->blocked(kAddress));

    EXPECT_EQ(pair(proving(code, "PAYMENT")), "401 PAIRING_REFUSED");
    EXPECT_EQ(pairing_->open().size(), 1u);
    EXPECT_EQ(pair(proving(code, "PAYMENT"), "192.168.1.21"), "200");
}

TEST_F(MainLanPairingTest, TheFailureTableKeepsTheMostRecentTwoHundredFiftySixAddresses) {
    const std::string wrong(64, 'c');
    for (int failed = 0; failed < 10; ++failed) pair(request("SECONDARY", wrong), "10.0.0.0");
    for (int address = 1; address < 256; ++address) pair(request("SECONDARY", wrong), "10.0.0." + std::to_string(address));
    EXPECT_TRUE(pairing_->blocked("10.0.0.0"));
    pair(request("SECONDARY", wrong), "10.0.1.0");
    EXPECT_FALSE(pairing_->blocked("10.0.0.0"));
}

TEST_F(MainLanPairingTest, ACodeTakesABoundedNumberOfWrongProofsWhateverTheAddressesTheyComeFrom) {
    // Ten for each of the 256 addresses the failure table holds, each address staying below its own limit.
    constexpr int bound = 2560;
    const std::string wrong(64, 'c');
    for (const int sent : {bound - 1, bound}) {
        SCOPED_TRACE(sent);
        const std::string code = issued();
        for (int attempt = 0; attempt < sent; ++attempt) {
            ASSERT_EQ(pair(request("SECONDARY", wrong), "10.1." + std::to_string(attempt / 9 / 250) + "." +
                                                            std::to_string(attempt / 9 % 250)),
                      "401 PAIRING_REFUSED");
        }
        EXPECT_EQ(pair(proving(code), "192.168.1.30"), sent < bound ? "200" : "401 PAIRING_REFUSED");
        EXPECT_TRUE(pairing_->open().empty());
    }
}

TEST_F(MainLanPairingTest, ACodeCancelledWhileItIsBeingMadeNeverOpens) {
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "every code cancelled" : "the terminal's codes cancelled");
        const std::string earlier = issued(kOther);
        heldLookup_ = std::make_shared<QPromise<std::string>>();
        const std::shared_ptr<QPromise<std::string>> lookup = heldLookup_;
        lookup->start();
        QCoro::Task<LanPairingCode> making = pairing_->issue(kTerminal);
        ASSERT_TRUE(waitUntil([&] { return heldLookup_ == nullptr; }));
        if (all) {
            pairing_->cancelAll();
        } else {
            pairing_->cancel(kTerminal);
        }
        lookup->addResult(std::string("SECONDARY"));
        lookup->finish();
        try {
            runTask(std::move(making));
            ADD_FAILURE() << "a cancelled code was made";
        } catch (const StateError& cancelled) {
            EXPECT_STREQ(cancelled.what(), "Pairing code cancelled");
        }
        // Another terminal's code is cancelled only with all of them.
        const std::vector<LanPairingCode> open = pairing_->open();
        ASSERT_EQ(open.size(), all ? 0u : 1u);
        if (!all) EXPECT_EQ(open.front().code, earlier);
        pairing_->cancelAll();
    }
    // A code made after the cancellation opens as usual.
    issued();
    EXPECT_EQ(pairing_->open().size(), 1u);
}

TEST_F(MainLanPairingTest, NoCheckWaitsForAnotherAndARevocationDuringTheRoleLookupOpensNoSession) {
    const std::string code = issued();
    const std::string other = issued(kOther);
    heldLookup_ = std::make_shared<QPromise<std::string>>();
    const std::shared_ptr<QPromise<std::string>> lookup = heldLookup_;
    lookup->start();
    QCoro::Task<Json> first = pairing_->pair(proving(code), kAddress);
    // While the first waits for its role: its code is used up, a wrong proof is refused, another code pairs.
    EXPECT_EQ(pair(proving(code), "192.168.1.21"), "401 PAIRING_REFUSED");
    EXPECT_EQ(pair(request("PAYMENT", std::string(64, 'c')), "192.168.1.22"), "401 PAIRING_REFUSED");
    EXPECT_EQ(pair(proving(other, "PAYMENT"), "192.168.1.23"), "200");

    ASSERT_TRUE(waitUntil([&] { return heldLookup_ == nullptr; }));
    sessions_.revokeTerminal(kTerminal);
    lookup->addResult(std::string("SECONDARY"));
    lookup->finish();
    EXPECT_EQ(lanOutcome(std::move(first)), "401 PAIRING_REFUSED");
    EXPECT_EQ(sessions_.active(), (std::vector<LanChild>{{kOther, "PAYMENT"}}));
}

TEST_F(MainLanPairingTest, ATerminalRetiredBeforeItsSessionOpensIsRefusedAndLogged) {
    const std::string code = issued();
    roles_.erase(kTerminal);
    FailureLogCapture log;
    EXPECT_EQ(pair(proving(code)), "401 PAIRING_REFUSED");
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.lan_pairing");
    EXPECT_TRUE(sessions_.active().empty());
}

}  // namespace
}  // namespace tovera::test
