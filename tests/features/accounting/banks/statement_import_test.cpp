/*
 * Covers the import of a bank statement file from the raw header row to the started
 * reconciliation. The first two tests check plain functions: splitting the header into column
 * names and turning the form's choices into a column map. The others drive the import page, with a
 * temporary file as the file picker's answer, through pick, map, send and start. Import, clear and
 * start share one lock, and the later tests hold, drop and release replies to show that a lost
 * change blocks the three until a read begun afterwards tells what became of it.
 */
#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include "features/accounting/banks/banks_fixture.h"
#include "features/accounting/banks/import_form.h"
#include "features/accounting/banks/statement_file.h"
#include "features/accounting/banks/statement_headers.h"
#include "features/accounting/common/loaded.h"
#include "protocol/core/decode.h"
#include "support/chosen_path.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_dialogs.h"

namespace tovera::test {
namespace {

using banks::csvHeaders;
using banks::ImportForm;

TEST(StatementHeaders, TheHeaderRowIsSplitAsTheBankWroteIt) {
    struct Case {
        const char* name;
        QByteArray bytes;
        // The position of the header among the lines that are not blank, counted from 1. In the
        // blank-lines case "Bank of Cairo" is 1 and the Date line is 2, though more line feeds
        // come before it; 0 or a number past the last line gives no names.
        int headerRows;
        QStringList names;
    };
    // Two tabs win over one comma, while one semicolon against one comma goes to the comma. Bytes
    // that are not UTF-8 become one replacement character apiece. The byte-order mark is a literal
    // of its own because the D and a of Date are hex digits and would be read into the last
    // escape.
    const Case cases[] = {
        {"semicolons", "Date;Narrative;Debit;Credit;Balance\n1;2;3;4;5\n", 1,
         {"Date", "Narrative", "Debit", "Credit", "Balance"}},
        {"a quoted comma", "Date,\"Details, extra\",Amount\r\n", 1, {"Date", "Details, extra", "Amount"}},
        {"a doubled quote", "Date,\"The \"\"memo\"\"\",Amount\n", 1, {"Date", "The \"memo\"", "Amount"}},
        {"a tie splits at commas", "Date;Narrative,Amount\n", 1, {"Date;Narrative", "Amount"}},
        {"a byte-order mark", "\xEF\xBB\xBF" "Date,Narrative\n", 1, {"Date", "Narrative"}},
        {"blank lines do not count", "\n   \r\nBank of Cairo\n\nDate,Narrative,Amount\n", 2, {"Date", "Narrative", "Amount"}},
        {"fewer lines than rows above", "Bank\nDate,Amount\n", 3, {}},
        {"no rows above", "Date,Amount\n", 0, {}},
        {"empty fields dropped", " Date , ,Amount,\n", 1, {"Date", "Amount"}},
        {"a last line without a line feed", "Date,Amount", 1, {"Date", "Amount"}},
        {"carriage returns alone end lines", "Bank of Cairo\rDate,Narrative,Amount\r1,2,3\r", 2, {"Date", "Narrative", "Amount"}},
        {"tabs", "Date\tNarrative, extra\tAmount\n", 1, {"Date", "Narrative, extra", "Amount"}},
        {"not UTF-8", "Date,\xff\xfeMontant\n", 1, {"Date", QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbdMontant")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(csvHeaders(c.bytes, c.headerRows), c.names);
    }
}

TEST(StatementHeaders, TheColumnFormGivesAMapOnlyWhenWhole) {
    ImportForm form;
    form.col("date") = QStringLiteral(" Date ");
    form.col("description") = QStringLiteral("Narrative");
    // map() gives nothing until the date, the narrative and the amount side are chosen; here debit
    // and credit are still missing.
    EXPECT_FALSE(form.map());
    EXPECT_EQ(form.problem(), QStringLiteral("Choose the date, the narrative and the debit and credit columns."));
    form.col("debit") = QStringLiteral("Out");
    form.col("credit") = QStringLiteral("In");
    ASSERT_TRUE(form.map());
    EXPECT_EQ(form.map()->dateCol, "Date");
    EXPECT_EQ(form.map()->amountCol, std::nullopt);
    // Switching the kind of amount makes the form ask for the amount column. Debit and credit keep
    // their names in the form but stay out of the map, so the map holds one kind of amount.
    form.signedAmount = true;
    EXPECT_FALSE(form.map());
    form.col("amount") = QStringLiteral("Amount");
    ASSERT_TRUE(form.map());
    EXPECT_EQ(form.map()->debitCol, std::nullopt);
    for (const char* rows : {"0", "20"}) {
        form.headerRows = QString::fromLatin1(rows);
        EXPECT_TRUE(form.map()) << rows;
    }
    // A map needs 0 to 20 header rows. rowsForNames is more lenient: 21 is still a number and is
    // used to look up names, while -1, two and an empty text fall back to 1.
    for (const char* rows : {"21", "-1", "two", ""}) {
        form.headerRows = QString::fromLatin1(rows);
        EXPECT_FALSE(form.map()) << rows;
        EXPECT_EQ(form.rowsForNames(), std::string_view(rows) == "21" ? 21 : 1) << rows;
    }
    // A saved format not among the seven goes back unchanged.
    ColumnMap saved;
    saved.dateCol = "D";
    saved.descriptionCol = "N";
    saved.amountCol = "A";
    saved.dateFormat = "D/M/YY";
    const ImportForm reread = ImportForm::of(saved);
    EXPECT_TRUE(reread.signedAmount);
    EXPECT_EQ(reread.map()->dateFormat, "D/M/YY");
    EXPECT_EQ(banks::savedMapLine(saved), QStringLiteral("Date: D · Narrative: N · Amount: A · Date format D/M/YY"));
}

class StatementImportTest : public BanksFixture {
protected:
    void SetUp() override {
        BanksFixture::SetUp();
        device_.files = &files_;
        Json draft = statement("s1", "DRAFT", "2026-03-01", "2026-03-31");
        // Matches the two good rows of csv(): 1250.50 - 100.50 = 1150.00. Change one without the
        // other and the balance line the first import test expects no longer holds.
        draft["closingBalance"] = "1150.0000";
        banks_.addStatement(draft);
        signInOwner();
    }
    // A file in the test's folder, answered by the file picker.
    void chooseFile(const QString& name, const QByteArray& bytes) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        files_.opened = path;
    }
    void openImport() {
        open(QStringLiteral("/accounting/banks/statements/s1/import"));
        ASSERT_TRUE(waitFor(QStringLiteral("import-pick")));
    }
    void pickFile() {
        click(QStringLiteral("import-pick"));
        settle();
    }
    // Callers pick a file first, whose header gives the names to choose from. The signed kind is
    // set before the columns because the single amount column belongs to it.
    void mapColumns() {
        click(QStringLiteral("map-signed-true"));
        pick(QStringLiteral("map-date"), QStringLiteral("Date"));
        pick(QStringLiteral("map-description"), QStringLiteral("Narrative"));
        pick(QStringLiteral("map-amount"), QStringLiteral("Amount"));
    }
    void sendFile() {
        // The service's count is the sign that the file arrived; the page still has to take in the
        // answer, hence the settle after the wait. A failed ASSERT returns from this helper alone,
        // which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        const std::size_t before = banks_.imports().size();
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("import-send")));
        ASSERT_TRUE(waitUntil([&] { return banks_.imports().size() > before; }));
        settle();
    }
    QString figure(const QString& key) {
        auto* shown = find<FittedText>(key);
        return shown ? shown->text() : QStringLiteral("<missing>");
    }

