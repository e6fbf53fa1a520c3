/*
 * Saves pictures of the asset form, the asset page and the reversal dialog. Each test stores what
 * it needs in the fake, then gives the fixture's picture helpers a path, the key of a widget on
 * that page and a name for the picture. A function passed along brings the page into the state to
 * be pictured.
 */
#include "features/accounting/assets/asset_fixture.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

// The asset form with its preview, the asset page in each status with its
// schedule, and the reversal dialog, in the accounting frame: English and
// Arabic, light and dark, at 1280 x 720 and at a phone's 420 x 900.
class AssetImages : public AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        signInOwner();
    }
    QString assetPath(const std::string& id) const { return QStringLiteral("/accounting/fixed-assets/") + QString::fromStdString(id); }
};

TEST_F(AssetImages, TheAssetFormWithItsPreview) {
    saveEveryPageLook(QStringLiteral("/accounting/fixed-assets/new"), QStringLiteral("asset-save"), QStringLiteral("asset-form-new"), [this] {
        type(QStringLiteral("asset-name"), QStringLiteral("Display fridge"));
        // Picked by position, not by label, because the labels change with the language.
        pick(QStringLiteral("asset-type"), 0);
        type(QStringLiteral("asset-cost"), QStringLiteral("18000"));
        pick(QStringLiteral("asset-paid-from"), 0);
        // The preview is asked only after the pause, and the picture has to wait for its first
        // charge or the side panel would have no schedule.
        pause(400);
        ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("asset-preview-charge-0")); }));
    });
    saveEveryPageLook(QStringLiteral("/accounting/fixed-assets/new"), QStringLiteral("asset-save"), QStringLiteral("asset-form-opening"), [this] {
        click(QStringLiteral("asset-opening-yes"));
        type(QStringLiteral("asset-name"), QStringLiteral("Old counter"));
    });
}

TEST_F(AssetImages, TheEditFormOfAnAssetWithPostedCharges) {
    const std::string id = assets_.addAsset(purchase({{"serialNumber", "SN-4471"}}));
    saveEveryPageLook(assetPath(id) + QStringLiteral("/edit"), QStringLiteral("asset-save"), QStringLiteral("asset-form-edit"));
}

TEST_F(AssetImages, TheAssetPageInEachStatus) {
    for (const char* status : {"ACTIVE", "PAUSED", "WAITING_APPROVAL", "DECLINED", "FULLY_DEPRECIATED", "DISPOSED"}) {
        const std::string id = assets_.addAsset(purchase({{"description", "Two-door glass fridge by the counter"}}));
        // The status is set straight on the stored asset, so one purchase can stand for all six
        // without the steps that lead there.
        assets_.show(id, {{"status", status}, {"statusBasis", "Worked out from the schedule as it stands today"},
                          {"costBasis", "Paid from National Bank"}, {"bookValueBasis", "Cost less the charges posted"}});
        saveEveryPageLook(assetPath(id), QStringLiteral("asset-status"), QStringLiteral("asset-page-") + QString::fromLatin1(status).toLower());
    }
}

TEST_F(AssetImages, TheReversalDialog) {
    const std::string id = assets_.addAsset(purchase());
    // The function returns the dialog it opened, so the picture is taken of that widget.
    saveEveryLookOf(assetPath(id), QStringLiteral("asset-reverse"), QStringLiteral("asset-reverse-dialog"), [this]() -> QWidget* {
        click(QStringLiteral("asset-reverse"));
        return find<QDialog>(QStringLiteral("asset-reverse-dialog"));
    });
}

}  // namespace
}  // namespace tovera::test
