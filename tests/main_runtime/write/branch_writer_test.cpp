/*
 * Checks how a branch command is admitted, numbered, stored and answered again. A test builds an
 * intent, sends it with a body through commit and then reads the tables by SQL to see what stayed.
 * A request already stored for its actor is answered from the stored result, whatever gates stand
 * by then; a new one has to pass the gates and gets the next sequence. Gates, sync runs and the
 * last sequence are set by direct SQL, so they must be in place before the commit they are to
 * affect. The directive tests add a running full sync with one reserved sequence to the same base.
 */
#include "main_runtime/write/branch_writer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <optional>
#include <string>
#include <vector>

#include "main_runtime/write/shift_close_gate.h"
#include "main_runtime/write/write_failures.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/sha256.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

using test::commandIntent;
using test::evidenceBody;
using test::runTask;
using test::testUuid;

// Counts the committed signal beside the rows. A new command and a retry both return a result, but
// only the new command raises committedEvents_.
class BranchWriterTest : public test::WritePathTest {
protected:
    void SetUp() override {
        WritePathTest::SetUp();
        // Connected without a context object, so the lambda runs directly in the thread that
        // emits. The thread check therefore proves that storage emits the signal on the
        // application's own thread.
        QObject::connect(storage_.get(), &MainStorage::committed, [this] {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            ++committedEvents_;
        });
    }

    // Adds up the rows a commit writes in three tables. Documents are limited to EVIDENCE so that
    // a slot document inserted by a test does not change the sum.
    std::int64_t writtenRows() {
        return count("SELECT (SELECT count(*) FROM local_outbox)+(SELECT count(*) FROM local_requests)"
                     "+(SELECT count(*) FROM local_documents WHERE kind='EVIDENCE')");
    }

    // The RECONCILING run that holds the FULL_SYNC gate, at attempt 2 and stage APPLYING.

    int committedEvents_ = 0;
};

TEST_F(BranchWriterTest, CommitsEnvelopeResultAndSequenceAndAnswersARetryFromTheStoredResult) {
    const MainCommitIntent intent = commandIntent("ORDER_STATE", "2", 1);
    const StoredLocalResult first = commit(intent);
    EXPECT_EQ(first.envelope().localSequence().toWire(), "1");
    EXPECT_EQ(first.envelope().pharmacyId(), scope().pharmacyId());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(first.envelope().payload(), (Json{{"operation", intent.operationId}}));
    EXPECT_EQ(first.resultJson(), R"({"sequence":"1"})");
    EXPECT_EQ(first.intentHash(), intent.hash());
    EXPECT_EQ(scalar("SELECT last_sequence FROM main_metadata"), "1");
    EXPECT_EQ(scalar("SELECT cloud_state FROM local_outbox"), "PENDING");
    EXPECT_EQ(committedEvents_, 1);
    const std::int64_t rows = writtenRows();
    // One outbox row, one request row and three evidence documents.
    EXPECT_EQ(rows, 5);

    // Gates, a shift close and a slot that refuse new commands do not hold up the answer.
    exec("INSERT INTO local_business_gates VALUES('DAY','x')");
    exec("INSERT INTO local_runtime_state VALUES('CLOSE_SHIFT_REQUIRED','{}')");
    exec("INSERT INTO local_documents VALUES('MAIN_DIRECTIVE_SEQUENCE_SLOT','" + scope().terminalId() + "','{}')");
    // If the writer ran this body, its StateError would come out of commit and fail the test, so a
    // normal return proves that the stored answer was used.
    const StoredLocalResult retry = commit(intent, [](const MainTransaction&) -> CommitProjection {
        throw StateError("the body of a retry never runs");
    });
    EXPECT_EQ(retry.resultJson(), first.resultJson());
    // Compared as bytes, so an envelope that was built again with the same fields but another
    // layout would fail.
    EXPECT_EQ(retry.envelope().wireBytes(), first.envelope().wireBytes());
    EXPECT_EQ(writtenRows(), rows);
    EXPECT_EQ(committedEvents_, 1);
}

TEST_F(BranchWriterTest, AResultTextTheBodyWroteIsStoredAndAnsweredAsItIs) {
    const MainCommitIntent intent = commandIntent("ORDER_STATE", "2", 1);
    const std::string text = R"({"z":"1","a":["x"]})";
    const StoredLocalResult first = commit(intent, [&text](const MainTransaction&) {
        // result and resultText disagree here, which shows that the text wins and that result is
        // left unread when both are given.
        return CommitProjection{.application = Json{{"a", "1"}}, .result = Json{{"not", "read"}}, .resultText = text};
    });
    EXPECT_EQ(first.resultJson(), text);
    EXPECT_EQ(scalar("SELECT result_json FROM local_requests"), text);
    EXPECT_EQ(first.envelope().payload(), (Json{{"a", "1"}}));
    // This commit brings a different body, yet the answer is still the text stored by the first
    // one.
    EXPECT_EQ(commit(intent).resultJson(), text);
}

