/*
 * Pins down how path segments and query values are percent-encoded, and how parameters are joined
 * in the order given.
 */
#include "transport/url_encoding.h"

#include <gtest/gtest.h>

namespace tovera {
namespace {

TEST(UrlEncoding, EncodesEverythingButUnreservedCharacters) {
    struct Row {
        const char* value;
        const char* path;
        const char* query;
    };
    // The two encoders differ only for "..": a lone dot segment would be resolved away in a path,
    // so its dots are escaped there. In "../x" escaping the slash is enough. Other text is escaped
    // byte by byte, so one two-byte UTF-8 letter gives two escapes.
    for (const Row& row : {Row{"abc-._~09", "abc-._~09", "abc-._~09"}, Row{"a b+c", "a%20b%2Bc", "a%20b%2Bc"},
                           Row{"../x", "..%2Fx", "..%2Fx"}, Row{"?#&=", "%3F%23%26%3D", "%3F%23%26%3D"},
                           Row{"..", "%2E%2E", ".."}, Row{"\xD8\xB9", "%D8%B9", "%D8%B9"}, Row{"", "", ""}}) {
        EXPECT_EQ(encodePathComponent(row.value), row.path) << row.value;
        EXPECT_EQ(encodeQueryValue(row.value), row.query) << row.value;
    }
}

TEST(UrlEncoding, JoinsQueryParametersInOrder) {
    EXPECT_EQ(queryString({}), "");
    EXPECT_EQ(queryString({{"since", "2024-01-01T00:00:00.000Z"}, {"after", "a b&c"}}),
              "?since=2024-01-01T00%3A00%3A00.000Z&after=a%20b%26c");
}

}  // namespace
}  // namespace tovera
