#include <QLineEdit>

#include "features/accounting/assets/asset_file.h"
#include "features/accounting/assets/asset_record_panels.h"
#include "features/accounting/assets/disposal_fixture.h"

namespace tovera::test {
namespace {

// The asset page's approval, its reason dialog and its file.
class AssetApproval : public DisposalFixture {
protected:
    std::string waiting() {
        const std::string id = assets_.addAsset(purchase());
        assets_.awaitApproval(id);
        return id;
    }
    void openAsset(const std::string& id) {
        open(QStringLiteral("/accounting/fixed-assets/") + QString::fromStdString(id));
        ASSERT_TRUE(waitFor(QStringLiteral("asset-status")));
    }
    void typeReason(const QString& reason) {
        auto* field = find<QLineEdit>(QStringLiteral("reason-field"));
        ASSERT_NE(field, nullptr);
        field->setText(reason);
        settle();
    }
    std::string path(const std::string& id, const std::string& verb) const { return "/fixed-assets/" + id + "/" + verb; }
};

TEST_F(AssetApproval, OnlyAUserWhoMayApproveSeesApproveAndDeclineWhileThePreviewShowsToAll) {
    const std::string id = waiting();
    struct Case {
        const char* who;
        std::set<std::string> sections;
        bool approves;
    };
    for (const Case& row : {Case{"owner", {}, true}, Case{"clerk", {"accounting", "accounting_post"}, false},
                            Case{"approver", {"accounting", "accounting_approve"}, true}}) {
        SCOPED_TRACE(row.who);
        if (row.sections.empty()) {
            signInOwner();
        } else {
            signInStaff(row.sections, row.who);
        }
        open(QStringLiteral("/accounting"));
        openAsset(id);
        EXPECT_EQ(shows(QStringLiteral("asset-approve")), row.approves);
        EXPECT_EQ(shows(QStringLiteral("asset-decline")), row.approves);
        EXPECT_TRUE(shows(QStringLiteral("asset-approving")));
        EXPECT_TRUE(shows(QStringLiteral("asset-status-banner")));
        EXPECT_FALSE(shows(QStringLiteral("asset-book-panel")));
    }
}

TEST_F(AssetApproval, TheApprovalPreviewShowsItsRefusalAboveTheLinesAndACreditByItsAmount) {
    const std::string id = waiting();
    assets_.show(id, {{"approvalPreview",
                       {{"refusal", "The approval limit was lowered since"},
                        {"entry", {{"date", "2026-01-05"},
                                   {"basis", "The purchase as it will post"},
                                   {"lines", {{{"account", {{"id", "acc-1210"}, {"code", "1210"}, {"name", "Equipment"}}},
                                               {"debit", "150.0000"}, {"credit", "0.0000"}},
                                              {{"account", {{"id", "x"}, {"code", "1120"}, {"name", "National Bank"}}},
                                               {"debit", "0.0000"}, {"credit", "150.0000"}}}}}},
                        {"charges", {{"count", 2}, {"amount", "40.0000"}, {"basis", "Two charges post on approval"}}}}}});
    signInOwner();
    openAsset(id);
    ASSERT_TRUE(shows(QStringLiteral("asset-approving-refusal")));
    EXPECT_EQ(textOf(QStringLiteral("asset-approving-refusal")), QStringLiteral("The approval limit was lowered since"));
    auto* panel = find(QStringLiteral("asset-approving"));
    const QList<TextView*> texts = panel->findChildren<TextView*>();
    QStringList shown;
    for (TextView* text : texts) shown << text->text();
    const qsizetype refusal = shown.indexOf(QStringLiteral("The approval limit was lowered since"));
    const qsizetype bank = shown.indexOf(QStringLiteral("1120 National Bank"));
    ASSERT_GE(bank, 0) << shown.join(u'|').toStdString();
    EXPECT_LT(refusal, bank);
    EXPECT_EQ(shown.at(bank + 1), QStringLiteral("Credit"));
    EXPECT_TRUE(shown.at(bank + 2).contains(QStringLiteral("150.00")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Two charges post on approval")));
}

TEST_F(AssetApproval, ApprovingSendsAnEmptyObjectAndShowsTheActiveAsset) {
    const std::string id = waiting();
    signInOwner();
    openAsset(id);
    click(QStringLiteral("asset-approve"));
    // The page shows the asset it read after the approval, not only a page without the button.
    ASSERT_TRUE(waitFor(QStringLiteral("asset-book-panel")));
    EXPECT_FALSE(shows(QStringLiteral("asset-approve")));
    ASSERT_EQ(accounting_.requestsTo(path(id, "approve")).size(), 1u);
    EXPECT_EQ(accounting_.requestsTo(path(id, "approve")).front().body, "{}");
    EXPECT_EQ((*assets_.asset(id))["status"], "ACTIVE");
    EXPECT_FALSE(shows(QStringLiteral("asset-approving")));
}

TEST_F(AssetApproval, ARefusedApprovalIsWordedUnderTheButtonAndALostOneIsReadAgainNotResent) {
    const std::string id = waiting();
    signInOwner();
    openAsset(id);
    accounting_.refuseNext(path(id, "approve"), 409, "ASSET_STATUS");
    click(QStringLiteral("asset-approve"));
    ASSERT_TRUE(waitFor(QStringLiteral("submit-failure")));
    EXPECT_EQ(textOf(QStringLiteral("submit-failure")),
              QStringLiteral("This asset's status does not allow that. Its status line says why."));

    const std::size_t reads = accounting_.requestsTo("/fixed-assets/" + id).size();
    accounting_.loseNextReply(path(id, "approve"));
    click(QStringLiteral("asset-approve"));
    // The asset read again shows it active.
    ASSERT_TRUE(waitFor(QStringLiteral("asset-book-panel")));
    EXPECT_FALSE(shows(QStringLiteral("asset-approve")));
    EXPECT_EQ(accounting_.requestsTo(path(id, "approve")).size(), 2u);
    EXPECT_EQ(accounting_.requestsTo("/fixed-assets/" + id).size(), reads + 1);
    EXPECT_EQ((*assets_.asset(id))["status"], "ACTIVE");
}

TEST_F(AssetApproval, APageRebuiltWhileTheApprovalIsSentCannotSendItAgain) {
    const std::string id = waiting();
    signInOwner();
    openAsset(id);
    accounting_.holdNextReply(path(id, "approve"));
    click(QStringLiteral("asset-approve"));
    ASSERT_TRUE(waitForHeld());
    pressAcrossRebuilds(QStringLiteral("asset-approve"));
    // The reply is lost; until the page's read answers, a rebuilt page stays disarmed.
    accounting_.holdNextReply("/fixed-assets/" + id);
    cloud_.dropHeld();
    ASSERT_TRUE(waitForHeld());
    crossPhoneWidth();
    EXPECT_FALSE(enabled(QStringLiteral("asset-approve")));
    click(QStringLiteral("asset-approve"));
    cloud_.releaseHeld();
    ASSERT_TRUE(waitUntil([this] { return !shows(QStringLiteral("asset-approve")); }));
    EXPECT_EQ(accounting_.requestsTo(path(id, "approve")).size(), 1u);
    EXPECT_EQ((*assets_.asset(id))["status"], "ACTIVE");
}

TEST_F(AssetApproval, DeclineNeedsAReasonAndSendsItTrimmed) {
    const std::string id = waiting();
    signInOwner();
    openAsset(id);
    click(QStringLiteral("asset-decline"));
    ASSERT_TRUE(waitFor(QStringLiteral("asset-reason-dialog")));
    auto* dialog = find<QDialog>(QStringLiteral("asset-reason-dialog"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Decline FA-2026-0001?"));
    typeReason(QStringLiteral("   "));
    EXPECT_FALSE(enabled(QStringLiteral("reason-confirm")));
    typeReason(QStringLiteral("  Bought twice  "));
    ASSERT_TRUE(enabled(QStringLiteral("reason-confirm")));
    click(QStringLiteral("reason-confirm"));
    ASSERT_TRUE(waitUntil([this] { return !shows(QStringLiteral("asset-reason-dialog")) && shows(QStringLiteral("asset-edit")); }));
    EXPECT_EQ(accounting_.requestsTo(path(id, "decline")).front().body, R"({"reason":"Bought twice"})");
    EXPECT_EQ((*assets_.asset(id))["status"], "DECLINED");
    EXPECT_TRUE(shows(QStringLiteral("asset-status-banner")));
}

TEST_F(AssetApproval, ARefusedDeclineStaysOpenWithItsReasonAndALostOneClosesWithTheNotice) {
    const std::string id = waiting();
    signInOwner();
    openAsset(id);
    accounting_.refuseNext(path(id, "decline"), 409, "ASSET_STATUS");
    click(QStringLiteral("asset-decline"));
    ASSERT_TRUE(waitFor(QStringLiteral("asset-reason-dialog")));
    typeReason(QStringLiteral("Bought twice"));
    click(QStringLiteral("reason-confirm"));
    ASSERT_TRUE(waitFor(QStringLiteral("submit-failure")));
    EXPECT_EQ(textOf(QStringLiteral("submit-failure")),
              QStringLiteral("This asset's status does not allow that. Its status line says why."));
    EXPECT_TRUE(shows(QStringLiteral("asset-reason-dialog")));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("reason-field"))->text(), QStringLiteral("Bought twice"));

    accounting_.loseNextReply(path(id, "decline"));
    click(QStringLiteral("reason-confirm"));
    ASSERT_TRUE(waitFor(QStringLiteral("asset-action-error")));
    EXPECT_EQ(textOf(QStringLiteral("asset-action-error")),
              QStringLiteral("We could not confirm this was saved. Check this asset before trying again."));
    EXPECT_FALSE(shows(QStringLiteral("asset-reason-dialog")));
    ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("asset-edit")); }));
    EXPECT_EQ(accounting_.requestsTo(path(id, "decline")).size(), 2u);
}

