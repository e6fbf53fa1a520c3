/*
 * Checks the reading of ledger pages, the chart of accounts, journal entries and accounting
 * periods, along with the small text and date rules on those records. The tests are mostly tables
 * of JSON literals with the expected members beside them, and they share no state. A ledger page
 * can be decoded in two ways, straight from text or through a parsed document, and one test holds
 * both to the same outcome, failures included. Optional values are told apart from empty ones
 * throughout, and a list of the wrong type is expected to throw TypeError.
 */
#include <gtest/gtest.h>

#include "protocol/accounting/ledger.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

TEST(LedgerPage, DefaultsOfTotalsPagingAndTheAccount) {
    // Two levels of default meet here. When totals is missing or is no object, both sums read "0";
    // when it is an object that lacks a sum, that sum reads as empty text. A pageSize given as the
    // text "100" is ignored in favour of 50, while a page of 2.7 is cut to 2.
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
        // Only the third case has a debit of "9.0000", and its totals hold no credit, so an empty
        // credit is expected there. In the other cases both sums take the same default.
        EXPECT_EQ(page.credit, page.debit == "9.0000" ? "" : c.debit) << c.answer;
        EXPECT_EQ(page.page, c.page) << c.answer;
        EXPECT_EQ(page.pageSize, c.pageSize) << c.answer;
        // Sub-accounts are left out only on a literal false; null, 0 and a missing member all
        // leave the flag on.
        EXPECT_EQ(page.includeSubAccounts, c.includeSubAccounts) << c.answer;
        EXPECT_TRUE(page.lines.empty()) << c.answer;
    }
}

TEST(LedgerPage, ReadsLinesSkippingNonObjectsAndRefusesAListOfAnotherType) {
    const LedgerPage page = LedgerPage::fromJson(parseJsonText(R"({
        "account": {"code": "1100", "name": "Cash", "nameAr": "النقدية"}, "total": 3,
        "lines": [{"entryId": "e1", "number": "JE-1", "debit": "5.0000", "contact": {"name": "Delta"},
                   "accountCode": "1100"}, 4, {"entryId": "e2", "contact": "Delta"}]})"));
    // The 4 between the two lines is dropped, so "e2" sits at index 1.
    ASSERT_EQ(page.lines.size(), 2u);
    EXPECT_EQ(page.lines[0].contactName, "Delta");
    EXPECT_EQ(page.lines[0].credit, "");
    // A contact given as plain text is not taken for a name; the name is read only from an object.
    EXPECT_FALSE(page.lines[1].contactName);
    EXPECT_EQ(page.accountLabel(false), "1100 Cash");
    EXPECT_EQ(page.accountLabel(true), "1100 النقدية");
    // With an empty Arabic name the label falls back to the other name, even when Arabic is asked
    // for.
    EXPECT_EQ(accountLabel("1200", "Bank", std::string(), true), "1200 Bank");
    EXPECT_TRUE(LedgerPage::fromJson(parseJsonText(R"({"lines": null})")).lines.empty());
    // Null is accepted as no lines, but an object, a text or a number is refused, so a malformed
    // answer cannot pass for an empty page.
    for (const char* answer : {R"({"lines": {}})", R"({"lines": "x"})", R"({"lines": 1})"}) {
        EXPECT_THROW(LedgerPage::fromJson(parseJsonText(answer)), TypeError) << answer;
    }
}

// Every member of the page, or the failure of its decode, as one text.
std::string decoded(LedgerPage (*decode)(std::string_view), std::string_view text) {
    // Failures are turned into text too, so that two decoders can be compared with a single string
    // comparison whether they succeed or throw.
    try {
        const LedgerPage page = decode(text);
        // The brackets keep an empty text, shown as "<>", apart from a missing value, shown as
        // "-".
        const auto optional = [](const std::optional<std::string>& value) { return value ? "<" + *value + ">" : "-"; };
        std::string out = page.code + "|" + page.name + "|" + optional(page.nameAr) + "|" +
                          (page.includeSubAccounts ? "sub" : "alone") + "|" + page.from + "|" + page.to + "|" +
                          page.opening + "|" + page.closing + "|" + page.debit + "|" + page.credit + "|" +
                          std::to_string(page.total) + "|" + std::to_string(page.page) + "|" +
                          std::to_string(page.pageSize);
        // Each line starts with a newline, so a differing number of lines shows in the result even
        // when their members are all empty.
        for (const LedgerLine& line : page.lines) {
            out += "\n" + line.entryId + "|" + line.number + "|" + line.entryDate + "|" + line.sourceType + "|" +
                   optional(line.narration) + "|" + optional(line.memo) + "|" + optional(line.contactName) + "|" +
                   line.debit + "|" + line.credit + "|" + line.balance;
        }
        return out;
    } catch (const FormatException& failure) {
        // The prefix and the message both enter the comparison: two decoders that throw different
        // types, or the same type with different words, count as different.
        return std::string("FormatException: ") + failure.what();
    } catch (const TypeError& failure) {
        return std::string("TypeError: ") + failure.what();
    }
}

