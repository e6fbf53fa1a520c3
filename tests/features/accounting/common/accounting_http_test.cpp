/*
 * Sends requests through AccountingHttp to the fake services and checks both what arrives there
 * and what comes back. One half covers the way out: address, query, language, token and form. The
 * other covers the way in: bodies become objects, texts or bytes, and errors become an
 * AccountingFailure with a kind, code and status. Answers queued on the fake cloud serve the
 * scripted path, while the accounting fake keeps state such as its recorded moves. Timeouts depend
 * on a manual clock that the tests move forward themselves.
 */
#include "features/accounting/common/accounting_http.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <functional>

#include "accounting_http_fixture.h"
#include "features/accounting/journal/journal_api.h"
#include "features/auth/auth_controller.h"
#include "features/auth/login_bound_page.h"
#include "protocol/core/failures.h"
#include "support/event_loop_wait.h"
#include "support/memory_secure_store.h"

namespace tovera::test {
namespace {

using Kind = AccountingFailure::Kind;
using Delivery = FakeAnswer::Delivery;

class AccountingHttpTest : public AccountingHttpFixture {
protected:
    // A path outside accounting, answered by the fake's script.
    static constexpr const char* kScripted = "/api/v1/scripted";

    std::string accountingUrl(const std::string& rest) const { return cloud_.origin() + "/api/v1/accounting" + rest; }
};

TEST_F(AccountingHttpTest, PathsGoUnderTheAccountingApiAndAQueryMapReplacesThePathsOwnKeys) {
    struct Row {
        const char* path;
        AccountingQuery query;
        std::string expected;
    };
    const std::string origin = cloud_.origin();
    // The leading slash is optional. A key in the map replaces the same key in the path, so page=2
    // becomes page=3 while status stays, and an empty map changes nothing. Keys are matched
    // decoded, so "a b" replaces "a%20b". A path that already starts with /api/v1 is put straight
    // after the origin.
    for (const Row& row : {
             Row{"/home", {{"month", "2024-03"}}, accountingUrl("/home?month=2024-03")},
             Row{"home", {{"month", "2024-03"}}, accountingUrl("/home?month=2024-03")},
             Row{"/settings", {}, accountingUrl("/settings")},
             Row{"/bills?status=OPEN&page=2", {{"page", "3"}}, accountingUrl("/bills?status=OPEN&page=3")},
             Row{"/bills?status=OPEN&page=2", {}, accountingUrl("/bills?status=OPEN&page=2")},
             Row{"/bills?a%20b=1", {{"a b", "2"}, {"c", "x y"}}, accountingUrl("/bills?a%20b=2&c=x%20y")},
             Row{"/api/v1/pos/credit/claims/export", {}, origin + "/api/v1/pos/credit/claims/export"},
         }) {
        EXPECT_EQ(http_.uri(row.path, row.query), row.expected) << row.path;
    }
}

TEST_F(AccountingHttpTest, EveryRequestCarriesTheBearerTokenThePageLanguageAndJson) {
    RequestLanguage::setCode("ar");
    const Json settings = runTask(http_.get("/settings"));
    EXPECT_EQ(settings["settings"]["mode"], "SIMPLE");
    // Switched between two requests of the same client, so the language has to be read for each
    // request and not when the client is made.
    RequestLanguage::setCode("en");
    runTask(http_.post("/money-moves", {{"amount", "12.5000"}}));

    ASSERT_EQ(accounting_.requests().size(), 2u);
    EXPECT_EQ(accounting_.languages(), (std::vector<std::string>{"ar", "en"}));
    for (const RecordedRequest& sent : accounting_.requests()) {
        EXPECT_EQ(sent.header("Authorization"), "Bearer " + http_.login()->token());
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
    }
    // The amount travels as text, which keeps the zeros of "12.5000".
    EXPECT_EQ(accounting_.requests()[1].body, "{\"amount\":\"12.5000\"}");
}

TEST_F(AccountingHttpTest, AnswersBecomeObjects) {
    // Queued answers are used in order, one per request below. A list is wrapped as "items", an
    // empty answer and a bare text become an empty object, and an object keeps its member order,
    // "b" before "a".
    cloud_.answer(FakeAnswer::json(200, "[{\"id\":1},{\"id\":2}]"));
    cloud_.answer(FakeAnswer::empty(204));
    cloud_.answer(FakeAnswer::json(200, "\"text\""));
    cloud_.answer(FakeAnswer::json(201, "{\"b\":1,\"a\":2}"));
    EXPECT_EQ(runTask(http_.get(kScripted)).dump(), "{\"items\":[{\"id\":1},{\"id\":2}]}");
    EXPECT_EQ(runTask(http_.remove(kScripted)).dump(), "{}");
    EXPECT_EQ(runTask(http_.put(kScripted, Json::object())).dump(), "{}");
    EXPECT_EQ(runTask(http_.patch(kScripted, Json::object())).dump(), "{\"b\":1,\"a\":2}");
}

TEST_F(AccountingHttpTest, AJsonTextIsTheBodyOfAnAnswerThatDeclaresJson) {
    cloud_.answer(FakeAnswer::json(200, "{\"b\":1, \"a\":2}"));
    cloud_.answer(FakeAnswer::json(200, "{\"b\":"));
    cloud_.answer(FakeAnswer::text(200, "text/plain", "{\"a\":1}"));
    cloud_.answer(FakeAnswer::empty(204));
    // The text comes back untouched, with its inner space, and even a cut-off body is returned, so
    // parsing is up to the caller. A body declared as plain text and an answer without a body both
    // give no value.
    EXPECT_EQ(runTask(http_.getJsonText(kScripted)), "{\"b\":1, \"a\":2}");
    EXPECT_EQ(runTask(http_.getJsonText(kScripted)), "{\"b\":");
    EXPECT_EQ(runTask(http_.getJsonText(kScripted)), std::nullopt);
    EXPECT_EQ(runTask(http_.getJsonText(kScripted)), std::nullopt);
}

// The page's members and lines as one text, or the name of what failed.
std::string pageText(const std::function<LedgerPage()>& read) {
    // A TypeError becomes text as well, so two ways of reading can be compared even when both
    // fail. Other exceptions pass through.
    try {
        const LedgerPage page = read();
        std::string text = page.code + "|" + page.debit + "|" + std::to_string(page.total);
        for (const LedgerLine& line : page.lines) text += "|" + line.entryId + ":" + line.balance;
        return text;
    } catch (const TypeError& failure) {
        return std::string("TypeError: ") + failure.what();
    }
}

TEST_F(AccountingHttpTest, ALedgerPageReadsItsAnswerAsGetReadsIt) {
    // Every request goes to the script, the ledger's too.
    cloud_.handleWith({});
    const CloudJournalApi journal(http_);
    // One well-formed page with a line that is no object and one without a balance, then a cut-off
    // body, a bare list, lines of the wrong type, a body not declared as JSON, and no body.
    const FakeAnswer answers[] = {
        FakeAnswer::json(200, R"({"account": {"code": "1100"}, "total": 2, "totals": {"debit": "5.0000"},
                                  "lines": [{"entryId": "e1", "balance": "5.0000"}, 3, {"entryId": "e2"}]})"),
        FakeAnswer::json(200, R"({"account": {"code": "1100"}, "lines": [)"),
        FakeAnswer::json(200, R"([{"entryId": "e1"}])"),
        FakeAnswer::json(200, R"({"lines": "e1"})"),
        FakeAnswer::text(200, "text/plain", R"({"account": {"code": "1100"}})"),
        FakeAnswer::empty(204),
    };
    for (const FakeAnswer& answer : answers) {
        // Queued twice because each answer is read twice: first by get() and fromJson(), then by
        // ledger(). The first reading is the expected value, so no result is written out here.
        cloud_.answer(answer);
        cloud_.answer(answer);
        const std::string asObject = pageText([&] { return LedgerPage::fromJson(runTask(http_.get(kScripted))); });
        EXPECT_EQ(pageText([&] { return runTask(journal.ledger({"acc-1", "2026-03-01", "2026-03-31"}, 1)); }),
                  asObject)
            << answer.body;
    }
}

TEST_F(AccountingHttpTest, RefusalsMapToTheirKindCodeAndStatus) {
    struct Row {
        const char* name;
        FakeAnswer answer;
        Kind kind;
        std::string code;
        int status;
    };
    // A 404 means "not available" unless its code says more, as BILL_NOT_FOUND does. NOT_SET_UP
    // decides the kind at both 404 and 409. Kinds other than refused carry no code and status 0. A
    // refusal without a usable code gets one from its status: VALIDATION_ERROR for 400, FORBIDDEN
    // for 403, and INTERNAL_SERVER_ERROR for 409 and 422.
    const std::vector<Row> rows = {
        {"404 without a body", FakeAnswer::empty(404), Kind::notAvailable, "", 0},
        {"404 NOT_FOUND", FakeAnswer::problem(404, "NOT_FOUND", "x"), Kind::notAvailable, "", 0},
        {"404 ROUTE_NOT_FOUND", FakeAnswer::problem(404, "ROUTE_NOT_FOUND", "x"), Kind::notAvailable, "", 0},
        {"404 BILL_NOT_FOUND", FakeAnswer::problem(404, "BILL_NOT_FOUND", "x"), Kind::refused, "BILL_NOT_FOUND", 404},
        {"404 NOT_SET_UP", FakeAnswer::problem(404, "NOT_SET_UP", "x"), Kind::notSetUp, "", 0},
        {"409 NOT_SET_UP", FakeAnswer::problem(409, "NOT_SET_UP", "x"), Kind::notSetUp, "", 0},
        {"409 without a code", FakeAnswer::json(409, "{}"), Kind::refused, "INTERNAL_SERVER_ERROR", 409},
        {"500 unknown code", FakeAnswer::problem(500, "SOMETHING_NEW", "x"), Kind::refused, "SOMETHING_NEW", 500},
        {"400 without a code", FakeAnswer::json(400, "[1]"), Kind::refused, "VALIDATION_ERROR", 400},
        {"403 without a code", FakeAnswer::text(403, "text/html", "<p>no</p>"), Kind::refused, "FORBIDDEN", 403},
        {"code that is no text", FakeAnswer::json(422, "{\"code\":7}"), Kind::refused, "INTERNAL_SERVER_ERROR", 422},
    };
    for (const Row& row : rows) {
        cloud_.answer(row.answer);
        const std::optional<AccountingFailure> failure = failureOf(http_.get(kScripted));
        ASSERT_TRUE(failure) << row.name;
        EXPECT_EQ(failure->kind(), row.kind) << row.name;
        EXPECT_EQ(failure->code(), row.code) << row.name;
        EXPECT_EQ(failure->statusCode(), row.status) << row.name;
    }
}

TEST_F(AccountingHttpTest, ARefusalKeepsItsDetailAndDetailsOnlyWhenTheyHaveTheirShape) {
    accounting_.refuseNext("/money-moves", 409, "STATEMENT_NOT_BALANCED", "Off by 5", {{"difference", "5.0000"}});
    const std::optional<AccountingFailure> kept = failureOf(http_.post("/money-moves", {{"amount", "1"}}));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->detail(), "Off by 5");
    ASSERT_TRUE(kept->details());
    EXPECT_EQ((*kept->details())["difference"], "5.0000");
    // The refusal took the place of the change, so no move was recorded.
    EXPECT_TRUE(accounting_.moves().empty());

