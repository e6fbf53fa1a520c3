// Retail directives applied by the directive owner inside a reconciling Full
// Sync: the B+1 commit of a recall over 500 lots and of a 1,000-line supplier
// return, each beside a bare branch writer command writing the same effects in
// the same run. Goal: within 1.5 times the bare command. Both are timed from
// the start of the commit's body to the storage's signal that the command
// committed; the owner's whole application (boundary checks, drain proof,
// effect identities, the commit, upload and acknowledgement) is shown beside.
// Then the recall feed owner checking and keeping the recall's echoes in pages
// of 100. Goal: at least 2,000 changes a second.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "main_runtime/directives/directive_owner_fixture.h"
#include "main_runtime/directives/recall_feed_owner.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/feed_transaction.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/main_transaction.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/sync/branch_change.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace {

using namespace tovera;

constexpr int kRecallLots = 500;
constexpr int kReturnLines = 1000;
constexpr int kPage = 100;

// Identifiers stay fresh across the library's repeated runs.
std::int64_t nextId() {
    static std::int64_t id = 3000000;
    return id += 4;
}

std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The owner's clock, noting when it was last read: the last reading before a
// commit is the admission that opens the commit's body.
class NotingClock final : public MainClock {
public:
    explicit NotingClock(std::shared_ptr<const MainClock> clock) : clock_(std::move(clock)) {}
    ProtocolInstant now() const override {
        lastRead_.store(steadyNanos());
        return clock_->now();
    }
    std::int64_t lastRead() const { return lastRead_.load(); }

private:
    std::shared_ptr<const MainClock> clock_;
    mutable std::atomic<std::int64_t> lastRead_{0};
};

// A Main in a reconciling USER Full Sync against the in-process directive service.
class DirectiveMain final : public test::DirectiveOwnerTest {
public:
    DirectiveMain() {
        ownerClock_ = noting_;
        SetUp();
        QObject::connect(storage_.get(), &MainStorage::committed, [this] {
            const std::int64_t start = commitStart_ < 0 ? noting_->lastRead() : commitStart_.load();
            commitNanos_ = steadyNanos() - start;
        });
    }
    ~DirectiveMain() override { TearDown(); }
    void TestBody() override {}

    // A new batch of the product with one stock of `lots` lots of 10 units, `quarantine` of each
    // quarantined; answers the batch and its lots.
    std::pair<std::string, std::vector<std::string>> newBatch(int lots, const std::string& quarantine) {
        const std::string batch = test::testUuid(nextId());
        const std::string stock = test::testUuid(nextId());
        addStock(stock, batch);
        std::vector<std::string> lotIds;
        std::vector<Json> held;
        for (int n = 0; n < lots; ++n) {
            lotIds.push_back(test::testUuid(nextId()));
            addLot(lotIds.back(), "10.000000", "0.000000", quarantine, "2026-06-01", stock);
            Json lot = test::SeededMainDatabase::lot(lotIds.back(), stock, "2026-06-01", "10.000000");
            lot["pharmacy_id"] = scope().pharmacyId();
            lot["branch_id"] = scope().branchId();
            lot["quarantine_projection"] = quarantine;
            held.push_back(std::move(lot));
        }
        // The service holds the same stock, so that its echoes carry the lots and the stock too.
        const std::string total = Quantity::fromUnits(Quantity("10.000000").units() * lots).toWire();
        const std::string quarantined = Quantity::fromUnits(Quantity(quarantine).units() * lots).toWire();
        service_.holdStock(held, {Json{{"id", stock},
                                       {"pharmacy_id", scope().pharmacyId()},
                                       {"branch_id", scope().branchId()},
                                       {"manufacturing_batch_id", batch},
                                       {"row_version", "1"},
                                       {"physical_on_hand_projection", total},
                                       {"on_hold_projection", "0.000000"},
                                       {"quarantine_projection", quarantined}}});
        return {batch, lotIds};
    }

    RemoteRequiredWork recallOf(const std::string& batch) {
        const Json payload{{"recall_id", test::testUuid(nextId())},
                           {"human_request_id", test::testUuid(nextId())},
                           {"manufacturing_batch_id", batch},
                           {"reason", "Contaminated"},
                           {"source_reference", nullptr}};
        return offer("RECALL", payload, test::testUuid(nextId()));
    }

