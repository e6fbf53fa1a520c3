/*
 * Remembers by session token whether the terminal was admitted and where from, and asks the
 * session table again at each answer, so an entry left by an ended session counts for nothing.
 */
#include "main_runtime/lan/lan_session_standings.h"

#include <algorithm>

#include "main_runtime/lan/lan_sessions.h"

namespace tovera {

void LanSessionStandings::judged(const std::string& token, const std::optional<std::string>& address, bool admitted) {
    std::erase_if(standings_, [&](const auto& entry) { return !sessions_.live(entry.first); });
    // Must precede operator[], which would otherwise add an entry for a token that is no longer
    // live.
    if (!sessions_.live(token)) return;
    Standing& standing = standings_[token];
    standing.admitted = admitted;
    // A refusal, or a request without an address, leaves the earlier address in place.
    if (admitted && address) standing.address = *address;
}

bool LanSessionStandings::holds(const std::string& token) const {
    const auto found = standings_.find(token);
    return found != standings_.end() && found->second.admitted && sessions_.live(token);
}

std::optional<std::string> LanSessionStandings::addressOf(const std::string& token) const {
    const auto found = standings_.find(token);
    if (found == standings_.end() || found->second.address.empty() || !sessions_.live(token)) return std::nullopt;
    return found->second.address;
}

bool LanSessionStandings::known(const std::string& address) const {
    return std::any_of(standings_.begin(), standings_.end(), [&](const auto& entry) {
        return entry.second.admitted && entry.second.address == address && sessions_.live(entry.first);
    });
}

}  // namespace tovera
