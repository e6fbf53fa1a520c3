// Arbitrary bytes as a terminal's connection to the Main's LAN host: cut into
// request heads and bodies at a split the input chooses, then each head's
// target, content type and device headers, and each body as a JSON object;
// only the project's own failures may come out, and the reader never takes
// more than it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The first byte says where the connection's first read ends.
    const std::size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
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
