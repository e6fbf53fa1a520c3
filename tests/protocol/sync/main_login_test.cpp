/*
 * Checks the decoding of a sign-in answer into a token, a terminal and a device session, and the
 * scope key built from three identifiers. Three helpers build a valid answer, and the tests alter
 * one member at a time. Terminal and session are validated on their own first; the login then
 * requires both to name the same terminal, pharmacy and branch. What toJson writes can be read
 * again to the same text.
 */
#include "protocol/sync/main_login.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/core/wire_json.h"
#include "protocol/sync/main_store_scope.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

constexpr const char* kTerminal = "33333333-3333-4333-8333-333333333333";
constexpr const char* kPharmacy = "11111111-1111-4111-8111-111111111111";
// Ends in a letter so that tests can change only its case.
constexpr const char* kBranch = "22222222-2222-4222-8222-22222222222a";

// Terminal members use camel case while session members use underscores, so the same identifier
// has two spellings in one answer. A Main terminal has no main terminal above it, hence the null.
Json terminalObject() {
    return {
        {"id", kTerminal},
        {"pharmacyId", kPharmacy},
        {"branchId", kBranch},
        {"role", "MAIN"},
        {"mainTerminalId", nullptr},
        {"branchLocationType", "RETAIL_BRANCH"},
        {"displayName", "Counter 1"},
    };
}

// created_at uses a space and the short offset +02, a form the reader accepts; the same layout
// with Z is refused below.
Json sessionObject() {
    return {
        {"id", "44444444-4444-4444-8444-444444444444"},
        {"request_id", "55555555-5555-4555-8555-555555555555"},
        {"terminal_id", kTerminal},
        {"pharmacy_id", kPharmacy},
        {"branch_id", kBranch},
        {"device_id", "66666666-6666-4666-8666-666666666666"},
        {"state", "ACTIVE"},
        {"bootstrap_state", "REQUIRED"},
        {"bootstrap_run_id", nullptr},
        {"created_at", "2024-05-01 08:00:00.123+02"},
        {"committed_local_sequence", "0"},
        {"terminal_role", "MAIN"},
    };
}

// The unknown member at the top level must be tolerated on reading and is dropped on writing.
Json loginAnswer() { return {{"token", "secret-token"}, {"terminal", terminalObject()}, {"session", sessionObject()}, {"ignored", 1}}; }

TEST(MainLogin, ReadsTerminalAndSession) {
    const MainLoginResponse login = MainLoginResponse::fromJson(loginAnswer());
    EXPECT_EQ(login.token(), "secret-token");
    EXPECT_EQ(login.terminal().id(), kTerminal);
    EXPECT_EQ(login.terminal().pharmacyId(), kPharmacy);
    EXPECT_EQ(login.terminal().branchId(), kBranch);
    EXPECT_EQ(login.terminal().role(), "MAIN");
    EXPECT_FALSE(login.terminal().mainTerminalId());
    // Members without an accessor in this test stay reachable through the kept object.
    EXPECT_EQ(login.terminal().object().at("displayName"), "Counter 1");

    const MainDeviceSession& session = login.session();
    EXPECT_EQ(session.id(), "44444444-4444-4444-8444-444444444444");
    EXPECT_EQ(session.requestId(), "55555555-5555-4555-8555-555555555555");
    EXPECT_EQ(session.deviceId(), "66666666-6666-4666-8666-666666666666");
    EXPECT_EQ(session.state(), "ACTIVE");
    EXPECT_EQ(session.bootstrapState(), "REQUIRED");
    EXPECT_FALSE(session.isBootstrapReady());
    EXPECT_EQ(session.createdAt().text(), "2024-05-01 08:00:00.123+02");
    // "0" is a real value and must not be read as absent. The assertion stops the test before an
    // empty optional would be dereferenced.
    ASSERT_TRUE(session.committedLocalSequence());
    EXPECT_EQ(session.committedLocalSequence()->value(), 0);
}

TEST(MainLogin, StoredCredentialReadsBackTheSameAnswer) {
    const MainLoginResponse login = MainLoginResponse::fromJson(loginAnswer());
    const Json stored = login.toJson();
    Json expected = loginAnswer();
    // Only the unknown top-level member goes; displayName, inside the terminal, must still be
    // written. Comparing text makes the member order count as well.
    expected.erase("ignored");
    EXPECT_EQ(WireJson::javascript(stored), WireJson::javascript(expected));
    const MainLoginResponse again = MainLoginResponse::fromJson(stored);
    EXPECT_EQ(WireJson::javascript(again.toJson()), WireJson::javascript(stored));
}

TEST(MainLogin, OptionalSessionMembers) {
    Json session = sessionObject();
    // Absent and null, tried further down, mean the same for this member: no committed sequence.
    // The run id may be missing too.
    session.erase("committed_local_sequence");
    session.erase("bootstrap_run_id");
    session["bootstrap_state"] = "READY";
    // A released session still decodes, so a caller has to look at state to tell it from an active
    // one.
    session["state"] = "RELEASED";
    const MainDeviceSession decoded = MainDeviceSession::fromJson(session);
    EXPECT_FALSE(decoded.committedLocalSequence());
    EXPECT_TRUE(decoded.isBootstrapReady());
    session["committed_local_sequence"] = nullptr;
    EXPECT_FALSE(MainDeviceSession::fromJson(session).committedLocalSequence());
}

