/*
 * Checks the journal that holds a branch's payment changes and allows one unresolved change at a
 * time. A change is prepared, submitted through a callback that plays the service, and its
 * matching answers are appended to the stored intent; only an APPLIED answer makes room for the
 * next change. The last test damages the stored document in one way at a time and expects both
 * prepare and current to refuse it without rewriting it. The fixture reads that document back
 * through the intent store, and writes damaged versions straight into the memory store.
 */
#include <gtest/gtest.h>

#include "features/journals/journal_scope.h"
#include "features/journals/payment_intents.h"
#include "journal_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/memory_secure_store.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

using namespace journals;

const std::string kTill = "44444444-4444-4444-8444-444444444444";
const std::string kOtherTill = "44444444-4444-4444-8444-555555555555";
const std::string kFirst = "55555555-5555-4555-8555-555555555551";
const std::string kSecond = "55555555-5555-4555-8555-555555555552";

// The service's answer to a change, waiting for the Main or applied by it.
Json answerFor(const PaymentChangeRequest& request, bool applied) {
    // A change without a terminal carries an explicit null here, both in the desired state and in
    // the applied one.
    const Json terminal = request.paymentTerminalId() ? Json(*request.paymentTerminalId()) : Json(nullptr);
    // Until the change is applied, the effective state is the one before it: disabled, at the
    // version the request expects.
    Json effective = {{"pharmacy_id", kPharmacy}, {"branch_id", kBranch}, {"enabled", false},
                      {"effective_version", request.expectedEffectiveVersion().toWire()}};
    // Above version 0 some earlier change must have led to that version, and in these tests it is
    // kFirst. At version 0 there is none to name.
    if (request.expectedEffectiveVersion().value() != 0) effective["applied_change_id"] = kFirst;
    if (applied) {
        effective = {{"pharmacy_id", kPharmacy}, {"branch_id", kBranch}, {"enabled", request.enabled()},
                     {"payment_terminal_id", terminal}, {"applied_change_id", request.changeId()},
                     {"effective_version", request.desiredVersion()}};
    }
    // The command has the same id as the change, and its state moves along with it: SENT while
    // PENDING, ACKNOWLEDGED once APPLIED.
    return {{"change_id", request.changeId()},
            {"state", applied ? "APPLIED" : "PENDING"},
            {"effective", effective},
            {"desired", {{"enabled", request.enabled()}, {"payment_terminal_id", terminal}, {"effective_version", request.desiredVersion()}}},
            {"command", {{"id", request.changeId()}, {"state", applied ? "ACKNOWLEDGED" : "SENT"}, {"retry_count", 0},
                         {"payload_hash", std::string(64, 'a')}, {"payload_version", 1}}}};
}

class HumanPaymentIntentsTest : public ::testing::Test {
protected:
    std::optional<StoredHumanPaymentIntent> current() { return runTask(intents_.current(loginOf(), kBranch)); }
    void prepare(const PaymentChangeRequest& request) { runTask(intents_.prepare(loginOf(), kBranch, request)); }
    // Submits; the service answers `answer`, counted in `sent_`.
    PendingPaymentChange submit(Json answer) {
        // The callback ignores the request it is given and returns the answer fixed by the test,
        // which lets a test hand back an answer to some other change.
        return runTask(intents_.submit(loginOf(), kBranch, [this, answer](PaymentChangeRequest) -> QCoro::Task<PendingPaymentChange> {
            ++sent_;
            co_return PendingPaymentChange(answer, kPharmacy, kBranch);
        }));
    }
    static std::string keyOf(const std::string& branch) {
        return journalKey(journalScope(kOrigin, loginOf(), JournalSubject{"branch_id", branch}));
    }
    // Names the entry directly under the journal name and key, for tests that go past the intent
    // store.
    std::string entryName(const std::string& branch = kBranch) const {
        return std::string(HumanPaymentIntents::kJournal) + "." + keyOf(branch);
    }
    Json document() {
        // Read through the intent store, since a long document is split and its own entry would
        // then hold only the head. The document must exist, because the optional is dereferenced
        // unchecked.
        return Json::parse(*runTask(SecureHumanPaymentIntentStore(memory_, HumanPaymentIntents::kJournal).read(keyOf(kBranch))));
    }

