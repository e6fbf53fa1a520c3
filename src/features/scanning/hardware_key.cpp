/*
 * Turns a Qt key press or release into a HardwareKey that carries both the layout's view of the
 * key and its physical place. For the place, scanCodeOf first evens out how the platforms number
 * keys, and usbUsageOfScanCode then looks the result up in a fixed table. A key outside that table
 * still gives a HardwareKey, only without physicalKey.
 */
#include "features/scanning/hardware_key.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <array>
#include <utility>

namespace tovera {
namespace {

// The page fills the bits above the usage, so OR works as addition: usage 0x04 becomes 0x70004.
constexpr std::uint32_t kKeyboardPage = 0x70000;
// X11 and Wayland number keys as evdev codes plus 8.
constexpr std::uint32_t kXkbOffset = 8;

std::uint32_t scanCodeOf(const QKeyEvent& event) {
    const QString platform = QGuiApplication::platformName();
    const std::uint32_t native = event.nativeScanCode();
    // Native code 38 becomes 30 (0x1E), which the table maps to usage 0x04. Codes below 8 pass
    // unchanged, because the unsigned subtraction would wrap round to a huge number.
    if ((platform == u"xcb" || platform == u"wayland") && native >= kXkbOffset) return native - kXkbOffset;
    return native;
}

}  // namespace

std::optional<std::uint32_t> usbUsageOfScanCode(std::uint32_t scanCode) {
    // Set-1 scan code and HID usage of each typing key, row by row.
    static constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 47> keys{{
        {0x29, 0x35}, {0x02, 0x1E}, {0x03, 0x1F}, {0x04, 0x20}, {0x05, 0x21}, {0x06, 0x22}, {0x07, 0x23},
        {0x08, 0x24}, {0x09, 0x25}, {0x0A, 0x26}, {0x0B, 0x27}, {0x0C, 0x2D}, {0x0D, 0x2E},  // ` 1-0 - =
        {0x10, 0x14}, {0x11, 0x1A}, {0x12, 0x08}, {0x13, 0x15}, {0x14, 0x17}, {0x15, 0x1C}, {0x16, 0x18},
        {0x17, 0x0C}, {0x18, 0x12}, {0x19, 0x13}, {0x1A, 0x2F}, {0x1B, 0x30}, {0x2B, 0x31},  // Q-P [ ] \ (backslash)
        {0x1E, 0x04}, {0x1F, 0x16}, {0x20, 0x07}, {0x21, 0x09}, {0x22, 0x0A}, {0x23, 0x0B}, {0x24, 0x0D},
        {0x25, 0x0E}, {0x26, 0x0F}, {0x27, 0x33}, {0x28, 0x34},  // A-L ; '
        {0x2C, 0x1D}, {0x2D, 0x1B}, {0x2E, 0x06}, {0x2F, 0x19}, {0x30, 0x05}, {0x31, 0x11}, {0x32, 0x10},
        {0x33, 0x36}, {0x34, 0x37}, {0x35, 0x38},  // Z-M , . /
    }};
    for (const auto& [code, usage] : keys) {
        // The full 32-bit code is compared, so a code with higher bits set, such as 0x135, is not
        // mistaken for 0x35.
        if (code == scanCode) return kKeyboardPage | usage;
    }
    return std::nullopt;
}

std::optional<HardwareKey> hardwareKeyOf(const QEvent& event) {
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease) return std::nullopt;
    // The cast relies on the type check above, as Qt delivers these two event types as QKeyEvent.
    const auto& key = static_cast<const QKeyEvent&>(event);
    HardwareKey read;
    if (event.type() == QEvent::KeyRelease) {
        read.phase = HardwareKey::Phase::release;
    } else {
        // Auto-repeat counts for presses only; a release flagged as auto-repeat is still reported
        // as a release.
        read.phase = key.isAutoRepeat() ? HardwareKey::Phase::repeat : HardwareKey::Phase::press;
    }
    read.logicalKey = key.key();
    read.physicalKey = usbUsageOfScanCode(scanCodeOf(key));
    read.character = key.text();
    read.timeStamp = std::chrono::milliseconds(key.timestamp());
    read.shift = key.modifiers().testFlag(Qt::ShiftModifier);
    read.control = key.modifiers().testFlag(Qt::ControlModifier);
    return read;
}

}  // namespace tovera
