#include "support/fake_accounting_reports.h"

#include <utility>

namespace tovera::test {

std::optional<FakeAnswer> FakeAccountingReports::route(const RecordedRequest& request, const std::string& path) {
    const std::string prefix = "/reports/";
    const std::string suffix = "/export.xlsx";
    if (request.method != "GET" || !path.starts_with(prefix) || !path.ends_with(suffix)) return std::nullopt;
    if (const std::optional<bool> running = std::exchange(running_, std::nullopt)) {
        return *running ? accountingRefusal(409, "EXPORT_RUNNING", "An export is running")
                        : jsonAnswer(409, {{"detail", "An export is running"}});
    }
    const auto found = sheets_.find(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
    if (found == sheets_.end()) return accountingRefusal(404, "REPORT_NOT_FOUND", "No such report");
    return FakeAnswer::text(200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", found->second);
}

}  // namespace tovera::test