    MemorySecureStore memory_;
    HumanPaymentIntents intents_{memory_, kOrigin};
    int sent_ = 0;
};

TEST_F(HumanPaymentIntentsTest, OneChangeAtATimeEachUnderItsOwnIdentifier) {
    const PaymentChangeRequest on(kFirst, true, "0", kTill);
    EXPECT_FALSE(current());
    EXPECT_EQ(memory_.size(), 0u);
    prepare(on);
    // Preparing the identical change again is harmless: the document still holds one intent.
    prepare(on);
    EXPECT_EQ(document()["intents"].size(), 1u);
    EXPECT_EQ(current()->state(), "UNKNOWN");

    // The identifier is bound to its first content, so the same id with another till is a conflict
    // and not an update.
    EXPECT_EQ(refusalOf<StateError>([&] { prepare(PaymentChangeRequest(kFirst, true, "0", kOtherTill)); }),
              "Immutable Human intent conflicts");
    const PaymentChangeRequest off(kSecond, false, "1", std::nullopt);
    EXPECT_EQ(refusalOf<StateError>([&] { prepare(off); }), "Original Human payment intent remains unresolved");

    // A PENDING answer is recorded but does not resolve the change, so the next one is still
    // refused.
    EXPECT_EQ(submit(answerFor(on, false)).state(), "PENDING");
    EXPECT_EQ(refusalOf<StateError>([&] { prepare(off); }), "Original Human payment intent remains unresolved");
    EXPECT_EQ(submit(answerFor(on, true)).state(), "APPLIED");
    // Applied: the recorded answer comes back and nothing is sent.
    EXPECT_EQ(submit(answerFor(on, true)).state(), "APPLIED");
    // Three submits but two sends: the third was answered from the journal.
    EXPECT_EQ(sent_, 2);
    // Answers are appended and not replaced, so PENDING and APPLIED are both there.
    EXPECT_EQ(document()["intents"][0]["responses"].size(), 2u);

    prepare(off);
    EXPECT_EQ(current()->request.changeId(), kSecond);
    submit(answerFor(off, true));
    // An applied change stays in the document after a newer one takes over, which is how its
    // identifier is recognised and refused. The count of 2 below shows that the refused change was
    // not added.
    EXPECT_EQ(refusalOf<StateError>([&] { prepare(PaymentChangeRequest(kFirst, true, "2", kTill)); }),
              "Cannot reuse a previous Human change identity");
    EXPECT_EQ(document()["intents"].size(), 2u);
}

TEST_F(HumanPaymentIntentsTest, OnlyAMatchingAnswerIsRecorded) {
    EXPECT_EQ(refusalOf<StateError>([&] { submit(Json::object()); }), "No original Human payment request");
    const PaymentChangeRequest on(kFirst, true, "0", kTill);
    prepare(on);
    // The change id agrees and only the till differs, so matching the id alone would let this
    // answer through.
    EXPECT_EQ(formatRefusal([&] { submit(answerFor(PaymentChangeRequest(kFirst, true, "0", kOtherTill), false)); }),
              "Human response does not match retained intent");
    EXPECT_EQ(refusalOf<StateError>([&] {
                  runTask(intents_.submit(loginOf(), kBranch, [](PaymentChangeRequest) -> QCoro::Task<PendingPaymentChange> {
                      throw StateError("offline");
                      // Not reached, but the co_return makes the lambda a coroutine. Without it
                      // the exception would leave the call itself and not the awaited task.
                      co_return PendingPaymentChange(Json::object(), kPharmacy, kBranch);
                  }));
              }),
              "offline");
    // Neither the mismatched answer nor the failure left a trace, so the change can be submitted
    // again.
    EXPECT_EQ(current()->state(), "UNKNOWN");
    EXPECT_TRUE(document()["intents"][0]["responses"].empty());
}

