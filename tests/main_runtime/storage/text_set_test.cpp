/*
 * Encodes lists of texts with textSet, parses the result as JSON and compares it with the expected
 * array.
 */
#include "main_runtime/storage/text_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {
namespace {

TEST(TextSet, ReadsBackAsTheTextsGiven) {
    struct Case {
        std::vector<std::string> texts;
        std::vector<std::string> read;
    };
    // The explicit length 5 keeps the NUL and the x after it; without it the string would stop at
    // "nul". The empty list must read back as an empty array, not null.
    const std::vector<Case> cases = {
        {{}, {}},
        {{"c0000000-0000-4000-8000-000000000001", ""}, {"c0000000-0000-4000-8000-000000000001", ""}},
        {{"a\"b", "c\\d", "tab\there", "line\nend", std::string("nul\0x", 5), "del\x7f"},
         {"a\"b", "c\\d", "tab\there", "line\nend", std::string("nul\0x", 5), "del\x7f"}},
        {{"\xd8\xa8\xd9\x86\xd8\xaf"}, {"\xd8\xa8\xd9\x86\xd8\xaf"}},
        // Not UTF-8: the byte reads as the replacement character, the other texts as they are.
        {{"bad\xff", "good"}, {"bad\xef\xbf\xbd", "good"}},
    };
    for (const Case& c : cases) {
        const std::string set = textSet(c.texts);
        // Comparing parsed values leaves the escaping style free.
        EXPECT_EQ(Json::parse(set), Json(c.read)) << set;
    }
}

}  // namespace
}  // namespace tovera
