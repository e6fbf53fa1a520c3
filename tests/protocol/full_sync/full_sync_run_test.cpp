/*
 * Decodes the server's answer about a Full Sync run and checks that its state, gate, proof fields
 * and result agree with each other. succeeded() and requested() build passing runs; a case changes
 * one, sends it through decoded() as text and compares the refusal. The later tests tie a decoded
 * run to the values around it: the context it was requested under, the wire texts of its reason,
 * and the session transition that ends with it.
 */
#include "protocol/full_sync/full_sync_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/wire_json.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/full_sync/main_session_transition.h"
#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

using test::formatRefusal;
using namespace test::sample;

// A valid UUID that differs from the ids it replaces. Used as another run, session or terminal, it
// passes the shape check and so reaches the comparison under test.
const std::string kRequest = "6a7b8c9d-aebf-40c1-a2d3-5e6f7a8b9cad";
// Each hash repeats its own letter, so taking one proof field for another shows up as a mismatch.
const std::string kPauseHash(64, 'a');
const std::string kCompletionHash(64, 'b');
const std::string kCheckpointHash(64, 'c');

const MainStoreScope kScope(kPharmacy, kBranch, kTerminal);

// Repeats values of succeeded(), some under other names: run_id is the run's id, and checkpoint_id
// is its completion_checkpoint_id. Decoding compares the two sides, so a value changed on one side
// must be changed on the other.
Json result() {
    return Json{
        {"run_id", kRun},
        {"pharmacy_id", kPharmacy},
        {"branch_id", kBranch},
        {"main_terminal_id", kTerminal},
        {"session_id", kSession},
        {"reason", "USER"},
        {"outgoing_sequence", "12"},
        {"incoming_revision", "300"},
        {"checkpoint_id", kCheckpoint},
        {"checkpoint_hash", kCheckpointHash},
        {"completed_at", "2024-05-01T08:00:00Z"},
    };
}

// The outgoing sequence 12 is not below the pause sequence 10, and the gate is released because
// the reason is USER. server_note is an unknown field, which decoding has to tolerate.
Json succeeded() {
    return Json{
        {"id", kRun},
        {"session_id", kSession},
        {"state", "SUCCEEDED"},
        {"pharmacy_id", kPharmacy},
        {"branch_id", kBranch},
        {"main_terminal_id", kTerminal},
        {"reason", "USER"},
        {"retry_count", 1},
        {"gate_held", false},
        {"pause_sequence", "10"},
        {"outgoing_sequence", "12"},
        {"incoming_revision", "300"},
        {"pause_hash", kPauseHash},
        {"completion_hash", kCompletionHash},
        {"completion_checkpoint_id", kCheckpoint},
        {"completion_checkpoint_hash", kCheckpointHash},
        {"consumed_request_id", nullptr},
        {"supersedes_run_id", nullptr},
        {"result", result()},
        {"server_note", "ignored"},
    };
}

// The proof fields are left out altogether instead of set to null; a run that has only been
// requested needs none of them.
Json requested() {
    return Json{
        {"id", kRun},           {"session_id", kSession}, {"state", "REQUESTED"},
        {"pharmacy_id", kPharmacy}, {"branch_id", kBranch}, {"main_terminal_id", kTerminal},
        {"reason", "USER"},     {"retry_count", 0},      {"gate_held", true},
    };
}

FullSyncRun decoded(const Json& run) { return FullSyncRun::decode(WireJson::javascript(run)); }

std::string refusalOf(const Json& run) {
    return formatRefusal([&] { decoded(run); });
}

TEST(FullSyncRun, KeepsTheRunAsAnswered) {
    const std::string text = WireJson::javascript(succeeded());
    const FullSyncRun run = FullSyncRun::decode(text);
    // The text is kept as received, including the unknown server_note, and not written anew from
    // the decoded fields.
    EXPECT_EQ(run.storedText(), text);
    EXPECT_EQ(run.state(), "SUCCEEDED");
    EXPECT_EQ(run.reason(), FullSyncReason::user);
    EXPECT_EQ(run.scope().key(), kScope.key());
    EXPECT_EQ(run.retryCount(), 1);
    EXPECT_FALSE(run.gateHeld());
    EXPECT_EQ(run.pauseSequence()->value(), 10);
    EXPECT_EQ(run.completionCheckpointHash(), kCheckpointHash);
    EXPECT_FALSE(run.consumedRequestId().has_value());
    // ASSERT stops the test here, because the next line dereferences the optional.
    ASSERT_TRUE(run.result().has_value());
    EXPECT_EQ((*run.result())["completed_at"], "2024-05-01T08:00:00Z");

    // Fields absent from the answer decode to empty optionals, just as the null
    // consumed_request_id does above.
    const FullSyncRun fresh = decoded(requested());
    EXPECT_FALSE(fresh.pauseSequence().has_value());
    EXPECT_FALSE(fresh.result().has_value());
}

