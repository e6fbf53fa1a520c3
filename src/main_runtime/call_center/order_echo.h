#pragma once

#include "main_runtime/call_center/order_journal.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class BranchChange;
class FeedTransaction;

// The owner of "CALL_CENTER_ORDER_REQUEST/1": the cloud's echo of a decided
// call-centre request, compared with the journalled request, its latest
// priced attempt and the decision's outbox envelope, then kept as a projection.
class CallCenterOrderEcho {
public:
    explicit CallCenterOrderEcho(MainStoreScope scope) : scope_(scope), journal_(std::move(scope)) {}

    void applyFeed(const BranchChange& change, const FeedTransaction& transaction) const;

private:
    MainStoreScope scope_;
    CallCenterOrderJournal journal_;
};

}  // namespace tovera
