#include "support/test_certificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace tovera::test {
namespace {

// One deleter serves all three handle types; the overload for the pointer's type picks the
// matching OpenSSL free function.
struct Free {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Certificate = std::unique_ptr<X509, Free>;
using Bio = std::unique_ptr<BIO, Free>;

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

Key makeKey() {
    Key key(EVP_EC_gen("P-256"));
    require(key != nullptr, "EC key generation failed");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Extensions are built against this issuer and subject; for a self-signed certificate both are
    // the same object.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr, "certificate extension failed");
    X509_add_ext(certificate, extension, -1);
    // X509_add_ext stores a copy, so the extension made here still has to be freed.
    X509_EXTENSION_free(extension);
}

Certificate makeCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey,
                            bool authority) {
    Certificate certificate(X509_new());
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    // Validity starts an hour back, so a certificate is already valid when first used, and ends
    // seven days from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7L * 24 * 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    // The subject name must be set by now: a self-signed certificate copies its issuer name from
    // its own subject.
    X509* signer = issuer != nullptr ? issuer : certificate.get();
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
    if (authority) {
        addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        // A client that connects by address matches it against an IP entry here, not a DNS name.
        addExtension(certificate.get(), signer, NID_subject_alt_name, "IP:127.0.0.1");
        addExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
    }
    // Signing comes last because the signature covers every field and extension set above.
    // X509_sign returns the signature's length, or 0 when it fails.
    require(X509_sign(certificate.get(), issuerKey, EVP_sha256()) > 0, "certificate signing failed");
    return certificate;
}

QByteArray bioBytes(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The BIO keeps ownership of its buffer, so the bytes are copied out before the caller frees
    // it.
    return QByteArray(data, static_cast<int>(size));
}

QSslCertificate qtCertificate(X509* certificate) {
    Bio bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), certificate);
    return QSslCertificate(bioBytes(bio.get()), QSsl::Pem);
}

QSslKey qtKey(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    return QSslKey(bioBytes(bio.get()), QSsl::Ec, QSsl::Pem);
}

}  // namespace

TestTlsIdentity makeLocalTlsIdentity() {
    const Key authorityKey = makeKey();
    const Certificate authority =
        makeCertificate(authorityKey.get(), "Test cloud authority", 1, nullptr, authorityKey.get(), true);
    const Key leafKey = makeKey();
    const Certificate leaf = makeCertificate(leafKey.get(), "127.0.0.1", 2, authority.get(), authorityKey.get(), false);
    return {qtCertificate(authority.get()), qtCertificate(leaf.get()), qtKey(leafKey.get())};
}

SelfSignedTls makeSelfSignedTls() {
    // The counter outlives the call, so successive certificates with the same name get different
    // serials: 101, then 102.
    static long serial = 100;
    const Key key = makeKey();
    const Certificate certificate = makeCertificate(key.get(), "127.0.0.1", ++serial, nullptr, key.get(), false);
    return {qtCertificate(certificate.get()), qtKey(key.get())};
}

}  // namespace tovera::test
