/*
 * Pins the rules for switching payments on or off at a branch: the change request with its exact
 * text and hash, the policy in force, a change on its way, and the configuration that joins them.
 * The fixtures nest, with configurationObject holding policyObject and pendingObject, which itself
 * holds another policyObject, so both effective policies start out equal at version 3. The refusal
 * tables take a fresh fixture, apply a mutation and compare the text from formatRefusal, where
 * "accepted" means that the object decoded. Decoders also receive the pharmacy and branch they are
 * meant for and refuse a policy of another.
 */
#include "protocol/sales/payment_configuration.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// The ids are lower case and all different, so one that lands in the wrong member or scope shows
// up as a mismatch. Tests that need upper case spell it out.
const std::string kPharmacy = "aaaaaaaa-2222-4222-8222-222222222222";
const std::string kBranch = "bbbbbbbb-3333-4333-8333-333333333333";
const std::string kUser = "cccccccc-4444-4444-8444-444444444444";
const std::string kChange = "dddddddd-5555-4555-8555-555555555555";
const std::string kTerminal = "eeeeeeee-6666-4666-8666-666666666666";
const std::string kEarlierChange = "ffffffff-7777-4777-8777-777777777777";

using Case = test::NamedMutation;

TEST(PaymentConfiguration, RequestTextVersionAndHash) {
    // Both ids go in as upper case and must come out as lower case, in the text as well as in the
    // getters.
    const PaymentChangeRequest request("DDDDDDDD-5555-4555-8555-555555555555", true, "0",
                                       "EEEEEEEE-6666-4666-8666-666666666666");
    // The text is compared as a whole, so member order counts: enabled stands after
    // expected_effective_version, which is not alphabetical.
    EXPECT_EQ(request.rawJson(),
              R"({"change_id":"dddddddd-5555-4555-8555-555555555555","expected_effective_version":"0",)"
              R"("enabled":true,"payment_terminal_id":"eeeeeeee-6666-4666-8666-666666666666"})");
    EXPECT_EQ(request.changeId(), kChange);
    EXPECT_EQ(request.paymentTerminalId(), kTerminal);
    // The desired version is the expected one plus one, so "0" asks for "1" and "41" below asks
    // for "42".
    EXPECT_EQ(request.desiredVersion(), "1");

    // A request rebuilt from its own getters must give the same text and the same hash; a value
    // that changed on its way through a getter would break both.
    const PaymentChangeRequest rebuilt(request.changeId(), request.enabled(),
                                       request.expectedEffectiveVersion().toWire(), request.paymentTerminalId());
    EXPECT_EQ(rebuilt.rawJson(), request.rawJson());
    const std::string hash = request.scopedHash(kPharmacy, kBranch, kUser);
    // The scope id is passed in upper case here and the hash stays the same, so letter case in an
    // id does not affect it.
    EXPECT_EQ(rebuilt.scopedHash("AAAAAAAA-2222-4222-8222-222222222222", kBranch, kUser), hash);
    // Rebuilds the hash by hand: it covers the request members plus the three scope ids, put
    // through the canonical form of WireJson. A renamed or additional scope member would change
    // the result.
    Json scoped = request.toJson();
    scoped["pharmacy_id"] = kPharmacy;
    scoped["branch_id"] = kBranch;
    scoped["requested_by_user_id"] = kUser;
    EXPECT_EQ(hash, WireJson::canonicalHash(scoped));
    // The user alone differs here and the branch alone on the next line; each must change the
    // hash.
    EXPECT_NE(request.scopedHash(kPharmacy, kBranch, kChange), hash);
    EXPECT_NE(request.scopedHash(kPharmacy, kUser, kUser), hash);

    const PaymentChangeRequest off(kChange, false, "41", std::nullopt);
    // A switched-off request still writes payment_terminal_id as an explicit null. at() throws
    // when the key is absent, so leaving it out would fail here.
    EXPECT_EQ(off.toJson().at("payment_terminal_id"), nullptr);
    EXPECT_EQ(off.desiredVersion(), "42");
}

