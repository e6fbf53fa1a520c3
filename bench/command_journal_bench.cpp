// A payment-policy change prepared and submitted on a branch whose journal
// already holds 1,000 settled changes, against an empty journal; the longer
// journal aims under 20 ms more. As in the app, the branch's journal was read
// (by the page) before the change, or not ("cold"). The same for a change of
// the pharmacy's count policy after 1,000 confirmed ones.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "features/journals/count_policy_intents.h"
#include "features/journals/journal_scope.h"
#include "features/journals/payment_intents.h"
#include "features/journals/transfer_intents.h"
#include "protocol/core/sha256.h"
#include "protocol/core/wire_json.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"

namespace {

using namespace tovera;

const std::string kPharmacy = "11111111-1111-4111-8111-111111111111";
const std::string kUser = "22222222-2222-4222-8222-222222222222";
const std::string kBranch = "33333333-3333-4333-8333-333333333333";
const std::string kTill = "44444444-4444-4444-8444-444444444444";
const std::string kOrigin = "https://service.example";

// The number is the only part that varies. Documents use 0 to settled - 1, so the number `settled`
// is the first free id for the change being timed.
std::string changeId(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "55555555-5555-4555-8555-%012d", n);
    return text;
}

// Built anew at each call, also inside the timed parts, where it adds the same small cost whatever
// the length of the journal. The ids are constant, so every call leads to the same journal scope.
HumanLoginResponse login() {
    return HumanLoginResponse::fromJson(
        {{"token", "t"},
         {"user",
          {{"id", kUser}, {"pharmacyId", kPharmacy}, {"displayName", "Mona"}, {"usernameNormalized", "mona"},
           {"status", "ACTIVE"}, {"emailNormalized", nullptr}, {"createdAt", "2024-05-01T08:00:00Z"},
           {"updatedAt", "2024-05-01T08:00:00Z"}, {"lastLoginAt", nullptr}, {"isOwner", true}}}});
}

// The change's answer once the Main applied it: the policy turned on at its version.
Json applied(const PaymentChangeRequest& request) {
    // Id and version are taken from the request, so the change, its effective and desired policy
    // and its command all speak of the same change.
    const Json effective = {{"pharmacy_id", kPharmacy}, {"branch_id", kBranch}, {"enabled", true},
                            {"payment_terminal_id", kTill}, {"applied_change_id", request.changeId()},
                            {"effective_version", request.desiredVersion()}};
    return {{"change_id", request.changeId()}, {"state", "APPLIED"}, {"effective", effective},
            {"desired", {{"enabled", true}, {"payment_terminal_id", kTill}, {"effective_version", request.desiredVersion()}}},
            {"command", {{"id", request.changeId()}, {"state", "ACKNOWLEDGED"}, {"retry_count", 0},
                         {"payload_hash", std::string(64, 'a')}, {"payload_version", 1}}}};
}

// The document of a branch that saw `settled` changes, each applied.
std::string settledDocument(int settled) {
    const HumanLoginResponse user = login();
    Json intents = Json::array();
    for (int n = 0; n < settled; ++n) {
        // The version text counts along with the id: with 1,000 settled changes the last one here
        // carries "999", and the change prepared later carries "1000".
        const PaymentChangeRequest request(changeId(n), true, std::to_string(n), kTill);
        // The hash comes from the request itself for the same pharmacy, branch and user as the
        // login and scope, so the stored text and its hash belong together.
        intents.push_back({{"raw_request", request.rawJson()},
                           {"hash", request.scopedHash(kPharmacy, kBranch, kUser)},
                           {"responses", Json::array({applied(request)})}});
    }
    // The last change is the current one. With none settled it must be null: changeId(-1) would
    // put a minus sign in the id. Both branches are wrapped in Json because a conditional needs
    // one common type.
    return WireJson::javascript({{"version", 1},
                                 {"scope", journalScope(kOrigin, user, JournalSubject{"branch_id", kBranch})},
                                 {"current", settled > 0 ? Json(changeId(settled - 1)) : Json(nullptr)},
                                 {"intents", intents}});
}

