/*
 * Builds the write-offs screen over a real controller with a canned log and canned lots, then
 * checks what a reader would see: the rows of each filter, the wording of results, times and
 * quantities, the failed and empty states, and the two forms of the near-expiry list. open() puts
 * controller, screen and window together and runs the first read. The helpers then find widgets by
 * object name and return their texts. Words with a count are checked without a screen, and the
 * last test saves an image of each filter in both languages and themes.
 */
#include "features/write_offs/main_write_off_screen.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "features/write_offs/main_write_off_controller.h"
#include "features/write_offs/write_off_words.h"
#include "frames/near_expiry_notice.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "support/event_loop_wait.h"
#include "support/pharmacy_clock_sample.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"

namespace tovera::test {
namespace {

// An empty name makes a medicine the catalogue does not know: it gets no Arabic name either, and
// the row is expected to say so in place of a name.
WriteOffLine line(const std::string& name, const std::string& quantity, const std::optional<std::string>& expiry,
                  bool noExpiry = false) {
    return WriteOffLine(name, quantity, name.empty() ? std::nullopt : std::optional<std::string>("كالمول"), expiry,
                        noExpiry);
}

// The defaults make a confirmed write-off of 4 units. Only a refused one needs `available`, the
// amount its result line quotes.
WriteOffRecord manual(const std::optional<std::string>& at, std::optional<std::string> result = "WRITTEN_OFF",
                      std::optional<std::string> available = std::nullopt, std::string status = "CONFIRMED") {
    return WriteOffRecord({.kind = "EXPIRY_MANUAL",
                           .lines = {line("Calmol 500", "4.000000", "2026-03-31")},
                           .result = std::move(result),
                           .status = std::move(status),
                           .at = at,
                           .available = std::move(available)});
}

// The place in this list becomes the row's key, write-off-0 to write-off-4, so a record put in the
// middle shifts the keys the tests name. The five differ on purpose: a refusal with an amount, a
// time that cannot be parsed, a plain success, a return of three lines without a time, and a
// refusal without an amount.
std::vector<WriteOffRecord> sampleLog() {
    return {
        manual("2026-03-05T10:00:00Z", "NOT_ENOUGH_STOCK", "2.500000", "NEEDS_ATTENTION"),
        WriteOffRecord({.kind = "EXPIRY_SWEEP",
                        .lines = {line("Panadol Extra", "12.000000", std::nullopt, true)},
                        .status = "WAITING_FOR_SYNC",
                        .at = "not a time"}),
        manual("2026-03-04T22:41:00Z"),
        WriteOffRecord({.kind = "SUPPLIER_RETURN",
                        .lines = {line("Calmol 500", "1.500000", "2026-06-30"), line("", "2.000000", std::nullopt),
                                  line("Augmentin 1 g", "0.500000", "2027-01-31")},
                        .result = "RETURNED",
                        .status = "SENT",
                        .returnNumber = "SR-9"}),
        WriteOffRecord({.kind = "SUPPLIER_RETURN",
                        .lines = {line("Calmol 500", "1.000000", "2026-06-30")},
                        .result = "NOT_ENOUGH_IN_QUARANTINE",
                        .status = "WAITING_TO_SEND",
                        .at = "2026-03-01T08:00:00Z"}),
    };
}

// `n` gives only the lot's id; the days left are set by hand and not worked out from the date, so
// a caller has to keep the two in step.
NearExpiryLot nearLot(int n, const std::string& name, std::optional<std::string> batch, const std::string& date,
                      bool monthOnly, int days) {
    return NearExpiryLot({.lotId = "lot-" + std::to_string(n),
                          .name = name,
                          .nameAr = name.empty() ? std::nullopt : std::optional<std::string>("كالمول"),
                          .batch = std::move(batch),
                          .expiresOn = date,
                          .monthOnly = monthOnly,
                          .available = "24.000000",
                          .daysLeft = days});
}

// The dates and days agree on one today, 10 March 2026: 11 March is 1 day away, 31 March 21 and 10
// May 61. The first lot has neither name nor batch, the second shows its month only.
std::vector<NearExpiryLot> sampleLots() {
    return {nearLot(0, "", std::nullopt, "2026-03-11", false, 1), nearLot(1, "Calmol 500", "B-1", "2026-03-31", true, 21),
            nearLot(2, "Panadol Extra", "PX-77", "2026-05-10", false, 61)};
}

class MainWriteOffScreenTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The screen was given the controller by reference, so it goes first. The look is one
        // instance for the whole process and would carry Arabic or the dark theme into the next
        // test.
        screen_.reset();
        controller_.reset();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    }

