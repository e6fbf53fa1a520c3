// Arbitrary bytes as what this computer's devices and files hand the program,
// the first byte naming which: a keyboard wedge's key events as the window
// system delivers them, a camera frame in the pixel formats cameras give, a
// name a device gives itself, the preferences file and the printer choice
// stored in it. No reader fails but with the project's own failures, and what
// reads keeps its promises: a scan is a burst of at least four keys, a shown
// device name holds no control character.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputDevice>
#include <QKeyEvent>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <unistd.h>

#include "features/printing/printer_choice.h"
#include "features/scanning/barcode_image_reader.h"
#include "features/scanning/camera_reads.h"
#include "features/scanning/hardware_key.h"
#include "features/scanning/scan_buffer.h"
#include "features/scanning/scanned_code.h"
#include "features/scanning/us_keyboard_layout.h"
#include "first_byte_picks.h"
#include "platform/device_names.h"
#include "platform/preferences_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"

namespace {

using namespace tovera;

std::uint8_t byteAt(std::string_view bytes, std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); }

// Four bytes a key: its scan code as the window system gives it, the character
// it typed (none for 0), flags (1 release, 2 auto-repeat, 4 shift, 8 control,
// 16 Enter) and the milliseconds since the key before.
void readKeyEvents(std::string_view bytes) {
    // Qt's own default keyboard is never freed; this one is.
    static const QInputDevice keyboard(QStringLiteral("wedge"), 1, QInputDevice::DeviceType::Keyboard);
    ScanBuffer buffer;
    ulong at = 0;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        const std::uint8_t flags = byteAt(bytes, i + 2);
        at += byteAt(bytes, i + 3);
        const char typed = bytes[i + 1];
        const QString text = flags & 16 ? QStringLiteral("\r") : typed ? QString::fromLatin1(&typed, 1) : QString();
        const int key = flags & 16 ? int(Qt::Key_Return) : text.isEmpty() ? 0 : text.toUpper().at(0).unicode();
        Qt::KeyboardModifiers modifiers;
        if (flags & 4) modifiers |= Qt::ShiftModifier;
        if (flags & 8) modifiers |= Qt::ControlModifier;
        QKeyEvent event(flags & 1 ? QEvent::KeyRelease : QEvent::KeyPress, key, modifiers, byteAt(bytes, i), 0, 0, text,
                        (flags & 2) != 0, 1, &keyboard);
        event.setTimestamp(at);
        const std::optional<HardwareKey> read = hardwareKeyOf(event);
        if (!read) std::abort();
        if (read->phase == HardwareKey::Phase::release) continue;
        if (read->logicalKey == Qt::Key_Return) {
            if (const std::optional<QString> scan = buffer.enter(read->timeStamp)) {
                if (scan->size() < ScanBuffer::minLength) std::abort();
                ScannedCode::parse(scan->toStdString());
            }
        } else if (!read->character.isEmpty()) {
            buffer.add(sameOnAnyLayout(read->physicalKey.value_or(0), read->character, read->shift), read->timeStamp,
                       read->character);
        }
    }
}

// The formats a camera's frames arrive in once turned into pictures. The
// second byte picks one, the third less one is the width; the rest fill the
// rows as they come.
void readCameraFrame(std::string_view bytes) {
    static constexpr std::array formats{QImage::Format_RGB32,    QImage::Format_ARGB32,
                                        QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888,
                                        QImage::Format_BGR888,   QImage::Format_RGB16,
                                        QImage::Format_RGBA8888, QImage::Format_RGBX8888,
                                        QImage::Format_Grayscale16, QImage::Format_Mono,
                                        QImage::Format_RGB30,    QImage::Format_RGBA64};
    if (bytes.size() < 2) return;
    const QImage::Format format = formats[byteAt(bytes, 0) % formats.size()];
    const int width = byteAt(bytes, 1) + 1;
    const std::string_view pixels = bytes.substr(2);
    QImage probe(width, 1, format);
    const auto row = static_cast<std::size_t>(probe.bytesPerLine());
    const int height = static_cast<int>(pixels.size() / row);
    if (height == 0) return;
    QImage picture(width, height, format);
    for (int y = 0; y < height; ++y) {
        std::copy_n(pixels.data() + static_cast<std::size_t>(y) * row, row, picture.scanLine(y));
    }
    for (const CameraRead& read : readBarcodes(picture)) {
        if (const std::optional<std::string> code = cameraCode(read.raw)) ScannedCode::parse(*code);
    }
}

void readDeviceName(std::string_view bytes) {
    const QString shown = shownDeviceName(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    for (const char32_t c : shown.toUcs4()) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
            std::abort();
        }
    }
    if (shown != shown.trimmed()) std::abort();
}

void readPreferencesFile(std::string_view bytes) {
    static const QString path = QDir::temp().filePath(QStringLiteral("device_inputs_fuzz-%1.json").arg(getpid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();
    const PreferencesStore store(path);
    for (const QString& key : store.keys()) {
        store.text(key);
        store.boolean(key);
    }
}

// As the printer settings read their stored choice.
void readPrinterChoice(std::string_view bytes) {
    try {
        if (const std::optional<PrinterChoice> choice = PrinterChoice::fromJson(parseJsonText(bytes))) {
            if (choice->dots != 384 && choice->dots != 576) std::abort();
        }
    } catch (const FormatException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::array<tovera::fuzz::Reader, 5> readers{readKeyEvents, readCameraFrame, readDeviceName,
                                                                   readPreferencesFile, readPrinterChoice};
    return tovera::fuzz::readByFirstByte(data, size, readers);
}
