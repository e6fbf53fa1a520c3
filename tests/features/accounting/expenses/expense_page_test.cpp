/*
 * Checks the page of a single expense by opening it, clicking its buttons and comparing both what
 * the page shows and what reached the fake service. The tests cover which actions are offered, the
 * preview of the posting, lost or refused replies, and attachments going in and out. Replies are
 * held, lost or refused by arming the fake before the click that causes the request. Request
 * counts then prove that nothing was sent twice, or at all, where it should not be.
 */
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include "features/accounting/expenses/expense_fixture.h"
#include "ui/controls/tv_dialogs.h"

namespace tovera::test {
namespace {

// How a control stands on the page.
enum class Shown { absent, disabled, enabled };

class ExpensePage : public ExpenseFixture {
protected:
    // Presence is asked first, so the lookup that follows is made only for a control that is on
    // the page.
    Shown state(const QString& key) const {
        if (!shows(key)) return Shown::absent;
        return find(key)->isEnabled() ? Shown::enabled : Shown::disabled;
    }
    void openExpense(const std::string& id) {
        open(QStringLiteral("/accounting/expenses/") + QString::fromStdString(id));
        // The status chip stands for a loaded expense, so callers can look at the buttons as soon
        // as this returns.
        ASSERT_TRUE(waitFor(QStringLiteral("expense-status")));
    }
    // Types the reason into the open reason dialog and confirms it.
    void giveReason(const QString& reason) {
        // The click that opens the dialog may return before it is up, so the active modal widget
        // is awaited before it is read.
        ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        QWidget* dialog = QApplication::activeModalWidget();
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("reason-field"));
        ASSERT_NE(field, nullptr);
        // The text goes in exactly as given, spaces included, which lets a test check how the page
        // treats them.
        field->setText(reason);
        auto* confirm = dialog->findChild<QAbstractButton*>(QStringLiteral("reason-confirm"));
        ASSERT_NE(confirm, nullptr);
        confirm->click();
        settle();
    }
};

// Each row stores an expense, signs in with the row's rights and opens the page. Only the controls
// a row names are checked, so a button left out of a row is not covered by it.
TEST_F(ExpensePage, EachActionIsOfferedByStatusAndRight) {
    useSettings("1000.0000");
    using S = Shown;
    struct Row {
        std::string status;
        bool attached;
        std::set<std::string> sections;  // empty: the owner
        std::map<QString, Shown> expected;
    };
    const std::set<std::string> post{"accounting", "accounting_post"};
    const std::set<std::string> approve{"accounting", "accounting_approve"};
    const std::set<std::string> view{"accounting"};
    // Absent and disabled are different answers: on a draft, someone with only the view right sees
    // a disabled submit button but no attach button at all. A draft's attachment can still be
    // replaced, while a posted expense takes one only if it has none. Someone who may post but not
    // approve gets the control telling who approves in place of approve and decline.
    const std::vector<Row> rows{
        {"DRAFT", false, {}, {{"expense-submit", S::enabled}, {"expense-discard", S::enabled}, {"expense-attach", S::enabled}}},
        {"DRAFT", false, view, {{"expense-submit", S::disabled}, {"expense-discard", S::disabled}, {"expense-attach", S::absent}}},
        {"DRAFT", true, post, {{"expense-open-attachment", S::enabled}, {"expense-attach", S::enabled}}},
        {"WAITING_APPROVAL", false, post, {{"expense-approve", S::absent}, {"expense-decline", S::absent}, {"expense-who-approves", S::enabled}}},
        {"WAITING_APPROVAL", false, approve,
         {{"expense-approve", S::enabled}, {"expense-decline", S::enabled}, {"expense-who-approves", S::absent}, {"expense-attach", S::absent}}},
        {"POSTED", true, {}, {{"expense-reverse", S::enabled}, {"expense-open-attachment", S::enabled}, {"expense-attach", S::absent}}},
        {"POSTED", false, post, {{"expense-reverse", S::enabled}, {"expense-attach", S::enabled}}},
        {"POSTED", false, approve, {{"expense-reverse", S::absent}, {"expense-attach", S::absent}}},
        {"DECLINED", false, {}, {{"expense-reverse", S::absent}, {"expense-submit", S::absent}, {"expense-attach", S::enabled}}},
        {"REVERSED", true, {}, {{"expense-reverse", S::absent}, {"expense-attach", S::absent}, {"expense-open-attachment", S::enabled}}},
        {"DISCARDED", false, {}, {{"expense-attach", S::absent}, {"expense-submit", S::absent}}},
    };
    int at = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status + (row.sections.empty() ? " owner" : " staff") + std::to_string(at));
        const std::string id = storedExpense(row.status, {{"hasAttachment", row.attached}});
        // Every row signs in anew because the rights change from row to row. The row's position
        // goes into the staff name, so the second row signs in as clerk1 and no two staff rows
        // share a login.
        if (row.sections.empty()) {
            signInOwner();
        } else {
            signInStaff(row.sections, "clerk" + std::to_string(at));
        }
        openExpense(id);
        for (const auto& [key, expected] : row.expected) EXPECT_EQ(state(key), expected) << key.toStdString();
        ++at;
    }
}