    static QByteArray csv() {
        return "Date,Narrative,Amount\n02/03/2026,Card sales,1250.50\n03/03/2026,Bank fee,-100.50\n04/03/2026,Bad row,abc\n";
    }

    QTemporaryDir folder_;
    ChosenPath files_;
};

TEST_F(StatementImportTest, AFirstImportMapsTheHeaderColumnsAndSavesTheMap) {
    chooseFile(QStringLiteral("march.csv"), csv());
    openImport();
    EXPECT_FALSE(enabled(QStringLiteral("import-send")));
    EXPECT_TRUE(shows(QStringLiteral("map-date")));
    pickFile();
    EXPECT_EQ(files_.filters, QStringList{QStringLiteral("CSV or Excel (*.csv *.xlsx)")});
    EXPECT_TRUE(shows(QStringLiteral("map-problem")));
    mapColumns();
    EXPECT_FALSE(shows(QStringLiteral("map-problem")));
    ASSERT_TRUE(enabled(QStringLiteral("import-send")));
    ASSERT_NO_FATAL_FAILURE(sendFile());
    const Json& received = banks_.imports().back();
    EXPECT_EQ(received["file"]["filename"], "march.csv");
    EXPECT_EQ(received["fields"]["saveMap"], "true");
    // The map travels as JSON text inside a form field, hence the second parse. The other form
    // value is text as well: saveMap is the word "true", not a boolean.
    const Json map = parseJsonText(received["fields"]["map"].get<std::string>());
    EXPECT_EQ(map["amountCol"], "Amount");
    EXPECT_EQ(map["debitCol"], nullptr);
    ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("map-saved")) && figure(QStringLiteral("import-inserted")) == u"2"; }));
    EXPECT_EQ(textOf(QStringLiteral("map-saved")), QStringLiteral("Date: Date · Narrative: Narrative · Amount: Amount · Date format DD/MM/YYYY"));
    EXPECT_EQ(figure(QStringLiteral("import-inserted")), QStringLiteral("2"));
    EXPECT_EQ(figure(QStringLiteral("import-bad")), QStringLiteral("1"));
    EXPECT_TRUE(shows(QStringLiteral("bad-row-4")));
    EXPECT_EQ(textOf(QStringLiteral("import-balance")), QStringLiteral("Opening + 2 lines = closing"));
    ASSERT_TRUE(enabled(QStringLiteral("import-start")));
    click(QStringLiteral("import-start"));
    ASSERT_TRUE(waitUntil([this] { return router_->location() == u"/accounting/banks/statements/s1"; }));
    EXPECT_EQ(banks_.statement("s1")->at("status"), "IN_PROGRESS");
}

