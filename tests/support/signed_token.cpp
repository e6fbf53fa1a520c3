/*
 * Makes and checks HS256 bearer tokens. Both directions compute the signature with the same helper
 * over the encoded header and claims, so a token passes only under the key that signed it.
 */
#include "support/signed_token.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

QByteArray base64url(const QByteArray& bytes) {
    // Padding is dropped, as a JWT requires: the 32 bytes of a SHA-256 MAC become 43 characters,
    // not 44.
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray signature(const QByteArray& signedPart, const std::string& key) {
    return base64url(QMessageAuthenticationCode::hash(signedPart, QByteArray::fromStdString(key),
                                                      QCryptographicHash::Sha256));
}

}  // namespace

std::string signedToken(const std::string& key, const Json& claims) {
    const Json header{{"alg", "HS256"}, {"typ", "JWT"}};
    const QByteArray signedPart = base64url(QByteArray::fromStdString(WireJson::javascript(header))) + '.' +
                                  base64url(QByteArray::fromStdString(WireJson::javascript(claims)));
    return (signedPart + '.' + signature(signedPart, key)).toStdString();
}

bool signedWith(const std::string& token, const std::string& key) {
    const QByteArray text = QByteArray::fromStdString(token);
    const qsizetype lastDot = text.lastIndexOf('.');
    if (text.count('.') != 2 || lastDot <= 0) return false;
    const QByteArray signedPart = text.left(lastDot);
    // Two dots alone do not prove three parts: ".b.s" and "a..s" leave an empty header or empty
    // claims and are refused.
    return !signedPart.startsWith('.') && !signedPart.endsWith('.') && text.mid(lastDot + 1) == signature(signedPart, key);
}

}  // namespace tovera::test
