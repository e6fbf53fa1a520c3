/*
 * Turns chunks of bytes into events: feed has the chunk's UTF-8 checked, takeText gathers
 * characters into a line, endLine sorts that line into a field, a comment or the end of an event,
 * and dispatch hands the event to the sink. The checker's state, the carried bytes, the open line
 * and the open event all survive between calls, so chunks must be fed in stream order, with finish
 * after the last one.
 */
#include "protocol/core/event_stream_decoder.h"

#include <algorithm>
#include <utility>

#include "protocol/core/failures.h"

namespace tovera {

namespace {

[[noreturn]] void refuseMalformed() { throw FormatException("Malformed UTF-8 text"); }

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

void Utf8ChunkChecker::check(std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (owed_ > 0) {
            if (byte < lowest_ || byte > highest_) {
                refuseMalformed();
            }
            // The narrowed range holds for the second byte alone; without this reset a later byte
            // such as the 0x80 in E0 A0 80 would be refused.
            lowest_ = 0x80, highest_ = 0xBF;
            --owed_, ++started_;
            continue;
        }
        if (byte < 0x80) {
            continue;
        }
        started_ = 1;
        // The narrowed second-byte ranges refuse overlong forms, surrogates and
        // code points above U+10FFFF.
        if (byte >= 0xC2 && byte <= 0xDF) {
            owed_ = 1;
        } else if (byte == 0xE0) {
            owed_ = 2, lowest_ = 0xA0;
        } else if (byte == 0xED) {
            owed_ = 2, highest_ = 0x9F;
        } else if (byte >= 0xE1 && byte <= 0xEF) {
            owed_ = 2;
        } else if (byte == 0xF0) {
            owed_ = 3, lowest_ = 0x90;
        } else if (byte >= 0xF1 && byte <= 0xF3) {
            owed_ = 3;
        } else if (byte == 0xF4) {
            owed_ = 3, highest_ = 0x8F;
        } else {
            refuseMalformed();
        }
    }
}

EventStreamDecoder::EventStreamDecoder(EventSink sink) : sink_(std::move(sink)) {}

void EventStreamDecoder::feed(std::string_view bytes) {
    // Read before check, which moves the checker on to the state at the end of this chunk.
    const std::size_t owed = utf8_.owed();
    // The whole chunk is checked before any of it is used.
    utf8_.check(bytes);
    if (owed > 0) {
        const std::size_t head = std::min(owed, bytes.size());
        carry_.append(bytes.substr(0, head));
        bytes.remove_prefix(head);
        if (head < owed) {
            // The character is still open. Going on would use started(), which also counts bytes
            // of earlier chunks and could exceed what is left here.
            return;
        }
        takeText(carry_);
        carry_.clear();
    }
    // After "€" (E2 82 AC) is cut behind its second byte, started() is 2, and those two bytes wait
    // in carry_.
    const std::size_t tail = utf8_.started();
    takeText(bytes.substr(0, bytes.size() - tail));
    carry_.assign(bytes.substr(bytes.size() - tail));
}

void EventStreamDecoder::finish() {
    if (utf8_.owed() > 0) {
        refuseMalformed();
    }
}

void EventStreamDecoder::takeText(std::string_view text) {
    for (const char c : text) {
        if (c == '\n') {
            endLine();
            continue;
        }
        line_.push_back(c);
        const auto byte = static_cast<unsigned char>(c);
        if (!isContinuation(byte)) {
            lineUnits_ += byte >= 0xF0 ? 2 : 1;  // four-byte characters are surrogate pairs
        }
        // Refusing as soon as the count is exceeded keeps memory bounded
        // whatever the chunk size.
        if (frameUnits_ + pendingUnits() > kFrameLimit) {
            throw FormatException("Cloud hint exceeds frame limit");
        }
    }
}

// A carriage return at the end may still be dropped by a following line feed,
// so it does not count yet: the limit must not depend on where chunks split.
std::size_t EventStreamDecoder::pendingUnits() const noexcept {
    // A line holding just a carriage return counts 0 units, so endLine treats it as an empty line.
    return !line_.empty() && line_.back() == '\r' ? lineUnits_ - 1 : lineUnits_;
}

void EventStreamDecoder::endLine() {
    const std::size_t units = pendingUnits();
    if (units == 0) {
        line_.clear(), lineUnits_ = 0;
        dispatch();
        return;
    }
    // Comment lines count towards the frame too; the line feeds themselves do not.
    frameUnits_ += units;
    std::string_view line = line_;
    if (line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (line.front() != ':') {
        takeField(line);
    }
    line_.clear(), lineUnits_ = 0;
}

void EventStreamDecoder::takeField(std::string_view line) {
    const std::size_t colon = line.find(':');
    const std::string_view field = line.substr(0, colon);
    // A line without a colon is a field name with an empty value, so a bare "data" adds an empty
    // data line.
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') {
        value.remove_prefix(1);
    }
    if (field == "event") {
        eventName_.assign(value);
    } else if (field == "data") {
        // Asks the flag and not data_.empty(), so that an empty first data line still gets its
        // line feed: "data:" then "data:x" gives "\nx".
        if (hasData_) {
            data_.push_back('\n');
        }
        data_.append(value);
        hasData_ = true;
    }
}

void EventStreamDecoder::dispatch() {
    StreamEvent event{std::move(eventName_), std::move(data_)};
    const bool hadData = hasData_;
    // Reset before the sink runs and also when there was no data, so a name without data does not
    // carry over to the next event.
    eventName_.clear(), data_.clear(), hasData_ = false, frameUnits_ = 0;
    if (hadData) {
        sink_(event);
    }
}

}  // namespace tovera
