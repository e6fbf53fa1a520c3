/*
 * Checks that retainedEffectIdentity gives the same JSON as the general parser, both for text in
 * the form WireJson writes and for text that departs from it.
 */
#include "main_runtime/directives/directive_evidence.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

constexpr const char* kLine = "10000000-0000-4000-8000-000000000001";
constexpr const char* kMovement = "20000000-0000-4000-8000-000000000002";

// Written as the effect ids are, or otherwise: each reads as the general reader reads it.
TEST(DirectiveEvidence, ARetainedEffectIdentityReadsAsItsText) {
    const std::string written = WireJson::javascript(Json{{"line_id", kLine}, {"movement_id", kMovement}});
    const std::string cases[] = {
        written,
        R"({"movement_id":")" + std::string(kMovement) + R"(","line_id":")" + kLine + R"("})",
        R"({"line_id":")" + std::string(kLine) + R"(","movement_id":"20000000-0000-4000-8000-00000000000A"})",
        R"({"line_id":")" + std::string(kLine) + R"(","movement_id":")" + kMovement + R"(","note":null})",
        R"({"line_id":")" + std::string(kLine) + R"(","movement_id":"20000000-0000-4000-8000-00000000000\u0041"})",
    };
    // The failing text is streamed into the message, since the loop would not otherwise show which
    // case broke.
    for (const std::string& text : cases) {
        EXPECT_EQ(WireJson::javascript(retainedEffectIdentity(text)), WireJson::javascript(Json::parse(text))) << text;
    }
    const Json identity = retainedEffectIdentity(written);
    EXPECT_EQ(identity.at("line_id"), kLine);
    EXPECT_EQ(identity.at("movement_id"), kMovement);
}

}  // namespace
}  // namespace tovera
