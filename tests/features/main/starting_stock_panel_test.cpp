// The starting stock of a new branch's first Count: the words of its problems,
// and the panel over a real runtime against the fake cloud.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

#include <deque>

#include "features/counter/product_medical_sheet.h"
#include "features/main/main_count_fixture.h"
#include "features/main/starting_stock_panel.h"
#include "features/main/starting_stock_words.h"
#include "protocol/core/problem_details.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "support/wedge_scan.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/look_fixture.h"

namespace tovera::test {
namespace {

// Joins the text of each TextView below the widget, hidden ones included, since findChildren
// ignores visibility. The bar between texts keeps a searched phrase from matching across two
// neighbouring views.
std::string textsOf(const QWidget& widget) {
    QStringList texts;
    for (TextView* view : widget.findChildren<TextView*>()) texts << view->text();
    return texts.join(u'|').toStdString();
}

class StartingStockWordsTest : public LookTest {};

TEST_F(StartingStockWordsTest, ProblemsReadAsTheirRowAndPhrase) {
    // The bool tells whether the words open with the row. Row 3 with true reads "Row 3: ...",
    // while the header and no-rows problems carry row 1 but go with false, so no row is shown. The
    // last code has no phrase of its own and falls back to the general "check this row".
    const std::vector<std::tuple<StartingStockProblem, bool, const char*>> cases{
        {{3, "quantity", "BAD_QUANTITY"}, true, "Row 3: the quantity must be a number of 0 or more, with up to six decimals."},
        {{1, "rows", "NO_ROWS"}, false, "The CSV has no rows under its header."},
        {{1, "header", "HEADERS"}, false,
         "The CSV needs this header line: "
         "product_name,local_name,batch_number,quantity,unit_cost,box_selling_price,expiry."},
        {{7, "product", "SOMETHING_NEW"}, true, "Row 7: check this row."},
    };
    for (const auto& [problem, row, words] : cases) {
        EXPECT_EQ(startingStockProblemWords(problem, row).toStdString(), words) << problem.code();
    }
    // Switches the language for the rest of the test, so it has to come after the English cases.
    show("ar", false);
    // The row number stands between U+2066 and U+2069, a left-to-right isolate, which keeps the
    // digits in place inside the right-to-left sentence.
    EXPECT_EQ(startingStockProblemWords({2, "batch", "BATCH_REQUIRED"}).toStdString(),
              "الصف \u2066" "2\u2069: يحتاج هذا الصنف إلى رقم الدفعة.");
}

TEST_F(StartingStockWordsTest, TheServiceNamesTheFirstRowItFindsDepthFirst) {
    // Parsing runs with exceptions off, so a body that is not JSON still becomes a ProblemFailure
    // with status 422 instead of throwing here. That is how the HTML case reaches
    // serviceRowProblem at all.
    const auto refusal = [](const std::string& raw) {
        return std::make_exception_ptr(
            ProblemFailure(ProblemDetails::fromJson(422, Json::parse(raw, nullptr, false), raw)));
    };
    // In the first body "row":"4" is text, not a number, and is passed over. Row 5 then wins with
    // its detail, before the 9 under "later". A body with no numbered row gives nothing, whether
    // it is valid JSON or not.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        // The nested row of the first member comes before a later member's row.
        {R"({"errors":[{"field":{"row":"4"}},{"inner":{"row":5,"detail":"unknown batch"}}],"later":{"row":9}})",
         "Row 5: unknown batch"},
        {R"({"detail":"bad","rows":[]})", std::nullopt},
        {"<html>busy</html>", std::nullopt},
    };
    for (const auto& [raw, expected] : cases) {
        const std::optional<QString> found = serviceRowProblem(refusal(raw));
        // Both sides become optional strings, so "nothing found" compares equal to nullopt without
        // reading an empty result.
        EXPECT_EQ(found ? std::optional(found->toStdString()) : std::nullopt, expected) << raw;
    }
    // An exception that is not a service answer has no body to search, so it names no row.
    EXPECT_FALSE(serviceRowProblem(std::make_exception_ptr(StateError("x"))));
}

// The panel in a window over the first Count of a new branch, with a picker
// that hands over the files queued for it.
class StartingStockPanelTest : public MainCountTest {
protected:
    // The window goes first because it was built on controller_, which the base fixture still
    // holds at this point. The look is one shared instance, so a shoot that stopped halfway in
    // Arabic or dark would otherwise carry over into the next test.
    void TearDown() override {
        window_.reset();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        MainCountTest::TearDown();
    }