TEST_F(BranchWriterTest, TheApplicationsTextWithinTheResultTextIsTheEnvelopesPayloadAsItIs) {
    const MainCommitIntent intent = commandIntent("ORDER_STATE", "2", 1);
    // Bytes other than what writing the application would give show that they are carried, not written again.
    const std::string payload = R"({"b":"2","a":"1"})";
    // The text before the payload is 26 characters long and the payload 17, so the part handed
    // over below is offset 26, length 17.
    const std::string text = R"({"kind":"K","application":)" + payload + R"(,"after":[]})";
    const StoredLocalResult first = commit(intent, [&](const MainTransaction&) {
        // application lacks the member "b" that the payload text has, so an envelope written from
        // application could not pass the checks below.
        return CommitProjection{.application = Json{{"a", "1"}},
                                .result = {},
                                .resultText = text,
                                .applicationInResult = CommitProjection::TextPart{
                                    .offset = text.find(payload), .length = payload.size()}};
    });
    EXPECT_EQ(first.resultJson(), text);
    const std::string bytes = first.envelope().wireBytes();
    // The payload is the last member of the envelope, so the bytes end with it and one closing
    // brace.
    EXPECT_TRUE(bytes.ends_with(R"(,"payload":)" + payload + "}")) << bytes;
    // The hash covers the carried text, not a fresh writing of application.
    EXPECT_EQ(first.envelope().payloadHash(), sha256Hex(payload));
    EXPECT_EQ(scalar("SELECT CAST(envelope AS TEXT) FROM local_outbox"), bytes);
}

TEST_F(BranchWriterTest, AReusedRequestIdWithAnotherIntentIsAConflictAndAnotherActorIsANewCommand) {
    MainCommitIntent intent = commandIntent("ORDER_PAYMENT", "2", 1);
    intent.intent = Json{{"a", 1}, {"b", "x"}};
    commit(intent);

    // The same members given in another order make the same intent, so this is a retry and answers
    // with sequence 1 again.
    MainCommitIntent reordered = intent;
    reordered.intent = Json{{"b", "x"}, {"a", 1}};
    EXPECT_EQ(commit(reordered).envelope().localSequence().toWire(), "1");

    // Four copies that each change one thing: the intent's content, the operation id, the
    // operation type and the operation version. Each change has to cause the conflict by itself.
    std::vector<MainCommitIntent> conflicting(4, intent);
    conflicting[0].intent["a"] = 2;
    conflicting[1].operationId = testUuid(5);
    conflicting[2].operation = SupportedOperation::parse("ORDER_APPROVAL", "2");
    conflicting[3].operation = SupportedOperation::parse("ORDER_PAYMENT", "3");
    for (const MainCommitIntent& other : conflicting) {
        EXPECT_THROW(commit(other), RequestIntentConflict) << other.operation.operationType();
    }

    // The request id stays the same. A stored request is found by actor key and request id
    // together, so another actor makes a new command, and it gets sequence 2 because the four
    // conflicts used up no number.
    MainCommitIntent otherActor = intent;
    otherActor.actorKey = "MAIN_ORDER/another";
    otherActor.operationId = testUuid(6);
    EXPECT_EQ(commit(otherActor).envelope().localSequence().toWire(), "2");
}

TEST_F(BranchWriterTest, RefusesMalformedIntentsBeforeQueueing) {
    MainCommitIntent badRequest = commandIntent("ORDER_STATE", "2", 1);
    badRequest.requestId = "not-a-uuid";
    MainCommitIntent badOperation = commandIntent("ORDER_STATE", "2", 1);
    badOperation.operationId = "";
    MainCommitIntent noActor = commandIntent("ORDER_STATE", "2", 1, "");
    runTask(storage_->close());  // nothing may reach the queue
    // Each entry spoils one field of a valid intent. Both id checks give the same message, while a
    // missing actor has its own.
    for (const auto& [intent, message] : std::vector<std::pair<MainCommitIntent, std::string>>{
             {badRequest, "Expected UUID id"},
             {badOperation, "Expected UUID id"},
             {noActor, "Authenticated actor key required"}}) {
        try {
            commit(intent);
            ADD_FAILURE() << message;
        } catch (const FormatException& failure) {
            EXPECT_EQ(failure.message(), message);
        }
    }
    storage_.reset();
}

