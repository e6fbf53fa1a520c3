/*
 * Checks which directive documents the request, receipt and recovery constructors refuse, and with
 * which message. Table tests take a fresh valid fixture, apply one named mutation, construct the
 * record inside formatRefusal and compare the text, with "accepted" meaning no refusal. Since
 * messages are compared exactly, the tables also fix the order of the checks wherever a document
 * has several faults. The remaining assertions read accepted records back through their accessors.
 */
#include "protocol/directives/directive_recovery.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/directives/directive_boundary.h"
#include "protocol/directives/directive_fixtures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

using Mutation = test::NamedMutation;

TEST(DirectiveBoundaryRequest, Rules) {
    // The drain sequence B runs from 0 to 9223372036854775806. One more is still a valid int64 but
    // leaves no B+1 for the application that follows the boundary, and the next value no longer
    // fits int64, so the two rows at the end of the range expect different messages.
    const std::vector<Mutation> cases{
        {"the valid request", [](Json&) {}, "accepted"},
        {"extra key", [](Json& r) { r["session_id"] = test::kSessionId; }, "Receipt fields differ from endpoint schema"},
        {"upper-case run", [](Json& r) { r["full_sync_run_id"] = "92000000-0000-4000-8000-00000000000A"; },
         "Canonical directive full_sync_run_id required"},
        {"hash of 63", [](Json& r) { r["payload_hash"] = std::string(63, 'a'); }, "Invalid supplied SHA-256"},
        {"attempt as text", [](Json& r) { r["expected_retry_count"] = "1"; }, "Invalid Full Sync attempt"},
        {"sequence zero", [](Json& r) { r["drain_through_local_sequence"] = "0"; }, "accepted"},
        {"sequence one below the top",
         [](Json& r) { r["drain_through_local_sequence"] = "9223372036854775806"; }, "accepted"},
        {"sequence at the top", [](Json& r) { r["drain_through_local_sequence"] = "9223372036854775807"; },
         "Boundary must leave room for B+1"},
        {"sequence beyond the top", [](Json& r) { r["drain_through_local_sequence"] = "9223372036854775808"; },
         "Protocol integer out of range"},
        {"sequence with a leading zero", [](Json& r) { r["drain_through_local_sequence"] = "041"; },
         "Expected canonical nonnegative int64 text"},
        {"capture at +15:00", [](Json& r) { r["captured_at"] = "2024-05-01T09:00:00+15:00"; },
         "Directive offset exceeds fourteen hours"},
    };
    for (const Mutation& c : cases) {
        // Built anew for each case, because the mutation edits the document in place and a fault
        // would otherwise carry over into the following rows.
        Json request = test::boundaryRequest();
        c.mutate(request);
        EXPECT_EQ(formatRefusal([&] { DirectiveBoundaryRequest{request}; }), c.expected) << c.fault;
    }
    const DirectiveBoundaryRequest request(test::boundaryRequest());
    // The sequence text "41" is read back as a number, while the capture time keeps its original
    // text, +02:00 offset included, instead of being normalised to UTC.
    EXPECT_EQ(request.sequence().value(), 41);
    EXPECT_EQ(request.capturedAt().text(), "2024-05-01T09:00:00+02:00");
}

TEST(DirectiveDrainAuthorizationRequest, Rules) {
    // 2147483648 is one above the int32 maximum. The LL suffix keeps it an integer in the JSON, so
    // the row tests the range and not the number type.
    const std::vector<Mutation> cases{
        {"the valid request", [](Json&) {}, "accepted"},
        {"missing boundary", [](Json& r) { r.erase("boundary_id"); }, "Receipt fields differ from endpoint schema"},
        {"upper-case boundary", [](Json& r) { r["boundary_id"] = "94000000-0000-4000-8000-00000000000B"; },
         "Canonical directive boundary_id required"},
        {"attempt beyond int32", [](Json& r) { r["expected_retry_count"] = 2147483648LL; },
         "Invalid Full Sync attempt"},
    };
    for (const Mutation& c : cases) {
        Json request = test::drainAuthorizationRequest();
        c.mutate(request);
        EXPECT_EQ(formatRefusal([&] { DirectiveDrainAuthorizationRequest{request}; }), c.expected) << c.fault;
    }
}

// Turns the request into the flat answer a receipt expects: the request's own keys, then the
// scope, session and Full Sync retry that the receipt checks. recorded_at is not part of the
// request, and the unmodified answer is still accepted with it.
Json boundaryAnswer() {
    Json answer = test::boundaryRequest();
    answer["pharmacy_id"] = test::kPharmacyId;
    answer["branch_id"] = test::kBranchId;
    answer["main_terminal_id"] = test::kTerminalId;
    answer["session_id"] = test::kSessionId;
    answer["full_sync_retry_count"] = 3;
    answer["recorded_at"] = "2024-05-01T07:00:01Z";
    return answer;
}

