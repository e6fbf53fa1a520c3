#pragma once

#include <optional>
#include <string>

#include "protocol/core/json.h"

namespace tovera {

// Why a paid return came back and the state of its pack, with an optional note.
class ReturnNote {
public:
    // Checked by the caller: a reason of `reasons()` and a pack of `packs()`.
    ReturnNote(std::string reason, std::string pack, std::optional<std::string> note = std::nullopt);

    // A note only for a known reason and pack; a blank note counts as none. Never fails.
    static std::optional<ReturnNote> fromJson(const Json& value);

    const std::string& reason() const noexcept { return reason_; }
    const std::string& pack() const noexcept { return pack_; }
    const std::optional<std::string>& note() const noexcept { return note_; }

    // All three keys, "note" null when absent.
    Json toJson() const;
    // What the return's draft carries: "note" only when present.
    Json wire() const;

private:
    std::string reason_;
    std::string pack_;
    std::optional<std::string> note_;
};

}  // namespace tovera
