#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/json.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class MainCloudClient;
class RemoteRequiredWork;
class SqliteConnection;

// Sends one source-effect report: effect id and report to the effect as the
// service then holds it.
using SourceReportSend = std::function<QCoro::Task<RemoteRequiredWork>(std::string effectId, Json report)>;
SourceReportSend sourceReportSendWith(MainCloudClient& client, MainLoginResponse login);

// One stored report of a source effect: its request as sent, and the verified
// answer once there is one.
struct SourceReportRow {
    std::string reportId;
    Json request;
    std::optional<std::string> rawResponse;
};

// The report rows of one kind of source-effect report ("APPLIED" or
// "INCORPORATED"), one per effect, Main session and retry count. A request is
// stored before it is sent; its answer is stored once.
class SourceReportRows {
public:
    static SourceReportRows applied() { return SourceReportRows("local_source_applied_reports"); }
    static SourceReportRows incorporated() { return SourceReportRows("local_source_incorporation_reports"); }

    std::optional<SourceReportRow> find(SqliteConnection& db, const std::string& effectId,
                                        const std::string& sessionId, int attempt) const;
    SourceReportRow insert(SqliteConnection& db, const std::string& effectId, const std::string& sessionId,
                           int attempt, Json request) const;
    // Keeps the first answer: a later one leaves the row as it is.
    void storeResponse(SqliteConnection& db, const std::string& reportId, const std::string& rawResponse) const;

private:
    explicit SourceReportRows(std::string_view table) : table_(table) {}

    std::string_view table_;
};

// The service's answer to a report must be the effect itself, applied in this
// Main session with the report as its result; else a FormatException with
// `message`.
void requireSourceReportResult(const RemoteRequiredWork& answer, const RemoteRequiredWork& work, const Json& request,
                               const std::string& sessionId, const std::string& message);

}  // namespace tovera