    // A detail that is no text and details that are no object are dropped, while the refusal
    // itself is still reported.
    cloud_.answer(FakeAnswer::json(409, "{\"code\":\"X\",\"detail\":3,\"details\":[1]}"));
    const std::optional<AccountingFailure> dropped = failureOf(http_.get(kScripted));
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->detail(), "");
    EXPECT_FALSE(dropped->details());
}

TEST_F(AccountingHttpTest, AServerWithoutAccountingOrAPharmacyNotStartedHasItsOwnKind) {
    accounting_.setStarted(false);
    EXPECT_EQ(failureOf(http_.get("/settings"))->kind(), Kind::notSetUp);
    // Accounting is still not started here, so this also shows that a server without accounting
    // takes precedence.
    accounting_.setAvailable(false);
    EXPECT_EQ(failureOf(http_.get("/settings"))->kind(), Kind::notAvailable);
}

TEST_F(AccountingHttpTest, AChangeWhoseAnswerIsLostIsUnconfirmedAndNeverSentAgain) {
    // The service records the move and then loses the reply. The client cannot know whether it was
    // saved, and sending it again could record it twice, so one move and one request are expected.
    accounting_.loseNextReply("/money-moves");
    EXPECT_EQ(failureOf(http_.post("/money-moves", {{"amount", "100.0000"}}))->kind(), Kind::unconfirmed);
    EXPECT_EQ(accounting_.moves().size(), 1u);
    EXPECT_EQ(accounting_.requests().size(), 1u);

    // Losing the reply to a read leaves nothing in doubt, so the same loss is plain offline here.
    accounting_.loseNextReply("/money-moves");
    EXPECT_EQ(failureOf(http_.get("/money-moves"))->kind(), Kind::offline);
    // The page reads again and sees the one move.
    EXPECT_EQ(runTask(http_.get("/money-moves"))["items"].size(), 1u);
}

