#include "features/transfers/transfer_receiving_ui_state.h"

#include "main_runtime/data/screen_states.h"
#include "protocol/core/members.h"

namespace tovera {

std::string TransferReceivingUiState::entryKey(const std::string& key, std::size_t position) {
    return key + "/history/" + std::to_string(position);
}

std::optional<Json> TransferReceivingUiState::read(SqliteConnection& connection, const std::string& key) {
    std::optional<Json> state = ScreenStates::readInTransaction(connection, key);
    if (!state) return state;
    const auto history = state->find("history");
    // A history that is no list is left for the controller to refuse.
    if (history == state->end() || !history->is_array()) return state;
    // Each entry is saved in the same job as the object, so they run without a gap from the object's own.
    for (std::size_t position = history->size();; ++position) {
        std::optional<Json> entry = ScreenStates::readInTransaction(connection, entryKey(key, position));
        if (!entry) break;
        history->push_back(std::move(*entry));
    }
    return state;
}

void TransferReceivingUiState::save(SqliteConnection& connection, const std::string& key, const Json& state,
                                    const std::optional<TransferHistoryEntry>& recorded) {
    if (const std::optional<Json> stored = ScreenStates::readInTransaction(connection, key)) {
        const Json* inside = findMember(*stored, "history");
        if (inside != nullptr && inside->is_array()) {
            for (std::size_t position = 0; position < inside->size(); ++position) {
                ScreenStates::saveInTransaction(connection, entryKey(key, position), (*inside)[position]);
            }
        }
    }
    if (recorded) ScreenStates::saveInTransaction(connection, entryKey(key, recorded->position), recorded->entry);
    Json object = state;
    object["history"] = Json::array();
    ScreenStates::saveInTransaction(connection, key, object);
}

}  // namespace tovera
