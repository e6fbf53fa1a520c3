/*
 * Assembles one heartbeat report from two sources: facts read from the database in a single job,
 * then live LAN session and sync health state added after that read. The stored terminals decide
 * which children appear, and the sessions only fill in their details.
 */
#include "main_runtime/sync/heartbeat_report.h"

#include <utility>
#include <vector>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/main_lan_sessions.h"
#include "main_runtime/write/sync_store.h"

namespace tovera {
namespace {

// What one read of the database gives the report.
struct StoredFacts {
    std::optional<std::string> businessDate;
    std::int64_t pendingUploads = 0;
    // Each pairable terminal's id and role, in the authority's order.
    std::vector<std::pair<std::string, std::string>> terminals;
};

}  // namespace

MainHeartbeatReporter::MainHeartbeatReporter(MainStorage& storage, MainBusinessDay businessDay,
                                             MainExecutionAuthority authority,
                                             std::shared_ptr<const MainLanSessions> lanSessions,
                                             LastCleanSync lastCleanSync, std::optional<std::string> deviceName)
    : storage_(storage),
      businessDay_(std::move(businessDay)),
      authority_(std::move(authority)),
      lanSessions_(std::move(lanSessions)),
      lastCleanSync_(std::move(lastCleanSync)),
      deviceName_(std::move(deviceName)) {}

QCoro::Task<MainHeartbeatReport> MainHeartbeatReporter::build() const {
    // Copied first, so nothing of this object is touched after the wait.
    const std::shared_ptr<const MainLanSessions> lanSessions = lanSessions_;
    const LastCleanSync lastCleanSync = lastCleanSync_;
    MainHeartbeatReport report{.deviceName = deviceName_.value_or("Main")};
    // The job carries its own copies of the day and the authority. Reading everything in one
    // transaction keeps the date, the upload count and the terminal list consistent with each
    // other.
    auto job = [day = businessDay_, authority = authority_](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        StoredFacts facts;
        if (const std::optional<RecordedBusinessDay> recorded = day.recorded(db)) {
            facts.businessDate = recorded->control.businessDate();
        }
        facts.pendingUploads = SyncStore::pendingCountInTransaction(db);
        // A terminal without a string `id` or `role` makes the JSON access throw, which fails the
        // whole build rather than skipping that child.
        for (const Json& terminal : authority.pairableTerminals(db)) {
            facts.terminals.emplace_back(terminal.at("id").get<std::string>(), terminal.at("role").get<std::string>());
        }
        return facts;
    };
    const StoredFacts facts = co_await storage_.read(std::move(job));
    report.businessDate = facts.businessDate;
    // The day counts as open exactly when one is recorded, so an open day and a missing date never
    // appear together.
    report.businessDayOpen = facts.businessDate.has_value();
    report.pendingUploads = facts.pendingUploads;
    // Asked after the wait, so the value may be newer than the database facts above.
    report.lastSyncAt = lastCleanSync();
    for (const auto& [terminalId, role] : facts.terminals) {
        // `connected` and the sighting are separate lookups: a terminal that was never sighted is
        // still listed, with its last four details left unset.
        MainHeartbeatChild child{.terminalId = terminalId, .role = role, .connected = lanSessions->isActive(terminalId)};
        if (const std::optional<LanChildSighting> seen = lanSessions->sighting(terminalId)) {
            child.lastSeenAt = seen->lastSeenAt;
            child.appVersion = seen->appVersion;
            child.platform = seen->platform;
            child.deviceName = seen->deviceName;
        }
        report.children.push_back(std::move(child));
    }
    co_return report;
}

}  // namespace tovera