TEST_F(AccountingHttpTest, ATimeOutIsUnconfirmedForAChangeAndOfflineForARead) {
    for (const char* method : {"POST", "GET"}) {
        cloud_.answer(FakeAnswer::json(200, "{}").delivered(Delivery::stall));
        const std::size_t before = cloud_.requests().size();
        auto task = std::string(method) == "GET" ? http_.get(kScripted) : http_.post(kScripted, Json::object());
        // The clock may move just after the request has arrived. Advancing it earlier would test a
        // request that was not sent yet, which is a different failure for a change.
        ASSERT_TRUE(waitUntil([&] { return cloud_.requests().size() > before; }));
        // Thirty seconds pass on the manual clock, so the test does not really wait.
        clock_->advance(std::chrono::seconds(30));
        EXPECT_EQ(failureOf(std::move(task))->kind(), std::string(method) == "GET" ? Kind::offline : Kind::unconfirmed)
            << method;
    }
}

TEST_F(AccountingHttpTest, AChangeThatNeverReachedTheServiceIsOffline) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    HumanCloudClient nowhere("https://127.0.0.1:" + std::to_string(closed.serverPort()), {clock_, cloud_.clientTls()});
    // Listening on port 0 gets a free port from the system; closing it again leaves an address
    // where the connection is refused.
    closed.close();
    const AccountingHttp lost(nowhere, http_.login());
    EXPECT_EQ(failureOf(lost.post("/money-moves", {{"amount", "1"}}))->kind(), Kind::offline);

    // This server takes the connection but does not answer the TLS handshake. The request is
    // therefore not sent before the time runs out, and even a POST counts as offline and not as
    // unconfirmed.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    HumanCloudClient unshaken("https://127.0.0.1:" + std::to_string(silent.serverPort()), {clock_, cloud_.clientTls()});
    const AccountingHttp waiting(unshaken, http_.login());
    auto task = waiting.post("/money-moves", {{"amount", "1"}});
    // Waits for the connection, so the 15 seconds run out during the handshake and not before it.
    ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }));
    clock_->advance(std::chrono::seconds(15));
    EXPECT_EQ(failureOf(std::move(task))->kind(), Kind::offline);
}

