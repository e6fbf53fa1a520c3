#include "main_runtime/sales/rows_by_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/core/members.h"

namespace tovera::test {
namespace {

// Every text asked finds the rows a memberIs walk over the list accepts, in the list's order.
TEST(RowsByTextTest, FindsTheRowsMemberIsAcceptsInTheirOrder) {
    const std::vector<Json> rows{
        Json{{"id", "a"}, {"n", 1}}, Json{{"id", "A"}}, Json{{"id", 7}},      Json{{"id", nullptr}}, Json::object(),
        Json{{"other", "a"}},        Json{{"id", "a"}, {"n", 2}}, Json{{"id", ""}}, Json{{"id", Json::array({"a"})}},
        Json("a")};
    const RowsByText index(rows, "id");
    for (const std::string text : {"a", "A", "7", "", "null", "b"}) {
        std::vector<const Json*> walked;
        for (const Json& row : rows) {
            if (memberIs(row, "id", text)) walked.push_back(&row);
        }
        EXPECT_EQ(index.with(text), walked) << text;
    }
    EXPECT_EQ(index.with("a").size(), 2u);
}

}  // namespace
}  // namespace tovera::test