TEST_F(ExpensePage, ADraftsButtonSaysWhetherItWaitsByTheLimitInForce) {
    useSettings("1000.0000");
    signInOwner();
    // The limit itself still posts directly: with 1000.0000 in force, a total of 1000.0000 offers
    // posting and 1000.0100 is the first of the two to need approval.
    for (const auto& [total, label] : std::vector<std::pair<std::string, QString>>{
             {"1000.0000", QStringLiteral("Confirm and post")}, {"1000.0100", QStringLiteral("Send for approval")}}) {
        openExpense(storedExpense("DRAFT", {{"total", total}}));
        EXPECT_EQ(find<QAbstractButton>(QStringLiteral("expense-submit"))->text(), label);
    }
    // Settings are read once per login: a new login reads the limit taken away.
    useSettings(std::nullopt);
    signInOwner();
    // Far above the earlier limit, so only the missing limit can explain the posting label.
    openExpense(storedExpense("DRAFT", {{"total", "99999.0000"}}));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("expense-submit"))->text(), u"Confirm and post");
}

TEST_F(ExpensePage, ThePreviewShowsWhatItWillPostByTheVatItCanDeduct) {
    useSettings(std::nullopt, true);
    signInOwner();
    struct Row {
        Json members;
        int lines;
        std::optional<QString> note;
    };
    // With 1000 net and 140 VAT, the invoice number decides. Without it the VAT joins the cost,
    // giving two lines and a note that says why; with it the VAT gets its own line, giving three
    // lines and no note. The plain expense without VAT has two lines and nothing to explain.
    for (const Row& row : {Row{Json::object(), 2, std::nullopt},
                           Row{{{"amountNet", "1000.0000"}, {"vat", "140.0000"}, {"total", "1140.0000"}}, 2,
                               QStringLiteral("VAT is part of the cost: no supplier's e-invoice number")},
                           Row{{{"amountNet", "1000.0000"}, {"vat", "140.0000"}, {"total", "1140.0000"}, {"invoiceNumber", "EINV-9"}}, 3,
                               std::nullopt}}) {
        SCOPED_TRACE(row.members.dump());
        openExpense(storedExpense("DRAFT", row.members));
        int lines = 0;
        // Each line of the preview is recognised by its Debit or Credit word, so counting those
        // texts counts the lines whatever else the preview shows.
        for (TextView* text : find(QStringLiteral("expense-preview"))->findChildren<TextView*>()) {
            lines += text->text() == u"Debit" || text->text() == u"Credit" ? 1 : 0;
        }
        EXPECT_EQ(lines, row.lines);
        // Checked both ways: a note that appears where none is expected fails as well.
        EXPECT_EQ(shows(QStringLiteral("expense-preview-note")), row.note.has_value());
        if (row.note) EXPECT_EQ(textOf(QStringLiteral("expense-preview-note")), *row.note);
    }
}

TEST_F(ExpensePage, ApprovingAnswersWithThePostedExpenseAndALostReplyReadsItAgain) {
    useSettings("1000.0000");
    signInOwner();
    const std::string id = storedExpense("WAITING_APPROVAL", {{"total", "1500.0000"}, {"amountNet", "1500.0000"}});
    openExpense(id);
    // Armed before the click, because the reply to be lost is the one that click brings.
    accounting_.loseNextReply("/expenses/" + id + "/approve");
    // Opening the page has already read the expense, so the count taken here tells the later read
    // from the first one.
    const std::size_t reads = accounting_.requestsTo("/expenses/" + id).size();
    click(QStringLiteral("expense-approve"));
    ASSERT_TRUE(waitUntil([this, id, reads] { return accounting_.requestsTo("/expenses/" + id).size() > reads; }));
    ASSERT_TRUE(waitFor(QStringLiteral("expense-reverse")));
    EXPECT_EQ(expenses_.expense(id)->value("status", ""), "POSTED");
    // The approval took effect although its reply was lost. The page must find that out by
    // reading, and a second approval request would show up in this count.
    EXPECT_EQ(accounting_.requestsTo("/expenses/" + id + "/approve").size(), 1u);
    EXPECT_EQ(chipText(QStringLiteral("expense-status")), u"Posted · approved above the limit");
}

