/*
 * Writes a terminal's identity as request headers and reads it back from the headers of another
 * terminal. Writing emits a header only for a field that is present; reading takes the first
 * header of each name and turns a value it cannot use into an absent field.
 */
#include "protocol/identity/lan_device.h"

#include "protocol/core/text.h"

namespace tovera {
namespace {

constexpr std::size_t kVersionUnits = 40;
constexpr std::size_t kNameUnits = 200;

// Header values carry printable ASCII only: each other code point is one "?".
std::string headerSafe(const std::string& text) {
    std::string safe;
    for (std::size_t at = 0; at < text.size();) {
        const DecodedCodePoint point = decodeCodePoint(text, at);
        // The loop steps by whole code points, so an accented letter of two bytes becomes one "?",
        // not two.
        safe += point.value >= 32 && point.value <= 126 ? static_cast<char>(point.value) : '?';
        at += point.length;
    }
    return safe;
}

// Only the header's own name is lowered, so `name` must be passed in lower case. The result points
// into `headers` and lasts only as long as that entry.
const std::string* firstValue(const LanHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (lowerAscii(key) == name) return &value;
    }
    return nullptr;
}

// Trimmed and cut to its first `units` UTF-16 code units; none when empty.
std::optional<std::string> boundedText(const std::string* value, std::size_t units) {
    if (value == nullptr) return std::nullopt;
    const std::string_view trimmed = trimWhiteSpace(*value);
    if (trimmed.empty()) return std::nullopt;
    return std::string(firstUtf16Units(trimmed, units));
}

}  // namespace

LanHeaders LanDevice::toHeaders() const {
    LanHeaders headers;
    if (platform) headers.emplace_back(kPlatformHeader, *platform);
    if (appVersion) headers.emplace_back(kAppVersionHeader, *appVersion);
    if (deviceName) headers.emplace_back(kDeviceNameHeader, headerSafe(*deviceName));
    return headers;
}

LanDevice LanDevice::fromHeaders(const LanHeaders& headers) {
    LanDevice device;
    const std::string* platform = firstValue(headers, kPlatformHeader);
    // The match is exact: "windows" in lower case leaves the platform absent.
    if (platform != nullptr && (*platform == "WINDOWS" || *platform == "ANDROID")) device.platform = *platform;
    device.appVersion = boundedText(firstValue(headers, kAppVersionHeader), kVersionUnits);
    device.deviceName = boundedText(firstValue(headers, kDeviceNameHeader), kNameUnits);
    return device;
}

}  // namespace tovera
