/*
 * Drives the asset page through its widgets and checks both what is shown and which requests reach
 * the fake accounting server. A test normally seeds the fake first, then signs in, opens the
 * asset, acts on widgets by key and reads the result back from the page or the recorded requests.
 * The fake assets and the request log are shared through the fixture, so seeding has to come
 * before the page is opened. Replies that are to be lost or refused are armed before the confirm
 * button is clicked.
 */
#include "features/accounting/assets/asset_fixture.h"
#include "ui/controls/tv_table.h"

#include <algorithm>

namespace tovera::test {
namespace {

class AssetPage : public AssetFixture {
protected:
    // Waits until the status widget exists, so callers can look at the page at once. A fatal
    // assertion in a helper returns from the helper alone: on a timeout the failure is recorded,
    // but the calling test goes on to its next line.
    void openAsset(const std::string& id) {
        open(QStringLiteral("/accounting/fixed-assets/") + QString::fromStdString(id));
        ASSERT_TRUE(waitFor(QStringLiteral("asset-status")));
    }
};

TEST_F(AssetPage, EachStatusOffersItsOwnActionsBannerAndBasis) {
    struct Case {
        const char* status;
        // False swaps the purchase's method for NONE. That is what separates the two ACTIVE rows:
        // the one without depreciation has no charge to reverse and loses asset-reverse.
        bool depreciates;
        // Keys expected on the page. The loop checks four keys for each row, so a button missing
        // from this list is asserted to be hidden, as with WAITING_APPROVAL, where the list is
        // empty.
        std::vector<const char*> buttons;
        bool banner;
        bool basis;
    };
    const Case cases[] = {
        {"ACTIVE", true, {"asset-edit", "asset-reverse", "asset-dispose"}, false, true},
        {"ACTIVE", false, {"asset-edit", "asset-dispose"}, false, true},
        {"PAUSED", true, {"asset-edit", "asset-reverse", "asset-resume"}, true, false},
        {"FULLY_DEPRECIATED", true, {"asset-dispose"}, false, true},
        {"DECLINED", false, {"asset-edit"}, true, false},
        {"WAITING_APPROVAL", false, {}, true, false},
        {"DISPOSED", true, {}, false, true},
    };
    signInOwner();
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.status) + (row.depreciates ? " depreciating" : " not depreciating"));
        const std::string id = assets_.addAsset(purchase(row.depreciates ? Json::object() : Json{{"method", "NONE"}}));
        // Each row gets the same basis text, so where basis is false the page has a text to show
        // and leaves it out because of the status.
        assets_.show(id, {{"status", row.status}, {"statusBasis", "As the books stand today"}});
        openAsset(id);
        for (const char* key : {"asset-edit", "asset-reverse", "asset-resume", "asset-dispose"}) {
            // The key is compared as a std::string because comparing two const char pointers would
            // compare addresses and not letters.
            const bool wanted = std::find_if(row.buttons.begin(), row.buttons.end(),
                                             [key](const char* shown) { return std::string(shown) == key; }) != row.buttons.end();
            EXPECT_EQ(shows(QString::fromLatin1(key)), wanted) << key;
        }
        EXPECT_EQ(shows(QStringLiteral("asset-status-banner")), row.banner);
        EXPECT_EQ(shows(QStringLiteral("asset-status-basis")), row.basis);
    }
}

TEST_F(AssetPage, AnInvoiceNumberIsShownAsTheSupplierWroteIt) {
    const std::string id = assets_.addAsset(purchase());
    // The number holds %2 and %1 on purpose. If the line were built with chained QString::arg
    // calls, a marker inside the inserted number could be filled by a later argument, and the text
    // would no longer read INV-%2/%1.
    assets_.show(id, {{"bill", {{"invoiceNumber", "INV-%2/%1"}, {"lineNo", 3}, {"number", "BILL-7"}, {"supplierName", "Cool Co"}}}});
    signInOwner();
    openAsset(id);
    const QList<TextView*> texts = view_->findChildren<TextView*>();
    // Matches the start of the text alone, so whatever follows the line number can change without
    // breaking this test.
    EXPECT_TRUE(std::ranges::any_of(texts, [](const TextView* shown) { return shown->text().startsWith(u"Bill INV-%2/%1 · line 3"); }));
}

