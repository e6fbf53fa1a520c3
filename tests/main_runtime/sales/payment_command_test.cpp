/*
 * Takes a change of the branch payment policy through its stages: the command is prepared and
 * holds the gate, it is acknowledged to the server, and the gate is released once a feed change or
 * an installed checkpoint shows the change applied. The fixture plays the server through a
 * callback and reads the outcome straight from the SQLite tables. Tests install the seed
 * themselves, because one of them looks at the state before installation. After refusals they
 * check what the tables still hold.
 */
#include "main_runtime/sales/payment_command.h"

#include <gtest/gtest.h>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_page.h"
#include "main_runtime/sync/installed_checkpoint.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/required_work.h"
#include "support/refusal.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

const std::string kChange = countedId(0xc, 1);
// The change behind the policy already in force, as opposed to kChange, which the command under
// test applies.
const std::string kEarlierChange = countedId(0xc, 2);
const std::string kPaymentTerminal = countedId(0xd, 1);
// Handed back unchanged with the acknowledgement. It stays the same when a test alters the
// payload.
const std::string kPayloadHash(64, 'a');
const std::string kPolicyKind = "BRANCH_PAYMENT_CONFIGURATION";

const MainStoreScope kScope = SeededMainDatabase::scope();

// The branch's policy at `version`, applied by `changeId` (none at version 0).
Json policyObject(int version, const std::optional<std::string>& terminal,
                  const std::string& changeId = kEarlierChange) {
    // The flag follows from the terminal, so a policy built here is either on with a terminal or
    // off without one.
    return {{"pharmacy_id", kScope.pharmacyId()},
            {"branch_id", kScope.branchId()},
            {"enabled", terminal.has_value()},
            {"payment_terminal_id", textOrNull(terminal)},
            {"applied_change_id", version == 0 ? Json(nullptr) : Json(changeId)},
            {"effective_version", std::to_string(version)}};
}

// The defaults describe a terminal the policy may select. A test passes another role to make it
// ineligible.
Json terminalRow(const std::string& role = "PAYMENT", const std::string& status = "ACTIVE") {
    return {{"id", kPaymentTerminal},        {"pharmacy_id", kScope.pharmacyId()}, {"branch_id", kScope.branchId()},
            {"main_terminal_id", kScope.terminalId()}, {"role", role}, {"status", status}};
}

// The command that turns the policy on for the Payment terminal, version 3 to 4.
Json commandObject(const std::string& state = "PENDING") {
    // The payload travels twice in the command, as an object and as text, and the two must agree.
    const Json payload{{"change_id", kChange},
                       {"branch_id", kScope.branchId()},
                       {"main_terminal_id", kScope.terminalId()},
                       {"enabled", true},
                       {"expected_effective_version", "3"},
                       {"effective_version", "4"},
                       {"payment_terminal_id", kPaymentTerminal},
                       {"request_hash", std::string(64, 'b')}};
    // The change id appears as id, as aggregate_id and as the payload's change_id. A command for
    // another change has to replace all three.
    return {{"id", kChange},
            {"pharmacy_id", kScope.pharmacyId()},
            {"branch_id", kScope.branchId()},
            {"terminal_id", kScope.terminalId()},
            {"operation_type", "PAYMENT_CONFIGURATION"},
            {"aggregate_type", kPolicyKind},
            {"aggregate_id", kChange},
            {"payload_version", 1},
            {"payload_hash", kPayloadHash},
            {"payload_text", WireJson::javascript(payload)},
            {"payload", payload},
            {"state", state},
            {"retry_count", 0},
            {"expires_at", "2025-03-01T12:00:00Z"}};
}

// Changes the command's payload and its text alike.
Json withPayload(Json command, const std::function<void(Json&)>& change) {
    change(command["payload"]);
    // The text is written again after the change. Otherwise the command would be refused for its
    // identity, before the check that a test is aimed at.
    command["payload_text"] = WireJson::javascript(command.at("payload"));
    return command;
}

RemoteRequiredWork work(const Json& command) {
    return RemoteRequiredWork::command(WireJson::javascript(command), kScope, true);
}

// The feed's record of the policy that change applied.
Json feedPolicy(int version, const std::optional<std::string>& terminal, const std::string& changeId = kChange) {
    // The record names its change twice, as applied_change_id and as operation_id. Both come from
    // the same argument here.
    Json policy = policyObject(version, terminal, changeId);
    policy["operation_id"] = changeId;
    return policy;
}

