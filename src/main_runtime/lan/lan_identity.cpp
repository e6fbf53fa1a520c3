/*
 * Makes, stores and reloads the Main's TLS key and self-signed certificate, and turns them into
 * the settings its server runs with. Generation signs the certificate in OpenSSL and keeps both
 * parts as PEM text beside the SHA-256 of the certificate's DER bytes. Restoring takes the JSON
 * that toJson writes and accepts it only when that hash, the certificate and the key agree.
 * OpenSSL objects live only inside these functions; the identity itself is three strings.
 */
#include "main_runtime/lan/lan_identity.h"

#include <QList>
#include <QSslCertificate>
#include <QSslEllipticCurve>
#include <QSslKey>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <memory>

#include "protocol/core/failures.h"
#include "protocol/core/new_id.h"
#include "protocol/core/sha256.h"

namespace tovera {
namespace {

// One deleter for the OpenSSL types held here, so that a throw halfway through generate or restore
// still releases what was made before it.
struct Free {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(BIO* bio) const { BIO_free(bio); }
    void operator()(BIGNUM* number) const { BN_free(number); }
    void operator()(ASN1_INTEGER* number) const { ASN1_INTEGER_free(number); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Certificate = std::unique_ptr<X509, Free>;
using Bio = std::unique_ptr<BIO, Free>;

// Serves the making of a certificate; restore throws FormatException for bad stored data instead.
// Callers compare first, because OpenSSL reports success variously as 1, a positive length or a
// non-null pointer.
void require(bool done) {
    if (!done) throw StateError("Main certificate could not be made");
}

std::string bioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// The BIO reads straight from `text` without copying it, so the string must outlive the BIO.
Bio readBio(const std::string& text) {
    return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// 16 random bytes, halved, plus one: between 1 and 2^127.
void setSerial(X509* certificate) {
    const std::string random = secureRandomBytes(16);
    std::unique_ptr<BIGNUM, Free> serial(
        BN_bin2bn(reinterpret_cast<const unsigned char*>(random.data()), static_cast<int>(random.size()), nullptr));
    // Sixteen 0xFF bytes are 2^128 - 1, halved 2^127 - 1, plus one 2^127; sixteen zero bytes end
    // as 1. The serial is thus positive whatever was drawn.
    require(serial && BN_rshift1(serial.get(), serial.get()) == 1 && BN_add_word(serial.get(), 1) == 1);
    require(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr);
}

// Midnight UTC of the same month and day ten years on; 29 February becomes 1 March when that year has none.
std::time_t tenYearsOn(UtcDateTime at) {
    using namespace std::chrono;
    const year_month_day day{floor<days>(at)};
    year_month_day later{day.year() + years{10}, day.month(), day.day()};
    // From 2028-02-29 15:30 the time of day is dropped and the sum is 2038-02-29, which does not
    // exist, so the result is 2038-03-01 00:00 UTC.
    if (!later.ok()) later = year_month_day{later.year(), March, std::chrono::day{1}};
    return system_clock::to_time_t(sys_days{later});
}

// OpenSSL writes UTCTime through 2049 and GeneralizedTime from 2050 on, as RFC 5280 asks.
void setTime(ASN1_TIME* field, std::time_t at) { require(ASN1_TIME_set(field, at) != nullptr); }

std::string certificateDer(X509* certificate) {
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    require(length > 0);
    std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

// The DER bytes under a CERTIFICATE label, exactly as stored.
std::string storedCertificateDer(const std::string& pem) {
    const Bio bio = readBio(pem);
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    if (!bio || PEM_read_bio(bio.get(), &name, &header, &data, &length) != 1) {
        throw FormatException("Stored Main certificate differs");
    }
    // The label is judged while `name` still exists, but the throw waits until all three buffers
    // are freed, since no owner would free them.
    const bool certificateLabel = std::string_view(name) == PEM_STRING_X509;
    std::string der(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
    if (!certificateLabel) throw FormatException("Stored Main certificate differs");
    return der;
}

}  // namespace

LanIdentity LanIdentity::generate(const Clock& clock) {
    const Key key(EVP_EC_gen("P-256"));
    require(key != nullptr);
    const Certificate certificate(X509_new());
    require(certificate && X509_set_version(certificate.get(), X509_VERSION_3) == 1);
    setSerial(certificate.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    require(X509_NAME_add_entry_by_NID(name, NID_commonName, MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(kCommonName), -1, -1, 0) == 1);
    require(X509_set_issuer_name(certificate.get(), name) == 1);
    const UtcDateTime now = std::chrono::floor<std::chrono::seconds>(clock.now());
    setTime(X509_getm_notBefore(certificate.get()), std::chrono::system_clock::to_time_t(now));
    setTime(X509_getm_notAfter(certificate.get()), tenYearsOn(now));
    require(X509_set_pubkey(certificate.get(), key.get()) == 1);
    // Signing comes last: the signature covers the serial, names, dates and public key set above,
    // and a later change to any of them would invalidate it. Success is the signature's length,
    // not 1.
    require(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0);

    const Bio certificatePem(BIO_new(BIO_s_mem()));
    require(certificatePem && PEM_write_bio_X509(certificatePem.get(), certificate.get()) == 1);
    const Bio keyPem(BIO_new(BIO_s_mem()));
    // The traditional form of an EC key is SEC 1, "EC PRIVATE KEY".
    require(keyPem && PEM_write_bio_PrivateKey_traditional(keyPem.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                                           nullptr) == 1);
    // The PEM text encodes the same DER bytes that are hashed here, so restore arrives at the same
    // fingerprint.
    return LanIdentity(bioText(certificatePem.get()), bioText(keyPem.get()),
                       sha256Hex(certificateDer(certificate.get())));
}

LanIdentity LanIdentity::restore(const Json& json) {
    // Null for a missing or non-string member, or when `json` is no object; otherwise a pointer
    // into `json`, valid only while that lives.
    const auto text = [&json](const char* key) -> const std::string* {
        const auto found = json.is_object() ? json.find(key) : json.end();
        if (!json.is_object() || found == json.end() || !found->is_string()) return nullptr;
        return found->get_ptr<const std::string*>();
    };
    const std::string* certificatePem = text("certificate");
    const std::string* keyPem = text("private_key");
    if (!certificatePem || !keyPem) throw FormatException("Stored Main certificate is incomplete");

    const std::string der = storedCertificateDer(*certificatePem);
    const std::string fingerprint = sha256Hex(der);
    // A missing fingerprint counts as differing, not as incomplete. The hash is compared before
    // the certificate is parsed, so altered bytes stop here.
    const std::string* stored = text("fingerprint");
    if (!stored || *stored != fingerprint) throw FormatException("Stored Main certificate differs");
    // d2i_X509 moves the pointer it is given past what it read, hence a separate cursor.
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
    const Certificate certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
    if (!certificate) throw FormatException("Stored Main certificate differs");

    const Bio keyBio = readBio(*keyPem);
    const Key key(keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr) : nullptr);
    // Other key types are refused because securityContext loads the key as EC.
    if (!key || EVP_PKEY_is_a(key.get(), "EC") != 1) throw FormatException("Stored Main key is unreadable");
    // Borrowed from the certificate, so it gets no owner here. EVP_PKEY_eq can also return
    // negative values, so only 1 counts as a match.
    const EVP_PKEY* certificateKey = X509_get0_pubkey(certificate.get());
    if (!certificateKey || EVP_PKEY_eq(certificateKey, key.get()) != 1) {
        throw FormatException("Stored Main key does not match");
    }
    return LanIdentity(*certificatePem, *keyPem, fingerprint);
}

// The member names are those restore looks up; renaming one here alone would make saved identities
// unreadable.
Json LanIdentity::toJson() const {
    Json object = Json::object();
    object["certificate"] = certificate_;
    object["private_key"] = privateKey_;
    object["fingerprint"] = fingerprint_;
    return object;
}

QSslConfiguration LanIdentity::securityContext() const {
    QSslConfiguration configuration;
    configuration.setCaCertificates({});
    configuration.setLocalCertificateChain(QSslCertificate::fromData(QByteArray::fromStdString(certificate_)));
    configuration.setPrivateKey(QSslKey(QByteArray::fromStdString(privateKey_), QSsl::Ec));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // Key exchange on curves with fast code, the one tills offer first leading: left to the library, a
    // handshake took a curve many times slower, and a crowd's handshakes held the host's thread.
    configuration.setEllipticCurves({QSslEllipticCurve::fromShortName(QStringLiteral("X25519")),
                                     QSslEllipticCurve::fromShortName(QStringLiteral("prime256v1"))});
    return configuration;
}

}  // namespace tovera
