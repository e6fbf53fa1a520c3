#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "main_runtime/lan/lan_pairing.h"
#include "platform/clock.h"
#include "protocol/core/json.h"

namespace tovera {

// "Payment terminal" for "PAYMENT", "Secondary terminal" for any other role or none.
QString tillRoleWords(const std::optional<std::string>& role);
// The first non-blank of the row's "name" and "code", trimmed; else its role words.
QString tillShownName(const Json& row);
// The code's characters in groups of 4 joined by "-".
QString groupedPairingCode(const std::string& code);
// Whole seconds left, never below 0, as "4:59".
QString remainingTime(UtcDateTime now, UtcDateTime expiry);
// The serve switch's title for the number of connected terminals.
QString servingTitle(bool serving, std::size_t connected);
// Of the codes still valid at `now`, the one expiring last; the first listed on a tie.
std::optional<LanPairingCode> waitingCode(const std::vector<LanPairingCode>& open, UtcDateTime now);

}  // namespace tovera