    void open(std::vector<WriteOffRecord> records, std::vector<NearExpiryLot> lots, int width = 1280) {
        records_ = std::move(records);
        controller_ = std::make_unique<MainWriteOffController>(
            [this]() -> QCoro::Task<std::vector<WriteOffRecord>> {
                // Looked up at each read and not when the screen opens, so a test can clear fails_
                // and have the next refresh succeed.
                if (fails_) throw StateError("Storage is closed");
                co_return records_;
            },
            [] { return true; });
        screen_ = std::make_unique<MainWriteOffScreen>(*controller_, [] { return threeHoursAheadClock(); });
        screen_->setLots(std::move(lots));
        showAt(*screen_, width, 2000);
        // The screen already stands when the first read runs, so it reaches its rows through the
        // controller's signal, as on a later refresh.
        runTask(controller_->load());
        settle();
    }

    template <typename T = QWidget>
    T* shown(const QString& key) const {
        // Several widgets may carry one key, so the first that is not hidden within the screen is
        // taken. Null means that none is shown, which the tests use to check that something is
        // absent.
        for (T* widget : screen_->findChildren<T*>(key)) {
            if (widget->isVisibleTo(screen_.get())) return widget;
        }
        return nullptr;
    }
    QString textOf(const QString& key) const {
        auto* view = shown<TextView>(key);
        // A missing view and an empty one both give an empty string, so this cannot prove that a
        // view is there.
        return view != nullptr ? view->text() : QString();
    }
    QStringList rowKeys() const {
        QStringList keys;
        auto* table = shown<TvTable>(QStringLiteral("write-offs-table"));
        // Without a shown table the loop never runs and the list is empty, the same answer as for
        // a table with no rows.
        for (int n = 0; table != nullptr && n < table->rowCount(); ++n) keys << table->rowAt(n)->objectName();
        return keys;
    }
    QString rowText(const QString& key) const {
        auto* row = shown<TvTableRowView>(key);
        QStringList texts;
        // Joins the texts of all cells and lines of the row, so a check with contains() does not
        // say in which column the words stand.
        for (TextView* view : row != nullptr ? row->findChildren<TextView*>() : QList<TextView*>()) texts << view->text();
        return texts.join(QLatin1Char('\n'));
    }
    QString listSubtitle() const {
        QWidget* list = shown(QStringLiteral("write-offs-list"));
        QStringList texts;
        for (TextView* view : list->findChildren<TextView*>()) texts << view->text();
        // The subtitle is taken as the second text in the list, after the title; a text put
        // between them would break this. With fewer than two texts value() gives an empty string.
        return texts.value(1);
    }
    void choose(const QString& key) {
        // The button has to be shown already: shown() gives null for a hidden or unknown key, and
        // there is no check before the click.
        QTest::mouseClick(shown<QAbstractButton>(key), Qt::LeftButton);
        settle();
    }

    std::vector<WriteOffRecord> records_;
    bool fails_ = false;
    std::unique_ptr<MainWriteOffController> controller_;
    std::unique_ptr<MainWriteOffScreen> screen_;
};

TEST_F(MainWriteOffScreenTest, FiltersKeepTheRowKeysOfTheWholeList) {
    open(sampleLog(), sampleLots());
    EXPECT_EQ(rowKeys(), (QStringList{"write-off-0", "write-off-1", "write-off-2", "write-off-3", "write-off-4"}));
    EXPECT_TRUE(listSubtitle().startsWith(QStringLiteral("5 entries · Newest first")));
    choose(QStringLiteral("write-offs-filter-by-hand"));
    // Rows 0 and 2 are the two EXPIRY_MANUAL records. They keep their numbers from the whole list;
    // numbered within the filter, the second would be write-off-1.
    EXPECT_EQ(rowKeys(), (QStringList{"write-off-0", "write-off-2"}));
    EXPECT_TRUE(shown<QAbstractButton>(QStringLiteral("write-offs-filter-by-hand"))->isChecked());
    EXPECT_FALSE(shown<QAbstractButton>(QStringLiteral("write-offs-filter-all"))->isChecked());
    choose(QStringLiteral("write-offs-filter-supplier"));
    EXPECT_EQ(rowKeys(), (QStringList{"write-off-3", "write-off-4"}));

    // A log that is not empty, but whose one record is by hand: the sweep filter then leaves
    // nothing, which has its own message, apart from that of an empty log.
    open({manual(std::nullopt)}, {});
    choose(QStringLiteral("write-offs-filter-sweep"));
    EXPECT_TRUE(rowKeys().isEmpty());
    EXPECT_TRUE(listSubtitle().startsWith(QStringLiteral("0 entries · ")));
    bool nothing = false;
    // The message is looked for by its words among all shown texts, not by a key.
    for (TextView* view : screen_->findChildren<TextView*>()) {
        nothing = nothing || (view->isVisibleTo(screen_.get()) && view->text() == QStringLiteral("Nothing matches this filter."));
    }
    EXPECT_TRUE(nothing);
}