// This is the reference route: build the whole document first, then read the page from it. It has
// the signature of LedgerPage::fromText so that either one can be handed to decoded as a pointer.
LedgerPage throughTheDocument(std::string_view text) { return LedgerPage::fromJson(parseJsonText(text)); }

TEST(LedgerPage, ReadFromTextAsFromItsDocument) {
    // A memo of lists nested to the whole page's depth.
    const auto nestedTo = [](int depth) {
        // The page object, the lines array and the line object already use three levels, so the
        // memo gets depth - 3 lists. For a depth of 10 that is seven opening and seven closing
        // brackets.
        const auto lists = static_cast<std::size_t>(depth - 3);
        return R"({"lines": [{"memo": )" + std::string(lists, '[') + std::string(lists, ']') + "}]}";
    };
    // No expected results are listed, because the document route supplies them. In the groups
    // below, repeated keys check that a later value fully replaces an earlier one, even when the
    // earlier one was a filled list or object. Among the malformed texts, the one with \x01 is
    // joined from three literals, since a raw literal would keep the escape as plain characters
    // instead of a control byte. The last two entries sit exactly at the depth limit and one level
    // beyond it.
    const std::string answers[] = {
        R"({"account": {"code": "1100", "name": "Cash", "nameAr": "النقدية", "includeSubAccounts": false},
            "from": "2026-03-01", "to": "2026-03-31", "opening": "0.0000", "closing": "250.0000",
            "totals": {"debit": "250.0000", "credit": "0.0000"}, "total": 1, "page": 1, "pageSize": 50,
            "lines": [{"entryId": "e0", "number": "JE-0", "entryDate": "2026-03-15", "referenceDate": "2026-03-15",
                       "sourceType": "SALE", "narration": "Card sales", "memo": null, "contact": {"name": "دلتا"},
                       "debit": "250.0000", "credit": "0.0000", "balance": "250.0000"}]})",
        R"({})", R"([])", R"([{"lines": 5}])", R"("x")", R"(5)", R"(null)", R"({"lines": null})", R"({"lines": []})",
        // Wrong types, nested and out of place members.
        R"({"account": "1100", "totals": [], "from": 5, "to": null, "opening": true, "closing": {"a": "b"}})",
        R"({"totals": {"debit": 9, "other": {"debit": "1"}}, "account": {"code": 11, "nameAr": 5, "x": {"code": "7"}}})",
        R"({"account": {"includeSubAccounts": 0}, "code": "1100", "debit": "5", "entryId": "e1"})",
        R"({"account": {"includeSubAccounts": null}, "lines": [{}, 4, "x", [{"entryId": "e"}], null, {"entryId": "e2"}]})",
        R"({"lines": [{"entryId": {"entryId": "e"}, "contact": "Delta", "narration": 5, "memo": ["m"],
                       "lines": 7, "balance": [], "debit": 1.5}]})",
        R"({"lines": [{"contact": {"name": 5, "contact": {"name": "x"}}}, {"contact": {"nick": "x"}}]})",
        R"({"lines": {}})", R"({"lines": "x"})", R"({"lines": 1})", R"({"lines": true})", R"({"lines": [], "x": {"lines": 1}})",
        // A key given twice counts with its last value.
        R"({"lines": [{"entryId": "e1"}], "lines": null})", R"({"lines": 5, "lines": [{"entryId": "e1"}]})",
        R"({"lines": [{"entryId": "e1"}], "lines": "x"})", R"({"lines": [{"entryId": "e1"}], "lines": [{"number": "2"}]})",
        R"({"account": {"code": "1", "includeSubAccounts": false}, "account": {"name": "Cash"}})",
        R"({"account": {"code": "1"}, "account": 5, "totals": {"debit": "1"}, "totals": null})",
        R"({"totals": "9", "totals": {"credit": "2"}, "total": 5, "total": "5", "page": 3, "page": null})",
        R"({"lines": [{"contact": {"name": "a"}, "contact": "b", "narration": "n", "narration": 1,
                       "memo": "m", "memo": null, "debit": "1", "debit": {}}]})",
        R"({"lines": [{"contact": {"name": "a", "name": null}}, {"contact": {"name": "a", "name": "b"}}]})",
        // Numbers: cut toward zero, held to 64 bits; texts kept exactly as written.
        R"({"total": 18446744073709551616, "page": -9223372036854775809, "pageSize": 2.9})",
        R"({"total": 18446744073709551615, "page": -2.9, "pageSize": 1e3, "opening": "00012345678901234567890.123456789"})",
        R"({"total": "12", "page": "2", "pageSize": true, "lines": [{"debit": "-0.00", "credit": " 5 ", "balance": "1e400"}]})",
        R"({"total": 1e400})", R"({"lines": [{"debit": -1e999}]})",
        // Lone surrogates come back as their three bytes, in texts and keys.
        R"({"lines": [{"entryId": "\ud800x", "number": "\udfff", "memo": "\ud83d\ude00"}], "from": "\uFDD0\ud800"})",
        R"({"account": {"\udc00": "1", "code": "\uDBFF"}})",
        // Malformed texts fail where the document's parse fails.
        R"({"lines": [{"entryId": "e1"}, ]})", R"({"lines": [{"entryId": "\ud800"}, x]})", R"({"total": 1} {})", "",
        "\xEF\xBB\xBF{}", R"({"lines": [{"entryId": "\xC3"}]})", R"({"lines": [{"entryId": "a)" "\x01" R"("}]})",
        nestedTo(kMaxJsonDepth), nestedTo(kMaxJsonDepth + 1),
    };
    for (const std::string& answer : answers) {
        // The answer is printed on failure because the loop would otherwise not show which text
        // made the two routes part.
        EXPECT_EQ(decoded(&LedgerPage::fromText, answer), decoded(&throughTheDocument, answer)) << answer;
    }
}