TEST_F(AccountingHttpTest, AnUnauthorizedAnswerSignsTheUserOut) {
    MemorySecureStore store;
    HumanAuthController session(&client_, store);
    runTask(session.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName,
                           FakeHumanService::kOwnerPassword}));
    ASSERT_TRUE(session.signedIn());
    const LoginBinding binding = bindLogin(session, session.response());
    // The binding's callback is what links a failed request to the session. of() gives no client
    // when either the cloud client or the login is missing.
    const std::optional<AccountingHttp> http = AccountingHttp::of(&client_, session.response(), binding.onSessionProblem);
    ASSERT_TRUE(http);
    EXPECT_FALSE(AccountingHttp::of(nullptr, session.response()));
    EXPECT_FALSE(AccountingHttp::of(&client_, nullptr));

    // The session still looks signed in locally; the 401 on the next request is what ends it. The
    // caller gets the failure as well.
    humans_.revokeAll();
    const std::optional<AccountingFailure> failure = failureOf(http->get("/settings"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), "UNAUTHORIZED");
    EXPECT_EQ(failure->statusCode(), 401);
    EXPECT_FALSE(session.signedIn());
}

TEST_F(AccountingHttpTest, ADownloadAsksInThePageLanguageUnlessTheCallerNamesOne) {
    // The length is given because the bytes include a zero, at which a plain C string would stop.
    // The download must return all six unchanged.
    sheets_.setSheet("trial-balance", std::string("PK\x03\x04\xff\x00", 6));
    RequestLanguage::setCode("ar");
    EXPECT_EQ(runTask(http_.download("/reports/trial-balance/export.xlsx", {{"month", "2024-03"}})),
              std::string("PK\x03\x04\xff\x00", 6));
    // A "lang" from the caller takes the place of the page language, so the address has "lang=en"
    // once and no "lang=ar".
    runTask(http_.download("/reports/trial-balance/export.xlsx", {{"lang", "en"}}));
    ASSERT_EQ(accounting_.requests().size(), 2u);
    EXPECT_EQ(accounting_.requests()[0].target,
              "/api/v1/accounting/reports/trial-balance/export.xlsx?lang=ar&month=2024-03");
    EXPECT_EQ(accounting_.requests()[1].target, "/api/v1/accounting/reports/trial-balance/export.xlsx?lang=en");
}

