#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace tovera {

// Tells a scanner's burst of keys from typing by timing: keys at most 100 ms
// apart, at least 4 characters, Enter at most 100 ms after the last key.
class ScanBuffer {
public:
    using Time = std::chrono::milliseconds;

    static constexpr Time gap{100};
    static constexpr qsizetype minLength = 4;

    // Adds one key: `text` to the scan, `typed` as the keyboard produced it.
    // True when the scan already held two or more characters before this key.
    bool add(const QString& text, Time time, const QString& typed);
    // Ends a burst at Enter: the scan text, or none when the burst is no scan.
    std::optional<QString> enter(Time time);

    // What the last accepted scan typed into a focused field.
    const QString& lastTyped() const noexcept { return lastTyped_; }

private:
    QString code_;
    QString typed_;
    std::optional<Time> lastKeyAt_;
    QString lastTyped_;
};

}  // namespace tovera