TEST_F(StatementImportTest, ASavedMapSendsTheFileAloneUntilChanged) {
    ColumnMap saved;
    saved.dateCol = "Date";
    saved.descriptionCol = "Narrative";
    saved.amountCol = "Amount";
    banks_.setColumnMap("bank-1", saved.toJson());
    chooseFile(QStringLiteral("march.csv"), csv());
    openImport();
    EXPECT_TRUE(shows(QStringLiteral("map-saved")));
    pickFile();
    ASSERT_NO_FATAL_FAILURE(sendFile());
    EXPECT_EQ(banks_.imports().back()["fields"], Json::object());

    click(QStringLiteral("map-change"));
    auto* tick = find<QCheckBox>(QStringLiteral("map-save"));
    ASSERT_NE(tick, nullptr);
    tick->setChecked(false);
    ASSERT_NO_FATAL_FAILURE(sendFile());
    EXPECT_EQ(banks_.imports().back()["fields"]["saveMap"], "false");
    EXPECT_TRUE(shows(QStringLiteral("map-header-rows")));
    // The same file goes in a second time, so its two good rows count as repeats, not as new
    // lines.
    EXPECT_TRUE(waitUntil([this] { return figure(QStringLiteral("import-repeats")) == u"2"; }));
}

TEST_F(StatementImportTest, FilesThatCannotBeAStatementAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString refusal;
    };
    // One byte over the limit is enough for the first refusal. The length 16 is given because the
    // bytes contain zeros; without it QByteArray would stop after 8. The name photo.csv fits the
    // picker's filter, so the refusal has to come from the content.
    const Case cases[] = {
        {"big.csv", QByteArray(banks::kStatementFileLimit + 1, 'a'),
         QStringLiteral("This file is larger than 10 MB. Choose the statement file the bank gave you.")},
        {"empty.csv", QByteArray(), QStringLiteral("This file is empty. Choose the statement file the bank gave you.")},
        {"photo.csv", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         QStringLiteral("This is not a CSV text file. Save the statement as CSV or Excel and choose it again.")},
    };
    openImport();
    // A good file first: a refused one after it leaves none to send.
    chooseFile(QStringLiteral("march.csv"), csv());
    pickFile();
    mapColumns();
    ASSERT_TRUE(enabled(QStringLiteral("import-send")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooseFile(QString::fromLatin1(c.name), c.bytes);
        pickFile();
        EXPECT_EQ(textOf(QStringLiteral("import-refusal")), c.refusal);
        EXPECT_FALSE(enabled(QStringLiteral("import-send")));
    }
    EXPECT_TRUE(banks_.imports().empty());
}

