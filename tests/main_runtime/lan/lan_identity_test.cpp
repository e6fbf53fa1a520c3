#include <gtest/gtest.h>

#include <QSslKey>

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

#include "main_runtime/lan/lan_identity.h"
#include "protocol/core/sha256.h"
#include "support/manual_clock.h"
#include "support/refusal.h"

namespace tovera::test {
namespace {

using namespace std::chrono;

struct FreeCertificate {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Certificate = std::unique_ptr<X509, FreeCertificate>;

Certificate parsed(const LanIdentity& identity) {
    BIO* bio = BIO_new_mem_buf(identity.certificate().data(), static_cast<int>(identity.certificate().size()));
    Certificate certificate(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    return certificate;
}

std::string timeText(const ASN1_TIME* time) {
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(time)),
                       static_cast<std::size_t>(ASN1_STRING_length(time)));
}

LanIdentity generatedAt(sys_days day, seconds into = seconds{0}) {
    return LanIdentity::generate(ManualClock(UtcDateTime{day} + into));
}

TEST(LanIdentityTest, MakesASelfSignedVersionThreeCertificateWithoutExtensions) {
    const LanIdentity identity = generatedAt(year{2025} / 3 / 5, hours{12} + minutes{3} + seconds{4});
    const Certificate certificate = parsed(identity);
    ASSERT_TRUE(certificate);
    EXPECT_EQ(X509_get_version(certificate.get()), X509_VERSION_3);
    EXPECT_EQ(X509_get_ext_count(certificate.get()), 0);
    EXPECT_EQ(X509_verify(certificate.get(), X509_get0_pubkey(certificate.get())), 1);
    EXPECT_EQ(X509_get_signature_nid(certificate.get()), NID_ecdsa_with_SHA256);
    EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(certificate.get()), X509_get_issuer_name(certificate.get())), 0);

    const X509_NAME* subject = X509_get_subject_name(certificate.get());
    ASSERT_EQ(X509_NAME_entry_count(subject), 1);
    const ASN1_STRING* name = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, 0));
    EXPECT_EQ(ASN1_STRING_type(name), V_ASN1_UTF8STRING);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(name))), "Tovera Main");

    BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate.get()), nullptr);
    EXPECT_FALSE(BN_is_zero(serial));
    EXPECT_FALSE(BN_is_negative(serial));
    EXPECT_LE(BN_num_bits(serial), 128);
    BN_free(serial);

    EXPECT_EQ(timeText(X509_get0_notBefore(certificate.get())), "250305120304Z");
    EXPECT_EQ(timeText(X509_get0_notAfter(certificate.get())), "350305000000Z");
    EXPECT_EQ(identity.privateKey().rfind("-----BEGIN EC PRIVATE KEY-----\n", 0), 0u);

    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate.get(), &der);
    EXPECT_EQ(identity.fingerprint(), sha256Hex(std::string_view(reinterpret_cast<const char*>(der), length)));
    OPENSSL_free(der);
    EXPECT_EQ(identity.securityContext().localCertificate().toPem().toStdString(), identity.certificate());
    EXPECT_FALSE(identity.securityContext().privateKey().isNull());
}

TEST(LanIdentityTest, ValidityChangesTimeFormInTwoThousandFiftyAndMovesTheTwentyNinthOfFebruary) {
    struct Case {
        sys_days day;
        std::string notBefore;
        std::string notAfter;
    };
    for (const Case& row : {Case{year{2041} / 6 / 1, "410601000000Z", "20510601000000Z"},
                            Case{year{2028} / 2 / 29, "280229000000Z", "380301000000Z"},
                            Case{year{2050} / 1 / 2, "20500102000000Z", "20600102000000Z"}}) {
        const Certificate certificate = parsed(generatedAt(row.day));
        ASSERT_TRUE(certificate);
        EXPECT_EQ(timeText(X509_get0_notBefore(certificate.get())), row.notBefore);
        EXPECT_EQ(timeText(X509_get0_notAfter(certificate.get())), row.notAfter);
    }
}

TEST(LanIdentityTest, RestoresItsStoredFormAndRefusesWhatDoesNotBelongTogether) {
    const LanIdentity identity = generatedAt(year{2025} / 3 / 5);
    const LanIdentity restored = LanIdentity::restore(identity.toJson());
    EXPECT_EQ(restored.certificate(), identity.certificate());
    EXPECT_EQ(restored.privateKey(), identity.privateKey());
    EXPECT_EQ(restored.fingerprint(), identity.fingerprint());

    const LanIdentity other = generatedAt(year{2025} / 3 / 5);
    const std::vector<NamedMutation> cases{
        {[](Json& json) { json.erase("private_key"); }, "Stored Main certificate is incomplete"},
        {[](Json& json) { json["certificate"] = 7; }, "Stored Main certificate is incomplete"},
        {[](Json& json) {
             std::string& fingerprint = json["fingerprint"].get_ref<std::string&>();
             fingerprint[0] = fingerprint[0] == 'a' ? 'b' : 'a';
         },
         "Stored Main certificate differs"},
        {[](Json& json) { json["certificate"] = "not a certificate"; }, "Stored Main certificate differs"},
        {[](Json& json) { json["private_key"] = "-----BEGIN EC PRIVATE KEY-----\nAAAA\n-----END EC PRIVATE KEY-----\n"; },
         "Stored Main key is unreadable"},
        {[&](Json& json) { json["private_key"] = other.privateKey(); }, "Stored Main key does not match"},
    };
    for (const NamedMutation& row : cases) {
        Json stored = identity.toJson();
        row.mutate(stored);
        EXPECT_EQ(formatRefusal([&] { LanIdentity::restore(stored); }), row.expected) << row.fault;
    }
}

}  // namespace
}  // namespace tovera::test
