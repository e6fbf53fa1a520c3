/*
 * Pins how a CheckpointContext is built, written as JSON, restored and turned into a capture
 * request. context() hands out a fresh valid value, so no test depends on another or on their
 * order. The refusal tests spoil one constructor argument or one stored key at a time and compare
 * the exact text from formatRefusal, which is "accepted" when nothing was thrown.
 */
#include "protocol/full_sync/checkpoint_context.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/wire_json.h"
#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

using test::formatRefusal;
using namespace test::sample;

// The run identifier in upper case, as a caller may hand it in.
const std::string kRun = "4E5F6A7B-8C9D-4EAF-80B1-3C4D5E6F7A8B";

CheckpointContext context() {
    return CheckpointContext(MainStoreScope(kPharmacy, kBranch, kTerminal), kSession, kRun, kCheckpoint, 3,
                             ProtocolInt64::parse("17"));
}

// Returns the keys in iteration order, so comparing the result with a vector checks their order as
// well as their presence.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        keys.push_back(key);
    }
    return keys;
}

TEST(CheckpointContext, WritesItsStoredFormAndReadsItBack) {
    const std::string text = WireJson::javascript(context().toJson());
    // The full text is compared, which fixes the key order and the types: retry_count is a bare
    // number, while after_sequence is quoted text.
    EXPECT_EQ(text, "{\"pharmacy_id\":\"" + kPharmacy + "\",\"branch_id\":\"" + kBranch + "\",\"main_id\":\"" +
                        kTerminal + "\",\"session_id\":\"" + kSession + "\",\"run_id\":\"" + kRun +
                        "\",\"retry_count\":3,\"checkpoint_id\":\"" + kCheckpoint + "\",\"after_sequence\":\"17\"}");
    const CheckpointContext restored = CheckpointContext::restore(text);
    EXPECT_EQ(WireJson::javascript(restored.toJson()), text);
    EXPECT_EQ(restored.runId(), kRun);  // upper case kept as given
    EXPECT_EQ(restored.scope().terminalId(), kTerminal);
}

TEST(CheckpointContext, RestoreIgnoresOrderAndOtherKeys) {
    Json stored = context().toJson();
    Json reordered = Json::object();
    reordered["note"] = "kept aside";
    // Walking backwards puts the keys in reverse order behind an extra "note". The restored
    // context must write the usual order without the note, so the one comparison below proves both
    // points.
    for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
        reordered[it.key()] = it.value();
    }
    const CheckpointContext restored = CheckpointContext::restore(WireJson::javascript(reordered));
    EXPECT_EQ(WireJson::javascript(restored.toJson()), WireJson::javascript(stored));
}

TEST(CheckpointContext, CaptureRequestNamesOnlyTheAskedSwitches) {
    EXPECT_EQ(keysOf(context().captureRequest()), (std::vector<std::string>{"checkpoint_id", "run_id", "after_sequence"}));
    // Designated initializers have to follow the declaration order of the switches. The request
    // has an order of its own, for example product_names before lot_discounts, and the separate
    // catalogue is written as "separate" instead of "1".
    const Json everything = context().captureRequest({.creditSnapshot = true,
                                                      .lotDiscounts = true,
                                                      .loyalty = true,
                                                      .managementPayouts = true,
                                                      .productNames = true,
                                                      .separateCatalogue = true});
    EXPECT_EQ(WireJson::javascript(everything),
              "{\"checkpoint_id\":\"" + kCheckpoint + "\",\"run_id\":\"" + kRun +
                  "\",\"after_sequence\":\"17\",\"credit_snapshot\":\"1\",\"product_names\":\"1\","
                  "\"management_payouts\":\"1\",\"lot_discounts\":\"1\",\"loyalty\":\"1\",\"catalogue\":\"separate\"}");
    // A switch left off leaves its key out; it is not written as "0".
    EXPECT_EQ(keysOf(context().captureRequest({.loyalty = true})),
              (std::vector<std::string>{"checkpoint_id", "run_id", "after_sequence", "loyalty"}));
}

TEST(CheckpointContext, RefusesBadIdentity) {
    const MainStoreScope scope(kPharmacy, kBranch, kTerminal);
    const ProtocolInt64 after = ProtocolInt64::parse("0");
    struct Case {
        const char* name;
        std::function<void()> build;
        std::string message;
    };
    // The lambdas hold scope and after by reference, so both must outlive this list. The bad scope
    // is built inside its lambda, so formatRefusal sees the refusal whichever constructor raises
    // it. A trailing space or surrounding braces are refused too: identifiers are not trimmed or
    // unwrapped.
    const std::vector<Case> cases{
        {"scope", [&] { CheckpointContext(MainStoreScope(kPharmacy, "b", kTerminal), kSession, kRun, kCheckpoint, 0, after); },
         "Expected UUID id"},
        {"session", [&] { CheckpointContext(scope, "session", kRun, kCheckpoint, 0, after); }, "Expected UUID id"},
        {"run", [&] { CheckpointContext(scope, kSession, kRun + " ", kCheckpoint, 0, after); }, "Expected UUID id"},
        {"checkpoint", [&] { CheckpointContext(scope, kSession, kRun, "{" + kCheckpoint + "}", 0, after); },
         "Expected UUID id"},
        {"negative retry", [&] { CheckpointContext(scope, kSession, kRun, kCheckpoint, -1, after); }, "Invalid retry_count"},
        {"retry beyond", [&] { CheckpointContext(scope, kSession, kRun, kCheckpoint, 2147483648LL, after); },
         "Invalid retry_count"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatRefusal(c.build), c.message) << c.name;
    }
    // The largest 32-bit signed value still passes, while 2147483648 in the cases above does not,
    // so the upper limit is inclusive.
    EXPECT_EQ(formatRefusal([&] { CheckpointContext(scope, kSession, kRun, kCheckpoint, 2147483647, after); }),
              "accepted");
}

TEST(CheckpointContext, RefusesBadStoredForms) {
    struct Case {
        const char* key;
        Json value;
        std::string message;
    };
    // after_sequence can fail in two ways: the number 17 has the wrong JSON type, and "-1" is text
    // but not a nonnegative integer.
    const std::vector<Case> cases{
        {"main_id", nullptr, "Expected string main_id"},
        {"retry_count", "3", "Invalid retry_count"},
        {"checkpoint_id", "x", "Expected UUID checkpoint_id"},
        {"after_sequence", 17, "Expected string after_sequence"},
        {"after_sequence", "-1", "Expected canonical nonnegative int64 text"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the fault of one case from hiding that of the next.
        Json stored = context().toJson();
        stored[c.key] = c.value;
        EXPECT_EQ(formatRefusal([&] { CheckpointContext::restore(WireJson::javascript(stored)); }), c.message) << c.key;
    }
    // An empty list is valid JSON, so this reaches the check for an object at the top level and
    // not a parse error.
    EXPECT_EQ(formatRefusal([] { CheckpointContext::restore("[]"); }), "Expected checkpoint object");
}

}  // namespace
}  // namespace tovera
