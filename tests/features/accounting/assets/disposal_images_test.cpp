/*
 * Produces pictures of the asset page and the disposal form and review in their different states.
 * Each test brings the fake asset into the needed state, directly or by working through the form,
 * and then names a page, a key on it and a picture. Where a look needs more than the bare page, a
 * callback fills the form or opens the dialog.
 */
#include "features/accounting/assets/disposal_fixture.h"

namespace tovera::test {
namespace {

// The asset page waiting for approval and after a disposal, the decline
// dialog, and the disposal form and its review, in the accounting frame:
// English and Arabic, light and dark, wide and narrow.
class DisposalImages : public DisposalFixture {
protected:
    void SetUp() override {
        DisposalFixture::SetUp();
        signInOwner();
    }
    QString assetPage(const std::string& id) const { return QStringLiteral("/accounting/fixed-assets/") + QString::fromStdString(id); }
};

TEST_F(DisposalImages, TheAssetPageWaitingForApprovalAndItsDeclineDialog) {
    const std::string id = assets_.addAsset(purchase());
    // The waiting state is set straight in the fake, so no form has to be submitted for it.
    assets_.awaitApproval(id);
    saveEveryPageLook(assetPage(id), QStringLiteral("asset-approving"), QStringLiteral("asset-page-approval"));
    saveEveryLookOf(assetPage(id), QStringLiteral("asset-decline"), QStringLiteral("asset-decline-dialog"), [this]() -> QWidget* {
        click(QStringLiteral("asset-decline"));
        return find<QDialog>(QStringLiteral("asset-reason-dialog"));
    });
}

TEST_F(DisposalImages, TheAssetPageAfterADisposal) {
    const std::string id = assets_.addAsset(purchase());
    // The disposal is made through the form and its review, so the page shows what a confirmed
    // disposal leaves behind.
    open(disposePage(id));
    ASSERT_TRUE(waitFor(QStringLiteral("dispose-method-SALE")));
    type(QStringLiteral("dispose-amount"), QStringLiteral("450"));
    pick(QStringLiteral("dispose-received"), 0);
    click(QStringLiteral("dispose-review"));
    ASSERT_TRUE(waitFor(QStringLiteral("dispose-confirm")));
    click(QStringLiteral("dispose-confirm"));
    ASSERT_TRUE(waitFor(QStringLiteral("asset-disposal")));
    saveEveryPageLook(assetPage(id), QStringLiteral("asset-disposal"), QStringLiteral("asset-page-disposal"));
}

TEST_F(DisposalImages, TheDisposalFormAndItsReview) {
    const QDate back = QDate::fromString(QString::fromStdString(today_), Qt::ISODate).addMonths(-2);
    // Moved back two months before the asset is added, so that charges fall due by the disposal
    // date and the pictures have some to show.
    assets_.setToday(back.toString(Qt::ISODate).toStdString());
    const std::string id = assets_.addAsset(purchase());
    saveEveryPageLook(disposePage(id), QStringLiteral("dispose-method-SALE"), QStringLiteral("dispose-form"), [this] {
        click(QStringLiteral("dispose-method-TRADE_IN"));
        type(QStringLiteral("dispose-amount"), QStringLiteral("450"));
        // Index 1 is the supplier credit, which is on offer only after the trade-in has been
        // chosen.
        pick(QStringLiteral("dispose-received"), 1);
        type(QStringLiteral("dispose-note"), QStringLiteral("Taken back against the new fridge"));
    });
    saveEveryPageLook(disposePage(id), QStringLiteral("dispose-method-SALE"), QStringLiteral("dispose-review"), [this] {
        type(QStringLiteral("dispose-amount"), QStringLiteral("450"));
        pick(QStringLiteral("dispose-received"), 0);
        click(QStringLiteral("dispose-review"));
        // The picture must show the review, so the step ends only when the preview has been
        // answered.
        ASSERT_TRUE(waitFor(QStringLiteral("dispose-gain-loss")));
    });
}

}  // namespace
}  // namespace tovera::test