TEST_F(AccountingHttpTest, ARefusedDownloadReadsItsBytesAsJsonOrAsNothing) {
    // No sheet was set under this name, so the service refuses. The code has to be read out of a
    // body that was asked for as bytes.
    const std::optional<AccountingFailure> refused = failureOf(http_.download("/reports/none/export.xlsx"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), "REPORT_NOT_FOUND");
    EXPECT_EQ(refused->statusCode(), 404);

    // One body has a byte that is not valid UTF-8 inside its code, the other is no JSON at all.
    // Neither yields a code, so both fall back to the general one.
    for (const std::string body : {std::string("{\"code\":\"X\xff\"}"), std::string("not json")}) {
        cloud_.answer(FakeAnswer::text(502, "application/octet-stream", body));
        const std::optional<AccountingFailure> unread = failureOf(http_.download(kScripted));
        ASSERT_TRUE(unread);
        EXPECT_EQ(unread->code(), "INTERNAL_SERVER_ERROR") << body;
    }
}

TEST_F(AccountingHttpTest, AnUploadSendsItsFieldsAndTheFileAsOneForm) {
    // The column map is itself JSON sent as the text of one field, which is why its quotes are
    // escaped in the expected dump. The file content must arrive with its line ends intact.
    const Json answer = runTask(http_.upload("/bank-statements/import", "date;amount\r\n2024-03-01;5\r\n",
                                             "text/csv; charset=utf-8", "march.csv",
                                             {{"moneyAccountId", "acc-1"}, {"columnMap", "{\"date\":0}"}}));
    EXPECT_EQ(answer["id"], "statement-1");
    ASSERT_EQ(accounting_.imports().size(), 1u);
    const Json& received = accounting_.imports().front();
    EXPECT_EQ(received["fields"].dump(), "{\"moneyAccountId\":\"acc-1\",\"columnMap\":\"{\\\"date\\\":0}\"}");
    EXPECT_EQ(received["file"]["filename"], "march.csv");
    EXPECT_EQ(received["file"]["type"], "text/csv; charset=utf-8");
    EXPECT_EQ(received["file"]["content"], "date;amount\r\n2024-03-01;5\r\n");

    // These lack a type or subtype, have a parameter without a value, or contain a space. Each is
    // rejected before anything is sent, so the request count below is still 1 from the good
    // upload.
    for (const char* bad : {"", "text", "text/", "text/csv; charset", "te xt/csv"}) {
        EXPECT_THROW(runTask(http_.upload("/bank-statements/import", "x", bad, "a.csv")), FormatException) << bad;
    }
    EXPECT_EQ(accounting_.requests().size(), 1u);
}

}  // namespace
}  // namespace tovera::test