TEST(PaymentConfiguration, RequestRefusals) {
    EXPECT_EQ(formatRefusal([] { PaymentChangeRequest("change", true, "0", kTerminal); }), "Expected UUID id");
    // Version text is canonical: "01" has the value 1 but is refused for its leading zero.
    EXPECT_EQ(formatRefusal([] { PaymentChangeRequest(kChange, true, "01", kTerminal); }),
              "Expected canonical nonnegative int64 text");
    // Enabled and terminal go together: switching on needs a terminal, and switching off must not
    // name one. Both halves of the rule are tested.
    EXPECT_EQ(formatRefusal([] { PaymentChangeRequest(kChange, true, "0", std::nullopt); }),
              "Payment enabled/terminal pair differs");
    EXPECT_EQ(formatRefusal([] { PaymentChangeRequest(kChange, false, "0", kTerminal); }),
              "Payment enabled/terminal pair differs");
    EXPECT_EQ(formatRefusal([] { PaymentChangeRequest(kChange, true, "0", "till-2"); }), "Expected UUID id");
    // This is the largest int64, so adding one for the desired version would overflow. The value
    // one below it is still accepted, because its desired version is exactly the largest int64.
    EXPECT_EQ(formatRefusal([] { PaymentChangeRequest(kChange, false, "9223372036854775807", std::nullopt); }),
              "Payment version cannot advance");
    EXPECT_EQ(formatRefusal([] { PaymentChangeRequest(kChange, false, "9223372036854775806", std::nullopt); }),
              "accepted");
    const PaymentChangeRequest request(kChange, false, "0", std::nullopt);
    // Scope ids are first seen when the hash is asked for, so a valid request can still refuse at
    // this point.
    EXPECT_EQ(formatRefusal([&] { request.scopedHash(kPharmacy, "branch", kUser); }), "Expected UUID id");
}

Json policyObject() {
    return {
        {"pharmacy_id", kPharmacy},
        {"branch_id", kBranch},
        {"enabled", true},
        {"payment_terminal_id", kTerminal},
        {"applied_change_id", kEarlierChange},
        {"effective_version", "3"},
    };
}

TEST(PaymentConfiguration, EffectivePolicy) {
    // The ids passed beside the object are the expected owner; the policy's own ids are compared
    // with them.
    const EffectivePaymentPolicy policy(policyObject(), kPharmacy, kBranch);
    EXPECT_TRUE(policy.enabled());
    EXPECT_EQ(policy.paymentTerminalId(), kTerminal);
    EXPECT_EQ(policy.appliedChangeId(), kEarlierChange);
    EXPECT_EQ(policy.effectiveVersion().value(), 3);

    // Version and change id depend on each other: version 0 has no applied change, and a later
    // version must name one. Ids of the pharmacy and branch are compared exactly, so an upper-case
    // pharmacy id is refused here although a request would accept it.
    const std::vector<Case> cases{
        {"initial policy",
         [](Json& p) {
             // Before any change the terminal and change id may be left out altogether, not just
             // set to null.
             p = {{"pharmacy_id", kPharmacy}, {"branch_id", kBranch}, {"enabled", false}, {"effective_version", "0"}};
         },
         "accepted"},
        {"terminal a number", [](Json& p) { p["payment_terminal_id"] = 1; },
         "Expected nullable string payment_terminal_id"},
        {"version a number", [](Json& p) { p["effective_version"] = 3; }, "Expected string effective_version"},
        {"branch missing", [](Json& p) { p.erase("branch_id"); }, "Expected string branch_id"},
        {"another branch", [](Json& p) { p["branch_id"] = kUser; }, "Foreign or invalid applied payment policy"},
        {"pharmacy in upper case", [](Json& p) { p["pharmacy_id"] = "AAAAAAAA-2222-4222-8222-222222222222"; },
         "Foreign or invalid applied payment policy"},
        {"enabled as text", [](Json& p) { p["enabled"] = "true"; }, "Foreign or invalid applied payment policy"},
        {"enabled without terminal", [](Json& p) { p["payment_terminal_id"] = nullptr; },
         "Payment enabled/terminal pair differs"},
        {"terminal not a uuid", [](Json& p) { p["payment_terminal_id"] = "till"; }, "Expected UUID id"},
        {"version zero with change", [](Json& p) { p["effective_version"] = "0"; },
         "Applied version/change identity differs"},
        {"version without change", [](Json& p) { p.erase("applied_change_id"); },
         "Applied version/change identity differs"},
        {"change not a uuid", [](Json& p) { p["applied_change_id"] = "c"; }, "Expected UUID id"},
    };
    for (const Case& c : cases) {
        Json policyJson = policyObject();
        c.mutate(policyJson);
        EXPECT_EQ(formatRefusal([&] { EffectivePaymentPolicy(policyJson, kPharmacy, kBranch); }), c.expected)
            << c.fault;
    }
}

