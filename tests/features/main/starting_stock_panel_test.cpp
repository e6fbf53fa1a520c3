// The starting stock of a new branch's first Count: the words of its problems,
// and the panel over a real runtime against the fake cloud.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <deque>

#include "features/main/main_count_fixture.h"
#include "features/main/starting_stock_panel.h"
#include "features/main/starting_stock_words.h"
#include "protocol/core/problem_details.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/look_fixture.h"

namespace tovera::test {
namespace {

std::string textsOf(const QWidget& widget) {
    QStringList texts;
    for (TextView* view : widget.findChildren<TextView*>()) texts << view->text();
    return texts.join(u'|').toStdString();
}

class StartingStockWordsTest : public LookTest {};

TEST_F(StartingStockWordsTest, ProblemsReadAsTheirRowAndPhrase) {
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
    show("ar", false);
    EXPECT_EQ(startingStockProblemWords({2, "batch", "BATCH_REQUIRED"}).toStdString(),
              "الصف \u2066" "2\u2069: يحتاج هذا الصنف إلى رقم الدفعة.");
}

TEST_F(StartingStockWordsTest, TheServiceNamesTheFirstRowItFindsDepthFirst) {
    const auto refusal = [](const std::string& raw) {
        return std::make_exception_ptr(
            ProblemFailure(ProblemDetails::fromJson(422, Json::parse(raw, nullptr, false), raw)));
    };
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        // The nested row of the first member comes before a later member's row.
        {R"({"errors":[{"field":{"row":"4"}},{"inner":{"row":5,"detail":"unknown batch"}}],"later":{"row":9}})",
         "Row 5: unknown batch"},
        {R"({"detail":"bad","rows":[]})", std::nullopt},
        {"<html>busy</html>", std::nullopt},
    };
    for (const auto& [raw, expected] : cases) {
        const std::optional<QString> found = serviceRowProblem(refusal(raw));
        EXPECT_EQ(found ? std::optional(found->toStdString()) : std::nullopt, expected) << raw;
    }
    EXPECT_FALSE(serviceRowProblem(std::make_exception_ptr(StateError("x"))));
}

// The panel in a window over the first Count of a new branch, with a picker
// that hands over the files queued for it.
class StartingStockPanelTest : public MainCountTest {
protected:
    void TearDown() override {
        window_.reset();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        MainCountTest::TearDown();
    }

    void open() {
        window_ = std::make_unique<StartingStockPanel>(*controller_, [this]() -> QCoro::Task<std::optional<PickedFile>> {
            std::optional<PickedFile> next = files_.front();
            files_.pop_front();
            co_return next;
        });
        window_->setPlace(true, 1280);
        window_->resize(1280, 900);
        window_->show();
        QApplication::processEvents();
    }
    void click(const char* key) {
        TvButton* target = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            target = window_->findChild<TvButton*>(QString::fromLatin1(key));
            return target && target->isVisible() && target->isEnabled();
        })) << key;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        ASSERT_TRUE(waitUntil([this] { return !controller_->busy(); }));
        QApplication::processEvents();
    }
    void addFile(const QByteArray& bytes, const char* name) {
        files_.push_back(PickedFile{bytes, QString::fromLatin1(name)});
        ASSERT_NO_FATAL_FAILURE(click("starting-stock-csv-upload"));
    }
    QString said(const char* key) const {
        auto* view = window_->findChild<TextView*>(QString::fromLatin1(key));
        return view ? view->text() : QString();
    }
    // The panel in both languages and themes, as cards and as a table.
    void shoot(const QString& name) {
        for (const bool dark : {false, true})
            for (const char* locale : {"en", "ar"}) {
                ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
                for (const QSize size : {QSize(560, 1100), QSize(1280, 900)}) {
                    window_->setPlace(true, size.width());
                    ASSERT_TRUE(resizeForImage(*window_, size));
                    expectButtonLabelsFit(*window_);
                    ASSERT_TRUE(saveScreenImage(window_.get(), "starting-stock-" + name,
                                                size.width() < 900 ? "narrow" : "wide"));
                }
            }
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        window_->setPlace(true, 1280);
    }
    bool has(const char* key) const { return window_->findChild<QWidget*>(QString::fromLatin1(key)) != nullptr; }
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

    std::deque<std::optional<PickedFile>> files_;
    std::unique_ptr<StartingStockPanel> window_;
};

constexpr char kHeader[] = "product_name,local_name,batch_number,quantity,unit_cost,box_selling_price,expiry\n";

