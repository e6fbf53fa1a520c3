#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The Main's one page of `payouts`: those submitted at or after the request's "since" (400 when it is no instant).
FakeAnswer mainPayoutPage(const RecordedRequest& request, const std::vector<Json>& payouts);

// The management payouts of one branch as the Main reads them: GET
// "/api/v1/pos/branches/{branch}/management-payouts?since=..." needs the Main's
// bearer token and an ISO instant, and lists the payouts submitted at or after
// it in one page. Other routes go on to the handler set before it.
class FakeMainPayouts {
public:
    FakeMainPayouts(FakeCloud& cloud, MainStoreScope scope, std::string token);
    ~FakeMainPayouts();
    FakeMainPayouts(const FakeMainPayouts&) = delete;
    FakeMainPayouts& operator=(const FakeMainPayouts&) = delete;

    // A payout an owner drew: "id", "amount", "submitted_at", "user_name", "reason".
    void draw(std::string id, std::string amount, std::string submittedAt, std::string userName,
              std::optional<std::string> reason = std::nullopt);
    // The next list request gets `answer`.
    void refuseNextList(FakeAnswer answer) { refusal_ = std::move(answer); }
    // How many lists were asked.
    int lists() const noexcept { return lists_; }

private:
    std::optional<FakeAnswer> handle(const RecordedRequest& request);

    FakeCloud& cloud_;
    std::string path_;
    std::string token_;
    FakeCloud::Handler next_;
    std::vector<Json> payouts_;
    std::optional<FakeAnswer> refusal_;
    int lists_ = 0;
};

}  // namespace tovera::test