// A pending change turning the policy off, answered while version 3 is in force.
Json pendingObject() {
    // The command's id repeats change_id, and desired has a null terminal to go with enabled
    // false. Cases below break these links one by one.
    return {
        {"change_id", kChange},
        {"state", "PENDING"},
        {"effective", policyObject()},
        {"desired", {{"enabled", false}, {"payment_terminal_id", nullptr}, {"effective_version", "4"}}},
        {"command",
         {{"id", kChange},
          {"state", "SENT"},
          {"retry_count", 2},
          {"payload_hash", std::string(64, 'a')},
          {"payload_version", 1}}},
    };
}

// Turns a pending change into a finished one. The change state, the command state and the
// effective policy have to move together: APPLIED with a command that is only SENT, or with a
// policy still at version 3, is refused. The caller picks the version, so the policy can sit at
// the desired 4 or beyond it.
void applyAt(Json& change, const char* version) {
    change["state"] = "APPLIED";
    change["command"]["state"] = "ACKNOWLEDGED";
    change["effective"] = {{"pharmacy_id", kPharmacy}, {"branch_id", kBranch}, {"enabled", false},
                           {"payment_terminal_id", nullptr}, {"applied_change_id", kChange},
                           {"effective_version", version}};
}

TEST(PaymentConfiguration, PendingChange) {
    const PendingPaymentChange change(pendingObject(), kPharmacy, kBranch);
    EXPECT_EQ(change.changeId(), kChange);
    EXPECT_EQ(change.state(), "PENDING");
    EXPECT_EQ(change.effective().effectiveVersion().value(), 3);
    EXPECT_FALSE(change.desiredEnabled());
    EXPECT_FALSE(change.desiredTerminalId());
    EXPECT_EQ(change.desiredVersion().value(), 4);
    EXPECT_EQ(change.commandState(), "SENT");
    EXPECT_EQ(change.payloadHash(), std::string(64, 'a'));
    EXPECT_EQ(change.retryCount(), 2);
    // The raw object must come back unchanged, so its dump is compared with that of a fresh
    // fixture.
    EXPECT_EQ(change.raw().dump(), pendingObject().dump());

    const std::vector<Case> cases{
        {"applied as asked", [](Json& c) { applyAt(c, "4"); }, "accepted"},
        {"applied and overtaken",
         [](Json& c) {
             // At version 5 the policy is past the desired version 4, so a later change may be in
             // force with its own id, enabled flag and terminal. Only at exactly 4 does the policy
             // have to match this change.
             applyAt(c, "5");
             c["effective"]["applied_change_id"] = kEarlierChange;
             c["effective"]["enabled"] = true;
             c["effective"]["payment_terminal_id"] = kTerminal;
         },
         "accepted"},
        {"change id missing", [](Json& c) { c.erase("change_id"); }, "Expected string change_id"},
        {"effective a list", [](Json& c) { c["effective"] = Json::array(); }, "Expected object effective"},
        {"effective of another branch", [](Json& c) { c["effective"]["branch_id"] = kUser; },
         "Foreign or invalid applied payment policy"},
        {"desired missing", [](Json& c) { c.erase("desired"); }, "Expected object desired"},
        {"command missing", [](Json& c) { c.erase("command"); }, "Expected object command"},
        {"desired enabled as text", [](Json& c) { c["desired"]["enabled"] = "false"; }, "Invalid desired policy"},
        {"desired pair broken", [](Json& c) { c["desired"]["enabled"] = true; },
         "Payment enabled/terminal pair differs"},
        {"desired version a number", [](Json& c) { c["desired"]["effective_version"] = 4; },
         "Expected string effective_version"},
        {"command state missing", [](Json& c) { c["command"].erase("state"); }, "Expected string state"},
        {"negative retries", [](Json& c) { c["command"]["retry_count"] = -1; }, "Invalid Full Sync attempt"},
        {"upper-case hash", [](Json& c) { c["command"]["payload_hash"] = std::string(64, 'A'); },
         "Invalid supplied SHA-256"},
        {"command of another change", [](Json& c) { c["command"]["id"] = kEarlierChange; },
         "Invalid payment command result"},
        {"payload version 2", [](Json& c) { c["command"]["payload_version"] = 2; }, "Invalid payment command result"},
        {"payload version missing", [](Json& c) { c["command"].erase("payload_version"); },
         "Invalid payment command result"},
        {"unknown state", [](Json& c) { c["state"] = "DONE"; }, "Invalid payment command result"},
        {"unknown command state", [](Json& c) { c["command"]["state"] = "LOST"; }, "Invalid payment command result"},
        {"applied but only sent",
         [](Json& c) {
             applyAt(c, "4");
             c["command"]["state"] = "SENT";
         },
         "Invalid payment command result"},
        {"pending but acknowledged", [](Json& c) { c["command"]["state"] = "ACKNOWLEDGED"; },
         "Invalid payment command result"},
        {"applied before its version",
         [](Json& c) {
             applyAt(c, "4");
             // Version 3 is below the desired 4, so the policy in force cannot yet contain a
             // change that claims to be applied.
             c["effective"]["effective_version"] = "3";
         },
         "Effective policy predates acknowledged change"},
        {"applied policy of another change",
         [](Json& c) {
             applyAt(c, "4");
             // The version is exactly the desired 4, so the change id must match; the same id
             // mismatch was accepted at version 5.
             c["effective"]["applied_change_id"] = kEarlierChange;
         },
         "Applied policy is not the requested change"},
        {"applied policy with another terminal",
         [](Json& c) {
             applyAt(c, "4");
             // The change id matches, but the content does not: the request was to switch off and
             // the policy is on.
             c["effective"]["enabled"] = true;
             c["effective"]["payment_terminal_id"] = kTerminal;
         },
         "Applied policy is not the requested change"},
    };
    for (const Case& c : cases) {
        Json changeJson = pendingObject();
        c.mutate(changeJson);
        EXPECT_EQ(formatRefusal([&] { PendingPaymentChange(changeJson, kPharmacy, kBranch); }), c.expected)
            << c.fault;
    }
}

