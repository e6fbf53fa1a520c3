/*
 * Gathers keys into one text and decides at Enter whether they came fast enough to be a scan.
 */
#include "features/scanning/scan_buffer.h"

#include <utility>

namespace tovera {

bool ScanBuffer::add(const QString& text, Time time, const QString& typed) {
    // Keys at 0, 40 and 180 ms leave only the third in the buffer, as the 140 ms pause drops the
    // first two.
    if (lastKeyAt_ && time - *lastKeyAt_ > gap) {
        code_.clear();
        typed_.clear();
    }
    // Measured before appending, so with one character per key the third key is the first to
    // return true.
    const bool burst = code_.size() >= 2;
    code_ += text;
    typed_ += typed;
    lastKeyAt_ = time;
    return burst;
}

std::optional<QString> ScanBuffer::enter(Time time) {
    // The buffers are emptied whatever the outcome, so a rejected burst cannot leak into the next;
    // lastTyped_ changes only on acceptance.
    QString code = std::exchange(code_, {});
    QString typed = std::exchange(typed_, {});
    const std::optional<Time> previous = std::exchange(lastKeyAt_, std::nullopt);
    if (!previous || time - *previous > gap || code.size() < minLength) return std::nullopt;
    lastTyped_ = std::move(typed);
    return code;
}

}  // namespace tovera