TEST_F(AssetPage, WithoutThePostRightTheActionsStayShownButDisabled) {
    const std::string id = assets_.addAsset(purchase());
    signInStaff({"accounting"});
    openAsset(id);
    // Presence and enabled state are checked apart: a hidden button would fail the first
    // expectation, a clickable one the second.
    for (const char* key : {"asset-edit", "asset-reverse"}) {
        EXPECT_TRUE(shows(QString::fromLatin1(key))) << key;
        EXPECT_FALSE(enabled(QString::fromLatin1(key))) << key;
    }
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-post")));
}

TEST_F(AssetPage, TheNewestChargeIsReversedWithATrimmedReasonAndTheAssetResumes) {
    const std::string id = assets_.addAsset(purchase());
    signInOwner();
    openAsset(id);
    EXPECT_EQ(textOf(QStringLiteral("asset-title")), QStringLiteral("Display fridge · FA-2026-0001"));
    // The count of posted charges doubles as the number of the newest one. With 3 posted, the
    // request path below ends in -ch-3/reverse and the row key becomes asset-charge-3-REVERSED.
    const long long posted = (*assets_.asset(id))["posted"].get<long long>();
    ASSERT_GT(posted, 0);
    click(QStringLiteral("asset-reverse"));
    ASSERT_TRUE(waitFor(QStringLiteral("asset-reverse-dialog")));
    auto* reason = find<QLineEdit>(QStringLiteral("reason-field"));
    ASSERT_NE(reason, nullptr);
    // Three blanks count as no reason, so the confirm button has to stay disabled.
    reason->setText(QStringLiteral("   "));
    settle();
    EXPECT_FALSE(enabled(QStringLiteral("asset-reverse-confirm")));
    // The blanks around the words must be gone from the request body checked below, while the
    // single space inside stays.
    reason->setText(QStringLiteral("  Wrong life  "));
    settle();
    click(QStringLiteral("asset-reverse-confirm"));
    // The resume button marks the end of the round trip. The requests and the banner are read
    // after it, since before that the reversal may still be on its way.
    ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("asset-resume")); }));
    const std::string path = "/fixed-assets/" + id + "/charges/" + id + "-ch-" + std::to_string(posted) + "/reverse";
    ASSERT_EQ(accounting_.requestsTo(path).size(), 1u);
    EXPECT_EQ(accounting_.requestsTo(path).front().body, R"({"reason":"Wrong life"})");
    EXPECT_TRUE(shows(QStringLiteral("asset-status-banner")));
    EXPECT_TRUE(shows(QStringLiteral("asset-reversal")));
    EXPECT_TRUE(shows(QString::fromStdString("asset-charge-" + std::to_string(posted) + "-REVERSED")));
    click(QStringLiteral("asset-resume"));
    ASSERT_TRUE(waitUntil([this] { return !shows(QStringLiteral("asset-resume")); }));
    EXPECT_EQ(accounting_.requestsTo("/fixed-assets/" + id + "/resume").front().body, "{}");
    EXPECT_FALSE(shows(QStringLiteral("asset-status-banner")));
}

TEST_F(AssetPage, ALostReversalReplyIsNotSentAgainAndTheAssetIsReadAgain) {
    const std::string id = assets_.addAsset(purchase());
    signInOwner();
    openAsset(id);
    // Counted before the reversal, because opening the page has already read the asset. The last
    // expectation then allows exactly one read more.
    const std::size_t reads = accounting_.requestsTo("/fixed-assets/" + id).size();
    const long long posted = (*assets_.asset(id))["posted"].get<long long>();
    const std::string path = "/fixed-assets/" + id + "/charges/" + id + "-ch-" + std::to_string(posted) + "/reverse";
    // Armed for this path before the click. The reply is lost but the reversal itself takes
    // effect, which is why the asset read afterwards offers asset-resume.
    accounting_.loseNextReply(path);
    click(QStringLiteral("asset-reverse"));
    ASSERT_TRUE(waitFor(QStringLiteral("asset-reverse-dialog")));
    find<QLineEdit>(QStringLiteral("reason-field"))->setText(QStringLiteral("Typo"));
    settle();
    click(QStringLiteral("asset-reverse-confirm"));
    ASSERT_TRUE(waitFor(QStringLiteral("asset-action-error")));
    EXPECT_EQ(textOf(QStringLiteral("asset-action-error")),
              QStringLiteral("We could not confirm this was saved. Check this asset before trying again."));
    ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("asset-resume")); }));
    // A repeated POST would show here as 2. The page may not retry by itself, because it can't
    // tell whether the first one was carried out.
    EXPECT_EQ(accounting_.requestsTo(path).size(), 1u);
    EXPECT_EQ(accounting_.requestsTo("/fixed-assets/" + id).size(), reads + 1);
}

