/*
 * Covers the headers in which a LAN device describes itself and the proofs that the two sides of a
 * pairing compute. Device fields are cleaned both when written to headers and when read from them.
 * The pairing test derives keys from a code, a certificate text and a nonce, and checks that equal
 * inputs agree and that a changed certificate, nonce or token does not.
 */
#include "protocol/identity/lan_device.h"

#include <gtest/gtest.h>

#include "protocol/identity/lan_pairing_proof.h"
#include "support/refusal.h"

namespace tovera::test {
namespace {

// Replacement goes by code point, not by byte: the two-byte accented letter, the tab and the
// four-byte emoji become one question mark each.
TEST(LanDevice, WritesOneHeaderPerFieldWithTheNameInPrintableAscii) {
    const LanDevice device{"WINDOWS", "1.7.0", "Caf\xC3\xA9\ttill \xF0\x9F\x98\x80"};
    const LanHeaders expected = {{"x-tovera-platform", "WINDOWS"},
                                 {"x-tovera-app-version", "1.7.0"},
                                 {"x-tovera-device-name", "Caf??till ?"}};
    EXPECT_EQ(device.toHeaders(), expected);
    // An empty field sends no header, so a default device yields none.
    EXPECT_TRUE(LanDevice{}.toHeaders().empty());
}

TEST(LanDevice, ReadsOnlyWhatTheHeadersAllow) {
    struct Case {
        LanHeaders headers;
        LanDevice expected;
    };
    const std::string longVersion(41, 'v');
    const std::string longName = std::string(250, 'n');
    // Header names match in any case and the first of two wins, so ANDROID beats the later
    // WINDOWS. The value windows is dropped because platform values are case-sensitive, and blank
    // text counts as absent. Trimming comes before cutting: two spaces and 250 letters still give
    // 200 letters, where cutting first would leave 198.
    const Case cases[] = {
        {{}, {}},
        {{{"X-Tovera-Platform", "ANDROID"}, {"x-tovera-platform", "WINDOWS"}}, {"ANDROID", {}, {}}},
        {{{"x-tovera-platform", "windows"}, {"x-tovera-app-version", " 1.7.0 "}, {"x-tovera-device-name", "Till"}},
         {{}, "1.7.0", "Till"}},
        {{{"x-tovera-app-version", "   "}, {"x-tovera-device-name", "  " + longName + " "}},
         {{}, {}, std::string(200, 'n')}},
        {{{"x-tovera-app-version", longVersion}}, {{}, std::string(40, 'v'), {}}},
    };
    for (const Case& c : cases) {
        const LanDevice read = LanDevice::fromHeaders(c.headers);
        EXPECT_EQ(read.platform, c.expected.platform);
        EXPECT_EQ(read.appVersion, c.expected.appVersion);
        EXPECT_EQ(read.deviceName, c.expected.deviceName);
    }
}

TEST(LanPairingProof, BothSidesDeriveTheSameProofsFromTheSameCodeCertificateAndNonce) {
    const std::string nonce = pairingNonce();
    EXPECT_EQ(nonce.size(), 32u);
    EXPECT_NE(nonce, pairingNonce());
    const LanPairingKey terminal = LanPairingKey::derive("ABCD00112XYZ", "ab12", nonce);
    const LanPairingKey main = LanPairingKey::derive("ABCD00112XYZ", "ab12", nonce);
    const LanPairingKey otherCertificate = LanPairingKey::derive("ABCD00112XYZ", "ab13", nonce);
    EXPECT_EQ(terminal.terminalProof(), main.terminalProof());
    // Stretching takes no nonce, so one stretched secret can serve several nonces. Joining it with
    // a nonce must equal the one-step derive, which also ties derive's default count to
    // kIterations.
    const LanPairingSecret stretched =
        LanPairingSecret::stretch("ABCD00112XYZ", "ab12", LanPairingKey::kIterations);
    EXPECT_EQ(LanPairingKey::forNonce(stretched, nonce).terminalProof(), terminal.terminalProof());
    EXPECT_NE(LanPairingKey::forNonce(stretched, pairingNonce()).terminalProof(), terminal.terminalProof());
    EXPECT_EQ(terminal.terminalProof().size(), 64u);
    EXPECT_NE(terminal.terminalProof(), otherCertificate.terminalProof());
    EXPECT_EQ(terminal.mainConfirmation("token"), main.mainConfirmation("token"));
    EXPECT_NE(terminal.mainConfirmation("token"), main.mainConfirmation("token2"));
    // The two proofs must differ, or a terminal's own proof sent back to it would pass as the
    // confirmation.
    EXPECT_NE(terminal.mainConfirmation("token"), terminal.terminalProof());
    // One iteration below the minimum is refused, not quietly raised.
    EXPECT_THROW(LanPairingKey::derive("ABCD", "ab12", nonce, LanPairingKey::kMinimumIterations - 1), ArgumentError);
    EXPECT_TRUE(sameProof("abc", "abc"));
    EXPECT_FALSE(sameProof("abc", "abd"));
    EXPECT_FALSE(sameProof("abc", "ab"));
}

}  // namespace
}  // namespace tovera::test