TEST(FullSyncRun, HoldsTheGateAsStateAndReasonSay) {
    struct Case {
        const char* state;
        const char* reason;
        bool gate;
        std::string message;
    };
    // For SUCCEEDED the reason decides: USER and CALL_CENTER release the gate, NEW_DAY and
    // BOOTSTRAP keep it. In the rows for other states, FAILED, REQUESTED and RECONCILING go with a
    // held gate, SUPERSEDED and CONSUMED with a released one. A flag that contradicts this is
    // refused in either direction, for example NEW_DAY with false.
    const std::vector<Case> cases{
        {"SUCCEEDED", "USER", true, "Inconsistent Full Sync gate"},
        {"SUCCEEDED", "CALL_CENTER", false, "accepted"},
        {"SUCCEEDED", "NEW_DAY", true, "accepted"},
        {"SUCCEEDED", "NEW_DAY", false, "Inconsistent Full Sync gate"},
        {"SUCCEEDED", "BOOTSTRAP", true, "accepted"},
        {"FAILED", "USER", true, "accepted"},
        {"FAILED", "USER", false, "Inconsistent Full Sync gate"},
        {"REQUESTED", "COUNT", false, "Inconsistent Full Sync gate"},
        {"RECONCILING", "SERVER", true, "accepted"},
        {"SUPERSEDED", "LOGOUT", false, "accepted"},
        {"SUPERSEDED", "LOGOUT", true, "Inconsistent Full Sync gate"},
        {"CONSUMED", "USER", true, "Inconsistent Full Sync gate"},
    };
    for (const Case& c : cases) {
        Json run = succeeded();
        run["state"] = c.state;
        run["reason"] = c.reason;
        // The result must carry the run's reason, or the rows expected to pass would be refused
        // for a mismatched result.
        run["result"]["reason"] = c.reason;
        run["gate_held"] = c.gate;
        // Set in every row because a CONSUMED run needs it; the accepted rows show that other
        // states tolerate it.
        run["consumed_request_id"] = kRequest;
        EXPECT_EQ(refusalOf(run), c.message) << c.state << " " << c.reason << " " << c.gate;
    }
}

