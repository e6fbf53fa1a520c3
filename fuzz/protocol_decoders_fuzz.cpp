// Arbitrary bytes through the strict readers: only the project's own failure
// types may come out, and whatever reads cleanly must survive a WireJson round
// trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_scope.h"
#include "own_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/bundle_receipt.h"
#include "protocol/sync/cloud_hints.h"
#include "protocol/sync/operation_envelope.h"

namespace {

using tovera::fuzz::ownFailuresOnly;

void roundTrip(const tovera::Json& value) {
    const std::string canonical = tovera::WireJson::canonical(value);
    if (tovera::WireJson::canonical(tovera::parseJsonText(canonical)) != canonical) std::abort();
    const std::string javascript = tovera::WireJson::javascript(value);
    if (tovera::WireJson::javascript(tovera::parseJsonText(javascript)) != javascript) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ownFailuresOnly([&] { roundTrip(tovera::parseJsonText(text)); });
    ownFailuresOnly([&] { tovera::syncObject(text); });
    ownFailuresOnly([&] {
        const auto envelope = tovera::OperationEnvelope::restore(text);
        if (tovera::OperationEnvelope::restore(envelope.wireBytes()).wireBytes() != envelope.wireBytes()) std::abort();
    });
    // A rejection comes with 422, every other receipt with 201.
    for (const int status : {201, 422}) {
        ownFailuresOnly([&] { tovera::BundleReceipt::fromHttp(status, text); });
    }
    ownFailuresOnly([&] {
        tovera::BranchFeedPage::decode(text, tovera::fuzz::kFeedBranch,
                                       tovera::ProtocolInt64::parse(tovera::fuzz::kFeedSince));
    });
    ownFailuresOnly([&] {
        const tovera::Json body = tovera::parseJsonText(text);
        const auto problem = tovera::ProblemDetails::fromJson(409, body, std::string(text));
        problem.refusal();
        problem.branchPausedReason();
    });
    ownFailuresOnly([&] {
        tovera::CloudHintDecoder decoder([](const tovera::CloudHint&) {});
        // Split once in the middle so chunk borders are exercised too.
        decoder.feed(text.substr(0, text.size() / 2));
        decoder.feed(text.substr(text.size() / 2));
        decoder.finish();
    });
    return 0;
}
