#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/sync/operation_envelope.h"
#include "support/fake_branch_service.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The cloud service's shift counts of one branch, as strict as the service:
// GET "/api/v1/pos/main/shift-counts" needs the Main's bearer token and a
// real calendar date as "business_date", and lists the counts of that date.
// A SHIFT_COUNT "2" upload is judged before it is applied: a payload without
// the keys the Main sends, a shift id of another date or a revision not above
// the one held is rejected. An applied count replaces the shift's count and
// is echoed as "MAIN_SHIFT_COUNT" "1". The test hands `refusal` and `changes`
// to the branch service's judge and echo. Other routes go on to the handler
// set before it.
class FakeShiftCountService {
public:
    static constexpr const char* kShiftCounts = "/api/v1/pos/main/shift-counts";

    FakeShiftCountService(FakeCloud& cloud, MainStoreScope scope, std::string token);
    ~FakeShiftCountService();
    FakeShiftCountService(const FakeShiftCountService&) = delete;
    FakeShiftCountService& operator=(const FakeShiftCountService&) = delete;

    // A count the service already holds, as another Main session left it.
    void hold(const std::string& shiftId, std::int64_t revision, const std::string& counted,
              const std::string& expected);
    // The next list request gets `answer` and changes nothing.
    void refuseNextList(FakeAnswer answer) { refusal_ = std::move(answer); }

    // The code a SHIFT_COUNT upload is rejected with, or none; other operations pass.
    std::optional<std::string> refusal(const OperationEnvelope& envelope) const;
    // Applies a SHIFT_COUNT envelope and answers its echo; none for other operations.
    std::vector<Json> changes(const OperationEnvelope& envelope);

    // The count held for a shift: "revision", "counted_cash", "expected_cash", "shift_count_id".
    const Json* held(const std::string& shiftId) const;
    // The counts applied from uploads, in order.
    const std::vector<Json>& applied() const { return applied_; }

private:
    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer list(const RecordedRequest& request) const;

    FakeCloud& cloud_;
    MainStoreScope scope_;
    std::string token_;
    FakeCloud::Handler next_;
    std::map<std::string, Json> counts_;
    std::vector<Json> applied_;
    std::optional<FakeAnswer> refusal_;
};

}  // namespace tovera::test
