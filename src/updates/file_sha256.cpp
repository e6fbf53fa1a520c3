/*
 * Streams a file through OpenSSL's SHA-256 and compares the result as hexadecimal text, so memory
 * use does not grow with the file; an unreadable file or a failing digest step throws instead of
 * giving false.
 */
#include "updates/file_sha256.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

#include "protocol/core/failures.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

bool fileHasSha256(const QString& path, std::string_view expectedHex) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw StateError("The update file could not be read");
    const std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) throw StateError("SHA-256 failed");
    // A file of 150,000 bytes is read as 65,536, 65,536 and 18,928 bytes; the next read gives 0
    // and ends the loop.
    constexpr qint64 chunk = 64 * 1024;
    std::unique_ptr<char[]> buffer(new char[chunk]);
    for (;;) {
        const qint64 read = file.read(buffer.get(), chunk);
        if (read < 0) throw StateError("The update file could not be read");
        if (read == 0) break;
        if (EVP_DigestUpdate(context.get(), buffer.get(), static_cast<std::size_t>(read)) != 1) {
            throw StateError("SHA-256 failed");
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) throw StateError("SHA-256 failed");
    // fromRawData does not copy, so digest must stay alive until toHex has built its own text,
    // which is lower-case.
    const QByteArray hex = QByteArray::fromRawData(reinterpret_cast<const char*>(digest), length).toHex();
    return hex.toStdString() == lowerAscii(expectedHex);
}

}  // namespace tovera