TEST_F(ExpensePage, APageRebuiltWhileAnActionIsSentOrAfterItsReplyIsLostCannotSendOneAgain) {
    signInOwner();
    const std::string id = storedExpense("DRAFT");
    openExpense(id);
    const std::string submit = "/expenses/" + id + "/submit";
    // Holding the reply keeps the submission under way for as long as the test needs to rebuild
    // the page.
    accounting_.holdNextReply(submit);
    click(QStringLiteral("expense-submit"));
    ASSERT_TRUE(waitForHeld());
    // Two crossings check the page on the other side of the phone width and again after coming
    // back. The clicks on the disabled buttons must send nothing, which the counts at the end
    // confirm.
    for (int crossing = 0; crossing < 2; ++crossing) {
        crossPhoneWidth();
        EXPECT_EQ(state(QStringLiteral("expense-submit")), Shown::disabled);
        EXPECT_EQ(state(QStringLiteral("expense-discard")), Shown::disabled);
        click(QStringLiteral("expense-submit"));
        click(QStringLiteral("expense-discard"));
    }
    // The reply is lost; until the page's read answers, a rebuilt page stays disarmed.
    accounting_.holdNextReply("/expenses/" + id);
    cloud_.dropHeld();
    ASSERT_TRUE(waitForHeld());
    crossPhoneWidth();
    EXPECT_EQ(state(QStringLiteral("expense-submit")), Shown::disabled);
    click(QStringLiteral("expense-submit"));
    cloud_.releaseHeld();
    // The first submission did reach the service, so once the read answers the expense is no
    // longer a draft and the button goes away.
    ASSERT_TRUE(waitUntil([this] { return !shows(QStringLiteral("expense-submit")); }));
    EXPECT_EQ(accounting_.requestsTo(submit).size(), 1u);
    EXPECT_TRUE(accounting_.requestsTo("/expenses/" + id + "/discard").empty());
}

TEST_F(ExpensePage, AttachingRefusesAFileOfAnotherKindOrTooLargeBeforeAnythingIsSent) {
    signInOwner();
    const std::string id = storedExpense("DRAFT");
    openExpense(id);
    struct Row {
        QString name;
        QByteArray content;
        QString problem;
    };
    // The first file fails on its kind, the second on its size: 5 * 1024 * 1024 + 1 is 5,242,881
    // bytes, a single byte over the limit.
    for (const Row& row : {Row{QStringLiteral("scan.gif"), QByteArray("GIF89a"),
                               QStringLiteral("Only a photo (JPG or PNG) or a PDF can be attached. scan.gif is not one.")},
                           Row{QStringLiteral("big.pdf"), QByteArray(5 * 1024 * 1024 + 1, 'x'),
                               QStringLiteral("Attach a JPG, PNG or PDF of up to 5 MB.")}}) {
        offerFile(row.name, row.content);
        click(QStringLiteral("expense-attach"));
        ASSERT_TRUE(waitFor(QStringLiteral("expense-file-error")));
        EXPECT_EQ(textOf(QStringLiteral("expense-file-error")), row.problem);
    }
    EXPECT_TRUE(accounting_.requestsTo("/expenses/" + id + "/attachment").empty());
    // The ending is accepted in capitals too, and a good file after two refusals must clear the
    // error and arrive byte for byte.
    offerFile(QStringLiteral("scan.JPEG"), QByteArray("\xFF\xD8\xFF\xE0photo"));
    click(QStringLiteral("expense-attach"));
    ASSERT_TRUE(waitFor(QStringLiteral("expense-open-attachment")));
    EXPECT_FALSE(shows(QStringLiteral("expense-file-error")));
    EXPECT_EQ(expenses_.attachmentOf(id), std::string("\xFF\xD8\xFF\xE0photo"));
}

