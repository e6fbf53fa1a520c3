#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/business_days.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/core/problem_details.h"
#include "protocol/counts/stock_count_readback.h"
#include "protocol/full_sync/checkpoint_manifest.h"
#include "protocol/full_sync/full_sync_run.h"
#include "protocol/full_sync/main_session_transition.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/bundle_receipt.h"
#include "protocol/sync/main_login.h"
#include "transport/http_exchange.h"

namespace tovera {

class CheckpointContext;
class CountStartRequest;
class FullSyncCompletion;
class FullSyncContext;
class FullSyncPause;
class MainLoginRequest;
class OperationEnvelope;

// The Main client's readers of its answers: what a status and body give, with
// every check of what came back. They need no network, so the fuzzer and the
// tests call them directly.
class MainCloudAnswers {
public:
    MainCloudAnswers() = delete;

    // The text of a 200 answer; any other status is the tolerant problem.
    static std::string text(const HttpAnswer& answer);

    static MainLoginResponse login(const HttpAnswer& answer, const MainLoginRequest& request);
    static MainSessionTransitionResult sessionTransition(const HttpAnswer& answer, const FullSyncRun& run);

    struct Upload {
        BundleReceipt receipt;
        std::optional<std::string> serverTime;  // the receipt's "server_time"
    };
    static Upload upload(const HttpAnswer& answer, const OperationEnvelope& envelope);
    static BranchFeedPage changes(const HttpAnswer& answer, const std::string& branchId,
                                  const ProtocolInt64& sinceRevision);
    static TerminalCursor cursor(const HttpAnswer& answer, const MainLoginResponse& login,
                                 const ProtocolInt64& revision);
    static void heartbeat(const HttpAnswer& answer);
    // The refused event-stream answer, at most its first 65,536 bytes read. A
    // 401 or 403 is a refusal whatever its body holds, so the listener stops.
    static ProblemDetails refusedHints(int status, std::string_view body);

    // None when the service offers no catalogue directive (404, 400).
    static std::optional<std::string> catalogue(const HttpAnswer& answer);
    static Json mainDisplay(const HttpAnswer& answer, const std::string& branchId);

    // A capture request answered so that the next, poorer one is tried.
    static bool tryPoorerCapture(const HttpAnswer& answer);
    static CheckpointManifest manifest(const HttpAnswer& answer, const CheckpointContext& context);
    static CheckpointPage checkpointPage(const HttpAnswer& answer, const CheckpointPageDescriptor& descriptor);

    // A Full Sync post: the expected status, a run, of the context.
    static FullSyncRun fullSyncPost(const HttpAnswer& answer, int expectedStatus, const FullSyncContext& context);
    static FullSyncRun fullSyncRead(const HttpAnswer& answer, const FullSyncContext& context);
    static std::optional<FullSyncRun> activeFullSync(const HttpAnswer& answer, const MainLoginResponse& login);
    static void requirePaused(const FullSyncRun& run, const FullSyncPause& pause);
    static void requireRetried(const FullSyncRun& run, int retryCount);
    static void requireCompleted(const FullSyncRun& run, const FullSyncCompletion& completion);
    static void requireSuccessor(const FullSyncRun& run, const std::string& currentRunId);

    static DayOpeningResult openDay(const HttpAnswer& answer, const MainLoginResponse& login,
                                    const DayOpeningRequest& request);
    static StockCountReadback startCount(const HttpAnswer& answer, const MainLoginResponse& login,
                                         const CountStartRequest& request);
};

}  // namespace tovera
