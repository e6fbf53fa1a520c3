#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/json.h"

namespace tovera {

class MainStorage;
class SqliteConnection;

// Keyed JSON objects in local_runtime_state, above all the saved working state
// of the Main's screens. Touches only the key it is given.
class ScreenStates {
public:
    explicit ScreenStates(MainStorage& storage) : storage_(storage) {}

    // The stored object, or nothing; a stored text that is not an object fails
    // with "Expected direct Full Sync object".
    QCoro::Task<std::optional<Json>> read(std::string key) const;
    // One writer job of its own each; complete when committed.
    QCoro::Task<void> save(std::string key, Json object) const;
    QCoro::Task<void> remove(std::string key) const;

    // The same for a caller already inside a job on the storage's connection.
    static std::optional<Json> readInTransaction(SqliteConnection& connection, std::string_view key);
    static void saveInTransaction(SqliteConnection& connection, std::string_view key, const Json& object);
    // An absent key is no error.
    static void removeInTransaction(SqliteConnection& connection, std::string_view key);

private:
    MainStorage& storage_;
};

}  // namespace tovera