TEST_F(ExpensePage, AFileThatCannotBeReadOrNeverEndsIsRefusedNotUploaded) {
    signInOwner();
    const std::string id = storedExpense("DRAFT");
    openExpense(id);
    // A folder does not open; a link to an endless device reports no size at all.
    ASSERT_TRUE(QDir().mkpath(savedPath(QStringLiteral("folder.pdf"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), savedPath(QStringLiteral("endless.pdf"))));
    struct Row {
        QString name;
        QString problem;
    };
    // The endless file gets the size message although its reported size gives no hint, so the
    // limit has to hold while reading. Trusting the reported size would either take it for empty
    // or read without end.
    for (const Row& row : {Row{QStringLiteral("folder.pdf"), QStringLiteral("This file could not be read. Choose it again.")},
                           Row{QStringLiteral("empty.png"), QStringLiteral("This file could not be read. Choose it again.")},
                           Row{QStringLiteral("endless.pdf"), QStringLiteral("Attach a JPG, PNG or PDF of up to 5 MB.")}}) {
        SCOPED_TRACE(row.name.toStdString());
        // Only the empty file is written here; the folder and the link already stand under their
        // names.
        if (row.name == u"empty.png") offerFile(row.name, QByteArray());
        files_.opened = savedPath(row.name);
        click(QStringLiteral("expense-attach"));
        // Waits for the wording and not merely for the label, since the message of the row before
        // may still be showing.
        ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("expense-file-error")) == row.problem; }))
            << textOf(QStringLiteral("expense-file-error")).toStdString();
    }
    EXPECT_TRUE(accounting_.requestsTo("/expenses/" + id + "/attachment").empty());
}

TEST_F(ExpensePage, AnOpenedAttachmentIsSavedAsTheKindItsBytesTell) {
    signInOwner();
    struct Row {
        std::string bytes;
        // The extension; none for a file of no known kind.
        QString savedAs;
    };
    // The stored bytes alone decide the ending: a PDF, PNG or JPEG start gives pdf, png or jpg,
    // and anything else is saved with no ending.
    for (const Row& row : {Row{"%PDF-1.4 receipt", QStringLiteral("pdf")}, Row{"\x89PNG\r\n", QStringLiteral("png")},
                           Row{"\xFF\xD8\xFF\xDB", QStringLiteral("jpg")}, Row{"abc", QString()}}) {
        SCOPED_TRACE(row.savedAs.toStdString());
        const std::string id = storedExpense("POSTED");
        expenses_.setAttachment(id, row.bytes);
        // The chosen path has no ending, so the one found on the written file must have been added
        // by the page.
        files_.answer = savedPath(QStringLiteral("copy-") + QString::fromStdString(id));
        openExpense(id);
        // Taken before the click, so the wait below sees this round's dialog and not one from an
        // earlier row.
        const int asked = files_.asked;
        click(QStringLiteral("expense-open-attachment"));
        ASSERT_TRUE(waitUntil([this, asked] { return files_.asked > asked; }));
        EXPECT_EQ(files_.suggested, QString::fromStdString(expenses_.expense(id)->value("number", "")));
        // The filter offers the same ending, for example (*.pdf), or (*) when the kind is unknown.
        EXPECT_TRUE(files_.filters.front().endsWith(row.savedAs.isEmpty() ? QStringLiteral("(*)") : QStringLiteral("(*.%1)").arg(row.savedAs)))
            << files_.filters.front().toStdString();
        const QString written = *files_.answer + (row.savedAs.isEmpty() ? QString() : QStringLiteral(".") + row.savedAs);
        ASSERT_TRUE(waitUntil([written] { return QFile::exists(written); })) << written.toStdString();
        QFile saved(written);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll().toStdString(), row.bytes);
    }
}

TEST_F(ExpensePage, DecliningAsksForTheReasonAndAFailureStaysUnderTheBar) {
    useSettings("1000.0000");
    signInOwner();
    const std::string id = storedExpense("WAITING_APPROVAL", {{"total", "1500.0000"}});
    openExpense(id);
    // Only the next decline is refused. The expense stays waiting, so the same button can be used
    // again for the second try.
    accounting_.refuseNext("/expenses/" + id + "/decline", 409, "EXPENSE_STATUS");
    click(QStringLiteral("expense-decline"));
    giveReason(QStringLiteral("Not ours"));
    ASSERT_TRUE(waitFor(QStringLiteral("expense-action-error")));
    EXPECT_EQ(textOf(QStringLiteral("expense-action-error")), u"This expense's status does not allow that.");
    click(QStringLiteral("expense-decline"));
    // The spaces around the reason must be gone from the chip, which is expected to read exactly
    // Declined · Not ours.
    giveReason(QStringLiteral("  Not ours  "));
    ASSERT_TRUE(waitUntil([this, id] { return expenses_.expense(id)->value("status", "") == "DECLINED"; }));
    ASSERT_TRUE(waitUntil([this] { return chipText(QStringLiteral("expense-status")) == u"Declined · Not ours"; }));
    // The message of the failed try must not outlive the success.
    EXPECT_FALSE(shows(QStringLiteral("expense-action-error")));
}

}  // namespace
}  // namespace tovera::test
