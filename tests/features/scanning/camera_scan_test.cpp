/*
 * Drives the camera page and its button with drawn images in place of a camera. An image goes
 * through ImageCameraScanner::show(), which decodes it with readBarcodes() and emits the result;
 * the page counts the reads and emits closedWith once, with a code or with nothing. The page tests
 * collect these signals in closings, and the button tests follow the same path through a dialog to
 * the callback or the awaited result. The page must be open before the first frame is shown, since
 * frames reach it only through the scanner's signals.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include <optional>
#include <vector>

#include "features/printing/barcode_painter.h"
#include "features/scanning/barcode_image_reader.h"
#include "features/scanning/camera_scan_button.h"
#include "features/scanning/camera_scan_page.h"
#include "features/scanning/scanned_code.h"
#include "features/scanning/symbol_images.h"
#include "support/screen_images.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/look_fixture.h"

namespace tovera {
namespace {

using test::inFrame;
using test::writtenSymbol;

// A camera that shows the pictures a test gives it, decoded as the real one does.
class ImageCameraScanner final : public CameraScanner {
public:
    explicit ImageCameraScanner(std::optional<CameraFailure> failure = std::nullopt) : failure_(failure) {}

    // A failure is reported from inside start(), so whoever calls it must already be connected to
    // failed.
    void start() override {
        started = true;
        if (failure_) emit failed(*failure_);
    }
    void setTorch(bool on) override { torch = on; }

    // The signals come from CameraScanner. Both are emitted before show() returns, which lets the
    // page tests check closings right after a frame without running the event loop.
    void show(const QImage& frame) {
        emit picture(frame);
        emit detected(readBarcodes(frame));
    }

    bool started = false;
    bool torch = false;

private:
    std::optional<CameraFailure> failure_;
};

// A GS1 Data Matrix as some decoders give it: FNC1 as character 232.
QImage gs1DataMatrix() {
    // The first U+00E8 marks the symbol as GS1, the second ends the batch AB12, which has no fixed
    // length; without it the 21 that follows could be read as more of the batch. The literals are
    // split so that \xA8 does not take in the digits after it.
    return inFrame(writtenSymbol(ZXing::BarcodeFormat::DataMatrix,
                                 QString::fromUtf8("\xC3\xA8" "0106223000123454" "17250600" "10AB12\xC3\xA8" "21S9"),
                                 160, 160));
}

QImage ean13(const QString& digits) { return inFrame(writtenSymbol(ZXing::BarcodeFormat::EAN13, digits, 300, 120)); }

QImage paintedCode128(const QString& text) {
    QImage symbol(400, 80, QImage::Format_RGB32);
    symbol.fill(Qt::white);
    QPainter painter(&symbol);
    BarcodePainter(text).paint(painter, QSizeF(symbol.size()));
    // Painting has to end before the image is passed on; left to its destructor, the painter would
    // still be active while the return value is made.
    painter.end();
    return inFrame(symbol);
}

// Two like boxes side by side in one frame, as on a shelf.
QImage twoLikeBoxes(const QString& digits) {
    const QImage box = writtenSymbol(ZXing::BarcodeFormat::EAN13, digits, 300, 120);
    // Room for both symbols and a gap of 40 pixels, which the white fill keeps clear so that the
    // bars of the two do not run together.
    QImage pair(box.width() * 2 + 40, box.height(), QImage::Format_RGB32);
    pair.fill(Qt::white);
    QPainter painter(&pair);
    painter.drawImage(0, 0, box);
    painter.drawImage(box.width() + 40, 0, box);
    painter.end();
    return inFrame(pair);
}

QImage blankFrame() { return inFrame(QImage(300, 120, QImage::Format_RGB32)); }

class CameraScanPageTest : public test::LookTest {
protected:
    // May be called again within a test: the new page replaces the old one and scanner points to
    // the new camera. closings is not emptied here, so a test that opens twice and counts closings
    // clears it first.
    void open(std::optional<CameraFailure> failure = std::nullopt) {
        scanner = new ImageCameraScanner(failure);
        page = std::make_unique<CameraScanPage>(scanner);
        QObject::connect(page.get(), &CameraScanPage::closedWith,
                         [this](const std::optional<QString>& code) { closings.push_back(code); });
        page->resize(560, 640);
        page->show();
    }

    template <typename Widget>
    Widget* byKey(const char* key) const {
        // Finds a descendant by object name and type; null when there is none, so tests assert on
        // the result before using it.
        return page->findChild<Widget*>(QString::fromLatin1(key));
    }

    ImageCameraScanner* scanner = nullptr;
    std::unique_ptr<CameraScanPage> page;
    // One entry for each closedWith signal, in order. An entry without a value means the page was
    // closed without a code.
    std::vector<std::optional<QString>> closings;
};

TEST_F(CameraScanPageTest, AGs1DataMatrixClosesThePageAtOnce) {
    open();
    EXPECT_TRUE(scanner->started);
    scanner->show(gs1DataMatrix());
    ASSERT_EQ(closings.size(), 1u);
    ASSERT_TRUE(closings[0]);
    EXPECT_EQ(*closings[0], QString::fromUtf8("0106223000123454" "17250600" "10AB12\x1D" "21S9"));

    // The accepted text must also parse: its expiry 250600 has day 00, which is read as the last
    // day of June 2025.
    const ScannedCode code = ScannedCode::parse(closings[0]->toStdString());
    EXPECT_EQ(code.gtin(), "06223000123454");
    EXPECT_EQ(code.expiry(), "2025-06-30");
    EXPECT_EQ(code.batch(), "AB12");

    scanner->show(gs1DataMatrix());
    EXPECT_EQ(closings.size(), 1u) << "later frames are ignored";
}

TEST_F(CameraScanPageTest, ABoxBarcodeIsTakenAfterThreeFramesInARow) {
    open();
    const QImage box = ean13("6223000123454");
    scanner->show(box);
    // An empty frame leaves the run alone, so the box stands at two reads after the next frame,
    // one short of acceptance.
    scanner->show(blankFrame());
    scanner->show(box);
    EXPECT_TRUE(closings.empty());
    // A different valid code ends the run, and the box needs three new frames: two are shown
    // before the next check, the third closes the page.
    scanner->show(ean13("4006381333931"));
    scanner->show(box);
    scanner->show(box);
    EXPECT_TRUE(closings.empty()) << "another box broke the run";
    scanner->show(box);
    ASSERT_EQ(closings.size(), 1u);
    EXPECT_EQ(closings[0], QStringLiteral("6223000123454"));
}

TEST_F(CameraScanPageTest, TwoLikeBoxesInOneFrameGiveTheirCode) {
    open();
    // Two like codes in one frame count as one read, so it still takes three frames, and the page
    // closes once rather than once per box.
    for (int frame = 0; frame < 3; ++frame) scanner->show(twoLikeBoxes("6223000123454"));
    ASSERT_EQ(closings.size(), 1u);
    EXPECT_EQ(closings[0], QStringLiteral("6223000123454"));
}

TEST_F(CameraScanPageTest, APaintedReceiptCodeReadsBack) {
    open();
    // Checks the printing side against the reading side: what BarcodePainter draws has to come
    // back from readBarcodes() unchanged.
    for (int frame = 0; frame < 3; ++frame) scanner->show(paintedCode128("S-2025-000123"));
    ASSERT_EQ(closings.size(), 1u);
    EXPECT_EQ(closings[0], QStringLiteral("S-2025-000123"));
}

TEST_F(CameraScanPageTest, CloseAndTorchButtons) {
    open();
    auto* torch = byKey<TvButton>("camera-scan-torch");
    ASSERT_NE(torch, nullptr);
    EXPECT_EQ(torch->toolTip(), "Torch");
    torch->click();
    EXPECT_TRUE(scanner->torch);
    torch->click();
    EXPECT_FALSE(scanner->torch);

    auto* close = byKey<TvButton>("camera-scan-close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), "Close");
    close->click();
    ASSERT_EQ(closings.size(), 1u);
    EXPECT_EQ(closings[0], std::nullopt);
    // This frame would be accepted at once on an open page; after closing it must not add a second
    // entry.
    scanner->show(gs1DataMatrix());
    EXPECT_EQ(closings.size(), 1u);
}

TEST_F(CameraScanPageTest, AStartFailureIsShownInPlaceOfThePicture) {
    struct Case {
        CameraFailure failure;
        QString message;
    };
    const std::vector<Case> cases{
        {CameraFailure::permissionDenied, "Camera access is off. Allow it in Android settings, or type the code."},
        {CameraFailure::other, "The camera could not start. Type the code instead."},
    };
    for (const Case& c : cases) {
        closings.clear();
        open(c.failure);
        auto* problem = byKey<TextView>("camera-scan-problem");
        ASSERT_NE(problem, nullptr);
        EXPECT_TRUE(problem->isVisible());
        EXPECT_EQ(problem->text(), c.message);
        TvButton* close = nullptr;
        // Searched by its label, not by the key camera-scan-close; if several buttons carry the
        // label, the last one found is used.
        for (TvButton* button : page->findChildren<TvButton*>()) {
            if (button->text() == "Close") close = button;
        }
        ASSERT_NE(close, nullptr);
        close->click();
        EXPECT_EQ(closings, std::vector<std::optional<QString>>{std::nullopt});
    }
}

TEST_F(CameraScanPageTest, SpeaksBothLanguages) {
    struct Case {
        const char* locale;
        bool dark;
        QString title;
        QString hint;
        QString torch;
    };
    const std::vector<Case> cases{
        {"en", false, "Point the camera at the code", "Medicine 2D codes and box barcodes", "Torch"},
        {"ar", true, "وجّه الكاميرا نحو الرمز", "رموز الأدوية ثنائية الأبعاد وباركود العلب", "الكشاف"},
    };
    for (const Case& c : cases) {
        // The look is set before open(), so the page is built in the language and theme under
        // test.
        show(c.locale, c.dark);
        open();
        // One frame of a linear code gives the page a picture but is too little to close it, so
        // the saved image shows the page still scanning.
        scanner->show(ean13("6223000123454"));
        QStringList texts;
        for (const TextView* view : page->findChildren<TextView*>()) texts << view->text();
        EXPECT_TRUE(texts.contains(c.title)) << c.locale;
        EXPECT_TRUE(texts.contains(c.hint)) << c.locale;
        EXPECT_EQ(byKey<TvButton>("camera-scan-torch")->toolTip(), c.torch);
        ASSERT_TRUE(test::saveScreenImage(page.get(), "camera-scan"));
    }
    show("ar", false);
    open(CameraFailure::other);
    EXPECT_EQ(byKey<TextView>("camera-scan-problem")->text(), "تعذّر تشغيل الكاميرا. اكتب الرمز بدلاً من ذلك.");
    ASSERT_TRUE(test::saveScreenImage(page.get(), "camera-scan", "problem"));
}

// The dialog the camera page opened over `window`, once it is shown.
QDialog* openedDialog(QWidget& window) {
    // Lets pending events run first, so that a dialog opened by the click or call just before is
    // up. Without a visible dialog the result is null.
    QCoreApplication::processEvents();
    for (QDialog* dialog : window.findChildren<QDialog*>()) {
        if (dialog->isVisible()) return dialog;
    }
    return nullptr;
}

TEST(CameraScanButtonTest, HiddenUnlessEnabled) {
    // Leaving the setting out must have the same outcome here as an explicit false.
    for (const std::optional<bool> enabled : {std::optional<bool>(), std::optional<bool>(false)}) {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        layout->setContentsMargins(0, 0, 0, 0);
        // With this spacing a button that still took part in the layout would leave the search
        // field at most 292 of the 300 pixels, so a width of 300 shows that the gap is gone too.
        layout->setSpacing(8);
        auto* search = new QWidget;
        layout->addWidget(search, 1);
        auto* button = new CameraScanButton([](const QString&) {}, enabled);
        layout->addWidget(button);
        row.resize(300, 48);
        row.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(button->isHidden());
        EXPECT_EQ(search->width(), 300) << "the button takes no space";
    }
}

TEST(CameraScanButtonTest, AnAcceptedCodeReachesTheScreen) {
    QWidget window;
    window.resize(1000, 700);
    // A QPointer turns null when its object is deleted, so it does not dangle if the scanner goes
    // away with the dialog.
    QPointer<ImageCameraScanner> scanner;
    std::vector<QString> scans;
    auto* button = new CameraScanButton([&](const QString& code) { scans.push_back(code); }, true, &window,
                                        [&scanner] {
                                            scanner = new ImageCameraScanner;
                                            return scanner.data();
                                        });
    window.show();
    auto* pressable = window.findChild<TvButton*>("camera-scan");
    ASSERT_NE(pressable, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(pressable->toolTip(), "Scan with camera");
    EXPECT_GE(pressable->minimumWidth(), 48);
    EXPECT_GE(pressable->minimumHeight(), 48);

    pressable->click();
    QDialog* dialog = openedDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size(), QSize(560, 640));
    ASSERT_TRUE(scanner);
    scanner->show(gs1DataMatrix());
    // The code may reach the callback after show() has returned, so the event loop runs before the
    // check.
    QCoreApplication::processEvents();
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_TRUE(scans[0].startsWith("0106223000123454"));
}

TEST(CameraScanButtonTest, ASmallWindowGetsTheWholeWindowAndClosingGivesNothing) {
    QWidget window;
    window.resize(500, 700);
    window.show();
    // The outer optional tells whether the coroutine has finished, the inner one whether it got a
    // code. Closing must give a set outer value with an empty inner one.
    std::optional<std::optional<QString>> result;
    // The coroutine reaches its captures through this closure object, so the closure is kept in a
    // named variable that outlives the wait.
    auto scan = [&]() -> QCoro::Task<void> {
        result = co_await showCameraScan(&window, [] { return new ImageCameraScanner; });
    };
    auto running = scan();
    QDialog* dialog = openedDialog(window);
    ASSERT_NE(dialog, nullptr);
    // The window is 500 wide, less than the 560 the dialog takes in a large window, so the dialog
    // fills the window instead.
    EXPECT_EQ(dialog->size(), window.size());
    auto* close = dialog->findChild<TvButton*>("camera-scan-close");
    ASSERT_NE(close, nullptr);
    close->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::nullopt);
}

}  // namespace
}  // namespace tovera
