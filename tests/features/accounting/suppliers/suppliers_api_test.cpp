/*
 * Pins down what the suppliers API sends over HTTP and what it makes of the answers. The request
 * tests run each call against the fake cloud, ignore how the call ended, and compare the newest
 * recorded request with the expected method, target and body. The decoding tests first put JSON
 * into the served answers, then run a read and check the values it returns or the error it throws.
 * An answer has to be in place before its read is run, because the fake looks it up when the
 * request arrives.
 */
#include "features/accounting/suppliers/suppliers_api.h"

#include <functional>
#include <map>

#include "features/accounting/common/accounting_http_fixture.h"
#include "protocol/accounting/bills.h"
#include "protocol/accounting/payments.h"
#include "protocol/core/failures.h"
#include "protocol/core/decode.h"
#include "support/fake_accounting_answers.h"

namespace tovera::test {
namespace {

// Answers set by the test, by path below the accounting root.
class ServedAnswers : public FakeAccountingFamily {
public:
    std::map<std::string, Json> answers;

    // The map is searched at each request, so a test may fill it after SetUp() has registered the
    // family. A path without an entry gives nullopt, meaning that this family has no answer for
    // it. The method and query are not looked at: a known path is answered with status 200.
    std::optional<FakeAnswer> route(const RecordedRequest&, const std::string& path) override {
        const auto found = answers.find(path);
        if (found == answers.end()) return std::nullopt;
        return jsonAnswer(200, found->second);
    }
};

class SupplierRequests : public AccountingHttpFixture {
protected:
    void SetUp() override {
        AccountingHttpFixture::SetUp();
        accounting_.addFamily(served_);
    }
    // Needs at least one recorded request, since back() on an empty container is undefined.
    const RecordedRequest& last() const { return cloud_.requests().back(); }
    // Awaits a task of any result type and drops the result, so that calls returning different
    // types fit the one std::function signature of the case tables. The task is taken by value and
    // so lives in the coroutine frame until the wait is over.
    static QCoro::Task<void> sent(auto task) { co_await std::move(task); }

