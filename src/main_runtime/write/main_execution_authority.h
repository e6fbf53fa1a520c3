#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/write/branch_writer.h"
#include "main_runtime/write/business_day.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/full_sync/full_sync_entry.h"
#include "protocol/sync/main_login.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/sync/required_work.h"

namespace tovera {

class MainLanSessions;
class MainStorage;
class SqliteConnection;
class StorageTransaction;

// The clock of the scope's installed active pharmacy; none without one.
std::optional<MainPharmacyClock> activePharmacyClock(SqliteConnection& db, const MainStoreScope& scope);

// Decides whether this Main may execute business now, from the login that
// opened the runtime and the evidence in the database, and builds and
// re-checks the execution contexts of its commands. Holds no mutable state
// and is copied into writer jobs, where every check below runs over the
// job's open transaction.
//
// The token's signature is not checked here: its claims are compared with
// the accepted binding as a consistency check, never as authentication.
class MainExecutionAuthority {
public:
    MainExecutionAuthority(MainStorage& storage, MainLoginResponse login, std::shared_ptr<const MainClock> clock,
                           std::shared_ptr<const MainLanSessions> lanSessions);

    // "MAIN_DEVICE/<session id>/<device id>".
    std::string actorKey() const;
    static std::string childActor(const std::string& terminalId) { return "LAN/" + terminalId; }

    void verifyLease(SqliteConnection& db, const std::string& owner) const;
    // How far this computer's clock is at least behind the service's while it
    // reads earlier than a time the service stamped, so that this Main can
    // record no business; none when the clock holds nothing up.
    std::optional<std::chrono::microseconds> clockBehind(SqliteConnection& db) const;
    // The branch writer's lease verifier.
    LeaseCheck leaseVerifier() const;
    // True once the bootstrap proof exists and this session's BOOTSTRAP gate is gone.
    QCoro::Task<bool> settleBootstrap() const;
    bool blocksSales(const RemoteRequiredWork& work) const;
    MainPharmacyClock pharmacyClock(SqliteConnection& db) const;

    void acceptedTokenAt(const ProtocolInstant& instant) const;
    std::optional<FullSyncEntry> bootstrapProof(SqliteConnection& db) const;
    bool ordinaryWaste(const RemoteRequiredWork& work) const;

    MainSaleContext contextInTransaction(SqliteConnection& db) const;
    MainSaleContext childContextInTransaction(SqliteConnection& db, const std::string& terminalId) const;
    void verifyContext(SqliteConnection& db, const MainSaleContext& context) const;
    std::string roleOf(SqliteConnection& db, const MainSaleContext& context) const;
    void admitChild(SqliteConnection& db, const std::string& terminalId) const;
    std::string pairableRole(SqliteConnection& db, const std::string& terminalId) const;
    std::vector<Json> pairableTerminals(SqliteConnection& db) const;
    void verifyTechnicalCommand(SqliteConnection& db, const FullSyncTechnicalPermit& permit,
                                const ProtocolInstant& instant) const;
    void verifyRoutineCommand(SqliteConnection& db, const ProtocolInstant& instant) const;
    void verifyRetailDirectiveContext(SqliteConnection& db, const FullSyncTechnicalPermit& permit,
                                      const ProtocolInstant& instant, bool initialRecall) const;

private:
    const MainDeviceSession& session() const { return login_.session(); }
    // The proven bootstrap run and the run id it was read under.
    struct BootstrapRun {
        std::string runId;
        FullSyncEntry entry;
    };
    std::optional<BootstrapRun> bootstrapRun(SqliteConnection& db) const;
    // `bootstrap`, read in the same transaction, is taken as it stands when it is a candidate.
    void requireVerifiedSync(SqliteConnection& db, const BootstrapRun& bootstrap) const;
    void requireInstalledPrincipal(SqliteConnection& db) const;
    Json childTerminal(SqliteConnection& db, const std::string& terminalId, bool sessionCheck) const;
    bool isOwnChild(const Json& terminal) const;
    MainSaleContext contextFor(SqliteConnection& db, std::string actor, std::string terminalId) const;
    // Within the device session, from its creation up to now, or `refused`;
    // ClockBehindService while now itself reads before the creation.
    void requireWithinSession(const ProtocolInstant& instant, const ProtocolInstant& now, const char* refused) const;
    void commandContextCheck(SqliteConnection& db, const ProtocolInstant& instant, bool technical) const;
    bool initialRecallAllowed(SqliteConnection& db) const;

    MainStorage* storage_;
    MainStoreScope scope_;
    MainLoginResponse login_;
    std::shared_ptr<const MainClock> clock_;
    std::shared_ptr<const MainLanSessions> lanSessions_;
    MainBusinessDay businessDay_;
};

}  // namespace tovera
