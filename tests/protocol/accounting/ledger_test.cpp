#include <gtest/gtest.h>

#include "protocol/accounting/ledger.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

TEST(LedgerPage, DefaultsOfTotalsPagingAndTheAccount) {
    const struct {
        const char* answer;
        const char* debit;
        std::int64_t page;
        std::int64_t pageSize;
        bool includeSubAccounts;
    } cases[] = {{R"({})", "0", 1, 50, true},
                 {R"({"totals": {}, "account": {"includeSubAccounts": null}})", "", 1, 50, true},
                 {R"({"totals": {"debit": "9.0000"}, "page": 2.7, "pageSize": "100",
                      "account": {"includeSubAccounts": false}})", "9.0000", 2, 50, false},
                 {R"({"totals": "9", "account": {"includeSubAccounts": 0}})", "0", 1, 50, true}};
    for (const auto& c : cases) {
        const LedgerPage page = LedgerPage::fromJson(parseJsonText(c.answer));
        EXPECT_EQ(page.debit, c.debit) << c.answer;
        EXPECT_EQ(page.credit, page.debit == "9.0000" ? "" : c.debit) << c.answer;
        EXPECT_EQ(page.page, c.page) << c.answer;
        EXPECT_EQ(page.pageSize, c.pageSize) << c.answer;
        EXPECT_EQ(page.includeSubAccounts, c.includeSubAccounts) << c.answer;
        EXPECT_TRUE(page.lines.empty()) << c.answer;
    }
}

TEST(LedgerPage, ReadsLinesSkippingNonObjectsAndRefusesAListOfAnotherType) {
    const LedgerPage page = LedgerPage::fromJson(parseJsonText(R"({
        "account": {"code": "1100", "name": "Cash", "nameAr": "النقدية"}, "total": 3,
        "lines": [{"entryId": "e1", "number": "JE-1", "debit": "5.0000", "contact": {"name": "Delta"},
                   "accountCode": "1100"}, 4, {"entryId": "e2", "contact": "Delta"}]})"));
    ASSERT_EQ(page.lines.size(), 2u);
    EXPECT_EQ(page.lines[0].contactName, "Delta");
    EXPECT_EQ(page.lines[0].credit, "");
    EXPECT_FALSE(page.lines[1].contactName);
    EXPECT_EQ(page.accountLabel(false), "1100 Cash");
    EXPECT_EQ(page.accountLabel(true), "1100 النقدية");
    EXPECT_EQ(accountLabel("1200", "Bank", std::string(), true), "1200 Bank");
    EXPECT_TRUE(LedgerPage::fromJson(parseJsonText(R"({"lines": null})")).lines.empty());
    for (const char* answer : {R"({"lines": {}})", R"({"lines": "x"})", R"({"lines": 1})"}) {
        EXPECT_THROW(LedgerPage::fromJson(parseJsonText(answer)), TypeError) << answer;
    }
}

}  // namespace
}  // namespace tovera
