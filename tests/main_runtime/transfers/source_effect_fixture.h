#pragma once

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/sync/installed_checkpoint.h"
#include "main_runtime/transfers/source_application.h"
#include "main_runtime/transfers/source_incorporation.h"
#include "protocol/core/json.h"
#include "protocol/sync/required_work.h"

namespace tovera::test {

// The service's side of source-effect reports: it answers each report with
// the effect applied in the reporting session and the report as its result,
// keeps the first result of a report id, and can lose answers it has applied.
class FakeSourceReports {
public:
    QCoro::Task<RemoteRequiredWork> send(std::string effectId, Json report);

    // The work item the answers are built from.
    Json effect;
    std::string appliedSession;
    // This many answers are lost after the report was applied.
    int answersToLose = 0;
    // The texts of the reports sent, in order.
    std::vector<std::string> sent;

private:
    std::map<std::string, Json> results_;
};

// A Main of the authority fixture during a RECONCILING Full Sync run at
// 10:00, whose lot (40 in stock, 10 on hold) was dispatched in a received
// transfer to another branch; the source effect of 4 took place at 09:00 in
// the day opened at 06:00.
class SourceEffectTest : public AuthorityTest {
protected:
    static const std::string kEffect;
    static const std::string kLot;
    static const std::string kStock;
    static const std::string kTransfer;
    static const std::string kReceipt;
    static const std::string kReconcileRun;
    static const std::string kLaterCheckpoint;

    void SetUp() override;

    // The effect's payload and the transfer's detail as the service has them.
    static Json payloadObject();
    static Json transferObject();
    // The work item of a payload; `header` overrides its members.
    static Json workObject(const Json& payload, const std::string& state = "PENDING", const Json& header = Json::object());
    static RemoteRequiredWork work(const Json& object);
    FullSyncTechnicalPermit permit(int attempt = 1) const { return {kReconcileRun, kSession, attempt}; }

    bool apply(const Json& object, const FullSyncTechnicalPermit& given);
    bool apply(const Json& object) { return apply(object, permit()); }
    bool report(const Json& object, const InstalledCheckpoint& checkpoint);

    // Installs, as the one in force, a checkpoint of the session at 11:00 that
    // lists the row, keyed as the installer keys it.
    InstalledCheckpoint installListing(const Json& listed, const std::string& sessionId = kSession,
                                       const std::string& checkpointId = kLaterCheckpoint);
    InstalledCheckpoint installed(const std::string& checkpointId);

    std::string workingQuantity();
    std::string hold();
    std::int64_t applications() { return count("SELECT count(*) FROM local_source_effect_applications"); }

    Json transfer_ = transferObject();
    FakeSourceReports service_;
    std::unique_ptr<SourceEffectIncorporation> incorporation_;
    std::unique_ptr<MainSourceEffectOwner> owner_;

private:
    int ids_ = 0;
};

}  // namespace tovera::test
