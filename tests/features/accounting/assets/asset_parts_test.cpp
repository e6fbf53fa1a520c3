/*
 * Checks the helpers behind the asset pages without opening a page: account rules, account and
 * method texts, status chips and breadcrumb labels. Most tests pass small hand-built values in and
 * compare the exact text or flag that comes back. Two singletons carry state between tests, the
 * look with its language and the crumb labels, so the fixture resets the first and the crumb test
 * clears the second itself.
 */
#include <gtest/gtest.h>

#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/common/breadcrumb.h"
#include "protocol/accounting/fixed_assets.h"
#include "protocol/accounting/ledger.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

using namespace tovera::assets;

AccountNode node(std::string code, std::string type, std::vector<AccountNode> children = {}, bool archived = false) {
    AccountNode account;
    // The id is built before code is moved from. The name then reads account.code, because the
    // parameter has been given up by that point.
    account.id = "id-" + code;
    account.code = std::move(code);
    account.name = "Name " + account.code;
    account.type = std::move(type);
    account.children = std::move(children);
    account.archived = archived;
    return account;
}

class AssetParts : public ::testing::Test {
protected:
    // The look is one instance for the whole process. Without this reset, a test that switched to
    // Arabic would change the texts expected by those that run after it.
    void TearDown() override { arabic(false); }
    static void arabic(bool on) { ToveraLook::instance().apply(QLocale(on ? QLocale::Arabic : QLocale::English), false); }
};

TEST_F(AssetParts, AccountRulesReadTheCodeAndTheType) {
    struct Case {
        const char* code;
        const char* type;
        bool asset;
        bool accumulated;
        bool expense;
    };
    // The rows mark the edges of each rule. An asset account needs type ASSET and a code from 1200
    // to 1289; 1290 is accumulated even with type EQUITY; an expense account goes by type, so 1210
    // with EXPENSE counts. The codes 121 and 12A0 fail for being too short and for holding a
    // letter.
    const Case cases[] = {
        {"1210", "ASSET", true, false, false},   {"1200", "ASSET", true, false, false},
        {"1289", "ASSET", true, false, false},   {"1290", "ASSET", false, true, false},
        {"1290", "EQUITY", false, true, false},  {"1300", "ASSET", false, false, false},
        {"121", "ASSET", false, false, false},   {"1210", "EXPENSE", false, false, true},
        {"7101", "OTHER_EXPENSE", false, false, true}, {"12A0", "ASSET", false, false, false},
    };
    for (const Case& row : cases) {
        const AccountNode account = node(row.code, row.type);
        EXPECT_EQ(isAssetAccount(account), row.asset) << row.code << " " << row.type;
        EXPECT_EQ(isAccumulatedAccount(account), row.accumulated) << row.code << " " << row.type;
        EXPECT_EQ(isExpenseAccount(account), row.expense) << row.code << " " << row.type;
    }
}

TEST_F(AssetParts, LeavesAreChildlessLiveAccountsCodedPastThreeCharacters) {
    // Each account but two breaks one condition: 12 and 121 have children, 1211 is archived, and
    // 129 is childless but has three characters. That leaves 1210 and 7101, in tree order.
    const std::vector<AccountNode> roots{
        node("12", "ASSET", {node("121", "ASSET", {node("1210", "ASSET"), node("1211", "ASSET", {}, true)}), node("129", "ASSET")}),
        node("7101", "EXPENSE")};
    std::vector<std::string> codes;
    for (const AccountNode* leaf : leafAccounts(roots)) codes.push_back(leaf->code);
    EXPECT_EQ(codes, (std::vector<std::string>{"1210", "7101"}));
    EXPECT_EQ(accountByCode(leafAccounts(roots), "7101")->id, "id-7101");
    EXPECT_EQ(accountByCode(leafAccounts(roots), "121"), nullptr);
}

TEST_F(AssetParts, AnAccountTextPrefersTheSentNameInEnglishAndTheChartsArabicName) {
    AccountNode equipment = node("1210", "ASSET");
    equipment.name = "Equipment";
    equipment.nameAr = "معدات";
    const std::vector<AccountNode> roots{node("12", "ASSET", {equipment})};
    // In English a sent name wins over the chart's own, the chart's name fills in when none is
    // sent, and an unknown code stands alone.
    EXPECT_EQ(accountText(roots, "1210", std::string("Fridges")), QStringLiteral("1210 Fridges"));
    EXPECT_EQ(accountText(roots, "1210"), QStringLiteral("1210 Equipment"));
    EXPECT_EQ(accountText(roots, "9999"), QStringLiteral("9999"));
    arabic(true);
    // In Arabic the chart's name wins over the sent one. U+2066 and U+2069 isolate the code as
    // left-to-right, so its digits keep their place beside the Arabic text.
    EXPECT_EQ(accountText(roots, "1210", std::string("Fridges")), QStringLiteral("\u20661210\u2069 معدات"));
    // With no chart entry there is no Arabic name, so the sent name is used and U+2068 isolates
    // the whole text by its own first strong direction.
    EXPECT_EQ(accountText(roots, "9999", std::string("Cash")), QStringLiteral("\u20689999 Cash\u2069"));
}

