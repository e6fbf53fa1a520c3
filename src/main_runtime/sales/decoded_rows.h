#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/sales/installed_rows_stamp.h"
#include "protocol/core/json.h"

namespace tovera {

class SqliteConnection;

// The rows of the texts, decoded in parts side by side: the calling thread
// takes parts itself and the shared pool's free threads help, so it never
// waits on pooled work that has not started (a pool of two threads may be
// busy a while). The first failure in the rows' order is thrown.
std::vector<Json> decodedRowTexts(std::vector<std::string> texts);

// The installed rows of each kind, decoded, as one connection last read them
// whole: a large catalogue takes seconds to decode, and a screen reads it
// again and again while it stays put. The stamp is read at every ask, so the
// connection's own writes (inside a write too) and a rollback move it.
class DecodedRows {
public:
    using Rows = std::shared_ptr<const std::vector<Json>>;
    using Read = std::function<std::vector<std::string>()>;

    // The kind's rows as `read` gives their texts, decoded; held until the stamp moves.
    static Rows of(SqliteConnection& db, std::string_view kind, const Read& read);
    // What `make` reads of the installed rows, held under the name like the rows.
    template <typename Value>
    static std::shared_ptr<const Value> held(SqliteConnection& db, std::string_view name,
                                             const std::function<Value()>& make) {
        const auto made = [&]() -> std::shared_ptr<const void> { return std::make_shared<const Value>(make()); };
        return std::static_pointer_cast<const Value>(heldValue(db, name, made));
    }

private:
    static std::shared_ptr<const void> heldValue(SqliteConnection& db, std::string_view name,
                                                 const std::function<std::shared_ptr<const void>()>& make);
    // The held state of the connection, emptied when the stamp has moved.
    static DecodedRows& current(SqliteConnection& db);

    std::optional<InstalledRowsStamp> stamp_;
    std::map<std::string, Rows, std::less<>> kinds_;
    std::map<std::string, std::shared_ptr<const void>, std::less<>> values_;
};

}  // namespace tovera
