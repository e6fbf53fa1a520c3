// Retail directives applied by the directive owner inside a reconciling Full
// Sync: the B+1 commit of a recall over 500 lots and of a 1,000-line supplier
// return, each beside a bare branch writer command writing the same effects,
// in the same application payload, in the same run. Goal: within 1.5 times the
// bare command. A second bare command writes the owner's other rows too: the
// local application document, made before its body, as the document and the
// stored result; the owner's commit beside it is the owner's work beyond the
// rows it must write. All are timed from the start of the commit's body to the
// storage's signal that the command committed, in wall time and in the storage
// worker's CPU time (commit_worker_cpu_ms); the owner's whole application
// (boundary checks, drain proof, effect identities, the commit, upload and
// acknowledgement) is shown beside. Each commit runs on a Main of its own, as a
// Main stands once a checkpoint has incorporated its earlier applications.
// Then the recall feed owner checking and keeping the recall's echoes in pages
// of 100. Goal: at least 2,000 changes a second.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QObject>

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_main.h"
#include "worker_cpu.h"
#include "main_runtime/directives/directive_evidence.h"
#include "main_runtime/directives/directive_owner_fixture.h"
#include "main_runtime/directives/recall_feed_owner.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/feed_transaction.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/main_transaction.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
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

std::int64_t cpuNanos(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Where a commit's body started, in wall time and in the CPU time of the thread it runs on, so
// that the storage's signal can tell both once the command has committed.
struct CommitStart {
    std::int64_t wall = 0;
    std::int64_t cpu = 0;
    clockid_t thread{};

    static CommitStart here() {
        CommitStart start;
        pthread_getcpuclockid(pthread_self(), &start.thread);
        start.wall = steadyNanos();
        start.cpu = cpuNanos(start.thread);
        return start;
    }
};

// The owner's clock, noting when it was last read: the last reading before a
// commit is the admission that opens the commit's body.
class NotingClock final : public MainClock {
public:
    explicit NotingClock(std::shared_ptr<const MainClock> clock) : clock_(std::move(clock)) {}
    ProtocolInstant now() const override {
        const CommitStart start = CommitStart::here();
        const std::lock_guard lock(mutex_);
        lastRead_ = start;
        return clock_->now();
    }
    CommitStart lastRead() const {
        const std::lock_guard lock(mutex_);
        return lastRead_;
    }

private:
    std::shared_ptr<const MainClock> clock_;
    mutable std::mutex mutex_;
    mutable CommitStart lastRead_;
};

// A local application document's kind and text, and where its application's text lies in it.
struct BareDocument {
    std::string kind;
    std::string text;
    CommitProjection::TextPart application;
};

// The owner's local application document `owned` with `application` in place of its own.
BareDocument documentWith(Json owned, const Json& application) {
    const std::string kind = localApplicationKind(stringField(owned, "kind"));
    owned["application"] = nullptr;
    std::string text = WireJson::javascript(owned);
    const std::string member = R"("application":)";
    const std::size_t offset = text.find(member + "null") + member.size();
    const std::string applicationText = WireJson::javascript(application);
    text.replace(offset, std::string_view("null").size(), applicationText);
    return BareDocument{kind, std::move(text), CommitProjection::TextPart{offset, applicationText.size()}};
}

// A Main in a reconciling USER Full Sync against the in-process directive service.
class DirectiveMain final : public test::DirectiveOwnerTest {
public:
    DirectiveMain() {
        ownerClock_ = noting_;
        SetUp();
        QObject::connect(storage_.get(), &MainStorage::committed, [this] {
            const CommitStart start = ownerCommits_ ? noting_->lastRead() : bareStart_;
            commitNanos_ = steadyNanos() - start.wall;
            // The worker has finished the command's transaction and waits for the next job.
            commitCpuNanos_ = cpuNanos(start.thread) - start.cpu;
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

    // The directive applied by the owner; its commit's times are then committedSeconds and committedCpuMs.
    StoredLocalResult applied(const RemoteRequiredWork& work) {
        // The owner's commit starts at its clock's last reading before the storage signals it.
        ownerCommits_ = true;
        return test::runTask(owner_->apply(work, permit()), std::chrono::minutes(5));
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

    // The application's effects through a bare command of the branch writer in the held slot, the
    // application its payload and result; or, given the owner's local application document, that
    // document with this application written as this directive's and kept as the result. Its times
    // are then committedSeconds and committedCpuMs.
    void bareCommand(const std::pair<std::string, std::string>& slot, Json application,
                     const Json* ownersDocument = nullptr) {
        const MainCommitIntent intent{slot.first, MainRecallDirectiveOwner::kActor, test::testUuid(nextId()),
                                      SupportedOperation::parse("RETAIL_DIRECTIVE_APPLICATION", "1"),
                                      Json{{"directive_id", slot.first}}};
        application["directive_id"] = slot.first;
        application["intent_id"] = slot.first;
        application["boundary_id"] = slot.second;
        ownerCommits_ = false;
        const std::optional<BareDocument> written =
            ownersDocument ? std::optional(documentWith(*ownersDocument, application)) : std::nullopt;
        commit(
            intent,
            [this, application, &written, directive = slot.first](const MainTransaction& transaction) {
                bareStart_ = CommitStart::here();
                for (const Json& effect : application.at("effects")) {
                    transaction.addDirectiveEffect(stringField(effect, "movement_id"),
                                                   stringField(effect, "inventory_lot_id"),
                                                   stringField(effect, "movement_type"),
                                                   Quantity(stringField(effect, "base_unit_quantity")));
                }
                if (!written) return CommitProjection{application, application};
                transaction.putDocument(written->kind, directive, written->text);
                return CommitProjection{.application = application,
                                        .result = {},
                                        .resultText = written->text,
                                        .applicationInResult = written->application};
            },
            [](StorageTransaction&, const std::string&) {}, permit());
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
    double committedSeconds() const { return double(commitNanos_) / 1e9; }
    double committedCpuMs() const { return double(commitCpuNanos_) / 1e6; }

private:
    std::shared_ptr<NotingClock> noting_ = std::make_shared<NotingClock>(clock_);
    bool ownerCommits_ = true;
    // Written on the storage worker inside the bare body, read after the commit.
    CommitStart bareStart_;
    std::int64_t commitNanos_ = 0;
    std::int64_t commitCpuNanos_ = 0;
};

// The Main that checks echoes, made once; it closes before the application ends.
std::unique_ptr<DirectiveMain> echoMain;

// The local application document the owner committed for each kind, kept for the bare commands.
std::map<std::string, Json>& committedDocuments() {
    static std::map<std::string, Json> documents;
    return documents;
}

// The mean time of the owner's commit of each kind, beside which the bare command's is shown.
std::map<std::string, double>& ownerCommitSeconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

// The application with fresh effect ids on lots of the bare command's own Main.
Json bareApplication(DirectiveMain& main, Json application, const std::string& quarantine) {
    Json& effects = application.at("effects");
    const std::vector<std::string> lots = main.newBatch(static_cast<int>(effects.size()), quarantine).second;
    for (std::size_t n = 0; n < effects.size(); ++n) {
        effects.at(n)["line_id"] = test::testUuid(nextId());
        effects.at(n)["movement_id"] = test::testUuid(nextId());
        effects.at(n)["inventory_lot_id"] = lots.at(n);
    }
    return application;
}

// Applies one freshly frozen directive of `kind`, offered by `offer`, per pass; its commit is the time.
void DirectiveCommit(benchmark::State& state, const std::string& kind,
                     const std::function<RemoteRequiredWork(DirectiveMain&)>& offer) {
    double applying = 0;
    double cpuMs = 0;
    double committing = 0;
    for (auto _ : state) {
        // Each directive on a Main of its own: a real Main's Full Sync ends with a checkpoint that
        // incorporates its applications, so the next drain proof does not read them again.
        const auto fresh = std::make_unique<DirectiveMain>();
        DirectiveMain& main = *fresh;
        const RemoteRequiredWork work = offer(main);
        main.frozen(work);
        const auto started = std::chrono::steady_clock::now();
        const StoredLocalResult result = main.applied(work);
        applying += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(main.committedSeconds());
        committing += main.committedSeconds();
        cpuMs += main.committedCpuMs();
        committedDocuments()[kind] = syncObject(result.resultJson());
    }
    ownerCommitSeconds()[kind] = committing / double(state.iterations());
    state.counters["effects"] = double(committedDocuments()[kind].at("application").at("effects").size());
    state.counters["commit_worker_cpu_ms"] = cpuMs / double(state.iterations());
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

// Which of the owner's rows a bare command writes beside the effects and the envelope.
enum class BareRows { resultOnly, ownersDocument };

void BareCommand(benchmark::State& state, const std::string& kind, const std::string& quarantine, BareRows rows) {
    const Json& document = committedDocuments().at(kind);
    const Json& application = document.at("application");
    double cpuMs = 0;
    double committing = 0;
    for (auto _ : state) {
        // A Main of its own too, as the owner's commits have.
        const auto own = std::make_unique<DirectiveMain>();
        DirectiveMain& main = *own;
        Json fresh = bareApplication(main, application, quarantine);
        const std::pair<std::string, std::string> slot = main.heldSlot();
        main.bareCommand(slot, std::move(fresh), rows == BareRows::ownersDocument ? &document : nullptr);
        state.SetIterationTime(main.committedSeconds());
        committing += main.committedSeconds();
        cpuMs += main.committedCpuMs();
    }
    state.counters["effects"] = double(application.at("effects").size());
    state.counters["commit_worker_cpu_ms"] = cpuMs / double(state.iterations());
    const double times = ownerCommitSeconds().at(kind) / (committing / double(state.iterations()));
    state.counters["owner_commit_times"] = times;
    state.SetLabel("the owner's commit " + bench::fixed(times, 2) + " times this" +
                   (rows == BareRows::resultOnly ? "; goal: at most 1.5 times" : ""));
}

void BareRecallCommand(benchmark::State& state) { BareCommand(state, "RECALL", "0.000000", BareRows::resultOnly); }
void BareRecallCommandWithDocument(benchmark::State& state) {
    BareCommand(state, "RECALL", "0.000000", BareRows::ownersDocument);
}
void BareSupplierReturnCommand(benchmark::State& state) {
    BareCommand(state, "SUPPLIER_RETURN", "1.000000", BareRows::resultOnly);
}
void BareSupplierReturnCommandWithDocument(benchmark::State& state) {
    BareCommand(state, "SUPPLIER_RETURN", "1.000000", BareRows::ownersDocument);
}

// The recall's echoes (its root and request, a line and a movement per lot, then each lot and the
// stock) checked and kept in pages of 100, each page one write transaction.
void RecallEchoPages(benchmark::State& state) {
    echoMain = std::make_unique<DirectiveMain>();
    DirectiveMain& main = *echoMain;
    const RemoteRequiredWork work = main.recallOf(main.newBatch(kRecallLots, "0.000000").first);
    main.frozen(work);
    main.forgetEchoes();
    const std::vector<BranchChange> changes = main.echoesOf(main.applied(work));
    const MainRecallFeedOwner owner(main.storage());
    const double cpuBefore = bench::workerCpuMs(main.storage());
    for (auto _ : state) {
        for (std::size_t first = 0; first < changes.size(); first += kPage) {
            auto page = [&](StorageTransaction& transaction) {
                const FeedTransaction feed(transaction);
                for (std::size_t n = first; n < changes.size() && n < first + kPage; ++n) owner.apply(changes[n], feed);
            };
            test::runTask(main.storage().serialized(page), std::chrono::minutes(5));
        }
    }
    const double cpuMs = bench::workerCpuMs(main.storage()) - cpuBefore;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(changes.size()));
    state.counters["changes"] = double(changes.size());
    state.counters["worker_cpu_changes_per_s"] =
        double(state.iterations()) * double(changes.size()) * 1000 / cpuMs;
}

BENCHMARK(RecallCommit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
BENCHMARK(BareRecallCommand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
BENCHMARK(BareRecallCommandWithDocument)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
BENCHMARK(SupplierReturnCommit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
BENCHMARK(BareSupplierReturnCommand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
BENCHMARK(BareSupplierReturnCommandWithDocument)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
BENCHMARK(RecallEchoPages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int status = bench::runBenchmarks(argc, argv);
    echoMain.reset();
    return status;
}
