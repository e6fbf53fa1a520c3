#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/journals/journal_document.h"
#include "main_runtime/sync/owner_queue.h"
#include "protocol/core/json.h"

namespace tovera {

class HumanLoginResponse;

// One management payout as it goes to the service: a cash draw, or a cash
// short recorded against its closing shift.
struct PayoutRequest {
    static constexpr const char* kDraw = "DRAW";
    static constexpr const char* kShort = "SHORT";

    std::string kind = kDraw;
    std::string branchId;
    std::string requestId;
    std::string amount;
    std::optional<std::string> categoryId;
    std::optional<std::string> reason;
    std::optional<std::string> shiftId;

    Json toJson() const;
    // "Original payout request differs" unless it has this shape.
    static PayoutRequest fromJson(const Json& entry);
    friend bool operator==(const PayoutRequest&, const PayoutRequest&) = default;
};

// The journal of the payouts of one user account still in doubt. A payout is
// kept, under its request id, before it is sent, and dropped once the service
// answered it or refused it outright. One whose answer never came is settled
// before any other payout of its kind goes out, and whenever the page asks:
// drawn when the branch's payouts list its id, else sent again unchanged. So
// one cash draw is never sent under a second request id.
class HumanPayoutIntents {
public:
    static constexpr const char* kJournal = "tovera.human.payouts.v1";
    // The branch's recent payouts, as the service lists them.
    using List = std::function<QCoro::Task<std::vector<Json>>(std::string branchId)>;
    // Sends one payout; the service's answer, which must carry its request id.
    using Send = std::function<QCoro::Task<Json>(PayoutRequest request)>;

    HumanPayoutIntents(SecureStore& store, std::string origin);

    // The payouts kept for the login, first kept first.
    QCoro::Task<std::vector<PayoutRequest>> pending(HumanLoginResponse login);
    // Settles every other payout of the request's kind kept for the login,
    // then keeps the request and sends it. A request id kept already goes out
    // with the values it was kept with. A payout that stays in doubt fails the
    // call before anything else is sent; failures propagate.
    QCoro::Task<Json> send(HumanLoginResponse login, PayoutRequest request, List list, Send sender);
    // Settles the payouts kept for the login, of one kind or of both; the
    // first that stays in doubt stops it with its failure, kept with those
    // after it. Whether any was settled.
    QCoro::Task<bool> settle(HumanLoginResponse login, std::optional<std::string> kind, List list, Send sender);

private:
    struct Document;

    QCoro::Task<Document> load(HumanLoginResponse login);
    // Settles the kept payouts the filter picks, in order, dropping each
    // settled one from the document; rethrows the first failure in doubt.
    QCoro::Task<bool> settleKept(Document& document, std::function<bool(const PayoutRequest&)> picked, List list,
                                 Send sender);

    JournalDocuments documents_;
    std::string origin_;
    OwnerQueue queue_;
};

}  // namespace tovera