class PaymentCommandTest : public SeededMainTest {
protected:
    void SetUp() override {
        SeededMainTest::SetUp();
        // Added to the seed now because the tests call install() later, and the terminal has to be
        // part of what is installed.
        seed.with("identity.terminals", terminalRow());
        // The owner reaches the server through this callback, which lets a test count the
        // acknowledgements and choose how they end.
        owner_ = std::make_unique<PaymentCommandOwner>(*storage_, clock_, [this](std::string id, std::string hash) {
            return acknowledge(std::move(id), std::move(hash));
        });
    }

    QCoro::Task<Json> acknowledge(std::string id, std::string hash) {
        // Recorded before the failure below, so an acknowledgement that gets lost still counts as
        // an attempt.
        acknowledged_.push_back(id + " " + hash);
        if (ackFails_) throw StateError("Acknowledgement lost");
        // The state is the one set by the test, so the reply can also be one the owner must
        // refuse.
        co_return Json{{"id", id}, {"state", ackState_}};
    }

    // True when this call acknowledged the command, false when there was nothing to acknowledge.
    bool reconcile(const Json& command) { return runTask(owner_->reconcile(work(command))); }
    // Applies the change inside a feed page. The correlation is separate from the policy's own
    // change id, so a test can make the two disagree.
    void applyFeed(const Json& policy, const std::string& correlation = kChange) {
        applyInPage(*storage_, feedChange(kScope.branchId(), kPolicyKind, "1", kScope.branchId(), correlation, policy),
                    [this](const BranchChange& change, const FeedTransaction& feed) { owner_->applyFeed(change, feed); });
    }
    // Gives nullopt both when there is no row and when the first column is NULL. A test that
    // expects nullopt must show in another way that the row exists.
    std::optional<std::string> scalar(const std::string& sql) {
        return runTask(storage_->read(
            [sql](StorageTransaction& transaction) { return scalarOfRow(transaction.connection(), sql); }));
    }
    static std::optional<std::string> scalarOfRow(SqliteConnection& db, const std::string& sql) {
        auto row = db.prepare(sql);
        if (!row.step()) return std::nullopt;
        return row.optionalText(0);
    }
    void exec(const std::string& sql) {
        inJob([sql](StorageTransaction& transaction) { transaction.connection().exec(sql); });
    }
    // group_concat over an empty table yields NULL, which becomes the empty string: no gate is
    // held.
    std::string gates() { return scalar("SELECT group_concat(name||'='||owner) FROM local_business_gates").value_or(""); }
    std::string commandRows() { return scalar("SELECT count(*) FROM local_payment_commands").value_or(""); }
    // The seed, with the policy at version 3, off.
    void installWithPolicy() {
        // The seed goes in first, because the policy row belongs to the installed checkpoint.
        install();
        installPolicy(policyObject(3, std::nullopt));
    }
    // Replaces the installed checkpoint's policy row, which is keyed by the branch id.
    void installPolicy(const Json& policy) {
        inJob([policy](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            // Rows of this kind are deleted first, so a test can call this again to replace the
            // policy.
            db.prepare("DELETE FROM local_replica_rows WHERE kind='pos.branch_payment_policy'").run();
            db.prepare("INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) VALUES(?,?,?,?)")
                .bindText(1, sample::kCheckpoint)
                .bindText(2, "pos.branch_payment_policy")
                .bindText(3, replicaKeyOf(Json{{"id", kScope.branchId()}}))
                .bindText(4, WireJson::javascript(policy))
                .run();
        });
    }
    InstalledCheckpoint installed(const std::string& installedAt = "2025-03-01T05:00:00Z") {
        // The manifest is read without a check for absence, so call this after install().
        const auto manifest = scalar("SELECT raw_manifest FROM local_checkpoint_stage");
        return InstalledCheckpoint{CheckpointManifest::decode(*manifest), ProtocolInstant::parse(installedAt)};
    }

    // The instant against which a command's expiry is measured.
    SetMainClock clock_{"2025-03-01T10:00:00Z"};
    std::unique_ptr<PaymentCommandOwner> owner_;
    std::vector<std::string> acknowledged_;
    bool ackFails_ = false;
    std::string ackState_ = "ACKNOWLEDGED";
};

