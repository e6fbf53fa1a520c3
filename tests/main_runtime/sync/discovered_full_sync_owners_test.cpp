/*
 * Checks how DiscoveredFullSyncOwners hands recorded required work to the owner of each kind
 * during a full synchronization. Tests put commands, source effects and directives into a real
 * RequiredWorkStore and run one step of the synchronization over it. The fake owners append to one
 * shared call log and, where a real step would finish an item, record it again in its new state.
 * Expected results are therefore the order of calls in that log, or the text of a refusal.
 */
#include "main_runtime/sync/discovered_full_sync_owners.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/sync/full_sync_fixture.h"
#include "main_runtime/sync/required_work_samples.h"
#include "main_runtime/write/required_work_store.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

// Directives and the lot-bound waste commands share this lot, which is what makes an expiry
// directive wait for waste.
const std::string kLot = testUuid(710);

// The fixture's store scope, for the fakes below.
struct Samples : FullSyncStoreTest {
    using FullSyncStoreTest::scope;
};

// What every owner was asked, in order: "waste.apply <id>".
using Calls = std::vector<std::string>;

// Finds nothing new: the tests store the work themselves, and only the moment of each refresh is
// of interest.
class FakeDiscovery final : public FullSyncWorkDiscovery {
public:
    explicit FakeDiscovery(Calls& calls) : calls_(calls) {}
    QCoro::Task<void> refresh() override {
        calls_.push_back("refresh");
        co_return;
    }

private:
    // A reference to the fixture's log, so that calls to different owners stay in one sequence.
    Calls& calls_;
};

// Resolves what it is given by recording the item again in a final state.
class Resolver {
public:
    explicit Resolver(RequiredWorkStore& work) : work_(work) {}
    // Takes its arguments by value because a coroutine may still use them after the caller's own
    // objects are gone.
    QCoro::Task<void> resolve(RemoteRequiredWork item, std::string state) {
        Json raw = Json::parse(item.rawText());
        raw["state"] = state;
        const MainStoreScope scope = Samples::scope();
        // Anything that is not a source effect is rebuilt as a command, so directives must not
        // come here; FakeDirectives records its own.
        const RemoteRequiredWork final = item.kind() == RequiredWorkKind::sourceEffect
                                             ? RemoteRequiredWork::sourceEffect(WireJson::javascript(raw), scope)
                                             : RemoteRequiredWork::command(WireJson::javascript(raw), scope, true);
        // Storing the item in its new state is what lets the code under test see it as done at its
        // next reading.
        co_await work_.remember(final);
    }

private:
    RequiredWorkStore& work_;
};

// The public fields are set by tests: prepared lists the payments already prepared, gateHeld says
// a change still awaits acknowledgement, and incorporation is an error to throw.
class FakePayments final : public FullSyncPaymentCommands {
public:
    FakePayments(Calls& calls, Resolver& resolver) : calls_(calls), resolver_(resolver) {}
    std::set<std::string> prepared;
    bool gateHeld = false;
    std::exception_ptr incorporation;

    QCoro::Task<bool> hasPrepared(std::string id) override { co_return prepared.count(id) > 0; }
    QCoro::Task<bool> reconcile(RemoteRequiredWork item) override {
        calls_.push_back("payment.reconcile " + item.id());
        // The payment ends ACKNOWLEDGED in the store, so it is no longer pending work for the run.
        co_await resolver_.resolve(item, "ACKNOWLEDGED");
        co_return true;
    }
    QCoro::Task<bool> awaitingAcknowledgement() override { co_return gateHeld; }
    QCoro::Task<void> incorporateCheckpoint(InstalledCheckpoint) override {
        calls_.push_back("payment.incorporate");
        // Thrown after the call is logged, so a failed incorporation still shows in the log.
        if (incorporation) std::rethrow_exception(incorporation);
        co_return;
    }

private:
    Calls& calls_;
    Resolver& resolver_;
};

// Applying moves the effect to APPLIED in the store; reporting changes nothing and answers false.
class FakeSourceEffects final : public FullSyncSourceEffects {
public:
    FakeSourceEffects(Calls& calls, Resolver& resolver) : calls_(calls), resolver_(resolver) {}
    QCoro::Task<bool> apply(RemoteRequiredWork item, FullSyncTechnicalPermit) override {
        calls_.push_back("source.apply " + item.id());
        co_await resolver_.resolve(item, "APPLIED");
        co_return true;
    }
    QCoro::Task<bool> report(RemoteRequiredWork item, InstalledCheckpoint) override {
        calls_.push_back("source.report " + item.id());
        co_return false;
    }

private:
    Calls& calls_;
    Resolver& resolver_;
};