    void open() {
        // Each upload click takes one entry from files_. The queue must not be empty then, as
        // front() needs an element, so a test queues a file, or nullopt for a cancelled dialog,
        // before it clicks.
        const auto picker = [this]() -> QCoro::Task<std::optional<PickedFile>> {
            std::optional<PickedFile> next = files_.front();
            files_.pop_front();
            co_return next;
        };
        // The counter's details link, as the app lends it.
        const auto links = [this](const QString& name, const std::string& productId, bool compact) -> QWidget* {
            // The inner lambda may run long after this call has returned, so it keeps the
            // controller pointer and its own copy of the product id. The controller has to outlive
            // the link.
            MainAuthController* controller = controller_.get();
            return new ProductDetailsLink(name, [controller, productId] { return controller->productMedical(productId); },
                                          std::nullopt, compact);
        };
        // The place is set before the window is shown, so the first layout is already the wide
        // one: 1280 is above the 900 at which the rows become a table.
        window_ = std::make_unique<StartingStockPanel>(*controller_, picker, links);
        window_->setPlace(true, 1280);
        window_->resize(1280, 900);
        window_->show();
        QApplication::processEvents();
    }
    // Clicks a button by object name and returns once the controller is idle and the panel has
    // handled its pending events. A failed ASSERT leaves only this helper, not the test, so
    // callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void click(const char* key) {
        TvButton* target = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // Looked up again on each try, because the button may appear, or be replaced, while
            // waiting.
            target = window_->findChild<TvButton*>(QString::fromLatin1(key));
            return target && target->isVisible() && target->isEnabled();
        })) << key;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        ASSERT_TRUE(waitUntil([this] { return !controller_->busy(); }));
        QApplication::processEvents();
    }
    // The file is queued before the click, since the click is what makes the picker take it.
    void addFile(const QByteArray& bytes, const char* name) {
        files_.push_back(PickedFile{bytes, QString::fromLatin1(name)});
        ASSERT_NO_FATAL_FAILURE(click("starting-stock-csv-upload"));
    }
    // Gives an empty string when there is no such view, so a comparison fails instead of crashing.
    // Use has() to tell a missing view from an empty one.
    QString said(const char* key) const {
        auto* view = window_->findChild<TextView*>(QString::fromLatin1(key));
        return view ? view->text() : QString();
    }
    // The panel in both languages and themes, as cards and as a table.
    void shoot(const QString& name) {
        // Two themes, two languages and two sizes make eight images for each name.
        for (const bool dark : {false, true})
            for (const char* locale : {"en", "ar"}) {
                ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
                for (const QSize size : {QSize(560, 1600), QSize(1280, 1000)}) {
                    // The place's width and the widget's size are set separately and must agree:
                    // 560 lays out cards and is saved as "narrow", 1280 lays out the table and is
                    // saved as "wide".
                    window_->setPlace(true, size.width());
                    ASSERT_TRUE(resizeForImage(*window_, size));
                    // Checked after the resize, because whether a label fits depends on the final
                    // width, and in both languages, because their words differ in length.
                    expectButtonLabelsFit(*window_);
                    ASSERT_TRUE(saveScreenImage(window_.get(), "starting-stock-" + name,
                                                size.width() < 900 ? "narrow" : "wide"));
                }
            }
        // The steps after a shoot compare English words and expect the wide layout, so both are
        // put back here.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        window_->setPlace(true, 1280);
    }
    // Tells whether the widget exists, not whether it can be seen: a hidden one counts too.
    bool has(const char* key) const { return window_->findChild<QWidget*>(QString::fromLatin1(key)) != nullptr; }
    // Collects the import ids in the order the requests were sent. Attempts that the cloud refused
    // are among them, which is what lets a test compare a retry with its first try.
    std::vector<std::string> importIdsSent() const {
        std::vector<std::string> ids;
        for (std::size_t n = 0; n < cloud_.requests().size(); ++n) {
            const RecordedRequest& request = cloud_.request(n);
            if (request.path().find("initialization/import") != std::string::npos) {
                ids.push_back(Json::parse(request.body).at("import_id"));
            }
        }
        return ids;
    }

    // Answers for the picker, first in, first out; nullopt is a dialog closed without a choice.
    std::deque<std::optional<PickedFile>> files_;
    std::unique_ptr<StartingStockPanel> window_;
};

