#include <gtest/gtest.h>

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
    EXPECT_THROW(ReceivingAction("[1]").toJson(), FormatException);
}

}  // namespace
}  // namespace tovera::test