TEST_F(AssetApproval, TheStoredFileIsSavedUnderTheAssetNumberByItsFirstBytes) {
    struct Case {
        std::string bytes;
        const char* extension;
        const char* mime;
    };
    const Case cases[] = {{"%PDF-1.7", "pdf", "application/pdf"},
                          {"\x89PNG\r\n", "png", "image/png"},
                          {"\xFF\xD8\xFF\xE0", "jpg", "image/jpeg"},
                          {"%PD", "jpg", "image/jpeg"},
                          {"abc", "jpg", "image/jpeg"}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.extension);
        const expenses::SavedKind kind = assets::assetFileKind(row.bytes);
        EXPECT_EQ(kind.extension, QString::fromLatin1(row.extension));
        EXPECT_EQ(kind.mimeType, QString::fromLatin1(row.mime));
    }
    const std::string id = assets_.addAsset(purchase());
    assets_.setAttachment(id, "abc");
    files_.answer = folder_.filePath(QStringLiteral("saved"));
    signInOwner();
    openAsset(id);
    click(QStringLiteral("asset-open-attachment"));
    ASSERT_TRUE(waitUntil([this] { return files_.asked == 1; }));
    EXPECT_EQ(files_.suggested, QStringLiteral("FA-2026-0001"));
    EXPECT_TRUE(files_.filters.join(u' ').contains(QStringLiteral("*.jpg"))) << files_.filters.join(u' ').toStdString();
    EXPECT_FALSE(shows(QStringLiteral("asset-file-error")));
}

