#include "updates/release_manifest.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <charconv>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "updates/update_settings.h"

namespace tovera {
namespace {

std::optional<std::uint64_t> wholeNumber(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// The percent-encoded last path segment of a parsed address.
QString lastSegment(const QUrl& url) {
    const QString path = url.path(QUrl::FullyEncoded);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QUrl strictUrl(std::string_view text) { return QUrl(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode); }

std::optional<ReleaseFile> releaseFile(const Json& manifest, std::string_view key) {
    const Json* entry = findMember(manifest, key);
    if (entry == nullptr || !entry->is_object()) return std::nullopt;
    const Json* url = findMember(*entry, "url");
    const Json* sha256 = findMember(*entry, "sha256");
    if (url == nullptr || !url->is_string() || sha256 == nullptr || !sha256->is_string()) return std::nullopt;
    const std::string& address = url->get_ref<const std::string&>();
    std::string checksum = lowerAscii(sha256->get_ref<const std::string&>());
    if (!isUpdatesUrl(address) || !isSha256Hex(checksum)) return std::nullopt;
    return ReleaseFile{address, std::move(checksum)};
}

}  // namespace

LatestRelease LatestRelease::fromJson(const Json& manifest) {
    const Json* version = findMember(manifest, "version");
    if (version == nullptr || !version->is_string() || !parseVersion(version->get_ref<const std::string&>())) {
        throw FormatException("latest.json has no version");
    }
    return LatestRelease(version->get<std::string>(), releaseFile(manifest, "windows"),
                         releaseFile(manifest, "windows_arm64"));
}

LatestRelease LatestRelease::fromText(std::string_view text) {
    const Json manifest = parseJsonText(text);
    if (!manifest.is_object()) throw FormatException("latest.json is not an object");
    return fromJson(manifest);
}

std::optional<std::array<std::uint64_t, 3>> parseVersion(std::string_view text) {
    std::string_view rest = trimWhiteSpace(text);
    std::array<std::uint64_t, 3> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t dot = i + 1 < parts.size() ? rest.find('.') : std::string_view::npos;
        if (i + 1 < parts.size() && dot == std::string_view::npos) return std::nullopt;
        const std::optional<std::uint64_t> part = wholeNumber(rest.substr(0, dot));
        if (!part) return std::nullopt;
        parts[i] = *part;
        rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    }
    return parts;
}

bool isNewerVersion(std::string_view version) {
    const auto offered = parseVersion(version);
    const auto running = parseVersion(runningVersion());
    return offered && running && *offered > *running;
}

bool isUpdatesUrl(std::string_view text) {
    const QUrl url = strictUrl(text);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https")) return false;
    if (url.host().toLower().toStdString() != updatesHost()) return false;
    if (!url.userInfo().isEmpty() || (url.port() != -1 && url.port() != 443)) return false;
    const QString name = QUrl::fromPercentEncoding(lastSegment(url).toUtf8());
    // A control character would end or bend the name the installer is saved under.
    const auto control = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/') &&
           !name.contains(u'\\') && std::none_of(name.begin(), name.end(), control);
}

std::string updateFileName(std::string_view url) {
    return QUrl::fromPercentEncoding(lastSegment(strictUrl(url)).toUtf8()).toStdString();
}

}  // namespace tovera
