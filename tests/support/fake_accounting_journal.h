#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_accounting_answers.h"

namespace tovera::test {

// The journal books of the fake accounting service: a chart of accounts,
// the accounting months and the entries, newest first in pages. A manual
// entry is posted only in Custom mode (409 "CUSTOM_MODE_ONLY"), with two or
// more lines on accounts open to manual entries, each with one positive side
// (422 "INVALID_LINE", "ACCOUNT_NOT_MANUAL"), balanced (422 "UNBALANCED") and
// dated in an open month (409 "MONTH_LOCKED"). As the service of the books,
// it knows no request id: one sent with a post, or as a filter of GET
// "/journal", is ignored, and the same post sent twice is posted twice; told
// to, it echoes a post's "requestId" on the entry it made. Only a manual entry is
// reversed (409 "REVERSE_THE_DOCUMENT"), once ("ALREADY_REVERSED"), with a
// reason (422 "REASON_REQUIRED"); an unknown entry is 404 "ENTRY_NOT_FOUND".
// Its spreadsheet is served as it was set. Told to post to shared books, it
// posts every entry there, and lists the copies the books give back.
class FakeAccountingJournal : public FakeAccountingFamily, public FakeAccountingPostable {
public:
    FakeAccountingJournal();

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

    void setCustomMode(bool custom) { custom_ = custom; }
    // A service that lists each posted entry with the "requestId" its post carried.
    void echoRequestIds(bool echo) { echoRequestIds_ = echo; }
    // The pharmacy's branches by id, with the names a posted line's branch carries; a line on another is refused.
    void setBranches(std::map<std::string, std::string> names) { branches_ = std::move(names); }
    // The roots of the chart, as GET "/accounts" lists them.
    void setAccounts(Json roots) { accounts_ = std::move(roots); }
    // {"month": "YYYY-MM-01", "status": "OPEN" or "LOCKED"}.
    void setPeriods(std::vector<Json> periods) { periods_ = std::move(periods); }
    // An entry as GET "/journal/<id>" answers it; its summary is listed from the same object.
    void addEntry(Json entry) { entries_.push_back(std::move(entry)); }
    // `count` entries made from sales, dated `day`, numbered from 1.
    void addSalesEntries(int count, const std::string& day);
    const std::vector<Json>& entries() const noexcept { return entries_; }
    const Json* entry(const std::string& id) const;

private:
    FakeAnswer list(const RecordedRequest& request) const;
    FakeAnswer postManual(const RecordedRequest& request);
    FakeAnswer reverse(const RecordedRequest& request, const std::string& id);
    bool locked(const std::string& day) const;
    const Json* account(const std::string& code) const;
    Json posted(Json entry);

    bool custom_ = true;
    bool echoRequestIds_ = false;
    Json accounts_;
    std::map<std::string, std::string> branches_;
    std::vector<Json> periods_;
    std::vector<Json> entries_;
};

}  // namespace tovera::test
