/*
 * Drives the receiving page through its own controls over a seeded Main and checks what a person
 * would read on it, what lands in the outbox and which button can be pressed. open() builds a
 * controller over EditedBackend and puts a ReceivingScreen on it in a bare window; helpers then
 * find a control by its object name, act on it and settle before the next check. The draft, the
 * view edit and the refusal count belong to the fixture, so they outlive a page and a second
 * open() acts like coming back to it. An edit must be set before open(), because the backend takes
 * its own copy there. The upload fixture at the end adds fake branch, receiving, product and
 * supplier services, so one invoice can be followed until it reads as synced.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "features/counter/sale_notice.h"
#include "features/receiving/new_product_popup.h"
#include "features/receiving/receiving_fixture.h"
#include "features/receiving/receiving_screen.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "support/event_loop_wait.h"
#include "features/receiving/receiving_screen_words.h"
#include "protocol/core/problem_details.h"
#include "support/fake_branch_service.h"
#include "support/fake_product_service.h"
#include "support/fake_receiving_service.h"
#include "support/fake_supplier_service.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "support/person_typing.h"
#include "support/screen_images.h"
#include "support/screen_presses.h"
#include "support/pending_layouts.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

// Fourteen digits, the fixed length of a GS1 (01) field, so a code written without brackets can
// still be split right after it.
const std::string kGtin = "06221000000010";

// The Main's own backend, with the view it reads edited for a test and
// receipts it can refuse to carry out after they were saved.
class EditedBackend final : public MainReceivingBackend {
public:
    // The edit is copied in, while the refusal count is shared with the test: a page opened later
    // over a new backend goes on from the same count instead of starting again.
    EditedBackend(MainRuntime& runtime, std::function<void(ReceivingView&)> edit, std::shared_ptr<int> refusals)
        : MainReceivingBackend(runtime), edit_(std::move(edit)), refusals_(std::move(refusals)) {}

    // The edit runs on the finished view just before the controller gets it. It may also throw,
    // which makes a read that worked look to the controller like one that failed.
    QCoro::Task<ReceivingView> read() override {
        QCoro::Task<ReceivingView> reading = MainReceivingBackend::read();
        ReceivingView view = co_await std::move(reading);
        if (edit_) edit_(view);
        co_return view;
    }
    // Each refusal is used up as it is thrown, so with a count of 1 the first call fails and the
    // next one goes through to the Main. The base is not called on a refusal, so nothing of the
    // receipt is carried out.
    QCoro::Task<std::string> receive(ReceivingAction action) override {
        if (*refusals_ > 0) {
            --*refusals_;
            throw StateError("The Main stopped before the receipt");
        }
        QCoro::Task<std::string> receiving = MainReceivingBackend::receive(std::move(action));
        std::string result = co_await std::move(receiving);
        co_return result;
    }

private:
    QWidget* dialog(const QString& key) const {
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            if (shown->objectName() == key && shown->isVisible()) return shown;
        }
        return nullptr;
    }

    std::function<void(ReceivingView&)> edit_;
    std::unique_ptr<MainProductAddBackend> addBackend_;
    std::shared_ptr<int> refusals_;
};

// The text without its direction isolates.
QString withoutIsolates(QString text) {
    // Covers the three isolate openers and the closing mark: U+2068, INV-8, U+2069 becomes plain
    // INV-8, which a test can compare with ordinary text.
    text.remove(QRegularExpression(QStringLiteral("[\u2066-\u2069]")));
    return text;
}

// Gives a reference into the view itself, so writing through it changes what the page will read.
// An id that is not there throws, so a wrong id in a test cannot pass for an edit that did
// nothing.
Json& productIn(ReceivingView& view, const std::string& id) {
    for (std::size_t i = 0; i < view.products.size(); ++i) {
        if (memberIs(view.products[i], "id", id)) return view.products.edit(i);
    }
    throw StateError("no product " + id);
}

// The receiving page in a window over the seeded Main, driven by its controls.
class ReceivingScreenTest : public PurchaseReceivingTest {
protected:
    // The base fixture comes first because the add backend is built on its runtime. The default
    // edit gives the adopted product the code kGtin, and a test that sets its own edit loses that
    // unless it adds it again.
    void SetUp() override {
        PurchaseReceivingTest::SetUp();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        edit_ = [](ReceivingView& view) { productIn(view, kAdoption)["codes"] = Json::array({kGtin}); };
        addBackend_ = std::make_unique<MainProductAddBackend>(*runtime_, []() -> QCoro::Task<bool> { co_return true; });
    }
    void TearDown() override {
        // The page goes before the base fixture takes down what the controller's backend works on.
        // The look is shared by the whole process, so it is put back to English and light for the
        // next test.
        leavePage();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        PurchaseReceivingTest::TearDown();
    }

    // As a page that is left does: the screen goes, and its controller once the step it runs has ended.
    void leavePage() {
        // The window goes first because the screen in it holds a reference to the controller.
        window_.reset();
        if (!controller_) return;
        // The unique_ptr gives up the controller here, which from now on deletes itself. The
        // QPointer turns null when that has happened, and that is what the wait below looks for.
        const QPointer<ReceivingController> leaving = controller_.release();
        leaving->release();
        waitUntil([&leaving] {
            // Deferred deletes are sent by hand, since a plain round of event processing does not
            // deliver them outside the event loop they were posted for.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return leaving.isNull();
        });
    }
    // Leaves the old page before building the new one, so two controllers never work on the Main
    // at once. Runtime, draft and refusal count carry over, which lets a test call this twice to
    // play a restart or a return to the page.
    void open(QSize size = QSize(1280, 1000)) {
        leavePage();
        controller_ = std::make_unique<ReceivingController>(std::make_unique<EditedBackend>(*runtime_, edit_, refusals_));
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        screen_ = new ReceivingScreen(ReceivingScreen::Inputs{.controller = *controller_,
                                                              .onRecovery = [this] { ++recoveries_; },
                                                              .draft = draft_,
                                                              .addBackend = addBackend_.get(),
                                                              .scheduler = scheduler_});
        layout->addWidget(screen_);
        window_->resize(size);
        window_->show();
        settle();
    }
    // Waits for the controller's running step, then handles events twice so that work posted
    // during the first round is done too. A failed ASSERT leaves just this helper, not the test
    // that called it.
    void settle() {
        ASSERT_TRUE(waitUntil([this] { return !controller_->busy(); }));
        QApplication::processEvents();
        QApplication::processEvents();
    }
    template <typename T = QWidget>
    T* find(const QString& key) const {
        // Several widgets can share an object name, so hidden ones are passed over. Visibility is
        // asked relative to the window, which leaves the state of the window itself out of it.
        for (T* found : window_->findChildren<T*>(key)) {
            if (found->isVisibleTo(window_.get())) return found;
        }
        return nullptr;
    }
    QLineEdit* field(const QString& key) const { return find<QLineEdit>(key); }
    // Tries each kind of control that can carry the name and gives the words a person would read.
    // A control that is not there gives a marker, not an empty string, so a check for an empty
    // field fails when the field is gone.
    QString textOf(const QString& key) const {
        if (auto* field = find<QLineEdit>(key)) return field->text();
        if (auto* view = find<TextView>(key)) return withoutIsolates(view->text());
        if (auto* banner = find<NoticeBanner>(key)) return banner->detail()->text();
        if (auto* chip = find<StatusChip>(key)) return chip->label()->text();
        if (auto* button = find<QPushButton>(key)) return button->text();
        return QStringLiteral("<missing %1>").arg(key);
    }
    void type(const QString& key, const QString& text) {
        QLineEdit* target = field(key);
        ASSERT_TRUE(target) << key.toStdString();
        target->setFocus();
        // With the old text selected, the first key replaces it. That is also why a single
        // Backspace is enough to empty the field when the new text is empty.
        target->selectAll();
        bool ascii = true;
        for (const QChar c : text) ascii = ascii && c.unicode() < 0x80;
        if (text.isEmpty()) QTest::keyClick(target, Qt::Key_Backspace);
        else if (ascii) QTest::keyClicks(target, text);
        else target->insert(text);  // the test keyboard types ASCII only
        QApplication::processEvents();
    }
    // A control that is missing or hidden counts as not enabled, so a false answer does not tell
    // the two apart.
    bool enabled(const QString& key) const {
        QWidget* target = find(key);
        return target && target->isEnabled();
    }
    void press(const QString& key) {
        auto* button = find<TvButton>(key);
        ASSERT_TRUE(button) << key.toStdString();
        // Clicking a disabled button does nothing, so without this check a blocked press would
        // show up later as some unrelated wrong value.
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        settle();
    }
    // Finds the entry by its id, not by its words, so the choice holds in either language. An id
    // that is not offered gives -1 and stops here.
    void choose(const QString& key, const std::string& id) {
        auto* box = find<QComboBox>(key);
        ASSERT_TRUE(box) << key.toStdString();
        const int index = box->findData(QString::fromStdString(id));
        ASSERT_GE(index, 0) << id;
        box->setCurrentIndex(index);
        // Setting the index from code does not emit activated(), the signal of a choice made by a
        // person, so it is sent by hand. It is sent even when the entry was already the current
        // one.
        emit box->activated(index);
        settle();
    }
    // Runs the scan to its end, so it suits codes that need no answer. A code that opens the batch
    // question must be started without waiting, or the test could not get to answering it.
    void scan(const QString& text) {
        runTask(screen_->scan(text));
        settle();
    }
    // The words of the notice now shown over the page, or an empty string when there is none. Only
    // direct children of the window are searched.
    QString snack() const {
        auto* notices = window_->findChild<SaleNotices*>(QString(), Qt::FindDirectChildrenOnly);
        if (!notices || !notices->shown()) return {};
        return notices->shown()->findChild<NoticeBanner*>()->detail()->text();
    }
    // A line of two boxes of the adopted product, typed and added.
    void addBoxes(const QString& batch, const QString& price = {}, const QString& quantity = QStringLiteral("2")) {
        choose(QStringLiteral("receive-product"), kAdoption);
        choose(QStringLiteral("receive-unit"), kBox);
        type(QStringLiteral("receive-batch"), batch);
        type(QStringLiteral("receive-quantity"), quantity);
        type(QStringLiteral("receive-cost"), QStringLiteral("30"));
        type(QStringLiteral("receive-expiry"), QStringLiteral("2027-03"));
        type(QStringLiteral("receive-box-price"), price);
        press(QStringLiteral("receive-add-line"));
    }
    // Every image in both languages and themes, narrow and wide.
    void shoot(const QString& name) {
        for (const bool dark : {false, true}) {
            for (const char* locale : {"en", "ar"}) {
                ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
                for (const QSize size : {QSize(520, 1900), QSize(1280, 1100)}) {
                    ASSERT_TRUE(resizeForImage(*window_, size));
                    expectButtonLabelsFit(*window_);
                    expectFieldsShowText(*window_);
                    ASSERT_TRUE(saveScreenImage(window_.get(), "receiving-" + name, size.width() < 900 ? "narrow" : "wide"));
                }
            }
        }
        // English, light and the usual size come back, since the checks that follow compare
        // English words.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        ASSERT_TRUE(resizeForImage(*window_, QSize(1280, 1000)));
    }

    // Dialogs are windows of their own, so find(), which looks below the page's window, does not
    // reach them. A dialog that was closed but still exists counts as gone.
    QWidget* dialog(const QString& key) const {
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            if (shown->objectName() == key && shown->isVisible()) return shown;
        }
        return nullptr;
    }

    // Copied into the backend by open(): assigning it later changes nothing until the page is
    // opened again. An edit that must change while the page is open needs shared state, as the
    // failed-read test uses.
    std::function<void(ReceivingView&)> edit_;
    std::unique_ptr<MainProductAddBackend> addBackend_;
    // How many coming receipts the backend refuses. Shared with it, so a test can set it before or
    // after open().
    std::shared_ptr<int> refusals_ = std::make_shared<int>(0);
    // Outlives the screen, which writes the unfinished invoice into it and reads it back when
    // opened again.
    ReceivingPageDraft draft_;
    // Must stay above the scheduler, which is built from it.
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    // Declared before the window so that it is destroyed after it: the screen refers to the
    // controller for as long as it lives.
    std::unique_ptr<ReceivingController> controller_;
    std::unique_ptr<QWidget> window_;
    // Owned by window_ through its layout, so it is valid while that window exists and is set anew
    // by each open().
    ReceivingScreen* screen_ = nullptr;
    int recoveries_ = 0;
};

TEST_F(ReceivingScreenTest, AGs1ScanChoosesItsMedicineAndFillsBatchExpiryAndPrice) {
    open();
    // Another medicine is chosen first, so that ending on the adopted one can only be the work of
    // the scan.
    choose(QStringLiteral("receive-product"), kOwnProduct);
    ASSERT_NO_FATAL_FAILURE(shoot("empty"));
    // The bracketed numbers are GS1 field names: 01 the product, 17 the expiry as year, month and
    // day, 10 the batch. So 300131 must come out as 2030-01-31.
    scan(QString::fromStdString("(01)" + kGtin + "(17)300131(10)LOT-7"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("receive-product"))->currentData().toString().toStdString(), kAdoption);
    EXPECT_EQ(textOf(QStringLiteral("receive-batch")), QStringLiteral("LOT-7"));
    EXPECT_EQ(textOf(QStringLiteral("receive-expiry")), QStringLiteral("2030-01-31"));
    EXPECT_EQ(textOf(QStringLiteral("receive-box-price")), QStringLiteral("50")) << "the known price, without zeros";

    // From here the price was typed by hand, and a scan without a price must leave it alone even
    // though the product's known price is 50.
    type(QStringLiteral("receive-box-price"), QStringLiteral("61"));
    scan(QString::fromStdString("(01)" + kGtin + "(10)LOT-8"));
    EXPECT_EQ(textOf(QStringLiteral("receive-batch")), QStringLiteral("LOT-8"));
    EXPECT_EQ(textOf(QStringLiteral("receive-box-price")), QStringLiteral("61")) << "a typed price is kept";
    // 3922 is a price whose last digit gives its decimals: two, so 1250 reads as 12.50. A price in
    // the code replaces even a typed one.
    scan(QString::fromStdString("(01)" + kGtin + "(10)LOT-8(3922)1250"));
    EXPECT_EQ(textOf(QStringLiteral("receive-box-price")), QStringLiteral("12.50")) << "the code's own price wins";
}

TEST_F(ReceivingScreenTest, ACodeThatDoesNotShowWhereItsBatchEndsAsksAndScansWaitMeanwhile) {
    open();
    // A batch has no fixed length and nothing here marks its end. It may be ABC followed by 17 and
    // the expiry 300131, or the whole of ABC17300131, so the page has to ask.
    const QString unsure = QString::fromStdString("01" + kGtin + "10ABC17300131");
    // Started but not awaited: the scan ends only once the question is answered, and the answer
    // comes from this same test.
    QCoro::Task<void> first = screen_->scan(unsure);
    ASSERT_TRUE(waitUntil([this] { return screen_->batchQuestionOpen(); }));
    settle();
    EXPECT_EQ(textOf(QStringLiteral("receive-scan-batch-0")), QStringLiteral("ABC"));
    EXPECT_FALSE(field(QStringLiteral("receive-number"))->isEnabled()) << "the screen is frozen while it asks";
    ASSERT_NO_FATAL_FAILURE(shoot("batch-question"));
    // Scanned while the question is open. It must neither fill the form now nor come up after the
    // answer, which is why the batch is expected to be empty further down.
    QCoro::Task<void> ignored = screen_->scan(QString::fromStdString("(01)" + kGtin + "(10)LOT-9"));
    QApplication::processEvents();
    EXPECT_NE(textOf(QStringLiteral("receive-batch")), QStringLiteral("LOT-9"));
    // None of the offered batches: batch and expiry stay empty because both depend on where the
    // batch ends. The product is certain either way, so it is still chosen.
    press(QStringLiteral("receive-scan-batch-none"));
    EXPECT_FALSE(screen_->batchQuestionOpen());
    EXPECT_EQ(textOf(QStringLiteral("receive-batch")), QString());
    EXPECT_EQ(textOf(QStringLiteral("receive-expiry")), QString());
    EXPECT_EQ(find<QComboBox>(QStringLiteral("receive-product"))->currentData().toString().toStdString(), kAdoption);

    QCoro::Task<void> asking = screen_->scan(unsure);
    ASSERT_TRUE(waitUntil([this] { return screen_->batchQuestionOpen(); }));
    settle();
    // With ABC taken as the batch, the rest of the code can be read too, and the expiry is filled
    // with it.
    press(QStringLiteral("receive-scan-batch-0"));
    EXPECT_EQ(textOf(QStringLiteral("receive-batch")), QStringLiteral("ABC"));
    EXPECT_EQ(textOf(QStringLiteral("receive-expiry")), QStringLiteral("2030-01-31"));

    QCoro::Task<void> escaped = screen_->scan(unsure);
    ASSERT_TRUE(waitUntil([this] { return screen_->batchQuestionOpen(); }));
    settle();
    QWidget* question = find(QStringLiteral("receive-scan-batch"));
    ASSERT_TRUE(question);
    question->setFocus();
    QTest::keyClick(question, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([this] { return !screen_->batchQuestionOpen(); })) << "Escape answers none of these";
}

TEST_F(ReceivingScreenTest, ACodeOfTwoMedicinesChoosesNothingAndSaysSo) {
    // Gives the same code to every product in the view, so a scan of it cannot point to one of
    // them.
    edit_ = [](ReceivingView& view) {
        for (std::size_t i = 0; i < view.products.size(); ++i) view.products.edit(i)["codes"] = Json::array({"CODE-2"});
    };
    open();
    // Chosen beforehand so the test can see that the scan left the choice where it was.
    choose(QStringLiteral("receive-product"), kOwnProduct);
    scan(QStringLiteral("CODE-2"));
    EXPECT_EQ(snack(), QStringLiteral("More than one medicine has the code CODE-2. Choose it from the list."));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("receive-product"))->currentData().toString().toStdString(), kOwnProduct);
}

TEST_F(ReceivingScreenTest, TheFormChecksItsFieldsAndRefusesARepeatedLineOrASecondPriceForOneBatch) {
    open();
    choose(QStringLiteral("receive-product"), kAdoption);
    // Zero is a number but not a quantity, and 30 February looks like a date but is none. With the
    // empty batch and price, one press has to show four errors at once, not just the first.
    type(QStringLiteral("receive-quantity"), QStringLiteral("0"));
    type(QStringLiteral("receive-expiry"), QStringLiteral("2030-02-30"));
    press(QStringLiteral("receive-add-line"));
    EXPECT_EQ(textOf(QStringLiteral("receive-batch-error")), QStringLiteral("Required"));
    EXPECT_EQ(textOf(QStringLiteral("receive-quantity-error")), QStringLiteral("Type how many were paid for, like 10"));
    EXPECT_EQ(textOf(QStringLiteral("receive-expiry-error")),
              QStringLiteral("Type the date on the box, like 2030-11-30 or 11/2030"));
    EXPECT_EQ(textOf(QStringLiteral("receive-box-price-error")), QStringLiteral("A new batch needs its selling price"));
    EXPECT_TRUE(screen_->draftLines().empty());

    // Price 120 and quantity 1.5 in Arabic-Indic digits, with the Arabic decimal mark. The draft
    // keeps them in ASCII, the price with four decimals, so later comparisons do not depend on how
    // a number was typed.
    addBoxes(QStringLiteral("LOT-2"), QString::fromUtf8("١٢٠"), QString::fromUtf8("١٫٥"));
    ASSERT_EQ(screen_->draftLines().size(), 1u);
    EXPECT_EQ(screen_->draftLines()[0].paidQuantity, "1.5") << "Arabic-Indic digits read as ASCII";
    EXPECT_EQ(screen_->draftLines()[0].boxSellingPrice, "120.0000");
    // The added line empties the form for the next batch: a second press adds no copy of it.
    for (const char* key : {"receive-batch", "receive-quantity", "receive-bonus", "receive-expiry"}) {
        EXPECT_TRUE(field(QString::fromLatin1(key))->text().isEmpty()) << key;
    }
    press(QStringLiteral("receive-add-line"));
    EXPECT_EQ(textOf(QStringLiteral("receive-batch-error")), QStringLiteral("Required"));
    EXPECT_EQ(screen_->draftLines().size(), 1u);
    addBoxes(QStringLiteral("LOT-2"), QStringLiteral("120"), QStringLiteral("1.5"));
    EXPECT_EQ(textOf(QStringLiteral("receive-line-problem")),
              QStringLiteral("This batch is already on line 1. Change that line instead of adding it again."));
    type(QStringLiteral("receive-expiry"), QStringLiteral("2028-01"));
    type(QStringLiteral("receive-box-price"), QStringLiteral("125"));
    press(QStringLiteral("receive-add-line"));
    EXPECT_EQ(textOf(QStringLiteral("receive-line-problem")),
              QStringLiteral("This batch already has the box price 120.00 on another line. One batch has one price."));
    // LOT-1 is in stock, so its price may be empty. Quantity and cost are still those of the
    // refused line.
    type(QStringLiteral("receive-batch"), QStringLiteral("LOT-1"));
    type(QStringLiteral("receive-box-price"), QString());
    press(QStringLiteral("receive-add-line"));
    EXPECT_EQ(screen_->draftLines().size(), 2u) << "a stocked batch needs no price";
    EXPECT_FALSE(find(QStringLiteral("receive-line-problem")));
    ASSERT_TRUE(find(QStringLiteral("receive-line-0")));
    press(QStringLiteral("receive-remove-0"));
    ASSERT_EQ(screen_->draftLines().size(), 1u);
    EXPECT_EQ(screen_->draftLines()[0].batchNumber, "LOT-1");
}

// At the desk, scrolled to the form as a person adding lines is: each line added above it leaves Add actual
// receipt line under the pointer, a refused add moves nothing, and Review turns into Confirm where it was
// pressed, Cancel review beside it out of the pointer's way.
TEST_F(ReceivingScreenTest, AddingLinesAndReviewingLeaveThePressedButtonWhereThePressWas) {
    open(QSize(1280, 720));
    // Review stays disabled without an invoice number, and this test presses it at the end.
    type(QStringLiteral("receive-number"), QStringLiteral("INV-8"));
    addBoxes(QStringLiteral("LOT-1"));
    ASSERT_EQ(screen_->draftLines().size(), 1u);
    auto* scroll = find<QScrollArea>(QStringLiteral("page-body-scroll"));
    ASSERT_TRUE(scroll);
    scroll->ensureWidgetVisible(find(QStringLiteral("receive-add-line")), 0, 0);
    settle();
    // A control's rectangle in window coordinates, so scrolling and layout changes both show in
    // it. A missing control gives an empty rectangle.
    const auto placed = [this](const QString& key) {
        QWidget* part = find(key);
        return part ? QRect(part->mapTo(window_.get(), QPoint()), part->size()) : QRect();
    };
    // A mouse click at the button's centre in place of click(), because the place of the press is
    // what this test is about. Waiting layouts are carried out before anything is measured, or a
    // late move would be missed.
    const auto pressAt = [&](const QString& key) {
        QWidget* button = find(key);
        ASSERT_TRUE(button) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settle();
        layOutPending();
        settle();
    };
    const QRect add = placed(QStringLiteral("receive-add-line"));
    ASSERT_TRUE(inView(find(QStringLiteral("receive-add-line"))));
    // The line added above emptied the form, so this press is refused for its missing batch, and
    // its error must appear without pushing the button away.
    pressAt(QStringLiteral("receive-add-line"));
    EXPECT_EQ(placed(QStringLiteral("receive-add-line")), add) << "refused: the batch is required";
    EXPECT_TRUE(placesKeptUnderPress(*window_));
    choose(QStringLiteral("receive-unit"), kBox);
    for (const auto& [key, text] : {std::pair{"receive-batch", "LOT-3"}, {"receive-quantity", "1"}, {"receive-cost", "30"},
                                    {"receive-expiry", "2027-05"}, {"receive-box-price", "40"}}) {
        type(QString::fromLatin1(key), QString::fromLatin1(text));
    }
    pressAt(QStringLiteral("receive-add-line"));
    ASSERT_EQ(screen_->draftLines().size(), 2u);
    EXPECT_EQ(placed(QStringLiteral("receive-add-line")), add) << "the new line above moved the form";
    EXPECT_TRUE(placesKeptUnderPress(*window_));

    scroll->ensureWidgetVisible(find(QStringLiteral("receive-review")), 0, 0);
    settle();
    const QRect review = placed(QStringLiteral("receive-review"));
    pressAt(QStringLiteral("receive-review"));
    ASSERT_TRUE(screen_->reviewing());
    const QRect confirm = placed(QStringLiteral("receive-confirm"));
    // Only the corner is compared, since the two buttons carry different words and may differ in
    // width.
    EXPECT_EQ(confirm.topLeft(), review.topLeft()) << "Confirm takes the place of Review";
    // The pointer is still at the centre of the old Review button. If Cancel review lay there, a
    // second click of a double press would undo the review.
    EXPECT_FALSE(placed(QStringLiteral("receive-review-cancel")).contains(review.center())) << "Cancel review under the pointer";
    EXPECT_TRUE(placesKeptUnderPress(*window_));
}

TEST_F(ReceivingScreenTest, CashPaidIsCappedAndReviewWaitsForTheInvoiceNumber) {
    open();
    addBoxes(QStringLiteral("LOT-1"));
    // Two boxes at 30 each.
    EXPECT_EQ(textOf(QStringLiteral("receive-lines-total")), QStringLiteral("60.00"));
    EXPECT_FALSE(enabled(QStringLiteral("receive-review")));
    EXPECT_EQ(textOf(QStringLiteral("receive-review-blocked")),
              QStringLiteral("Type the invoice number to review the receipt."));
    type(QStringLiteral("receive-number"), QStringLiteral("INV-7"));
    // One step of the fourth decimal above 60.00, the smallest amount that can be too much.
    type(QStringLiteral("receive-cash-paid"), QStringLiteral("60.0001"));
    EXPECT_EQ(textOf(QStringLiteral("receive-cash-paid-error")), QStringLiteral("More than the receipt's total 60.00"));
    EXPECT_EQ(textOf(QStringLiteral("receive-review-blocked")),
              QStringLiteral("The cash paid cannot be more than the receipt's total."));
    // A typed invoice total takes over from the lines as the receipt's total. Cash of 60.0001 now
    // equals it and is allowed, so Review opens.
    type(QStringLiteral("receive-invoice-total"), QStringLiteral("60.0001"));
    EXPECT_TRUE(enabled(QStringLiteral("receive-review")));
    EXPECT_EQ(textOf(QStringLiteral("receive-invoice-difference")), QStringLiteral("Invoice is 0.0001 more than the lines"));
    press(QStringLiteral("receive-review"));
    EXPECT_TRUE(screen_->reviewing());
    // A total that differs from the lines is pointed out, but it does not stop the review.
    EXPECT_EQ(textOf(QStringLiteral("receive-invoice-mismatch")), QStringLiteral("The invoice total and the lines do not match."));
    EXPECT_FALSE(enabled(QStringLiteral("receive-add-line")));
    EXPECT_FALSE(field(QStringLiteral("receive-cash-paid"))->isEnabled());
    QWidget* area = find(QStringLiteral("receive-review-area"));
    ASSERT_TRUE(area);
    area->setFocus();
    QTest::keyClick(area, Qt::Key_Escape);
    EXPECT_FALSE(screen_->reviewing()) << "Escape cancels the review";
}

TEST_F(ReceivingScreenTest, InvoiceFieldsTypedLikeAPersonKeepEveryKeyTheirPlaceAndTheScroll) {
    open(QSize(1280, 720));
    window_->activateWindow();
    // The keys below are sent to the window, not to a field, so they reach the field with the
    // focus only while the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    addBoxes(QStringLiteral("LOT-1"));
    QWindow* keyboard = window_->windowHandle();
    ASSERT_TRUE(keyboard);
    ulong at = 1'000;
    auto* scroll = find<QScrollArea>(QStringLiteral("page-body-scroll"));
    ASSERT_TRUE(scroll);
    // The bar must be able to go past 80. Otherwise the value set next would be cut down, and the
    // later checks for 80 would fail for the wrong reason.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 80) << "the page scrolls at 1280x720";
    scroll->verticalScrollBar()->setValue(80);

    field(QStringLiteral("receive-number"))->setFocus();
    personTypes(*keyboard, QStringLiteral("INV-7001"), at);
    field(QStringLiteral("receive-invoice-total"))->setFocus();
    // Not a valid amount, on purpose: the field must keep each key and show an error beside it,
    // not drop the x or rewrite the text.
    personTypes(*keyboard, QStringLiteral("7.5x"), at);
    settle();
    EXPECT_EQ(textOf(QStringLiteral("receive-number")), QStringLiteral("INV-7001"));
    EXPECT_EQ(textOf(QStringLiteral("receive-invoice-total")), QStringLiteral("7.5x"));
    EXPECT_TRUE(field(QStringLiteral("receive-invoice-total"))->hasFocus());
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 80) << "typing moves nothing";
    EXPECT_EQ(textOf(QStringLiteral("receive-invoice-total-error")),
              QStringLiteral("Type an amount with up to 4 decimals, like 1250 or 1250.50, or leave it empty"));
    EXPECT_FALSE(enabled(QStringLiteral("receive-review")));

    // The page built again under the field, as when the Main answers: the field keeps its keys, caret and scroll.
    field(QStringLiteral("receive-invoice-total"))->setSelection(3, -2);
    emit controller_->changed();
    settle();
    // Looked up again because the rebuilt page may hold a new field under the same name.
    QLineEdit* total = field(QStringLiteral("receive-invoice-total"));
    ASSERT_TRUE(total);
    EXPECT_TRUE(total->hasFocus());
    EXPECT_EQ(total->selectedText(), QStringLiteral(".5"));
    EXPECT_EQ(total->cursorPosition(), 1);
    EXPECT_EQ(find<QScrollArea>(QStringLiteral("page-body-scroll"))->verticalScrollBar()->value(), 80);
    // The key replaces the selected .5, which turns 7.5x into 79x. It shows that the restored
    // selection works for typing and is not just drawn.
    personTypes(*keyboard, QStringLiteral("9"), at);
    EXPECT_EQ(total->text(), QStringLiteral("79x"));
}

TEST_F(ReceivingScreenTest, AConfirmedReceiptEmptiesTheInvoiceAndIsListedWithItsSyncWords) {
    open();
    addBoxes(QStringLiteral("LOT-1"));
    type(QStringLiteral("receive-number"), QStringLiteral("INV-8"));
    type(QStringLiteral("receive-invoice-total"), QStringLiteral("60"));
    ASSERT_NO_FATAL_FAILURE(shoot("lines"));
    press(QStringLiteral("receive-review"));
    ASSERT_NO_FATAL_FAILURE(shoot("review"));
    press(QStringLiteral("receive-confirm"));
    // On success the receipt is in the outbox and the draft is empty, but the supplier stays
    // chosen for the next invoice.
    EXPECT_FALSE(controller_->failure());
    EXPECT_EQ(receiptsInOutbox().size(), 1u);
    EXPECT_TRUE(screen_->draftLines().empty());
    EXPECT_EQ(textOf(QStringLiteral("receive-number")), QString());
    EXPECT_EQ(textOf(QStringLiteral("receive-invoice-total")), QString());
    EXPECT_EQ(find<QComboBox>(QStringLiteral("receive-supplier"))->currentData().toString().toStdString(), kReceivingSupplier);
    auto* history = find(QStringLiteral("receive-history"));
    ASSERT_TRUE(history);
    QStringList shown;
    for (auto* text : history->findChildren<TextView*>()) shown.push_back(text->text());
    // Compared with its isolates, which keep a Latin number in one piece inside right-to-left
    // text.
    EXPECT_TRUE(shown.contains(QStringLiteral("\u2068INV-8\u2069")));
    // Nothing was uploaded in this test, so the receipt has to read as waiting.
    EXPECT_TRUE(shown.contains(QStringLiteral("Waiting to sync")));
}

TEST_F(ReceivingScreenTest, AReceiptSavedButNotCarriedOutFreezesThePageUntilItIsFinished) {
    *refusals_ = 1;
    open();
    // One refusal is set: the confirm below uses it up, and finishing the receipt later finds none
    // left.
    addBoxes(QStringLiteral("LOT-1"));
    type(QStringLiteral("receive-number"), QStringLiteral("INV-9"));
    press(QStringLiteral("receive-review"));
    press(QStringLiteral("receive-confirm"));
    ASSERT_TRUE(controller_->pending());
    EXPECT_EQ(textOf(QStringLiteral("receive-failure")),
              QStringLiteral("The receipt was saved on Main but did not finish. Use Finish the receipt before changing "
                             "anything."));
    EXPECT_EQ(textOf(QStringLiteral("receive-main-status")), QStringLiteral("Recovery needed"));
    EXPECT_EQ(screen_->draftLines().size(), 1u) << "the lines stay while the receipt is not finished";
    EXPECT_FALSE(enabled(QStringLiteral("receive-add-line")));
    EXPECT_FALSE(field(QStringLiteral("receive-number"))->isEnabled());
    EXPECT_TRUE(enabled(QStringLiteral("receive-discard")));
    ASSERT_NO_FATAL_FAILURE(shoot("pending"));
    // The page is frozen as a whole, so a scanner must not get around the disabled fields.
    scan(QString::fromStdString("(01)" + kGtin + "(10)LOT-5"));
    EXPECT_NE(textOf(QStringLiteral("receive-batch")), QStringLiteral("LOT-5")) << "no scan while a receipt is pending";

    // After a restart the page offers the same two ways out.
    open();
    // The controller is new, so it can know of the pending receipt only from the Main.
    ASSERT_TRUE(controller_->pending());
    EXPECT_TRUE(enabled(QStringLiteral("receive-recover")));
    press(QStringLiteral("receive-recover"));
    EXPECT_FALSE(controller_->pending());
    EXPECT_EQ(textOf(QStringLiteral("receive-main-status")), QStringLiteral("Ready"));
    // Still one receipt: finishing carries on with the one already saved and does not add a
    // second.
    EXPECT_EQ(receiptsInOutbox().size(), 1u);
    EXPECT_FALSE(enabled(QStringLiteral("receive-recover")));
}

TEST_F(ReceivingScreenTest, ARefusedReceiptKeepsItsLinesAndSaysWhy) {
    edit_ = [](ReceivingView& view) {
        productIn(view, kAdoption)["codes"] = Json::array({kGtin});
        // The view has not heard yet that the batch is stocked, so the form lets a priceless new batch through.
        productIn(view, kAdoption)["stocked_batches"] = Json::array({"LOT-2"});
    };
    open();
    // No price is given. The form goes by the stocked batches in the edited view and lets the line
    // through; the Main goes by its own data and refuses it.
    addBoxes(QStringLiteral("LOT-2"));
    ASSERT_EQ(screen_->draftLines().size(), 1u);
    type(QStringLiteral("receive-number"), QStringLiteral("INV-10"));
    press(QStringLiteral("receive-review"));
    press(QStringLiteral("receive-confirm"));
    ASSERT_TRUE(controller_->failure());
    // Failed but not pending sets this apart from a receipt that was saved and not carried out:
    // nothing was stored, so there is nothing to finish and the lines can be corrected at once.
    EXPECT_FALSE(controller_->pending());
    auto* failure = find<NoticeBanner>(QStringLiteral("receive-failure"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->detail()->text(),
              QStringLiteral("The receipt was not saved and no stock moved. Check the lines and confirm again."));
    // The banner has two parts: what became of the receipt, and below it the reason the Main gave.
    EXPECT_EQ(failure->reason()->text(),
              QStringLiteral("A medicine received here for the first time, or a new batch, needs its box selling price."));
    EXPECT_EQ(screen_->draftLines().size(), 1u);
    EXPECT_EQ(textOf(QStringLiteral("receive-number")), QStringLiteral("INV-10"));
    EXPECT_TRUE(receiptsInOutbox().empty());
}

TEST_F(ReceivingScreenTest, ASupplierNotAddedSaysWhatFailedAndIsNoRefusedReceipt) {
    FakeSupplierService suppliers(cloud_, scope(), activeLogin().token());
    suppliers.setRefusing(true);
    open();
    // A refused supplier comes back as no id, with the cause left in the controller's failure. The
    // page must not show that failure as one of a receipt.
    EXPECT_EQ(runTask(controller_->addSupplier("Gamma", std::nullopt)), std::nullopt);
    settle();
    EXPECT_FALSE(find<NoticeBanner>(QStringLiteral("receive-failure"))) << "no receipt was confirmed";
    EXPECT_EQ(receiving::supplierNotAddedWords(controller_->failure()).toStdString(),
              "The supplier was not added. The server refused this. Try again; if it repeats, sync and recovery may help.");
    // Status 0 with this code stands for a request that got no answer from the server. The words
    // then speak of the internet, where an answered refusal speaks of the server.
    const std::exception_ptr unreached = std::make_exception_ptr(
        ProblemFailure(ProblemDetails::fromJson(0, Json{{"code", "TRANSPORT_UNAVAILABLE"}, {"detail", "down"}})));
    EXPECT_EQ(receiving::supplierNotAddedWords(unreached),
              QStringLiteral("The supplier was not added. Adding a supplier needs the internet; check it and try again."));
    // The same failure with another first sentence: what was being done comes from the function
    // called, what to do next from the cause.
    EXPECT_EQ(receiving::readingFailedWords(unreached),
              QStringLiteral("Main could not read the receiving page. Nothing was received or changed. Tovera cannot "
                             "be reached. Check the internet and try again."));
}

// Read once, then not: the page says the read failed, not that a receipt was refused.
TEST_F(ReceivingScreenTest, APageMainCouldNotReadAgainSaysSoAndIsNoRefusedReceipt) {
    // Shared between the test and the backend's copy of the edit, so clearing it reaches the page
    // that is already open.
    auto reads = std::make_shared<bool>(true);
    edit_ = [reads](ReceivingView& view) {
        if (!*reads) throw StateError("The receiving view could not be read");
        productIn(view, kAdoption)["codes"] = Json::array({kGtin});
    };
    open();
    *reads = false;
    // The page has read its view once and now fails on the second read. The banner has the same
    // name as the one for a refused receipt, so the words are what must differ.
    runTask(controller_->refresh());
    settle();
    ASSERT_TRUE(controller_->failure());
    auto* failure = find<NoticeBanner>(QStringLiteral("receive-failure"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->detail()->text().toStdString(),
              "Main could not read the receiving page. Nothing was received or changed. Try again; if it repeats, run "
              "Full Sync and try once more.");
    EXPECT_TRUE(receiptsInOutbox().empty());
}

TEST_F(ReceivingScreenTest, ABlockedMainLocksThePageAndOffersSyncAndRecovery) {
    // Held before the page opens, so that its first read already finds the Main blocked.
    holdFullSyncGate();
    open();
    EXPECT_EQ(textOf(QStringLiteral("receive-blocked")),
              QStringLiteral("Receiving is blocked by Main session, synchronization, day or branch work."));
    EXPECT_EQ(textOf(QStringLiteral("receive-main-status")), QStringLiteral("Blocked"));
    EXPECT_FALSE(enabled(QStringLiteral("receive-add-line")));
    EXPECT_TRUE(field(QStringLiteral("receive-batch"))->isEnabled()) << "blocked locks adding, it does not freeze typing";
    // Typing into the field is still allowed, but a scan is dropped while the Main is blocked.
    scan(QString::fromStdString("(01)" + kGtin + "(10)LOT-5"));
    EXPECT_EQ(textOf(QStringLiteral("receive-batch")), QString());
    ASSERT_NO_FATAL_FAILURE(shoot("blocked"));
    press(QStringLiteral("receive-recovery"));
    // The button does nothing but report to the owner of the page, and it does so once for one
    // press.
    EXPECT_EQ(recoveries_, 1);
}

TEST_F(ReceivingScreenTest, TheUnfinishedInvoiceComesBackWhenThePageOpensAgain) {
    open();
    addBoxes(QStringLiteral("LOT-1"));
    // The same batch with another expiry, 2028-05 against 2027-03, so it is a second line and not
    // a repeat. Product, unit and cost stay in the form after an add and need no typing.
    type(QStringLiteral("receive-batch"), QStringLiteral("LOT-1"));
    type(QStringLiteral("receive-quantity"), QStringLiteral("2"));
    type(QStringLiteral("receive-expiry"), QStringLiteral("2028-05"));
    press(QStringLiteral("receive-add-line"));
    ASSERT_EQ(screen_->draftLines().size(), 2u);
    type(QStringLiteral("receive-number"), QStringLiteral("INV-11"));
    type(QStringLiteral("receive-cash-paid"), QStringLiteral("10"));
    // Only the screen goes here, before open() builds a new one, so the check below proves the
    // draft was already complete when the page was left.
    window_.reset();
    EXPECT_EQ(draft_.lines.size(), 2u);
    open();
    EXPECT_EQ(screen_->draftLines().size(), 2u);
    EXPECT_EQ(textOf(QStringLiteral("receive-number")), QStringLiteral("INV-11"));
    EXPECT_EQ(textOf(QStringLiteral("receive-cash-paid")), QStringLiteral("10"));
    EXPECT_TRUE(find(QStringLiteral("receive-line-1")));
    EXPECT_EQ(textOf(QStringLiteral("receive-batch")), QString()) << "the line form itself is not kept";
}


TEST_F(ReceivingScreenTest, ThePickerSearchesBothNamesAndOffersANewProductWithTheSearchAsItsName) {
    open();
    // All the words the picker offers now, in their order, with the entry for a new product last.
    const auto entries = [this] {
        QStringList shown;
        auto* box = find<QComboBox>(QStringLiteral("receive-product"));
        for (int at = 0; at < box->count(); ++at) shown.push_back(box->itemText(at));
        return shown;
    };
    // Upper case on purpose: the search finds Calmol whatever the case of the letters.
    type(QStringLiteral("receive-product-search"), QStringLiteral("CALM"));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("Calmol"), QStringLiteral("Not in the list? Add a new product")}));
    type(QStringLiteral("receive-product-search"), QStringLiteral("amox"));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("No medicine matches \"amox\"."),
                                      QStringLiteral("Not in the list? Add a new product")}));
    // The entry that says nothing matched is a message, so it must not be possible to choose it.
    // The one below it opens the form.
    const QAbstractItemModel* offered = find<QComboBox>(QStringLiteral("receive-product"))->model();
    EXPECT_FALSE(offered->flags(offered->index(0, 0)).testFlag(Qt::ItemIsEnabled)) << "the no-match entry";
    EXPECT_EQ(offered->index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Opens the product form"));
    // The entry for a new product has a fixed id of its own in place of a product's.
    choose(QStringLiteral("receive-product"), "__new_product__");
    ASSERT_TRUE(waitUntil([this] { return dialog(QStringLiteral("new-product-dialog")) != nullptr; }));
    QWidget* popup = dialog(QStringLiteral("new-product-dialog"));
    // The popup's own check of the Main finishes before it is cancelled.
    ASSERT_TRUE(waitUntil([popup] {
        auto* form = popup->findChild<NewProductPopup*>();
        return form && form->stage() != NewProductPopup::Stage::checking && !form->busy();
    }));
    EXPECT_EQ(popup->findChild<QLineEdit*>(QStringLiteral("new-product-name"))->text(), QStringLiteral("amox"));
    EXPECT_EQ(textOf(QStringLiteral("receive-product-search")), QString()) << "a fresh picker";
    popup->findChild<QPushButton*>(QStringLiteral("new-product-cancel"))->click();
    ASSERT_TRUE(waitUntil([this] { return dialog(QStringLiteral("new-product-dialog")) == nullptr; }));
    settle();
    // After the popup is cancelled the picker stands on a real medicine again, not on the entry
    // that opened the popup.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("receive-product"))->currentData().toString().toStdString(), kAdoption);
}

// The same page over a Main whose branch service applies each upload and echoes it.
class ReceivingScreenUploadTest : public ReceivingScreenTest {
protected:
    void SetUp() override {
        ReceivingScreenTest::SetUp();
        branch_ = std::make_unique<FakeBranchService>(cloud_, scope(), activeLogin().token());
        // These lists of work are empty, so a sync finds nothing to do there before it uploads.
        for (const char* list : {"/api/v1/sync/terminal-operations", "/api/v1/sync/source-effects/",
                                 "/api/v1/sync/retail-directives"}) {
            branch_->requiredWork(list, {});
        }
        receiving_ = std::make_unique<FakeReceivingService>(cloud_, scope(), activeLogin().token());
        // What the Main uploads is turned into the changes a server would send back, which is how
        // a receipt gets from waiting to synced.
        branch_->echoWith([this](const OperationEnvelope& envelope) { return receiving_->changes(envelope); });
        receiving_->stock(kCentralStock, kCentralBatch, "90", 4);
        receiving_->stock(kOwnStock, kOwnBatch, "0", 4);
        products_ = std::make_unique<FakeProductService>(cloud_, scope(), activeLogin().token());
        // The service knows the code the view does not list, and answers it with a product that is
        // already sold here.
        products_->know(kUnlistedGtin, Json{{"id", kCentralProduct}, {"name", "Calmol"}});
        suppliers_ = std::make_unique<FakeSupplierService>(cloud_, scope(), activeLogin().token());
        // Copies the handler in place at this moment and puts a new one in front. Two paths are
        // answered here and the rest goes on to the fakes. It must stay after the fakes are made,
        // or the copy would not lead to them.
        cloud_.handleWith([services = cloud_.handler()](const RecordedRequest& request) {
            if (request.path() == "/api/v1/sync/full-sync/active") return std::optional(FakeAnswer::json(200, "null"));
            if (request.path() == "/api/v1/sync/retail-directives/catalogue") {
                return std::optional(FakeAnswer::problem(404, "NOT_FOUND", "No directive"));
            }
            return services(request);
        });
    }
    // Page and controller go first, then the runtime is closed while the fakes can still answer
    // it, then the fakes go in the reverse of the order they were made in. The base teardown then
    // finds no page left to leave.
    void TearDown() override {
        window_.reset();
        controller_.reset();
        if (runtime_) runTask(runtime_->close());
        runtime_.reset();
        suppliers_.reset();
        products_.reset();
        receiving_.reset();
        branch_.reset();
        ReceivingScreenTest::TearDown();
    }

    // A code of the adopted product that the Main's view does not list.
    static constexpr const char* kUnlistedGtin = "06221234567891";

    // Held by pointer because they can be built only in SetUp, once there is a cloud and a login,
    // and must go before the base fixture does.
    std::unique_ptr<FakeProductService> products_;
    std::unique_ptr<FakeSupplierService> suppliers_;
    std::unique_ptr<FakeBranchService> branch_;
    std::unique_ptr<FakeReceivingService> receiving_;
};

TEST_F(ReceivingScreenUploadTest, AnInvoiceDraftedLikeAUserIsReceivedOnceUploadedAndReadsSynced) {
    open();
    find<TvButton>(QStringLiteral("receive-new-supplier"))->click();
    ASSERT_TRUE(waitUntil([this] { return dialog(QStringLiteral("supplier-form-dialog")) != nullptr; }));
    QWidget* form = dialog(QStringLiteral("supplier-form-dialog"));
    QTest::keyClicks(form->findChild<QLineEdit*>(QStringLiteral("supplier-form-name")), QStringLiteral("Delta Pharma"));
    form->findChild<QPushButton*>(QStringLiteral("supplier-form-save"))->click();
    // The seeded supplier and the new one make two. The view is waited for because the dialog
    // closing does not yet mean that the page has read again.
    ASSERT_TRUE(waitUntil([this] { return controller_->view()->suppliers.size() == 2; }));
    settle();
    EXPECT_NE(find<QComboBox>(QStringLiteral("receive-supplier"))->currentData().toString().toStdString(), kReceivingSupplier)
        << "the new supplier is chosen";
    type(QStringLiteral("receive-number"), QStringLiteral("INV-100"));

    // A code the view does not list opens the popup, which finds the product sold here at once.
    choose(QStringLiteral("receive-product"), kOwnProduct);
    scan(QStringLiteral("(01)") + kUnlistedGtin + QStringLiteral("(17)280331(10)LOT-9"));
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("receive-batch")) == QStringLiteral("LOT-9"); }));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("receive-product"))->currentData().toString().toStdString(), kAdoption);
    EXPECT_EQ(textOf(QStringLiteral("receive-expiry")), QStringLiteral("2028-03-31"));
    choose(QStringLiteral("receive-unit"), kBox);
    type(QStringLiteral("receive-quantity"), QStringLiteral("10"));
    type(QStringLiteral("receive-bonus"), QStringLiteral("2"));
    type(QStringLiteral("receive-cost"), QStringLiteral("100"));
    type(QStringLiteral("receive-box-price"), QStringLiteral("130"));
    press(QStringLiteral("receive-add-line"));
    ASSERT_EQ(screen_->draftLines().size(), 1u) << textOf(QStringLiteral("receive-line-problem")).toStdString();
    // Ten boxes are paid at 100 and two come free, so 1000 is spread over twelve boxes. At 4.1667
    // a tablet that is 240 tablets, twenty to a box. Spread over the ten paid boxes it would be 5.
    EXPECT_EQ(screen_->draftLines()[0].unitCost, "4.1667");
    EXPECT_EQ(textOf(QStringLiteral("receive-lot-cost")), QStringLiteral("Lot cost 4.1667 a Tablet"));
    // The invoice counts what is paid: ten boxes at 100, with the two free ones adding nothing.
    type(QStringLiteral("receive-invoice-total"), QStringLiteral("1000"));
    EXPECT_EQ(textOf(QStringLiteral("receive-invoice-difference")), QStringLiteral("Matches the invoice"));
    press(QStringLiteral("receive-review"));
    press(QStringLiteral("receive-confirm"));
    ASSERT_FALSE(controller_->failure());
    ASSERT_EQ(receiptsInOutbox().size(), 1u);
    // The action holds its payload as text, so it is parsed before looking inside. The total typed
    // as 1000 is sent with four decimals.
    const Json payload = syncObject(controller_->history().back().at("action").at("raw_payload").get<std::string>());
    EXPECT_EQ(payload.at("receipt").at("receipt_number"), "INV-100");
    EXPECT_EQ(payload.at("receipt").at("invoice_total"), "1000.0000");

    // Uploads the receipt and takes in the echoed answer. The page still shows its old view until
    // it is loaded again below.
    EXPECT_EQ(errorOf(runTask(runtime_->refresh())), "none");
    press(QStringLiteral("receive-load"));
    QStringList shown;
    for (auto* text : find(QStringLiteral("receive-history"))->findChildren<TextView*>()) shown.push_back(text->text());
    EXPECT_TRUE(shown.contains(QStringLiteral("Synced"))) << shown.join(u'|').toStdString();
    EXPECT_EQ(controller_->view()->receipts.size(), 1u);
    // Either state is accepted here, because the page says Synced for the receipt and the test
    // does not depend on how far the echo has been taken in.
    EXPECT_TRUE(memberIs(controller_->view()->receipts[0], "sync_state", "applied") ||
                memberIs(controller_->view()->receipts[0], "sync_state", "incorporated"));
}

}  // namespace
}  // namespace tovera::test
