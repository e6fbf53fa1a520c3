/*
 * Reads the release manifest and decides what in it may be used. Text becomes JSON, then a
 * LatestRelease, which needs a readable version but takes an installer entry only if its address
 * and checksum both pass; a bad entry becomes none and does not fail the rest. The address check
 * ends in the file-name check, and updateFileName derives the name the same way, so the name that
 * was checked is the name handed out. Versions are compared as three numbers, not as text.
 */
#include "updates/release_manifest.h"

#include <QString>
#include <QStringList>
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

// The unsigned parse takes no sign or space, the end check refuses trailing characters such as
// "0-beta", and a value beyond 64 bits is an error, not a wrapped number.
std::optional<std::uint64_t> wholeNumber(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// The percent-encoded last path segment of a parsed address.
QString lastSegment(const QUrl& url) {
    // Split while still encoded: "a%2Fb.exe" stays one segment, decodes to "a/b.exe" and is
    // refused for its slash, where an early decode would leave just "b.exe".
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
    // Lowered before the check, so upper-case digits are accepted and the stored form is uniform.
    std::string checksum = lowerAscii(sha256->get_ref<const std::string&>());
    if (!isUpdatesUrl(address) || !isSha256Hex(checksum)) return std::nullopt;
    return ReleaseFile{address, std::move(checksum)};
}

// Compares without regard to case or trailing spaces: "nul " becomes "NUL" and matches.
bool isDeviceName(QString stem) {
    while (stem.endsWith(u' ')) stem.chop(1);
    stem = stem.toUpper();
    static const QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                     QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (devices.contains(stem)) return true;
    // COM1 to COM9 and LPT1 to LPT9, and with a superscript 1, 2 or 3.
    if (stem.size() != 4 || !(stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))) return false;
    const char16_t last = stem.back().unicode();
    return (last >= u'1' && last <= u'9') || last == u'\u00B9' || last == u'\u00B2' || last == u'\u00B3';
}

// A name the installer can be saved under as it reads: no control character,
// none a Windows file system gives a meaning (":" opens a stream or names a
// drive, a trailing space or dot is dropped, a device name opens the device)
// and no direction override that would show it under another extension.
bool isPlainFileName(const QString& name) {
    // "." and ".." end in a dot too.
    if (name.isEmpty() || name.endsWith(u' ') || name.endsWith(u'.')) return false;
    const auto refused = [](QChar c) {
        const char16_t unit = c.unicode();
        return unit < 0x20 || unit == 0x7F || QStringView(u"/\\:*?\"<>|").contains(c) || unit == 0x061C ||
               unit == 0x200E || unit == 0x200F || (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
    };
    if (std::any_of(name.begin(), name.end(), refused)) return false;
    // Only the part before the first dot counts, so "con.setup.exe" is refused, while "com10.exe"
    // passes because its stem has five characters.
    return !isDeviceName(name.section(u'.', 0, 0));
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
    // Arrays compare from the first element on, so 1.10.0 is later than 1.9.9; if either version
    // is unreadable the answer is false.
    return offered && running && *offered > *running;
}

bool isUpdatesUrl(std::string_view text) {
    const QUrl url = strictUrl(text);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https")) return false;
    if (url.host().toLower().toStdString() != updatesHost()) return false;
    // QUrl gives port -1 when the address names none.
    if (!url.userInfo().isEmpty() || (url.port() != -1 && url.port() != 443)) return false;
    return isPlainFileName(QUrl::fromPercentEncoding(lastSegment(url).toUtf8()));
}

std::string updateFileName(std::string_view url) {
    return QUrl::fromPercentEncoding(lastSegment(strictUrl(url)).toUtf8()).toStdString();
}

}  // namespace tovera