TEST(AccountNode, SidesZeroAndTheSignFlip) {
    // The sign is flipped on the text itself, without any arithmetic, so the decimals survive:
    // "-0.00" becomes "0.00" and "-000" becomes "000". A plain "0" gains no minus, spaces around "
    // 7 " are trimmed, and text that is no number is not rejected, so "abc" becomes "-abc" and an
    // empty text becomes "-".
    const struct {
        const char* text;
        const char* negated;
    } flips[] = {{"12.50", "-12.50"}, {"-12.50", "12.50"}, {"-0.00", "0.00"}, {"0", "0"},
                 {"  7 ", "-7"},      {"-000", "000"},     {"abc", "-abc"}, {"", "-"}};
    for (const auto& c : flips) {
        EXPECT_EQ(negate(c.text), c.negated) << c.text;
    }
    const struct {
        const char* json;
        // Only the exact text "CREDIT" selects the credit side; lower case and a missing member
        // both give "DEBIT".
        const char* side;
        // The balance is kept as it came, spaces included. A number such as 12 is not text, so "0"
        // is used in its place.
        const char* balance;
        // A credit account shows its balance with the sign flipped, so "-300.0000" reads as
        // "300.0000", while a debit account shows the same text unchanged. The empty credit
        // balance goes through negate as well and gives "-".
        const char* sideBalance;
        // Zero is recognised despite a sign, decimals and surrounding spaces, as in " -0.00 ", but
        // an empty text does not count as zero.
        bool zero;
    } nodes[] = {{R"({"normalSide": "CREDIT", "balance": "-300.0000"})", "CREDIT", "-300.0000", "300.0000", false},
                 {R"({"normalSide": "DEBIT", "balance": "-300.0000"})", "DEBIT", "-300.0000", "-300.0000", false},
                 {R"({"normalSide": "credit", "balance": " -0.00 "})", "DEBIT", " -0.00 ", " -0.00 ", true},
                 {R"({"balance": 12})", "DEBIT", "0", "0", true},
                 {R"({"normalSide": "CREDIT", "balance": ""})", "CREDIT", "", "-", false}};
    for (const auto& c : nodes) {
        const AccountNode node = AccountNode::fromJson(parseJsonText(c.json));
        EXPECT_EQ(node.normalSide, c.side) << c.json;
        EXPECT_EQ(node.balance, c.balance) << c.json;
        EXPECT_EQ(node.sideBalance(), c.sideBalance) << c.json;
        EXPECT_EQ(node.zero(), c.zero) << c.json;
    }
}