TEST_F(HumanPaymentIntentsTest, AStoredDocumentThatBreaksTheRulesIsRefusedAndLeftAsItWas) {
    const PaymentChangeRequest on(kFirst, true, "0", kTill);
    prepare(on);
    submit(answerFor(on, false));
    const Json good = document();
    // Each row names a fault, applies it and gives the expected refusal. The messages also fix the
    // order of the checks: the row with `enabled` as 1 no longer fits its hash either, yet it is
    // reported as an invalid intent, so the request is parsed before the hash is compared.
    const std::vector<NamedMutation> cases = {
        {"version 2", [](Json& d) { d["version"] = 2; }, "Human payment journal scope differs"},
        {"another user's scope", [](Json& d) { d["scope"]["human_id"] = kOtherUser; }, "Human payment journal scope differs"},
        {"intents not a list", [](Json& d) { d["intents"] = Json::object(); }, "Human payment journal scope differs"},
        {"an intent not an object", [](Json& d) { d["intents"].push_back(1); }, "Invalid Human intent journal"},
        {"re-encoded request",
         [](Json& d) {
             // This is a copy, so it has to be written back below. The last digit of the id
             // changes from 1 to A at equal length while the stored hash stays the same.
             std::string raw = d["intents"][0]["raw_request"];
             raw.replace(raw.find(kFirst), kFirst.size(), "55555555-5555-4555-8555-55555555555A");
             d["intents"][0]["raw_request"] = raw;
         },
         "Human payment intent bytes/hash differ"},
        {"another hash", [](Json& d) { d["intents"][0]["hash"] = std::string(64, 'b'); }, "Human payment intent bytes/hash differ"},
        {"a hash that is no text", [](Json& d) { d["intents"][0]["hash"] = 1; }, "Expected string hash"},
        {"an answer not an object", [](Json& d) { d["intents"][0]["responses"].push_back("x"); }, "Invalid stored response"},
        {"enabled not a boolean",
         [](Json& d) { d["intents"][0]["raw_request"] = "{\"change_id\":\"" + kFirst + "\",\"enabled\":1}"; },
         "Invalid stored payment intent"},
        {"a current change not retained", [](Json& d) { d["current"] = kSecond; }, "Human journal current identity differs"},
        {"not an object", [](Json& d) { d = Json::array(); }, "Expected direct Full Sync object"},
    };
    for (const NamedMutation& c : cases) {
        SCOPED_TRACE(c.fault);
        // Starts from the undamaged document each time, so faults do not add up.
        Json changed = good;
        c.mutate(changed);
        const std::string text = WireJson::javascript(changed);
        memory_.setEntry(entryName(), text);
        // Prepare would have to write, so it must refuse before touching the entry; the text is
        // compared afterwards.
        EXPECT_EQ(formatRefusal([&] { prepare(PaymentChangeRequest(kSecond, false, "1", std::nullopt)); }), c.expected);
        EXPECT_EQ(formatRefusal([&] { current(); }), c.expected);
        EXPECT_EQ(memory_.entry(entryName()), text);
    }

    // Copied to another branch's entry, the document names the wrong scope.
    memory_.setEntry(entryName(kOtherBranch), WireJson::javascript(good));
    EXPECT_EQ(formatRefusal([&] { runTask(intents_.current(loginOf(), kOtherBranch)); }), "Human payment journal scope differs");
    EXPECT_EQ(formatRefusal([&] { runTask(intents_.current(loginOf(), "not-a-branch")); }), "Expected UUID id");
}

}  // namespace
}  // namespace tovera::test
