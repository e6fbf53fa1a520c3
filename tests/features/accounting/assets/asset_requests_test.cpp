/*
 * Checks the HTTP requests that the fixed assets client sends and how it reads the replies. Calls
 * go through the fixture's HTTP client to fake servers that record them; runTask yields a result,
 * while failureOf yields the failure, if there was one. Many tests ignore the outcome and look at
 * the last recorded request, so that request has to be inspected before another is sent. The fake
 * assets keep state within a test, which the version and numbering checks depend on.
 */
#include "features/accounting/assets/fixed_assets_api.h"
#include "features/accounting/common/accounting_http_fixture.h"
#include "protocol/accounting/fixed_assets.h"
#include "protocol/accounting/ledger.h"
#include "protocol/accounting/payments.h"
#include "support/fake_accounting_assets.h"

namespace tovera::test {
namespace {

class AssetRequests : public AccountingHttpFixture {
protected:
    void SetUp() override {
        AccountingHttpFixture::SetUp();
        accounting_.addFamily(assets_);
    }
    // Needs at least one recorded request. The tests call it afresh after each send and don't hold
    // on to the reference.
    const RecordedRequest& last() const { return accounting_.requests().back(); }
    // A complete purchase with easy figures: 1200.00 over 12 months with no scrap value makes 100
    // a month, the amount the preview test expects.
    Json paidBody() const {
        return {{"name", "Fridge"}, {"branchId", "B1"}, {"typeId", nullptr}, {"origin", "PAID"},
                {"purchaseDate", "2026-01-10"}, {"cost", "1200.00"}, {"moneyAccountId", "bank-1"},
                {"depreciationStart", "2026-01-10"}, {"method", "STRAIGHT_LINE"}, {"setBy", "LIFE"},
                {"lifeMonths", 12}, {"scrapValue", "0"}, {"charges", "MONTHS"}, {"assetAccountId", "acc-1210"},
                {"expenseAccountId", "acc-7101"}, {"accumulatedAccountId", "acc-1290"}};
    }