// The count, transfer and waste owners: they prepare what they are given.
class FakeCommands final : public FullSyncCountCommands,
                           public FullSyncTransferCommands,
                           public FullSyncWasteCommands {
public:
    // One class serves three interfaces, and the name given here tells the instances apart in the
    // log. The overloads of apply differ in the permit: the tests show count and transfer reaching
    // the one with a required permit, and waste the one with an optional permit.
    FakeCommands(Calls& calls, std::string name) : calls_(calls), name_(std::move(name)) {}
    std::set<std::string> done;

    QCoro::Task<void> apply(RemoteRequiredWork item, FullSyncTechnicalPermit permit) override {
        // The retry count is logged to show that the permit was passed on; permit() has 0, hence
        // the trailing " 0".
        calls_.push_back(name_ + ".apply " + item.id() + " " + std::to_string(permit.fullSyncRetryCount));
        // Only the id is noted. The stored command stays PENDING, so it counts as prepared but not
        // as finished.
        done.insert(item.id());
        co_return;
    }
    QCoro::Task<void> apply(RemoteRequiredWork item, std::optional<FullSyncTechnicalPermit> permit) override {
        calls_.push_back(name_ + ".apply " + item.id() + (permit ? " permit" : ""));
        done.insert(item.id());
        co_return;
    }
    QCoro::Task<void> prepareCancellation(RemoteRequiredWork item,
                                          std::optional<FullSyncTechnicalPermit> permit) override {
        // Does not add to done, so a command whose cancellation was prepared is still not reported
        // as prepared.
        calls_.push_back(name_ + ".prepareCancellation " + item.id() + (permit ? " permit" : ""));
        co_return;
    }
    QCoro::Task<bool> prepared(std::string id) override { co_return done.count(id) > 0; }

private:
    Calls& calls_;
    std::string name_;
};

// Holds what the directive owner would know: preparedIds for directives applied here, recorded for
// those whose checkpoint is noted. Tests can fill preparedIds beforehand to imitate an earlier
// attempt.
class FakeDirectives final : public FullSyncRecallDirectives {
public:
    FakeDirectives(Calls& calls, RequiredWorkStore& work) : calls_(calls), work_(work) {}
    std::set<std::string> preparedIds;
    std::set<std::string> recorded;
    bool incorporatedAnswer = true;

    QCoro::Task<void> prepareSharedDrain(std::vector<RemoteRequiredWork> ordered, FullSyncTechnicalPermit) override {
        // The ids are joined in the order received, so the log also shows how the directives were
        // sorted.
        std::string ids;
        for (const RemoteRequiredWork& item : ordered) ids += " " + item.id();
        calls_.push_back("directive.prepareSharedDrain" + ids);
        co_return;
    }
    QCoro::Task<void> apply(RemoteRequiredWork item, FullSyncTechnicalPermit) override {
        calls_.push_back("directive.apply " + item.id());
        // Marks the directive as prepared and stores it as ACKNOWLEDGED, the state from which the
        // checkpoint steps go on.
        preparedIds.insert(item.id());
        Json raw = Json::parse(item.rawText());
        raw["state"] = "ACKNOWLEDGED";
        co_await work_.remember(
            RemoteRequiredWork::directive(WireJson::javascript(raw), Samples::scope(), false));
    }
    QCoro::Task<void> recordCurrentCheckpoint(RemoteRequiredWork item) override {
        calls_.push_back("directive.recordCheckpoint " + item.id());
        // From here on checkpointRecorded answers true for this directive.
        recorded.insert(item.id());
        co_return;
    }
    QCoro::Task<bool> prepared(std::string id) override { co_return preparedIds.count(id) > 0; }
    QCoro::Task<bool> checkpointRecorded(std::string id) override { co_return recorded.count(id) > 0; }
    QCoro::Task<bool> incorporated(InstalledCheckpoint) override { co_return incorporatedAnswer; }

private:
    Calls& calls_;
    RequiredWorkStore& work_;
};

