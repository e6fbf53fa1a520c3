/*
 * Checks the receiving records without a runtime: the total of a draft's lines, the reading of an
 * action's text, and the independence of copied row lists. The row test compares whole lists
 * before and after edits, so a change that leaks into another copy shows wherever it lands.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/receiving/receiving_records.h"
#include "protocol/core/failures.h"

namespace tovera::test {
namespace {

ReceivingLineDraft paid(const std::string& quantity, const std::string& cost) {
    ReceivingLineDraft line;
    line.paidQuantity = quantity;
    line.paidUnitCost = cost;
    return line;
}

TEST(ReceivingLinesTotal, SumsThePaidAmountsOrAnswersNoneForANumberItCannotRead) {
    struct Case {
        std::vector<ReceivingLineDraft> lines;
        std::optional<std::string> total;
    };
    // In the third case 0.333333 * 0.0003 is 0.0000999999, which rounds to 0.0001 and brings 2.5
    // to 2.5001. One unreadable line voids the whole total; 0.00001 counts as unreadable because
    // it has five decimals.
    const std::vector<Case> cases{
        {{}, "0.0000"},
        {{paid("2", "1.25")}, "2.5000"},
        {{paid("2", "1.25"), paid("0.333333", "0.0003")}, "2.5001"},
        {{paid("two", "1.25")}, std::nullopt},
        {{paid("2", "1.25"), paid("1", "0.00001")}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(receivingLinesTotal(c.lines), c.total);
}

TEST(ReceivingActionRecord, ReadsItsIdAndRefusesATextThatIsNoObject) {
    EXPECT_EQ(ReceivingAction(R"({"id":"a","schema_version":"6"})").id(), "a");
    // The text is valid JSON, but an array, so it is refused for its kind and not for its syntax.
    EXPECT_THROW(ReceivingAction("[1]").toJson(), FormatException);
}

std::vector<Json> numbered(std::size_t count) {
    std::vector<Json> rows;
    for (std::size_t n = 0; n < count; ++n) rows.push_back(Json{{"n", n}});
    return rows;
}

// A row changed in one copy stays as it was in the copies made before, wherever it lies in the list.
TEST(ReceivingRows, AnEditedCopyLeavesTheOthersAsTheyWere) {
    struct Case {
        std::string what;
        ReceivingRows rows;
        std::vector<std::size_t> edited;
    };
    const std::size_t many = 1000;
    const std::vector<Case> cases{
        {"one row", ReceivingRows(numbered(1)), {0}},
        {"first and last of a long list", ReceivingRows(numbered(many)), {0, many - 1}},
        {"twice in one part and once in another", ReceivingRows(numbered(many)), {3, 4, 700}},
        {"borrowed rows", ReceivingRows(std::make_shared<const std::vector<Json>>(numbered(many))), {0, 500}},
    };
    for (const Case& c : cases) {
        const std::vector<Json> before = c.rows.toVector();
        ReceivingRows changed = c.rows;
        for (std::size_t index : c.edited) changed.edit(index)["changed"] = true;
        // This is a copy of an already edited copy. Its edit hits a row that changed has just
        // altered, which must be separated once more or the new mark would show up in changed.
        ReceivingRows later = changed;
        later.edit(c.edited.front())["later"] = true;

        EXPECT_EQ(c.rows.toVector(), before) << c.what;
        std::vector<Json> expected = before;
        // The second mark is added to expected only after changed has been compared, since it
        // belongs to later alone.
        for (std::size_t index : c.edited) expected[index]["changed"] = true;
        EXPECT_EQ(changed.toVector(), expected) << c.what;
        expected[c.edited.front()]["later"] = true;
        EXPECT_EQ(later.toVector(), expected) << c.what;
        EXPECT_EQ(later.size(), before.size()) << c.what;
    }
    const ReceivingRows none;
    EXPECT_TRUE(none.empty());
    // A default list must still give equal iterators, so that a loop over it ends at once.
    EXPECT_TRUE(none.begin() == none.end());
}

}  // namespace
}  // namespace tovera::test
