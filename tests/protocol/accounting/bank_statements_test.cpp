/*
 * Feeds small JSON answers to the bank statement types and checks what fromJson makes of them.
 * Decoding is lenient: a member that is missing or of the wrong type becomes a default or an
 * absent optional, and nothing here expects a throw. Several types lift a value out of a nested
 * object into a flat field, so the tests pair a full answer with one whose nested part is
 * malformed. ColumnMap is also written back, and its text and round trip are compared.
 */
#include <gtest/gtest.h>

#include "protocol/accounting/bank_statements.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

TEST(Statement, FinishedDayStatusAndLines) {
    const struct {
        const char* json;
        // A textual finishedOn wins; otherwise the day is the first ten characters of finishedAt,
        // so "2024-05-31T18:02:11Z" gives "2024-05-31". A shorter text such as "2024-05" is kept
        // whole, and a number counts as missing.
        std::optional<std::string> finishedOn;
    } cases[] = {{R"({"finishedAt": "2024-05-31T18:02:11Z"})", "2024-05-31"},
                 {R"({"finishedOn": "2024-06-01", "finishedAt": "2024-05-31T18:02:11Z"})", "2024-06-01"},
                 {R"({"finishedOn": 5, "finishedAt": "2024-05-31T18:02:11Z"})", "2024-05-31"},
                 {R"({"finishedAt": "2024-05"})", "2024-05"},
                 {R"({"finishedAt": 20240531})", std::nullopt},
                 {R"({})", std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(Statement::fromJson(parseJsonText(c.json)).finishedOn, c.finishedOn) << c.json;
    }
    const Statement statement = Statement::fromJson(parseJsonText(R"({"id": "s1", "status": "IN_PROGRESS",
        "moneyAccount": {"id": "m1", "name": "Nile Bank", "nameAr": "بنك النيل"}, "lineCount": 12.9,
        "balanced": "true", "previous": {"endsOn": "2024-04-30", "closingBalance": "1.0000"},
        "warning": {"gapFrom": "2024-05-01", "gapTo": "2024-05-02"}})"));
    EXPECT_TRUE(statement.inProgress());
    EXPECT_FALSE(statement.draft() || statement.finished());
    EXPECT_EQ(statement.accountNameAr, "بنك النيل");
    // Fractions are cut, not rounded: 12.9 gives 12.
    EXPECT_EQ(statement.lineCount, 12);
    // The answer holds the text "true", which is not a JSON boolean and so reads as false.
    EXPECT_FALSE(statement.balanced);
    EXPECT_EQ(statement.previousEndsOn, "2024-04-30");
    EXPECT_EQ(statement.gapTo, "2024-05-02");
    // When previous is a bare string instead of an object there is no end date to lift out of it.
    EXPECT_FALSE(Statement::fromJson(parseJsonText(R"({"previous": "2024-04-30"})")).previousEndsOn);

    // Only a negative amount is money out. Zero and an empty amount both count as money in.
    for (const auto& [amount, in] : {std::pair{"0.00", true}, {"15.50", true}, {"-15.50", false}, {"", true}}) {
        EXPECT_EQ(StatementLine::fromJson(Json{{"amount", amount}}).moneyIn(), in) << amount;
    }

    const ImportResult result = ImportResult::fromJson(parseJsonText(R"({"fileRows": 10, "inserted": 7,
        "duplicates": 2, "badRowCount": 1,
        "badRows": [{"rowNo": 4, "reason": "No date", "raw": [12, "x", null, true]}]})"));
    // Cells of a rejected row are kept as text whatever their JSON type, so null becomes the word
    // "null" and the row keeps its four columns.
    EXPECT_EQ(result.badRows.at(0).raw, (std::vector<std::string>{"12", "x", "null", "true"}));
    // The answer has no statement member, which gives a default Statement and not a failure.
    EXPECT_EQ(result.statement.id, "");
    EXPECT_FALSE(result.statement.finishedOn);
}

TEST(ColumnMap, ReadsWithDefaultsAndWritesWhatItReads) {
    const struct {
        const char* json;
        // One header row is assumed when the number is missing or is text. An explicit 0 is kept,
        // so a file without headings can be described, and 2.7 is cut to 2.
        std::int64_t headerRows;
    } cases[] = {{R"({})", 1}, {R"({"headerRows": "2"})", 1}, {R"({"headerRows": 2.7})", 2},
                 {R"({"headerRows": 0})", 0}};
    for (const auto& c : cases) {
        const ColumnMap map = ColumnMap::fromJson(parseJsonText(c.json));
        EXPECT_EQ(map.headerRows, c.headerRows) << c.json;
        EXPECT_EQ(map.dateCol + map.descriptionCol, "") << c.json;
        // Columns that may be missing stay absent instead of becoming empty text, which toJson
        // later writes as null.
        EXPECT_FALSE(map.valueDateCol || map.referenceCol || map.debitCol || map.creditCol || map.amountCol ||
                     map.balanceCol)
            << c.json;
        EXPECT_EQ(map.dateFormat, "DD/MM/YYYY") << c.json;
        EXPECT_EQ(map.decimalSeparator, ".") << c.json;
    }

    // This map names an amount column as well as debit and credit columns. On writing, the amount
    // column wins and the other two become null.
    const ColumnMap both{"Date", std::nullopt, "Details", "Ref", "Out", "In", "Amount",
                         std::nullopt, "YYYY-MM-DD", ",", 2};
    // The comparison is on text, so the order of the members counts as well as their values, and
    // unset columns have to be written as null, not left out.
    EXPECT_EQ(WireJson::javascript(both.toJson()),
              R"({"dateCol":"Date","valueDateCol":null,"descriptionCol":"Details","referenceCol":"Ref",)"
              R"("debitCol":null,"creditCol":null,"amountCol":"Amount","balanceCol":null,)"
              R"("dateFormat":"YYYY-MM-DD","decimalSeparator":",","headerRows":2})");
    // With no amount column, the debit and credit columns are written as they are.
    const ColumnMap pair{"Date", "Value", "Details", std::nullopt, "Out", "In", std::nullopt,
                         "Balance", "DD/MM/YYYY", ".", 1};
    for (const ColumnMap& map : {both, pair}) {
        const Json written = map.toJson();
        // Compared as written text and not as maps, because `both` loses its debit and credit
        // columns on the first write. From then on, reading and writing again changes nothing.
        EXPECT_EQ(WireJson::javascript(ColumnMap::fromJson(written).toJson()), WireJson::javascript(written));
    }
    const ColumnMap reread = ColumnMap::fromJson(pair.toJson());
    EXPECT_EQ(reread.debitCol, "Out");
    EXPECT_EQ(reread.balanceCol, "Balance");
    EXPECT_FALSE(ColumnMap::fromJson(both.toJson()).debitCol);
}

TEST(Reconciliation, MatchesSuggestionsOpenItemsAndTheReport) {
    const Match match = Match::fromJson(parseJsonText(R"({"id": "x1", "kind": "CARD_SETTLEMENT", "status": "MATCHED",
        "auto": true, "bankLines": [{"id": "l1", "amount": "95.0000", "reference": "R1"}, 3],
        "bookLines": [{"journalLineId": "j1", "narration": "Card sales"}], "entry": {"number": "JE-4"},
        "card": {"paymentMethod": {"name": "Visa"}, "dates": ["2024-06-01", 20240602], "fee": "5.0000"}})"));
    EXPECT_TRUE(match.live());
    EXPECT_TRUE(match.autoMatched);
    ASSERT_EQ(match.bankLines.size(), 2u);
    // The second element of bankLines is the number 3. It becomes a line of defaults, so the list
    // keeps its length and positions.
    EXPECT_EQ(match.bankLines[1].id, "");
    EXPECT_EQ(match.entry->number, "JE-4");
    EXPECT_EQ(match.cardMethodName, "Visa");
    // A date sent as a number is kept as its digits, without dashes.
    EXPECT_EQ(match.cardDates, (std::vector<std::string>{"2024-06-01", "20240602"}));
    // An entry that is a string and a card that is a list are both treated as missing, and
    // UNMATCHED is not live.
    const Match plain = Match::fromJson(parseJsonText(R"({"status": "UNMATCHED", "entry": "JE-4", "card": []})"));
    EXPECT_FALSE(plain.live() || plain.entry || plain.cardMethodName);

    const Suggestions suggestions = Suggestions::fromJson(
        parseJsonText(R"({"candidates": [{"journalLineId": "j1", "exactAmount": true}], "bankOnly": null})"));
    EXPECT_EQ(suggestions.candidates.at(0).journalLineId, "j1");
    // A null bankOnly still gives an object: its code is empty text, while its name is an absent
    // optional.
    EXPECT_EQ(suggestions.bankOnly.accountCode, "");
    EXPECT_FALSE(suggestions.bankOnly.name);

    const OpenItem item = OpenItem::fromJson(parseJsonText(R"({"id": "o1", "statementLine": {"id": "l9"}})"));
    EXPECT_EQ(item.line.id, "l9");

    const ReconReport report = ReconReport::fromJson(parseJsonText(R"({"endsOn": "2024-06-30",
        "bookBalance": {"amount": "1000.0000", "basis": "ledger"},
        "depositsNotInBank": {"total": "50.0000", "items": [{"journalLineId": "j2"}], "basis": "after the cut-off"},
        "openItems": {"total": "3.0000", "items": [{"id": "o1"}], "basis": "dropped"},
        "bankLinesNotMatched": {"items": [{"id": "l1"}], "basis": "dropped"}, "reconciled": true})"));
    // The balance arrives as an object and only its amount is kept.
    EXPECT_EQ(report.bookBalance, "1000.0000");
    EXPECT_EQ(report.depositsNotInBank.basis, "after the cut-off");
    EXPECT_EQ(report.depositsNotInBank.items.at(0).journalLineId, "j2");
    // Only some sections keep their basis. Here the answer does send one for open items and for
    // unmatched bank lines, and both are dropped.
    EXPECT_FALSE(report.openItems.basis || report.bankLinesNotMatched.basis);
    EXPECT_EQ(report.openItems.items.at(0).id, "o1");
    // A section missing from the answer reads as an empty total and no items.
    EXPECT_EQ(report.paymentsNotCleared.total, "");
    EXPECT_TRUE(report.paymentsNotCleared.items.empty());
}

TEST(Transit, MethodsStatusesAndDaysFound) {
    const struct {
        const char* json;
        // Absent means there is no status at all, because the value was not an object; an empty
        // list means a status without dates. A dates array wins over the label even when it is
        // empty. Otherwise the label is searched for dates: "12024-06-02" yields "2024-06-02" from
        // its second digit on, and "2024-06-0x" yields nothing.
        std::optional<std::vector<std::string>> dates;
    } statuses[] = {{R"("NOT_DUE")", std::nullopt},
                    {R"(["NOT_DUE"])", std::nullopt},
                    {R"({"label": "Expected 2024-06-02 to 2024-06-04"})",
                     std::vector<std::string>{"2024-06-02", "2024-06-04"}},
                    {R"({"label": "Expected 12024-06-02/2024-06-0x", "dates": null})",
                     std::vector<std::string>{"2024-06-02"}},
                    {R"({"label": "Expected 2024-06-02", "dates": ["2024-07-01", 5]})",
                     std::vector<std::string>{"2024-07-01", "5"}},
                    {R"({"label": "Expected 2024-06-02", "dates": []})", std::vector<std::string>{}}};
    for (const auto& c : statuses) {
        const std::optional<TransitStatus> status = TransitStatus::of(parseJsonText(c.json));
        // The optional is compared as a whole, so a missing status can't pass for one with an
        // empty list.
        EXPECT_EQ(status ? std::optional(status->dates) : std::nullopt, c.dates) << c.json;
    }

    const TransitList list = TransitList::fromJson(parseJsonText(R"({"asOf": "2024-06-05", "methods": [
        {"paymentMethod": {"id": "pm1", "name": "Visa", "clears": "BY_HAND", "feePercent": "1.5",
                           "arrivesAfterBankDays": "2", "moneyAccount": {"id": "m1", "name": "Nile Bank"}},
         "waiting": "200.0000", "status": {"code": "NOT_DUE", "label": "Not due"},
         "lastStatement": {"endsOn": "2024-05-31"},
         "days": [{"id": "d1", "branch": {"id": "b1", "name": "Downtown"}, "businessDate": "2024-06-01",
                   "amount": "200.0000", "expected": {"on": "2024-06-03"}}]},
        {"paymentMethod": {"arrivesAfterBankDays": 2.5}, "status": "late"}]})"));
    ASSERT_EQ(list.methods.size(), 2u);
    const TransitMethod& visa = list.methods[0];
    EXPECT_TRUE(visa.byHand());
    // The day count was sent as the text "2" and is ignored, whereas the number 2.5 of the second
    // method is cut to 2.
    EXPECT_FALSE(visa.arrivesAfterBankDays);
    EXPECT_EQ(visa.accountName, "Nile Bank");
    EXPECT_EQ(visa.status->code, "NOT_DUE");
    EXPECT_EQ(visa.lastStatementEndsOn, "2024-05-31");
    EXPECT_EQ(visa.days.at(0).branchName, "Downtown");
    EXPECT_EQ(visa.days.at(0).expectedOn, "2024-06-03");
    EXPECT_EQ(list.methods[1].arrivesAfterBankDays, 2);
    // A status given as plain text is dropped, and a method that does not say how it clears is not
    // by hand.
    EXPECT_FALSE(list.methods[1].status || list.methods[1].byHand());

    const CardSuggestion suggestion = CardSuggestion::fromJson(parseJsonText(
        R"({"paymentMethod": {"id": "pm1"}, "days": [{"id": "d1", "businessDate": "2024-06-01", "amount": "1"}]})"));
    EXPECT_EQ(suggestion.methodId, "pm1");
    EXPECT_EQ(suggestion.days.at(0).businessDate, "2024-06-01");

    const FoundInStatement found = FoundInStatement::fromJson(parseJsonText(R"({"matchId": "x1",
        "paymentMethod": {"name": "Visa"}, "moneyAccount": {"name": "Nile Bank"}, "sales": "100.0000",
        "fee": "2.0000", "amount": "98.0000", "statementLine": {"reference": "R1"},
        "statement": {"startsOn": "2024-06-01", "endsOn": "2024-06-30"}, "days": [{"id": "d1"}]})"));
    // Joined with bars so that one comparison shows all three lifted names and which of them is
    // wrong.
    EXPECT_EQ(found.methodName + "|" + found.accountName + "|" + found.endsOn, "Visa|Nile Bank|2024-06-30");
    EXPECT_EQ(found.reference, "R1");

    EXPECT_TRUE(WalletClearing::fromJson(parseJsonText(R"({"status": "REVERSED"})")).reversed());
    // Status codes are compared with case, so lower-case "reversed" does not count.
    EXPECT_FALSE(WalletClearing::fromJson(parseJsonText(R"({"status": "reversed"})")).reversed());
    const SalesByCategory margins = SalesByCategory::fromJson(parseJsonText(
        R"({"items": [{"category": null, "name": "Other", "revenue": "5.0000"}], "totals": {"revenue": "5.0000"}})"));
    // A null category is absent, while the row itself and its figures are kept.
    EXPECT_FALSE(margins.items.at(0).category);
    EXPECT_EQ(margins.revenue, "5.0000");
    EXPECT_FALSE(margins.marginPct);
}

}  // namespace
}  // namespace tovera
