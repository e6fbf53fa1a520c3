#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/fake_accounting_answers.h"

namespace tovera::test {

// The insurance routes of the service under "/api/v1/pos/credit": the
// insurance companies and their monthly claims. A claim is marked sent only
// while ready, on a day from its making to today, and closed only while
// sent or partly paid, with a reason, writing its open rest off as
// rejected; every answer is made from the claims kept here, and a lost
// reply has been applied all the same.
class FakeAccountingInsurance : public FakeAccountingFamily {
public:
    static constexpr const char* kClaims = "/api/v1/pos/credit/claims";

    void setCompanies(std::vector<Json> companies) { companies_ = std::move(companies); }
    // A claim record as the service sends it; its settled "open" is worked
    // out from the claimed total and what is settled.
    void addClaim(Json claim);
    void setToday(std::string today) { today_ = std::move(today); }

    std::optional<Json> claim(const std::string& id) const;
    // The bytes of the workbook the service makes of a claim.
    static std::string workbookOf(const Json& claim);
    // The (claim id, body) of every mark sent and close applied, in order.
    const std::vector<std::pair<std::string, Json>>& changes() const { return changes_; }
    const std::vector<RecordedRequest>& requests() const { return requests_; }

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

private:
    Json* find(const std::string& id);
    FakeAnswer list(const RecordedRequest& request) const;
    FakeAnswer markSent(const RecordedRequest& request, Json& claim);
    FakeAnswer close(const RecordedRequest& request, Json& claim);

    std::vector<Json> companies_;
    std::vector<Json> claims_;
    std::vector<std::pair<std::string, Json>> changes_;
    std::vector<RecordedRequest> requests_;
    std::string today_ = "2025-06-15";
};

}  // namespace tovera::test