TEST_F(PaymentCommandTest, TheAppliedPolicyIsTheNewerOfTheFeedDocumentAndTheCheckpoint) {
    // Nothing is installed yet. The owner refuses to answer instead of assuming that the policy is
    // off.
    EXPECT_EQ(refusalOf([&] { runTask(owner_->appliedPolicy()); }),
              "StateError: Payment policy has no installed evidence");
    installWithPolicy();
    EXPECT_EQ(runTask(owner_->appliedPolicy()).effectiveVersion().toWire(), "3");

    // Version 5 in the document beats version 3 in the checkpoint, and the terminal comes from the
    // document as well.
    putDocument(kPolicyKind, kScope.branchId(), policyObject(5, kPaymentTerminal, kChange));
    const EffectivePaymentPolicy newer = runTask(owner_->appliedPolicy());
    EXPECT_EQ(newer.effectiveVersion().toWire(), "5");
    EXPECT_EQ(newer.paymentTerminalId(), kPaymentTerminal);

    putDocument(kPolicyKind, kScope.branchId(), policyObject(2, std::nullopt));
    EXPECT_EQ(runTask(owner_->appliedPolicy()).effectiveVersion().toWire(), "3") << "an older document loses";

    // Both sources now say version 3 but name different changes. Neither is newer, so the owner
    // reports a conflict and picks none.
    putDocument(kPolicyKind, kScope.branchId(), policyObject(3, std::nullopt, kChange));
    EXPECT_EQ(refusalOf([&] { runTask(owner_->appliedPolicy()); }), "RequestIntentConflict: RequestIntentConflict");
}

