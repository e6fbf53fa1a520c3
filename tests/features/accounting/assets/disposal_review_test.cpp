/*
 * Follows a disposal from the filled form through its review to the asset page, and back again by
 * undoing it. The fixture holds one asset at a time, and review() drives the form until the gain
 * or loss is on screen; the tests then read the labels and the recorded requests. Signing in has
 * to come before review(). A reply that is to be refused, held or lost has to be arranged before
 * the action that sends its request.
 */
#include <QLineEdit>

#include "features/accounting/assets/asset_record_panels.h"
#include "features/accounting/assets/disposal_fixture.h"

namespace tovera::test {
namespace {

// A display fridge bought for 1,200 six months ago and not depreciated: its
// book value is its cost.
class DisposalReview : public DisposalFixture {
protected:
    void SetUp() override {
        DisposalFixture::SetUp();
        // With no depreciation the book value stays 1,200, so the gain or loss is simply the
        // amount received less 1,200.
        id_ = assets_.addAsset(purchase({{"method", "NONE"}}));
    }
    // A fresh page each time, from elsewhere.
    void openForm() {
        open(QStringLiteral("/accounting"));
        open(disposePage(id_));
        ASSERT_TRUE(waitFor(QStringLiteral("dispose-method-SALE")));
    }
    // The form filled for `kind` and its review asked for.
    void review(const char* kind, const QString& amount = {}, int received = 0) {
        openForm();
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("dispose-method-") + QString::fromLatin1(kind)));
        // The free kinds come without an amount, and their amount and destination fields are
        // disabled, so both are skipped.
        if (!amount.isEmpty()) {
            type(QStringLiteral("dispose-amount"), amount);
            pick(QStringLiteral("dispose-received"), received);
        }
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("dispose-review")));
        ASSERT_TRUE(waitFor(QStringLiteral("dispose-gain-loss")));
    }
    // The label beside the amount keyed `key`.
    QString labelOf(const QString& key) {
        // The label has no key of its own. It is taken to be the first text under the parent of
        // the amount, so a text placed ahead of it there would be returned instead. An unknown key
        // gives an empty string.
        QWidget* amount = find(key);
        if (amount == nullptr) return {};
        const QList<TextView*> texts = amount->parentWidget()->findChildren<TextView*>();
        return texts.isEmpty() ? QString() : texts.front()->text();
    }
    // The second text of the review panel, the one below its heading. The panel has to be on
    // screen already, which review() sees to.
    QString subtitle() {
        auto* panel = find(QStringLiteral("dispose-review-panel"));
        const QList<TextView*> texts = panel->findChildren<TextView*>();
        return texts.size() > 1 ? texts.at(1)->text() : QString();
    }
    // The bodies in the order they were sent, so back() is the latest question asked.
    std::vector<Json> previews() const {
        std::vector<Json> bodies;
        for (const RecordedRequest& request : accounting_.requestsTo(disposalPath(id_) + "/preview")) bodies.push_back(Json::parse(request.body));
        return bodies;
    }

    std::string id_;
};

