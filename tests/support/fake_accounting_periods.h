#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_accounting_answers.h"

namespace tovera::test {

// The accounting months of the fake accounting service, locked in order and
// closed a fiscal year at a time. POST "/periods/<month>/lock" locks the
// earliest open month only (else 409 "EARLIER_MONTH_OPEN"), once it has ended
// ("PERIOD_NOT_ENDED"), with no open attention item ("OPEN_ATTENTION_ITEMS")
// and every asset's depreciation for it posted ("DEPRECIATION_NOT_POSTED");
// a locked month is refused "PERIOD_ALREADY_LOCKED", an unknown one 404
// "INVALID_PERIOD". POST "/years/<year>/close" needs every month of the
// fiscal year listed and locked (409 "MONTHS_OPEN") and closes it once
// ("YEAR_ALREADY_CLOSED"), marking its months closed and, once told, moving
// the year's result in the books to retained earnings. GET
// "/periods/<month>/lock-preview" answers the month's depreciation as the
// books read it, else as set.
class FakeAccountingPeriods : public FakeAccountingFamily {
public:
    FakeAccountingPeriods();

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

    // {"month": "YYYY-MM-01", "status": "OPEN" or "LOCKED", ...}, in any order.
    void setPeriods(std::vector<Json> periods) { periods_ = std::move(periods); }
    const std::vector<Json>& periods() const noexcept { return periods_; }
    // The service's day, "YYYY-MM-DD"; the real one unless set.
    void setToday(std::string today) { today_ = std::move(today); }
    void setFiscalStartMonth(int month) { startMonth_ = month; }
    // The open attention items that stop a lock, counted at each lock; none unless set.
    void countAttentionWith(std::function<int()> open) { openItems_ = std::move(open); }
    // Who locks and closes.
    void setUserName(std::string name) { userName_ = std::move(name); }
    // {"amount", "basis", "assets", "unposted": [...]}; none posted and none due unless set.
    void setLockPreview(const std::string& month, Json preview) { previews_[month] = std::move(preview); }
    // From now on the month's depreciation ({"amount", "basis", "assets"}) is read here at each ask: from the
    // books that hold the charges; what is not posted stays as set.
    void readDepreciationWith(std::function<Json(const std::string& month)> read) { readDepreciation_ = std::move(read); }
    const std::set<int>& closedYears() const noexcept { return closed_; }
    // From now on a year closed here is closed in the books too, told the year's last day.
    void closeBooksWith(std::function<void(const std::string& lastDay)> close) { closeBooks_ = std::move(close); }

private:
    FakeAnswer lock(const std::string& month);
    FakeAnswer closeYear(const std::string& year);
    // The answer as the service words it: "depreciation" and "unpostedDepreciation".
    Json preview(const std::string& month) const;
    Json unposted(const std::string& month) const;
    Json* period(const std::string& month);

    std::vector<Json> periods_;
    std::string today_;
    int startMonth_ = 1;
    std::function<int()> openItems_;
    std::string userName_ = "Hala Saad";
    std::map<std::string, Json> previews_;
    std::function<Json(const std::string& month)> readDepreciation_;
    std::set<int> closed_;
    std::function<void(const std::string& lastDay)> closeBooks_;
};

}  // namespace tovera::test