TEST_F(StartingStockPanelTest, FilesAddRowsThatArePreviewedAndImportedUnderOneId) {
    ASSERT_NO_FATAL_FAILURE(startCount("INITIAL"));
    open();
    EXPECT_TRUE(has("starting-stock-empty"));

    // A cancelled dialog and a file in a legacy code page change nothing.
    files_.push_back(std::nullopt);
    ASSERT_NO_FATAL_FAILURE(click("starting-stock-csv-upload"));
    EXPECT_FALSE(has("starting-stock-csv-problem"));
    ASSERT_NO_FATAL_FAILURE(addFile(QByteArray(kHeader) + "Gaze\xe9,,,1,2,3,\n", "old.csv"));
    EXPECT_EQ(said("starting-stock-csv-problem"),
              QStringLiteral("old.csv is not a CSV text file. Save it from your spreadsheet as \"CSV UTF-8\" and choose "
                             "it again."));
    ASSERT_NO_FATAL_FAILURE(addFile("name,qty\nGauze,1\n", "columns.csv"));
    EXPECT_TRUE(said("starting-stock-csv-problem").startsWith(QStringLiteral("columns.csv: The CSV needs this header")));
    EXPECT_TRUE(controller_->startingStockRows().empty());

    // A second file goes after the first, and the note names only it.
    ASSERT_NO_FATAL_FAILURE(addFile(QByteArray(kHeader) + "Gauze,,,1,2,3,\n", "first.csv"));
    ASSERT_NO_FATAL_FAILURE(addFile(QByteArray(kHeader) + "Gauze,,,2,2,3,\nGauze,,,4,2,3,\n", "second.csv"));
    EXPECT_FALSE(has("starting-stock-csv-problem"));
    EXPECT_EQ(said("starting-stock-csv-added"), QStringLiteral("2 rows added from second.csv."));
    ASSERT_EQ(controller_->startingStockRows().size(), 3u);
    EXPECT_EQ(controller_->startingStockRows()[2].quantity, "4");
    ASSERT_NE(window_->findChild<TvTable*>(), nullptr);
    window_->setPlace(true, 900);
    EXPECT_NE(window_->findChild<TvTable*>(), nullptr);
    window_->setPlace(true, 899);
    EXPECT_EQ(window_->findChild<TvTable*>(), nullptr);
    EXPECT_NE(window_->findChild<ListItemCard*>(QStringLiteral("starting-stock-row-3")), nullptr);

    window_->setPlace(true, 1280);

    // Any change of the rows drops the preview and its Import.
    ASSERT_NO_FATAL_FAILURE(click("starting-stock-preview"));
    ASSERT_TRUE(controller_->startingStockPreview());
    EXPECT_TRUE(has("starting-stock-preview-note"));
    ASSERT_NO_FATAL_FAILURE(shoot("previewed"));
    ASSERT_NO_FATAL_FAILURE(click("starting-stock-remove-1"));
    EXPECT_FALSE(controller_->startingStockPreview());
    EXPECT_FALSE(has("starting-stock-import"));
    EXPECT_FALSE(has("starting-stock-preview-note"));
    ASSERT_EQ(controller_->startingStockRows().size(), 2u);

    // An import whose answer failed goes again under the same id.
    ASSERT_NO_FATAL_FAILURE(click("starting-stock-preview"));
    counts_->refuseNext("import", 503);
    ASSERT_NO_FATAL_FAILURE(click("starting-stock-import"));
    ASSERT_NO_FATAL_FAILURE(click("starting-stock-import"));
    const std::vector<std::string> ids = importIdsSent();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_TRUE(controller_->startingStockRows().empty());
    EXPECT_EQ(said("starting-stock-imported"),
              QStringLiteral("2 rows imported. They appear as Count lines; stock is taken only when the Count is "
                             "approved."));

    // A row the catalogue cannot name shows its own names and is still previewed, which words its problem.
    ASSERT_NO_FATAL_FAILURE(addFile(QByteArray(kHeader) + "Bandage,Rolled bandage,,1,2,3,\n", "third.csv"));
    EXPECT_NE(textsOf(*window_).find("Bandage · Rolled bandage"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(click("starting-stock-preview"));
    EXPECT_EQ(said("starting-stock-problem-1"), QStringLiteral("Row 1: no product in this branch has this name."));
    ASSERT_NO_FATAL_FAILURE(shoot("problems"));
}

}  // namespace
}  // namespace tovera::test
