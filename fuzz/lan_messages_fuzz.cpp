// Arbitrary bytes as what crosses the shop's network: a discovery datagram,
// which anyone there may send; a till's body at the Main (pairing, customers,
// actions); and the Main's answers a till reads. Only the project's own
// failures may come out, and what reads cleanly keeps its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "own_failures.h"
#include "main_runtime/lan/lan_announcement.h"
#include "main_runtime/lan/lan_counter_bodies.h"
#include "main_runtime/lan/lan_pairing_request.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/counter/counter_view.h"
#include "protocol/medical/alternatives_answer.h"
#include "protocol/medical/product_medical.h"
#include "protocol/sales/counter_wire.h"
#include "transport/lan_view_choices.h"

namespace {

using namespace tovera;
using fuzz::ownFailuresOnly;

void readAnnouncement(std::string_view bytes) {
    const std::optional<FoundMain> found = readMainAnnouncement(bytes, "10.0.0.7");
    if (!found) return;
    if (found->port < 1 || found->port > 65535 || utf16Length(found->name) > 80) std::abort();
    // What a Main announces under the name heard is heard the same again.
    if (readMainAnnouncement(mainAnnouncement(found->port, found->name), found->host) != found) std::abort();
}

void readPairing(const Json& body) {
    try {
        const LanPairingRequest request = lanPairingRequest(body);
        if (request.nonce.size() != 32 || request.proof.size() != 64 || !isLowerHex(request.nonce)) std::abort();
    } catch (const ToveraFailure&) {
    }
}

// A till's action body: read whole, or refused before any of it is used.
void readCounterBodies(const Json& body) {
    ownFailuresOnly([&] { lanCustomerChange(body); });
    ownFailuresOnly([&] { lanNewCustomer(body); });
    ownFailuresOnly([&] {
        const LanActionRequest request = lanActionRequest(body);
        if (request.requestHash.size() != 64) std::abort();
    });
}

// The view's choices laid over those of the view itself, as a till holding
// them reads the next answer: the runs fit or are refused.
void readChoices(const Json& answer) {
    namespace choices = lan_view_choices;
    CounterChoices held;
    ownFailuresOnly([&] { held = counterViewFromJson(answer).choices; });
    const Json* layout = findMember(answer, choices::kLayout);
    if (layout == nullptr) return;
    ownFailuresOnly([&] {
        const std::vector<choices::Run> runs = choices::layoutFromJson(*layout);
        const CounterChoices whole = choices::applied(held, runs, held);
        std::size_t expected = 0;
        for (const choices::Run& run : runs) expected += run.count;
        if (!runs.empty() && whole.size() != expected) std::abort();
        if (choices::layoutFromJson(choices::layoutToJson(runs)) != runs) std::abort();
    });
}

void readMainAnswers(const Json& answer) {
    ownFailuresOnly([&] { counterViewFromJson(answer); });
    ownFailuresOnly([&] { CounterAction(objectField(answer, "action")); });
    ownFailuresOnly([&] {
        stringField(answer, "order_id");
        objectField(answer, "result");
    });
    ownFailuresOnly([&] { catalogueHitsFromJson(answer); });
    ownFailuresOnly([&] { AlternativesAnswer::fromJson(answer); });
    ownFailuresOnly([&] { ProductMedical::fromJson(answer); });
    readChoices(answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readAnnouncement(bytes);
    Json value;
    try {
        value = parseJsonText(bytes);
    } catch (const ToveraFailure&) {
        return 0;
    }
    readPairing(value);
    // The host hands the service only object bodies.
    if (!value.is_object()) return 0;
    readCounterBodies(value);
    readMainAnswers(value);
    return 0;
}