class DiscoveredOwnersTest : public FullSyncStoreTest {
protected:
    // The order matters: the base opens the storage that the work store needs, and the resolver
    // and the fakes keep references to what is built before them.
    void SetUp() override {
        FullSyncStoreTest::SetUp();
        work_ = std::make_unique<RequiredWorkStore>(*storage_);
        resolver_ = std::make_unique<Resolver>(*work_);
        discovery_ = std::make_unique<FakeDiscovery>(calls_);
        payments_ = std::make_unique<FakePayments>(calls_, *resolver_);
        sources_ = std::make_unique<FakeSourceEffects>(calls_, *resolver_);
        counts_ = std::make_unique<FakeCommands>(calls_, "count");
        transfers_ = std::make_unique<FakeCommands>(calls_, "transfer");
        waste_ = std::make_unique<FakeCommands>(calls_, "waste");
        directives_ = std::make_unique<FakeDirectives>(calls_, *work_);
    }

    // Every owner present, or only those the Main carries today.
    DiscoveredFullSyncOwners owners(bool allPresent = true) {
        // Payments and source effects are given in both cases; the other owners stay unset unless
        // all are asked for.
        DiscoveredFullSyncOwners::Owners given{*payments_, *sources_};
        if (allPresent) {
            given.countCommands = counts_.get();
            given.transferCommands = transfers_.get();
            given.wasteCommands = waste_.get();
            given.recallDirectives = directives_.get();
            // Not an owner but a callback, logged like the rest so that its place between apply
            // and recordCheckpoint can be checked.
            given.directiveCheckpoint = [this](FullSyncTechnicalPermit) -> QCoro::Task<void> {
                calls_.push_back("directive.checkpoint");
                co_return;
            };
        }
        return DiscoveredFullSyncOwners(*storage_, *discovery_, *work_, given);
    }

    void remember(const RemoteRequiredWork& item) { runTask(work_->remember(item)); }
    void command(const std::string& id, const std::string& type, const std::string& state = "PENDING",
                 const Json& payload = Json::object()) {
        // Stored through the same decoding as work from the cloud, so the sample must be a
        // complete command.
        remember(RemoteRequiredWork::command(WireJson::javascript(commandObject(scope(), id, state, type, 1, payload)),
                                             scope(), true));
    }
    void sourceEffect(const std::string& id, const std::string& state = "PENDING") {
        remember(RemoteRequiredWork::sourceEffect(WireJson::javascript(sourceEffectObject(scope(), id, state)),
                                                  scope()));
    }
    void directive(const std::string& id, const std::string& kind, const std::string& state = "PENDING",
                   const std::string& createdAt = "2025-03-01T03:00:00Z") {
        Json raw = flatDirective(scope(), id, state, kind, kLot);
        // The creation time is set per directive so that tests can control which is older.
        raw["created_at"] = createdAt;
        remember(RemoteRequiredWork::directive(WireJson::javascript(raw), scope(), false));
    }

    FullSyncRun runOf(FullSyncReason reason) { return run(answer("RECONCILING", 0, reason)); }
    FullSyncTechnicalPermit permit() const { return {kRun, kSession, 0}; }
    // Empties the log while returning it, so the next check sees only later calls.
    Calls take() { return std::exchange(calls_, {}); }

    // Declared before the fakes that refer to it: members are destroyed in reverse order, so the
    // log outlives them.
    Calls calls_;
    std::unique_ptr<RequiredWorkStore> work_;
    std::unique_ptr<Resolver> resolver_;
    std::unique_ptr<FakeDiscovery> discovery_;
    std::unique_ptr<FakePayments> payments_;
    std::unique_ptr<FakeSourceEffects> sources_;
    std::unique_ptr<FakeCommands> counts_;
    std::unique_ptr<FakeCommands> transfers_;
    std::unique_ptr<FakeCommands> waste_;
    std::unique_ptr<FakeDirectives> directives_;
};

const std::string kPayment = testUuid(711);
const std::string kSource = testUuid(712);
const std::string kWaste = testUuid(713);
const std::string kCountCommand = testUuid(714);
const std::string kTransfer = testUuid(715);
const std::string kRecall = testUuid(716);
const std::string kExpiry = testUuid(717);

// ---- reconcile ----

