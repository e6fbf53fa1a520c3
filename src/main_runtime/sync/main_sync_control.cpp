/*
 * Turns a control, the request for a Full Sync with its run and consumer ids, into a JSON row of
 * local_runtime_state and back. The row key joins a fixed prefix, the session and the request, so
 * the controls of one session are found by the start of their key. decode checks the fields that
 * toJson writes, and record never overwrites a row, so a repeated request gets the ids of the
 * first one.
 */
#include "main_runtime/sync/main_sync_control.h"

#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

constexpr std::string_view kControlPrefix = "MAIN_CONTROL/";

// Runs with these two reasons are not asked for through a control; decode refuses a stored row
// that names one.
bool requestable(FullSyncReason reason) {
    return reason != FullSyncReason::server && reason != FullSyncReason::callCenter;
}

Json stockList(const std::vector<std::string>& stockIds) {
    Json list = Json::array();
    for (const std::string& id : stockIds) list.push_back(id);
    return list;
}

}  // namespace

// Leaves businessDate_ unset; decode fills it from a stored row.
MainSyncControl::MainSyncControl(std::string key, FullSyncReason reason, std::string runId, std::string consumerId,
                                 std::optional<std::string> countType, std::vector<std::string> stockIds)
    : key_(std::move(key)), reason_(reason), runId_(std::move(runId)), consumerId_(std::move(consumerId)),
      countType_(std::move(countType)), stockIds_(std::move(stockIds)) {}

MainSyncControl MainSyncControl::decode(std::string key, const std::string& rawJson) {
    const Json object = requireObject(parseJsonText(rawJson), "direct Full Sync object");
    MainSyncControl control;
    control.key_ = std::move(key);
    control.runId_ = uuidField(object, "run_id");
    control.consumerId_ = uuidField(object, "consumer_id");
    control.reason_ = parseFullSyncReason(stringField(object, "reason"));
    if (!requestable(control.reason_)) throw RequestIntentConflict();
    // toJson writes these two fields for a Count only, so other reasons come back without a type
    // and with an empty list.
    control.countType_ = nullableString(object, "count_type");
    if (!isAbsentOrNull(object, "stock_ids")) control.stockIds_ = textListField(object, "stock_ids");
    control.businessDate_ = nullableString(object, "business_date");
    return control;
}

// The closing slash keeps sessions apart: without it the prefix of session "ab" would also match
// the keys of "abc". Session S and request Q give the key "MAIN_CONTROL/S/Q".
std::string MainSyncControl::keyPrefix(const std::string& sessionId) {
    return std::string(kControlPrefix) + sessionId + "/";
}

std::string MainSyncControl::key(const std::string& sessionId, const std::string& requestId) {
    return keyPrefix(sessionId) + requestId;
}

// A control with a business date matches no request. Type and stock ids matter only for a Count,
// and the lists are compared as JSON text, so order counts: ["a","b"] does not match ["b","a"].
bool MainSyncControl::carries(FullSyncReason reason, const std::optional<std::string>& countType,
                              const std::vector<std::string>& stockIds) const {
    if (reason_ != reason || businessDate_) return false;
    if (reason != FullSyncReason::count) return true;
    return countType_ == countType &&
           WireJson::javascript(stockList(stockIds_)) == WireJson::javascript(stockList(stockIds));
}

Json MainSyncControl::toJson() const {
    Json object{{"reason", std::string(fullSyncReasonText(reason_))}, {"run_id", runId_}, {"consumer_id", consumerId_}};
    if (reason_ == FullSyncReason::count) {
        object["count_type"] = textOrNull(countType_);
        object["stock_ids"] = stockList(stockIds_);
    }
    if (businessDate_) object["business_date"] = *businessDate_;
    return object;
}

std::vector<MainSyncControl> MainSyncControlRows::ofSession(SqliteConnection& db, const std::string& sessionId) {
    // A prefix compare, not LIKE: LIKE ignores letter case and reads "_" as a wildcard.
    const std::string prefix = MainSyncControl::keyPrefix(sessionId);
    auto rows = db.prepare(
        "SELECT state_key,raw_json FROM local_runtime_state WHERE substr(state_key,1,?)=? ORDER BY rowid DESC");
    // substr counts characters while size() counts bytes, so the comparison relies on an ASCII
    // session id. Rows come newest first.
    rows.bindInt64(1, static_cast<std::int64_t>(prefix.size())).bindText(2, prefix);
    std::vector<MainSyncControl> controls;
    while (rows.step()) controls.push_back(MainSyncControl::decode(rows.text(0), rows.text(1)));
    return controls;
}

std::optional<MainSyncControl> MainSyncControlRows::find(SqliteConnection& db, const std::string& key) {
    auto row = db.prepare("SELECT raw_json FROM local_runtime_state WHERE state_key=?");
    row.bindText(1, key);
    if (!row.step()) return std::nullopt;
    return MainSyncControl::decode(key, row.text(0));
}

// A repeated request gets the stored control back, and the ids of the new one are dropped. A row
// with another reason or with a business date is a conflict. The lookup and the insert must run in
// one transaction, or two requests could both find the key free.
MainSyncControl MainSyncControlRows::record(SqliteConnection& db, const MainSyncControl& control) {
    if (auto earlier = find(db, control.key())) {
        if (earlier->reason() != control.reason() || earlier->businessDate()) throw RequestIntentConflict();
        return std::move(*earlier);
    }
    db.prepare("INSERT INTO local_runtime_state(state_key,raw_json) VALUES(?,?)")
        .bindText(1, control.key())
        .bindText(2, WireJson::javascript(control.toJson()))
        .run();
    return control;
}

// The run id lies inside the JSON, so all controls of the session are decoded and then filtered. A
// single row that fails to decode therefore fails the whole call.
std::vector<std::string> MainSyncControlRows::keysOfRun(SqliteConnection& db, const std::string& sessionId,
                                                        const std::string& runId) {
    std::vector<std::string> keys;
    for (const MainSyncControl& control : ofSession(db, sessionId)) {
        if (control.runId() == runId) keys.push_back(control.key());
    }
    return keys;
}

}  // namespace tovera
