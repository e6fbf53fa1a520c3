/*
 * Turns a gray receipt picture into the black and white dots of a print, saves them as an image
 * and compares them with a stored reference. Both public checks go through printedDots and
 * saveDots, so the image a person looks at is the same one that is compared.
 */
#include "features/printing/printed_pictures.h"

#include <QDir>

namespace tovera::test {

QImage printedDots(const ReceiptPicture& picture) {
    QImage dots(picture.width, picture.height, QImage::Format_Mono);
    // Index 1 is black, so a set pixel is a printed dot.
    dots.setColor(0, qRgb(255, 255, 255));
    dots.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Plain char may be signed: a light gray of 200 would read as -56 and print black
            // without this cast.
            const auto gray = static_cast<unsigned char>(picture.gray[static_cast<qsizetype>(y) * picture.width + x]);
            dots.setPixel(x, y, gray < 160 ? 1 : 0);
        }
    }
    return dots;
}

namespace {

::testing::AssertionResult saveDots(const QImage& dots, const QString& name) {
    const QDir screens(QStringLiteral(TOVERA_SCREENS_DIR));
    // mkpath(".") makes the directory itself when it is not there yet.
    if (!screens.mkpath(QStringLiteral(".")) || !dots.save(screens.filePath(QStringLiteral("print-%1.png").arg(name)))) {
        return ::testing::AssertionFailure() << "cannot save the printed " << name.toStdString();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult savePrinted(const ReceiptPicture& picture, const QString& name) {
    return saveDots(printedDots(picture), name);
}

::testing::AssertionResult matchesReference(const ReceiptPicture& picture, const QString& name, double tolerance) {
    const QImage dots = printedDots(picture);
    // Saving comes before the comparison, so a picture that fails can still be looked at.
    if (::testing::AssertionResult saved = saveDots(dots, name); !saved) return saved;
    const QString reference = QStringLiteral(TOVERA_PRINT_REFERENCES "/%1.png").arg(name);
    // When references are renewed nothing is compared, and the result tells only whether the file
    // was written.
    if (qEnvironmentVariable("TOVERA_UPDATE_REFERENCES") == u"1") {
        return dots.save(reference) ? ::testing::AssertionSuccess()
                                    : ::testing::AssertionFailure() << "cannot write " << reference.toStdString();
    }
    // Converting to the colour table of the dots gives equal indexes the same colour, which the
    // count below relies on. A reference that cannot be read stays null through the conversion and
    // is caught next.
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_Mono, dots.colorTable());
    if (expected.isNull()) return ::testing::AssertionFailure() << "no reference " << reference.toStdString();
    // Sizes must agree first, since the loop uses the coordinates of one image for both.
    if (expected.size() != dots.size()) {
        return ::testing::AssertionFailure() << name.toStdString() << " is " << dots.width() << "x" << dots.height()
                                             << ", the reference " << expected.width() << "x" << expected.height();
    }
    qint64 different = 0;
    for (int y = 0; y < dots.height(); ++y) {
        for (int x = 0; x < dots.width(); ++x) different += dots.pixelIndex(x, y) != expected.pixelIndex(x, y);
    }
    const double share = static_cast<double>(different) / (static_cast<double>(dots.width()) * dots.height());
    // A share equal to the tolerance still passes. At the default 0.004, a picture of 384 by 1000
    // dots may differ in 1536 of them.
    if (share > tolerance) {
        return ::testing::AssertionFailure() << name.toStdString() << " differs from its reference in " << different
                                             << " dots (" << share * 100 << " %)";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tovera::test
