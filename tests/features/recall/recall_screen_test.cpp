/*
 * Works the recall page the way a person does, by typing, scanning, pressing and clicking, then
 * compares what it shows with the requests saved and the recalls the fake catalogue took. The
 * fixture starts with one product and one batch, and a test waits until the page takes input
 * before it acts. prepare() fills the form up to the review tick, a press on recall-issue sends
 * it, and saved() reads the stored requests back. A test that needs a lost or refused answer arms
 * the catalogue before that press, because it applies to the next call on the recalls path.
 */
#include "features/recall/recall_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QTest>

#include "features/journals/journal_scope.h"
#include "features/recall/recall_host.h"
#include "features/sale_setup/setup_page_fixture.h"
#include "support/wedge_scan.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

// Fourteen digits, the fixed length that application identifier 01 takes in a GS1 code, so a scan
// can put the next identifier straight after it.
constexpr const char* kGtin = "06223000123454";

class RecallScreenTest : public SetupPageFixture {
protected:
    void SetUp() override {
        SetupPageFixture::SetUp();
        // The id is kept so that a test can add more batches to this product before it opens the
        // page.
        product_ = catalogue_.addCentralProduct("Panadol 500 mg", std::string(kGtin));
        catalogue_.addBatch(product_, "B12");
    }
    void openPage() {
        open(new HumanRecallHost(*controller_));
        ASSERT_TRUE(waitUntil([this] { return ready(); }));
    }
    // Both controls have to be enabled. After a failed read of the saved list refresh comes back
    // but the medicine field stays off, so a test of that state cannot wait on this.
    bool ready() const { return enabled("recall-medicine") && enabled("recall-refresh"); }
    // The key under which the requests of this origin and login are stored. It has to equal the
    // key the page reads, or an entry planted under it would go unnoticed.
    std::string journalEntry() const {
        return std::string(HumanRecallIntents::kJournal) + ".recall." +
               journalKey(journalScope(cloud_.origin(), *controller_->response()));
    }
    QComboBox* batches() const { return visible<QComboBox>("recall-batch"); }
    // Takes the focus off any field first, because with a field focused the scanned keys land in
    // it as text and nothing is looked up.
    void scan(const std::string& code) {
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        // Moves on before each scan so that no two scans of a test pass the same value: 10,000,000
        // for the first, 20,000,000 for the second.
        scans_ += 10'000'000;
        wedgeScan(*window_.windowHandle(), QString::fromStdString(code), scans_);
    }
    // The medicine found by name, its batch `index` chosen, the reason typed and the tick set.
    void prepare(int index, const QString& reason) {
        // A failed ASSERT leaves only the function it stands in. That is why the typing is wrapped
        // here, and why tests wrap their own calls to prepare().
        ASSERT_NO_FATAL_FAILURE(typeInto("recall-medicine", QStringLiteral("Panadol")));
        ASSERT_NO_FATAL_FAILURE(press("recall-medicine-search"));
        // The lists take input again once the search and the batch load ended.
        ASSERT_TRUE(waitUntil([this, index] { return ready() && batches()->isEnabled() && batches()->count() > index; }));
        // Qt sends this signal when a person picks an entry, so emitting it reaches the page's
        // handler without opening the popup. The wait above guarantees that the index exists.
        emit batches()->activated(index);
        typeInto("recall-reason", reason);
        // Ticked last, since a change of the reason clears the tick.
        visible<QCheckBox>("recall-reviewed")->setChecked(true);
    }
    // Reads the store anew on each call, so it can be polled. The tests count on the oldest
    // request coming first: after three issues, index 2 is the one sent last.
    std::vector<StoredRecallIssue> saved() { return runTask(recalls_.list(*controller_->response())); }
    // Also false while the table is not shown or has no row under this key, which lets a test poll
    // it while the page is still redrawing.
    bool rowPicked(const std::string& id) const {
        auto* table = visible<TvRowsTable>("recall-table");
        const std::optional<int> row =
            table != nullptr ? table->model().rowKeyed(QStringLiteral("recall-row-") + QString::fromStdString(id)) : std::nullopt;
        return row && table->model().row(*row).selected;
    }