TEST(FullSyncRun, RefusesWithTheFirstFailingCheck) {
    // Each mutation works on a new succeeded() run. Sequence and hash of the pause, and id and
    // hash of the checkpoint, must come in pairs, with null and absent counting the same. With
    // outgoing_sequence at "9" the result still says "12", yet the refusal is about missing proof,
    // so the run's own fields are checked before the result is compared with them.
    const std::vector<test::NamedMutation> cases{
        {"scope id", [](Json& r) { r["main_terminal_id"] = "main"; }, "Expected UUID main_terminal_id"},
        {"unknown reason", [](Json& r) { r["reason"] = "ADMIN"; }, "Unknown Full Sync reason"},
        {"reason in lower case", [](Json& r) { r["reason"] = "user"; }, "Unknown Full Sync reason"},
        {"state as number", [](Json& r) { r["state"] = 1; }, "Expected string state"},
        {"retry count too large", [](Json& r) { r["retry_count"] = 2147483648LL; }, "Invalid Full Sync attempt"},
        {"retry count as text", [](Json& r) { r["retry_count"] = "1"; }, "Invalid Full Sync attempt"},
        {"boundary as number", [](Json& r) { r["pause_sequence"] = 10; }, "Expected nullable string pause_sequence"},
        {"boundary not canonical", [](Json& r) { r["incoming_revision"] = "0300"; },
         "Expected canonical nonnegative int64 text"},
        {"hash in upper case", [](Json& r) { r["pause_hash"] = std::string(64, 'A'); }, "Invalid supplied SHA-256"},
        {"result a list", [](Json& r) { r["result"] = Json::array(); }, "Expected object result"},
        {"gate missing", [](Json& r) { r.erase("gate_held"); }, "Unsupported Full Sync state"},
        {"gate as text", [](Json& r) { r["gate_held"] = "false"; }, "Unsupported Full Sync state"},
        {"unknown state", [](Json& r) { r["state"] = "DONE"; }, "Unsupported Full Sync state"},
        {"pause hash alone", [](Json& r) { r.erase("pause_sequence"); }, "Incomplete Full Sync proof fields"},
        {"pause sequence alone", [](Json& r) { r["pause_hash"] = nullptr; }, "Incomplete Full Sync proof fields"},
        {"checkpoint id alone", [](Json& r) { r.erase("completion_checkpoint_hash"); },
         "Incomplete Full Sync proof fields"},
        {"checkpoint id shape", [](Json& r) { r["completion_checkpoint_id"] = "checkpoint"; }, "Expected UUID id"},
        {"consumed request shape", [](Json& r) { r["consumed_request_id"] = "request"; }, "Expected UUID id"},
        {"superseding run shape", [](Json& r) { r["supersedes_run_id"] = "run"; }, "Expected UUID id"},
        {"outgoing below pause", [](Json& r) { r["outgoing_sequence"] = "9"; }, "Finalized run lacks original proof"},
        {"no result", [](Json& r) { r["result"] = nullptr; }, "Finalized run lacks original proof"},
        {"no completion hash", [](Json& r) { r.erase("completion_hash"); }, "Finalized run lacks original proof"},
        {"no incoming revision", [](Json& r) { r.erase("incoming_revision"); }, "Finalized run lacks original proof"},
        {"consumed without request",
         [](Json& r) {
             // The gate is already released in succeeded(), as CONSUMED requires, so the missing
             // request id is the only fault left.
             r["state"] = "CONSUMED";
             r["consumed_request_id"] = nullptr;
         },
         "Consumed run lacks request identity"},
    };
    for (const test::NamedMutation& c : cases) {
        Json run = succeeded();
        c.mutate(run);
        EXPECT_EQ(refusalOf(run), c.expected) << c.fault;
    }

    // A reconciling run needs the pause pair but no completion fields and no result, as the
    // accepted run at the end of this block shows.
    Json reconciling = requested();
    reconciling["state"] = "RECONCILING";
    EXPECT_EQ(refusalOf(reconciling), "Reconciliation lacks pause proof");
    reconciling["pause_sequence"] = "10";
    reconciling["pause_hash"] = kPauseHash;
    EXPECT_EQ(refusalOf(reconciling), "accepted");

    // The outgoing sequence may equal the pause sequence, here 10 and 10; only a lower one is
    // refused. The result is changed along with the run to keep them matching.
    Json equalSequences = succeeded();
    equalSequences["outgoing_sequence"] = "10";
    equalSequences["result"]["outgoing_sequence"] = "10";
    EXPECT_EQ(refusalOf(equalSequences), "accepted");
    EXPECT_EQ(formatRefusal([] { FullSyncRun::decode("[]"); }), "Expected direct Full Sync object");
}

