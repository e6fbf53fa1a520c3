/*
 * Forwards waste commands from sync to their owner, looking the command up first when only its id
 * is known.
 */
#include "main_runtime/runtime/main_waste_commands.h"

#include "main_runtime/waste/waste_command_owner.h"
#include "main_runtime/write/required_work_store.h"

namespace tovera {

QCoro::Task<void> MainWasteCommands::prepareCancellation(RemoteRequiredWork item,
                                                         std::optional<FullSyncTechnicalPermit> permit) {
    co_await owner_.prepareCancellation(std::move(item), std::move(permit));
}

QCoro::Task<void> MainWasteCommands::apply(RemoteRequiredWork item, std::optional<FullSyncTechnicalPermit> permit) {
    co_await owner_.apply(std::move(item), std::move(permit));
}

QCoro::Task<bool> MainWasteCommands::prepared(std::string commandId) {
    for (RemoteRequiredWork& item : co_await work_.all()) {
        // The kind must match as well as the id, so other required work with the same id is passed
        // over. With no such command the answer is false and the owner is not asked.
        if (item.kind() == RequiredWorkKind::command && item.id() == commandId) {
            co_return co_await owner_.prepared(std::move(item));
        }
    }
    co_return false;
}

}  // namespace tovera
