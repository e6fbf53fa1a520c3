/*
 * Checks that the embedded fonts register under the names the screens use and really draw their
 * text. Each drawing test registers the fonts itself, lays out a text and looks at the glyphs that
 * come out.
 */
#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "ui/design/embedded_fonts.h"

namespace {

// Qt yields glyph runs only for lines that were laid out, so one line is created between
// beginLayout and endLayout.
QList<QGlyphRun> shape(const QString& text, const QString& family) {
    QFont font(family);
    font.setPixelSize(24);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

TEST(EmbeddedFonts, RegisterTheFamiliesTheScreensName) {
    const QStringList families = tovera::registerEmbeddedFonts();
    for (const char* family : {"Material Icons Round", "Material Icons Outlined", "Tajawal", "Manrope"}) {
        EXPECT_TRUE(families.contains(QString::fromLatin1(family))) << family;
    }
}

TEST(EmbeddedFonts, IconGlyphNamesDrawThroughTheLigatureInBothIconFonts) {
    tovera::registerEmbeddedFonts();
    for (const QString family : {QStringLiteral("Material Icons Round"), QStringLiteral("Material Icons Outlined")}) {
        const QList<QGlyphRun> runs = shape(QStringLiteral("point_of_sale"), family);
        ASSERT_EQ(runs.size(), 1) << family.toStdString();
        // Qt quietly draws with another font when a family is missing, so the font really used is
        // compared with the one asked for.
        EXPECT_EQ(runs.front().rawFont().familyName(), family);
        // The thirteen letters collapse into the one icon glyph.
        EXPECT_EQ(runs.front().glyphIndexes().size(), 1) << family.toStdString();
    }
}

TEST(EmbeddedFonts, ArabicTextShapesInTajawal) {
    tovera::registerEmbeddedFonts();
    const QList<QGlyphRun> runs = shape(QStringLiteral("نقطة البيع"), QStringLiteral("Tajawal"));
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs.front().rawFont().familyName(), QStringLiteral("Tajawal"));
    // Index 0 is a font's glyph for characters it lacks.
    for (quint32 glyph : runs.front().glyphIndexes()) EXPECT_NE(glyph, 0u) << "missing glyph";
}

}  // namespace