TEST_F(DiscoveredOwnersTest, AUserRunAppliesEveryOwnerInItsOrderAndAcceptsPreparedCommands) {
    // The commands are stored as transfer, count, waste and payment, the reverse of the order
    // expected below, so the order cannot come from insertion.
    command(kTransfer, "TRANSFER_HOLD");
    command(kCountCommand, "COUNT");
    command(kWaste, "WASTE");
    sourceEffect(kSource);
    command(kPayment, "PAYMENT_CONFIGURATION");
    directive(kRecall, "RECALL");
    DiscoveredFullSyncOwners owners = this->owners();

    runTask(owners.reconcile(runOf(FullSyncReason::user), permit()));

    // Payments, source effects and directives are each followed by a refresh, and waste, count and
    // transfer come last without one. The count and the transfer stay PENDING in the store, yet
    // the run ends without a refusal because both are prepared.
    const Calls expected{"refresh",
                         "payment.reconcile " + kPayment,
                         "refresh",
                         "source.apply " + kSource,
                         "refresh",
                         "directive.prepareSharedDrain " + kRecall,
                         "directive.apply " + kRecall,
                         "directive.checkpoint",
                         "directive.recordCheckpoint " + kRecall,
                         "refresh",
                         "waste.apply " + kWaste + " permit",
                         "count.apply " + kCountCommand + " 0",
                         "transfer.apply " + kTransfer + " 0"};
    EXPECT_EQ(take(), expected);
}

// Both items are still PENDING, but neither owner is called: the log holds two refreshes and the
// run is accepted.
TEST_F(DiscoveredOwnersTest, ABootstrapRunDefersNewPaymentsSkipsSourceEffectsAndWasteAndAcceptsThemAtTheEnd) {
    command(kPayment, "PAYMENT_CONFIGURATION");
    sourceEffect(kSource);
    DiscoveredFullSyncOwners owners = this->owners();

    runTask(owners.reconcile(runOf(FullSyncReason::bootstrap), permit()));

    EXPECT_EQ(take(), (Calls{"refresh", "refresh"}));
}

TEST_F(DiscoveredOwnersTest, WorkWithoutALocalOwnerIsUnimplementedAtTheOwnerCheck) {
    command(kCountCommand, "COUNT");
    // Without a count owner nobody can prepare the command, so the run itself refuses it by type
    // and id.
    DiscoveredFullSyncOwners missing = owners(false);
    EXPECT_EQ(refusalOf([&] { runTask(missing.reconcile(runOf(FullSyncReason::user), permit())); }),
              "UnimplementedRequiredWork: Unimplemented command owner COUNT (" + kCountCommand + ")");

    // Prepared counts pass only where the stage allows them.
    DiscoveredFullSyncOwners present = owners();
    // Now the fake owner prepares the count and leaves it PENDING, which reconcile accepts.
    // requireOwners below is stricter and refuses the same command with the same message.
    runTask(present.reconcile(runOf(FullSyncReason::user), permit()));
    EXPECT_EQ(refusalOf([&] { runTask(present.requireOwners(runOf(FullSyncReason::user))); }),
              "UnimplementedRequiredWork: Unimplemented command owner COUNT (" + kCountCommand + ")");
}

TEST_F(DiscoveredOwnersTest, ADirectiveWithoutItsOwnerFailsUnlessTheRunIsANewDay) {
    directive(kRecall, "RECALL");
    DiscoveredFullSyncOwners missing = owners(false);
    EXPECT_EQ(refusalOf([&] { runTask(missing.reconcile(runOf(FullSyncReason::user), permit())); }),
              "UnimplementedRequiredWork: Unimplemented directive owner RECALL (" + kRecall + ")");
    // The same directive and the same missing owner, but a new day run passes over it.
    runTask(missing.reconcile(runOf(FullSyncReason::newDay), permit()));
}

// ---- directives ----

TEST_F(DiscoveredOwnersTest, CheckpointsOnlyStopsAtAFirstDirectiveThatIsNotAcknowledged) {
    directive(kRecall, "RECALL");
    DiscoveredFullSyncOwners owners = this->owners();
    // The second argument asks for checkpoints only. The recall is still PENDING, so nothing is
    // called, not even a refresh.
    runTask(owners.reconcileRecalls(permit(), true));
    EXPECT_TRUE(take().empty());
}