TEST_F(MainWriteOffScreenTest, RowsSayWhatHappenedAndWhereItStands) {
    open(sampleLog(), {});
    // The record says 2.500000; the trailing zeros are dropped for the reader.
    EXPECT_EQ(textOf(QStringLiteral("write-off-0-result")), QStringLiteral("Not written off: only 2.5 base units available"));
    EXPECT_EQ(shown<StatusChip>(QStringLiteral("write-off-0-status"))->tone(), TvTone::error);
    EXPECT_EQ(textOf(QStringLiteral("write-off-1-result")), QStringLiteral("Main will apply this at the next sync"));
    // This record carries no available amount, and the line then says 0.
    EXPECT_EQ(textOf(QStringLiteral("write-off-4-result")), QStringLiteral("Not returned: only 0 base units in quarantine"));
    EXPECT_EQ(shown<StatusChip>(QStringLiteral("write-off-3-status"))->label()->text(), QStringLiteral("Sent to the server"));

    const QString manualRow = rowText(QStringLiteral("write-off-2"));
    EXPECT_TRUE(manualRow.contains(QStringLiteral("Expiry write-off (by hand)")));
    // The line's expiry, 2026-03-31, appears twice in the row: as a month here and as a full day
    // beside the quantity.
    EXPECT_TRUE(manualRow.contains(QStringLiteral("Mar 2026")));
    EXPECT_TRUE(manualRow.contains(QStringLiteral("4 base units · expires 31 Mar 2026")));
    // 22:41 UTC on the clock of a pharmacy three hours ahead.
    EXPECT_TRUE(manualRow.contains(QStringLiteral("5 Mar 2026 01:41"))) << manualRow.toStdString();
    const QString sweepRow = rowText(QStringLiteral("write-off-1"));
    EXPECT_TRUE(sweepRow.contains(QStringLiteral("—"))) << "a time that does not read";
    EXPECT_TRUE(sweepRow.contains(QStringLiteral("12 base units · No expiry")));
    const QString returnRow = rowText(QStringLiteral("write-off-3"));
    EXPECT_TRUE(returnRow.contains(QStringLiteral("Supplier return SR-9")));
    EXPECT_TRUE(returnRow.contains(QStringLiteral("Medicine not in Main's catalogue")));
    EXPECT_TRUE(rowText(QStringLiteral("write-off-4")).contains(QStringLiteral("Supplier return")));
    // The record has no return number, so the title ends after the words. Record 3 with its SR-9
    // shows the other case.
    EXPECT_FALSE(rowText(QStringLiteral("write-off-4")).contains(QStringLiteral("SR-")));
}

TEST_F(MainWriteOffScreenTest, AnEmptyLogAFailedReadAndTheRefreshThatMends) {
    fails_ = true;
    open({}, {});
    EXPECT_NE(shown(QStringLiteral("write-offs-failed")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("write-offs-empty")), nullptr) << "nothing while the last read failed";
    fails_ = false;
    choose(QStringLiteral("write-offs-refresh"));
    // The click starts a read whose task the test does not hold, so it waits for the controller to
    // stop loading before it looks.
    ASSERT_TRUE(waitUntil([&] { return !controller_->loading(); }));
    settle();
    EXPECT_EQ(shown(QStringLiteral("write-offs-failed")), nullptr);
    EXPECT_EQ(textOf(QStringLiteral("write-offs-empty")), QStringLiteral("No expiry write-offs or supplier returns yet."));
    EXPECT_TRUE(listSubtitle().startsWith(QStringLiteral("0 entries")));
}