TEST_F(AssetApproval, AttachingTakesAPhotoOrPdfOfUpTo5MbAndTheRowTurnsIntoOpen) {
    const std::string id = assets_.addAsset(purchase());
    signInOwner();
    openAsset(id);
    const std::string upload = path(id, "attachment");
    chooseFile(QStringLiteral("scan.tiff"), QByteArray("II*"));
    click(QStringLiteral("asset-attach"));
    ASSERT_TRUE(waitFor(QStringLiteral("asset-file-error")));
    EXPECT_EQ(textOf(QStringLiteral("asset-file-error")),
              QStringLiteral("Only a photo (JPG or PNG) or a PDF can be attached. scan.tiff is not one."));
    chooseFile(QStringLiteral("huge.pdf"), QByteArray(5 * 1024 * 1024 + 1, 'x'));
    click(QStringLiteral("asset-attach"));
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("asset-file-error")) == expenses::tooLargeFileText(); }));
    EXPECT_TRUE(accounting_.requestsTo(upload).empty());

    chooseFile(QStringLiteral("Receipt.PNG"), QByteArray("\x89PNG\r\n\x1a\n", 8));
    click(QStringLiteral("asset-attach"));
    ASSERT_TRUE(waitFor(QStringLiteral("asset-open-attachment")));
    ASSERT_EQ(accounting_.requestsTo(upload).size(), 1u);
    EXPECT_EQ(assets_.attachmentOf(id), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_FALSE(shows(QStringLiteral("asset-file-error")));
    EXPECT_FALSE(shows(QStringLiteral("asset-attach")));
}

TEST_F(AssetApproval, ALostUploadIsNotSentAgainAndTheAssetIsReadAgain) {
    const std::string id = assets_.addAsset(purchase());
    signInOwner();
    openAsset(id);
    const std::size_t reads = accounting_.requestsTo("/fixed-assets/" + id).size();
    accounting_.loseNextReply(path(id, "attachment"));
    chooseFile(QStringLiteral("receipt.pdf"), QByteArray("%PDF-1.7"));
    click(QStringLiteral("asset-attach"));
    ASSERT_TRUE(waitFor(QStringLiteral("asset-open-attachment")));
    EXPECT_EQ(textOf(QStringLiteral("asset-file-error")),
              QStringLiteral("We could not confirm this was saved. Check this asset before trying again."));
    EXPECT_EQ(accounting_.requestsTo(path(id, "attachment")).size(), 1u);
    EXPECT_EQ(accounting_.requestsTo("/fixed-assets/" + id).size(), reads + 1);
}

}  // namespace
}  // namespace tovera::test