TEST(FullSyncRun, RequiresAResultThatProvesTheRun) {
    // The comparison includes the JSON type, so the number 12 does not match the text "12".
    // completed_at has no counterpart in the run and is only checked for form: the form with a
    // space and a short offset, which checkpoint records may use, is refused here.
    const std::vector<test::NamedMutation> cases{
        {"sequence as number", [](Json& r) { r["outgoing_sequence"] = 12; },
         "Full Sync result does not match original proof"},
        {"other run", [](Json& r) { r["run_id"] = kRequest; }, "Full Sync result does not match original proof"},
        {"missing run", [](Json& r) { r.erase("run_id"); }, "Full Sync result does not match original proof"},
        {"other reason", [](Json& r) { r["reason"] = "SERVER"; }, "Full Sync result does not match original proof"},
        {"other revision", [](Json& r) { r["incoming_revision"] = "301"; },
         "Full Sync result does not match original proof"},
        {"other checkpoint hash", [](Json& r) { r["checkpoint_hash"] = kPauseHash; },
         "Full Sync result does not match original proof"},
        {"completion missing", [](Json& r) { r.erase("completed_at"); }, "Expected string completed_at"},
        {"completion in service form", [](Json& r) { r["completed_at"] = "2024-05-01 08:00:00+00"; },
         "Expected zoned protocol instant"},
    };
    for (const test::NamedMutation& c : cases) {
        Json run = succeeded();
        // Only the nested result is changed; the run around it stays valid, so the refusal must
        // come from the result.
        c.mutate(run["result"]);
        EXPECT_EQ(refusalOf(run), c.expected) << c.fault;
    }

    // A run without a completion checkpoint needs none in its result.
    Json noCheckpoint = succeeded();
    // Absent and null are mixed on purpose: id and hash are both empty on each side, and that
    // counts as a match.
    noCheckpoint.erase("completion_checkpoint_id");
    noCheckpoint["completion_checkpoint_hash"] = nullptr;
    noCheckpoint["result"].erase("checkpoint_id");
    noCheckpoint["result"]["checkpoint_hash"] = nullptr;
    EXPECT_EQ(refusalOf(noCheckpoint), "accepted");
    // A result that names a checkpoint the run does not have is refused, so the missing pair does
    // not switch the comparison off.
    noCheckpoint["result"]["checkpoint_id"] = kCheckpoint;
    EXPECT_EQ(refusalOf(noCheckpoint), "Full Sync result does not match original proof");
}

TEST(FullSyncRun, BelongsOnlyToItsContext) {
    const FullSyncRun run = decoded(succeeded());
    EXPECT_NO_THROW(run.requireContext(FullSyncContext(kScope, kSession, kRun, FullSyncReason::user)));
    // Each context differs from the run in one part only, in order the run id, the terminal, the
    // session and the reason, so dropping any one comparison would let a row through.
    const std::vector<FullSyncContext> others{
        FullSyncContext(kScope, kSession, kRequest, FullSyncReason::user),
        FullSyncContext(MainStoreScope(kPharmacy, kBranch, kRequest), kSession, kRun, FullSyncReason::user),
        FullSyncContext(kScope, kRequest, kRun, FullSyncReason::user),
        FullSyncContext(kScope, kSession, kRun, FullSyncReason::server),
    };
    for (const FullSyncContext& other : others) {
        EXPECT_EQ(formatRefusal([&] { run.requireContext(other); }), "Foreign Full Sync run/scope/session/reason");
    }
}

TEST(FullSyncReason, ReadsOnlyItsWireTexts) {
    const std::vector<std::pair<const char*, FullSyncReason>> reasons{
        {"USER", FullSyncReason::user},       {"SERVER", FullSyncReason::server},
        {"CALL_CENTER", FullSyncReason::callCenter}, {"COUNT", FullSyncReason::count},
        {"NEW_DAY", FullSyncReason::newDay},  {"LOGOUT", FullSyncReason::logout},
        {"BOOTSTRAP", FullSyncReason::bootstrap},
    };
    // Each reason is read and written back, so the two functions cannot drift apart for these
    // texts.
    for (const auto& [text, reason] : reasons) {
        EXPECT_EQ(parseFullSyncReason(text), reason);
        EXPECT_EQ(fullSyncReasonText(reason), text);
    }
    EXPECT_EQ(formatRefusal([] { parseFullSyncReason("NEW DAY"); }), "Unknown Full Sync reason");
}

TEST(FullSyncContext, WritesItsStoredFormAndRequest) {
    const FullSyncContext context(kScope, kSession, kRun, FullSyncReason::newDay);
    const std::string stored = WireJson::javascript(context.toJson());
    EXPECT_EQ(stored, "{\"pharmacy_id\":\"" + kPharmacy + "\",\"branch_id\":\"" + kBranch +
                          "\",\"main_terminal_id\":\"" + kTerminal + "\",\"session_id\":\"" + kSession +
                          "\",\"run_id\":\"" + kRun + "\",\"reason\":\"NEW_DAY\"}");
    // The request carries only the run, branch and reason, while the stored form also keeps the
    // pharmacy, terminal and session.
    EXPECT_EQ(WireJson::javascript(context.request()),
              "{\"run_id\":\"" + kRun + "\",\"branch_id\":\"" + kBranch + "\",\"reason\":\"NEW_DAY\"}");
    // Restoring and writing again must give identical text, so a context can be stored and read
    // back without changing.
    EXPECT_EQ(WireJson::javascript(FullSyncContext::restore(stored).toJson()), stored);

    Json unknown = context.toJson();
    unknown["reason"] = "LATER";
    EXPECT_EQ(formatRefusal([&] { FullSyncContext::restore(WireJson::javascript(unknown)); }),
              "Unknown Full Sync reason");
    EXPECT_EQ(formatRefusal([] { FullSyncContext(kScope, kSession, "run", FullSyncReason::user); }), "Expected UUID id");
    // The scope is built inside the lambda, so the refusal is caught whether the scope or the
    // context raises it.
    EXPECT_EQ(formatRefusal([] { FullSyncContext(MainStoreScope("p", kBranch, kTerminal), kSession, kRun,
                                                 FullSyncReason::user); }),
              "Expected UUID id");
}

