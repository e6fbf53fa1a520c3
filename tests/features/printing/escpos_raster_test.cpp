/*
 * Checks the bytes sent to a receipt printer, and the gray picture they are made from. The raster
 * tests build a gray buffer by hand and compare the stream at fixed offsets: 2 bytes of start,
 * then 8 of header and the dots for each band, then 7 of feed and cut.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "features/printing/escpos_raster.h"
#include "features/printing/off_screen_render.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

// Takes ints so that values above 127 can be written plainly; the cast keeps their bits.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (const int value : values) out.append(static_cast<char>(value));
    return out;
}

TEST(EscposRaster, OneRowPageIsInitialisationOneBandFeedAndCut) {
    const QByteArray stream = escposRaster(QByteArray(384, char(255)), 384, 1);
    // 384 dots are 48 bytes a row, so one row gives 2 + 8 + 48 + 7 = 65.
    ASSERT_EQ(stream.size(), 65);
    EXPECT_EQ(stream.left(10), bytes({27, 64, 29, 118, 48, 0, 48, 0, 1, 0}));
    EXPECT_EQ(stream.mid(10, 48), QByteArray(48, '\0'));
    EXPECT_EQ(stream.right(7), bytes({27, 100, 4, 29, 86, 66, 0}));
}

TEST(EscposRaster, BandsHoldAtMost256Rows) {
    const QByteArray one = escposRaster(QByteArray(8 * 256, char(255)), 8, 256);
    // Width in bytes and rows are each sent low byte first, so 256 rows read 0, 1.
    EXPECT_EQ(one.mid(2, 8), bytes({29, 118, 48, 0, 1, 0, 0, 1}));
    EXPECT_EQ(one.size(), 2 + 8 + 256 + 7);

    const QByteArray two = escposRaster(QByteArray(8 * 257, char(255)), 8, 257);
    EXPECT_EQ(two.mid(2, 8), bytes({29, 118, 48, 0, 1, 0, 0, 1}));
    // Row 257 opens a second band with a header of its own, counting one row.
    EXPECT_EQ(two.mid(2 + 8 + 256, 8), bytes({29, 118, 48, 0, 1, 0, 1, 0}));
    EXPECT_EQ(two.size(), 2 + 8 + 256 + 8 + 1 + 7);
}

TEST(EscposRaster, LeftmostDotIsTheHighBitAndTheThresholdIs160) {
    // Ten dots need two bytes a row. In the second byte only the two highest bits stand for dots,
    // and both are black here: 128 + 64.
    QByteArray gray(10, char(255));
    gray[0] = char(159);   // black
    gray[1] = char(160);   // white
    gray[8] = char(0);     // second byte, bit 128
    gray[9] = char(100);   // second byte, bit 64
    const QByteArray stream = escposRaster(gray, 10, 1);
    EXPECT_EQ(stream.mid(6, 2), bytes({2, 0}));
    EXPECT_EQ(stream.mid(10, 2), bytes({128, 128 | 64}));
}

TEST(EscposRaster, RefusesAPictureThatDoesNotMatchItsSize) {
    // In the second and third rows the size equals width times height, yet a side of zero is
    // refused too. The negative size is raised to 0 because it is used as a length.
    for (const auto& [size, width, height] :
         std::vector<std::tuple<int, int, int>>{{383, 384, 1}, {0, 0, 1}, {0, 384, 0}, {-384, -384, 1}}) {
        try {
            escposRaster(QByteArray(std::max(size, 0), char(255)), width, height);
            ADD_FAILURE() << width << "x" << height;
        } catch (const ArgumentError& error) {
            EXPECT_STREQ(error.what(), "The picture does not match its size");
        }
    }
}

TEST(GrayPicture, ReadsPremultipliedPixelsWithTheFixedFormula) {
    QImage image(4, 1, QImage::Format_RGBA8888_Premultiplied);
    image.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    image.setPixelColor(1, 0, QColor(0, 0, 0, 255));
    image.setPixelColor(2, 0, QColor(255, 255, 255, 255));
    image.setPixelColor(3, 0, QColor(100, 100, 100, 255));
    const ReceiptPicture picture = grayPicture(image);
    EXPECT_EQ(picture.width, 4);
    EXPECT_EQ(picture.height, 1);
    // The clear pixel has black channels but reads 255, so what is transparent prints as bare
    // paper.
    EXPECT_EQ(picture.gray, bytes({255, 0, 255, 100}));
}

}  // namespace
}  // namespace tovera
