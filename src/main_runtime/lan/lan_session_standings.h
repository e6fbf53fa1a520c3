#pragma once

#include <map>
#include <optional>
#include <string>

namespace tovera {

class LanSessionTable;

// What the LAN host knows of each live session when it must make room: whether
// its terminal was admitted at the session's latest counter request (or its
// pairing), and the address it was last carried from then on one of its
// places (a copy of its token elsewhere moves nothing). Only sessions that
// are still live count, so a revoked one stops counting at once.
class LanSessionStandings final {
public:
    explicit LanSessionStandings(const LanSessionTable& sessions) : sessions_(sessions) {}

    // The session's terminal was admitted, or refused, at a request from `address` (none: not on one of its places).
    void judged(const std::string& token, const std::optional<std::string>& address, bool admitted);
    // A live session of a terminal admitted at its latest request.
    bool holds(const std::string& token) const;
    // Such a session was last carried from the address.
    bool known(const std::string& address) const;
    // Where the live session was last carried from on one of its places, admitted or not.
    std::optional<std::string> addressOf(const std::string& token) const;

private:
    struct Standing {
        bool admitted = false;
        std::string address;
    };

    const LanSessionTable& sessions_;
    // Per session token; those no longer live are forgotten at the next judgement.
    std::map<std::string, Standing> standings_;
};

}  // namespace tovera