TEST(AccountNode, ReadsTheChartDepthFirstAndRefusesAListOfAnotherType) {
    const std::vector<AccountNode> roots = AccountNode::listFromJson(parseJsonText(R"({"items": [
        {"id": "r", "code": "1", "name": "Assets", "nameAr": "", "level": 1.9, "reserved": true,
         "allowTax": true, "children": [
            {"id": "a", "code": "11", "name": "Cash", "nameAr": "النقدية", "branchId": "b1", "children": [
                {"id": "a1", "code": "1101", "archived": true, "allowManual": "true"}]},
            "skipped",
            {"id": "b", "code": "12", "children": null, "allowManual": true}]},
        7]})"));
    // The trailing 7 is no object and is skipped, as is the text among the children.
    ASSERT_EQ(roots.size(), 1u);
    std::string order;
    // Each node comes before its children, and a child's whole subtree comes before the next
    // sibling: "a1" is visited ahead of "b".
    for (const AccountNode* node : roots[0].all()) order += node->id + " ";
    EXPECT_EQ(order, "r a a1 b ");
    const AccountNode& root = roots[0];
    EXPECT_EQ(root.level, 1);
    EXPECT_TRUE(root.reserved);
    // The root's nameAr is present but empty, which has the same effect on the label as having
    // none.
    EXPECT_EQ(root.label(true), "1 Assets");
    const AccountNode& cash = root.children[0];
    EXPECT_EQ(cash.label(true), "11 النقدية");
    EXPECT_EQ(cash.label(false), "11 Cash");
    EXPECT_EQ(cash.branchId, "b1");
    EXPECT_TRUE(cash.children[0].archived);
    // The text "true" does not switch the flag on; a real boolean is needed, as on the child "b"
    // checked below.
    EXPECT_FALSE(cash.children[0].allowManual);
    // Index 1 is "b", because the skipped text takes no place, and its null children are read as
    // none.
    EXPECT_TRUE(root.children[1].allowManual);
    EXPECT_TRUE(AccountNode::listFromJson(parseJsonText(R"({})")).empty());
    // The second answer is wrong one level down, which shows that the list check also applies to
    // children and that a bad subtree fails the whole chart.
    for (const char* answer : {R"({"items": {}})", R"({"items": [{"children": "x"}]})", R"({"items": 3})"}) {
        EXPECT_THROW(AccountNode::listFromJson(parseJsonText(answer)), TypeError) << answer;
    }
}

TEST(JournalEntry, ReadsEntriesLinesAndPostingAnswers) {
    const JournalEntry entry = JournalEntry::fromJson(parseJsonText(R"({
        "id": "e1", "sourceId": 5, "reversedBy": "e2", "number": "JE-7", "entryDate": "2026-03-01",
        "sourceType": "MANUAL", "status": "POSTED", "periodMonth": "2026-03", "lines": [
            {"lineNo": 2.8, "accountId": "a", "accountCode": "1100", "accountName": "Cash",
             "branch": {"name": "Downtown"}, "debit": "10.0000", "credit": null, "contact": {"name": "x"}},
            {"lineNo": "3", "branch": "Downtown", "credit": "10.0000"}, true]})"));
    EXPECT_TRUE(entry.manual());
    // An id that arrives as a number is treated as not given rather than turned into text.
    EXPECT_FALSE(entry.sourceId);
    EXPECT_EQ(entry.reversedBy, "e2");
    // The bare true at the end of lines is dropped instead of becoming an empty line.
    ASSERT_EQ(entry.lines.size(), 2u);
    EXPECT_EQ(entry.lines[0].lineNo, 2);
    EXPECT_EQ(entry.lines[0].branchName, "Downtown");
    EXPECT_EQ(entry.lines[0].debit, "10.0000");
    // A null credit stays unset on an entry line, so a missing side can be told from a zero
    // amount.
    EXPECT_FALSE(entry.lines[0].credit);
    // A lineNo of 2.8 is cut to 2, but the text "3" is no number and falls back to 0.
    EXPECT_EQ(entry.lines[1].lineNo, 0);
    EXPECT_FALSE(entry.lines[1].branchName);
    // The source type is matched with its case, so "manual" is not a manual entry.
    EXPECT_FALSE(JournalEntry::fromJson(parseJsonText(R"({"sourceType": "manual"})")).manual());
    EXPECT_THROW(JournalEntry::fromJson(parseJsonText(R"({"lines": "x"})")), TypeError);

    const JournalPage page = JournalPage::fromJson(parseJsonText(R"({"total": 41.5, "items": [
        {"id": "e1", "totalDebit": "5.0000", "sourceRef": "S-1"}, {"totalDebit": 5}, null]})"));
    EXPECT_EQ(page.total, 41);
    ASSERT_EQ(page.items.size(), 2u);
    EXPECT_EQ(page.items[0].totalDebit, "5.0000");
    EXPECT_EQ(page.items[0].sourceRef, "S-1");
    // A numeric totalDebit gives the default "0", unlike the optional debit and credit on an
    // entry's lines.
    EXPECT_EQ(page.items[1].totalDebit, "0");
    EXPECT_THROW(JournalPage::fromJson(parseJsonText(R"({"items": {"id": "e1"}})")), TypeError);
    EXPECT_EQ(PostedEntry::fromJson(parseJsonText(R"({"entryId": "e9", "number": "JE-9"})")).entryId, "e9");
    // There is nothing to compare for this record and the next; an exception from either call
    // would fail the test.
    SavedAccount::fromJson(parseJsonText(R"({"id": 1})"));
    YearClosed::fromJson(parseJsonText(R"({"profit": 12.5})"));
}