    // Whether a saved row draws this text.
    bool rowsShow(const QString& text) const {
        auto* table = visible<TvRowsTable>("recall-table");
        for (int row = 0; table != nullptr && row < table->model().rowCount(); ++row) {
            // The display text joins the parts of a row with a comma and a space. Splitting it
            // makes the match one of whole parts: "Request" alone does not match a row that says
            // "Request rejected".
            if (table->model().data(table->model().index(row), Qt::DisplayRole).toString().split(QStringLiteral(", ")).contains(text)) return true;
        }
        return false;
    }

    // Finds the statement by its exact English words among the visible views. The result is null
    // when none shows them, so a test asserts on it before it clicks.
    TextView* reviewWords() const {
        const QString words = QStringLiteral("I reviewed this batch and reason. This Recall applies across the pharmacy.");
        for (TextView* view : window_.findChildren<TextView*>()) {
            if (view->isVisible() && view->text() == words) return view;
        }
        return nullptr;
    }

    std::string product_;
    unsigned long scans_ = 0;
};

TEST_F(RecallScreenTest, NothingTakesInputWhileTheSavedListCannotBeRead) {
    open(new HumanRecallHost(*controller_));
    ASSERT_TRUE(waitUntil([this] { return ready(); }));
    EXPECT_TRUE(shown("recall-saved-empty"));
    EXPECT_FALSE(enabled("recall-issue")) << "not reviewed";

    // Valid JSON, but with an empty scope. The page has to refuse the entry instead of showing it
    // as an empty history, and it meets the entry only when refresh reads the list again.
    store_.setEntry(journalEntry(), R"({"version":1,"scope":{},"actions":[]})");
    press("recall-refresh");
    // Waits on refresh alone, as the medicine field stays disabled in this state and ready() would
    // never become true.
    ASSERT_TRUE(waitUntil([this] { return shown("recall-failure") && enabled("recall-refresh"); }));
    EXPECT_TRUE(showsText(QStringLiteral("Saved request history is unavailable. Issuance is blocked.")));
    for (const char* key : {"recall-medicine", "recall-source", "recall-reason", "recall-reviewed", "recall-issue"}) {
        EXPECT_FALSE(enabled(QString::fromLatin1(key))) << key;
    }
    ASSERT_NE(reviewWords(), nullptr);
    QTest::mouseClick(reviewWords(), Qt::LeftButton);
    EXPECT_FALSE(visible<QCheckBox>("recall-reviewed")->isChecked()) << "the words tick only a box that takes input";
}