void prepareAndSubmit(benchmark::State& state) {
    const int settled = static_cast<int>(state.range(0));
    const bool readBefore = state.range(1) != 0;
    const std::string document = settledDocument(settled);
    // The branch is part of the scope here and in the document; the key has to be derived from the
    // same three parts to lead to the seeded rows.
    const std::string key = journalKey(journalScope(kOrigin, login(), JournalSubject{"branch_id", kBranch}));
    const PaymentChangeRequest next(changeId(settled), true, std::to_string(settled), kTill);
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass starts from a new store and a new journal object. Kept over, they would
        // already hold the change of the pass before, and nothing read earlier could count as
        // cold.
        test::MemorySecureStore memory;
        HumanPaymentIntents intents(memory, kOrigin);
        // Written past the journal object, through a second store over the same memory, so
        // `intents` knows nothing of the document until it first reads.
        test::runTask(SecureHumanPaymentIntentStore(memory, HumanPaymentIntents::kJournal).write(key, document));
        // Without this read, the first reading of the document falls into the timed part; that is
        // the whole difference between the two values of "read".
        if (readBefore) test::runTask(intents.current(login(), kBranch));
        state.ResumeTiming();
        // Must come before submit, which is given no change of its own and takes the one prepared
        // for this login and branch.
        test::runTask(intents.prepare(login(), kBranch, next));
        // Answers at once with the change applied, so no network time is in the figure, only the
        // journal's work around the call.
        test::runTask(intents.submit(login(), kBranch, [](PaymentChangeRequest request) -> QCoro::Task<PendingPaymentChange> {
            co_return PendingPaymentChange(applied(request), kPharmacy, kBranch);
        }));
    }
}

// The service's answer to a count-policy change: the policy at the next version.
Json savedPolicy(const CountPolicyRequest& request) {
    // The answer repeats the policy asked for and raises the row version by one: a request that
    // expects 1000 is answered with "1001". The null branch marks the pharmacy's default.
    return {{"id", kUser}, {"pharmacy_id", kPharmacy}, {"branch_id", nullptr}, {"policy", request.policy()},
            {"is_active", request.active()}, {"configured_by_user_id", kUser},
            {"row_version", std::to_string(request.expectedRowVersion().value() + 1)},
            {"created_at", "2024-05-01T08:00:00Z"}, {"updated_at", "2024-05-01T08:00:00Z"}};
}

// Even numbers approve and odd ones cancel, so each change differs from the one before: after 999
// (AUTO_CANCEL) the timed change 1000 asks for AUTO_APPROVE.
CountPolicyRequest policyChange(int n) {
    return CountPolicyRequest(true, std::to_string(n), n % 2 == 0 ? "AUTO_APPROVE" : "AUTO_CANCEL");
}

// The pharmacy default's document after `settled` changes, each confirmed.
std::string policyDocument(int settled) {
    Json intents = Json::array();
    for (int n = 0; n < settled; ++n) {
        const CountPolicyRequest request = policyChange(n);
        // Id, request and answer are all derived from the same n. The hash is taken over the
        // request's canonical JSON, while the raw text is kept beside it.
        intents.push_back({{"id", changeId(n)},
                           {"raw_request", request.rawJson()},
                           {"request_hash", WireJson::canonicalHash(request.toJson())},
                           {"outcomes", Json::array({{{"state", "CONFIRMED"}, {"status", 200}, {"response", savedPolicy(request)}}})}});
    }
    return WireJson::javascript({{"version", 1},
                                 {"scope", journalScope(kOrigin, login(), JournalSubject{"branch_id", std::nullopt})},
                                 {"current", settled > 0 ? Json(changeId(settled - 1)) : Json(nullptr)},
                                 {"intents", intents}});
}