TEST_F(MainWriteOffScreenTest, NearExpiryLotsAreCardsBelow600AndATableFrom600) {
    // One pixel below the breakpoint, with 600 tried further down on the same screen, so the
    // change of form also has to work on a resize.
    open({}, sampleLots(), 599);
    EXPECT_EQ(shown(QStringLiteral("near-expiry-table")), nullptr);
    auto* card = shown<ListItemCard>(QStringLiteral("near-expiry-1"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(textOf(QStringLiteral("near-expiry-1-left")), daysLeft(21));
    ASSERT_TRUE(resizeForImage(*screen_, {600, 2000}));
    ASSERT_NE(shown(QStringLiteral("near-expiry-table")), nullptr);
    const QString first = rowText(QStringLiteral("near-expiry-0"));
    EXPECT_TRUE(first.contains(QStringLiteral("Medicine not in Main's catalogue")));
    EXPECT_TRUE(first.contains(QStringLiteral("No batch")));
    EXPECT_TRUE(first.contains(QStringLiteral("11 Mar 2026")));
    // This lot is marked month only, so its 2026-03-31 is written as a month; the first lot, with
    // an exact day, shows 11 Mar 2026.
    EXPECT_TRUE(rowText(QStringLiteral("near-expiry-1")).contains(QStringLiteral("Mar 2026")));
    EXPECT_TRUE(rowText(QStringLiteral("near-expiry-1")).contains(QStringLiteral("Batch B-1")));
    // Lots can be replaced while the screen is open, and an empty list brings a sentence in place
    // of the table.
    screen_->setLots({});
    settle();
    EXPECT_EQ(textOf(QStringLiteral("near-expiry-empty")),
              QStringLiteral("No lot in this branch expires within the next 2 months."));
}

// In Arabic 1 and 2 are words without a digit, 5 and 10 take the plural, and 0 and 12 a singular
// form, which for entries differs between the two. The digits stand in an isolate, so the expected
// text has to hold the same marks.
TEST(WriteOffCountWords, EnglishPluralsAndTheArabicFormsOfEachCount) {
    const struct {
        int count;
        QString entriesEn, entriesAr, lotsEn, lotsAr;
    } cases[] = {
        {0, "0 entries", ltrIsolate("0") + " سجل", "0 lots expire within 2 months", ltrIsolate("0") + " دفعة تنتهي خلال شهرين"},
        {1, "1 entry", "سجل واحد", "1 lot expires within 2 months", "دفعة واحدة تنتهي خلال شهرين"},
        {2, "2 entries", "سجلان", "2 lots expire within 2 months", "دفعتان تنتهيان خلال شهرين"},
        {5, "5 entries", ltrIsolate("5") + " سجلات", "5 lots expire within 2 months", ltrIsolate("5") + " دفعات تنتهي خلال شهرين"},
        {10, "10 entries", ltrIsolate("10") + " سجلات", "10 lots expire within 2 months",
         ltrIsolate("10") + " دفعات تنتهي خلال شهرين"},
        {12, "12 entries", ltrIsolate("12") + " سجلاً", "12 lots expire within 2 months",
         ltrIsolate("12") + " دفعة تنتهي خلال شهرين"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        EXPECT_EQ(writeOffEntries(c.count), c.entriesEn);
        EXPECT_EQ(nearExpiryWords(c.count), c.lotsEn);
        ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
        EXPECT_EQ(writeOffEntries(c.count), c.entriesAr);
        EXPECT_EQ(nearExpiryWords(c.count), c.lotsAr);
    }
    // This test has no fixture to put the shared look back.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

TEST_F(MainWriteOffScreenTest, ImagesOfEachFilterAndBothNearExpiryForms) {
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
            for (const auto& [width, form] : {std::pair{1280, QStringLiteral("wide")}, std::pair{480, QStringLiteral("narrow")}}) {
                open(sampleLog(), sampleLots(), width);
                for (const WriteOffFilterInfo& info : writeOffFilters()) {
                    // The screen is opened once for each width and the filters are pressed in
                    // turn, so each image also shows that the one before left nothing behind.
                    choose(info.key);
                    ASSERT_TRUE(resizeForImage(*screen_, {width, 2400}));
                    expectTextsWhole(*screen_);
                    // mid(18) cuts the prefix "write-offs-filter-", which is 18 characters long:
                    // the key write-offs-filter-by-hand gives an image named write-offs-by-hand.
                    EXPECT_TRUE(saveScreenImage(screen_.get(), QStringLiteral("write-offs-") + info.key.mid(18), form));
                }
            }
            open({}, {}, 1280);
            EXPECT_TRUE(saveScreenImage(screen_.get(), QStringLiteral("write-offs-empty")));
        }
    }
}

}  // namespace
}  // namespace tovera::test