TEST_F(BranchWriterTest, AShiftCloseHoldsExactlyTheCounterTypes) {
    exec("INSERT INTO local_runtime_state VALUES('CLOSE_SHIFT_REQUIRED','{}')");
    struct Case {
        const char* type;
        const char* version;
        bool refused;
    };
    // The first ten types are refused while the shift close is pending. The last two must still go
    // through.
    const std::vector<Case> cases{
        {"ORDER_STATE", "2", true},       {"ORDER_APPROVAL", "2", true},  {"ORDER_PAYMENT", "2", true},
        {"ORDER_CLOSURE", "2", true},     {"SALE_RETURN", "2", true},     {"PURCHASE_RECEIPT", "4", true},
        {"TRANSFER_RECEIPT", "3", true},  {"SUPPLIER_RETURN", "1", true}, {"CUSTOMER_PAYMENT", "1", true},
        {"CALL_CENTER_ORDER_REJECTION", "1", true},
        {"SHIFT_COUNT", "2", false},      {"MAIN_COMMAND_APPLICATION", "1", false},
    };
    int request = 0;
    for (const Case& c : cases) {
        // Each case needs its own request number. With a shared one, a case after the first stored
        // command would end in a RequestIntentConflict and say nothing about the shift close.
        const MainCommitIntent intent = commandIntent(c.type, c.version, ++request);
        if (c.refused) {
            EXPECT_THROW(commit(intent), ShiftCloseRequired) << c.type;
        } else {
            EXPECT_NO_THROW(commit(intent)) << c.type;
        }
    }
    // The two admitted types wrote one envelope each, and the ten refusals left none behind.
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 2);
}

TEST_F(BranchWriterTest, TheLeaseVerifierDecidesOnlyWhileLeaseIsTheOnlyGate) {
    std::vector<std::string> verified;
    // A verifier admits by returning and refuses by throwing. This one notes the owner it was
    // asked about and admits.
    LeaseCheck verifier = [&verified](StorageTransaction&, const std::string& owner) { verified.push_back(owner); };
    commit(commandIntent("ORDER_STATE", "2", 1), evidenceBody(), verifier);
    EXPECT_TRUE(verified.empty()) << "no gate, no check";

    exec("INSERT INTO local_business_gates VALUES('LEASE','session-a')");
    // The verifier receives the owner column of the LEASE gate, here session-a.
    commit(commandIntent("SHIFT_COUNT", "2", 2), evidenceBody(), verifier);
    EXPECT_EQ(verified, std::vector<std::string>{"session-a"});

    LeaseCheck refusing = [](StorageTransaction&, const std::string&) { throw StateError("Foreign Main lease"); };
    // The verifier's own exception reaches the caller instead of being turned into
    // BranchBusinessBlocked.
    EXPECT_THROW(commit(commandIntent("ORDER_STATE", "2", 3), evidenceBody(), refusing), StateError);
    // Without a verifier a counter command takes the technical path.
    EXPECT_THROW(commit(commandIntent("ORDER_STATE", "2", 4)), BranchBusinessBlocked);

    // A Main command without a permit goes to the command lease check, never to the lease verifier.
    std::vector<std::string> commandChecks;
    // The third argument is the check for commands. The lease verifier is passed as well, so a
    // wrong call to it would show in the count of verified at the end.
    BranchWriter wasteWriter(*storage_, verifier, [&commandChecks](StorageTransaction&, const std::string& owner) {
        commandChecks.push_back(owner);
    });
    runTask(wasteWriter.commit(commandIntent("MAIN_COMMAND_APPLICATION", "1", 6, "MAIN_WASTE_COMMAND"),
                               evidenceBody()));
    EXPECT_EQ(commandChecks, std::vector<std::string>{"session-a"});

    // With DAY beside LEASE the lease is no longer the only gate, so the command is blocked before
    // the verifier is asked and verified stays at one entry.
    exec("INSERT INTO local_business_gates VALUES('DAY','control')");
    EXPECT_THROW(commit(commandIntent("ORDER_STATE", "2", 5), evidenceBody(), verifier), BranchBusinessBlocked);
    EXPECT_EQ(verified.size(), 1u);
    // Requests 1, 2 and 6 were stored. The refused requests 3, 4 and 5 took no sequence, so the
    // last one is 3.
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 3);
    EXPECT_EQ(scalar("SELECT last_sequence FROM main_metadata"), "3");
}