TEST_F(DiscoveredOwnersTest, AnAcknowledgedDirectiveThisMainPreparedIsOrderedUntilItsCheckpointIsRecorded) {
    directive(kRecall, "RECALL", "ACKNOWLEDGED");
    // The id is in preparedIds but not in recorded: the state left when an earlier attempt applied
    // the directive and stopped before noting its checkpoint.
    directives_->preparedIds.insert(kRecall);
    DiscoveredFullSyncOwners owners = this->owners();

    runTask(owners.reconcileRecalls(permit(), true));

    // The whole sequence runs again, apply included, although the directive was acknowledged
    // before. Once its checkpoint is recorded, one refresh follows and the pass ends.
    EXPECT_EQ(take(), (Calls{"directive.prepareSharedDrain " + kRecall, "directive.apply " + kRecall,
                             "directive.checkpoint", "directive.recordCheckpoint " + kRecall, "refresh"}));
}

TEST_F(DiscoveredOwnersTest, TheReservedDirectiveGoesFirstEvenBeforeARecallAndWhileItAwaitsWaste) {
    // The recall is an hour older than the expiry, so the age of the two would put it first as
    // well; only the slot below speaks for the expiry.
    directive(kRecall, "RECALL", "PENDING", "2025-03-01T01:00:00Z");
    directive(kExpiry, "EXPIRY_MANUAL", "PENDING", "2025-03-01T02:00:00Z");
    command(kWaste, "WASTE", "PENDING", Json{{"inventory_lot_id", kLot}});
    // The slot is a document kept under the terminal id that names the directive reserved to go
    // next.
    putDocument("MAIN_DIRECTIVE_SEQUENCE_SLOT", scope().terminalId(), Json{{"directive_id", kExpiry}});
    DiscoveredFullSyncOwners owners = this->owners();

    // None of the fakes clears the slot, so the pass cannot finish and ends in a refusal instead
    // of repeating without end.
    EXPECT_EQ(refusalOf([&] { runTask(owners.reconcileRecalls(permit())); }),
              "StateError: Directive reconciliation remains bounded");
    const Calls calls = take();
    ASSERT_FALSE(calls.empty());
    // The reserved expiry leads both the shared drain and the applies, even with waste pending on
    // its lot.
    EXPECT_EQ(calls[0], "directive.prepareSharedDrain " + kExpiry + " " + kRecall);
    EXPECT_EQ(calls[1], "directive.apply " + kExpiry);
    // The owner check refuses as well while the slot is still taken.
    EXPECT_EQ(refusalOf([&] { runTask(owners.requireOwners(runOf(FullSyncReason::user))); }),
              "StateError: Original directive slot remains unresolved");
}

TEST_F(DiscoveredOwnersTest, AReservedSlotNamingNoRecordedDirectiveIsRefused) {
    // The slot names a directive that was not stored, so there is nothing to resume; the pass is
    // refused instead of choosing another one.
    putDocument("MAIN_DIRECTIVE_SEQUENCE_SLOT", scope().terminalId(), Json{{"directive_id", kExpiry}});
    DiscoveredFullSyncOwners owners = this->owners();
    EXPECT_EQ(refusalOf([&] { runTask(owners.reconcileRecalls(permit())); }),
              "StateError: Original reserved directive is not recovered");
}

// ---- the owner check ----

TEST_F(DiscoveredOwnersTest, AnExpiryDirectiveWaitingForWasteAsksForANewAttemptOnlyWhenTheWasteIsPrepared) {
    // Both concern kLot: the directive through its helper, the waste through the lot id in its
    // payload.
    directive(kExpiry, "EXPIRY_MANUAL");
    command(kWaste, "WASTE", "PENDING", Json{{"inventory_lot_id", kLot}});
    DiscoveredFullSyncOwners owners = this->owners();

    EXPECT_EQ(refusalOf([&] { runTask(owners.requireOwners(runOf(FullSyncReason::user))); }),
              "ExpiryAwaitsWaste: Expiry directive " + kExpiry +
                  " waits for pending Waste on its lot that Main cannot apply in this synchronization");
    // Adding the id directly makes prepared() answer true without an apply. The waste is now ready
    // to drain, so the refusal changes from one that cannot be solved in this synchronization to
    // one that asks for a new attempt.
    waste_->done.insert(kWaste);
    EXPECT_EQ(refusalOf([&] { runTask(owners.requireOwners(runOf(FullSyncReason::user))); }),
              "FullSyncNewAttemptRequired: FullSyncNewAttemptRequired: Expiry directive " + kExpiry +
                  " waits for its lot Waste to drain under a fresh pause");
}

// ---- drains and checkpoints ----

