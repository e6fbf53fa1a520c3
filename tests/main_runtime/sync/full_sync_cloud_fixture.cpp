/*
 * Signs a Main with queued commands in to a fake cloud, lets a test run one Full Sync request
 * through a real runtime, and boils down what is left to text that compares across runs. SetUp
 * commits the commands and starts the services; a test then calls prepare, attach and perform, and
 * reads endState while the runtime is still attached. The storage moves from storage_ to shared_
 * at attach and is given up by closeRuntime, so the order of these calls matters. Checkpoints are
 * built on demand from the current state of both fake services.
 */
#include "main_runtime/sync/full_sync_cloud_fixture.h"

#include <algorithm>
#include <map>
#include <set>

#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/full_sync/checkpoint_datasets_asset.h"

namespace tovera::test {
namespace {

// The keys of request bodies that carry an identity the Main made.
const char* const kIdentityKeys[] = {"run_id", "request_id", "checkpoint_id", "count_id", "sync_run_id"};

// The Main's requests to the Full Sync service and to the consumers of its proofs.
bool carriesIdentities(const RecordedRequest& request) {
    // Paths under kRuns match by prefix, so calls on a single run count as well as the one that
    // makes it. The day opening is matched by its ending, whatever comes before it in the path.
    const std::string path = request.path();
    return request.method == "POST" &&
           (path.starts_with(FakeFullSyncService::kRuns) || path == FakeFullSyncService::kCapture ||
            path == FakeFullSyncService::kCountStart || path == FakeFullSyncService::kBootstrap ||
            path == FakeFullSyncService::kLogout || path.ends_with("/open-day"));
}

// The row callback gets the statement itself, standing on the current row, and must turn it into
// text before the next step. The order of the result is that of the SQL, so a caller that compares
// lists needs an ORDER BY.
template <typename Row>
std::vector<std::string> rowsOf(SqliteConnection& db, const std::string& sql, Row row) {
    std::vector<std::string> rows;
    auto statement = db.prepare(sql);
    while (statement.step()) rows.push_back(row(statement));
    return rows;
}

}  // namespace

// Fixed rather than random: each perform sends this same id, so performing twice repeats one
// request instead of making a second.
const std::string FullSyncCloudTest::kRequestId = testUuid(4242);
const std::string FullSyncCloudTest::kUnsettledCount = testUuid(4343);

// Each list item stands in brackets, so an empty list and a list holding an empty text look
// different in a failed comparison.
std::ostream& operator<<(std::ostream& out, const FullSyncEndState& state) {
    const auto list = [&out](const char* name, const std::vector<std::string>& items) {
        out << "\n  " << name << ":";
        for (const std::string& item : items) out << " [" << item << "]";
    };
    list("runs", state.runs);
    list("actions", state.actions);
    out << "\n  gates: " << state.gates << "\n  controls: " << state.controls << "\n  records: " << state.records;
    list("server runs", state.serverRuns);
    list("sent identities", state.sentIdentities);
    list("applied envelopes", state.appliedEnvelopes);
    return out << "\n  applied revision: " << state.appliedRevision;
}

void FullSyncCloudTest::SetUp() {
    MainRuntimeTest::SetUp();
    for (int n = 1; n <= kPendingCommands; ++n) {
        commit(commandIntent("ORDER_STATE", "2", n), evidenceBody(), authority().leaseVerifier());
    }
    // The outbox is read in rowid order before a runtime is attached, so envelopes_[0] belongs to
    // command 1 and envelopes_[2] to command 3. endState relies on these positions to name the
    // envelopes that the branch applied.
    inJob([this](StorageTransaction& transaction) {
        envelopes_ = rowsOf(transaction.connection(), "SELECT operation_id FROM local_outbox ORDER BY rowid",
                            [](auto& row) { return row.text(0); });
    });
    startCloud();
}

// May be called again in the middle of a test. Both old services are gone before the new ones are
// built over the same cloud_, and anything prepare set on the old Full Sync service goes with
// them, so prepare has to follow.
void FullSyncCloudTest::startCloud() {
    fullSync_.reset();
    branch_.reset();
    branch_ = std::make_unique<FakeBranchService>(cloud_, scope(), activeLogin().token());
    // Nothing is required of this Main beyond its own uploads.
    for (const char* list : {"/api/v1/sync/terminal-operations", "/api/v1/sync/retail-directives",
                             "/api/v1/sync/source-effects/"}) {
        branch_->requiredWork(list, {});
    }
    fullSync_ = std::make_unique<FakeFullSyncService>(cloud_, scope(), kSession, activeLogin().token());
    // The service hands over pages that already carry a manifest. Its identities, attempt and
    // starting sequence are copied into a new context and the pages are rebuilt whole. The
    // callback reads branch_ and fullSync_ through the fixture, so it sees the services current at
    // the time of the capture.
    fullSync_->checkpointContent([this](CheckpointPages& pages) {
        const Json manifest = pages.manifest();
        const CheckpointContext context(scope(), manifest.at("session_id"), manifest.at("run_id"), manifest.at("id"),
                                        manifest.at("retry_count"),
                                        ProtocolInt64::parse(manifest.at("after_sequence").get<std::string>()));
        pages = mainCheckpoint(context);
    });
    // The cloud's request log is not emptied, so this index marks where the requests of the new
    // services begin.
    firstRequest_ = cloud_.requests().size();
}

// The order of the steps is part of the result: usual datasets, then the test's own rows, then the
// sequences, and the test's change at the end, where it can overwrite manifest keys set before it.
CheckpointPages FullSyncCloudTest::mainCheckpoint(const CheckpointContext& context) const {
    CheckpointPages pages(context);
    pages.dataset("identity.pharmacies", {Json{{"id", scope().pharmacyId()},
                                               {"status", "ACTIVE"},
                                               {"country_code", "EG"},
                                               {"business_day_start_time", "06:00:00"},
                                               {"dst_enabled", false}}})
        .dataset("identity.branches", {Json{{"id", scope().branchId()},
                                            {"pharmacy_id", scope().pharmacyId()},
                                            {"status", "ACTIVE"},
                                            {"location_type", "RETAIL_BRANCH"}}})
        .dataset("identity.terminals", {terminalRow(scope().terminalId(), "MAIN", nullptr),
                                        terminalRow(kChild, "SECONDARY", scope().terminalId())})
        .dataset("pos.branch_payment_policy", {Json{{"pharmacy_id", scope().pharmacyId()},
                                                    {"branch_id", scope().branchId()},
                                                    {"enabled", false},
                                                    {"payment_terminal_id", nullptr},
                                                    {"applied_change_id", nullptr},
                                                    {"effective_version", "0"}}})
        .dataset("inventory.business_day_openings", {Json{{"id", kOpening},
                                                          {"pharmacy_id", scope().pharmacyId()},
                                                          {"branch_id", scope().branchId()},
                                                          {"main_terminal_id", scope().terminalId()},
                                                          {"business_date", "2025-03-01"},
                                                          {"opened_at", "2025-03-01T06:00:00Z"}}})
        .manifestKey("branch_revision", std::to_string(branch_->revision()));
    // The function is called anew for each checkpoint, so its rows can follow what the test has
    // done since the last one.
    if (moreCheckpointRows_) {
        for (const auto& [kind, rows] : moreCheckpointRows_()) pages.dataset(kind, rows);
    }
    // The service has every command up to the pause, which the Main drained before the capture, and
    // whatever the Main applied and uploaded since.
    if (const std::optional<FullSyncRun> run = fullSync_->run(context.runId()); run && run->pauseSequence()) {
        // With a pause at 3 and a branch that has applied through 5, both keys become "5"; with
        // the branch only at 2 they become "3". A run without a pause keeps the sequences the
        // pages were made with.
        const std::string uploaded =
            std::to_string(std::max(run->pauseSequence()->value(), branch_->appliedThrough()));
        pages.manifestKey("server_sequence", uploaded).manifestKey("incorporated_through_sequence", uploaded);
    }
    if (lastCheckpointChange_) lastCheckpointChange_(pages);
    return pages;
}

// The twists and the server's run are set on the current fullSync_, so this must come before
// perform and after the last startCloud.
void FullSyncCloudTest::prepare(const FullSyncRequest& request) {
    clock_->set(request.now);
    if (request.serverStarted()) fullSync_->startServerRun(request.reason);
    if (request.twist == FullSyncRequest::Twist::staleCompletion) fullSync_->refuseNextCompletionAsStale();
    if (request.twist == FullSyncRequest::Twist::settlementPending) fullSync_->holdNextDayOpening(kUnsettledCount);
}

// The first call moves storage_ out and leaves it null, which is how a later call knows to open
// the file instead. Call closeRuntime before attaching again: the file is opened before shared_
// lets go of the earlier storage.
MainRuntime& FullSyncCloudTest::attach(const CheckpointSchemas& schemas) {
    shared_ = storage_ ? std::shared_ptr<MainStorage>(std::move(storage_)) : std::shared_ptr<MainStorage>(openStorage());
    runtime_ = runTask(MainRuntime::attach(shared_, activeLogin(), client_, schemas, environment()));
    keepPublished();
    return *runtime_;
}

// The schema count is taken after the additions, so a kind new to the asset raises it by one while
// a kind it already had is replaced and leaves it unchanged. A kind that the shipped asset lacks
// throws at the lookup.
MainRuntime& FullSyncCloudTest::attachWithDatasets(const std::vector<std::string>& kinds) {
    Json asset = mainCheckpointSchemaAsset();
    const Json shipped = checkpointDatasetsAsset().at("schemas");
    for (const std::string& kind : kinds) asset["schemas"][kind] = shipped.at(kind);
    return attach(CheckpointSchemas::fromJson(asset, asset.at("schemas").size()));
}

// The close runs to its end before the runtime is destroyed, and the fixture's hold on the storage
// goes last. Afterwards shared_ is null, so endState cannot be called until the next attach.
void FullSyncCloudTest::closeRuntime() {
    runTask(runtime_->close());
    runtime_.reset();
    shared_.reset();
}

std::string FullSyncCloudTest::perform(const FullSyncRequest& request) {
    return errorOf(runTask(performFullSyncRequest(*runtime_, request, kRequestId)));
}

// The pointers refer to the cloud's own records, not to copies.
std::vector<const RecordedRequest*> FullSyncCloudTest::requestsSinceStart() const {
    std::vector<const RecordedRequest*> since;
    for (std::size_t n = firstRequest_; n < cloud_.requests().size(); ++n) since.push_back(&cloud_.request(n));
    return since;
}

// Joins three sources: the Main's database, the service's runs and the cloud's request log. The
// run ids and consumer ids collected inside the database read are what tie the other two to it.
FullSyncEndState FullSyncCloudTest::endState() {
    FullSyncEndState state;
    std::vector<std::string> runIds;
    std::set<std::string> consumers;
    std::string session = kSession;
    runTask(shared_->read([&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // Rows of kRun are left out here and among the actions. That run is therefore not in
        // runIds either, and a gate it owned would be shown as "other".
        const std::string runs = "SELECT run_id,json_extract(context_json,'$.reason'),stage,attempt "
                                 "FROM local_full_sync_runs WHERE run_id!='" + kRun + "' ORDER BY rowid";
        state.runs = rowsOf(db, runs, [&runIds](auto& row) {
            runIds.push_back(row.text(0));
            return row.text(1) + " " + row.text(2) + " attempt " + std::to_string(row.int64(3));
        });
        state.actions = rowsOf(db,
                               "SELECT kind,attempt,raw_response IS NOT NULL FROM local_full_sync_actions "
                               "WHERE run_id!='" + kRun + "' ORDER BY rowid",
                               [](auto& row) {
                                   return row.text(0) + " attempt " + std::to_string(row.int64(1)) +
                                          (row.int64(2) != 0 ? " answered" : " unanswered");
                               });
        // Several control rows may name one consumer; the set counts it once. It must be filled
        // before the gates are read, which look their owners up in it.
        for (const std::string& consumer :
             rowsOf(db, "SELECT json_extract(raw_json,'$.consumer_id') FROM local_runtime_state "
                        "WHERE state_key LIKE 'MAIN_CONTROL/%'",
                    [](auto& row) { return row.text(0); })) {
            consumers.insert(consumer);
        }
        state.controls = static_cast<std::int64_t>(consumers.size());
        const std::set<std::string> runSet(runIds.begin(), runIds.end());
        const std::vector<std::string> gates =
            rowsOf(db, "SELECT name,owner FROM local_business_gates ORDER BY name", [&](auto& row) {
                const std::string owner = row.text(1);
                // The first match wins, in the order session, consumer, run. A gate named
                // FULL_SYNC that is owned by a listed run becomes "FULL_SYNC=run".
                const std::string role = sameIdText(owner, session) ? "session"
                                         : consumers.contains(owner) ? "consumer"
                                         : runSet.contains(owner)    ? "run"
                                                                     : "other";
                return row.text(0) + "=" + role;
            });
        for (const std::string& gate : gates) state.gates += (state.gates.empty() ? "" : ",") + gate;
        // A SELECT without FROM yields exactly one row, so the step needs no check. Without a
        // MAIN_SESSION row the third column is NULL.
        auto records = db.prepare(
            "SELECT (SELECT count(*) FROM local_documents WHERE kind='STOCK_COUNT'),"
            "EXISTS(SELECT 1 FROM local_runtime_state WHERE state_key='DAY_AUTHORITY'),"
            "(SELECT json_extract(raw_json,'$.state')||'/'||json_extract(raw_json,'$.bootstrap_state') "
            "FROM local_runtime_state WHERE state_key='MAIN_SESSION')");
        records.step();
        state.records = std::to_string(records.int64(0)) + " counts, day authority " +
                        (records.int64(1) != 0 ? "yes" : "no") + ", session " + records.text(2);
        auto revision = db.prepare("SELECT applied_revision||'/'||acknowledged_revision FROM local_sync_state");
        revision.step();
        state.appliedRevision = revision.text(0);
    }));
    // One entry is added per local run, in the same order as state.runs, so the two lists can be
    // read side by side. "unknown" marks a run that the current service has no record of.
    for (const std::string& runId : runIds) {
        const std::optional<FullSyncRun> run = fullSync_->run(runId);
        if (!run) {
            state.serverRuns.push_back("unknown");
            continue;
        }
        // Only a consumer named by a MAIN_CONTROL row counts; a run spent under another id also
        // reads as unconsumed.
        const bool byControl = run->consumedRequestId() && consumers.contains(*run->consumedRequestId());
        state.serverRuns.push_back(run->state() + " retry " + std::to_string(run->retryCount()) +
                                   (run->gateHeld() ? " gate held" : " gate free") +
                                   (byControl ? " consumed by the control" : " unconsumed"));
    }
    // Distinct values are counted, not requests: one run_id sent three times gives "run_id 1", and
    // a second id made after a restart gives "run_id 2". Lower-casing keeps two spellings of one
    // id from counting twice.
    std::map<std::string, std::set<std::string>> sent;
    for (const RecordedRequest* request : requestsSinceStart()) {
        if (!carriesIdentities(*request)) continue;
        const Json body = parseJsonText(request->body);
        for (const char* key : kIdentityKeys) {
            if (const auto found = body.find(key); found != body.end() && found->is_string()) {
                sent[key].insert(lowerAscii(found->get<std::string>()));
            }
        }
    }
    for (const auto& [key, values] : sent) state.sentIdentities.push_back(key + " " + std::to_string(values.size()));
    // An id recorded by SetUp is named by its position, so envelopes_[1] becomes "command 2"; one
    // that SetUp did not record stays "foreign".
    for (const std::string& envelope : branch_->applied()) {
        std::string role = "foreign";
        for (std::size_t n = 0; n < envelopes_.size(); ++n) {
            if (sameIdText(envelope, envelopes_[n])) role = "command " + std::to_string(n + 1);
        }
        state.appliedEnvelopes.push_back(role);
    }
    return state;
}

}  // namespace tovera::test