TEST_F(DisposalReview, EachKindShowsWhereTheMoneyWentAndTheGainOrLossExactly) {
    struct Case {
        const char* kind;
        const char* amount;
        int received;
        const char* receivedLabel;
        const char* subtitleEnd;
        const char* result;
        const char* size;
    };
    // Against a book value of 1,200, receiving 1,450.50 is a gain of 250.50, a credit of 949.50 is
    // a loss of 250.50, and exactly 1,200 is neither. Giving the asset away or scrapping it loses
    // the full 1,200.
    const Case cases[] = {
        {"SALE", "1450.50", 0, "Amount received", " · EGP\u00A01,450.50 into National Bank", "Gain", "EGP\u00A0250.50"},
        {"TRADE_IN", "949.50", 1, "Credit from Cairo Cooling Co.", " · EGP\u00A0949.50 · credit from Cairo Cooling Co.", "Loss", "EGP\u00A0250.50"},
        {"SALE", "1200", 0, "Amount received", " · EGP\u00A01,200.00 into National Bank", "No gain or loss", "EGP\u00A00.00"},
        {"DONATION", "", 0, "Amount received", " · EGP\u00A00.00", "Loss", "EGP\u00A01,200.00"},
        {"SCRAPPING", "", 0, "Amount received", " · EGP\u00A00.00", "Loss", "EGP\u00A01,200.00"},
    };
    signInOwner();
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.kind) + " " + row.amount);
        ASSERT_NO_FATAL_FAILURE(review(row.kind, QString::fromLatin1(row.amount), row.received));
        EXPECT_EQ(labelOf(QStringLiteral("dispose-received-amount")), QString::fromLatin1(row.receivedLabel));
        // Read as UTF-8 because the expected text holds a middle dot and a no-break space after
        // EGP, which Latin-1 would turn into wrong characters.
        EXPECT_TRUE(subtitle().endsWith(QString::fromUtf8(row.subtitleEnd))) << subtitle().toStdString();
        EXPECT_EQ(labelOf(QStringLiteral("dispose-gain-loss")), QString::fromLatin1(row.result));
        EXPECT_EQ(textOf(QStringLiteral("dispose-gain-loss")), QString::fromUtf8(row.size));
        // The asset has no charges, so nothing is posted ahead of the disposal entry and the
        // heading does not begin with "Then".
        EXPECT_FALSE(shows(QStringLiteral("dispose-posts-first")));
        EXPECT_TRUE(textOf(QStringLiteral("dispose-entry-heading")).startsWith(QStringLiteral("Posts one entry dated ")));
    }
}

TEST_F(DisposalReview, TheWordsOfAGainOrLossFollowItsSignAndItsSizeLosesTheMinus) {
    struct Case {
        const char* wire;
        const char* word;
        const char* size;
    };
    // Zero is judged by value, so "-0.0000" is no loss in spite of its minus. Only the sign is
    // removed from the size: "-250.5" becomes "250.5" with its decimals as they were.
    for (const Case& row : {Case{"-250.0000", "Loss", "250.0000"}, Case{"-250.5", "Loss", "250.5"},
                            Case{"0", "No gain or loss", "0"}, Case{"-0.0000", "No gain or loss", "0.0000"},
                            Case{"12.0000", "Gain", "12.0000"}}) {
        SCOPED_TRACE(row.wire);
        EXPECT_EQ(assets::gainOrLossWord(row.wire), QString::fromLatin1(row.word));
        EXPECT_EQ(assets::withoutSign(row.wire), QString::fromLatin1(row.size));
    }
}

TEST_F(DisposalReview, ChargesDueByTheDateAreListedFirstAndTheEntryFollows) {
    // The service last posted two months ago: the two charges since post before the disposal.
    const QDate back = QDate::fromString(QString::fromStdString(today_), Qt::ISODate).addMonths(-2);
    assets_.setToday(back.toString(Qt::ISODate).toStdString());
    // Replaces the asset from SetUp, which has no depreciation and so no charges. It has to be
    // added after the date is moved back and before review() opens the page for id_.
    id_ = assets_.addAsset(purchase());
    signInOwner();
    ASSERT_NO_FATAL_FAILURE(review("SCRAPPING"));
    ASSERT_TRUE(shows(QStringLiteral("dispose-posts-first")));
    EXPECT_TRUE(shows(QStringLiteral("dispose-first-0")));
    EXPECT_TRUE(shows(QStringLiteral("dispose-first-1")));
    // The rows count from 0, so two charges fill 0 and 1 and there must be no row 2.
    EXPECT_FALSE(shows(QStringLiteral("dispose-first-2")));
    EXPECT_TRUE(textOf(QStringLiteral("dispose-first-after-1")).startsWith(QStringLiteral("EGP\u00A0")));
    EXPECT_TRUE(textOf(QStringLiteral("dispose-entry-heading")).startsWith(QStringLiteral("Then posts one entry dated ")));
}

