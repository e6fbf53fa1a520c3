#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/receiving/initialization_manifest.h"

namespace tovera {

class MainStoreScope;
class MainTransaction;

// The APPLY command of an INITIAL count checked against its initialization
// manifest, and its commit: one stock effect and one document per opening
// lot, one established item per product.
class CountInitialization {
public:
    static constexpr std::size_t kAllocationLimit = 1000;

    // Format errors: the first check that fails names itself.
    explicit CountInitialization(Json command);

    const Json& command() const noexcept { return command_; }
    const InitializationManifest& manifest() const noexcept { return manifest_; }
    // Every lot of every item, in manifest order.
    const std::vector<InitializationLot>& lots() const noexcept { return lots_; }

    // Inside the command's MAIN_COMMAND_APPLICATION transaction; a state error
    // when an item is established or a lot or its batch stock already holds
    // stock, and then the caller's transaction rolls back whole.
    void commit(const MainTransaction& transaction, const MainStoreScope& scope, std::string_view appliedAt,
                std::string_view commandId) const;

private:
    Json command_;
    InitializationManifest manifest_;
    std::vector<InitializationLot> lots_;
};

}  // namespace tovera
