/*
 * Writes and reads the small JSON datagram that makes a Main known on the network. Reading checks
 * each member's presence and type before using it, and ignores members it does not know.
 */
#include "main_runtime/lan/lan_announcement.h"

#include <cstdint>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

std::string mainAnnouncement(int port, const std::string& name) {
    Json announcement = Json::object();
    announcement["tovera_main"] = 1;
    announcement["port"] = port;
    announcement["name"] = name;
    return WireJson::javascript(announcement);
}

std::optional<FoundMain> readMainAnnouncement(std::string_view bytes, std::string host) {
    Json value;
    try {
        value = parseJsonText(bytes);
    } catch (const FormatException&) {
        return std::nullopt;
    }
    if (!value.is_object()) return std::nullopt;
    const auto marker = value.find("tovera_main");
    const auto port = value.find("port");
    const auto name = value.find("name");
    // A marker or port written as 1.0 or as text is not an integer and is refused.
    const auto isInteger = [](const Json& member) { return member.is_number_integer(); };
    if (marker == value.end() || !isInteger(*marker) || marker->get<std::int64_t>() != 1) return std::nullopt;
    if (port == value.end() || !isInteger(*port)) return std::nullopt;
    // Ranged as 64 bits before narrowing: 4294967297 cut to 32 bits would pass as port 1.
    const std::int64_t number = port->get<std::int64_t>();
    if (number < 1 || number > 65535 || name == value.end() || !name->is_string()) return std::nullopt;
    // The host comes from the caller, not from the datagram's content.
    return FoundMain{std::move(host), std::string(firstUtf16Units(name->get_ref<const std::string&>(), 80)),
                     static_cast<int>(number)};
}

}  // namespace tovera
