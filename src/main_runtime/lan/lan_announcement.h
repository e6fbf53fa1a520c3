#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovera {

// One Main heard: the sender's IPv4 address, its display name and HTTPS port.
struct FoundMain {
    std::string host;
    std::string name;
    int port = 0;

    // "<host>:<port>", also its key.
    std::string address() const { return host + ":" + std::to_string(port); }
    bool operator==(const FoundMain&) const = default;
};

// The datagram a Main broadcasts: {"tovera_main": 1, "port", "name"}.
std::string mainAnnouncement(int port, const std::string& name);

// The Main a datagram from `host` announces; none for anything but a
// well-formed announcement, as anyone on the network may send one.
std::optional<FoundMain> readMainAnnouncement(std::string_view bytes, std::string host);

}  // namespace tovera