TEST(MainLogin, RefusesTerminalsThatAreNoRetailMain) {
    // Wrong types and malformed identifiers get a message naming the member. Well-formed values of
    // the wrong kind share one message, as does a Main that names a main terminal, even its own
    // id.
    const struct {
        const char* key;
        Json value;
        const char* message;
    } cases[] = {
        {"id", "x", "Expected UUID id"},
        {"pharmacyId", nullptr, "Expected string pharmacyId"},
        {"branchId", "b", "Expected UUID branchId"},
        {"role", 1, "Expected string role"},
        {"mainTerminalId", 2, "Expected nullable string mainTerminalId"},
        {"role", "SECONDARY", "Expected retail Main terminal"},
        {"mainTerminalId", kTerminal, "Expected retail Main terminal"},
        {"branchLocationType", "WAREHOUSE", "Expected retail Main terminal"},
        {"branchLocationType", nullptr, "Expected retail Main terminal"},
    };
    for (const auto& c : cases) {
        Json terminal = terminalObject();
        terminal[c.key] = c.value;
        EXPECT_EQ(formatRefusal([&] { MainTerminal::fromJson(terminal); }), c.message) << c.key;
    }
    // The table can only replace values, so the missing member needs its own case; it is refused
    // just like null.
    Json withoutLocation = terminalObject();
    withoutLocation.erase("branchLocationType");
    EXPECT_EQ(formatRefusal([&] { MainTerminal::fromJson(withoutLocation); }), "Expected retail Main terminal");
}

TEST(MainLogin, RefusesUnsupportedSessions) {
    // The committed sequence must be text even for zero: the number 0 is refused. PENDING and
    // RUNNING are proper strings but not supported states, and a null terminal_role gets that
    // message rather than one about its type.
    const struct {
        const char* key;
        Json value;
        const char* message;
    } cases[] = {
        {"request_id", "r", "Expected UUID request_id"},
        {"device_id", nullptr, "Expected string device_id"},
        {"state", 1, "Expected string state"},
        {"bootstrap_run_id", 1, "Expected nullable string bootstrap_run_id"},
        {"created_at", "2024-05-01 08:00:00Z", "Expected zoned protocol instant"},
        {"committed_local_sequence", 0, "Expected string committed_local_sequence"},
        {"committed_local_sequence", "-1", "Expected canonical nonnegative int64 text"},
        {"terminal_role", nullptr, "Unsupported Main session state"},
        {"terminal_role", "SECONDARY", "Unsupported Main session state"},
        {"state", "PENDING", "Unsupported Main session state"},
        {"bootstrap_state", "RUNNING", "Unsupported Main session state"},
    };
    for (const auto& c : cases) {
        Json session = sessionObject();
        session[c.key] = c.value;
        EXPECT_EQ(formatRefusal([&] { MainDeviceSession::fromJson(session); }), c.message) << c.key;
    }
}

TEST(MainLogin, RefusesAnAnswerWhoseSessionBelongsElsewhere) {
    for (const char* key : {"terminal_id", "pharmacy_id", "branch_id"}) {
        Json answer = loginAnswer();
        std::string upper = answer["session"][key].get<std::string>();
        // Keeps the identifier a valid UUID while making it differ. The branch id changes only
        // from 'a' to 'A', so scope is compared with case; the other two end in 3 and 1 and get a
        // 4 instead.
        upper.back() = upper.back() == 'a' ? 'A' : '4';
        answer["session"][key] = upper;
        // Terminal and session are each valid alone, so this refusal comes from comparing them.
        EXPECT_EQ(formatRefusal([&] { MainLoginResponse::fromJson(answer); }), "Main session scope mismatch") << key;
    }
    const struct {
        const char* key;
        Json value;
        const char* message;
    } cases[] = {
        {"token", nullptr, "Expected string token"},
        {"terminal", Json::array(), "Expected object terminal"},
        {"session", "s", "Expected object session"},
    };
    for (const auto& c : cases) {
        Json answer = loginAnswer();
        answer[c.key] = c.value;
        EXPECT_EQ(formatRefusal([&] { MainLoginResponse::fromJson(answer); }), c.message) << c.key;
    }
}

TEST(MainStoreScope, KeyAndValidation) {
    const MainStoreScope scope(kPharmacy, "22222222-2222-4222-8222-22222222222A", kTerminal);
    // The key joins pharmacy, branch and terminal with slashes and keeps the case as given, so ids
    // that differ only in case give different keys.
    EXPECT_EQ(scope.key(), std::string(kPharmacy) + "/22222222-2222-4222-8222-22222222222A/" + kTerminal);
    EXPECT_NO_THROW(scope.validate());
    // The constructor accepts malformed parts, and only validate refuses them. That is why key can
    // still be used in the failure message below. The last scope has a trailing space, which is
    // not trimmed.
    for (const MainStoreScope& bad : {MainStoreScope("p", kBranch, kTerminal), MainStoreScope(kPharmacy, "", kTerminal),
                                      MainStoreScope(kPharmacy, kBranch, std::string(kTerminal) + " ")}) {
        EXPECT_EQ(formatRefusal([&] { bad.validate(); }), "Expected UUID id") << bad.key();
    }
}

}  // namespace
}  // namespace tovera
