// Arbitrary bytes as a terminal's connection to the Main's LAN host: cut into
// request heads and bodies at a split the input chooses, then each head's
// target, content type and device headers, and each body as a JSON object;
// only the project's own failures may come out, and the reader never takes
// more than it holds. The same bytes then go through a connection's flow, in
// reads, answers and unread answer bytes the input chooses: it never holds
// more than its bounds, reads nothing while the terminal's answers are over
// theirs, and serves one request at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "main_runtime/lan/lan_request.h"
#include "protocol/core/failures.h"
#include "protocol/identity/lan_device.h"

namespace {

using namespace tovera;

template <typename Step>
void ownFailuresOnly(Step step) {
    try {
        step();
    } catch (const ToveraFailure&) {
    }
}

}  // namespace

// The body the host reads at most, and so the room a flow may make for one.
constexpr std::size_t kBodyLimit = 1'048'576;

// A small generator over the input's first byte, so each input replays the same choices.
class Choices {
public:
    explicit Choices(std::uint8_t seed) : state_(seed * 2654435761u + 1) {}
    std::size_t below(std::size_t count) {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 8) % count;
    }

private:
    std::uint32_t state_;
};

void connectionFlow(std::string_view bytes, Choices choices) {
    LanRequestFlow flow;
    std::optional<LanRequestHead> served;
    bool bodyExpected = false;
    bool taken = false;
    std::size_t fed = 0;
    for (int step = 0; step < 512; ++step) {
        const std::size_t unsent = choices.below(3) * LanRequestFlow::kMaxUnsentBytes / 2 + choices.below(2);
        flow.setUnsent(unsent);
        const std::size_t room = flow.room();
        if (unsent > LanRequestFlow::kMaxUnsentBytes && room != 0) std::abort();
        const std::size_t chunk = std::min({room, bytes.size() - fed, choices.below(8192) + 1});
        flow.received(bytes.substr(fed, chunk));
        fed += chunk;
        const std::size_t bound = LanRequestFlow::kMaxWaitingBytes + (served && bodyExpected ? served->contentLength : 0);
        if (flow.held() > bound) std::abort();

        if (!served) {
            try {
                served = flow.nextHead();
            } catch (const FormatException&) {
                if (flow.answered(true)) std::abort();
                return;
            }
            if (served && unsent > LanRequestFlow::kMaxUnsentBytes) std::abort();
            bodyExpected = served && served->contentLength <= kBodyLimit && choices.below(2) == 0;
            taken = false;
            if (bodyExpected) flow.expectBody();
        } else if (flow.nextHead()) {
            std::abort();
        }
        const bool mainsTurn = flow.turn() == LanRequestFlow::Turn::main;
        if (served && mainsTurn != (flow.bodyHere() && unsent <= LanRequestFlow::kMaxUnsentBytes)) std::abort();
        if (served && bodyExpected && !taken && flow.bodyHere()) {
            taken = true;
            if (flow.takeBody().size() != served->contentLength) std::abort();
        }
        if (served && choices.below(3) == 0) {
            const bool kept = flow.answered(served->keepAlive);
            if (kept && served->contentLength != 0 && !taken) std::abort();
            served.reset();
            if (!kept) {
                if (flow.room() != 0 || flow.turn() != LanRequestFlow::Turn::terminalReading) std::abort();
                return;
            }
        }
        if (fed == bytes.size() && !served && flow.held() == 0) return;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The first byte says where the connection's first read ends.
    const std::size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
    connectionFlow(bytes, Choices(data[0]));
    LanRequestReader reader;
    std::size_t fed = 0;
    const auto feed = [&](std::size_t upTo) {
        reader.append(bytes.substr(fed, upTo - fed));
        fed = upTo;
    };
    feed(split);
    for (int requests = 0; requests < 64; ++requests) {
        std::optional<LanRequestHead> head;
        try {
            head = reader.nextHead();
        } catch (const FormatException&) {
            return 0;
        }
        if (!head) {
            if (fed == bytes.size()) return 0;
            feed(bytes.size());
            continue;
        }
        ownFailuresOnly([&] { LanTarget::parse(head->target); });
        isJsonContentType(head->header("content-type"));
        LanDevice::fromHeaders(head->headers);
        if (fed < bytes.size()) feed(bytes.size());
        const std::size_t held = reader.buffered();
        const std::string body = reader.take(head->contentLength);
        if (body.size() > held || body.size() > head->contentLength) std::abort();
        ownFailuresOnly([&] { jsonObjectBody(body); });
    }
    return 0;
}