    RemoteRequiredWork supplierReturnOf(const std::vector<std::string>& lots) {
        Json lines = Json::array();
        for (const std::string& lot : lots) {
            lines.push_back(Json{{"inventory_lot_id", lot},
                                 {"base_unit_quantity", "1"},
                                 {"unit_cost_snapshot", "1.5"},
                                 {"reason", "Recalled"}});
        }
        const Json payload{{"supplier_id", test::testUuid(nextId())},
                           {"return_number", "SR-" + std::to_string(nextId())},
                           {"notes", nullptr},
                           {"lines", std::move(lines)}};
        return offer("SUPPLIER_RETURN", payload, test::testUuid(nextId()));
    }

    // The directive applied by the owner, and the seconds its commit took.
    std::pair<StoredLocalResult, double> applied(const RemoteRequiredWork& work) {
        // The owner's commit starts at its clock's last reading before the storage signals it.
        commitStart_ = -1;
        StoredLocalResult result = test::runTask(owner_->apply(work, permit()), std::chrono::minutes(5));
        return {std::move(result), committedSeconds()};
    }
    void frozen(const RemoteRequiredWork& work) { prepareDrain({work}); }

    // A sequence slot held for a directive at the last sequence, as a boundary leaves it.
    std::pair<std::string, std::string> heldSlot() {
        const std::string directive = test::testUuid(nextId());
        const std::string boundary = test::testUuid(nextId());
        exec("DELETE FROM local_documents WHERE kind='MAIN_DIRECTIVE_SEQUENCE_SLOT'");
        putDocument("MAIN_DIRECTIVE_SEQUENCE_SLOT", scope().terminalId(),
                    Json{{"directive_id", directive},
                         {"boundary_id", boundary},
                         {"full_sync_run_id", kDirectiveRun},
                         {"session_id", kSession},
                         {"drain_through_local_sequence", scalar("SELECT last_sequence FROM main_metadata").value()}});
        return {directive, boundary};
    }

    // The same effects through a bare command of the branch writer in the held slot; the seconds it took.
    double bareCommand(const std::pair<std::string, std::string>& slot, const Json& effects) {
        const MainCommitIntent intent{slot.first, MainRecallDirectiveOwner::kActor, test::testUuid(nextId()),
                                      SupportedOperation::parse("RETAIL_DIRECTIVE_APPLICATION", "1"),
                                      Json{{"directive_id", slot.first}}};
        const Json application{{"directive_id", slot.first}, {"boundary_id", slot.second}, {"effects", effects}};
        commit(
            intent,
            [this, application](const MainTransaction& transaction) {
                commitStart_ = steadyNanos();
                for (const Json& effect : application.at("effects")) {
                    transaction.addDirectiveEffect(stringField(effect, "movement_id"),
                                                   stringField(effect, "inventory_lot_id"),
                                                   stringField(effect, "movement_type"),
                                                   Quantity(stringField(effect, "base_unit_quantity")));
                }
                return CommitProjection{application, application};
            },
            [](StorageTransaction&, const std::string&) {}, permit());
        return committedSeconds();
    }

    // Echoes of earlier uploads are left out of the next echoesOf.
    void forgetEchoes() { echoes_.clear(); }

    // The echoes the branch feed gave of the applied directive's upload, as feed changes.
    std::vector<BranchChange> echoesOf(const StoredLocalResult& result) {
        std::vector<BranchChange> changes;
        std::int64_t revision = 0;
        for (Json change : echoes_) {
            change["id"] = test::testUuid(nextId());
            change["branch_id"] = scope().branchId();
            change["branch_revision"] = std::to_string(++revision);
            change["operation"] = "UPSERT";
            change["correlation_id"] = result.envelope().id();
            change["created_at"] = "2025-03-01T10:00:00Z";
            changes.push_back(BranchChange::fromJson(change));
        }
        return changes;
    }

    MainStorage& storage() { return *storage_; }

private:
    double committedSeconds() const { return double(commitNanos_) / 1e9; }

    std::shared_ptr<NotingClock> noting_ = std::make_shared<NotingClock>(clock_);
    std::atomic<std::int64_t> commitStart_{0};
    std::int64_t commitNanos_ = 0;
};

// The Mains of the run, made once: one applies the directives, one runs the bare commands, one
// checks echoes. They close before the application ends.
std::map<std::string, std::unique_ptr<DirectiveMain>> mains;

