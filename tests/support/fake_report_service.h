#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"

namespace tovera::test {

// The service's reports, supplier list and lot discounts for the
// FakeHumanService's pharmacy, as strict as the service: the bearer must sign
// in a user account; a report needs the account to open its report section
// (the owner opens all) and every branch it names to be the account's; the
// query must hold exactly the parameters of its kind, in order, with the
// pharmacy of the token. Reports answer what the test set for them. Lot
// discount changes are known by their request id and refused 409 when the
// expected percent is no longer the lot's. Requests to other routes go on to
// the handler it found.
class FakeReportService {
public:
    FakeReportService(FakeCloud& cloud, FakeHumanService& users);
    ~FakeReportService();
    FakeReportService(const FakeReportService&) = delete;
    FakeReportService& operator=(const FakeReportService&) = delete;

    // The answer body of a report resource ("sales", "stock-transfers",
    // "receiving/product", ...); unset ones answer 404.
    void setReport(const std::string& resource, Json body) { reports_[resource] = std::move(body); }
    // A report of a period answers what `made` makes of the days asked, from and to; it stands in for a set body.
    using PeriodReport = std::function<Json(const std::string& from, const std::string& to)>;
    void makeReport(const std::string& resource, PeriodReport made) { made_[resource] = std::move(made); }
    // The body of GET /api/v1/reports/today; {"today": "2024-03-15"} unless set.
    void setBusinessDate(Json body) { today_ = std::move(body); }
    // The body of the supplier list; [] unless set.
    void setSuppliers(Json body) { suppliers_ = std::move(body); }
    // From now on the supplier list and the lot discounts go on to the handler it found: on a cloud whose other
    // services keep them, it answers the reports alone.
    void answerReportsOnly() { reportsOnly_ = true; }
    // The next request of this path (without its query) that passes its checks gets `answer` in place of its own.
    void answerNext(std::string path, FakeAnswer answer) { scripted_.insert_or_assign(std::move(path), std::move(answer)); }

    // A lot of the branch: its row as the lot list shows it (it must hold
    // "branch_batch_stock_id"); "percent" and "history" as given.
    void addLot(const std::string& branchId, Json row);
    const Json* lot(const std::string& stockId) const;
    // How many discount changes the service applied.
    int discountChanges() const noexcept { return discountChanges_; }
    // The next discount change is applied and its answer lost.
    void loseNextChange() { loseNextChange_ = true; }

private:
    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer report(const RecordedRequest& request, const std::string& resource,
                      const FakeHumanService::Account& user);
    FakeAnswer lots(const RecordedRequest& request, const std::string& branchId, const FakeHumanService::Account& user);
    // The answer scripted for the path, taken once.
    std::optional<FakeAnswer> takeScripted(const std::string& path);
    FakeAnswer setDiscount(const RecordedRequest& request, const std::string& stockId,
                           const FakeHumanService::Account& user);

    FakeCloud& cloud_;
    FakeCloud::Handler next_;
    FakeHumanService& users_;
    std::map<std::string, Json> reports_;
    std::map<std::string, PeriodReport> made_;
    Json today_;
    Json suppliers_ = Json::array();
    std::map<std::string, FakeAnswer> scripted_;
    // Lots by lower-case stock id, with their branch.
    std::vector<std::pair<std::string, Json>> lots_;
    // Change request ids to the body that made them.
    std::map<std::string, Json> changes_;
    int discountChanges_ = 0;
    bool loseNextChange_ = false;
    bool reportsOnly_ = false;
};

}  // namespace tovera::test