TEST_F(BranchWriterTest, ATechnicalCommandNeedsThePermitOfTheApplyingRun) {
    exec("INSERT INTO local_business_gates VALUES('LEASE','" + testUuid(901) + "')");
    runningFullSync(testUuid(900), testUuid(901));
    // The permit names the run, the session that owns the LEASE gate and the attempt. All three
    // have to agree with the stored run.
    const FullSyncTechnicalPermit permit{testUuid(900), testUuid(901), 2};
    struct Case {
        const char* name;
        std::optional<FullSyncTechnicalPermit> permit;
        const char* type;
        bool admitted;
    };
    // Each refused case differs from the matching one in a single point, so the last row shows
    // that the rest of the setup is not what refuses them.
    const std::vector<Case> cases{
        {"no permit", std::nullopt, "MAIN_COMMAND_APPLICATION", false},
        {"counter type", permit, "ORDER_STATE", false},
        {"other attempt", FullSyncTechnicalPermit{testUuid(900), testUuid(901), 1}, "MAIN_COMMAND_APPLICATION", false},
        {"other session", FullSyncTechnicalPermit{testUuid(900), testUuid(902), 2}, "MAIN_COMMAND_APPLICATION", false},
        {"other run", FullSyncTechnicalPermit{testUuid(903), testUuid(901), 2}, "MAIN_COMMAND_APPLICATION", false},
        {"matching", permit, "MAIN_COMMAND_APPLICATION", true},
    };
    int request = 0;
    for (const Case& c : cases) {
        // The version follows the type, 2 for ORDER_STATE and 1 for MAIN_COMMAND_APPLICATION, the
        // same pairs that other tests here commit with success.
        const MainCommitIntent intent =
            commandIntent(c.type, std::string(c.type) == "ORDER_STATE" ? "2" : "1", ++request);
        if (c.admitted) {
            // The empty lease check leaves the decision to the permit.
            EXPECT_NO_THROW(commit(intent, evidenceBody(), {}, c.permit)) << c.name;
        } else {
            EXPECT_THROW(commit(intent, evidenceBody(), {}, c.permit), BranchBusinessBlocked) << c.name;
        }
    }
    // The permit is unchanged and was accepted a moment ago. Only the stage has left APPLYING, so
    // the writer has to look at the stored run for each commit.
    exec("UPDATE local_full_sync_runs SET stage='SECOND_DRAIN'");
    EXPECT_THROW(commit(commandIntent("MAIN_COMMAND_APPLICATION", "1", 10), evidenceBody(), {}, permit),
                 BranchBusinessBlocked);
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 1);
}

TEST_F(BranchWriterTest, SequencesAreGapFreeAcrossFailuresAndNeedAnEstablishedBoundary) {
    BranchWriter writer(*storage_);
    // Both tasks are created before either is awaited, so the failure of the first must not
    // disturb the second.
    auto first = writer.commit(commandIntent("ORDER_STATE", "2", 1), [](const MainTransaction& transaction) {
        // Written before the throw, so the later count of 0 proves that the failed body's writes
        // were rolled back.
        transaction.putDocument("EVIDENCE", "left-behind?", "{}");
        throw StateError("body failed");
        // Not reached, but it gives the lambda its return type. A body that only throws would be
        // deduced as void.
        return CommitProjection{};
    });
    auto second = writer.commit(commandIntent("ORDER_STATE", "2", 2), evidenceBody());
    EXPECT_THROW(runTask(std::move(first)), StateError);
    // The failed command gave its number back: the second one gets 1, not 2.
    EXPECT_EQ(runTask(std::move(second)).envelope().localSequence().toWire(), "1");
    EXPECT_EQ(count("SELECT count(*) FROM local_documents WHERE id='left-behind?'"), 0);
    EXPECT_EQ(committedEvents_, 1);

    // One below the largest int64. The next command takes 9223372036854775807 and the one after it
    // is refused instead of wrapping to a negative number.
    exec("UPDATE main_metadata SET last_sequence='9223372036854775806'");
    EXPECT_EQ(commit(commandIntent("ORDER_STATE", "2", 3)).envelope().localSequence().toWire(),
              "9223372036854775807");
    try {
        commit(commandIntent("ORDER_STATE", "2", 4));
        ADD_FAILURE() << "the sequence ran past int64";
    } catch (const FormatException& failure) {
        EXPECT_EQ(failure.message(), "Protocol integer out of range");
    }

    // NULL means that no boundary was ever established. The writer refuses instead of starting to
    // count from 1.
    exec("UPDATE main_metadata SET last_sequence=NULL");
    EXPECT_THROW(commit(commandIntent("ORDER_STATE", "2", 5)), MissingEstablishedBoundary);
}

