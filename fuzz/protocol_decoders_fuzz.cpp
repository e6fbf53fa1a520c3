// Arbitrary bytes through the strict readers: only the project's own failure
// types may come out, and whatever reads cleanly must survive a WireJson round
// trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/decode.h"
#include "protocol/failures.h"
#include "protocol/wire_json.h"

namespace {

void roundTrip(const tovera::Json& value) {
    const std::string canonical = tovera::WireJson::canonical(value);
    if (tovera::WireJson::canonical(tovera::parseJsonText(canonical)) != canonical) std::abort();
    const std::string javascript = tovera::WireJson::javascript(value);
    if (tovera::WireJson::javascript(tovera::parseJsonText(javascript)) != javascript) std::abort();
}

template <typename Step>
void expectOwnFailuresOnly(Step step) {
    try {
        step();
    } catch (const tovera::ToveraFailure&) {
        // Refused input is the expected outcome for most bytes.
    } catch (...) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    expectOwnFailuresOnly([&] { roundTrip(tovera::parseJsonText(text)); });
    expectOwnFailuresOnly([&] { tovera::syncObject(text); });
    return 0;
}
