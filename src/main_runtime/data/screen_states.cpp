/*
 * Keeps JSON objects by key in local_runtime_state. The task-returning methods wrap the static
 * ones in a storage job, reading through the read queue and changing through the serialized
 * writer, so both ways in share the same SQL. A caller already inside a job uses the static ones
 * directly, and its changes then commit or roll back with the rest of that job.
 */
#include "main_runtime/data/screen_states.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"

namespace tovera {

// Plain functions returning the storage's task: nothing of this object is
// needed once the job is queued.
QCoro::Task<std::optional<Json>> ScreenStates::read(std::string key) const {
    // The key is moved into the job because this function's parameter is gone once it returns,
    // which may be before the job runs.
    return storage_.read([key = std::move(key)](StorageTransaction& transaction) {
        return readInTransaction(transaction.connection(), key);
    });
}

QCoro::Task<void> ScreenStates::save(std::string key, Json object) const {
    // Key and object both belong to the job for the same reason; a captured reference would
    // dangle.
    return storage_.serialized([key = std::move(key), object = std::move(object)](StorageTransaction& transaction) {
        saveInTransaction(transaction.connection(), key, object);
    });
}

QCoro::Task<void> ScreenStates::remove(std::string key) const {
    return storage_.serialized([key = std::move(key)](StorageTransaction& transaction) {
        removeInTransaction(transaction.connection(), key);
    });
}

std::optional<Json> ScreenStates::readInTransaction(SqliteConnection& connection, std::string_view key) {
    auto statement = connection.prepare("SELECT raw_json FROM local_runtime_state WHERE state_key=?");
    statement.bindText(1, key);
    if (!statement.step()) return std::nullopt;
    return syncObject(statement.text(0));
}

void ScreenStates::saveInTransaction(SqliteConnection& connection, std::string_view key, const Json& object) {
    // The text is made before the statement, so an object that cannot be written leaves the stored
    // row as it was.
    const std::string text = WireJson::javascript(object);
    connection
        .prepare("INSERT INTO local_runtime_state(state_key,raw_json) VALUES(?,?) "
                 "ON CONFLICT(state_key) DO UPDATE SET raw_json=excluded.raw_json")
        .bindText(1, key)
        .bindText(2, text)
        .run();
}

void ScreenStates::removeInTransaction(SqliteConnection& connection, std::string_view key) {
    connection.prepare("DELETE FROM local_runtime_state WHERE state_key=?").bindText(1, key).run();
}

}  // namespace tovera
