#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "main_runtime/sync/joined_run.h"
#include "main_runtime/transfers/source_reports.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class MainStorage;
class ProtocolInstant;
class RemoteRequiredWork;
class SqliteConnection;
struct InstalledCheckpoint;

// Tells the cloud service that a source effect reached this Main through an
// installed checkpoint that lists it, instead of being applied here, and
// verifies the answer. Each report is stored before it is sent, so a lost
// answer is settled by sending the same report again.
class SourceEffectIncorporation {
public:
    SourceEffectIncorporation(MainStorage& storage, std::string sessionId, IdMaker newId, SourceReportSend send);

    // True when this call got an INCORPORATED report confirmed; false when
    // there was nothing to report. Calls for the same effect, retry count,
    // payload hash and checkpoint hash share one run.
    QCoro::Task<bool> report(RemoteRequiredWork work, InstalledCheckpoint checkpoint);

    // The checks and the stored report row, inside the caller's open
    // transaction (the installer's): the report still to be sent, or none.
    std::optional<SourceReportRow> prepare(SqliteConnection& db, const RemoteRequiredWork& work,
                                           const InstalledCheckpoint& checkpoint) const;
    // Sends a prepared report and stores the verified answer; true.
    QCoro::Task<bool> send(RemoteRequiredWork work, SourceReportRow row);

private:
    QCoro::Task<bool> reportNow(RemoteRequiredWork work, InstalledCheckpoint checkpoint);
    void requireReportable(const RemoteRequiredWork& work) const;
    // The installation time of the checkpoint, proved to list the effect.
    ProtocolInstant verify(SqliteConnection& db, const std::string& checkpointId, const std::string& checkpointHash,
                           const std::string& effectId, const std::string& payloadHash) const;

    MainStorage& storage_;
    MainStoreScope scope_;
    std::string sessionId_;
    IdMaker newId_;
    SourceReportSend send_;
    std::map<std::string, JoinedRun<bool>> running_;
};

}  // namespace tovera
