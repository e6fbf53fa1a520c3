#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

class QEvent;

namespace tovera {

// One key event of the hardware keyboard as the scanner listener reads it.
struct HardwareKey {
    enum class Phase { press, repeat, release };

    Phase phase = Phase::press;
    // Qt::Key of the key under the active layout.
    int logicalKey = 0;
    // The USB HID usage (page 7) of the key's place on the keyboard, for the
    // typing keys; none for others or when the platform does not tell.
    std::optional<std::uint32_t> physicalKey;
    // What the key typed under the active layout; empty for none.
    QString character;
    // The event's own monotonic time stamp.
    std::chrono::milliseconds timeStamp{0};
    bool shift = false;
    bool control = false;
};

// The key of a key press or release delivered by the window system; none for
// any other event.
std::optional<HardwareKey> hardwareKeyOf(const QEvent& event);

// The USB HID usage of a typing key from its PC scan code (set 1, the code
// Windows reports and Linux evdev numbers keys by).
std::optional<std::uint32_t> usbUsageOfScanCode(std::uint32_t scanCode);

}  // namespace tovera
