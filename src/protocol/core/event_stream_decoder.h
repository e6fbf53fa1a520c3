#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tovera {

// One dispatched event of a text/event-stream: its name ("" when no "event"
// line came) and its data lines joined by line feeds.
struct StreamEvent {
    std::string name;
    std::string data;
};

// Strict UTF-8 checked across chunk borders: remembers how far into a
// character the last chunk stopped.
class Utf8ChunkChecker {
public:
    // Throws FormatException "Malformed UTF-8 text" on the first bad byte.
    void check(std::string_view bytes);
    // Continuation bytes the unfinished character still needs (0 when none).
    std::size_t owed() const noexcept { return owed_; }
    // Bytes of the unfinished character seen so far (0 when none).
    std::size_t started() const noexcept { return owed_ == 0 ? 0 : started_; }

private:
    std::size_t owed_ = 0;
    std::size_t started_ = 0;
    std::uint8_t lowest_ = 0x80;   // bounds of the next continuation byte
    std::uint8_t highest_ = 0xBF;
};

// Push decoder of event-stream bytes. Only a line feed ends a line (one
// carriage return before it is dropped); lines starting with ':' are comments;
// an empty line dispatches the event when it has data lines. One event's lines,
// the unfinished one included, may hold at most kFrameLimit UTF-16 code units.
class EventStreamDecoder {
public:
    static constexpr std::size_t kFrameLimit = 65536;
    using EventSink = std::function<void(const StreamEvent&)>;

    explicit EventStreamDecoder(EventSink sink);

    // Decodes one chunk; events it completes reach the sink before it returns.
    // Throws FormatException "Malformed UTF-8 text" (nothing of the chunk is
    // used) or "Cloud hint exceeds frame limit"; the stream is over after a throw.
    void feed(std::string_view bytes);

    // End of the byte stream: a partly received event is dropped; a character
    // cut off by the end is "Malformed UTF-8 text".
    void finish();

private:
    void takeText(std::string_view text);
    void endLine();
    void takeField(std::string_view line);
    void dispatch();
    std::size_t pendingUnits() const noexcept;

    EventSink sink_;
    Utf8ChunkChecker utf8_;
    std::string carry_;        // bytes of a character split between chunks
    std::string line_;         // text after the last line feed
    std::size_t lineUnits_ = 0;
    std::size_t frameUnits_ = 0;  // ended lines of the current event
    std::string eventName_;
    std::string data_;
    bool hasData_ = false;
};

}  // namespace tovera