TEST_F(StatementImportTest, ClearingTheLinesAsksFirst) {
    banks_.addStatement(statement("s2", "DRAFT", "2026-04-01", "2026-04-30"),
                        {{{"id", "l1"}, {"postedOn", "2026-04-02"}, {"amount", "5.0000"}, {"description", "x"}}});
    open(QStringLiteral("/accounting/banks/statements/s2/import"));
    ASSERT_TRUE(waitFor(QStringLiteral("import-clear")));
    // Cancel runs first, while there is a line to lose: it must still be there afterwards. Then
    // confirm deletes it.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        click(QStringLiteral("import-clear"));
        TvConfirmDialog* asked = nullptr;
        // The wait also asks for isVisible, so that a dialog which exists but is closed is not
        // pressed in the second round.
        ASSERT_TRUE(waitUntil([&] { return (asked = find<TvConfirmDialog>(QStringLiteral("import-clear-dialog"))) != nullptr && asked->isVisible(); }));
        (confirm ? asked->confirmButton() : asked->cancelButton())->click();
        settle();
        if (!confirm) EXPECT_EQ(banks_.linesOf("s2").size(), 1u);
    }
    ASSERT_TRUE(waitUntil([&] { return banks_.linesOf("s2").empty(); }));
    EXPECT_EQ(accounting_.requestsTo("/bank-statements/s2/lines").back().method, "DELETE");
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("import-start-why")) == u"Import the file first."; }));
}

TEST_F(StatementImportTest, AnImportOrAStartWhoseReplyIsLostReadsThePageAgain) {
    const auto reads = [this] {
        const std::vector<RecordedRequest> sent = accounting_.requestsTo("/bank-statements/s1");
        return std::ranges::count(sent, std::string("GET"), &RecordedRequest::method);
    };
    chooseFile(QStringLiteral("march.csv"), csv());
    openImport();
    pickFile();
    mapColumns();
    auto before = reads();
    accounting_.loseNextReply("/bank-statements/s1/import");
    click(QStringLiteral("import-send"));
    // The reply was lost but the import took effect: the Clear button appears once the read brings
    // back the inserted lines, and the count of imports stays at one.
    ASSERT_TRUE(waitUntil([&] { return reads() > before && shows(QStringLiteral("import-clear")); }));
    EXPECT_EQ(banks_.imports().size(), 1u);

    ASSERT_TRUE(waitUntil([this] { return enabled(QStringLiteral("import-start")); }));
    before = reads();
    accounting_.loseNextReply("/bank-statements/s1/start");
    click(QStringLiteral("import-start"));
    ASSERT_TRUE(waitUntil([&] { return reads() > before && shows(QStringLiteral("import-open")); }));
    EXPECT_EQ(accounting_.requestsTo("/bank-statements/s1/start").size(), 1u);
}