    ServedAnswers served_;
    CloudSuppliersApi api_{http_};
};

TEST_F(SupplierRequests, ReadsAskForTheFirstPageWithOnlyTheFiltersGiven) {
    struct Case {
        std::function<QCoro::Task<void>()> read;
        const char* target;
    };
    // A filter that is not given leaves no key behind, rather than an empty one. The argument
    // order is not the query order: bills("S1", "PAID") takes the supplier first, yet the target
    // reads pageSize, status, supplierId. Targets are compared as whole strings, so a change in
    // key order fails here too.
    const Case cases[] = {
        {[&] { return sent(api_.suppliers()); }, "/api/v1/inventory/suppliers?limit=200"},
        {[&] { return sent(api_.bills()); }, "/api/v1/accounting/bills?pageSize=100"},
        {[&] { return sent(api_.bills("S1", "PAID")); }, "/api/v1/accounting/bills?pageSize=100&status=PAID&supplierId=S1"},
        {[&] { return sent(api_.payments()); }, "/api/v1/accounting/payments?pageSize=100"},
        {[&] { return sent(api_.payments("S1")); }, "/api/v1/accounting/payments?pageSize=100&supplierId=S1"},
        {[&] { return sent(api_.creditNotes("S1")); }, "/api/v1/accounting/credit-notes?pageSize=100&supplierId=S1"},
        {[&] { return sent(api_.statement("S1")); }, "/api/v1/accounting/suppliers/S1/statement"},
        {[&] { return sent(api_.agedPayables()); }, "/api/v1/accounting/reports/aged-payables"},
        {[&] { return sent(api_.agedPayables("B2")); }, "/api/v1/accounting/reports/aged-payables?branchId=B2"},
        {[&] { return sent(api_.billsDue()); }, "/api/v1/accounting/reports/bills-due?pageSize=200"},
        {[&] { return sent(api_.billsDue("2026-07-30")); }, "/api/v1/accounting/reports/bills-due?pageSize=200&through=2026-07-30"},
    };
    for (const Case& row : cases) {
        // No answers are set for these paths, so the outcome of the call says nothing; the request
        // has been recorded by then, and that is what the checks read.
        failureOf(row.read());
        EXPECT_EQ(last().method, "GET");
        EXPECT_EQ(last().target, row.target);
    }
}

TEST_F(SupplierRequests, ChangesSendExactlyTheirKeys) {
    struct Case {
        std::function<QCoro::Task<void>()> send;
        const char* method;
        const char* target;
        Json body;
    };
    // The refund amount is counted in ten-thousandths: 1,250,000 / 10,000 goes out as the string
    // "125.0000". Terms that are not given are sent as explicit nulls, not left out, so both keys
    // are present in either changeTerms body. An action without a reason still sends an empty
    // object.
    const Case cases[] = {
        {[&] { return sent(api_.billAction("b1", "approve")); }, "POST", "/api/v1/accounting/bills/b1/approve", Json::object()},
        {[&] { return sent(api_.billAction("b1", "hold", "Goods missing")); }, "POST", "/api/v1/accounting/bills/b1/hold",
         {{"reason", "Goods missing"}}},
        {[&] { return sent(api_.typeInvoice("b1", "INV-7", "2026-06-01")); }, "POST", "/api/v1/accounting/bills/b1/invoice",
         {{"invoiceNumber", "INV-7"}, {"invoiceDate", "2026-06-01"}}},
        {[&] { return sent(api_.reversePayment("p1", "Wrong bill")); }, "POST", "/api/v1/accounting/payments/p1/reverse",
         {{"reason", "Wrong bill"}}},
        {[&] { return sent(api_.refund("n1", BigInteger(1'250'000), "2026-06-30", "bank-1")); }, "POST",
         "/api/v1/accounting/credit-notes/n1/refund", {{"moneyAccountId", "bank-1"}, {"amount", "125.0000"}, {"date", "2026-06-30"}}},
        {[&] { return sent(api_.changeTerms("S1", 30, "SERVICES")); }, "PATCH", "/api/v1/inventory/suppliers/S1",
         {{"payment_days", 30}, {"withholding_type", "SERVICES"}}},
        {[&] { return sent(api_.changeTerms("S1", std::nullopt, std::nullopt)); }, "PATCH", "/api/v1/inventory/suppliers/S1",
         {{"payment_days", nullptr}, {"withholding_type", nullptr}}},
    };
    for (const Case& row : cases) {
        failureOf(row.send());
        EXPECT_EQ(last().method, row.method);
        EXPECT_EQ(last().target, row.target);
        // Both sides are compared as parsed JSON, so spacing in the body text does not matter,
        // while an extra or missing key fails.
        EXPECT_EQ(parseJsonText(last().body), row.body) << row.target;
    }
}

TEST_F(SupplierRequests, BillLinesPostOnlyToLiveExpenseLeavesWithFullCodes) {
    const auto account = [](const char* id, const char* code, const char* type, bool archived = false) {
        return Json{{"id", id}, {"code", code}, {"name", std::string(id) + " name"}, {"nameAr", "حساب"},
                    {"type", type}, {"archived", archived}, {"children", Json::array()}};
    };
    // Two of these accounts survive: rent (610-1, EXPENSE) and fees (620, OTHER_EXPENSE). The
    // others drop out: old is archived, sales is REVENUE, cash is ASSET, short has two digits
    // before its dash, the heading has children and a two-digit code, and the bare string is no
    // account object.
    Json heading = account("6000", "60", "EXPENSE");
    heading["children"] = Json::array({account("rent", "610-1", "EXPENSE"), account("old", "611", "EXPENSE", true),
                                       account("sales", "410", "REVENUE"), account("short", "61-2", "EXPENSE"),
                                       account("fees", "620", "OTHER_EXPENSE"), "not an account"});
    served_.answers["/accounts"] = Json::array({heading, account("cash", "110", "ASSET")});

    const std::vector<BillAccount> taken = runTask(api_.billAccounts());

    const std::vector<BillAccount> expected{{"rent", "rent name", "حساب"}, {"fees", "fees name", "حساب"}};
    EXPECT_EQ(taken, expected);
}

TEST_F(SupplierRequests, MalformedListsFailTheReadWithoutAnAccountingFailure) {
    // An entry that is an object with a wrongly typed id fails the whole read, unlike the bare
    // string above, which is skipped.
    served_.answers["/accounts"] = Json::array({{{"id", 7}, {"code", "610"}, {"type", "EXPENSE"}}});
    EXPECT_THROW(runTask(api_.billAccounts()), TypeError);

    served_.answers["/money-accounts"] = {{"items", "not a list"}};
    EXPECT_THROW(runTask(api_.moneyAccounts()), TypeError);
}

TEST_F(SupplierRequests, MoneyAccountsReadFromABareListKeepTheArchivedOnes) {
    // The list may be the whole answer, without an "items" key around it. The 5 is skipped, a
    // missing "archived" reads as false, and the second account is accepted without a name.
    served_.answers["/money-accounts"] = Json::array(
        {{{"id", "bank-1"}, {"kind", "BANK"}, {"name", "Bank"}}, 5, {{"id", "safe-2"}, {"kind", "CASH"}, {"archived", true}}});

    const std::vector<MoneyAccount> accounts = runTask(api_.moneyAccounts());

    // Asserted, not just expected, because the lines below index both entries.
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].id, "bank-1");
    EXPECT_FALSE(accounts[0].archived);
    EXPECT_EQ(accounts[1].id, "safe-2");
    EXPECT_TRUE(accounts[1].archived);
}

}  // namespace
}  // namespace tovera::test
