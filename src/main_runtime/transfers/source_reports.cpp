/*
 * Stores source-effect reports and their answers, builds the function that sends them and checks
 * what comes back. The same code serves both kinds of report on two separate tables. A row is
 * looked up by effect, session and attempt, while its answer is written by report id.
 */
#include "main_runtime/transfers/source_reports.h"

#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/required_work.h"
#include "transport/main_cloud_client.h"

namespace tovera {

SourceReportSend sourceReportSendWith(MainCloudClient& client, MainLoginResponse login) {
    // The client is held by reference and must outlive the returned function; the login is copied
    // into it.
    return [&client, login](std::string effectId, Json report) {
        return client.sourceEffectReport(login, std::move(effectId), std::move(report));
    };
}

std::optional<SourceReportRow> SourceReportRows::find(SqliteConnection& db, const std::string& effectId,
                                                      const std::string& sessionId, int attempt) const {
    // A table name cannot be bound as an SQL parameter, so it is joined into the text; it comes
    // from the literals in the two factory functions.
    auto row = db.prepare("SELECT report_id,raw_request,raw_response FROM " + std::string(table_) +
                          " WHERE effect_id=? AND session_id=? AND attempt=?");
    row.bindText(1, effectId).bindText(2, sessionId).bindInt64(3, attempt);
    if (!row.step()) return std::nullopt;
    return SourceReportRow{row.text(0), syncObject(row.text(1)), row.optionalText(2)};
}

SourceReportRow SourceReportRows::insert(SqliteConnection& db, const std::string& effectId,
                                         const std::string& sessionId, int attempt, Json request) const {
    // Members in braces are initialized from left to right, so the id is read before the request
    // is moved away. Swapping the two would read a moved-from object.
    SourceReportRow row{stringField(request, "id"), std::move(request), std::nullopt};
    db.prepare("INSERT INTO " + std::string(table_) +
               "(report_id,effect_id,session_id,attempt,raw_request) VALUES(?,?,?,?,?)")
        .bindText(1, row.reportId)
        .bindText(2, effectId)
        .bindText(3, sessionId)
        .bindInt64(4, attempt)
        .bindText(5, WireJson::javascript(row.request))
        .run();
    return row;
}

void SourceReportRows::storeResponse(SqliteConnection& db, const std::string& reportId,
                                     const std::string& rawResponse) const {
    db.prepare("UPDATE " + std::string(table_) + " SET raw_response=? WHERE report_id=? AND raw_response IS NULL")
        .bindText(1, rawResponse)
        .bindText(2, reportId)
        .run();
}

// The work state is APPLIED for both kinds of report. Whether the effect was applied or
// incorporated shows in the result, which has to equal the request in canonical form, report id
// included.
void requireSourceReportResult(const RemoteRequiredWork& answer, const RemoteRequiredWork& work, const Json& request,
                               const std::string& sessionId, const std::string& message) {
    const Json object = syncObject(answer.rawText());
    const Json* result = findMember(object, "result");
    const bool original = answer.kind() == RequiredWorkKind::sourceEffect && answer.id() == work.id() &&
                          answer.payloadHash() == work.payloadHash() && answer.state() == "APPLIED" &&
                          memberIs(object, "applied_session_id", sessionId) && result != nullptr &&
                          result->is_object() && WireJson::canonical(*result) == WireJson::canonical(request);
    if (!original) throw FormatException(message);
}

}  // namespace tovera