TEST_F(StatementImportTest, AClearWhoseReplyIsLostIsSentOnceAndReadsThePageAgain) {
    banks_.addStatement(statement("s2", "DRAFT", "2026-04-01", "2026-04-30"),
                        {{{"id", "l1"}, {"postedOn", "2026-04-02"}, {"amount", "5.0000"}, {"description", "x"}}});
    const auto requests = [this](const std::string& path, const std::string& method) {
        const std::vector<RecordedRequest> sent = accounting_.requestsTo(path);
        return std::ranges::count(sent, method, &RecordedRequest::method);
    };
    open(QStringLiteral("/accounting/banks/statements/s2/import"));
    ASSERT_TRUE(waitFor(QStringLiteral("import-clear")));
    const auto before = requests("/bank-statements/s2", "GET");
    accounting_.loseNextReply("/bank-statements/s2/lines");
    click(QStringLiteral("import-clear"));
    TvConfirmDialog* asked = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (asked = find<TvConfirmDialog>(QStringLiteral("import-clear-dialog"))) != nullptr && asked->isVisible(); }));
    asked->confirmButton()->click();
    // Clear disappears when the read finds no lines left. The page learns that from the service's
    // data, as the reply to the DELETE never came.
    ASSERT_TRUE(waitUntil([&] { return requests("/bank-statements/s2", "GET") > before && !shows(QStringLiteral("import-clear")); }));
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("import-start-why")) == u"Import the file first."; }));
    EXPECT_TRUE(banks_.linesOf("s2").empty());
    EXPECT_EQ(requests("/bank-statements/s2/lines", "DELETE"), 1);
}

// Import, Clear and Start change one statement: while one of them is on its
// way, or lost, the other two wait, in the body built again by the re-read too.
TEST_F(StatementImportTest, OneChangeToTheStatementIsOnItsWayAtATime) {
    Json balanced = statement("s2", "DRAFT", "2026-04-01", "2026-04-30");
    // Equal to the one line of 5.00, so Start is enabled as well. The three actions must be on at
    // first, or finding them off later would prove nothing about the lock.
    balanced["closingBalance"] = "5.0000";
    banks_.addStatement(balanced, {{{"id", "l1"}, {"postedOn", "2026-04-02"}, {"amount", "5.0000"}, {"description", "x"}}});
    // These rows are from March, but the file is not meant to arrive: othersWait checks that no
    // import was received.
    chooseFile(QStringLiteral("april.csv"), csv());
    open(QStringLiteral("/accounting/banks/statements/s2/import"));
    ASSERT_TRUE(waitFor(QStringLiteral("import-pick")));
    pickFile();
    mapColumns();
    ASSERT_TRUE(enabled(QStringLiteral("import-send")));
    ASSERT_TRUE(enabled(QStringLiteral("import-clear")));
    ASSERT_TRUE(waitUntil([this] { return enabled(QStringLiteral("import-start")); }));
    // Checks more than the disabled look: the presses must open no dialog, send no import and
    // delete no line. It is called twice, with the start on its way and again with its reply lost.
    const auto othersWait = [this] {
        EXPECT_FALSE(enabled(QStringLiteral("import-send")));
        EXPECT_FALSE(enabled(QStringLiteral("import-clear")));
        click(QStringLiteral("import-send"));
        click(QStringLiteral("import-clear"));
        EXPECT_EQ(find<TvConfirmDialog>(QStringLiteral("import-clear-dialog")), nullptr);
        EXPECT_TRUE(banks_.imports().empty());
        EXPECT_EQ(banks_.linesOf("s2").size(), 1u);
    };

    accounting_.holdNextReply("/bank-statements/s2/start");
    click(QStringLiteral("import-start"));
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo("/bank-statements/s2/start").size() == 1u; }));
    othersWait();

    // Its reply lost: they wait on while the statement is read again, and the rebuilt body is armed by that read alone.
    const auto reads = [this] {
        const std::vector<RecordedRequest> sent = accounting_.requestsTo("/bank-statements/s2");
        return std::ranges::count(sent, std::string("GET"), &RecordedRequest::method);
    };
    const auto before = reads();
    // Holding the read keeps the page between the loss and its answer, the span in which the
    // others must still wait. It has to be armed before dropHeld, which sets the read off.
    accounting_.holdNextReply("/bank-statements/s2");
    cloud_.dropHeld();
    ASSERT_TRUE(waitUntil([&] { return reads() > before; }));
    othersWait();
    cloud_.releaseHeld();
    ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("import-open")); }));
    EXPECT_EQ(accounting_.requestsTo("/bank-statements/s2/start").size(), 1u);
}