// Ends in a newline so that rows can be appended directly. In this column order "Gauze,,,1,2,3,"
// has quantity 1, unit cost 2 and box price 3, with no local name, batch or expiry.
constexpr char kHeader[] = "product_name,local_name,batch_number,quantity,unit_cost,box_selling_price,expiry\n";

TEST_F(StartingStockPanelTest, ALongListMakesOnlyTheRowsInViewAndScrollsToTheRest) {
    ASSERT_NO_FATAL_FAILURE(startCount("INITIAL"));
    open();
    // One row comes first so that the list and its model exist and the tester below can be
    // attached before the long file arrives.
    ASSERT_NO_FATAL_FAILURE(addFile(QByteArray(kHeader) + "Gauze,,,1,2,3,\n", "one.csv"));
    auto* view = window_->findChild<QListView*>(QStringLiteral("starting-stock-rows-view"));
    ASSERT_NE(view, nullptr);
    // Watches the model while the 300 rows are added. In Fatal mode a model that breaks its own
    // contract, for instance in its insert signals, ends the run at once.
    QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QByteArray many(kHeader);
    // The running quantity tells the rows apart: with the row of the first file in front, row 301
    // has quantity 300.
    for (int n = 1; n <= 300; ++n) many += "Gauze,,," + QByteArray::number(n) + ",2,3,\n";
    ASSERT_NO_FATAL_FAILURE(addFile(many, "shelves.csv"));
    ASSERT_EQ(controller_->startingStockRows().size(), 301u);

    for (const int width : {1280, 560}) {
        // The change of width can replace the view, so the pointer is fetched again below instead
        // of reusing the old one.
        window_->setPlace(true, width);
        QApplication::processEvents();
        view = window_->findChild<QListView*>(QStringLiteral("starting-stock-rows-view"));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->model()->rowCount(), 301);
        EXPECT_TRUE(has("starting-stock-row-1")) << width;
        EXPECT_FALSE(has("starting-stock-row-301")) << width;
        // Counts the Remove buttons by name prefix. With 301 rows in the model, fewer than 40
        // buttons shows that row widgets are made for the view, not for the whole list.
        EXPECT_LT(window_->findChildren<TvButton*>(QRegularExpression(QStringLiteral("^starting-stock-remove-"))).size(), 40)
            << width;
        // Going to the end must make the last row's widget and also drop the first one's, so the
        // number of widgets stays bounded while scrolling.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QApplication::processEvents();
        EXPECT_FALSE(has("starting-stock-row-1")) << width;
        EXPECT_TRUE(has("starting-stock-row-301")) << width;
    }
    // The last row's own Remove takes it, and only it.
    ASSERT_NO_FATAL_FAILURE(click("starting-stock-remove-301"));
    ASSERT_EQ(controller_->startingStockRows().size(), 300u);
    // The removed row 301 had quantity 300, so the new last row has 299. Had another row gone
    // instead, 300 would still be last.
    EXPECT_EQ(controller_->startingStockRows().back().quantity, "299");
}

