/*
 * Commits sample commands into the seeded Main's storage and sets up a client of the scripted
 * cloud. A test commits an envelope first and can then read back what was stored with a scalar
 * query. The cloud half supplies ready answers, a cursor body and a 404, for the test to script.
 */
#include "main_runtime/sync/feed_fixture.h"

#include "main_runtime/main_login_sample.h"
#include "main_runtime/migrated_database.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/write/branch_writer.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "support/manual_transport_clock.h"
#include "support/run_task.h"

namespace tovera::test {

StoredLocalResult FeedFixture::commitEnvelope(const std::string& type, const std::string& version,
                                              std::int64_t request, Json payload, const std::string& actor) {
    // The projection copies the captured payload rather than moving it out, so a second run of the
    // body would yield the same result.
    CommitBody body = [payload = std::move(payload)](const MainTransaction&) {
        return CommitProjection{payload, Json::object()};
    };
    BranchWriter writer(*storage_);
    return runTask(writer.commit(commandIntent(type, version, request, actor), std::move(body)));
}

std::optional<std::string> FeedFixture::scalar(const std::string& sql) {
    return runTask(storage_->read([sql](StorageTransaction& transaction) { return scalarOf(transaction.connection(), sql); }));
}

// cloud_ is declared before client_, so it already exists when its origin and TLS settings are
// read here. The transport gets a manual clock of its own, so moving clock_ does not move it.
SyncCloudFixture::SyncCloudFixture()
    : client_(cloud_.origin(), CloudTransport::Settings{std::make_shared<ManualTransportClock>(), cloud_.clientTls()}),
      login_(activeMainLogin(SeededMainDatabase::scope())) {}

std::string SyncCloudFixture::cursorAnswer(std::int64_t revision) {
    const MainStoreScope scope = SeededMainDatabase::scope();
    return WireJson::javascript(Json{{"terminal_id", scope.terminalId()},
                                     {"branch_id", scope.branchId()},
                                     {"last_applied_revision", std::to_string(revision)},
                                     {"client_schema_version", "1"},
                                     {"row_version", "1"},
                                     {"last_acknowledged_at", nullptr},
                                     {"created_at", "2025-03-05T08:00:00Z"},
                                     {"updated_at", "2025-03-05T08:00:00Z"}});
}

FakeAnswer SyncCloudFixture::notFound() { return FakeAnswer::json(404, R"({"detail":"Not found"})"); }

}  // namespace tovera::test