// The terminal list mixes a good element having an upper-case id with one that has no id, one that
// is not an object and one whose name is a number.
Json configurationObject() {
    return {
        {"effective", policyObject()},
        {"pending", pendingObject()},
        {"payment_terminals",
         {{{"id", "EEEEEEEE-6666-4666-8666-666666666666"}, {"name", "Till 2"}},
          {{"name", "no id"}},
          "not an object",
          {{"id", kChange}, {"name", 5}}}},
    };
}

TEST(PaymentConfiguration, Configuration) {
    const PaymentConfiguration configuration(configurationObject(), kPharmacy, kBranch);
    EXPECT_EQ(configuration.effective().effectiveVersion().value(), 3);
    ASSERT_TRUE(configuration.pending());
    EXPECT_EQ(configuration.pending()->changeId(), kChange);
    // Two of the four elements survive: those without an id or not objects are dropped, while the
    // numeric name 5 keeps its terminal and just leaves the name empty.
    ASSERT_EQ(configuration.paymentTerminals().size(), 2u);
    EXPECT_EQ(configuration.paymentTerminals()[0].id, kTerminal);
    EXPECT_EQ(configuration.paymentTerminals()[0].name, "Till 2");
    EXPECT_FALSE(configuration.paymentTerminals()[1].name);

    Json idle = configurationObject();
    // An explicit null says that nothing is pending. A missing pending member is refused instead,
    // whereas a missing terminal list counts as empty.
    idle["pending"] = nullptr;
    idle.erase("payment_terminals");
    const PaymentConfiguration quiet(idle, kPharmacy, kBranch);
    EXPECT_FALSE(quiet.pending());
    EXPECT_TRUE(quiet.paymentTerminals().empty());

    const std::vector<Case> cases{
        {"effective missing", [](Json& c) { c.erase("effective"); }, "Expected object effective"},
        {"pending a text", [](Json& c) { c["pending"] = "none"; }, "Expected object pending"},
        {"terminal id not a uuid", [](Json& c) { c["payment_terminals"][0]["id"] = "till"; }, "Expected UUID id"},
        {"pending missing", [](Json& c) { c.erase("pending"); }, "Missing explicit pending configuration"},
        {"pending already applied",
         [](Json& c) {
             // Both effective policies agree here, so the refusal comes from the state: a change
             // that is already applied may not stand as pending.
             applyAt(c["pending"], "4");
             c["effective"] = c["pending"]["effective"];
         },
         "Pending/effective readback differs"},
        {"pending on another version",
         [](Json& c) {
             // The outer policy now says version 2 while the one inside pending still says 3; the
             // two copies must agree.
             c["effective"]["effective_version"] = "2";
         },
         "Pending/effective readback differs"},
    };
    for (const Case& c : cases) {
        Json configurationJson = configurationObject();
        c.mutate(configurationJson);
        EXPECT_EQ(formatRefusal([&] { PaymentConfiguration(configurationJson, kPharmacy, kBranch); }), c.expected)
            << c.fault;
    }
    Json listless = configurationObject();
    // An object in place of the list throws TypeError, in contrast to a missing list, which is
    // read as empty.
    listless["payment_terminals"] = Json::object();
    EXPECT_THROW(PaymentConfiguration(listless, kPharmacy, kBranch), TypeError);
}

}  // namespace
}  // namespace tovera
