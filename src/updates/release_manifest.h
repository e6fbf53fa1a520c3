#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/json.h"

namespace tovera {

// One installer named by the release manifest.
struct ReleaseFile {
    // As the manifest wrote it.
    std::string url;
    // 64 lower-case hexadecimal digits.
    std::string sha256;

    friend bool operator==(const ReleaseFile&, const ReleaseFile&) = default;
};

// The release manifest: the newest version and its Windows installers. A
// platform entry that is not a valid file on the updates host reads as none.
class LatestRelease {
public:
    // Fails with FormatException "latest.json has no version".
    static LatestRelease fromJson(const Json& manifest);
    // The manifest's text as fetched: fromJson of its object, else FormatException.
    static LatestRelease fromText(std::string_view text);

    // The manifest's text, unchanged (surrounding spaces included).
    const std::string& version() const noexcept { return version_; }
    const std::optional<ReleaseFile>& windows() const noexcept { return windows_; }
    const std::optional<ReleaseFile>& windowsArm64() const noexcept { return windowsArm64_; }

private:
    LatestRelease(std::string version, std::optional<ReleaseFile> windows, std::optional<ReleaseFile> windowsArm64)
        : version_(std::move(version)), windows_(std::move(windows)), windowsArm64_(std::move(windowsArm64)) {}

    std::string version_;
    std::optional<ReleaseFile> windows_;
    std::optional<ReleaseFile> windowsArm64_;
};

// Major, minor and patch of "1.8.0" (spaces around it allowed); none for
// anything but three whole numbers joined by ".".
std::optional<std::array<std::uint64_t, 3>> parseVersion(std::string_view text);
// True when `version` is a later version than the one this build runs.
bool isNewerVersion(std::string_view version);
// True for an https address on the updates host (port 443 or none, no user
// information) whose last path segment, percent-decoded, is a plain file name
// on Windows too: no control character, path or stream separator, reserved
// character, device name, trailing space or dot, or direction control.
bool isUpdatesUrl(std::string_view text);
// That file name, percent-decoded; empty when the address has none.
std::string updateFileName(std::string_view url);

}  // namespace tovera