TEST(DirectiveBoundaryReceipt, EchoesTheRequestExactly) {
    const DirectiveBoundaryRequest request(test::boundaryRequest());
    // The echo is compared by value and type, not by meaning: 07:00:00Z is the same instant as
    // 09:00:00+02:00 and is still refused, as is "1" for 1. The Full Sync retry must equal the 3
    // passed to the constructor; 2 merely differs, while 3.0 is refused earlier because it is not
    // an integer.
    const std::vector<Mutation> cases{
        {"the full echo with a further key", [](Json&) {}, "accepted"},
        {"same instant in another offset", [](Json& a) { a["captured_at"] = "2024-05-01T07:00:00Z"; },
         "Original boundary receipt differs"},
        {"attempt as text", [](Json& a) { a["expected_retry_count"] = "1"; }, "Original boundary receipt differs"},
        {"a request value missing", [](Json& a) { a.erase("full_sync_run_id"); }, "Original boundary receipt differs"},
        {"another session", [](Json& a) { a["session_id"] = test::kDirectiveId; }, "Original boundary receipt differs"},
        {"another Full Sync retry", [](Json& a) { a["full_sync_retry_count"] = 2; },
         "Original boundary receipt differs"},
        {"Full Sync retry as a float", [](Json& a) { a["full_sync_retry_count"] = 3.0; }, "Invalid Full Sync attempt"},
        {"another terminal of the branch, another session",
         [](Json& a) {
             // Terminal and session are both wrong, and the scope message wins. This shows the
             // scope is checked before the session.
             a["main_terminal_id"] = test::kSessionId;
             a["session_id"] = test::kDirectiveId;
         },
         "Foreign directive scope"},
    };
    for (const Mutation& c : cases) {
        Json answer = boundaryAnswer();
        c.mutate(answer);
        EXPECT_EQ(formatRefusal([&] {
                      DirectiveBoundaryReceipt(answer.dump(), 3, request, test::directiveScope(), test::kSessionId);
                  }),
                  c.expected)
            << c.fault;
    }
    // An array is well-formed JSON but not an object, so it is refused before any field is looked
    // up.
    EXPECT_EQ(formatRefusal([&] {
                  DirectiveBoundaryReceipt("[]", 3, request, test::directiveScope(), test::kSessionId);
              }),
              "Expected direct Full Sync object");
}

TEST(DirectiveDrainAuthorizationReceipt, ReadsTheRequestKeysOfTheAnswer) {
    const DirectiveDrainAuthorizationRequest request(test::drainAuthorizationRequest());
    // Puts in a key the request does not have, then copies the request's keys from last to first.
    // Acceptance shows that neither the extra key nor the insertion order matters in this answer,
    // although the request itself refuses extra keys.
    Json reordered = Json::object();
    reordered["state"] = "AUTHORIZED";
    const Json sent = test::drainAuthorizationRequest();
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
        reordered[it.key()] = it.value();
    }
    EXPECT_EQ(formatRefusal([&] { DirectiveDrainAuthorizationReceipt(reordered.dump(), request); }), "accepted");

    // A missing key is reported by name, whereas a well-formed but different value, as in the next
    // block, gives the general "differs" message.
    Json missing = sent;
    missing.erase("boundary_id");
    EXPECT_EQ(formatRefusal([&] { DirectiveDrainAuthorizationReceipt(missing.dump(), request); }),
              "Expected string boundary_id");
    Json other = sent;
    other["boundary_id"] = test::kBoundaryId;
    EXPECT_EQ(formatRefusal([&] { DirectiveDrainAuthorizationReceipt(other.dump(), request); }),
              "Original Recall drain authorization response differs");
}

TEST(DirectiveOwnerResult, MatchesTheApplication) {
    // The expected application and directive ids stay fixed, so a case varies only the answer or
    // the expected outcome.
    const auto refusal = [](const Json& answer, const char* outcome) {
        return formatRefusal(
            [&] { DirectiveOwnerResult(answer.dump(), test::kApplicationId, test::kDirectiveId, outcome); });
    };
    EXPECT_EQ(refusal(test::ownerResult(), "APPLIED"), "accepted");
    // The answer itself is valid here. The expected outcome passed by the caller is what gets
    // refused, and before any comparison, or the message would be the "differs" one of the next
    // line.
    EXPECT_EQ(refusal(test::ownerResult(), "SKIPPED"), "Invalid owner result outcome");
    EXPECT_EQ(refusal(test::ownerResult("NO_STOCK_EFFECT"), "APPLIED"), "Owner result identity/outcome differs");
    Json other = test::ownerResult();
    other["directive_id"] = test::kBoundaryId;
    EXPECT_EQ(refusal(other, "APPLIED"), "Owner result identity/outcome differs");
}