TEST_F(PaymentCommandTest, ACommandIsPreparedAcknowledgedOnceAndReleasedByItsFeedChange) {
    installWithPolicy();
    EXPECT_TRUE(reconcile(commandObject()));
    // Compared as a whole list, so a second acknowledgement would fail here too.
    EXPECT_EQ(acknowledged_, std::vector<std::string>{kChange + " " + kPayloadHash});
    EXPECT_EQ(gates(), "PAYMENT_CONFIGURATION=" + kChange);
    EXPECT_EQ(scalar("SELECT ack_json FROM local_payment_commands"),
              R"({"id":")" + kChange + R"(","state":"ACKNOWLEDGED"})");
    EXPECT_TRUE(runTask(owner_->hasPrepared(kChange)));
    // Still true although the server has acknowledged. It turns false when the change itself
    // arrives by the feed, further down.
    EXPECT_TRUE(runTask(owner_->awaitingAcknowledgement()));

    EXPECT_FALSE(reconcile(commandObject("ACKNOWLEDGED"))) << "an acknowledged row is not acknowledged again";
    EXPECT_EQ(acknowledged_.size(), 1u);

    // Matches the prepared command in version, terminal and change id, which is what lets it close
    // the command and release the gate.
    applyFeed(feedPolicy(4, kPaymentTerminal));
    EXPECT_EQ(gates(), "");
    EXPECT_FALSE(runTask(owner_->awaitingAcknowledgement()));
    const auto evidence = scalar("SELECT feed_json FROM local_payment_commands");
    ASSERT_TRUE(evidence);
    EXPECT_NE(evidence->find(R"("correlation_id":")" + kChange), std::string::npos);
    // The document keeps the feed's record as text, operation_id included.
    EXPECT_EQ(scalar("SELECT raw_json FROM local_documents WHERE kind='" + kPolicyKind + "'"),
              WireJson::javascript(feedPolicy(4, kPaymentTerminal)));
    const EffectivePaymentPolicy applied = runTask(owner_->appliedPolicy());
    EXPECT_EQ(applied.effectiveVersion().toWire(), "4");
    EXPECT_TRUE(applied.enabled());

    // The same change at the same version with one more member. It is accepted, but the stored
    // evidence must stay that of the first arrival.
    Json repeated = feedPolicy(4, kPaymentTerminal);
    repeated["updated_at"] = "2025-03-01T11:00:00Z";
    applyFeed(repeated);
    EXPECT_EQ(scalar("SELECT feed_json FROM local_payment_commands"), evidence) << "the evidence is written once";
}

TEST_F(PaymentCommandTest, APreparationThatIsRefusedWritesNothingAndAcknowledgesNothing) {
    // The terminal gets an unsuitable role for the whole table. Rows that expect another message
    // thus show that their check comes before the one on the terminal.
    seed.change([](SaleCatalogueRecords& records) {
        records.kinds["identity.terminals"] = {terminalRow("SECONDARY")};
    });
    installWithPolicy();
    struct Case {
        std::string name;
        Json command;
        std::string expected;
        std::function<void()> before = [] {};
    };
    const std::vector<Case> cases{
        {"count in progress", commandObject(), "StateError: Count blocks payment configuration",
         [&] { exec("INSERT INTO local_business_gates(name,owner) VALUES('COUNT','c')"); }},
        {"expired at this instant", [] {
             Json command = commandObject();
             // Noon at +02:00 is 10:00 UTC, exactly the clock's time. A command counts as expired
             // at that instant, not just after it.
             command["expires_at"] = "2025-03-01T12:00:00+02:00";
             return command;
         }(), "StateError: Payment command expired"},
        {"applied version moved", withPayload(commandObject(), [](Json& payload) {
             // Going from 2 to 3 is a proper single step, so the manifest itself is valid. It
             // fails because the applied policy is already at 3.
             payload["expected_effective_version"] = "2";
             payload["effective_version"] = "3";
         }), "StateError: Applied payment version changed"},
        {"terminal not a Payment terminal", commandObject(),
         "StateError: Selected Payment terminal has no eligible local evidence"},
        {"failed on the server", commandObject("FAILED"), "StateError: Payment command requires explicit owner retry"},
        {"acknowledged elsewhere", commandObject("ACKNOWLEDGED"), "accepted"},
    };
    for (const Case& c : cases) {
        c.before();
        // The word accepted means that nothing was thrown. In the last row reconcile returns false
        // quietly, since the server already has an acknowledgement and nothing is prepared here.
        EXPECT_EQ(refusalOf([&] { EXPECT_FALSE(reconcile(c.command)); }), c.expected) << c.name;
        // Clears the count gate of the first row, which would otherwise block the rows after it.
        exec("DELETE FROM local_business_gates");
        // Checked after every row, so a command left behind by one case cannot hide among the next
        // ones.
        EXPECT_EQ(commandRows(), "0") << c.name;
    }
    EXPECT_TRUE(acknowledged_.empty());
}

TEST_F(PaymentCommandTest, AManifestMustBeThisBranchsCommandAdvancingTheVersionOnce) {
    installWithPolicy();
    // The valid command goes from version 3 to 4. Naming 5 is a step of two and is refused, and a
    // terminal given with the flag off gets the same message.
    const std::vector<NamedMutation> cases{
        {"other aggregate", [](Json& c) { c["aggregate_type"] = "BRANCH"; }, "Payment command manifest identity differs"},
        {"other Main", [](Json& c) { c["payload"]["main_terminal_id"] = countedId(0xd, 9); },
         "Payment command manifest identity differs"},
        {"text differs", [](Json& c) { c["payload_text"] = "{}"; }, "Payment command manifest identity differs"},
        {"flag as text", [](Json& c) { c = withPayload(c, [](Json& p) { p["enabled"] = "true"; }); },
         "Invalid payment enabled field"},
        {"two versions ahead", [](Json& c) { c = withPayload(c, [](Json& p) { p["effective_version"] = "5"; }); },
         "Payment command version does not advance exactly once"},
        {"terminal without the flag", [](Json& c) { c = withPayload(c, [](Json& p) { p["enabled"] = false; }); },
         "Payment command version does not advance exactly once"},
        {"request hash", [](Json& c) { c = withPayload(c, [](Json& p) { p["request_hash"] = "ABC"; }); },
         "Invalid supplied SHA-256"},
    };
    for (const NamedMutation& c : cases) {
        // Built anew for each row, so one fault does not carry over into the next.
        Json command = commandObject();
        c.mutate(command);
        EXPECT_EQ(formatRefusal([&] { reconcile(command); }), c.expected) << c.fault;
    }
    EXPECT_EQ(commandRows(), "0");
    EXPECT_TRUE(acknowledged_.empty());
}

TEST_F(PaymentCommandTest, ALostAcknowledgementLeavesTheCommandPreparedForTheNextReconcile) {
    installWithPolicy();
    ackFails_ = true;
    // The preparation is stored before the server is called. A lost reply therefore leaves the
    // gate held and the command without an ack_json.
    EXPECT_EQ(refusalOf([&] { reconcile(commandObject()); }), "StateError: Acknowledgement lost");
    EXPECT_EQ(gates(), "PAYMENT_CONFIGURATION=" + kChange);
    EXPECT_EQ(scalar("SELECT ack_json FROM local_payment_commands"), std::nullopt);

    ackFails_ = false;
    // A reply that does not say ACKNOWLEDGED is refused, and the command stays open for another
    // try.
    ackState_ = "SENT";
    EXPECT_EQ(refusalOf([&] { reconcile(commandObject("SENT")); }), "FormatException: Payment ACK response differs");
    ackState_ = "ACKNOWLEDGED";
    EXPECT_TRUE(reconcile(commandObject("SENT")));
    // The lost attempt, the refused reply and the good one make three.
    EXPECT_EQ(acknowledged_.size(), 3u);

    // Only one command holds the gate: another one cannot be prepared meanwhile.
    Json other = commandObject();
    // The id is replaced in all its places, so the command passes the manifest checks and fails at
    // the gate.
    other["id"] = other["aggregate_id"] = countedId(0xc, 3);
    other = withPayload(other, [](Json& payload) { payload["change_id"] = countedId(0xc, 3); });
    // The refusal is an SQLite error, so it is the database that keeps a second holder out.
    EXPECT_THROW(reconcile(other), SqliteError);
    EXPECT_EQ(commandRows(), "1");
    // The same change id with another request hash is a different intent. It conflicts with the
    // prepared command and does not replace it.
    EXPECT_EQ(refusalOf([&] { reconcile(withPayload(commandObject("SENT"), [](Json& payload) {
                  payload["request_hash"] = std::string(64, 'c');
              })); }),
              "RequestIntentConflict: RequestIntentConflict");
}

TEST_F(PaymentCommandTest, AFeedChangeThatDiffersIsRefusedAndLeavesNothing) {
    installWithPolicy();
    reconcile(commandObject());
    const auto refusal = [&](const Json& policy, const std::string& correlation = kChange) {
        return refusalOf([&] { applyFeed(policy, correlation); });
    };
    // The record fits the command, but the feed's correlation names another change.
    EXPECT_EQ(refusal(feedPolicy(4, kPaymentTerminal), countedId(0xc, 9)),
              "FormatException: Payment policy feed correlation differs");
    // Version 2 lies behind the applied version 3.
    EXPECT_EQ(refusal(feedPolicy(2, std::nullopt)), "RequestIntentConflict: RequestIntentConflict");
    EXPECT_EQ(refusal(feedPolicy(4, std::nullopt)), "RequestIntentConflict: RequestIntentConflict")
        << "the prepared command turns the policy on";
    // The policy is the right one, but a tombstone is refused for this kind.
    EXPECT_EQ(refusalOf([&] {
                  applyInPage(*storage_,
                              feedChange(kScope.branchId(), kPolicyKind, "1", kScope.branchId(), kChange,
                                         feedPolicy(4, kPaymentTerminal), "TOMBSTONE"),
                              [this](const BranchChange& change, const FeedTransaction& feed) {
                                  owner_->applyFeed(change, feed);
                              });
              }),
              "FormatException: Unsupported payment policy feed");
    // The prepared command outlives all the refusals: the gate is held, no policy document was
    // written and the evidence is still empty.
    EXPECT_EQ(gates(), "PAYMENT_CONFIGURATION=" + kChange);
    EXPECT_EQ(scalar("SELECT count(*) FROM local_documents WHERE kind='" + kPolicyKind + "'"), "0");
    EXPECT_EQ(scalar("SELECT feed_json FROM local_payment_commands"), std::nullopt);
}

TEST_F(PaymentCommandTest, AnInstalledCheckpointReleasesTheGateOnlyWhenItHoldsTheAcknowledgedChange) {
    installWithPolicy();
    reconcile(commandObject());
    // Version and terminal match the command, so the change id is the one thing that tells them
    // apart.
    installPolicy(policyObject(4, kPaymentTerminal, countedId(0xc, 9)));
    EXPECT_EQ(refusalOf([&] { runTask(owner_->incorporateCheckpoint(installed())); }),
              "StateError: Checkpoint does not incorporate acknowledged payment command")
        << "the same version from another change";
    // One second off the recorded installation is enough to be refused. The policy still names the
    // wrong change, so the installation is checked before the policy.
    EXPECT_EQ(refusalOf([&] { runTask(owner_->incorporateCheckpoint(installed("2025-03-01T05:00:01Z"))); }),
              "FormatException: Payment incorporation requires actual scoped checkpoint installation");

    installPolicy(policyObject(4, kPaymentTerminal, kChange));
    runTask(owner_->incorporateCheckpoint(installed()));
    EXPECT_EQ(gates(), "");
    // The feed_json column also takes checkpoint evidence, marked by its kind, with the manifest's
    // hash to name the checkpoint.
    EXPECT_EQ(scalar("SELECT feed_json FROM local_payment_commands"),
              R"({"kind":"CHECKPOINT","checkpoint_id":")" + sample::kCheckpoint + R"(","checkpoint_hash":")" +
                  installed().manifest.hash() + R"(","installed_at":"2025-03-01T05:00:00Z"})");
    runTask(owner_->incorporateCheckpoint(installed()));  // nothing held: nothing to do

    // An absent policy row is an error even when no gate is held, unlike the call above, which had
    // nothing to do.
    exec("DELETE FROM local_replica_rows WHERE kind='pos.branch_payment_policy'");
    EXPECT_EQ(refusalOf([&] { runTask(owner_->incorporateCheckpoint(installed())); }),
              "StateError: Installed payment policy is absent");
}

}  // namespace
}  // namespace tovera::test
