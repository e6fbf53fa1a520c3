#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

#include "features/printing/off_screen_render.h"
#include "features/printing/paper_widgets.h"
#include "features/printing/printed_pictures.h"
#include "features/printing/receipt_layout.h"
#include "features/printing/receipt_samples.h"
#include "support/run_task.h"
#include "ui/look_fixture.h"

namespace tovera {
namespace {

using test::runTask;

class ReceiptLayoutTest : public test::LookTest {
protected:
    static QStringList texts(const QWidget& page) {
        QStringList found;
        for (const PaperText* text : page.findChildren<PaperText*>()) found << text->text();
        return found;
    }
    static const PaperText* textOf(const QWidget& page, const QString& text) {
        for (const PaperText* view : page.findChildren<PaperText*>()) {
            if (view->text() == text) return view;
        }
        return nullptr;
    }
};

TEST_F(ReceiptLayoutTest, PrintsEveryBlockInBothLanguagesAndWidths) {
    for (const bool arabic : {false, true}) {
        for (const int dots : {384, 576}) {
            const ReceiptPicture picture = runTask(renderReceipt(test::sampleReceipt(), arabic, dots));
            EXPECT_EQ(picture.width, dots);
            EXPECT_GT(picture.height, dots);
            const QString name = QStringLiteral("receipt-%1-%2").arg(arabic ? u"ar" : u"en").arg(dots);
            EXPECT_TRUE(test::matchesReference(picture, name)) << name.toStdString();
        }
    }
}

TEST_F(ReceiptLayoutTest, ShowsTheDocumentsTexts) {
    const std::unique_ptr<QWidget> page(receiptWidget(test::sampleReceipt(), false, 384));
    const QStringList shown = texts(*page);
    for (const char* expected : {"Wishing you good health", "Nile Pharmacy", "Heliopolis", "Customer :",
                                 "Mona Adel...4567", "Receipt no. :", "MN-20260305-0042", "Pick-up", "Items :", "3",
                                 "1,234.50", "-2.00", "Discount :", "Tax :", "10.14", "Net :", "1,242.64",
                                 "Due :", "1,042.64 EGP", "Cash :", "1,000.00", "Visa :", "42.64",
                                 "Points used :", "120 (12.00 EGP)", "Points earned :", "12", "Points balance :",
                                 "340", "Receipt date :", "05/03/2026  14:07", "12 Baghdad St, Heliopolis, Cairo",
                                 "Returns only with this receipt", "Tovera · توفيرا"}) {
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected;
    }
    // The insurance share is not the customer's payment.
    EXPECT_FALSE(shown.contains(QStringLiteral("200.00")));
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("receipt-order-box")), nullptr);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("receipt-lines")), nullptr);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("receipt-barcode")), nullptr);
}

TEST_F(ReceiptLayoutTest, ABareReceiptNamesTheOrderAndPaysCash) {
    const std::unique_ptr<QWidget> page(receiptWidget(test::bareReceipt(), true, 384));
    const QStringList shown = texts(*page);
    EXPECT_TRUE(shown.contains(QStringLiteral("توفيرا")));
    EXPECT_TRUE(shown.contains(QStringLiteral("طلب")));
    EXPECT_TRUE(shown.contains(QStringLiteral("توصيل")));
    EXPECT_TRUE(shown.contains(QStringLiteral("طريقة الدفع :")));
    EXPECT_TRUE(shown.contains(QStringLiteral("نقداً")));
    EXPECT_FALSE(shown.contains(QStringLiteral("الخصم :")));
    EXPECT_FALSE(shown.contains(QStringLiteral("الضريبة :")));
    EXPECT_FALSE(shown.contains(QStringLiteral("العميل :")));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("receipt-barcode")), nullptr);
    EXPECT_EQ(page->layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(test::matchesReference(runTask(renderReceipt(test::bareReceipt(), true, 384)), QStringLiteral("receipt-bare-ar-384")));
}

TEST_F(ReceiptLayoutTest, ScalesEveryFontSizeWithThePaper) {
    const std::unique_ptr<QWidget> narrow(receiptWidget(test::sampleReceipt(), false, 384));
    const std::unique_ptr<QWidget> wide(receiptWidget(test::sampleReceipt(), false, 576));
    EXPECT_DOUBLE_EQ(textOf(*narrow, QStringLiteral("Nile Pharmacy"))->paperStyle().size, 28);
    EXPECT_DOUBLE_EQ(textOf(*wide, QStringLiteral("Nile Pharmacy"))->paperStyle().size, 42);
    EXPECT_DOUBLE_EQ(textOf(*narrow, QStringLiteral("Net :"))->paperStyle().size, 19);
    EXPECT_DOUBLE_EQ(textOf(*wide, QStringLiteral("Net :"))->paperStyle().size, 28.5);
    EXPECT_EQ(textOf(*wide, QStringLiteral("Qty"))->fit(), PaperText::Fit::oneLine);
}

TEST_F(ReceiptLayoutTest, TheScreensThemeAndTextSizeNeverChangeThePaper) {
    const ReceiptPicture plain = runTask(renderReceipt(test::sampleReceipt(), true, 384));
    show("ar", true);
    ToveraLook::instance().setTextScaler(ToveraTextScaler(1.5, 3));
    const ReceiptPicture themed = runTask(renderReceipt(test::sampleReceipt(), true, 384));
    EXPECT_EQ(themed.height, plain.height);
    EXPECT_EQ(themed.gray, plain.gray);
}

}  // namespace
}  // namespace tovera
