#pragma once

#include <map>
#include <optional>
#include <string>

#include "support/fake_accounting_answers.h"

namespace tovera::test {

// The spreadsheets of the accounting reports: GET
// "/reports/<key>/export.xlsx" answers the bytes set for the key, as they
// are; a key without any is refused 404 "REPORT_NOT_FOUND".
class FakeAccountingReports : public FakeAccountingFamily {
public:
    void setSheet(std::string key, std::string bytes) { sheets_[std::move(key)] = std::move(bytes); }
    // Another export is still being made: the next download is refused 409,
    // coded "EXPORT_RUNNING" or, without `code`, with no code at all.
    void exportRunning(bool code) { running_ = code; }

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

private:
    std::map<std::string, std::string> sheets_;
    std::optional<bool> running_;
};

}  // namespace tovera::test