// result() says USER, so a caller has to set the reason inside sync_result to that of the run it
// is paired with.
Json transitionAnswer(const char* state, const char* bootstrapState) {
    return Json{{"session_id", kSession}, {"state", state}, {"bootstrap_state", bootstrapState},
                {"sync_result", result()}};
}

// Builds a succeeded run that decodes for the given reason. The reason goes into both run and
// result, and the gate is derived from it, since a fixed false would be refused for BOOTSTRAP.
FullSyncRun runOf(const char* reason) {
    Json run = succeeded();
    run["reason"] = reason;
    run["result"]["reason"] = reason;
    run["gate_held"] = holdsGateWhenSucceeded(parseFullSyncReason(reason));
    return decoded(run);
}

TEST(MainSessionTransitionResult, MatchesTheRunItEnds) {
    const FullSyncRun bootstrap = runOf("BOOTSTRAP");
    const FullSyncRun logout = runOf("LOGOUT");
    // The expected pair of states follows from the run's reason: ACTIVE with READY after
    // BOOTSTRAP, RELEASED with REQUIRED after LOGOUT.
    Json bootstrapAnswer = transitionAnswer("ACTIVE", "READY");
    bootstrapAnswer["sync_result"]["reason"] = "BOOTSTRAP";
    Json logoutAnswer = transitionAnswer("RELEASED", "REQUIRED");
    logoutAnswer["sync_result"]["reason"] = "LOGOUT";

    // The raw text is kept as given and not compared with the answer, so a word that is not JSON
    // will do here.
    const MainSessionTransitionResult started("raw", bootstrapAnswer, bootstrap);
    EXPECT_EQ(started.rawText(), "raw");
    EXPECT_EQ(started.sessionId(), kSession);
    EXPECT_FALSE(started.logout());
    EXPECT_TRUE(MainSessionTransitionResult("raw", logoutAnswer, logout).logout());

    Json stillActive = logoutAnswer;
    // ACTIVE with READY is right for a bootstrap run. Paired with the logout run it must fail,
    // which shows that the states are judged by the run and not on their own.
    stillActive["state"] = "ACTIVE";
    stillActive["bootstrap_state"] = "READY";
    Json notReady = bootstrapAnswer;
    notReady["bootstrap_state"] = "REQUIRED";
    Json otherSession = bootstrapAnswer;
    otherSession["session_id"] = kRequest;
    Json otherResult = bootstrapAnswer;
    // The run says 300, so 299 fails with the same message that decoding gives for a result that
    // does not fit its run.
    otherResult["sync_result"]["incoming_revision"] = "299";
    Json noResult = bootstrapAnswer;
    noResult.erase("sync_result");
    struct Case {
        // The references avoid copies; they stay valid because the answers and runs are locals
        // declared before the table and outlive it.
        const Json& answer;
        const FullSyncRun& run;
        std::string message;
    };
    const std::vector<Case> cases{
        {stillActive, logout, "Invalid Main transition response"},
        {notReady, bootstrap, "Invalid Main transition response"},
        {otherSession, bootstrap, "Invalid Main transition response"},
        {otherResult, bootstrap, "Full Sync result does not match original proof"},
        {noResult, bootstrap, "Expected object sync_result"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatRefusal([&] { MainSessionTransitionResult("raw", c.answer, c.run); }), c.message)
            << c.answer.dump();
    }
}

}  // namespace
}  // namespace tovera