// The words are a text view apart from the check box, so a click on them changes the box only if
// the page passes it on. The second click shows that it toggles and does not merely set the tick.
TEST_F(RecallScreenTest, TheReviewStatementTogglesItsBox) {
    openPage();
    ASSERT_NE(reviewWords(), nullptr);
    auto* box = visible<QCheckBox>("recall-reviewed");
    QTest::mouseClick(reviewWords(), Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    QTest::mouseClick(reviewWords(), Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
}

TEST_F(RecallScreenTest, AScannedBoxPicksItsMedicineAndOnlyTheScannedBatch) {
    openPage();
    struct Row {
        const char* batch;
        int chosen;
        const char* note;
    };
    // The catalogue holds B12 only, and -1 is Qt's index for no choice. B99 comes second on
    // purpose: the B12 chosen by the first scan must be cleared, not left standing for a box of
    // another batch.
    for (const Row& row : {Row{"B12", 0, nullptr}, Row{"B99", -1, "Batch B99 of this medicine is not in the catalogue yet."}}) {
        SCOPED_TRACE(row.batch);
        // Builds a GS1 string: 01 with the fourteen digits, then 10 with the batch. The batch has
        // no fixed length, so it goes last. The first scan reads 010622300012345410B12.
        scan(std::string("01") + kGtin + "10" + row.batch);
        ASSERT_TRUE(waitUntil([this] { return ready() && batches()->isEnabled(); }));
        EXPECT_EQ(visible<QLineEdit>("recall-medicine")->text(), QStringLiteral("Panadol 500 mg"));
        EXPECT_EQ(batches()->currentIndex(), row.chosen) << "one batch, but not the scanned one";
        EXPECT_EQ(shown("recall-scan-note"), row.note != nullptr);
        if (row.note != nullptr) {
            EXPECT_TRUE(showsText(QString::fromUtf8(row.note)));
        }
    }
    saveLooks(QStringLiteral("recall-batch-note"));

    // Keys typed into a field stay there.
    const std::size_t lookups = cloud_.requests().size();
    // With the focus in a field the same kind of key burst is plain text. The field must hold all
    // sixteen characters, and the unchanged request count shows that no lookup was started.
    visible<QLineEdit>("recall-reason")->setFocus();
    scans_ += 10'000'000;
    wedgeScan(*window_.windowHandle(), QStringLiteral("0106223000123454"), scans_);
    settle();
    EXPECT_EQ(visible<QLineEdit>("recall-reason")->text(), QStringLiteral("0106223000123454"));
    EXPECT_EQ(cloud_.requests().size(), lookups);
}

TEST_F(RecallScreenTest, EditingTheReasonClearsTheReviewTick) {
    openPage();
    ASSERT_NO_FATAL_FAILURE(prepare(0, QStringLiteral("Supplier notice")));
    EXPECT_TRUE(enabled("recall-issue"));
    // A single added letter is enough. The tick vouches for the reason as it read when it was set,
    // so any edit calls for a new review before issuing.
    QTest::keyClicks(visible<QLineEdit>("recall-reason"), QStringLiteral("s"));
    EXPECT_FALSE(visible<QCheckBox>("recall-reviewed")->isChecked());
    EXPECT_FALSE(enabled("recall-issue"));
}

// A saved recall's reason is what tells it from the others: it shows whole in its column, not cut after a word.
TEST_F(RecallScreenTest, ASavedRecallsReasonShowsWholeInItsColumn) {
    // The width a desk window leaves the page beside the sidebar.
    open(new HumanRecallHost(*controller_), 1040);
    ASSERT_TRUE(waitUntil([this] { return ready(); }));
    ASSERT_NO_FATAL_FAILURE(prepare(0, QStringLiteral("Supplier quality notice: walk the shelves and take every box of this batch off today")));
    press("recall-issue");
    ASSERT_TRUE(waitUntil([&] { return ready() && saved().size() == 1u; }));
    ASSERT_TRUE(waitUntil([this] { return shown("recall-table"); }));
    auto* table = visible<TvRowsTable>("recall-table");
    ASSERT_NE(table, nullptr);
    const auto* rows = qobject_cast<const TvRowsDelegate*>(table->view()->itemDelegate());
    ASSERT_NE(rows, nullptr);
    // Taken from the stored request, so the search below looks for the text that was really saved.
    const QString reason = QString::fromStdString(saved().front().request().reason());
    // Counts the parts that carry the reason. Without the check for exactly one, the loop would
    // pass even if the row drew no such part.
    int seen = 0;
    const QRect rect = table->view()->visualRect(table->model().index(0));
    for (const TvPlacedPart& placed : rows->place(table->model().row(0), rect, table->layoutDirection())) {
        if (placed.part->text != reason) continue;
        ++seen;
        // Measures the full text in the part's own style at the width it was given. A placed
        // height below that would leave the last lines undrawn.
        const TextView whole(reason, placed.part->style);
        EXPECT_GE(placed.rect.height(), whole.heightForWidth(placed.rect.width())) << "the reason is cut in " << placed.rect.width() << " px";
    }
    EXPECT_EQ(seen, 1);
    // At 1280x720 in each language and theme no word of the list breaks, and no cell shows cut.
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
            // The window holds the page without the sidebar, so it gets the page's 1040 px share
            // of the 1280 px desk width.
            ASSERT_TRUE(resizeForImage(window_, QSize(1040, 720)));
            expectWordsWhole(window_);
            expectTableTextsWhole(window_);
            expectButtonLabelsFit(window_);
            EXPECT_TRUE(saveScreenImage(&window_, QStringLiteral("recall-saved"), QStringLiteral("desk")));
        }
    }
    // The look is one object shared by the whole process, so English and light are put back for
    // the tests that run after this one.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

TEST_F(RecallScreenTest, UnverifiedRecallsAreCountedAndSentAgainNewestFirst) {
    // Three batches are needed because a batch with an unconfirmed recall takes no second one, and
    // this test wants three such requests waiting at once.
    catalogue_.addBatch(product_, "B13");
    catalogue_.addBatch(product_, "B14");
    openPage();
    for (int index = 0; index < 3; ++index) {
        ASSERT_NO_FATAL_FAILURE(prepare(index, QStringLiteral("Supplier notice %1").arg(index + 1)));
        // The catalogue applies the recall but its answer is lost, so the request is saved without
        // being verified. It has to be armed again for each round, as it covers one call.
        catalogue_.loseNext(catalogue_.recallsPath());
        press("recall-issue");
        ASSERT_TRUE(waitUntil([&] { return ready() && saved().size() == static_cast<std::size_t>(index + 1); }));
    }
    // A batch whose recall may have taken effect takes no second one.
    ASSERT_NO_FATAL_FAILURE(prepare(0, QStringLiteral("Again")));
    press("recall-issue");
    ASSERT_TRUE(waitUntil([this] { return ready() && shown("recall-failure"); }));
    EXPECT_TRUE(showsText(QStringLiteral("The outcome could not be confirmed. Recover the saved original request.")));
    // The refused attempt on the first batch adds no fourth request.
    EXPECT_EQ(saved().size(), 3u);

    EXPECT_TRUE(showsText(QStringLiteral("3 requests need sending again — pick one in the table")));
    const std::vector<StoredRecallIssue> issues = saved();
    // The page itself picks the request sent last, which is the last in the list.
    EXPECT_TRUE(rowPicked(issues[2].id()));
    saveLooks(QStringLiteral("recall-waiting-note"));

    press(QStringLiteral("recall-recover-") + QString::fromStdString(issues[2].id()));
    ASSERT_TRUE(waitUntil([&] { return ready() && saved()[2].state() == "VERIFIED"; }));
    // Once the newest is verified the pick moves to the next newest, index 1, without a click.
    ASSERT_TRUE(waitUntil([&] { return rowPicked(issues[1].id()); }));
    EXPECT_TRUE(showsText(QStringLiteral("2 requests need sending again — pick one in the table")));
    EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("recall-recover-") + QString::fromStdString(issues[1].id())); }));
    // The recovered request was sent twice, yet there are three recalls and not four: sending the
    // original again does not issue another.
    EXPECT_EQ(catalogue_.recalls().size(), 3u) << "each lost answer was applied once";

    // A tap on a row picks it, as a person does.
    auto* table = visible<TvRowsTable>("recall-table");
    ASSERT_NE(table, nullptr);
    const QString oldest = QStringLiteral("recall-row-") + QString::fromStdString(issues[0].id());
    // rowRect() is in viewport coordinates, so the click goes to the viewport and not to the table
    // view around it.
    QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, table->rowRect(oldest)->center());
    ASSERT_TRUE(waitUntil([&] { return rowPicked(issues[0].id()); }));
    EXPECT_FALSE(rowPicked(issues[1].id()));
    EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("recall-recover-") + QString::fromStdString(issues[0].id())); }));
}

