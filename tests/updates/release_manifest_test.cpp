/*
 * Pins down how a manifest's JSON becomes a LatestRelease, and the two rules beneath it: which
 * text is a version and which address may be downloaded. A bad version fails the whole manifest,
 * while a bad installer entry just leaves that installer out. The rule tables put accepted and
 * refused neighbours side by side, so a change that loosens or tightens a rule shows up as a
 * single row. Comparisons are made against the running version, and addresses are built from
 * updatesHost().
 */
#include <gtest/gtest.h>

#include <string>

#include "protocol/core/failures.h"
#include "updates/release_manifest.h"
#include "updates/update_fakes.h"
#include "updates/update_settings.h"

namespace tovera {
namespace {

using test::updatesAddress;

// 64 hexadecimal digits, so entries that test something else are not turned down for their
// checksum.
const std::string digest(64, 'b');

Json windowsEntry(const std::string& url, const std::string& sha256 = digest) {
    return Json{{"version", "1.8.0"}, {"windows", {{"url", url}, {"sha256", sha256}}}};
}

TEST(ReleaseManifest, ReadsTheVersionAndBothWindowsInstallers) {
    // The blanks around the version come back untouched, as trimming is left to parseVersion().
    // The unknown key and the size inside an entry are passed over without an error.
    const Json manifest = {
        {"version", " 1.8.0 "},
        {"extra", {{"ignored", true}}},
        {"android", {{"url", updatesAddress("/pos/app.apk")}, {"sha256", digest}}},
        {"windows", {{"url", updatesAddress("/pos/Tovera-1.8.0.exe")}, {"sha256", digest}, {"size", 12}}},
        {"windows_arm64", {{"url", updatesAddress("/pos/arm64/Tovera%20Arm.exe")}, {"sha256", digest}}},
    };
    const LatestRelease release = LatestRelease::fromJson(manifest);
    EXPECT_EQ(release.version(), " 1.8.0 ");
    EXPECT_EQ(release.windows(), (ReleaseFile{updatesAddress("/pos/Tovera-1.8.0.exe"), digest}));
    EXPECT_EQ(release.windowsArm64(), (ReleaseFile{updatesAddress("/pos/arm64/Tovera%20Arm.exe"), digest}));
}

TEST(ReleaseManifest, AnUpperCaseChecksumIsKeptInLowerCase) {
    const std::string upper = "ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789";
    const LatestRelease release = LatestRelease::fromJson(windowsEntry(updatesAddress("/pos/a.exe"), upper));
    ASSERT_TRUE(release.windows());
    // Kept in one letter case, so that equal checksums also compare equal as text.
    EXPECT_EQ(release.windows()->sha256, "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789");
}

TEST(ReleaseManifest, AnInvalidWindowsEntryIsNoneAndNoFailure) {
    const std::string host = updatesHost();
    // Each row spoils one thing in an entry that would otherwise be accepted: host, scheme, port,
    // user, file name, or the length, digits, presence or type of a field. The checksums go 63
    // digits, 64 with a g, and 65. The version is fine throughout and has to be read all the same.
    const Json cases[] = {
        windowsEntry("https://elsewhere.example/pos/a.exe"),
        windowsEntry("http://" + host + "/pos/a.exe"),
        windowsEntry("https://" + host + ":8443/pos/a.exe"),
        windowsEntry("https://user@" + host + "/pos/a.exe"),
        windowsEntry("https://" + host + "/pos/"),
        windowsEntry("https://" + host),
        windowsEntry("https://" + host + "/pos/a.exe", std::string(63, 'a')),
        windowsEntry("https://" + host + "/pos/a.exe", std::string(63, 'a') + "g"),
        windowsEntry("https://" + host + "/pos/a.exe", std::string(65, 'a')),
        Json{{"version", "1.8.0"}, {"windows", {{"url", "https://" + host + "/pos/a.exe"}}}},
        Json{{"version", "1.8.0"}, {"windows", {{"url", 7}, {"sha256", digest}}}},
        Json{{"version", "1.8.0"}, {"windows", "https://" + host + "/pos/a.exe"}},
        Json{{"version", "1.8.0"}},
    };
    for (const Json& manifest : cases) {
        const LatestRelease release = LatestRelease::fromJson(manifest);
        EXPECT_FALSE(release.windows()) << manifest.dump();
        EXPECT_EQ(release.version(), "1.8.0");
    }
}

TEST(ReleaseManifest, AManifestWithoutAVersionFails) {
    // Unlike a bad installer entry, a missing version, one of the wrong type or one that does not
    // parse leaves no release to speak of, so the whole manifest fails, with the same message for
    // each.
    for (const Json& manifest : {Json::object(), Json{{"version", 1}}, Json{{"version", "1.8"}},
                                 Json{{"version", "v1.8.0"}}, Json{{"version", nullptr}}}) {
        try {
            LatestRelease::fromJson(manifest);
            ADD_FAILURE() << manifest.dump();
        } catch (const FormatException& failure) {
            EXPECT_EQ(failure.message(), "latest.json has no version");
        }
    }
}

TEST(ReleaseManifest, VersionRule) {
    struct Case {
        const char* text;
        bool parses;
        bool newer;
    };
    // Parts are compared as numbers: 1.10.0 is newer than 1.7.0, though as text it would sort
    // before it. An equal version is not newer, and text that does not parse is not newer either.
    // The row with twenty nines goes past what 64 bits can hold and is refused, not wrapped round
    // to a small number.
    const Case cases[] = {
        {"1.7.0", true, false}, {"1.8.0", true, true},   {"1.7.1", true, true},   {"2.0.0", true, true},
        {"1.6.9", true, false}, {" 1.8.0 ", true, true}, {"1.10.0", true, true},  {"0.9.99", true, false},
        {"1.7", false, false},  {"1.7.0.1", false, false}, {"1..0", false, false}, {"1.7.x", false, false},
        {"", false, false},     {"1.7.-1", false, false}, {"1. 8.0", false, false},
        {"99999999999999999999.0.0", false, false},
    };
    // The newer column is true only against 1.7.0. If the running version changes, the test stops
    // here and the table has to be worked out again.
    ASSERT_EQ(runningVersion(), "1.7.0");
    for (const Case& c : cases) {
        EXPECT_EQ(parseVersion(c.text).has_value(), c.parses) << c.text;
        EXPECT_EQ(isNewerVersion(c.text), c.newer) << c.text;
    }
    // White space at the ends is dropped, a line break included, while the blank inside "1. 8.0"
    // above is refused.
    EXPECT_EQ(parseVersion(" 1.10.3\n"), (std::array<std::uint64_t, 3>{1, 10, 3}));
}

TEST(ReleaseManifest, AddressRule) {
    const std::string host = updatesHost();
    struct Case {
        std::string url;
        bool allowed;
    };
    // The last path segment is judged after percent-decoding, because that is the name the file
    // gets on disk: ..%2Fsetup.exe turns into ../setup.exe, and %5C into a backslash. Port 443 is
    // the https default and passes, 8443 does not. COM%C2%B9 is COM with a superscript one, which
    // Windows reserves like COM1, while COM10 is an ordinary name. %E2%80%AE and %E2%81%A6 are
    // invisible characters that change the writing direction, whereas Arabic letters are allowed.
    const Case cases[] = {
        {"https://" + host + "/pos/Tovera-1.8.0.exe", true},
        {"HTTPS://" + host + "/setup.exe", true},
        {"https://" + QString::fromStdString(host).toUpper().toStdString() + "/setup.exe", true},
        {"https://" + host + ":443/setup.exe", true},
        {"https://" + host + "/pos/Tovera%20Setup.exe?build=7", true},
        {"https://" + host + ":8443/setup.exe", false},
        {"https://a:b@" + host + "/setup.exe", false},
        {"http://" + host + "/setup.exe", false},
        {"https://" + host + ".example/setup.exe", false},
        {"https://" + host + "/pos/", false},
        {"https://" + host + "/pos/..%2Fsetup.exe", false},
        {"https://" + host + "/pos/%2e%2e", false},
        {"https://" + host + "/pos/.", false},
        {"https://" + host + "/pos/a%5Csetup.exe", false},
        {"https://" + host + "/pos/setup%00.exe", false},
        {"https://" + host + "/pos/setup.exe%00", false},
        {"https://" + host + "/pos/setup%0A.exe", false},
        {"https://" + host + "/pos/setup%0d.exe", false},
        {"https://" + host + "/pos/setup%7F.exe", false},
        // Names a Windows file system reads as something else than a file of that name.
        {"https://" + host + "/pos/CON", false},
        {"https://" + host + "/pos/con.exe", false},
        {"https://" + host + "/pos/Nul%20.txt", false},
        {"https://" + host + "/pos/COM1.exe", false},
        {"https://" + host + "/pos/lpt9", false},
        {"https://" + host + "/pos/COM%C2%B9.exe", false},
        {"https://" + host + "/pos/COM10.exe", true},
        {"https://" + host + "/pos/CONSOLE.exe", true},
        {"https://" + host + "/pos/setup.exe::$DATA", false},
        {"https://" + host + "/pos/setup.exe%3A%3A$DATA", false},
        {"https://" + host + "/pos/x:.exe", false},
        {"https://" + host + "/pos/setup.exe%20", false},
        {"https://" + host + "/pos/setup.exe.", false},
        {"https://" + host + "/pos/setup%E2%80%AEexe.txt", false},
        {"https://" + host + "/pos/setup%E2%81%A6.exe", false},
        {"https://" + host + "/pos/setup%3F.exe", false},
        {"https://" + host + "/pos/%D8%AA%D9%88%D9%81%D9%8A%D8%B1%D8%A7.exe", true},
        {"/pos/setup.exe", false},
        {"not a url", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isUpdatesUrl(c.url), c.allowed) << c.url;
    EXPECT_EQ(updateFileName("https://" + host + "/pos/Tovera%20Setup.exe"), "Tovera Setup.exe");
}

}  // namespace
}  // namespace tovera