TEST_F(StartingStockPanelTest, FilesAddRowsThatArePreviewedAndImportedUnderOneId) {
    ASSERT_NO_FATAL_FAILURE(startCount("INITIAL"));
    open();
    EXPECT_TRUE(has("starting-stock-empty"));

    // A cancelled dialog and a file in a legacy code page change nothing.
    files_.push_back(std::nullopt);
    ASSERT_NO_FATAL_FAILURE(click("starting-stock-csv-upload"));
    EXPECT_FALSE(has("starting-stock-csv-problem"));
    // The byte E9 is a letter in Latin-1, but in UTF-8 it opens a three-byte sequence, and the
    // comma after it cannot continue one. The text is therefore not valid UTF-8.
    ASSERT_NO_FATAL_FAILURE(addFile(QByteArray(kHeader) + "Gaze\xe9,,,1,2,3,\n", "old.csv"));
    EXPECT_EQ(said("starting-stock-csv-problem"),
              QStringLiteral("old.csv is not a CSV text file. Save it from your spreadsheet as \"CSV UTF-8\" and choose "
                             "it again."));
    // Readable text with the wrong columns is a different refusal: the file's name is followed by
    // the words of the header problem.
    ASSERT_NO_FATAL_FAILURE(addFile("name,qty\nGauze,1\n", "columns.csv"));
    EXPECT_TRUE(said("starting-stock-csv-problem").startsWith(QStringLiteral("columns.csv: The CSV needs this header")));
    EXPECT_TRUE(controller_->startingStockRows().empty());

    // A second file goes after the first, and the note names only it.
    ASSERT_NO_FATAL_FAILURE(addFile(QByteArray(kHeader) + "Gauze,,,1,2,3,\n", "first.csv"));
    ASSERT_NO_FATAL_FAILURE(addFile(QByteArray(kHeader) + "Gauze,,,2,2,3,\nGauze,,,4,2,3,\n", "second.csv"));
    // A file that is read well also clears the problem left by the one before.
    EXPECT_FALSE(has("starting-stock-csv-problem"));
    EXPECT_EQ(said("starting-stock-csv-added"), QStringLiteral("2 rows added from second.csv."));
    ASSERT_EQ(controller_->startingStockRows().size(), 3u);
    // One row of the first file and two of the second: index 2 is the last row of the second file,
    // with quantity 4.
    EXPECT_EQ(controller_->startingStockRows()[2].quantity, "4");
    ASSERT_NE(window_->findChild<TvTable*>(), nullptr);
    // 900 is the narrowest width that still gives a table; one pixel less gives cards.
    window_->setPlace(true, 900);
    EXPECT_NE(window_->findChild<TvTable*>(), nullptr);
    window_->setPlace(true, 899);
    EXPECT_EQ(window_->findChild<TvTable*>(), nullptr);
    // The rows in view are made once the list is placed.
    EXPECT_TRUE(waitUntil([this] { return window_->findChild<ListItemCard*>(QStringLiteral("starting-stock-row-1")) != nullptr; }));

    window_->setPlace(true, 1280);

    // Any change of the rows drops the preview and its Import.
    ASSERT_NO_FATAL_FAILURE(click("starting-stock-preview"));
    ASSERT_TRUE(controller_->startingStockPreview());
    EXPECT_TRUE(has("starting-stock-preview-note"));
    ASSERT_NO_FATAL_FAILURE(shoot("previewed"));
    // Removing one of the three rows leaves two, the number that the import note further down has
    // to give.
    ASSERT_NO_FATAL_FAILURE(click("starting-stock-remove-1"));
    EXPECT_FALSE(controller_->startingStockPreview());
    EXPECT_FALSE(has("starting-stock-import"));
    EXPECT_FALSE(has("starting-stock-preview-note"));
    ASSERT_EQ(controller_->startingStockRows().size(), 2u);

    // An import whose answer failed goes again under the same id.
    ASSERT_NO_FATAL_FAILURE(click("starting-stock-preview"));
    // Only the next import request is answered with 503. The rows, the preview and the Import
    // button must survive that, or the second click would find nothing to press.
    counts_->refuseNext("import", 503);
    ASSERT_NO_FATAL_FAILURE(click("starting-stock-import"));
    ASSERT_NO_FATAL_FAILURE(click("starting-stock-import"));
    const std::vector<std::string> ids = importIdsSent();
    ASSERT_EQ(ids.size(), 2u);
    // The same id on both attempts lets the receiver tell a retry from a second import, which
    // matters when the first one took effect but its answer was lost.
    EXPECT_EQ(ids[0], ids[1]);
    // The rows are dropped only after the import that succeeded; the refused one left them in
    // place.
    EXPECT_TRUE(controller_->startingStockRows().empty());
    EXPECT_EQ(said("starting-stock-imported"),
              QStringLiteral("2 rows imported. They appear as Count lines; stock is taken only when the Count is "
                             "approved."));

    // A row the catalogue cannot name shows its own names and is still previewed, which words its problem.
    ASSERT_NO_FATAL_FAILURE(addFile(QByteArray(kHeader) + "Bandage,Rolled bandage,,1,2,3,\n", "third.csv"));
    // The product name and the local name from the file are shown joined by a middle dot.
    EXPECT_NE(textsOf(*window_).find("Bandage · Rolled bandage"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(click("starting-stock-preview"));
    EXPECT_EQ(said("starting-stock-problem-1"), QStringLiteral("Row 1: no product in this branch has this name."));
    ASSERT_NO_FATAL_FAILURE(shoot("problems"));
}


class StartingStockAmountsTest : public LookTest {};

TEST_F(StartingStockAmountsTest, PerUnitAmountsAreStoredForOneBoxHalfUp) {
    // The four products cover a whole box size with a unit code, one without a code, a fractional
    // size for the rounding, and a box of one, where an amount per unit and per box is the same.
    const StartingStockProduct tablets{.id = "p", .name = "Panadol", .boxSize = "20.000000", .unitCode = "TABLET"};
    const StartingStockProduct loose{.id = "q", .name = "Bandage", .boxSize = "10.000000"};
    const StartingStockProduct drops{.id = "s", .name = "Drops", .boxSize = "2.500000", .unitCode = "VIAL"};
    const StartingStockProduct single{.id = "r", .name = "Syrup", .boxSize = "1.000000", .unitCode = "BOTTLE"};
    struct Case {
        const StartingStockProduct* product;
        const char* typed;
        bool perUnit;
        const char* stored;
    };
    // With the per-unit choice the amount is multiplied by the box size and written with four
    // decimals: 1.5 x 20 is 30.0000 and 0.0333 x 20 is 0.6660. Without it the amount keeps its
    // form and only its digits become Latin, so 1.5 stays 1.5. Empty, negative and too finely
    // divided amounts pass through unmultiplied, which leaves the row check to judge what was
    // typed.
    const std::vector<Case> cases{
        {&tablets, "1.5", true, "30.0000"},
        {&tablets, "1.5", false, "1.5"},
        {&tablets, "0.33335", true, "0.33335"},  // five decimals: left for the row check to refuse
        {&tablets, "-1", true, "-1"},
        {&tablets, " \u0661\u066B\u0665 ", true, "30.0000"},  // Arabic-Indic digits and separator
        {&tablets, "\u06F2", false, "2"},                     // Eastern Arabic-Indic
        {&tablets, "", true, ""},
        {&tablets, "0.0333", true, "0.6660"},
        {&drops, "0.0001", true, "0.0003"},  // 0.00025, half up
        {&loose, "2", false, "2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(perBoxAmount(*c.product, QString::fromUtf8(c.typed), c.perUnit), c.stored) << c.typed;
    }
    EXPECT_TRUE(offersPerUnit(tablets));
    // Without a unit code there is no name for the unit, so no per-unit choice is offered even
    // though the box holds 10.
    EXPECT_FALSE(offersPerUnit(loose)) << "no unit code";
    EXPECT_FALSE(offersPerUnit(single)) << "a box of one";
    EXPECT_EQ(boxSizeWords(tablets), QStringLiteral("1 box = 20 tablets"));
    EXPECT_EQ(boxSizeWords(loose), QStringLiteral("1 box = 10 units"));
    // The trailing zeros of the stored size are dropped: 2.500000 reads as 2.5.
    EXPECT_EQ(boxSizeWords(drops), QStringLiteral("1 box = 2.5 vials"));
    // No box size is given here, so there are no words rather than a made-up size.
    EXPECT_FALSE(boxSizeWords({.id = "t", .name = "Loose"}));
    show("ar", false);
    EXPECT_EQ(boxSizeWords(tablets), QStringLiteral("العبوة = 20 قرص"));
}

// The manual entry over a catalogue with a box of 20 tablets (Panadol, with
// batch numbers and expiry) and a box of 10 of no named unit (Bandage).
class StartingStockEntryTest : public StartingStockPanelTest {
protected:
    // The flag is set before the base SetUp runs, so that the setup can already take it into
    // account.
    void SetUp() override {
        boxedProducts_ = true;
        StartingStockPanelTest::SetUp();
    }
    // Also waits for the catalogue, because the product search has nothing to suggest until it has
    // arrived.
    void openEntry() {
        ASSERT_NO_FATAL_FAILURE(startCount("INITIAL"));
        open();
        ASSERT_TRUE(waitUntil([this] { return controller_->startingStockCatalogue().has_value() && !controller_->busy(); }));
        QApplication::processEvents();
    }
    QLineEdit* field(const char* key) const { return window_->findChild<QLineEdit*>(QString::fromLatin1(key)); }
    // Replaces the whole text at once, without key events. Searching and scanning depend on keys
    // and are driven differently.
    void type(const char* key, const QString& text) {
        QLineEdit* target = field(key);
        ASSERT_NE(target, nullptr) << key;
        target->setText(text);
    }
    // Types into the product search and takes the highlighted suggestion with Enter.
    void chooseByName(const char* typed, const std::string& id) {
        QLineEdit* search = field("starting-stock-product");
        ASSERT_TRUE(search && search->isVisible());
        search->setFocus();
        // Selects what is left of an earlier search, so that the typed letters replace it instead
        // of being added to it.
        search->selectAll();
        QTest::keyClicks(search, QString::fromLatin1(typed), Qt::NoModifier, 20);
        // Checks that the wanted product is among the suggestions before Enter takes the
        // highlighted one.
        ASSERT_TRUE(has(("starting-stock-option-" + id).c_str())) << typed;
        QTest::keyClick(search, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_TRUE(has("starting-stock-product-chosen"));
    }
    // Index 0 is per box and 1 is per unit. Qt emits activated only for a user's choice, not for
    // setCurrentIndex, so the signal is sent by hand as well.
    void perUnit(const char* key) {
        auto* choice = window_->findChild<QComboBox*>(QString::fromLatin1(key));
        ASSERT_TRUE(choice && choice->isVisible()) << key;
        choice->setCurrentIndex(1);
        emit choice->activated(1);
    }
    // False both for a choice that is hidden and for one that does not exist.
    bool perChoiceShown(const char* key) const {
        auto* choice = window_->findChild<QComboBox*>(QString::fromLatin1(key));
        return choice && choice->isVisible();
    }
    // The choice must exist when this is called; it is read without a check.
    int perChoiceIndex(const char* key) const {
        return window_->findChild<QComboBox*>(QString::fromLatin1(key))->currentIndex();
    }
    // Unlike click, this neither waits for the button nor for the controller: the button must be
    // ready now, and one round of events must be enough for the new row or the problem to show.
    void add() {
        auto* button = window_->findChild<TvButton*>(QStringLiteral("starting-stock-add"));
        ASSERT_TRUE(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
    }
    QString problem() const { return said("starting-stock-entry-problem"); }
    ulong at_ = 1'000;
};

TEST_F(StartingStockEntryTest, AChosenProductsAmountsArePerBoxAndAChoiceNeverOutlivesItsProduct) {
    ASSERT_NO_FATAL_FAILURE(openEntry());
    ASSERT_NO_FATAL_FAILURE(add());
    EXPECT_EQ(problem(), QStringLiteral("Choose the product first."));

    ASSERT_NO_FATAL_FAILURE(chooseByName("pana", kPanadol));
    EXPECT_NE(textsOf(*window_).find("Panadol · 1 box = 20 tablets"), std::string::npos);
    EXPECT_TRUE(has("starting-stock-product-details"));
    EXPECT_EQ(field("starting-stock-loose")->placeholderText(), QStringLiteral("Out of a box"));
    EXPECT_NE(textsOf(*window_).find("Loose tablets"), std::string::npos);
    ASSERT_TRUE(perChoiceShown("starting-stock-cost-per") && perChoiceShown("starting-stock-price-per"));
    // Only the cost is switched to per tablet. The price stays per box, so a single row checks
    // both ways.
    ASSERT_NO_FATAL_FAILURE(perUnit("starting-stock-cost-per"));
    // The spaces around the batch number are there to be trimmed: the row must hold "B-7".
    type("starting-stock-batch", QStringLiteral(" B-7 "));
    type("starting-stock-expiry", QStringLiteral("3/2027"));
    type("starting-stock-quantity", QStringLiteral("2"));
    type("starting-stock-loose", QStringLiteral("5"));
    type("starting-stock-cost", QStringLiteral("1.5"));
    type("starting-stock-price", QStringLiteral("\u0664\u0660"));
    ASSERT_NO_FATAL_FAILURE(shoot("entry-chosen"));
    ASSERT_NO_FATAL_FAILURE(add());
    ASSERT_EQ(controller_->startingStockRows().size(), 1u) << problem().toStdString();
    // A copy, so the checks below do not depend on the controller's list.
    const StartingStockInput row = controller_->startingStockRows().front();
    EXPECT_EQ(row.pharmacyProductId, kPanadol);
    EXPECT_EQ(row.batchNumber, "B-7");
    EXPECT_EQ(row.expiry, "3/2027");
    EXPECT_EQ(row.quantity + "+" + row.looseUnits, "2+5");
    EXPECT_EQ(row.unitCost, "30.0000") << "1.5 a tablet, 20 tablets a box";
    EXPECT_EQ(row.boxSellingPrice, "40") << "per box, in Latin digits";
    EXPECT_FALSE(has("starting-stock-product-chosen"));
    EXPECT_TRUE(field("starting-stock-cost")->text().isEmpty());
    EXPECT_TRUE(has("starting-stock-details-1")) << "the row's product is known";

    // A per-unit choice goes with its product: not to the next one through "Change"...
    ASSERT_NO_FATAL_FAILURE(chooseByName("pana", kPanadol));
    EXPECT_EQ(perChoiceIndex("starting-stock-cost-per"), 0) << "reset by the added row";
    ASSERT_NO_FATAL_FAILURE(perUnit("starting-stock-cost-per"));
    ASSERT_NO_FATAL_FAILURE(perUnit("starting-stock-price-per"));
    auto* change = window_->findChild<TvButton*>(QStringLiteral("starting-stock-product-clear"));
    ASSERT_NE(change, nullptr);
    // Gives up the chosen product without adding a row, the other way by which a per-unit choice
    // could be left behind.
    QTest::mouseClick(change, Qt::LeftButton, {}, change->rect().center());
    QApplication::processEvents();
    // ...and never, unseen, to a box of 10 whose unit has no name.
    ASSERT_NO_FATAL_FAILURE(chooseByName("band", kBandage));
    EXPECT_NE(textsOf(*window_).find("Bandage · 1 box = 10 units"), std::string::npos);
    EXPECT_FALSE(perChoiceShown("starting-stock-cost-per"));
    type("starting-stock-quantity", QStringLiteral("1"));
    type("starting-stock-cost", QStringLiteral("2"));
    type("starting-stock-price", QStringLiteral("3"));
    ASSERT_NO_FATAL_FAILURE(add());
    ASSERT_EQ(controller_->startingStockRows().size(), 2u) << problem().toStdString();
    // Had the per-unit choice survived unseen, the cost would have become 2 x 10 = 20.0000.
    EXPECT_EQ(controller_->startingStockRows()[1].unitCost, "2");
    EXPECT_EQ(controller_->startingStockRows()[1].boxSellingPrice, "3");

    // Zero boxes record a zero opening quantity and ask for nothing else.
    ASSERT_NO_FATAL_FAILURE(chooseByName("gau", kGauze));
    // Batch, expiry, cost and price are left empty on purpose: with zero boxes the row must be
    // accepted without them.
    type("starting-stock-quantity", QStringLiteral("0"));
    ASSERT_NO_FATAL_FAILURE(add());
    EXPECT_EQ(controller_->startingStockRows().size(), 3u) << problem().toStdString();
}

TEST_F(StartingStockEntryTest, ARowRefusedAloneShowsItsFirstProblemAndKeepsTheFields) {
    ASSERT_NO_FATAL_FAILURE(openEntry());
    struct Case {
        const char* product;
        std::string id;
        const char* batch;
        const char* expiry;
        const char* boxes;
        const char* cost;
        const char* field;
        const char* code;
    };
    // Kept in a variable of its own because the table below holds only a pointer to its
    // characters.
    const std::string longBatch(65, 'B');
    // Each row has one flaw. An Arabic-Indic digit is refused as a quantity, although amounts
    // accept it; 30 February and month 13 do not exist; 1.23456 has five decimals. Panadol needs a
    // batch number and an expiry, while Bandage refuses any batch number.
    const std::vector<Case> cases{
        {"pana", kPanadol, "B1", "2027-03-31", "\u0662", "2", "quantity", "BAD_QUANTITY"},
        {"pana", kPanadol, "B1", "2027-02-30", "2", "2", "expiry", "BAD_EXPIRY"},
        {"pana", kPanadol, "B1", "13/2027", "2", "2", "expiry", "BAD_EXPIRY"},
        {"pana", kPanadol, "B1", "", "2", "2", "expiry", "EXPIRY_REQUIRED"},
        {"pana", kPanadol, longBatch.c_str(), "2027-03", "2", "2", "batch_number", "BAD_BATCH"},
        {"pana", kPanadol, "", "2027-03", "2", "2", "batch_number", "BATCH_REQUIRED"},
        {"pana", kPanadol, "B1", "2027-03", "2", "1.23456", "unit_cost", "BAD_MONEY"},
        {"band", kBandage, "X", "", "1", "2", "batch_number", "NO_BATCH_NUMBERS"},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(chooseByName(c.product, c.id));
        type("starting-stock-batch", QString::fromUtf8(c.batch));
        type("starting-stock-expiry", QString::fromUtf8(c.expiry));
        type("starting-stock-quantity", QString::fromUtf8(c.boxes));
        type("starting-stock-cost", QString::fromUtf8(c.cost));
        type("starting-stock-price", QStringLiteral("3"));
        ASSERT_NO_FATAL_FAILURE(add());
        // The expected words are made without a row, since an entry that was never added has no
        // row number to show.
        EXPECT_EQ(problem(), startingStockProblemWords({1, c.field, c.code}, false)) << c.code << " " << c.expiry;
        EXPECT_TRUE(controller_->startingStockRows().empty()) << c.code;
        EXPECT_EQ(field("starting-stock-quantity")->text(), QString::fromUtf8(c.boxes)) << "kept as typed";
        EXPECT_TRUE(has("starting-stock-product-chosen"));
        auto* change = window_->findChild<TvButton*>(QStringLiteral("starting-stock-product-clear"));
        // Clears the product so that the next case starts from the search again. The other fields
        // need no clearing, as each case overwrites them all.
        QTest::mouseClick(change, Qt::LeftButton, {}, change->rect().center());
        QApplication::processEvents();
    }
}

TEST_F(StartingStockEntryTest, AScannedBoxFillsTheEntryEvenWhileATextFieldHasTheFocus) {
    ASSERT_NO_FATAL_FAILURE(openEntry());
    // Qt reports a focus widget only for the active window, so without this the wait for the focus
    // below might never end well.
    QApplication::setActiveWindow(window_.get());
    QLineEdit* boxes = field("starting-stock-quantity");
    boxes->setText(QStringLiteral("2"));
    boxes->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == boxes; }));

    // An unknown code only leaves a note.
    ASSERT_NO_FATAL_FAILURE(wedgeScan(*window_->windowHandle(), QStringLiteral("12345670"), at_));
    EXPECT_EQ(said("starting-stock-scan-unknown"),
              QStringLiteral("No product in this branch has the code 12345670. Choose the product by name."));
    EXPECT_FALSE(has("starting-stock-product-chosen"));

    // GTIN, expiry 2027-03-31, price 12.50 (ended by a group separator), batch 4711.
    const QString gs1 = QStringLiteral("01") + QString::fromLatin1(kPanadolGtin) + QStringLiteral("17270331") +
                        QStringLiteral("39221250") + QChar(0x1D) + QStringLiteral("104711");
    // The price part 39221250 reads as 392, then 2 for the number of decimals, then 1250, which
    // gives 12.50. Its length varies, hence the separator after it; the batch comes last and needs
    // none.
    ASSERT_NO_FATAL_FAILURE(wedgeScan(*window_->windowHandle(), gs1, at_));
    EXPECT_TRUE(has("starting-stock-product-chosen"));
    // A code that is found also removes the note left by the unknown one.
    EXPECT_FALSE(has("starting-stock-scan-unknown"));
    // The code field shows just the GTIN, not the whole scanned string.
    EXPECT_EQ(field("starting-stock-scan")->text(), QString::fromLatin1(kPanadolGtin));
    EXPECT_EQ(field("starting-stock-batch")->text(), QStringLiteral("4711"));
    EXPECT_EQ(field("starting-stock-expiry")->text(), QStringLiteral("2027-03-31"));
    EXPECT_EQ(field("starting-stock-price")->text(), QStringLiteral("12.50"));
    // The scanned price is for the box, so the choice must stand at per box; otherwise it would be
    // multiplied by 20.
    EXPECT_EQ(perChoiceIndex("starting-stock-price-per"), 0);
    EXPECT_EQ(boxes->text(), QStringLiteral("2")) << "the scanned keys were taken back out of the field";
    // The scanned code carries no cost, so it is still typed by hand.
    type("starting-stock-cost", QStringLiteral("8"));
    ASSERT_NO_FATAL_FAILURE(add());
    ASSERT_EQ(controller_->startingStockRows().size(), 1u) << problem().toStdString();
    EXPECT_EQ(controller_->startingStockRows()[0].boxSellingPrice, "12.50");

    // A code typed into the code field and ended with Enter is read the same way.
    QLineEdit* code = field("starting-stock-scan");
    // The spaces are trimmed before the lookup, as the note names the code as 999.
    code->setText(QStringLiteral(" 999 "));
    QTest::keyClick(code, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(said("starting-stock-scan-unknown"),
              QStringLiteral("No product in this branch has the code 999. Choose the product by name."));
    ASSERT_NO_FATAL_FAILURE(shoot("entry-scan-note"));
}

}  // namespace
}  // namespace tovera::test