// Reduces a recovery to one that is delivered but not yet acted upon. The three changes belong
// together: ACKNOWLEDGED without an application is refused, and so is an application without a
// boundary.
void withoutWork(Json& r) {
    r["delivery"]["state"] = "SENT";
    r.erase("boundary");
    r.erase("application");
}

// Each row edits the valid recovery, so unless the row changes them the delivery is at attempt 1,
// the boundary at sequence 41 and the application at 42. An application has to sit exactly one
// above its boundary: 41 and 43 are both refused. Sequence 0 is out of range for an application,
// though a boundary may have it. The table is a function-local static, built on first use, so the
// returned reference stays valid for the rest of the run.
const std::vector<Mutation>& recoveryCases() {
    static const std::vector<Mutation> cases{
        {"an acknowledged recall", [](Json&) {}, "accepted"},
        {"a sent recall with nothing recorded", withoutWork, "accepted"},
        {"a sent recall with null parts",
         [](Json& r) {
             // Explicit nulls have to behave like absent keys. The previous row covers the same
             // state with the keys removed.
             withoutWork(r);
             r["boundary"] = nullptr;
             r["application"] = nullptr;
             r["drain_authorization"] = nullptr;
         },
         "accepted"},
        {"intent missing", [](Json& r) { r.erase("intent"); }, "Expected object intent"},
        {"delivery of another terminal", [](Json& r) { r["delivery"]["main_terminal_id"] = test::kSessionId; },
         "Foreign directive scope"},
        {"delivery hash as a number", [](Json& r) { r["delivery"]["payload_hash"] = 7; },
         "Expected string payload_hash"},
        {"delivery hash in upper case", [](Json& r) { r["delivery"]["payload_hash"] = std::string(64, 'A'); },
         "Invalid supplied SHA-256"},
        {"delivery state CANCELLED", [](Json& r) { r["delivery"]["state"] = "CANCELLED"; },
         "Invalid directive delivery state"},
        {"intent of another directive", [](Json& r) { r["intent"]["id"] = test::kBoundaryId; },
         "Directive intent/delivery differs"},
        {"intent of another branch", [](Json& r) { r["intent"]["branch_id"] = test::kTerminalId; },
         "Directive intent/delivery differs"},
        {"intent of another payload", [](Json& r) { r["intent"]["payload_hash"] = std::string(64, 'f'); },
         "Directive intent/delivery differs"},
        {"intent by no user", [](Json& r) { r["intent"]["requested_by_user_id"] = nullptr; }, "accepted"},
        {"intent request in upper case",
         [](Json& r) { r["intent"]["request_id"] = "95000000-0000-4000-8000-00000000000C"; },
         "Canonical directive request_id required"},
        {"intent payload a list", [](Json& r) { r["intent"]["payload"] = Json::array(); }, "Expected object payload"},
        {"intent of an unknown kind", [](Json& r) { r["intent"]["kind"] = "TRANSFER"; }, "Unknown directive kind"},
        {"drain authorization of another recall's boundary",
         [](Json& r) { r["drain_authorization"] = test::drainAuthorizationRequest(); }, "accepted"},
        {"drain authorization on an expiry sweep",
         [](Json& r) {
             // The same authorization is accepted under RECALL, so the changed kind alone causes
             // the refusal.
             r["intent"]["kind"] = "EXPIRY_SWEEP";
             r["drain_authorization"] = test::drainAuthorizationRequest();
         },
         "Recovered drain authorization belongs to another Recall or attempt"},
        {"drain authorization for a later attempt",
         [](Json& r) {
             // The authorization is otherwise valid but names attempt 2, while the delivery is at
             // 1.
             r["drain_authorization"] = test::drainAuthorizationRequest();
             r["drain_authorization"]["expected_retry_count"] = 2;
         },
         "Recovered drain authorization belongs to another Recall or attempt"},
        {"drain authorization malformed",
         [](Json& r) {
             // An authorization embedded in a recovery obeys the same exact-field rule as a
             // standalone request, and fails with the same message.
             r["drain_authorization"] = test::drainAuthorizationRequest();
             r["drain_authorization"]["extra"] = 1;
         },
         "Receipt fields differ from endpoint schema"},
        {"drain authorization on its own boundary",
         [](Json& r) {
             r["drain_authorization"] = test::drainAuthorizationRequest();
             r["drain_authorization"]["boundary_id"] = test::kBoundaryId;
         },
         "Shared drain must reference another Recall boundary"},
        {"boundary without a session", [](Json& r) { r["boundary"].erase("session_id"); },
         "Expected string session_id"},
        {"boundary request at the top sequence",
         [](Json& r) { r["boundary"]["request"]["drain_through_local_sequence"] = "9223372036854775807"; },
         "Boundary must leave room for B+1"},
        {"boundary taken for a later attempt",
         [](Json& r) { r["boundary"]["request"]["expected_retry_count"] = 2; },
         "Recovered boundary belongs to another intent/attempt"},
        {"boundary taken for an earlier attempt",
         [](Json& r) {
             // A boundary may be older than the current delivery attempt: 2 against 3 is accepted,
             // while 2 against 1 in the previous row is not. The application has to move to 2 as
             // well, since its attempt must equal the boundary's.
             r["delivery"]["retry_count"] = 3;
             r["boundary"]["request"]["expected_retry_count"] = 2;
             r["application"]["payload"]["expected_retry_count"] = 2;
         },
         "accepted"},
        {"boundary of another directive", [](Json& r) { r["boundary"]["request"]["directive_id"] = test::kBoundaryId; },
         "Recovered boundary belongs to another intent/attempt"},
        {"application without a boundary", [](Json& r) { r.erase("boundary"); }, "Application lacks original boundary"},
        {"application payload refused", [](Json& r) { r["application"]["payload"]["effects"] = Json::array(); },
         "Directive outcome/effects mismatch"},
        {"application hash missing", [](Json& r) { r["application"].erase("application_hash"); },
         "Expected string application_hash"},
        {"application after another boundary",
         [](Json& r) { r["application"]["payload"]["boundary_id"] = "97000000-0000-4000-8000-000000000001"; },
         "Recovered application identity/boundary differs"},
        {"application outcome missing", [](Json& r) { r["application"].erase("outcome"); },
         "Recovered application identity/boundary differs"},
        {"application at the boundary's own sequence", [](Json& r) { r["application"]["local_sequence"] = "41"; },
         "Recovered application identity/boundary differs"},
        {"application two above the boundary", [](Json& r) { r["application"]["local_sequence"] = "43"; },
         "Recovered application identity/boundary differs"},
        {"application at sequence zero", [](Json& r) { r["application"]["local_sequence"] = "0"; },
         "Protocol integer out of range"},
        {"result of another application",
         [](Json& r) { r["application"]["result"]["application_id"] = "a1000000-0000-4000-8000-000000000008"; },
         "Owner result identity/outcome differs"},
        {"acknowledged without application", [](Json& r) { r.erase("application"); },
         "Directive ACK has no owner application"},
        {"delivery attempt as a float", [](Json& r) { r["delivery"]["retry_count"] = 1.0; },
         "Invalid Full Sync attempt"},
        {"application attempt other than the boundary's",
         [](Json& r) {
             // Raising the delivery to 3 keeps the application's attempt from running ahead of it.
             // What remains is 3 in the application against 1 in the boundary, so equality between
             // those two is what is tested.
             r["delivery"]["retry_count"] = 3;
             r["application"]["payload"]["expected_retry_count"] = 3;
         },
         "Recovered application identity/boundary differs"},
        {"application outcome other than the payload's", [](Json& r) { r["application"]["outcome"] = "NO_STOCK_EFFECT"; },
         "Recovered application identity/boundary differs"},
        {"result not an object", [](Json& r) { r["application"]["result"] = "APPLIED"; }, "Expected object result"},
        // Several faults: the earlier step names the failure.
        {"unknown state and another intent",
         [](Json& r) {
             // The delivery is checked on its own before the intent is compared with it.
             r["delivery"]["state"] = "DONE";
             r["intent"]["id"] = test::kBoundaryId;
         },
         "Invalid directive delivery state"},
        {"another intent and an upper-case request",
         [](Json& r) {
             // The intent must match the delivery before the form of its request_id is looked at.
             r["intent"]["payload_hash"] = std::string(64, 'f');
             r["intent"]["request_id"] = "95000000-0000-4000-8000-00000000000C";
         },
         "Directive intent/delivery differs"},
        {"unknown kind and a foreign drain authorization",
         [](Json& r) {
             // The kind is settled before the drain authorization, whose own check depends on it.
             r["intent"]["kind"] = "TRANSFER";
             r["drain_authorization"] = test::drainAuthorizationRequest();
             r["drain_authorization"]["directive_id"] = test::kBoundaryId;
         },
         "Unknown directive kind"},
        {"own-boundary drain and a boundary of another directive",
         [](Json& r) {
             // The drain authorization is judged before the boundary's directive and attempt. Its
             // comparison with the boundary id therefore comes first, even when that boundary
             // belongs to another directive.
             r["drain_authorization"] = test::drainAuthorizationRequest();
             r["drain_authorization"]["boundary_id"] = test::kBoundaryId;
             r["boundary"]["request"]["directive_id"] = test::kBoundaryId;
         },
         "Shared drain must reference another Recall boundary"},
        {"no boundary and a refused payload",
         [](Json& r) {
             // The boundary's presence is tested before the application payload is parsed.
             r.erase("boundary");
             r["application"]["payload"]["effects"] = Json::array();
         },
         "Application lacks original boundary"},
        {"refused payload and no hash",
         [](Json& r) {
             // The payload is parsed before the application's hash is read, so its message hides
             // the missing hash.
             r["application"]["payload"]["effects"] = Json::array();
             r["application"].erase("application_hash");
         },
         "Directive outcome/effects mismatch"},
        {"upper-case application id and another boundary",
         [](Json& r) {
             // The form of the application id is checked before identity and boundary are
             // compared. In the comparison's own rows the id is canonical, so they reach the later
             // message.
             r["application"]["id"] = "A1000000-0000-4000-8000-000000000007";
             r["application"]["payload"]["boundary_id"] = "97000000-0000-4000-8000-000000000001";
         },
         "Canonical directive id required"},
        {"wrong sequence and another application's result",
         [](Json& r) {
             // The sequence belongs to the identity and boundary comparison, which finishes before
             // the owner result is examined.
             r["application"]["local_sequence"] = "43";
             r["application"]["result"]["application_id"] = "a1000000-0000-4000-8000-000000000008";
         },
         "Recovered application identity/boundary differs"},
    };
    return cases;
}

