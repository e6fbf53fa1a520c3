/*
 * Exercises the journal of stock transfer actions: creating, approving, dispatching, releasing,
 * cancelling and warehouse receipt. perform saves an action, sends it through a lambda that plays
 * the service and settles it by the answer; an action left in doubt is settled later from a
 * read-back of the transfer or by resending its retained text. The helpers at the top build
 * request and answer texts that agree with one another, so a test changes one detail to provoke a
 * refusal. The fixture reads and rewrites the stored document directly to check its exact content
 * and to plant damaged ones.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "features/journals/intent_store.h"
#include "features/journals/journal_scope.h"
#include "features/journals/transfer_intents.h"
#include "journal_fixture.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/sha256.h"
#include "protocol/core/wire_json.h"
#include "protocol/transfers/stock_transfer_release.h"
#include "support/memory_secure_store.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

using namespace journals;

const std::string kTransfer = "44444444-4444-4444-8444-444444444401";
const std::string kCreated = "44444444-4444-4444-8444-444444444402";
const std::string kAllocation = "55555555-5555-4555-8555-555555555501";
const std::string kOtherAllocation = "55555555-5555-4555-8555-555555555502";
const std::string kUnit = "55555555-5555-4555-8555-555555555503";
const std::string kProduct = "55555555-5555-4555-8555-555555555504";

std::string actionId(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "66666666-6666-4666-8666-%012d", n);
    return text;
}

std::string creation(const std::string& number = "TR-1", const std::string& requester = kUser) {
    return WireJson::javascript(Json{{"pharmacy_id", kPharmacy},
                                     {"source_branch_id", kBranch},
                                     {"destination_branch_id", kOtherBranch},
                                     {"request_number", number},
                                     {"requested_by_user_id", requester},
                                     {"lines", Json::array({{{"product_ref", {{"kind", "CENTRAL"}, {"id", kProduct}}},
                                                             {"packaging_unit_id", kUnit},
                                                             {"requested_quantity", "2.000000"},
                                                             {"requested_base_quantity", "24.000000"}}})}});
}

// Repeats the pharmacy, branches, number and requester of creation(), as the journal compares the
// answer with the request by field: an answer without pharmacy_id fails at that name.
std::string created(const std::string& number = "TR-1") {
    return WireJson::javascript(Json{{"id", kCreated},
                                     {"pharmacy_id", kPharmacy},
                                     {"source_branch_id", kBranch},
                                     {"destination_branch_id", kOtherBranch},
                                     {"request_number", number},
                                     {"requested_by_user_id", kUser},
                                     {"status", "DRAFT"}});
}

std::string row(const std::string& status, const std::string& pharmacy = kPharmacy) {
    return WireJson::javascript(Json{{"id", kTransfer}, {"pharmacy_id", pharmacy}, {"status", status}});
}

// The action id is part of the text, so release(1, ...) belongs with actionId(1) in perform.
std::string release(int id, const std::string& allocation) {
    return StockTransferReleaseRequest(actionId(id), allocation, "1.000000", "Expired").storedText();
}

std::string receipt(const std::string& number) {
    return WireJson::javascript(Json{{"destination_branch_id", kOtherBranch}, {"receipt_number", number}});
}

std::string receiptAnswer(const std::string& number) {
    return WireJson::javascript(Json{{"id", "77777777-7777-4777-8777-777777777701"},
                                     {"stock_transfer_id", kTransfer},
                                     {"destination_branch_id", kOtherBranch},
                                     {"created_by_user_id", kUser},
                                     {"receipt_number", number},
                                     {"terminal_id", nullptr},
                                     {"status", "CONFIRMED"},
                                     {"request_mode", "FULL_REMAINDER"},
                                     {"received_at", "2025-03-01T10:00:00Z"},
                                     {"confirmed_at", "2025-03-01T10:00:00Z"},
                                     {"lines", Json::array()}});
}

// What a later look at the transfer shows. dispatched_at is a time or null, apart from the status,
// so a test can set the two independently.
StockTransferDetail readback(const std::string& status, bool dispatched) {
    return StockTransferDetail(Json{{"id", kTransfer},
                                    {"pharmacy_id", kPharmacy},
                                    {"source_branch_id", kBranch},
                                    {"destination_branch_id", kOtherBranch},
                                    {"status", status},
                                    {"lines", Json::array()},
                                    {"allocations", Json::array()},
                                    {"dispatched_at", dispatched ? Json("2025-03-01T10:00:00Z") : Json(nullptr)}},
                               kTransfer, kPharmacy);
}

// The reason goes under details and is left out when not given, so both kinds of refusal can be
// recorded. The failure message reads "HTTP 409: Transfer moved" for status 409.
ProblemFailure problemOf(int status, std::optional<std::string> reason = std::nullopt) {
    Json body = {{"detail", "Transfer moved"}};
    if (reason) body["details"] = {{"reason", *reason}};
    return ProblemFailure(ProblemDetails::fromJson(status, body));
}

class HumanTransferIntentsTest : public ::testing::Test {
protected:
    // Performs the action; the service answers `answer`, or fails with `failure` when it is set.
    StoredTransferIntent perform(const std::string& id, const std::string& kind, const std::string& raw,
                                 std::string answer, std::optional<std::string> transfer = kTransfer,
                                 std::optional<ProblemFailure> failure = std::nullopt) {
        // A creation has no transfer yet, so CREATE passes nullopt whatever the caller gave; the
        // other kinds name the transfer they act on.
        return runTask(intents_->perform(
            loginOf(), id, kind, raw,
            [this, answer, failure]() -> QCoro::Task<std::string> {
                ++sends_;
                // Reads the stored document in the middle of perform: the newest action has to be
                // saved by now, and its state is what a crash at this point would leave.
                stateAtSend_ = stored().at("actions").back().at("state").get<std::string>();
                if (failure) throw *failure;
                co_return answer;
            },
            kind == "CREATE" ? std::nullopt : transfer));
    }
    // Gives the message of a refusal, or "accepted". The journal's own refusals and the service's
    // problems both arrive as ToveraFailure; another exception passes through and fails the test.
    std::string performRefusal(const std::string& id, const std::string& kind, const std::string& raw,
                               std::string answer, std::optional<ProblemFailure> failure = std::nullopt) {
        try {
            perform(id, kind, raw, std::move(answer), kTransfer, std::move(failure));
        } catch (const ToveraFailure& refused) {
            return refused.message();
        }
        return "accepted";
    }
    std::vector<StoredTransferIntent> list() { return runTask(intents_->list(loginOf())); }
    // Loads the whole journal again on each call, so the checks made on loading run too. A missing
    // id throws a runtime_error, which the ToveraFailure handlers here do not take for a refusal.
    StoredTransferIntent entry(const std::string& id) {
        for (StoredTransferIntent& held : list()) {
            if (held.id() == id) return held;
        }
        throw std::runtime_error("no entry " + id);
    }
    std::string key() const { return journalKey(journalScope(kOrigin, loginOf())); }
    Json stored() {
        const std::optional<std::string> text = runTask(SecureHumanPaymentIntentStore(*memory_, HumanTransferIntents::kJournal).read(key()));
        return text ? Json::parse(*text) : Json();
    }
    void store(const Json& document) {
        runTask(SecureHumanPaymentIntentStore(*memory_, HumanTransferIntents::kJournal).write(key(), WireJson::javascript(document)));
    }
    std::string recoverCreation(const std::string& id, std::optional<ProblemFailure> failure = std::nullopt) {
        try {
            runTask(intents_->recoverTransferCreation(loginOf(), id, [this, failure](StockTransferRequest request) -> QCoro::Task<std::string> {
                // Noted before the failure, so resent_ holds unanswered resends as well. The
                // answer is that of TR-1, so this helper fits creations with the default number.
                resent_.push_back(request.storedText());
                if (failure) throw *failure;
                co_return created();
            }));
        } catch (const ToveraFailure& refused) {
            return refused.message();
        }
        return "accepted";
    }

    // A new store and journal, as on another computer.
    void reset() {
        // The journal was built on *memory_, so it goes before its store is replaced. sends_,
        // stateAtSend_ and resent_ keep their values; a test that counts after a reset must allow
        // for that.
        intents_.reset();
        memory_ = std::make_unique<MemorySecureStore>();
        intents_ = std::make_unique<HumanTransferIntents>(*memory_, kOrigin);
    }

    std::unique_ptr<MemorySecureStore> memory_ = std::make_unique<MemorySecureStore>();
    std::unique_ptr<HumanTransferIntents> intents_ = std::make_unique<HumanTransferIntents>(*memory_, kOrigin);
    int sends_ = 0;
    std::string stateAtSend_;
    std::vector<std::string> resent_;
};

TEST_F(HumanTransferIntentsTest, AnActionIsWrittenBeforeItIsSentAndConfirmedByItsAnswer) {
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(memory_->size(), 0u);

    const StoredTransferIntent confirmed = perform(actionId(1), "CREATE", creation(), created());
    EXPECT_EQ(stateAtSend_, "UNKNOWN");
    EXPECT_EQ(confirmed.state(), "CONFIRMED");
    EXPECT_EQ(confirmed.rawResponse(), created());
    // The id in the answer is kept in the raw response and not as the transfer the action was
    // aimed at, of which a creation has none.
    EXPECT_EQ(confirmed.transferId(), std::nullopt);
    const Json saved = stored();
    // Compared as text, so the order of the members counts too; a load refuses the same scope in
    // another order.
    EXPECT_EQ(WireJson::javascript(saved.at("scope")),
              WireJson::javascript(Json{{"origin", kOrigin}, {"pharmacy_id", kPharmacy}, {"human_id", kUser}}));
    const Json& held = saved.at("actions").at(0);
    EXPECT_EQ(held.at("request_hash"), sha256Hex(creation()));
    // UNKNOWN is there before the send, the answer is kept next, and CONFIRMED follows its check.
    // Each step is written, so a stop in between can be picked up from the stored text.
    EXPECT_EQ(WireJson::javascript(held.at("outcomes")),
              WireJson::javascript(Json::array({{{"state", "UNKNOWN"}},
                                                {{"state", "RECEIVED_UNVERIFIED"}, {"raw_response", created()}},
                                                {{"state", "CONFIRMED"}}})));

    // The same action again is its confirmed entry; nothing is sent or written.
    const std::string before = WireJson::javascript(stored());
    // "{}" would fail as the answer to a creation, so CONFIRMED must have come from the stored
    // entry.
    EXPECT_EQ(perform(actionId(1), "CREATE", creation(), "{}").state(), "CONFIRMED");
    EXPECT_EQ(sends_, 1);
    EXPECT_EQ(WireJson::javascript(stored()), before);
    // One id cannot carry a second text, and on the next line one text cannot come under a second
    // id, even though the first is already confirmed. Otherwise a new id could create the same
    // transfer twice.
    EXPECT_EQ(performRefusal(actionId(1), "CREATE", creation("TR-2"), created("TR-2")), "Original transfer action cannot change");
    EXPECT_EQ(performRefusal(actionId(2), "CREATE", creation(), created()), "Original transfer action identity must be retained");
}

TEST_F(HumanTransferIntentsTest, MalformedActionsAreRefusedBeforeAnythingIsStored) {
    const struct {
        const char* name;
        std::string id;
        std::string kind;
        std::string raw;
        std::string message;
    } cases[] = {
        {"another requester", actionId(1), "CREATE", creation("TR-1", kOtherUser), "Authenticated transfer requester scope required"},
        {"unknown kind", actionId(1), "RECEIVE", "{}", "Known transfer action required"},
        {"action id", "a-1", "APPROVE", "{}", "Expected UUID id"},
        {"approval body", actionId(1), "APPROVE", R"({"note":1})", "Exact empty transfer action body required"},
        {"dispatch body", actionId(1), "DISPATCH", R"({"a":null})", "Exact empty transfer action body required"},
        {"not an object", actionId(1), "DISPATCH", "[]", "Expected direct Full Sync object"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(performRefusal(c.id, c.kind, c.raw, row("APPROVED")), c.message) << c.name;
    }
    // An approval without a transfer id is refused as well. The null sender shows that this
    // happens before the action would be sent.
    EXPECT_EQ(formatRefusal([&] { runTask(intents_->perform(loginOf(), actionId(1), "APPROVE", "{}", nullptr)); }),
              "Known transfer action required");
    // The requester is checked before the store is asked at all.
    memory_->setReadsFail(true);
    EXPECT_EQ(performRefusal(actionId(1), "CREATE", creation("TR-1", kOtherUser), created()),
              "Authenticated transfer requester scope required");
    EXPECT_EQ(sends_, 0);
    EXPECT_EQ(memory_->size(), 0u);
}

TEST_F(HumanTransferIntentsTest, AnApprovalInDoubtWithholdsTheTransferUntilAReadBackSettlesIt) {
    // 409 means the service decided against the approval. Its detail and reason are kept in the
    // outcome, in the member order shown below.
    EXPECT_EQ(performRefusal(actionId(1), "APPROVE", "{}", "", problemOf(409, "BRANCH_DAY_CLOSED")),
              "HTTP 409: Transfer moved");
    const StoredTransferIntent refused = entry(actionId(1));
    EXPECT_EQ(refused.state(), "REJECTED");
    EXPECT_EQ(WireJson::javascript(refused.toJson().at("outcomes").back()),
              R"({"state":"REJECTED","status":409,"detail":"Transfer moved","reason":"BRANCH_DAY_CLOSED"})");
    EXPECT_EQ(refused.refusal()->reason, "BRANCH_DAY_CLOSED");
    // A refused id is spent, though a new id may try the approval again, as actionId(2) does next.
    EXPECT_EQ(performRefusal(actionId(1), "APPROVE", "{}", row("APPROVED")), "Original transfer action was refused");

    EXPECT_EQ(performRefusal(actionId(2), "APPROVE", "{}", "", problemOf(0)), "HTTP 0: Transfer moved");
    // Nothing is added for a try without an answer: the UNKNOWN written before the send already
    // says what is known.
    EXPECT_EQ(WireJson::javascript(entry(actionId(2)).toJson().at("outcomes")), R"([{"state":"UNKNOWN"}])");
    EXPECT_EQ(performRefusal(actionId(2), "APPROVE", "{}", row("APPROVED")),
              "Transfer action outcome unknown; use documented known-ID readback, never blind repost");
    // The dispatch acts on the same transfer, and what it would meet depends on whether the
    // approval took effect.
    EXPECT_EQ(performRefusal(actionId(3), "DISPATCH", "{}", row("IN_TRANSIT")),
              "Original overlapping transfer action outcome is unresolved; replacement identities cannot repost it");

    // A read-back showing APPROVED proves that the approval took effect, though its answer was
    // lost.
    runTask(intents_->settleFromReadback(loginOf(), readback("APPROVED", false)));
    const StoredTransferIntent settled = entry(actionId(2));
    EXPECT_EQ(settled.state(), "CONFIRMED");
    // source tells this apart from a confirmation by an answer, and there is no raw response to
    // check on later loads.
    EXPECT_EQ(WireJson::javascript(settled.toJson().at("outcomes").back()), R"({"state":"CONFIRMED","source":"READBACK"})");
    EXPECT_EQ(perform(actionId(3), "DISPATCH", "{}", row("IN_TRANSIT")).state(), "CONFIRMED");
    // The confirmed read-back passes the answer check of every later load.
    EXPECT_EQ(list().size(), 3u);
}

TEST_F(HumanTransferIntentsTest, ReadBacksSettleOnlyApprovalsAndDispatchesTheyDecide) {
    // A transfer still in DRAFT was not approved; a CANCELLED one counts as approved. For a
    // dispatch, IN_TRANSIT with a dispatch time confirms it, APPROVED without one rejects it, and
    // PENDING_TERMINAL_APPLY without one decides nothing, so the action stays in doubt.
    const struct {
        const char* kind;
        std::string status;
        bool dispatched;
        std::string state;
    } cases[] = {
        {"APPROVE", "DRAFT", false, "REJECTED"},     {"APPROVE", "CANCELLED", false, "CONFIRMED"},
        {"DISPATCH", "IN_TRANSIT", true, "CONFIRMED"}, {"DISPATCH", "APPROVED", false, "REJECTED"},
        {"DISPATCH", "PENDING_TERMINAL_APPLY", false, "UNKNOWN"},
    };
    int id = 0;
    for (const auto& c : cases) {
        // Each case needs an empty journal, since an action left in doubt blocks others on the
        // same transfer.
        reset();
        ++id;
        EXPECT_EQ(performRefusal(actionId(id), c.kind, "{}", "", problemOf(503)), "HTTP 503: Transfer moved");
        runTask(intents_->settleFromReadback(loginOf(), readback(c.status, c.dispatched)));
        const StoredTransferIntent held = entry(actionId(id));
        EXPECT_EQ(held.state(), c.state) << c.kind << " " << c.status;
        if (c.state == "REJECTED") {
            EXPECT_EQ(held.refusal()->detail, std::nullopt);
            EXPECT_EQ(held.refusal()->reason, std::nullopt);
        }
    }
}

TEST_F(HumanTransferIntentsTest, ReleasesOfOtherAllocationsMayBeUnresolvedTogether) {
    EXPECT_EQ(performRefusal(actionId(1), "RELEASE", release(1, kAllocation), "", problemOf(0)), "HTTP 0: Transfer moved");
    EXPECT_EQ(performRefusal(actionId(2), "RELEASE", release(2, kOtherAllocation), "", problemOf(0)), "HTTP 0: Transfer moved");
    // Same allocation as the first release under a new id: if the first did arrive, this would
    // release the quantity twice.
    EXPECT_EQ(performRefusal(actionId(3), "RELEASE", release(3, kAllocation), ""),
              "Original overlapping transfer action outcome is unresolved; replacement identities cannot repost it");
    // An approval concerns the whole transfer and so overlaps with a release of either allocation.
    EXPECT_EQ(performRefusal(actionId(4), "APPROVE", "{}", row("APPROVED")),
              "Original overlapping transfer action outcome is unresolved; replacement identities cannot repost it");
    EXPECT_EQ(sends_, 2);
}

TEST_F(HumanTransferIntentsTest, AnAnswerThatFailsItsCheckIsKeptAndCheckedAgainWithoutSending) {
    FailureLogCapture log;
    // The pharmacy in the answer is not that of the login, so the check fails although the service
    // did answer. The action may have happened, so it becomes UNKNOWN and keeps the answer.
    EXPECT_EQ(performRefusal(actionId(1), "DISPATCH", "{}", row("IN_TRANSIT", kOtherBranch)), "Foreign transfer action result");
    const StoredTransferIntent held = entry(actionId(1));
    EXPECT_EQ(held.state(), "UNKNOWN");
    EXPECT_EQ(held.rawResponse(), row("IN_TRANSIT", kOtherBranch));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.transfer_intent");
    // This sender would give a correct answer. The old message shows that the kept one was checked
    // again and the sender was not called.
    EXPECT_EQ(performRefusal(actionId(1), "DISPATCH", "{}", row("IN_TRANSIT")), "Foreign transfer action result");
    EXPECT_EQ(sends_, 1);

    const std::string cancel =
        StockTransferCancelRequest(actionId(2), actionId(9), 1, std::string(64, 'a'), "Wrong branch").storedText();
    reset();
    // APPROVED shows no cancellation decision, so the answer cannot confirm the action;
    // PENDING_TERMINAL_APPLY below does.
    EXPECT_EQ(performRefusal(actionId(2), "CANCEL", cancel, row("APPROVED")), "Original cancellation decision required");
    EXPECT_EQ(entry(actionId(2)).state(), "UNKNOWN");
    reset();
    EXPECT_EQ(perform(actionId(2), "CANCEL", cancel, row("PENDING_TERMINAL_APPLY")).state(), "CONFIRMED");
}

TEST_F(HumanTransferIntentsTest, AWarehouseReceiptNumberIsUsedOnceUnlessItWasRefused) {
    EXPECT_EQ(perform(actionId(1), "WAREHOUSE_RECEIVE", receipt("WR-1"), receiptAnswer("WR-1")).state(), "CONFIRMED");
    EXPECT_EQ(performRefusal(actionId(2), "WAREHOUSE_RECEIVE", receipt("WR-1"), receiptAnswer("WR-1")),
              "Original Warehouse receipt identity must be retained; its number cannot create a replacement action");
    // The refusal shows that no receipt was made, so WR-2 is free for the next action, while WR-1
    // stays bound to its confirmed receipt.
    EXPECT_EQ(performRefusal(actionId(3), "WAREHOUSE_RECEIVE", receipt("WR-2"), "", problemOf(422)), "HTTP 422: Transfer moved");
    EXPECT_EQ(perform(actionId(4), "WAREHOUSE_RECEIVE", receipt("WR-2"), receiptAnswer("WR-2")).state(), "CONFIRMED");
}

TEST_F(HumanTransferIntentsTest, AnUncertainCreationIsSettledOnlyByResendingItsRetainedText) {
    EXPECT_EQ(performRefusal(actionId(1), "CREATE", creation(), "", problemOf(0)), "HTTP 0: Transfer moved");
    EXPECT_EQ(performRefusal(actionId(2), "CREATE", creation("TR-2"), created("TR-2")),
              "Original uncertain transfer creation must be recovered before another request");

    // A 409 on a resend does not say what became of the first try; it may even be caused by it.
    // The action therefore stays UNKNOWN and records RECOVERY_FAILED instead of REJECTED.
    EXPECT_EQ(recoverCreation(actionId(1), problemOf(409)), "HTTP 409: Transfer moved");
    const Json failed = entry(actionId(1)).toJson();
    EXPECT_EQ(failed.at("state"), "UNKNOWN");
    EXPECT_EQ(WireJson::javascript(failed.at("outcomes")),
              R"([{"state":"UNKNOWN"},{"state":"RECOVERY_STARTED"},{"state":"RECOVERY_FAILED","error_type":"ProblemDetails"}])");

    EXPECT_EQ(recoverCreation(actionId(1)), "accepted");
    EXPECT_EQ(resent_, (std::vector<std::string>{creation(), creation()}));
    EXPECT_EQ(entry(actionId(1)).state(), "CONFIRMED");
    EXPECT_EQ(recoverCreation(actionId(1)), "accepted");
    EXPECT_EQ(resent_.size(), 2u);
    EXPECT_EQ(recoverCreation(actionId(7)), "Original Warehouse receipt decision required");
    // The closure is a temporary that lasts until the end of the full expression, so its captures
    // hold while runTask drives the coroutine. The action is a creation, which receipt recovery
    // does not take; just UnsupportedError is caught, so another failure would fail the test.
    EXPECT_EQ(runTask([&]() -> QCoro::Task<std::string> {
                  try {
                      QCoro::Task<StoredTransferIntent> recovering = intents_->recoverWarehouseReceipt(
                          loginOf(), actionId(1), [](std::string, WarehouseTransferReceiptRequest) -> QCoro::Task<std::string> { co_return ""; });
                      co_await std::move(recovering);
                  } catch (const UnsupportedError& refused) {
                      co_return refused.message();
                  }
                  co_return "accepted";
              }()),
              "Only original Human Warehouse receipt replay is supported");
}

TEST_F(HumanTransferIntentsTest, AReleaseOrCancellationInDoubtIsSettledOnlyByResendingItsRetainedRequest) {
    const std::string cancel =
        StockTransferCancelRequest(actionId(2), actionId(9), 1, std::string(64, 'a'), "Wrong branch").storedText();
    const std::string released = WireJson::javascript(Json{{"id", actionId(1)},
                                                          {"release_movement_id", actionId(8)},
                                                          {"transfer_allocation_id", kAllocation},
                                                          {"released_quantity", "1.000000"},
                                                          {"reason", "Expired"},
                                                          {"created_by_user_id", kUser}});
    std::vector<std::string> resent;
    // The resend lambdas hold this by reference, so a test step sets or clears it to choose what
    // the next recovery meets.
    std::optional<ProblemFailure> failure = problemOf(0);
    const auto recover = [&](const std::string& id) {
        return runTask([&]() -> QCoro::Task<std::string> {
            try {
                // actionId(1) is the release throughout this test; other ids go to cancellation
                // recovery, among them actionId(3) at the end.
                if (id == actionId(1)) {
                    QCoro::Task<StoredTransferIntent> recovering = intents_->recoverRelease(
                        loginOf(), id, [&](std::string transfer, StockTransferReleaseRequest request) -> QCoro::Task<std::string> {
                            // transfer comes from the journal, since the caller passes the action
                            // id alone. Recording it with the text shows that the resend goes to
                            // the original transfer.
                            resent.push_back(transfer + " " + request.storedText());
                            if (failure) throw *failure;
                            co_return released;
                        });
                    co_await std::move(recovering);
                } else {
                    QCoro::Task<StoredTransferIntent> recovering = intents_->recoverCancellation(
                        loginOf(), id, [&](std::string transfer, StockTransferCancelRequest request) -> QCoro::Task<std::string> {
                            resent.push_back(transfer + " " + request.storedText());
                            if (failure) throw *failure;
                            co_return row("PENDING_TERMINAL_APPLY");
                        });
                    co_await std::move(recovering);
                }
            } catch (const ToveraFailure& refused) {
                co_return refused.message();
            }
            co_return "accepted";
        }());
    };

    for (const auto& [id, kind, raw] : {std::tuple{actionId(1), "RELEASE", release(1, kAllocation)},
                                        std::tuple{actionId(2), "CANCEL", cancel}}) {
        SCOPED_TRACE(kind);
        // Both passes use actionId(3) for the approval, so the journal, the list of resends and
        // the failure are set back first.
        reset();
        resent.clear();
        failure = problemOf(0);
        EXPECT_EQ(performRefusal(id, kind, raw, "", problemOf(0)), "HTTP 0: Transfer moved");
        // The approval is refused before it is stored or sent, which is why actionId(3) can be
        // used for it again at the end of the pass.
        EXPECT_EQ(performRefusal(actionId(3), "APPROVE", "{}", row("APPROVED")),
                  "Original overlapping transfer action outcome is unresolved; replacement identities cannot repost it");
        // A resend that gets no answer leaves the action as unresolved as before.
        EXPECT_EQ(recover(id), "HTTP 0: Transfer moved");
        EXPECT_EQ(entry(id).state(), "UNKNOWN");
        failure.reset();
        EXPECT_EQ(recover(id), "accepted");
        const Json settled = entry(id).toJson();
        EXPECT_EQ(settled.at("state"), "CONFIRMED");
        // Two recoveries: the first starts and fails, the second starts, keeps its answer and
        // confirms. raw_response is itself a JSON text, so it is escaped once more when spliced
        // into the expected string.
        EXPECT_EQ(WireJson::javascript(settled.at("outcomes")),
                  R"([{"state":"UNKNOWN"},{"state":"RECOVERY_STARTED"},{"state":"RECOVERY_FAILED","error_type":"ProblemDetails"},)"
                  R"({"state":"RECOVERY_STARTED"},{"state":"RECEIVED_UNVERIFIED","raw_response":)" +
                      WireJson::javascript(settled.at("raw_response")) + R"(},{"state":"CONFIRMED"}])");
        // Each resend is the very request retained, under its own id; a settled one is not sent again.
        EXPECT_EQ(recover(id), "accepted");
        EXPECT_EQ(resent, (std::vector<std::string>{kTransfer + " " + raw, kTransfer + " " + raw}));
        EXPECT_EQ(perform(actionId(3), "APPROVE", "{}", row("APPROVED")).state(), "CONFIRMED");
    }
    // The journal here is from the cancellation pass, and actionId(3) is its confirmed approval.
    // Being confirmed does not help: the kind is checked first.
    EXPECT_EQ(recover(actionId(3)), "Only original Human Warehouse receipt replay is supported");
}

TEST_F(HumanTransferIntentsTest, AnAnswerKeptWhenItsStepEndedBeforeTheCheckIsCheckedWithoutSending) {
    FailureLogCapture log;
    perform(actionId(1), "APPROVE", "{}", row("APPROVED"));
    perform(actionId(2), "RELEASE", release(2, kAllocation),
            WireJson::javascript(Json{{"id", actionId(2)},
                                      {"release_movement_id", actionId(8)},
                                      {"transfer_allocation_id", kAllocation},
                                      {"released_quantity", "1.000000"},
                                      {"reason", "Expired"},
                                      {"created_by_user_id", kUser}}));
    // As a process killed between keeping each answer and checking it left them.
    const auto unverified = [this](const std::string& answer) {
        Json document = stored();
        // State and history are set back together: of UNKNOWN, RECEIVED_UNVERIFIED and CONFIRMED
        // the last is dropped. With one of them left as it was, the entry would not be what a
        // stopped process leaves.
        for (Json& held : document["actions"]) {
            held["state"] = "RECEIVED_UNVERIFIED";
            held["outcomes"].erase(held["outcomes"].size() - 1);
        }
        if (!answer.empty()) document["actions"][0]["raw_response"] = answer;
        store(document);
    };
    unverified("");
    // The kept answer decides, whatever the transfer shows now.
    runTask(intents_->settleFromReadback(loginOf(), readback("DRAFT", false)));
    // DRAFT alone would reject an approval in doubt. The kept answer says APPROVED and wins, and
    // the outcome has no source because the read-back did not decide it.
    const Json approval = entry(actionId(1)).toJson();
    EXPECT_EQ(approval.at("state"), "CONFIRMED");
    EXPECT_EQ(approval.at("raw_response"), row("APPROVED"));
    EXPECT_EQ(WireJson::javascript(approval.at("outcomes").back()), R"({"state":"CONFIRMED"})");
    // The kept answer passes, so the sender is not called; if it were, sends_ would go past the
    // two first sends and the empty text would fail.
    EXPECT_EQ(runTask(intents_->recoverRelease(loginOf(), actionId(2),
                                               [this](std::string, StockTransferReleaseRequest) -> QCoro::Task<std::string> {
                                                   ++sends_;
                                                   co_return "";
                                               }))
                  .state(),
              "CONFIRMED");
    EXPECT_EQ(sends_, 2);

    // Now the kept answer is of another pharmacy while the read-back says APPROVED. The failed
    // check leaves the approval in doubt, and the favourable read-back does not confirm it.
    unverified(row("APPROVED", kOtherBranch));
    runTask(intents_->settleFromReadback(loginOf(), readback("APPROVED", false)));
    EXPECT_EQ(entry(actionId(1)).state(), "UNKNOWN");
    EXPECT_EQ(entry(actionId(1)).rawResponse(), row("APPROVED", kOtherBranch));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.transfer_intent");
}

TEST_F(HumanTransferIntentsTest, AStoredDocumentThatDiffersIsNeverUsed) {
    perform(actionId(1), "CREATE", creation(), created());
    const Json good = stored();
    // Each case changes one thing in a copy of a good document and then loads it. An entry marked
    // CONFIRMED gets its hash, id and answer checked again, so the saved state alone is not
    // enough.
    const NamedMutation cases[] = {
        {"edited hash", [](Json& d) { d["actions"][0]["raw_request"] = creation("TR-9"); }, "Original transfer action evidence differs"},
        {"other pharmacy", [](Json& d) { d["scope"]["pharmacy_id"] = kBranch; }, "Foreign Human transfer journal"},
        {"scope order",
         [](Json& d) { d["scope"] = Json{{"pharmacy_id", kPharmacy}, {"origin", kOrigin}, {"human_id", kUser}}; },
         "Foreign Human transfer journal"},
        {"version", [](Json& d) { d["version"] = 2; }, "Foreign Human transfer journal"},
        {"state", [](Json& d) { d["actions"][0]["state"] = "SENT"; }, "Original transfer action evidence differs"},
        {"answer of another creator",
         [](Json& d) { d["actions"][0]["raw_response"] = WireJson::javascript(Json{{"id", kCreated}}); },
         "Transfer creation differs at pharmacy_id"},
        {"entry id", [](Json& d) { d["actions"][0]["id"] = "x"; }, "Expected UUID id"},
    };
    for (const auto& c : cases) {
        Json document = good;
        c.mutate(document);
        store(document);
        EXPECT_EQ(formatRefusal([&] { list(); }), c.expected) << c.fault;
    }

    // Stored text no writer of ours makes: an entry is refused as its text form would be read.
    const std::string text = WireJson::javascript(good);
    // A place to insert text within the entry. The quotes inside raw_request are escaped, so this
    // pattern matches the entry's own member and not the request.
    const std::string kind = R"("kind":"CREATE")";
    ASSERT_NE(text.find(kind), std::string::npos);
    const auto edited = [&](const std::string& member) {
        std::string changed = text;
        return changed.replace(changed.find(kind), kind.size(), kind + R"(,"note":)" + member);
    };
    // 2^53 is 9007199254740992, and the largest safe integer of a JavaScript number is one less,
    // so this value is the first refused. For nesting, 512 arrays plus the entry's object make 513
    // levels, one above the limit.
    const struct {
        const char* fault;
        std::string text;
        const char* expected;
    } texts[] = {
        {"a fraction", edited("1.5"), "Unsafe JSON value; protocol decimals and int64 must be strings"},
        {"an integer past 2^53", edited("9007199254740992"), "Unsafe JSON value; protocol decimals and int64 must be strings"},
        {"a negative one past it", edited("-9007199254740992"), "Unsafe JSON value; protocol decimals and int64 must be strings"},
        {"nesting past the limit", edited(std::string(512, '[') + std::string(512, ']')), "Invalid JSON text: nested too deeply"},
        {"an entry that is no object", R"({"version":1,"scope":)" + WireJson::javascript(good.at("scope")) + R"(,"actions":[7]})",
         "Expected direct Full Sync object"},
    };
    for (const auto& c : texts) {
        runTask(SecureHumanPaymentIntentStore(*memory_, HumanTransferIntents::kJournal).write(key(), c.text));
        EXPECT_EQ(formatRefusal([&] { list(); }), c.expected) << c.fault;
    }
    // At the depth limit (the entry's own braces count) and at the largest safe integer it still reads.
    runTask(SecureHumanPaymentIntentStore(*memory_, HumanTransferIntents::kJournal)
                .write(key(), edited(std::string(511, '[') + std::string(511, ']'))));
    // 511 arrays within the entry's object make 512 levels, which is just allowed.
    EXPECT_EQ(formatRefusal([&] { list(); }), "accepted");
    runTask(SecureHumanPaymentIntentStore(*memory_, HumanTransferIntents::kJournal).write(key(), edited("-9007199254740991")));
    EXPECT_EQ(formatRefusal([&] { list(); }), "accepted");
}

}  // namespace
}  // namespace tovera::test
