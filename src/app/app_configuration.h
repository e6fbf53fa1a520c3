#pragma once

#include <optional>
#include <string>

namespace tovera {

// The build's service origin (API_ORIGIN): an absolute HTTPS origin, or none.
// The origin is kept exactly as it was written, a trailing "/" included,
// because its text is what scopes the Main's folders and secure-storage keys.
class AppConfiguration {
public:
    // The setting this build was made with.
    static AppConfiguration parse();
    // An empty setting is a build without an origin. Fails with FormatException
    // "API_ORIGIN must be an HTTPS origin without credentials, path, query or
    // fragment" for anything but such an origin (a port is allowed).
    static AppConfiguration parse(const std::string& setting);

    const std::optional<std::string>& origin() const noexcept { return origin_; }

private:
    explicit AppConfiguration(std::optional<std::string> origin) : origin_(std::move(origin)) {}

    std::optional<std::string> origin_;
};

}  // namespace tovera
