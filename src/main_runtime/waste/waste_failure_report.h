#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>

#include "protocol/core/json.h"
#include "protocol/sync/command_failure.h"
#include "protocol/sync/required_work.h"

namespace tovera {

class SqliteConnection;
class StorageTransaction;
class WasteCommandRules;
class WasteStockRejection;

// A Waste attempt the lot could not cover: recorded as verified and not
// committed before anyone is told, then reported to the service with the same
// request on every retry, and its answer kept. Once recorded, the attempt can
// never commit; a commit of the command keeps the record from being written.
class WasteFailureReport {
public:
    using CommandFetch = std::function<QCoro::Task<RemoteRequiredWork>(std::string commandId)>;
    using Report = std::function<QCoro::Task<MainCommandFailureResult>(MainCommandFailureRequest request)>;

    static constexpr char kFailureKind[] = "WASTE_VERIFIED_LOCAL_FAILURE";
    static constexpr char kReceiptKind[] = "WASTE_LOCAL_FAILURE_RECEIPT";
    static constexpr char kCode[] = "WASTE_INSUFFICIENT_AVAILABLE";

    WasteFailureReport(const WasteCommandRules& rules, CommandFetch commandById, Report report);

    // Records the failure of the attempt; false when the command turned out to be committed.
    QCoro::Task<bool> capture(RemoteRequiredWork work, WasteStockRejection rejection) const;
    // True when the attempt has a recorded failure, delivered where it is still due.
    QCoro::Task<bool> recover(RemoteRequiredWork work) const;
    // Inside a transaction: the attempt has a recorded failure.
    static bool recorded(SqliteConnection& db, const RemoteRequiredWork& work);
    // The report a stored failure record holds, rebuilt for the attempt; none
    // when the record does not belong to it.
    static std::optional<MainCommandFailureRequest> retainedRequest(const RemoteRequiredWork& work, const Json& stored,
                                                                    const std::string& terminalId);

private:
    // Rebuilt from the stored record, which must belong to this attempt.
    MainCommandFailureRequest storedRequest(const RemoteRequiredWork& work, const Json& stored) const;
    static void requireNoApplication(const StorageTransaction& transaction, const RemoteRequiredWork& work);

    const WasteCommandRules& rules_;
    CommandFetch commandById_;
    Report report_;
};

}  // namespace tovera