TEST(AccountingPeriods, JournalAndSettingsMonths) {
    const std::vector<AccountingPeriod> periods = AccountingPeriod::listFromJson(
        parseJsonText(R"({"items": [{"month": "2026-01", "status": "LOCKED"}, "x", {"status": "locked"}]})"));
    // Non-objects are skipped in this list, whereas PeriodRow::listFromJson below refuses them.
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_TRUE(periods[0].locked());
    EXPECT_FALSE(periods[1].locked());

    // Month and status take the text form of whatever is there, so 7 becomes "7" and false becomes
    // "false". Only null or a missing member gives the defaults, an empty month and "OPEN".
    const struct {
        const char* json;
        const char* month;
        const char* status;
    } rows[] = {{R"({})", "", "OPEN"},
                {R"({"month": null, "status": null})", "", "OPEN"},
                {R"({"month": 7, "status": "LOCKED"})", "7", "LOCKED"},
                {R"({"month": "2024-02", "status": 3, "lockedAt": "2024-03-02T10:00:00Z"})", "2024-02", "3"},
                {R"({"month": "2025-12", "status": false})", "2025-12", "false"}};
    for (const auto& c : rows) {
        const PeriodRow row = PeriodRow::fromJson(parseJsonText(c.json));
        EXPECT_EQ(row.month, c.month) << c.json;
        EXPECT_EQ(row.status, c.status) << c.json;
    }
    // Leap years are respected, a day after the month is ignored, and a month out of range carries
    // into the neighbouring year: "2026-00" is read as December 2025 and "2026-13" as January
    // 2027.
    const struct {
        const char* month;
        const char* lastDay;
    } days[] = {{"2024-02", "2024-02-29"}, {"2023-02", "2023-02-28"}, {"2025-12", "2025-12-31"},
                {"2026-04-15", "2026-04-30"}, {"2026-00", "2025-12-31"}, {"2026-13", "2027-01-31"}};
    for (const auto& c : days) {
        EXPECT_EQ(PeriodRow{c.month}.lastDay(), c.lastDay) << c.month;
    }
    // The failures fall into two kinds: a month that is too short, like "7" or "2024-2", gives
    // ArgumentError, while one of full length with a letter among its digits gives
    // FormatException.
    EXPECT_THROW(PeriodRow{"7"}.lastDay(), ArgumentError);
    EXPECT_THROW(PeriodRow{"2024-2"}.lastDay(), ArgumentError);
    EXPECT_THROW(PeriodRow{"20x4-02"}.lastDay(), FormatException);
    EXPECT_THROW(PeriodRow{"2024-0x"}.lastDay(), FormatException);

    EXPECT_EQ(PeriodRow::listFromJson(parseJsonText(R"({"items": [{"month": "2026-01"}]})")).size(), 1u);
    EXPECT_TRUE(PeriodRow::listFromJson(parseJsonText(R"({"items": null})")).empty());
    // One element that is no object makes the whole list fail, even though the row before it is
    // good.
    for (const char* answer : {R"({"items": [{"month": "2026-01"}, "x"]})", R"({"items": {}})"}) {
        EXPECT_THROW(PeriodRow::listFromJson(parseJsonText(answer)), TypeError) << answer;
    }
}

}  // namespace
}  // namespace tovera