    FakeAccountingAssets assets_;
    CloudFixedAssetsApi api_{http_};
};

TEST_F(AssetRequests, TheRegisterSendsOnlyTheFiltersGivenInTheirOrder) {
    struct Case {
        AssetFilter filter;
        const char* target;
    };
    // Unset filters leave no trace in the query, not even an empty name, and with none set the
    // question mark goes too. The order is tab, status, branchId, typeId, whichever of them are
    // present.
    const Case cases[] = {
        {{}, "/api/v1/accounting/fixed-assets"},
        {{.tab = "DISPOSED"}, "/api/v1/accounting/fixed-assets?tab=DISPOSED"},
        {{.tab = "REGISTER", .status = "ACTIVE", .branchId = "B1", .typeId = "T2"},
         "/api/v1/accounting/fixed-assets?tab=REGISTER&status=ACTIVE&branchId=B1&typeId=T2"},
        {{.branchId = "B1", .typeId = "T2"}, "/api/v1/accounting/fixed-assets?branchId=B1&typeId=T2"},
    };
    for (const Case& row : cases) {
        // Runs the call to its end and drops the outcome, since the request target is all that
        // matters here.
        failureOf(api_.assets(row.filter));
        EXPECT_EQ(last().target, row.target);
    }
}

TEST_F(AssetRequests, SuppliersAreAskedOutsideTheAccountingBase) {
    failureOf(api_.suppliers());
    // Read from cloud_ and not through last(), because this path lies outside /api/v1/accounting.
    EXPECT_EQ(cloud_.requests().back().target, "/api/v1/inventory/suppliers?limit=200");
}

TEST_F(AssetRequests, CommandsWithoutArgumentsSendAnEmptyObjectAndReasonsTravelAlone) {
    const std::string id = assets_.addAsset(paidBody());
    struct Case {
        // A function and not a task, so each request is sent when its row is reached. Tasks
        // created in the table could send their requests before the loop begins, and last() would
        // then no longer belong to the row.
        std::function<QCoro::Task<void>()> send;
        const char* method;
        const char* path;
        const char* body;
    };
    // Brings calls with different result types to one task type. The task is taken by value and so
    // lives in the coroutine's own frame until it has been awaited.
    const auto ignore = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
    const Case cases[] = {
        {[&] { return ignore(api_.approve(id)); }, "POST", "/approve", "{}"},
        {[&] { return ignore(api_.resume(id)); }, "POST", "/resume", "{}"},
        {[&] { return ignore(api_.decline(id, "Not ours")); }, "POST", "/decline", R"({"reason":"Not ours"})"},
        {[&] { return ignore(api_.undoDisposal(id, "Wrong day")); }, "POST", "/disposal/undo", R"({"reason":"Wrong day"})"},
        {[&] { return ignore(api_.reverseCharge(id, "ch-9", "Typo")); }, "POST", "/charges/ch-9/reverse", R"({"reason":"Typo"})"},
        {[&] { return ignore(api_.archiveType("T1")); }, "POST", "", "{}"},
    };
    for (const Case& row : cases) {
        failureOf(row.send());
        EXPECT_EQ(last().method, row.method);
        // An empty path marks the type command, which lives under fixed-asset-types and has no
        // asset id.
        const std::string path = std::string(row.path).empty() ? "/api/v1/accounting/fixed-asset-types/T1/archive"
                                                               : "/api/v1/accounting/fixed-assets/" + id + row.path;
        EXPECT_EQ(last().path(), path);
        EXPECT_EQ(last().body, row.body) << path;
    }
}

TEST_F(AssetRequests, AnUpdateOfTheNameAloneSendsTheVersionAndTheName) {
    const std::string id = assets_.addAsset(paidBody());
    // The new asset has version 1, and the accepted change raises it to 2. The body holds the two
    // given fields and nothing filled in by the client.
    const FixedAsset changed = runTask(api_.update(id, Json{{"version", 1}, {"name", "Big fridge"}}));
    EXPECT_EQ(last().method, "PATCH");
    EXPECT_EQ(last().body, R"({"version":1,"name":"Big fridge"})");
    EXPECT_EQ(changed.name, "Big fridge");
    EXPECT_EQ(changed.version, 2);
    // Sends version 1 again although the asset is now at 2, so the server refuses it and the name
    // stays Big fridge.
    const std::optional<AccountingFailure> stale = failureOf(api_.update(id, Json{{"version", 1}, {"name", "Again"}}));
    ASSERT_TRUE(stale.has_value());
    EXPECT_EQ(stale->code(), "ASSET_CHANGED");
}

TEST_F(AssetRequests, ListsKeepTheirObjectsOnlyAndAMissingListIsEmpty) {
    // One object, a number and a string: the last two are dropped without failing the call, which
    // leaves a size of 1.
    assets_.setMoneyAccounts({{{"id", "A"}, {"kind", "BANK"}}, Json(7), Json("x")});
    EXPECT_EQ(runTask(api_.moneyAccounts()).size(), 1u);
    assets_.setMoneyAccounts({});
    EXPECT_TRUE(runTask(api_.moneyAccounts()).empty());
    assets_.setTypes({{{"id", "T1"}, {"name", "Fridges"}}, {{"id", "T2"}, {"name", "Shelves"}}});
    const std::vector<AssetType> types = runTask(api_.types());
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[1].name, "Shelves");
    EXPECT_EQ(runTask(api_.accounts()).size(), 4u);
}

TEST_F(AssetRequests, APreviewChangesNothingAndACreateAnswersTheStoredAsset) {
    const AssetPreview preview = runTask(api_.preview(paidBody()));
    EXPECT_EQ(preview.number, "FA-2026-0001");
    // The preview lists the first three charges, while the created asset below carries all twelve.
    EXPECT_EQ(preview.firstCharges.size(), 3u);
    EXPECT_EQ(preview.firstCharges.front().amount, "100.0000");
    // The preview must not store an asset or use up a number, which is why the create that follows
    // still gets FA-2026-0001.
    EXPECT_TRUE(assets_.assets().empty());
    const FixedAsset made = runTask(api_.create(paidBody()));
    EXPECT_EQ(made.number, "FA-2026-0001");
    EXPECT_EQ(made.schedule.size(), 12u);
    EXPECT_EQ(made.moneyAccountId, "bank-1");
    // The body sent the account's id, acc-1210; the reply is read back as an account with its
    // code.
    EXPECT_EQ(made.assetAccount.code, "1210");
}

}  // namespace
}  // namespace tovera::test