TEST_F(AssetPage, ARefusedReversalStaysInTheDialogWithItsReason) {
    const std::string id = assets_.addAsset(purchase());
    signInOwner();
    openAsset(id);
    const long long posted = (*assets_.asset(id))["posted"].get<long long>();
    // The path names the newest charge, the one the dialog will send, so the refusal meets that
    // request. The code is turned into the sentence expected below.
    accounting_.refuseNext("/fixed-assets/" + id + "/charges/" + id + "-ch-" + std::to_string(posted) + "/reverse", 409,
                           "LATER_CHARGES_POSTED");
    click(QStringLiteral("asset-reverse"));
    ASSERT_TRUE(waitFor(QStringLiteral("asset-reverse-dialog")));
    find<QLineEdit>(QStringLiteral("reason-field"))->setText(QStringLiteral("Typo"));
    settle();
    click(QStringLiteral("asset-reverse-confirm"));
    ASSERT_TRUE(waitFor(QStringLiteral("submit-failure")));
    EXPECT_EQ(textOf(QStringLiteral("submit-failure")),
              QStringLiteral("Only the newest posted charge can be reversed. Reverse the later ones first."));
    // Unlike a lost reply, a refusal keeps the dialog open with the typed reason, so the user can
    // read the message without losing the input.
    EXPECT_TRUE(shows(QStringLiteral("asset-reverse-dialog")));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("reason-field"))->text(), QStringLiteral("Typo"));
}

TEST_F(AssetPage, FoldedRunsOpenOnceAndComingChargesShowThreeUntilAskedForAll) {
    const std::string id = assets_.addAsset(purchase({{"method", "NONE"}}));
    Json schedule = Json::array();
    for (int month = 1; month <= 12; ++month) {
        char date[16];
        // Zero padding keeps the dates in ISO form, as in 2025-03-28, and day 28 exists in every
        // month. Ten characters and the terminator fit the 16 bytes.
        std::snprintf(date, sizeof date, "2025-%02d-28", month);
        schedule.push_back({{"index", month}, {"date", date}, {"amount", "10.0000"}, {"state", "POSTED"}, {"chargeId", "c" + std::to_string(month)}});
    }
    for (int month = 1; month <= 4; ++month) {
        char date[16];
        std::snprintf(date, sizeof date, "2026-%02d-28", month);
        // Numbering goes on from the posted year, giving 13 to 16. Three coming charges are shown
        // at first, so 15 is visible and 16 is not.
        schedule.push_back({{"index", 12 + month}, {"date", date}, {"amount", "10.0000"}, {"state", "WORKED_OUT"}});
    }
    // The run spans the first twelve schedule entries: 12 charges of 10 make 120. Its from date
    // forms the key of the folded row.
    assets_.show(id, {{"schedule", schedule},
                      {"scheduleRuns", {{{"from", "2025-01-28"}, {"to", "2025-12-28"}, {"count", 12}, {"amount", "120.0000"},
                                         {"yearText", "2025 in full"}, {"accumulatedAfter", "120.0000"}, {"firstEntryNumber", "JE-1"}}}}});
    signInOwner();
    openAsset(id);
    EXPECT_TRUE(shows(QStringLiteral("asset-run-2025-01-28")));
    EXPECT_FALSE(shows(QStringLiteral("asset-charge-1-POSTED")));
    EXPECT_TRUE(shows(QStringLiteral("asset-charge-15-WORKED_OUT")));
    EXPECT_FALSE(shows(QStringLiteral("asset-charge-16-WORKED_OUT")));
    auto* run = find<TvTableRowView>(QStringLiteral("asset-run-2025-01-28"));
    ASSERT_NE(run, nullptr);
    // Opening the run replaces its row with the twelve charges. The pointer is not used after this
    // tap, as the row is no longer shown.
    run->tap();
    settle();
    EXPECT_FALSE(shows(QStringLiteral("asset-run-2025-01-28")));
    EXPECT_TRUE(shows(QStringLiteral("asset-charge-1-POSTED")));
    EXPECT_TRUE(shows(QStringLiteral("asset-charge-12-POSTED")));
    click(QStringLiteral("asset-schedule-all"));
    EXPECT_TRUE(shows(QStringLiteral("asset-charge-16-WORKED_OUT")));
    EXPECT_FALSE(shows(QStringLiteral("asset-schedule-all")));
}

}  // namespace
}  // namespace tovera::test