TEST_F(DisposalReview, AnAccountPickedAsksAgainAndAFailedAskKeepsDisposingOffUntilOneSucceeds) {
    signInOwner();
    ASSERT_NO_FATAL_FAILURE(review("SALE", QStringLiteral("900")));
    EXPECT_TRUE(enabled(QStringLiteral("dispose-confirm")));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("dispose-gain"))->currentText(), QStringLiteral("4910 Gain on disposal of assets"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("dispose-loss"))->count(), 2);

    // Arranged before the pick because picking an account sends a new preview by itself.
    accounting_.refuseNext(disposalPath(id_) + "/preview", 400, "INVALID_ACCOUNT");
    pick(QStringLiteral("dispose-gain"), 1);
    ASSERT_TRUE(waitFor(QStringLiteral("dispose-problem")));
    // The entry on screen still belongs to the old account, so disposing stays off until a preview
    // for the new one succeeds.
    EXPECT_EQ(textOf(QStringLiteral("dispose-review-stale")),
              QStringLiteral("Pick the account again to see the entry before you dispose."));
    EXPECT_FALSE(enabled(QStringLiteral("dispose-confirm")));
    // The refused request already carried the new account.
    EXPECT_EQ(previews().back()["gainAccountId"], "acc-4920");

    click(QStringLiteral("dispose-back"));
    ASSERT_TRUE(waitFor(QStringLiteral("dispose-method-SALE")));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("dispose-amount"))->text(), QStringLiteral("900"));
    // The form kept the picked account as well as the amount. This preview is not refused, so the
    // same account now gets its entry and disposing is allowed again.
    click(QStringLiteral("dispose-review"));
    ASSERT_TRUE(waitFor(QStringLiteral("dispose-gain-loss")));
    EXPECT_EQ(previews().back()["gainAccountId"], "acc-4920");
    EXPECT_EQ(find<QComboBox>(QStringLiteral("dispose-gain"))->currentText(), QStringLiteral("4920 Other income"));
    EXPECT_TRUE(enabled(QStringLiteral("dispose-confirm")));
}

TEST_F(DisposalReview, DisposingPostsWithTheVersionAndTheAssetPageShowsTheDisposalUntilItIsUndone) {
    signInOwner();
    ASSERT_NO_FATAL_FAILURE(review("SALE", QStringLiteral("850.50")));
    click(QStringLiteral("dispose-confirm"));
    ASSERT_TRUE(waitFor(QStringLiteral("asset-disposal")));
    // The preview went to a longer path that ends in "/preview" and is not in this list, so the
    // first request here is the disposal itself.
    const Json sent = Json::parse(accounting_.requestsTo(disposalPath(id_)).front().body);
    // The version lets the service refuse a disposal of an asset that has changed since it was
    // shown.
    EXPECT_EQ(sent["version"], 1);
    EXPECT_EQ(sent["amount"], "850.50");
    EXPECT_EQ(sent["receivedAccountId"], "bank-1");
    EXPECT_EQ(labelOf(QStringLiteral("asset-disposal-result")), QStringLiteral("Loss"));
    // 1,200 less the 850.50 received is a loss of 349.50, shown without a minus.
    EXPECT_EQ(textOf(QStringLiteral("asset-disposal-result")), QStringLiteral("EGP\u00A0349.50"));
    EXPECT_TRUE(shows(QStringLiteral("asset-entry-posted")));
    ASSERT_TRUE(shows(QStringLiteral("asset-undo-disposal")));

    click(QStringLiteral("asset-undo-disposal"));
    ASSERT_TRUE(waitFor(QStringLiteral("asset-reason-dialog")));
    EXPECT_EQ(find<QDialog>(QStringLiteral("asset-reason-dialog"))->windowTitle(), QStringLiteral("Undo the disposal of FA-2026-0001?"));
    find<QLineEdit>(QStringLiteral("reason-field"))->setText(QStringLiteral("Buyer backed out"));
    settle();
    click(QStringLiteral("reason-confirm"));
    // Undoing must both remove the disposal and bring back the button to dispose, so the test
    // waits for the two together.
    ASSERT_TRUE(waitUntil([this] { return !shows(QStringLiteral("asset-disposal")) && shows(QStringLiteral("asset-dispose")); }));
    EXPECT_EQ(accounting_.requestsTo(disposalPath(id_) + "/undo").front().body, R"({"reason":"Buyer backed out"})");
    EXPECT_EQ((*assets_.asset(id_))["status"], "ACTIVE");
    EXPECT_FALSE(shows(QStringLiteral("asset-entry-posted")));
}