TEST_F(DiscoveredOwnersTest, TheFirstDrainPreparesWasteAndTheFirstRecallOfTheOriginalRun) {
    command(kWaste, "WASTE");
    directive(kRecall, "RECALL");
    DiscoveredFullSyncOwners owners = this->owners();
    // No run has begun in the store yet, so there is no drain context to match and the call is
    // refused.
    EXPECT_EQ(refusalOf([&] { runTask(owners.beforeDrain(context())); }),
              "StateError: Original Full Sync drain context required");

    begin(context());
    // The stage is stored before the call because beforeDrain is given the same context both
    // times; the stored stage is what differs.
    runTask(store().stage(kRun, "FIRST_DRAIN"));
    runTask(owners.beforeDrain(context()));
    // The first drain covers both kinds of work: the waste cancellation is prepared first, then
    // the recall.
    EXPECT_EQ(take(), (Calls{"refresh", "refresh", "waste.prepareCancellation " + kWaste + " permit",
                             "directive.prepareSharedDrain " + kRecall}));

    runTask(store().stage(kRun, "SECOND_DRAIN"));
    runTask(owners.beforeDrain(context()));
    // At the second drain the waste is prepared again but the recall is not, although both are
    // still PENDING.
    EXPECT_EQ(take(), (Calls{"refresh", "waste.prepareCancellation " + kWaste + " permit"}));
}

TEST_F(DiscoveredOwnersTest, ACheckpointIsReplacedWhileThePaymentGateWaitsForItsChange) {
    DiscoveredFullSyncOwners owners = this->owners();
    const InstalledCheckpoint checkpoint{
        CheckpointManifest::decode(WireJson::javascript(sealedManifest(scope(), kCheckpoint, kRun, kSession, 0, "0"))),
        ProtocolInstant::parse("2025-03-01T05:00:00Z")};
    // False keeps the checkpoint. Here the payments incorporate it, nothing awaits acknowledgement
    // and the directives report it as incorporated.
    EXPECT_FALSE(runTask(owners.afterCheckpoint(runOf(FullSyncReason::user), checkpoint)));

    // With no gate held, a failed incorporation is a real error and reaches the caller unchanged.
    payments_->incorporation = std::make_exception_ptr(StateError("Checkpoint lacks the payment change"));
    EXPECT_EQ(refusalOf([&] { runTask(owners.afterCheckpoint(runOf(FullSyncReason::user), checkpoint)); }),
              "StateError: Checkpoint lacks the payment change");
    // The same failure is now expected, since the change still awaits its acknowledgement. The
    // answer is true, meaning another checkpoint must replace this one.
    payments_->gateHeld = true;
    EXPECT_TRUE(runTask(owners.afterCheckpoint(runOf(FullSyncReason::user), checkpoint)));

    payments_->incorporation = nullptr;
    directives_->incorporatedAnswer = false;
    EXPECT_TRUE(runTask(owners.afterCheckpoint(runOf(FullSyncReason::user), checkpoint)));
}

TEST_F(DiscoveredOwnersTest, ABootstrapCheckpointOfAnotherAttemptIsForeign) {
    // An effect that is already APPLIED needs no apply, only a report against the installed
    // checkpoint.
    sourceEffect(kSource, "APPLIED");
    DiscoveredFullSyncOwners owners = this->owners();
    // Builds checkpoints that differ only in the retry count they were sealed under.
    const auto checkpointOf = [&](int retryCount) {
        return InstalledCheckpoint{CheckpointManifest::decode(WireJson::javascript(
                                       sealedManifest(scope(), kCheckpoint, kRun, kSession, retryCount, "0"))),
                                   ProtocolInstant::parse("2025-03-01T05:00:00Z")};
    };
    EXPECT_FALSE(runTask(owners.afterCheckpoint(runOf(FullSyncReason::bootstrap), checkpointOf(0))));
    // The report is the last call, and its answer of false does not cause the checkpoint to be
    // replaced.
    EXPECT_EQ(take().back(), "source.report " + kSource);
    // Run and session match, but the retry count is 1 where the run's attempt is 0, so the
    // checkpoint belongs to another attempt.
    EXPECT_EQ(refusalOf([&] { runTask(owners.afterCheckpoint(runOf(FullSyncReason::bootstrap), checkpointOf(1))); }),
              "FormatException: Foreign source incorporation checkpoint");
}

}  // namespace
}  // namespace tovera::test
