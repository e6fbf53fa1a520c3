/*
 * Runs the banks client against a fake accounting server and checks both sides of each call: the
 * request that went out and the value read from the answer. The fixture registers two answerers, a
 * scripted one and the stateful fake bank books, so a test can replace one path's answer while the
 * rest still comes from the books. Most tests make a call through runTask and then look at the
 * newest recorded request, so that check has to come before the next call. Calls expected to fail
 * go through failureOf, which gives the failure to inspect.
 */
#include "features/accounting/banks/cloud_banks_api.h"
#include "features/accounting/banks/cloud_sales_api.h"

#include <map>

#include "features/accounting/common/accounting_http_fixture.h"
#include "protocol/accounting/money.h"
#include "protocol/core/decode.h"
#include "support/fake_accounting_banks.h"

namespace tovera::test {
namespace {

using banks::CappedLines;
using banks::CloudBanksApi;
using banks::StatementLines;

// Ids count from 1, so the id of the last line read also tells how many lines came back in order.
Json bankLine(int number) {
    return {{"id", "line-" + std::to_string(number)}, {"postedOn", "2026-03-02"}, {"description", "Line"}, {"amount", "10.00"}};
}

// Answers set by the test for paths the banks family would answer otherwise.
class ScriptedAnswers : public FakeAccountingFamily {
public:
    void set(std::string path, Json answer) { answers_[std::move(path)] = std::move(answer); }
    // Returning nullopt means this family has no answer for the path, which leaves it to the banks
    // family. Only the path is compared, so an answer set here serves any HTTP method: the
    // clearLines test relies on that for a DELETE.
    std::optional<FakeAnswer> route(const RecordedRequest&, const std::string& path) override {
        const auto found = answers_.find(path);
        if (found == answers_.end()) return std::nullopt;
        return jsonAnswer(200, found->second);
    }

private:
    std::map<std::string, Json> answers_;
};

class BanksApiTest : public AccountingHttpFixture {
protected:
    void SetUp() override {
        AccountingHttpFixture::SetUp();
        // The scripted family is registered ahead of the banks family so that its answers win for
        // paths both could serve. Tests go on changing both objects after this point, and the
        // server sees those changes.
        accounting_.addFamily(scripted_);
        accounting_.addFamily(banks_);
        banks_.setAccounts({{{"id", "bank-a"}, {"kind", "BANK"}, {"name", "Cairo Bank"}, {"balance", "0.0000"}}});
        // s1 belongs to bank-a, so an import into s1 uses the column map kept for bank-a.
        banks_.addStatement(statementJson("s1"));
    }
    static Json statementJson(const std::string& id) {
        return {{"id", id}, {"moneyAccount", {{"id", "bank-a"}, {"name", "Cairo Bank"}}}, {"openingBalance", "0.00"},
                {"closingBalance", "0.00"}, {"status", "DRAFT"}};
    }
    // Counts from the start of the test, so a loop over cases must compare against a count taken
    // earlier.
    std::size_t linesRequests() const { return accounting_.requestsTo("/bank-statements/s1/lines").size(); }
    // The fields and the file part of the last import received.
    const Json& lastImport() const { return banks_.imports().back(); }

