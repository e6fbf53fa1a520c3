#pragma once

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "main_runtime/storage/stored_local_result.h"
#include "protocol/core/exact_values.h"
#include "protocol/full_sync/full_sync_entry.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/sync/required_work.h"
#include "protocol/waste/waste_command.h"

namespace tovera {

class MainClock;
class MainExecutionAuthority;
class MainStorage;
class SqliteConnection;
class StorageTransaction;

inline constexpr std::string_view kWasteActor = "MAIN_WASTE_COMMAND";

// The checks a WASTE command meets wherever it is handled: its scope and
// manifest, its committed result, and whether this Main may act on it now.
// Shared by the command owner, the cancellation settlement and the failure
// report, so the three judge one command alike.
class WasteCommandRules {
public:
    struct Parts {
        MainStorage& storage;
        const MainExecutionAuthority& authority;
        std::shared_ptr<const MainClock> clock;
        // The session the LEASE gate must belong to.
        std::string sessionId;
    };

    explicit WasteCommandRules(Parts parts);

    MainStorage& storage() const { return parts_.storage; }
    const MainStoreScope& scope() const noexcept { return scope_; }
    const std::string& sessionId() const noexcept { return parts_.sessionId; }
    ProtocolInstant now() const;

    // The command is this Main's scoped Waste command; its manifest.
    WasteCommandManifest manifest(const RemoteRequiredWork& work) const;
    // The committed result of the command; RequestIntentConflict for another identity.
    std::optional<StoredLocalResult> preparedIn(const StorageTransaction& transaction,
                                                const RemoteRequiredWork& work) const;
    QCoro::Task<std::optional<StoredLocalResult>> prepared(RemoteRequiredWork work) const;
    // The gates and, with a permit, the Full Sync run admit the command at the instant.
    void admit(SqliteConnection& db, const std::optional<FullSyncTechnicalPermit>& permit,
               const ProtocolInstant& instant) const;

    // The Waste as the service shows it now matches the manifest and may still
    // be applied (or, for a cancellation, settled).
    void verifyDetail(SqliteConnection& db, const WasteCommandManifest& manifest, const WasteOperation& waste,
                      bool cancellation) const;

    // "<command id in lower case>/<payload version>/<retry count>".
    static std::string failureKey(const RemoteRequiredWork& work);
    // The frozen intent row of the attempt: (operation id, raw application), none when absent.
    static std::optional<std::pair<std::string, std::string>> intentOf(SqliteConnection& db,
                                                                       const RemoteRequiredWork& work);

private:
    Parts parts_;
    MainStoreScope scope_;
};

}  // namespace tovera