TEST(RetailDirectiveRecovery, ChecksEveryPartAgainstTheDirective) {
    // The multi-fault rows together fix the order: delivery, intent, kind, drain authorization,
    // boundary, application, owner result. Moving a check across one of these steps changes the
    // reported message even if the same documents are still refused.
    for (const Mutation& c : recoveryCases()) {
        Json answer = test::recovery();
        c.mutate(answer);
        EXPECT_EQ(formatRefusal([&] { RetailDirectiveRecovery(answer.dump(), test::directiveScope()); }), c.expected)
            << c.fault;
    }
}

TEST(RetailDirectiveRecovery, ExposesWhatWasRecorded) {
    Json answer = test::recovery();
    // The fixture has no drain authorization, so one is added to let all the optional parts be
    // read from one record.
    answer["drain_authorization"] = test::drainAuthorizationRequest();
    const RetailDirectiveRecovery recovery(answer.dump(), test::directiveScope());
    EXPECT_EQ(recovery.id(), test::kDirectiveId);
    EXPECT_EQ(recovery.hash(), test::kPayloadHash);
    EXPECT_EQ(recovery.state(), "ACKNOWLEDGED");
    EXPECT_EQ(recovery.kind(), "RECALL");
    EXPECT_EQ(recovery.attempt(), 1);
    // ASSERT ends the test here when the boundary is absent; EXPECT would carry on and dereference
    // an empty value below. The same holds for the drain authorization.
    ASSERT_TRUE(recovery.boundary());
    EXPECT_EQ(recovery.boundary()->sessionId(), test::kSessionId);
    EXPECT_EQ(recovery.boundary()->request().sequence().value(), 41);
    ASSERT_TRUE(recovery.drainAuthorization());
    EXPECT_EQ(recovery.drainAuthorization()->boundaryId(), "94000000-0000-4000-8000-000000000001");
    EXPECT_EQ(recovery.intent()["kind"], "RECALL");
    // The application comes back equal to the JSON that was sent, nested payload and result
    // included.
    EXPECT_EQ(recovery.application(), answer["application"]);

    // A recall that was only sent is a valid recovery, so callers have to test the optional parts
    // before using them.
    Json sent = test::recovery();
    withoutWork(sent);
    const RetailDirectiveRecovery bare(sent.dump(), test::directiveScope());
    EXPECT_FALSE(bare.boundary());
    EXPECT_FALSE(bare.drainAuthorization());
    EXPECT_FALSE(bare.application());
}

}  // namespace
}  // namespace tovera