void countPolicyChange(benchmark::State& state) {
    const int settled = static_cast<int>(state.range(0));
    const bool readBefore = state.range(1) != 0;
    const std::string document = policyDocument(settled);
    // The subject names a branch with no value, the same as in policyDocument. This is the
    // pharmacy's default, and the calls below pass std::nullopt for it too.
    const std::string key = journalKey(journalScope(kOrigin, login(), JournalSubject{"branch_id", std::nullopt}));
    const CountPolicyRequest next = policyChange(settled);
    for (auto _ : state) {
        state.PauseTiming();
        test::MemorySecureStore memory;
        CountPolicyIntents intents(memory, kOrigin);
        test::runTask(SecureHumanPaymentIntentStore(memory, CountPolicyIntents::kJournal).write(key, document));
        if (readBefore) test::runTask(intents.current(login(), std::nullopt));
        state.ResumeTiming();
        // The id is passed separately, as a count-policy request carries none; a payment change
        // brings its own.
        test::runTask(intents.prepare(login(), std::nullopt, changeId(settled), next));
        test::runTask(intents.submit(login(), std::nullopt, [](CountPolicyRequest sent) -> QCoro::Task<CountResolutionPolicy> {
            co_return CountResolutionPolicy(savedPolicy(sent), kPharmacy);
        }));
    }
}

std::string transferId(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "66666666-6666-4666-8666-%012d", n);
    return text;
}

// Returns text, not Json, because the journal document stores the raw answer as a string and the
// timed callback returns one as well.
std::string transferRow(int n, const char* status) {
    return WireJson::javascript(Json{{"id", transferId(n)}, {"pharmacy_id", kPharmacy}, {"status", status}});
}

// The transfer journal after `settled` approvals, each of its own transfer and confirmed.
std::string transferDocument(int settled) {
    Json actions = Json::array();
    for (int n = 0; n < settled; ++n) {
        // One text serves both as the action's answer and in its RECEIVED_UNVERIFIED outcome, so
        // the two cannot drift apart. The outcomes stand in the order they came about, ending in
        // the state the action has.
        const std::string answer = transferRow(n, "APPROVED");
        actions.push_back({{"id", changeId(n)}, {"kind", "APPROVE"}, {"transfer_id", transferId(n)},
                           {"raw_request", "{}"}, {"request_hash", sha256Hex("{}")}, {"state", "CONFIRMED"},
                           {"raw_response", answer},
                           {"outcomes", Json::array({{{"state", "UNKNOWN"}},
                                                     {{"state", "RECEIVED_UNVERIFIED"}, {"raw_response", answer}},
                                                     {{"state", "CONFIRMED"}}})}});
    }
    // No branch in this scope: one journal holds the user's transfers, and the key in
    // transferDispatch leaves the branch out as well.
    return WireJson::javascript({{"version", 1}, {"scope", journalScope(kOrigin, login())}, {"actions", actions}});
}

void transferDispatch(benchmark::State& state) {
    const int settled = static_cast<int>(state.range(0));
    const bool readBefore = state.range(1) != 0;
    const std::string document = transferDocument(settled);
    const std::string key = journalKey(journalScope(kOrigin, login()));
    for (auto _ : state) {
        state.PauseTiming();
        test::MemorySecureStore memory;
        HumanTransferIntents intents(memory, kOrigin);
        test::runTask(SecureHumanPaymentIntentStore(memory, HumanTransferIntents::kJournal).write(key, document));
        if (readBefore) test::runTask(intents.list(login()));
        state.ResumeTiming();
        // One call does the whole action, with no separate prepare. Both ids use `settled`, so the
        // dispatch concerns a transfer that has no action in the document, and every stored
        // approval belongs to another one.
        test::runTask(intents.perform(
            login(), changeId(settled), "DISPATCH", "{}",
            [settled]() -> QCoro::Task<std::string> { co_return transferRow(settled, "IN_TRANSIT"); },
            transferId(settled)));
    }
}

}  // namespace

// The product gives four runs. Compare 0 with 1,000 settled at the same "read" value to see what
// the longer journal costs; across "read" values the first reading is mixed in.
BENCHMARK(transferDispatch)->ArgsProduct({{0, 1000}, {0, 1}})->ArgNames({"settled", "read"})->Unit(benchmark::kMillisecond);
BENCHMARK(countPolicyChange)->ArgsProduct({{0, 1000}, {0, 1}})->ArgNames({"settled", "read"})->Unit(benchmark::kMillisecond);
BENCHMARK(prepareAndSubmit)->ArgsProduct({{0, 1000}, {0, 1}})->ArgNames({"settled", "read"})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
