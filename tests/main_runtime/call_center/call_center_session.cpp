/*
 * Assembles a call-centre worker for one session together with the order service it decides
 * through. The caller supplies the pending list and the wake call, while the sale context and an
 * empty upload report are fixed. Service ids and attempt ids come from one counter, so two
 * instances working on the same database need starting points that lie far enough apart.
 */
#include "main_runtime/call_center/call_center_session.h"

#include "main_runtime/call_center/call_center_requests.h"
#include "main_runtime/sales/seeded_orders.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {

SessionCallCenter::SessionCallCenter(MainStorage& storage, std::string sessionId, unsigned long long firstId,
                                     std::function<std::vector<CallCenterOrderView>()> pending,
                                     std::function<void()> wake)
    : sessionId_(std::move(sessionId)), ids_(firstId) {
    // Built before the worker, whose constructor is given *orders_. The counter is incremented
    // before use, so a firstId of 100 issues 101 first.
    orders_ = std::make_unique<MainOrderService>(
        storage, [this] { return countedId(0x5, ++ids_); }, catalogueVerifier(storage),
        [this](StorageTransaction&, const std::string& owner) {
            if (owner != sessionId_) throw StateError("Foreign Main lease");
        });
    MainCallCenterOrderWorker::Ports ports{
        .fetch = [pending = std::move(pending)]() -> QCoro::Task<std::vector<CallCenterOrderView>> {
            // The caller's function runs on each fetch, so a list that depends on changing state,
            // such as the child's request number, is read afresh.
            std::vector<CallCenterOrderView> listed = pending();
            co_return listed;
        },
        .context = [](SqliteConnection&) { return kCounter; },
        .synchronize = []() -> QCoro::Task<RoutineReport> {
            RoutineReport settled;
            settled.upload.state = UploadState::empty;
            co_return settled;
        },
        .wake = std::move(wake)};
    worker_ = std::make_unique<MainCallCenterOrderWorker>(storage, callCenterLogin(storage.scope(), sessionId_),
                                                          *orders_, std::move(ports),
                                                          [this] { return countedId(0xa, ++ids_); });
}

// The number n sets both the request id and the order id, so a test can work out the id of any
// request a child reports.
CallCenterOrderView numberedRequest(unsigned long long n) {
    return CallCenterOrderView(WireJson::javascript(callCenterView(countedId(0xc, n), countedId(0x7, n),
                                                                   {boxes(1, "1")})),
                               sample::kBranchId);
}

}  // namespace tovera::test
