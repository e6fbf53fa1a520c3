// Arbitrary bytes as what reaches the program beside the cloud: the update
// feed's manifest, a bank statement file, the spooler's printer listing, a
// scanner's keys and a camera's picture, the first byte naming which. No
// reader fails but with the project's own failures, and what reads keeps its
// promises: an installer address names a plain file, a header or queue is
// never blank, a scan is a burst of at least four keys.
#include <QImage>
#include <QString>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "features/accounting/banks/statement_headers.h"
#include "features/scanning/barcode_image_reader.h"
#include "features/scanning/camera_reads.h"
#include "features/scanning/scan_buffer.h"
#include "features/scanning/scanned_code.h"
#include "first_byte_picks.h"
#include "platform/spooler_listing.h"
#include "protocol/core/failures.h"
#include "updates/release_manifest.h"

namespace {

using namespace tovera;

void readInstaller(const std::optional<ReleaseFile>& file) {
    if (!file) return;
    const std::string name = updateFileName(file->url);
    if (!isUpdatesUrl(file->url) || name.empty() || name.find('\0') != std::string::npos || file->sha256.size() != 64) {
        std::abort();
    }
}

void readManifest(std::string_view bytes) {
    isUpdatesUrl(bytes);
    updateFileName(bytes);
    parseVersion(bytes);
    try {
        const LatestRelease release = LatestRelease::fromText(bytes);
        if (!parseVersion(release.version())) std::abort();
        readInstaller(release.windows());
        readInstaller(release.windowsArm64());
    } catch (const FormatException&) {
    }
}

void readStatement(std::string_view bytes) {
    if (bytes.empty()) return;
    const QByteArray file(bytes.data() + 1, static_cast<qsizetype>(bytes.size() - 1));
    for (const QString& header : banks::csvHeaders(file, static_cast<unsigned char>(bytes[0]) % 5)) {
        if (header.trimmed().isEmpty()) std::abort();
    }
}

void readSpoolerListing(std::string_view bytes) {
    for (const FoundPrinter& queue : spoolerQueues(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())))) {
        if (queue.kind != LocalPrinterKind::spooler || queue.name.isEmpty() || queue.name.contains(u'\n')) std::abort();
    }
}

void readScannedCode(std::string_view text) {
    const ScannedCode code = ScannedCode::parse(text);
    if (code.text().size() > text.size()) std::abort();
}

// Byte pairs as keys: the key's character and the milliseconds since the one
// before; a carriage return is Enter.
void readScannerKeys(std::string_view bytes) {
    ScanBuffer buffer;
    ScanBuffer::Time at{0};
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        at += ScanBuffer::Time(static_cast<unsigned char>(bytes[i + 1]));
        if (bytes[i] == '\r') {
            if (const std::optional<QString> scan = buffer.enter(at)) {
                if (scan->size() < ScanBuffer::minLength) std::abort();
                readScannedCode(scan->toStdString());
            }
            continue;
        }
        const QString key = QString::fromLatin1(bytes.data() + i, 1);
        buffer.add(key, at, key);
    }
}

// The first byte less one is the picture's width; the rest are its grey pixels.
void readCameraPicture(std::string_view bytes) {
    if (bytes.empty()) return;
    const int width = static_cast<unsigned char>(bytes[0]) + 1;
    const int height = static_cast<int>((bytes.size() - 1) / static_cast<std::size_t>(width));
    if (height == 0) return;
    QImage picture(width, height, QImage::Format_Grayscale8);
    for (int row = 0; row < height; ++row) {
        std::copy_n(bytes.data() + 1 + static_cast<std::size_t>(row) * width, width, picture.scanLine(row));
    }
    for (const CameraRead& read : readBarcodes(picture)) {
        if (const std::optional<std::string> code = cameraCode(read.raw)) readScannedCode(*code);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::array<tovera::fuzz::Reader, 5> readers{readManifest, readStatement, readSpoolerListing,
                                                                   readScannerKeys, readCameraPicture};
    return tovera::fuzz::readByFirstByte(data, size, readers);
}
