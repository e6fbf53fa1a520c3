/*
 * Presses the export button on a balance sheet page and follows the download from the service,
 * through the file chooser, to the bytes on disk. The chooser's answer decides where the file
 * goes, and no answer stands for a cancelled dialog. Failures come from a refused or lost reply or
 * from a folder that does not exist, and are told apart by message text and colour. Held replies
 * keep a download open while a second press or a new login happens.
 */
#include "features/accounting/reports/export_button.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "features/accounting/accounting_fixture.h"
#include "features/accounting/reports/report_samples.h"
#include "support/chosen_path.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_tone.h"

namespace tovera::test {
namespace {

// The length is given because the text holds a zero byte: without it the string would end after
// four bytes, and the tests would not notice a file cut short at that point.
const std::string kSheet("PK\x03\x04\x00\xff sheet", 12);
constexpr const char* kExportPath = "/reports/balance-sheet/export.xlsx";

class ExportButtonTest : public AccountingFixture {
protected:
    // The report, sheet, chooser and screens are put in place before the page opens and uses them.
    // If the sample row never appears, the fatal failure here keeps the test body from running.
    void SetUp() override {
        AccountingFixture::SetUp();
        accounting_.setReport("balance-sheet", salesByBranch());
        sheets_.setSheet("balance-sheet", kSheet);
        device_.files = &chooser_;
        reportScreens_ = report_.screens();
        signInOwner();
        open(QStringLiteral("/accounting/reports/balance-sheet"));
        ASSERT_TRUE(waitFor(QStringLiteral("sales-row-Cairo")));
    }
    // A missing button gives a text that matches neither label, so a wait for "Export" fails
    // instead of passing.
    QString label() const {
        auto* button = find<QAbstractButton>(QStringLiteral("report-export-balance-sheet"));
        return button ? button->text() : QStringLiteral("<missing>");
    }
    // Presses Export and waits for the button to be ready again.
    void exportNow() {
        // A fatal check leaves this helper but not its caller, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE. The label turns to "Exporting…" within the click, so the wait
        // cannot succeed on the old "Export".
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("report-export-balance-sheet")));
        ASSERT_TRUE(waitUntil([this] { return label() == u"Export"; }));
    }
    // A hidden message and an empty one both come back as an empty string.
    QString message() const { return shows(QStringLiteral("report-export-message")) ? textOf(QStringLiteral("report-export-message")) : QString(); }
    // Success and failure share one widget, so the error colour is what tells them apart.
    bool messageFailed() const {
        const auto* view = find<TextView>(QStringLiteral("report-export-message"));
        return view && view->textStyle().color == TvColor(toneRoles(TvTone::error).foreground);
    }
    // Gives empty bytes if the file cannot be opened, so a missing file fails the comparison with
    // the sheet.
    static QByteArray contentOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ChosenPath chooser_;
    SampleReport report_;
    QTemporaryDir folder_;
};

TEST_F(ExportButtonTest, SavesTheServicesBytesUnderTheSuggestedName) {
    // The answer has no extension, and the file is expected as may.xlsx. The suggested name
    // carries the last day of the report's period, 2025-05-20.
    chooser_.answer = folder_.filePath(QStringLiteral("may"));
    ASSERT_NO_FATAL_FAILURE(exportNow());
    EXPECT_EQ(chooser_.suggested, u"Balance sheet 2025-05-20.xlsx");
    const QString saved = folder_.filePath(QStringLiteral("may.xlsx"));
    EXPECT_EQ(contentOf(saved), QByteArray::fromStdString(kSheet));
    EXPECT_EQ(message(), QStringLiteral("Saved: ") + saved);
    EXPECT_FALSE(messageFailed());
    const std::vector<RecordedRequest> downloads = accounting_.requestsTo(kExportPath);
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].target,
              "/api/v1/accounting/reports/balance-sheet/export.xlsx?lang=en&from=2025-05-01&to=2025-05-20");

    // Cancelling the dialog clears the message and writes nothing.
    chooser_.answer.reset();
    ASSERT_NO_FATAL_FAILURE(exportNow());
    EXPECT_EQ(message(), QString());
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{QStringLiteral("may.xlsx")});
}

TEST_F(ExportButtonTest, TwoQuickPressesStartOneDownloadUnderTheBusyLabel) {
    chooser_.answer = folder_.filePath(QStringLiteral("once.xlsx"));
    // Holding the reply keeps the first download open; otherwise it could finish before the second
    // press and make that press a valid new export.
    accounting_.holdNextReply(kExportPath);
    click(QStringLiteral("report-export-balance-sheet"));
    EXPECT_EQ(label(), u"Exporting…");
    click(QStringLiteral("report-export-balance-sheet"));
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo(kExportPath).size() == 1; }));
    cloud_.releaseHeld();
    ASSERT_TRUE(waitUntil([this] { return label() == u"Export"; }));
    EXPECT_EQ(accounting_.requestsTo(kExportPath).size(), 1u);
    EXPECT_EQ(chooser_.asked, 1);
}

TEST_F(ExportButtonTest, AFailureSaysWhyInTheErrorToneAndTheButtonIsReadyAgain) {
    const QString running = QStringLiteral("Another export is running. Try again in a moment.");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString words;
    };
    // The running message is reached in two ways: by a 409 with no code, and by the code
    // EXPORT_RUNNING under a different status. In the last case the download works but the folder
    // missing/folder does not exist.
    const Case cases[] = {
        {"409 without a code", [this] { sheets_.exportRunning(false); }, running},
        {"EXPORT_RUNNING with another status",
         [this] { accounting_.refuseNext(kExportPath, 503, "EXPORT_RUNNING"); }, running},
        {"offline", [this] { accounting_.loseNextReply(kExportPath); },
         QStringLiteral("Accounting needs the internet. Nothing was saved.")},
        {"another refusal", [this] { accounting_.refuseNext(kExportPath, 400, "UNBALANCED"); },
         QStringLiteral("Debits and credits must be equal.")},
        {"a file that cannot be written",
         [this] { chooser_.answer = folder_.filePath(QStringLiteral("missing/folder/sheet")); },
         QStringLiteral("The file could not be saved on this device.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The usual answer is set before arrange runs, because the last case replaces it with its
        // own path.
        chooser_.answer = folder_.filePath(QStringLiteral("sheet"));
        c.arrange();
        ASSERT_NO_FATAL_FAILURE(exportNow());
        EXPECT_EQ(message(), c.words);
        EXPECT_TRUE(messageFailed());
    }
    // Nothing was written for a failed download.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList());
}

TEST_F(ExportButtonTest, AnExportLeftByANewLoginAsksNobodyWhereToSave) {
    chooser_.answer = folder_.filePath(QStringLiteral("late"));
    accounting_.holdNextReply(kExportPath);
    click(QStringLiteral("report-export-balance-sheet"));
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo(kExportPath).size() == 1; }));
    // Replaces the page while its download is still held, so the reply comes back to an export
    // whose login has ended.
    session_.signIn(login(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword));
    settle();
    ASSERT_TRUE(waitFor(QStringLiteral("sales-row-Cairo")));
    cloud_.releaseHeld();
    settle();
    EXPECT_EQ(message(), QString());
    // The new page's own export is the only one that asks.
    ASSERT_NO_FATAL_FAILURE(exportNow());
    // One question in total: had the late reply opened the chooser as well, the count would be 2.
    EXPECT_EQ(chooser_.asked, 1);
    EXPECT_EQ(contentOf(folder_.filePath(QStringLiteral("late.xlsx"))), QByteArray::fromStdString(kSheet));
}

}  // namespace
}  // namespace tovera::test