TEST_F(BranchWriterTest, ACapabilityKeptByTheBodyIsRefusedAfterwards) {
    std::optional<MainTransaction> kept;
    commit(commandIntent("ORDER_STATE", "2", 1), [&kept](const MainTransaction& transaction) {
        // Copies the capability, since the body only receives a reference. The copy outlives the
        // commit but must expire with the transaction it came from.
        kept.emplace(transaction);
        return CommitProjection{Json::object(), Json::object()};
    });
    try {
        kept->putDocument("EVIDENCE", "late", "{}");
        ADD_FAILURE() << "the kept capability still wrote";
    } catch (const StateError& failure) {
        EXPECT_EQ(failure.message(), "Transaction capability expired");
    }
}

// Sets up a running full sync in which sequences are drained through 41 and the next one, 42, is
// reserved for one directive. The permit matches the run in each test, so a refusal here comes
// from the slot or the sequence.
class DirectiveSlotTest : public BranchWriterTest {
protected:
    void SetUp() override {
        BranchWriterTest::SetUp();
        exec("INSERT INTO local_business_gates VALUES('LEASE','" + testUuid(901) + "')");
        runningFullSync(testUuid(900), testUuid(901));
        const Json slot{{"directive_id", testUuid(1)},
                        {"boundary_id", "boundary"},
                        {"drain_through_local_sequence", "41"},
                        {"full_sync_run_id", testUuid(900)},
                        {"session_id", testUuid(901)}};
        // The slot is filed under the terminal's id and repeats the run and session of the permit.
        exec("INSERT INTO local_documents VALUES('MAIN_DIRECTIVE_SEQUENCE_SLOT','" + scope().terminalId() + "','" +
             WireJson::javascript(slot) + "')");
        // Has to equal the slot's drain_through_local_sequence. Any other value means that the
        // reserved number is no longer the next one.
        exec("UPDATE main_metadata SET last_sequence='41'");
    }

    // The request number decides which directive is applied. Request 1 belongs to the slot's
    // directive_id, testUuid(1), while request 2 is another directive even with the same payload.
    StoredLocalResult apply(int request, Json application) {
        return commit(commandIntent("RETAIL_DIRECTIVE_APPLICATION", "1", request, "MAIN_RETAIL_DIRECTIVE"),
                      [application](const MainTransaction&) { return CommitProjection{application, Json::object()}; },
                      {}, permit_);
    }

    const FullSyncTechnicalPermit permit_{testUuid(900), testUuid(901), 2};
    const Json matching_{{"directive_id", testUuid(1)}, {"boundary_id", "boundary"}};
};

TEST_F(DirectiveSlotTest, ReservesTheNextSequenceForItsOneDirective) {
    // The same type passes with a matching permit when there is no slot, so it is the slot that
    // holds it back.
    EXPECT_THROW(commit(commandIntent("MAIN_COMMAND_APPLICATION", "1", 7), evidenceBody(), {}, permit_),
                 BranchBusinessBlocked);
    EXPECT_THROW(apply(2, matching_), BranchBusinessBlocked) << "another directive";
    try {
        // The right directive with another boundary_id gets past the gates and fails on the
        // comparison with the slot, hence a StateError with its own message.
        apply(1, Json{{"directive_id", testUuid(1)}, {"boundary_id", "other"}});
        ADD_FAILURE();
    } catch (const StateError& failure) {
        EXPECT_EQ(failure.message(), "Directive payload differs from its original sequence slot");
    }
    // The refusals before this one left the sequence at 41, so the directive still gets 42.
    EXPECT_EQ(apply(1, matching_).envelope().localSequence().toWire(), "42");
}

TEST_F(DirectiveSlotTest, RefusesTheDirectiveOnceTheSequenceMoved) {
    // One past the drained 41. The directive would now get 43 instead of its reserved 42.
    exec("UPDATE main_metadata SET last_sequence='42'");
    try {
        apply(1, matching_);
        ADD_FAILURE();
    } catch (const StateError& failure) {
        EXPECT_EQ(failure.message(), "Original directive sequence slot has moved");
    }
    // Without the slot the directive is blocked like a gated command, although its permit still
    // matches.
    exec("DELETE FROM local_documents WHERE kind='MAIN_DIRECTIVE_SEQUENCE_SLOT'");
    EXPECT_THROW(apply(1, matching_), BranchBusinessBlocked) << "a directive needs its slot";
}

}  // namespace
}  // namespace tovera