// A read begun before the change was lost may have been answered before the service made anything of
// it: only a read begun after the loss settles the lock.
TEST_F(StatementImportTest, OnlyAReadBegunAfterALostChangeSettlesIt) {
    Json balanced = statement("s2", "DRAFT", "2026-04-01", "2026-04-30");
    balanced["closingBalance"] = "5.0000";
    banks_.addStatement(balanced, {{{"id", "l1"}, {"postedOn", "2026-04-02"}, {"amount", "5.0000"}, {"description", "x"}}});
    open(QStringLiteral("/accounting/banks/statements/s2/import"));
    ASSERT_TRUE(waitUntil([this] { return enabled(QStringLiteral("import-start")); }));
    // The test takes the page's body so that it can begin a read of its own at a chosen moment.
    auto* body = find<accounting::LoadedBody>(QString());
    ASSERT_NE(body, nullptr);

    accounting_.holdNextReply("/bank-statements/s2/start");
    click(QStringLiteral("import-start"));
    ASSERT_TRUE(waitForHeld(1));
    // A read begins while the change is on its way, and is answered only once the change's reply is lost.
    accounting_.holdNextReply("/bank-statements/s2");
    // The task is kept and finished with runTask later, since its reply is held: the start is the
    // first held reply and this read the second.
    QCoro::Task<void> early = body->reload();
    ASSERT_TRUE(waitForHeld(2));
    accounting_.holdNextReply("/bank-statements/s2");
    cloud_.dropHeld();
    // Two again, but a different pair: dropping the first left the early read, and the loss made
    // the page begin another.
    ASSERT_TRUE(waitForHeld(2)) << "the read after the loss";
    cloud_.releaseHeld();
    runTask(std::move(early));
    settle();
    // The early read is done and the later one still held, so the three actions must stay off.
    for (const char* key : {"import-start", "import-send", "import-clear"}) {
        EXPECT_FALSE(enabled(QString::fromLatin1(key))) << key << " armed by the read begun before the loss";
    }

    // Now the read begun after the loss is answered; it shows the statement started, and the start
    // was sent once.
    cloud_.releaseHeld();
    ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("import-open")); }));
    EXPECT_EQ(accounting_.requestsTo("/bank-statements/s2/start").size(), 1u);
}

TEST_F(StatementImportTest, AStatementBeingMatchedOnlyOpensMatching) {
    banks_.addStatement(statement("s3", "IN_PROGRESS", "2026-04-01", "2026-04-30"));
    open(QStringLiteral("/accounting/banks/statements/s3/import"));
    ASSERT_TRUE(waitFor(QStringLiteral("import-open")));
    EXPECT_TRUE(shows(QStringLiteral("import-started")));
    // Once matching has begun no file can be picked, and Send and Clear are not shown; opening the
    // matching is the way on.
    EXPECT_FALSE(enabled(QStringLiteral("import-pick")));
    EXPECT_FALSE(shows(QStringLiteral("import-send")));
    EXPECT_FALSE(shows(QStringLiteral("import-clear")));
    click(QStringLiteral("import-open"));
    ASSERT_TRUE(waitUntil([this] { return router_->location() == u"/accounting/banks/statements/s3"; }));
}

}  // namespace
}  // namespace tovera::test