TEST_F(RecallScreenTest, ArabicSavedRowsDrawTheirTextsFromTheRight) {
    openPage();
    ASSERT_NO_FATAL_FAILURE(prepare(0, QStringLiteral("Supplier notice")));
    catalogue_.loseNext(catalogue_.recallsPath());
    press("recall-issue");
    ASSERT_TRUE(waitUntil([&] { return ready() && saved().size() == 1u; }));
    const QString key = QStringLiteral("recall-row-") + QString::fromStdString(saved()[0].id());
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "ar" : "en");
        ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), false);
        settle();
        auto* table = visible<TvRowsTable>("recall-table");
        ASSERT_NE(table, nullptr);
        // After a change of look the row may have no rectangle, or an empty one, until the table
        // is laid out again. The dereferences below depend on this wait.
        ASSERT_TRUE(waitUntil([&] { return table->rowRect(key) && !table->rowRect(key)->isEmpty(); }));
        const QString words = table->model().data(table->model().index(*table->model().rowKeyed(key)), Qt::DisplayRole).toString();
        EXPECT_TRUE(words.startsWith(QStringLiteral("Supplier notice, "))) << words.toStdString();
        EXPECT_TRUE(words.contains(arabic ? QStringLiteral("النتيجة غير معروفة — استرجع الطلب الأصلي")
                                          : QStringLiteral("Outcome unknown — recover original request")))
            << words.toStdString();

        // The reason starts at the writing side's edge and the chip ends at the other.
        const QRect row = *table->rowRect(key);
        const QImage image = table->view()->viewport()->grab().toImage();
        // One pixel below the top edge, at the middle of the row, stands for the bare background.
        // A pixel of another colour counts as ink.
        const QRgb background = image.pixel(row.center().x(), row.top() + 1);
        // Leaves out four pixels at the top and bottom so that lines along the row's edges do not
        // count as text.
        const auto inked = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                for (int y = row.top() + 4; y < row.bottom() - 4; ++y)
                    if (image.pixel(x, y) != background) return true;
            return false;
        };
        // Looks at strips 12 px wide, set in 16 px from each edge. In a row from x = 0 to 999 they
        // cover 16 to 27 here and 971 to 982 in the check below.
        EXPECT_TRUE(inked(row.left() + 16, row.left() + 28));
        EXPECT_TRUE(inked(row.right() - 28, row.right() - 16));
        // The chip's tone fill is at the end side only: left in Arabic.
        const QRgb chipFill = toneColors(TvTone::warn).background.rgb();
        const auto filled = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                for (int y = row.top(); y < row.bottom(); ++y)
                    if (image.pixel(x, y) == chipFill) return true;
            return false;
        };
        const int middle = row.center().x();
        // Comparing with the flag checks presence and absence together. In English the left half
        // must hold no chip colour and the right half must; in Arabic it is the other way round.
        EXPECT_EQ(filled(row.left(), middle), arabic);
        EXPECT_EQ(filled(middle, row.right()), !arabic);
    }
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