    ScriptedAnswers scripted_;
    FakeAccountingBanks banks_;
    CloudBanksApi api_{http_};
};

TEST_F(BanksApiTest, LinesAreReadPageByPageUntilTheTotalAndAreCappedWhenTheServiceHoldsMore) {
    struct Case {
        const char* name;
        // Lines the fake really has, which may differ from the total it reports.
        int held;
        // The total the pages report instead of the count held; null leaves it out.
        std::optional<Json> reported;
        std::size_t requests;
        std::size_t read;
        // Set when the read must come back as CappedLines, holding the total the service claimed;
        // empty when a plain, complete read is expected.
        std::optional<std::int64_t> cappedTotal;
    };
    // A page holds 200 lines and a read stops after 99 pages: 99 x 200 = 19,800 of the 25,000
    // reported. With 450 lines, the pages bring 200, 200 and 50. A short page ends the read even
    // below the total, so 150 of 400 takes one request and is capped. A total that is null or text
    // counts as no total, so a single full page is then taken as everything.
    const Case cases[] = {
        {"one full page", 200, std::nullopt, 1, 200, std::nullopt},
        {"three pages", 450, std::nullopt, 3, 450, std::nullopt},
        {"more than 99 pages", 20000, 25000, 99, 19800, 25000},
        {"a full page without a total", 200, Json(nullptr), 1, 200, std::nullopt},
        {"a short page below the total", 150, 400, 1, 150, 400},
        {"a total written as text", 200, Json("300"), 1, 200, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning to the registered object clears the books of the previous case without
        // registering the family again.
        banks_ = FakeAccountingBanks();
        std::vector<Json> lines;
        for (int number = 1; number <= c.held; ++number) lines.push_back(bankLine(number));
        banks_.addStatement(statementJson("s1"), std::move(lines));
        if (c.reported) banks_.setReportedTotal("s1", *c.reported);
        // The server's request log is not cleared between cases, so only the difference belongs to
        // this one.
        const std::size_t before = linesRequests();

        const StatementLines read = runTask(api_.lines("s1"));

        EXPECT_EQ(linesRequests() - before, c.requests);
        EXPECT_EQ(banks::linesOf(read).size(), c.read);
        const auto* capped = std::get_if<CappedLines>(&read);
        EXPECT_EQ(capped != nullptr, c.cappedTotal.has_value());
        if (capped != nullptr) {
            EXPECT_EQ(capped->total(), *c.cappedTotal);
            EXPECT_EQ(capped->size(), c.read);
        }
        // The last id proves that pages were joined in order with no gap or repeat at the end: 450
        // lines must finish with line-450. Every case reads at least 150 lines, so back() has an
        // element.
        EXPECT_EQ(banks::linesOf(read).back().id, "line-" + std::to_string(c.read));
    }
    // The last case needs a single request, which is why the newest target is page 1.
    EXPECT_EQ(accounting_.requests().back().target, "/api/v1/accounting/bank-statements/s1/lines?page=1&pageSize=200");
}

TEST_F(BanksApiTest, AFailedPageFailsTheWholeRead) {
    // The refusal hits the first page request, and the caller must get a failure rather than an
    // empty list.
    accounting_.refuseNext("/bank-statements/s1/lines", 404, "STATEMENT_NOT_FOUND");
    const std::optional<AccountingFailure> failure = failureOf(api_.lines("s1"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), AccountingFailure::Kind::refused);
}

TEST_F(BanksApiTest, AStatementFileGoesAsASpreadsheetOnlyWhenItsNameEndsInXlsx) {
    struct Case {
        const char* name;
        const char* type;
    };
    // The ending is compared without regard to case and must be the very last part of the name, so
    // march.xlsx.txt is sent as CSV. The older .xls ending and a name with no ending are sent as
    // CSV too.
    const Case cases[] = {
        {"march.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"MARCH.XLSX", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"march.xls", "text/csv"},
        {"march.csv", "text/csv"},
        {"march.xlsx.txt", "text/csv"},
        {"march", "text/csv"},
    };
    // These imports pass no map, so bank-a is given a stored one first.
    banks_.setColumnMap("bank-a", ColumnMap{}.toJson());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(api_.import("s1", "Date,Narrative,Amount\n", c.name, std::nullopt, true));
        EXPECT_EQ(lastImport()["file"]["type"], c.type);
        EXPECT_EQ(lastImport()["file"]["filename"], c.name);
        EXPECT_EQ(lastImport()["file"]["name"], "file");
    }
}

// Three imports of the same file build on each other: the first must leave no stored map, the
// second stores it, and the third depends on it.
TEST_F(BanksApiTest, AnImportSendsTheMapAndTheSaveChoiceOnlyWithAMap) {
    ColumnMap map;
    map.dateCol = "Date";
    map.descriptionCol = "Narrative";
    map.amountCol = "Amount";
    const std::string file = "Date,Narrative,Amount\n02/03/2026,Card sales,1250.50\n";

    const ImportResult first = runTask(api_.import("s1", file, "march.csv", map, false));
    // The map travels as JSON text inside a form field, so it is parsed before comparing.
    EXPECT_EQ(parseJsonText(lastImport()["fields"]["map"].get<std::string>()), map.toJson());
    EXPECT_EQ(lastImport()["fields"]["saveMap"], "false");
    EXPECT_EQ(lastImport()["file"]["content"], file);
    EXPECT_EQ(first.inserted, 1);
    EXPECT_EQ(first.statement.lineCount, 1);
    EXPECT_EQ(banks_.columnMap("bank-a"), nullptr);

    runTask(api_.import("s1", file, "march.csv", map, true));
    EXPECT_EQ(lastImport()["fields"]["saveMap"], "true");
    ASSERT_NE(banks_.columnMap("bank-a"), nullptr);

    // The save choice is true here but must not be sent, because there is no map to save. The
    // file's one row is already in the statement, so it is counted as a duplicate.
    const ImportResult again = runTask(api_.import("s1", file, "march.csv", std::nullopt, true));
    EXPECT_EQ(lastImport()["fields"], Json::object());
    EXPECT_EQ(again.duplicates, 1);
}

TEST_F(BanksApiTest, ABankIsSentAsABankUnlessItsFieldsNameAnotherKind) {
    runTask(api_.addBank({{"name", "Cairo Bank"}, {"iban", "EG38"}}));
    // Bodies are compared as exact text, so the order of keys is part of the check: kind comes
    // first even when the caller lists it after the name, as the drawer below does.
    EXPECT_EQ(accounting_.requests().back().body, R"({"kind":"BANK","name":"Cairo Bank","iban":"EG38"})");

    // Only the body sent matters here, so the outcome of the call is dropped.
    static_cast<void>(failureOf(api_.addBank({{"name", "Till"}, {"kind", "DRAWER"}})));
    EXPECT_EQ(accounting_.requests().back().body, R"({"kind":"DRAWER","name":"Till"})");

    const MoneyPlace edited = runTask(api_.editAccount("bank-a", {{"matchingWindowDays", 5}}));
    EXPECT_EQ(accounting_.requests().back().method, "PATCH");
    EXPECT_EQ(accounting_.requests().back().body, R"({"matchingWindowDays":5})");
    EXPECT_EQ(edited.matchingWindowDays, 5);
}

TEST_F(BanksApiTest, AnswersOfAnotherShapeReadAsNothingOrDefaults) {
    // The map is text where an object is expected, so the result is empty instead of a failure.
    scripted_.set("/money-accounts/bank-a/column-map", {{"map", "Date,Narrative"}});
    EXPECT_FALSE(runTask(api_.columnMap("bank-a")));
    scripted_.set("/money-accounts/bank-b/column-map", {{"map", {{"dateCol", "Date"}}}});
    EXPECT_EQ(runTask(api_.columnMap("bank-b"))->dateCol, "Date");

    // The answer holds no statement fields, so the Statement keeps its defaults.
    scripted_.set("/bank-statements/s2/lines", {{"cleared", 3}});
    const Statement cleared = runTask(api_.clearLines("s2"));
    EXPECT_EQ(accounting_.requests().back().method, "DELETE");
    EXPECT_EQ(cleared.id, "");
    EXPECT_EQ(cleared.lineCount, 0);

    // The bare number becomes a default statement and is not skipped, which keeps s9 at index 1.
    scripted_.set("/bank-statements", {{"items", Json::array({1, {{"id", "s9"}}})}});
    const std::vector<Statement> statements = runTask(api_.statements());
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0].id, "");
    EXPECT_EQ(statements[1].id, "s9");
    EXPECT_EQ(accounting_.requests().back().target, "/api/v1/accounting/bank-statements");
}

TEST_F(BanksApiTest, MovesAskForTwentyAndReversalsAndUndoesCarryTheReason) {
    banks_.setAccounts({{{"id", "drawer-1"}, {"kind", "DRAWER"}, {"name", "Till 1"}, {"balance", "500.0000"}},
                        {{"id", "bank-a"}, {"kind", "BANK"}, {"name", "Cairo Bank"}, {"balance", "0.0000"}}});
    const MoneyMove made = runTask(api_.move(
        {{"kind", "DEPOSIT"}, {"date", "2026-03-02"}, {"fromAccountId", "drawer-1"}, {"toAccountId", "bank-a"}, {"amount", "200.0000"}}));
    EXPECT_EQ(made.amount, "200.0000");

    const MoneyMovePage page = runTask(api_.moves());
    EXPECT_EQ(accounting_.requests().back().target, "/api/v1/accounting/money-moves?pageSize=20");
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_EQ(page.total, 1);

    const MoneyMove reversed = runTask(api_.reverseMove(made.id, "Typed twice"));
    EXPECT_EQ(accounting_.requests().back().body, R"({"reason":"Typed twice"})");
    EXPECT_TRUE(reversed.reversed());
    // The drawer began with 500, gave 200 to the bank, and must read 500 again once the move is
    // reversed.
    EXPECT_EQ(banks_.account("drawer-1")->at("balance"), "500.0000");

    // The space in the id must be escaped as %20 to stay within one path segment. The scripted key
    // is written in that escaped form because the server matches it so.
    scripted_.set("/wallet-clearings/c%201/undo", {{"ok", true}});
    runTask(api_.undoWalletClearing("c 1", "Wrong day"));
    EXPECT_EQ(accounting_.requests().back().target, "/api/v1/accounting/wallet-clearings/c%201/undo");
    EXPECT_EQ(accounting_.requests().back().body, R"({"reason":"Wrong day"})");
}

TEST_F(BanksApiTest, StatementsCardSuggestionsAndFoundMoneyReadTheirLists) {
    banks_.setCardSuggestions("s1", "line-1", Json::array({{{"methodId", "visa"}, {"days", {{{"id", "d1"}, {"businessDate", "2026-03-01"}}}}}}));
    const std::vector<CardSuggestion> suggestions = runTask(api_.cardSuggestions("s1", "line-1"));
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_EQ(suggestions[0].days.at(0).id, "d1");

    const Statement created = runTask(api_.createStatement(
        {{"moneyAccountId", "bank-a"}, {"startsOn", "2026-03-01"}, {"endsOn", "2026-03-31"}, {"openingBalance", "0"}, {"closingBalance", "0"}}));
    EXPECT_EQ(runTask(api_.statement(created.id)).startsOn, "2026-03-01");

    accounting_.refuseNext("/bank-statements/" + created.id + "/start", 409, "STATEMENT_NOT_BALANCED");
    EXPECT_EQ(failureOf(api_.start(created.id))->kind(), AccountingFailure::Kind::refused);
    // Start has nothing to send but still posts an empty JSON object.
    EXPECT_EQ(accounting_.requests().back().body, "{}");

    banks_.setFound({{{"matchId", "m1"}, {"methodName", "Visa"}}, {{"matchId", "m2"}}});
    // The temporary client lives to the end of this full expression, by which time runTask has
    // returned the result.
    const std::vector<FoundInStatement> found = runTask(banks::CloudSalesApi(http_).found());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].matchId, "m2");
    EXPECT_EQ(accounting_.requests().back().target, "/api/v1/accounting/found-in-statements");
}

}  // namespace
}  // namespace tovera::test
