/*
 * Checks Code 128 from the widths of its bars to a drawn picture read back by a decoder.
 * code128Modules gives the widths of bars and spaces in turn, and the helpers here add them up,
 * cut out one symbol or paint the code into an image. The drawing tests size their images from
 * moduleCount, because the painter needs room for whole-dot modules and the quiet zones. The last
 * test covers the text that goes into a receipt's barcode and how typed text is matched to it.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <numeric>
#include <vector>

#include "features/printing/barcode_painter.h"
#include "features/printing/code128.h"
#include "features/scanning/barcode_image_reader.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

using Widths = std::vector<int>;

// Sums the widths of bars and spaces. "12345678" is four digit pairs, so with start and check it
// has 6 symbols of 11 modules and a stop of 13: 79.
int moduleCount(const QString& text) {
    const Widths modules = code128Modules(text);
    return std::accumulate(modules.begin(), modules.end(), 0);
}

// A symbol is six widths, three bars and three spaces. Index 0 is the start, and the check symbol
// comes after the last data symbol; the stop has seven widths and does not fit this cut.
Widths symbolAt(const Widths& modules, std::size_t index) {
    return Widths(modules.begin() + static_cast<long>(index * 6), modules.begin() + static_cast<long>(index * 6 + 6));
}

QImage painted(const QString& code, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it must be filled before the quiet zones can be read
    // as white.
    image.fill(Qt::white);
    QPainter painter(&image);
    BarcodePainter(code).paint(painter, QSizeF(width, height));
    return image;
}

bool isBlack(const QImage& image, int x) { return qGray(image.pixel(x, image.height() / 2)) < 128; }

TEST(Code128Test, PicksTheCodeSetAndTheCheckSymbol) {
    struct Case {
        QString text;
        std::size_t dataCharacters;
        Widths start;
        Widths check;
    };
    const Widths startB{2, 1, 1, 2, 1, 4};
    const Widths startC{2, 1, 1, 2, 3, 2};
    // The check is the start value plus each data value times its place, modulo 103. For
    // "12345678": 105 + 12 + 2*34 + 3*56 + 4*78 = 665, which leaves 47. For "AB": 104 + 33 + 2*34
    // = 205, which leaves 102. An even run of digits takes set C at two digits a symbol, while
    // seven digits stay in set B with seven symbols.
    const std::vector<Case> cases{
        {"12345678", 4, startC, {1, 3, 3, 1, 2, 1}},  // check 47
        {"AB", 2, startB, {4, 1, 1, 1, 3, 1}},        // check 102
        {"", 0, startB, {2, 2, 2, 1, 2, 2}},          // check 1
        {"1234567", 7, startB, {}},
        {"0099", 2, startC, {}},
        {"12a4", 4, startB, {}},
    };
    for (const Case& c : cases) {
        const Widths modules = code128Modules(c.text);
        EXPECT_EQ(moduleCount(c.text), static_cast<int>((c.dataCharacters + 2) * 11 + 13)) << c.text.toStdString();
        EXPECT_EQ(symbolAt(modules, 0), c.start) << c.text.toStdString();
        // An empty check means that the case does not compare it.
        if (!c.check.empty()) {
            EXPECT_EQ(symbolAt(modules, c.dataCharacters + 1), c.check) << c.text.toStdString();
        }
        EXPECT_EQ(Widths(modules.end() - 7, modules.end()), (Widths{2, 3, 3, 1, 1, 1, 2})) << c.text.toStdString();
    }
}

TEST(Code128Test, CodeSetBTakesPrintableAsciiOnly) {
    // Arabic letters, a control character below the space, and 127, the first value past the
    // printable range.
    for (const QString& text : {QStringLiteral("طلب"), QStringLiteral("A\tB"), QStringLiteral("\x7F")}) {
        try {
            code128Modules(text);
            ADD_FAILURE() << "accepted " << text.toStdString();
        } catch (const ArgumentError& error) {
            EXPECT_STREQ(error.what(), "Code 128B takes printable ASCII only");
        }
    }
}

TEST(Code128Test, DrawnSymbolsReadBackWithADecoder) {
    QString everyDigitPair;
    // Padding to two digits keeps the pairs whole: 7 becomes "07". The cuts below fall on even
    // places, so the three texts together still hold every pair from 00 to 99.
    for (int pair = 0; pair < 100; ++pair) everyDigitPair += QString::number(pair).rightJustified(2, u'0');
    QStringList texts{"12345678", "ORD-2025-0001", "1234567", everyDigitPair.left(40), everyDigitPair.mid(40, 40),
                      everyDigitPair.mid(80)};
    // Every printable ASCII character, a few at a time so each symbol fits the box.
    for (char16_t c = 32; c <= 126; c += 12) {
        QString chunk;
        for (char16_t d = c; d < c + 12 && d <= 126; ++d) chunk += QChar(d);
        texts << chunk;
    }
    for (const QString& text : texts) {
        // Two dots for each module, with ten modules of quiet zone on either side of the symbol.
        const QImage image = painted(text, 2 * (moduleCount(text) + 20), 60);
        const std::vector<CameraRead> reads = readBarcodes(image);
        ASSERT_EQ(reads.size(), 1u) << text.toStdString();
        EXPECT_EQ(reads[0].symbology, CameraSymbology::code128);
        EXPECT_EQ(reads[0].raw, text.toStdString());
    }
}

TEST(Code128Test, PainterUsesWholeDotModulesWithQuietZones) {
    const QString code = QStringLiteral("12345678");
    const int modules = moduleCount(code);  // 79

    // The symbol needs 79 modules and 20 of quiet zone, so 98 dots are one too few for a module of
    // a single dot. The painter then leaves the box blank.
    const QImage tooNarrow = painted(code, modules + 19, 20);
    for (int x = 0; x < tooNarrow.width(); ++x) ASSERT_FALSE(isBlack(tooNarrow, x)) << x;

    // Two dots a module: 20 dots of quiet zone on each side, the start bar 2 modules wide.
    const QImage twoDots = painted(code, 2 * (modules + 20), 20);
    // The start bar covers dots 20 to 23 and its first space begins at 24. In the 198 dots of the
    // image the last black one is 177.
    EXPECT_FALSE(isBlack(twoDots, 19));
    EXPECT_TRUE(isBlack(twoDots, 20));
    EXPECT_TRUE(isBlack(twoDots, 23));
    EXPECT_FALSE(isBlack(twoDots, 24));
    EXPECT_TRUE(isBlack(twoDots, twoDots.width() - 21));
    EXPECT_FALSE(isBlack(twoDots, twoDots.width() - 20));
    EXPECT_TRUE(qGray(twoDots.pixel(20, 0)) < 128 && qGray(twoDots.pixel(20, 19)) < 128) << "bars span the box";
}

TEST(Code128Test, PainterRepaintsOnlyForAnotherCode) {
    EXPECT_FALSE(BarcodePainter("A1").shouldRepaint(BarcodePainter("A1")));
    EXPECT_TRUE(BarcodePainter("A1").shouldRepaint(BarcodePainter("A2")));
}

TEST(Code128Test, ReceiptCodeAndItsMatches) {
    struct Case {
        QString orderNumber;
        QString code;
    };
    // Eight digits, or the twelve of the dated number, are an even count and lose their
    // separators. Seven or nine digits are odd, and the number stays as it is.
    const std::vector<Case> codes{
        {"S-1234567", "S-1234567"},       {"S-123456789", "S-123456789"}, {"S-1234-5678", "12345678"},
        {"2025/01/000123", "2025010001" "23"}, {"", ""},
    };
    for (const Case& c : codes) EXPECT_EQ(receiptCode(c.orderNumber), c.code) << c.orderNumber.toStdString();

    struct Match {
        QString orderNumber;
        QString typed;
        bool matches;
    };
    // Typed text is trimmed and compared without regard to case, with the order number or with its
    // receipt code. Blank text matches nothing, not even an empty order number. "1234567" fails
    // because the receipt code of that order keeps its "S-".
    const std::vector<Match> matches{
        {"S-1234-5678", "", false},           {"S-1234-5678", " \t ", false},
        {"S-1234-5678", " s-1234-5678 ", true}, {"S-1234-5678", "12345678", true},
        {"S-1234567", "1234567", false},       {"S-1234567", "S-1234567", true},
        {"", "", false},
    };
    for (const Match& m : matches) {
        EXPECT_EQ(matchesReceiptCode(m.orderNumber, m.typed), m.matches)
            << m.orderNumber.toStdString() << " / " << m.typed.toStdString();
    }
}

}  // namespace
}  // namespace tovera