TEST_F(RecallScreenTest, ARefusedRecallShowsItsBannerAndFreesTheBatch) {
    openPage();
    ASSERT_NO_FATAL_FAILURE(prepare(0, QStringLiteral("Supplier notice")));
    // A refusal is a final answer, unlike a lost one. The request is kept as rejected and the
    // batch may be recalled again.
    catalogue_.refuseNext(catalogue_.recallsPath(), FakeAnswer::problem(403, "FORBIDDEN", "Not allowed"));
    press("recall-issue");
    ASSERT_TRUE(waitUntil([this] { return ready() && shown("recall-failure"); }));
    EXPECT_TRUE(showsText(QStringLiteral("Your account does not have permission to issue this Recall.")));
    EXPECT_TRUE(rowsShow(QStringLiteral("Request rejected")));
    EXPECT_FALSE(visible<QCheckBox>("recall-reviewed")->isChecked()) << "every issue ends unticked";

    // Medicine, batch and reason survive the refusal, so a new tick is all that the second issue
    // needs.
    visible<QCheckBox>("recall-reviewed")->setChecked(true);
    press("recall-issue");
    // The second issue is saved beside the rejected one and does not replace it, hence two
    // requests with the verified one at index 1.
    ASSERT_TRUE(waitUntil([this] { return ready() && saved().size() == 2; }));
    EXPECT_FALSE(shown("recall-failure"));
    EXPECT_EQ(saved()[1].state(), "VERIFIED");
    EXPECT_TRUE(waitUntil([this] { return rowsShow(QStringLiteral("Issuance confirmed")); }))
        << "the page draws the verified issue once its list is read again";
}

}  // namespace
}  // namespace tovera::test