TEST_F(AssetParts, SentencesEndEachTextOnceAndDropTheEmptyOnes) {
    // Posted gains a full stop, the empty text vanishes, and Waits. is trimmed and keeps the stop
    // it has.
    EXPECT_EQ(sentences({QStringLiteral("Posted"), QString(), QStringLiteral("  Waits.  ")}), QStringLiteral("Posted. Waits."));
    // The Arabic question mark sits before a closing isolate mark. The check for an ending has to
    // look past that mark, or a second stop would be added.
    EXPECT_EQ(sentences({QStringLiteral("هل سُجل؟\u2069"), QStringLiteral("Done!")}), QStringLiteral("هل سُجل؟\u2069 Done!"));
    EXPECT_EQ(sentences({QStringLiteral(" "), QString()}), QString());
}

TEST_F(AssetParts, MethodLinesAndChipsFollowTheirCodes) {
    EXPECT_EQ(methodLine("MONTHS", std::nullopt, "DECLINING", std::string("20"), "RATE"),
              QStringLiteral("Declining · Rate 20% a year · monthly"));
    EXPECT_EQ(methodLine("YEARS", 60, "STRAIGHT_LINE", std::nullopt, "LIFE"),
              QStringLiteral("Straight line · Effective life 60 months · yearly"));
    // NONE overrides the rest: the life of 60 and the monthly charges are passed but don't appear.
    EXPECT_EQ(methodLine("MONTHS", 60, "NONE", std::nullopt, "LIFE"), QStringLiteral("No depreciation"));
    FixedAsset asset;
    asset.status = "ACTIVE";
    asset.nextCharge = NextCharge{"2026-03-31", "1250.5", ""};
    EXPECT_EQ(assetChipText(asset), QStringLiteral("Active · next 1,250.50 on 31 Mar"));
    // The second argument asks for the longer wording, which adds the word charge and the year.
    EXPECT_EQ(assetChipText(asset, true), QStringLiteral("Active · next charge 1,250.50 on 31 Mar 2026"));
    asset.status = "DISPOSED";
    asset.disposal = AssetDisposal{.date = "2026-04-02", .method = "TRADE_IN"};
    EXPECT_EQ(assetChipText(asset, true), QStringLiteral("Disposed · traded in 2 Apr 2026"));
    // An unknown status is shown as sent. The next charge and the disposal set above are still
    // there and must not leak into the text.
    asset.status = "SOMETHING_NEW";
    EXPECT_EQ(assetChipText(asset), QStringLiteral("SOMETHING_NEW"));
}

TEST_F(AssetParts, RememberingAnAssetNamesItsCrumbAndRedrawsOnlyOnAChange) {
    // Clears names other tests may have left, so the crumb starts from its general label.
    CrumbLabels::instance().forget();
    const Crumb crumb = assetCrumb("fa-7");
    EXPECT_EQ(crumb.text(), QStringLiteral("Asset"));
    EXPECT_EQ(crumb.path, QStringLiteral("/accounting/fixed-assets/fa-7"));
    int redraws = 0;
    // Counted only while this test runs: the notifier outlives it.
    QObject counter;
    QObject::connect(&CrumbLabels::instance(), &CrumbLabels::changed, &counter, [&redraws] { ++redraws; });
    FixedAsset asset;
    asset.id = "fa-7";
    asset.number = "FA-2026-0007";
    rememberAsset(asset);
    rememberAsset(asset);
    EXPECT_EQ(redraws, 1);
    // The crumb was made before the asset was remembered and yet shows the number, so its text is
    // looked up at each call and not stored.
    EXPECT_EQ(crumb.text(), QStringLiteral("FA-2026-0007"));
    EXPECT_FALSE(assetCrumb("fa-7", false).path.has_value());
    CrumbLabels::instance().forget();
    EXPECT_EQ(crumb.text(), QStringLiteral("Asset"));
}

}  // namespace
}  // namespace tovera::test
