/*
 * Covers the report of a failed command and the check of the answer to it. The request validates
 * its fields on construction and takes the terminal id only when the body is written. The result
 * is built from an answer together with the request it belongs to; it must name the same command,
 * the state FAILED and the same retry count, and is then kept as sent.
 */
#include "protocol/sync/command_failure.h"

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

const std::string kCommand = "7b8c9dae-bfc0-41d2-b3e4-6f7a8b9cadbe";
// Lower-case hex is required: the same length in 'E' is refused below.
const std::string kHash(64, 'e');

// The defaults form a valid request, so a test names only the arguments up to the one it wants to
// break.
MainCommandFailureRequest request(std::string code = "LOT_MISSING", std::string message = "The lot is gone",
                                  std::int64_t payloadVersion = 2, std::int64_t retryCount = 4) {
    return MainCommandFailureRequest(kCommand, kHash, std::move(code), std::move(message), payloadVersion, retryCount);
}

TEST(MainCommandFailureRequest, WritesTheSameBodyEveryTime) {
    const std::string body = WireJson::javascript(request().toJson(kTerminal));
    EXPECT_EQ(body, "{\"terminal_id\":\"" + kTerminal + "\",\"payload_version\":2,\"payload_hash\":\"" + kHash +
                        "\",\"retry_count\":4,\"code\":\"LOT_MISSING\",\"message\":\"The lot is gone\"}");
    // A second request with equal fields must give identical text, key order included.
    EXPECT_EQ(WireJson::javascript(request().toJson(kTerminal)), body);
    // The request itself is valid here; the refusal comes from the terminal id handed to toJson.
    EXPECT_EQ(formatRefusal([] { request().toJson("terminal"); }), "Expected UUID id");
}

TEST(MainCommandFailureRequest, BoundsItsCodeMessageAndNumbers) {
    const std::string blanks = "\t \xE2\x80\x83\xEF\xBB\xBF";  // tab, space, em space, U+FEFF
    struct Case {
        const char* name;
        std::function<void()> build;
        std::string message;
    };
    // Limits are inclusive: 64 units of code and 2000 of message pass, one more fails. Length is
    // taken before blanks are trimmed, so two spaces and 1999 letters make 2001 and fail. The
    // upper version case, 2147483648, is one more than a signed 32-bit integer holds. A negative
    // retry count is reported first, even when code and version are bad as well.
    const std::vector<Case> cases{
        {"code of 64", [] { request(std::string(64, 'C')); }, "accepted"},
        {"code of 65", [] { request(std::string(65, 'C')); }, "Invalid bounded command failure"},
        // 32 characters outside the BMP are 64 UTF-16 code units.
        {"code of 64 units in 32 characters", [] {
             std::string code;
             // One such character takes four UTF-8 bytes, so the code is 128 bytes long and still
             // accepted; a limit counted in bytes would refuse it.
             for (int i = 0; i < 32; ++i) code += "\xF0\x9F\x92\x8A";
             request(code);
         }, "accepted"},
        {"code of blanks", [&] { request(blanks); }, "Invalid bounded command failure"},
        {"empty code", [] { request(""); }, "Invalid bounded command failure"},
        {"message of 2000", [] { request("C", std::string(2000, 'm')); }, "accepted"},
        {"message of 2001", [] { request("C", std::string(2001, 'm')); }, "Invalid bounded command failure"},
        {"message long only by leading blanks", [] { request("C", "  " + std::string(1999, 'm')); },
         "Invalid bounded command failure"},
        {"message of blanks", [&] { request("C", blanks); }, "Invalid bounded command failure"},
        {"payload version 0", [] { request("C", "m", 0); }, "Invalid bounded command failure"},
        {"payload version beyond", [] { request("C", "m", 2147483648LL); }, "Invalid bounded command failure"},
        {"retry count -1", [] { request("C", "m", 1, -1); }, "Invalid Full Sync attempt"},
        {"retry count checked before bounds", [] { request("", "m", 0, -1); }, "Invalid Full Sync attempt"},
        {"bad id", [] { MainCommandFailureRequest("command", kHash, "C", "m", 1, 0); }, "Expected UUID id"},
        {"bad hash", [] { MainCommandFailureRequest(kCommand, std::string(64, 'E'), "C", "m", 1, 0); },
         "Invalid supplied SHA-256"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatRefusal(c.build), c.message) << c.name;
    }
}

std::string upper(std::string text) {
    for (char& c : text) {
        // std::toupper is undefined for negative values, which a plain char can hold, hence the
        // cast to unsigned char.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

Json answer() {
    // The id comes back in upper case while the request has it in lower case, so the identity
    // check must ignore case. The extra score, a fraction, must not cause a refusal either.
    return Json{{"id", upper(kCommand)}, {"state", "FAILED"}, {"retry_count", 4}, {"score", 1.5}};
}

TEST(MainCommandFailureResult, KeepsTheAnswerAsSent) {
    const MainCommandFailureResult result(answer(), request());
    EXPECT_EQ(result.retryCount(), 4);
    // Neither the case of the id nor the unknown member may be changed, in the object or in the
    // stored text.
    EXPECT_EQ(result.toJson(), answer());
    EXPECT_EQ(result.storedText(), answer().dump());
}

TEST(MainCommandFailureResult, RefusesAnAnswerForAnotherCommandStateOrAttempt) {
    struct Case {
        const char* key;
        Json value;
        std::string message;
    };
    // The retry count must equal the 4 that was reported: 3 is refused with the same message as 5.
    // As the text "4" it fails earlier, as not being a valid attempt number.
    const std::vector<Case> cases{
        {"id", "command", "Expected UUID id"},
        {"id", "8c9daebf-c0d1-42e3-84f5-7a8b9cadbecf", "Command failure identity/state differs"},
        {"state", "APPLIED", "Command failure identity/state differs"},
        {"state", nullptr, "Command failure identity/state differs"},
        {"retry_count", "4", "Invalid Full Sync attempt"},
        {"retry_count", 5, "Failure report cannot advance attempt"},
        {"retry_count", 3, "Failure report cannot advance attempt"},
    };
    for (const Case& c : cases) {
        Json object = answer();
        object[c.key] = c.value;
        EXPECT_EQ(formatRefusal([&] { MainCommandFailureResult(object, request()); }), c.message)
            << c.key << " = " << c.value.dump();
    }
}

}  // namespace
}  // namespace tovera
