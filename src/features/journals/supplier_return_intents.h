#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <string>

#include "features/journals/journal_document.h"
#include "main_runtime/sync/owner_queue.h"
#include "protocol/core/json.h"

namespace tovera {

class HumanLoginResponse;

// The journal of a warehouse's supplier returns still in doubt. A return is
// kept, under its request id, before it is sent; an answer of the service,
// the return or a plain refusal, settles it and drops it. One whose answer
// never came is sent again, the very body it was kept with, until one does,
// so a return is recorded once however often it goes out.
class SupplierReturnIntents {
public:
    static constexpr const char* kJournal = "tovera.human.supplier_returns.v1";
    // Sends one return body (it holds its "request_id"); the service's answer.
    using Send = std::function<QCoro::Task<Json>(Json body)>;

    SupplierReturnIntents(SecureStore& store, std::string origin);

    // Keeps `body` for the branch (replacing what was kept under its request
    // id), then sends it. Failures propagate; only an unanswered one stays kept.
    QCoro::Task<Json> send(HumanLoginResponse login, std::string branchId, Json body, Send sender);
    // Sends each return kept for the branch again, first kept first; stops at
    // the first that is not answered, which stays kept with those after it.
    QCoro::Task<void> resend(HumanLoginResponse login, std::string branchId, Send sender);

private:
    struct Document;

    QCoro::Task<Document> load(HumanLoginResponse login, std::string branchId);

    JournalDocuments documents_;
    std::string origin_;
    OwnerQueue queue_;
};

}  // namespace tovera