DirectiveMain& mainFor(const std::string& role) {
    std::unique_ptr<DirectiveMain>& found = mains[role];
    if (!found) found = std::make_unique<DirectiveMain>();
    return *found;
}

// The effects the owner committed for each kind, kept for the bare commands.
std::map<std::string, Json>& committedEffects() {
    static std::map<std::string, Json> effects;
    return effects;
}

// Each bare effect gets fresh ids on lots of its own Main.
Json bareEffects(DirectiveMain& main, const Json& effects, const std::string& quarantine) {
    const std::vector<std::string> lots = main.newBatch(static_cast<int>(effects.size()), quarantine).second;
    Json fresh = Json::array();
    for (std::size_t n = 0; n < effects.size(); ++n) {
        Json effect = effects.at(n);
        effect["movement_id"] = test::testUuid(nextId());
        effect["inventory_lot_id"] = lots.at(n);
        fresh.push_back(std::move(effect));
    }
    return fresh;
}

// Applies one freshly frozen directive of `kind`, offered by `offer`, per pass; its commit is the time.
void DirectiveCommit(benchmark::State& state, const std::string& kind,
                     const std::function<RemoteRequiredWork(DirectiveMain&)>& offer) {
    DirectiveMain& main = mainFor("owner");
    double applying = 0;
    for (auto _ : state) {
        const RemoteRequiredWork work = offer(main);
        main.frozen(work);
        const auto started = std::chrono::steady_clock::now();
        const auto [result, commit] = main.applied(work);
        applying += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(commit);
        committedEffects()[kind] = syncObject(result.resultJson()).at("application").at("effects");
    }
    state.counters["effects"] = double(committedEffects()[kind].size());
    state.counters["whole_apply_ms"] = applying * 1000 / double(state.iterations());
}

void RecallCommit(benchmark::State& state) {
    DirectiveCommit(state, "RECALL",
                    [](DirectiveMain& main) { return main.recallOf(main.newBatch(kRecallLots, "0.000000").first); });
}

void SupplierReturnCommit(benchmark::State& state) {
    DirectiveCommit(state, "SUPPLIER_RETURN", [](DirectiveMain& main) {
        return main.supplierReturnOf(main.newBatch(kReturnLines, "1.000000").second);
    });
}

void BareCommand(benchmark::State& state, const std::string& kind, const std::string& quarantine) {
    DirectiveMain& main = mainFor("bare");
    const Json& effects = committedEffects().at(kind);
    for (auto _ : state) {
        const Json fresh = bareEffects(main, effects, quarantine);
        const std::pair<std::string, std::string> slot = main.heldSlot();
        state.SetIterationTime(main.bareCommand(slot, fresh));
    }
    state.counters["effects"] = double(effects.size());
}

void BareRecallCommand(benchmark::State& state) { BareCommand(state, "RECALL", "0.000000"); }
void BareSupplierReturnCommand(benchmark::State& state) { BareCommand(state, "SUPPLIER_RETURN", "1.000000"); }

// The recall's echoes (its root and request, a line and a movement per lot, then each lot and the
// stock) checked and kept in pages of 100, each page one write transaction.
void RecallEchoPages(benchmark::State& state) {
    DirectiveMain& main = mainFor("echo");
    const RemoteRequiredWork work = main.recallOf(main.newBatch(kRecallLots, "0.000000").first);
    main.frozen(work);
    main.forgetEchoes();
    const std::vector<BranchChange> changes = main.echoesOf(main.applied(work).first);
    const MainRecallFeedOwner owner(main.storage());
    for (auto _ : state) {
        for (std::size_t first = 0; first < changes.size(); first += kPage) {
            auto page = [&](StorageTransaction& transaction) {
                const FeedTransaction feed(transaction);
                for (std::size_t n = first; n < changes.size() && n < first + kPage; ++n) owner.apply(changes[n], feed);
            };
            test::runTask(main.storage().serialized(page), std::chrono::minutes(5));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(changes.size()));
    state.counters["changes"] = double(changes.size());
}

BENCHMARK(RecallCommit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BareRecallCommand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(SupplierReturnCommit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BareSupplierReturnCommand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(RecallEchoPages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int status = bench::runBenchmarks(argc, argv);
    mains.clear();
    return status;
}