TEST_F(DisposalReview, ALostDisposalIsNotSentAgainAndTheAssetPageSaysToCheck) {
    signInOwner();
    ASSERT_NO_FATAL_FAILURE(review("DONATION"));
    // The service carries out the disposal and only its answer is lost. Sending it again could
    // therefore repeat something already done.
    accounting_.loseNextReply(disposalPath(id_));
    click(QStringLiteral("dispose-confirm"));
    ASSERT_TRUE(waitFor(QStringLiteral("asset-notice")));
    EXPECT_EQ(textOf(QStringLiteral("asset-notice")),
              QStringLiteral("We could not confirm this was saved. Check this asset before trying again."));
    EXPECT_EQ(accounting_.requestsTo(disposalPath(id_)).size(), 1u);
    // The reloaded page shows the disposal, which confirms that it had gone through.
    ASSERT_TRUE(waitFor(QStringLiteral("asset-disposal")));
}

TEST_F(DisposalReview, AReviewRebuiltWhileTheDisposalIsSentCannotSendItAgainAndItsLostReplyStillLeads) {
    signInOwner();
    ASSERT_NO_FATAL_FAILURE(review("DONATION"));
    accounting_.holdNextReply(disposalPath(id_));
    click(QStringLiteral("dispose-confirm"));
    // The request has to have reached the service before the button is pressed again; otherwise
    // the test would not cover a disposal under way.
    ASSERT_TRUE(waitForHeld());
    pressAcrossRebuilds(QStringLiteral("dispose-confirm"));
    // Dropping the held reply turns it into a lost one, and the notice has to appear even though
    // the review was rebuilt in between.
    cloud_.dropHeld();
    ASSERT_TRUE(waitFor(QStringLiteral("asset-notice")));
    EXPECT_EQ(accounting_.requestsTo(disposalPath(id_)).size(), 1u);
}

TEST_F(DisposalReview, AnAssetChangedMeanwhileIsRefusedUnderTheButtonAndWithoutPostNothingIsSent) {
    signInOwner();
    ASSERT_NO_FATAL_FAILURE(review("DONATION"));
    // Changes the asset after its review was shown, so the version sent with the disposal is out
    // of date.
    assets_.touch(id_);
    click(QStringLiteral("dispose-confirm"));
    ASSERT_TRUE(waitFor(QStringLiteral("submit-failure")));
    EXPECT_EQ(textOf(QStringLiteral("submit-failure")),
              QStringLiteral("Someone changed this asset since it was shown. Check it and try again."));
    // A refusal leaves the review open, unlike a lost reply, which leads to the asset page.
    EXPECT_TRUE(shows(QStringLiteral("dispose-review-panel")));

    // This staff member lacks accounting_post. The preview still works, and the accounts and the
    // way back stay usable; only the confirm button is off.
    signInStaff({"accounting"});
    open(QStringLiteral("/accounting"));
    ASSERT_NO_FATAL_FAILURE(review("DONATION"));
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-post")));
    EXPECT_FALSE(enabled(QStringLiteral("dispose-confirm")));
    EXPECT_TRUE(enabled(QStringLiteral("dispose-gain")));
    EXPECT_TRUE(enabled(QStringLiteral("dispose-back")));
}

}  // namespace
}  // namespace tovera::test
