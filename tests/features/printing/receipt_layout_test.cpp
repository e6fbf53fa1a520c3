/*
 * Checks the receipt both as a tree of paper texts and as the picture that is sent to print. Tests
 * of wording build the page with receiptWidget() and search its PaperText children without showing
 * it; tests of looks run renderReceipt() and compare the picture with a stored reference or with a
 * second rendering. The full sample fills the optional blocks, and the bare one leaves them out to
 * show what takes their place.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <vector>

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
    // The texts come in the order of the widget tree, which the test of the total row relies on to
    // read an amount right after its label.
    static QStringList texts(const QWidget& page) {
        QStringList found;
        for (const PaperText* text : page.findChildren<PaperText*>()) found << text->text();
        return found;
    }
    // Gives the first text that matches in full, or null. The callers dereference the result at
    // once, so the text they ask for has to be on the page exactly as written.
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
            // The full receipt is longer than it is wide, so a page rendered without its content
            // fails here, with a clearer message than the comparison with the reference gives.
            EXPECT_GT(picture.height, dots);
            // Language and width both go into the name, as in receipt-ar-576, so there are four
            // references.
            const QString name = QStringLiteral("receipt-%1-%2").arg(arabic ? u"ar" : u"en").arg(dots);
            EXPECT_TRUE(test::matchesReference(picture, name)) << name.toStdString();
        }
    }
}

TEST_F(ReceiptLayoutTest, ShowsTheDocumentsTexts) {
    // The page has no parent widget to delete it, so the test owns it.
    const std::unique_ptr<QWidget> page(receiptWidget(test::sampleReceipt(), false, 384));
    const QStringList shown = texts(*page);
    // Each entry has to be the whole of one text. The amounts hang together: 79.50 - 2.00 = 77.50,
    // less the insurance share of 20.00 is 57.50, paid as 50.00 in cash and 7.50 by card. Of the
    // 100.00 received, 50.00 goes back as change.
    for (const char* expected : {"Wishing you good health", "Nile Pharmacy", "Heliopolis", "Customer :",
                                 "Mona Adel...4567", "Receipt no. :", "MN-20260305-0042", "Pick-up", "Items :", "3",
                                 "25.50", "-2.00", "79.50", "Discount :", "Tax :", "10.14", "Total :", "77.50",
                                 "Due :", "57.50 EGP", "Cash :", "50.00", "Visa :", "7.50", "Cash received :",
                                 "100.00", "Change to give back :",
                                 "Points used :", "120 (12.00 EGP)", "Points earned :", "12", "Points balance :",
                                 "340", "Receipt date :", "05/03/2026  14:07", "12 Baghdad St, Heliopolis, Cairo",
                                 "Returns only with this receipt", "Tovera · توفيرا"}) {
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected;
    }
    // The insurance share is not the customer's payment.
    EXPECT_FALSE(shown.contains(QStringLiteral("20.00")));
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("receipt-order-box")), nullptr);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("receipt-lines")), nullptr);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("receipt-barcode")), nullptr);
}

// Prices that hold their tax: the order's subtotal is the amount before tax, which no line shows.
ReceiptDocument taxedOneLineReceipt() {
    // A copy of the bare sample's fields; the changes below do not touch the sample.
    ReceiptDocument::Fields fields = test::bareReceipt().fields();
    fields.lines = {{QStringLiteral("Panadol Extra"), QStringLiteral("1"), QStringLiteral("BOX"), QStringLiteral("24.0000"),
                     std::nullopt}};
    // 21.0500 + 2.9500 = 24.0000, which is also the amount of the one line. A total row taken from
    // the subtotal would show 21.05 under a line of 24.00.
    fields.subtotal = QStringLiteral("21.0500");
    fields.taxTotal = QStringLiteral("2.9500");
    fields.grandTotal = QStringLiteral("24.0000");
    return ReceiptDocument(fields);
}

TEST_F(ReceiptLayoutTest, TheTablesTotalRowAddsUpTheLinesAmountsAboveIt) {
    struct Case {
        const char* name;
        ReceiptDocument document;
        QString linesTotal;
        QString grandTotal;
    };
    const std::vector<Case> cases{
        {"taxed", taxedOneLineReceipt(), QStringLiteral("24.00"), QStringLiteral("24.00")},
        // Before the discount: 25.50 + 26.50 + 27.50; the discount row under it takes the 2.00 off.
        {"discounted", test::sampleReceipt(), QStringLiteral("79.50"), QStringLiteral("77.50")},
    };
    for (const Case& c : cases) {
        for (const bool arabic : {false, true}) {
            const std::unique_ptr<QWidget> page(receiptWidget(c.document, arabic, 384));
            const auto* table = page->findChild<QWidget*>(QStringLiteral("receipt-lines"));
            ASSERT_NE(table, nullptr);
            const QList<PaperText*> cells = table->findChildren<PaperText*>();
            ASSERT_GE(cells.size(), 8);
            // The total row is the last four cells of the table, label first and amount last.
            // Counting from the end finds it whatever the number of lines above.
            EXPECT_EQ(cells[cells.size() - 4]->text(), arabic ? QStringLiteral("إجمالي السطور") : QStringLiteral("Lines total"));
            EXPECT_EQ(cells.back()->text(), c.linesTotal) << c.name;
            // The grand total reads as the counter's "Total"; nothing calls it net.
            const QStringList shown = texts(*page);
            const QString total = arabic ? QStringLiteral("الإجمالي :") : QStringLiteral("Total :");
            // The match is on the whole text, so the "Lines total" of the table is not taken for
            // this label. The amount follows its label in the tree, hence at + 1 below.
            const qsizetype at = shown.indexOf(total);
            ASSERT_GE(at, 0) << c.name;
            EXPECT_EQ(shown.value(at + 1), c.grandTotal) << c.name;
            EXPECT_FALSE(shown.contains(arabic ? QStringLiteral("الصافي :") : QStringLiteral("Net :"))) << c.name;
        }
    }
    // The temporary owner lives to the end of this statement, long enough for texts() to copy the
    // strings before the page is deleted.
    const QStringList taxed = texts(*std::unique_ptr<QWidget>(receiptWidget(taxedOneLineReceipt(), false, 384)));
    EXPECT_FALSE(taxed.contains(QStringLiteral("21.05")));
    EXPECT_TRUE(taxed.contains(QStringLiteral("2.95")));
}

TEST_F(ReceiptLayoutTest, ABareReceiptNamesTheOrderAndPaysCash) {
    const std::unique_ptr<QWidget> page(receiptWidget(test::bareReceipt(), true, 384));
    const QStringList shown = texts(*page);
    // With no pharmacy name the Arabic product name stands alone, apart from the footer, which has
    // both names in one text.
    EXPECT_TRUE(shown.contains(QStringLiteral("توفيرا")));
    EXPECT_TRUE(shown.contains(QStringLiteral("طلب")));
    EXPECT_TRUE(shown.contains(QStringLiteral("توصيل")));
    // Without payments the receipt still names a method, and that method is cash.
    EXPECT_TRUE(shown.contains(QStringLiteral("طريقة الدفع :")));
    EXPECT_TRUE(shown.contains(QStringLiteral("نقداً")));
    // Blocks without data leave no label behind, and the barcode below is not built at all, which
    // is why its search gives null.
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
    // Sizes are set for 384 dots and grow with the width: 576 / 384 = 1.5, so 28 becomes 42 and 19
    // becomes 28.5. The half is kept and not rounded.
    EXPECT_DOUBLE_EQ(textOf(*narrow, QStringLiteral("Nile Pharmacy"))->paperStyle().size, 28);
    EXPECT_DOUBLE_EQ(textOf(*wide, QStringLiteral("Nile Pharmacy"))->paperStyle().size, 42);
    EXPECT_DOUBLE_EQ(textOf(*narrow, QStringLiteral("Total :"))->paperStyle().size, 19);
    EXPECT_DOUBLE_EQ(textOf(*wide, QStringLiteral("Total :"))->paperStyle().size, 28.5);
    EXPECT_EQ(textOf(*wide, QStringLiteral("Qty"))->fit(), PaperText::Fit::oneLine);
}

TEST_F(ReceiptLayoutTest, TheScreensThemeAndTextSizeNeverChangeThePaper) {
    // Rendered before the look changes. The second call has the same arguments, so a difference
    // between the two pictures can come just from the dark theme, the screen's language or the
    // larger text.
    const ReceiptPicture plain = runTask(renderReceipt(test::sampleReceipt(), true, 384));
    show("ar", true);
    ToveraLook::instance().setTextScaler(ToveraTextScaler(1.5, 3));
    const ReceiptPicture themed = runTask(renderReceipt(test::sampleReceipt(), true, 384));
    EXPECT_EQ(themed.height, plain.height);
    EXPECT_EQ(themed.gray, plain.gray);
}

}  // namespace
}  // namespace tovera
