/*
 * Checks what CloudBanksApi sends for each command and how it reads the replies, without any page.
 * The requests pass through the fixture's HTTP layer to AnswerAll, which records them and returns
 * one preset text for every path under statement "s1". runTask runs a call to its end, after which
 * last and lastBody look at the newest request. A test that needs another reply must set the
 * answer before making the call.
 */
#include "features/accounting/banks/cloud_banks_api.h"

#include <map>

#include "features/accounting/common/accounting_http_fixture.h"
#include "protocol/accounting/bank_statements.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

using banks::CloudBanksApi;

// Answers every reconciliation path with the JSON text the test set, and keeps what was sent.
class AnswerAll : public FakeAccountingFamily {
public:
    // An object without fields unless a test replaces it, always sent with status 200.
    std::string answer = "{}";
    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override {
        if (!path.starts_with("/bank-statements/s1/")) return std::nullopt;
        sent.push_back({{"method", request.method}, {"path", path}, {"body", request.body}});
        return FakeAnswer::json(200, answer);
    }
    std::vector<Json> sent;
};

class ReconcileRequestsTest : public AccountingHttpFixture {
protected:
    void SetUp() override {
        AccountingHttpFixture::SetUp();
        accounting_.addFamily(answers_);
    }
    // Needs at least one recorded request, as back on an empty vector is undefined. The reference
    // lasts only until the next request is recorded.
    const Json& last() const { return answers_.sent.back(); }
    // An empty body becomes a null value, which keeps a request without a body distinct from one
    // that sends an empty object.
    Json lastBody() const { return last()["body"].get<std::string>().empty() ? Json() : Json::parse(last()["body"].get<std::string>()); }

    AnswerAll answers_;
    CloudBanksApi api_{http_};
};

TEST_F(ReconcileRequestsTest, EachCommandSendsItsPathMethodAndBody) {
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(const CloudBanksApi&)> send;
        const char* method;
        const char* path;
        Json body;
    };
    // A missing note gives an empty object and not a null field, while the delete has no body at
    // all. The book line ids are given as j2, j1 to show that their order is kept.
    const Case cases[] = {
        {"keep open without a note", [](const CloudBanksApi& api) { return api.keepOpen("s1", "l1", std::nullopt); }, "POST",
         "/bank-statements/s1/lines/l1/open-item", Json::object()},
        {"keep open with a note", [](const CloudBanksApi& api) { return api.keepOpen("s1", "l1", "later"); }, "POST",
         "/bank-statements/s1/lines/l1/open-item", {{"note", "later"}}},
        {"stop keeping is the only delete", [](const CloudBanksApi& api) { return api.stopKeepingOpen("s1", "l1"); }, "DELETE",
         "/bank-statements/s1/lines/l1/open-item", nullptr},
        {"undo a match", [](const CloudBanksApi& api) { return api.undoMatch("s1", "m9"); }, "POST", "/bank-statements/s1/matches/m9/undo",
         Json::object()},
        {"bank only", [](const CloudBanksApi& api) { return api.bankOnly("s1", "l1", "6150"); }, "POST", "/bank-statements/s1/bank-only",
         {{"statementLineId", "l1"}, {"accountCode", "6150"}}},
        {"cleared before", [](const CloudBanksApi& api) { return api.clearedBefore("s1", {"j2", "j1"}); }, "POST",
         "/bank-statements/s1/cleared-before", {{"bookLineIds", {"j2", "j1"}}}},
        {"finish", [](const CloudBanksApi& api) { return api.finish("s1"); }, "POST", "/bank-statements/s1/finish", Json::object()},
        {"undo finish", [](const CloudBanksApi& api) { return api.undoFinish("s1", "wrong day"); }, "POST",
         "/bank-statements/s1/undo-finish", {{"reason", "wrong day"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(c.send(api_));
        EXPECT_EQ(last()["method"], c.method);
        EXPECT_EQ(last()["path"], c.path);
        // Compared as written text, where null and {} differ, so the delete can't pass by sending
        // an empty object.
        EXPECT_EQ(WireJson::javascript(lastBody()), WireJson::javascript(c.body));
    }
}

TEST_F(ReconcileRequestsTest, ACardMatchConfirmsTheFeeOnlyWhenAskedTo) {
    // With false the confirmFee field is left out, not sent as false. The comparison is with the
    // exact text, so the order of the fields and of the day ids counts too.
    runTask(api_.cardMatch("s1", "l1", {"d2", "d1"}, false));
    EXPECT_EQ(WireJson::javascript(lastBody()), R"({"statementLineId":"l1","transitDayIds":["d2","d1"]})");
    runTask(api_.cardMatch("s1", "l1", {"d2"}, true));
    EXPECT_EQ(WireJson::javascript(lastBody()), R"({"statementLineId":"l1","transitDayIds":["d2"],"confirmFee":true})");
    runTask(api_.match("s1", {"l1"}, {"j1", "j2"}));
    EXPECT_EQ(WireJson::javascript(lastBody()), R"({"bankLineIds":["l1"],"bookLineIds":["j1","j2"]})");
}

TEST_F(ReconcileRequestsTest, TheAutomaticCountIsAWholeNumberOrNothing) {
    // A number is cut and not rounded, so 3.9 gives 3. A missing field, a null and the text "3"
    // all give 0 instead of failing.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"{}", 0}, {R"({"matched":"3"})", 0}, {R"({"matched":3.9})", 3}, {R"({"matched":7})", 7}, {R"({"matched":null})", 0}};
    for (const auto& [answer, count] : cases) {
        SCOPED_TRACE(answer);
        answers_.answer = answer;
        // Starts at a value no case expects, so a 0 must really have come from the reply.
        std::int64_t matched = -1;
        // The coroutine reaches its captures through this lambda object, so the object is named
        // and outlives the run.
        const auto counting = [&]() -> QCoro::Task<void> {
            QCoro::Task<std::int64_t> asking = api_.autoMatch("s1");
            matched = co_await std::move(asking);
        };
        runTask(counting());
        EXPECT_EQ(matched, count);
    }
}

TEST_F(ReconcileRequestsTest, ListsWithoutItemsAreEmptyAndAnElementThatIsNoObjectIsAnEmptyRecord) {
    // The answer is still {}, which has no items field.
    EXPECT_TRUE(runTask(api_.matches("s1")).empty());
    EXPECT_TRUE(runTask(api_.bookLines("s1")).empty());
    // The 7 keeps its place as a record with empty fields, so the list has two entries and the
    // real match comes second. Without a status of MATCHED the first one isn't live.
    answers_.answer = R"({"items":[7,{"id":"m1","status":"MATCHED"}]})";
    const std::vector<Match> matches = runTask(api_.matches("s1"));
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].kind, "");
    EXPECT_FALSE(matches[0].live());
    EXPECT_TRUE(matches[1].live());
    EXPECT_EQ(last()["path"], "/bank-statements/s1/matches");
}

}  // namespace
}  // namespace tovera::test
