/*
 * Pins the values and rules of the design: both palettes, the colours of each tone, text
 * enlargement, window breakpoints, and the fonts of each language. Most tests are tables of cases
 * run against plain functions, with no look set up. Those on the ThemeInForce fixture change the
 * look shared by the whole application and check that colours, fonts and palettes asked for
 * afterwards follow it. The last one does so through real window sizes.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

#include <gtest/gtest.h>

#include "ui/design/tovera_colors.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tovera_text_scaler.h"
#include "ui/design/tovera_theme.h"
#include "ui/design/tv_text_style.h"
#include "ui/design/tv_tone.h"
#include "ui/design/window_rules.h"
#include "ui/look_fixture.h"

namespace tovera {
namespace {

// Pointers to members, so one loop can read the same colour from any palette. The tests below pair
// these entries with others by index, so the order matters, and a colour left out here is not
// covered by their loops.
constexpr ToveraColorRole allRoles[] = {
    &ToveraColors::background, &ToveraColors::surface,   &ToveraColors::text,     &ToveraColors::mutedText,
    &ToveraColors::line,       &ToveraColors::brand,     &ToveraColors::onBrand,  &ToveraColors::accent,
    &ToveraColors::softAccent, &ToveraColors::green,     &ToveraColors::red,      &ToveraColors::salmon,
    &ToveraColors::softNeutral, &ToveraColors::softOk,   &ToveraColors::softWarn, &ToveraColors::softError,
    &ToveraColors::softInfo,
};

TEST(ToveraColors, PalettesDifferWhereTheDesignSaysAndAgreeWhereItSaysSo) {
    const ToveraColors& light = ToveraColors::light();
    const ToveraColors& dark = ToveraColors::dark();
    // The value is alpha, red, green, blue, one byte each: 0xFFF5F5F7 is opaque with red 245,
    // green 245 and blue 247.
    EXPECT_EQ(light.background.rgba(), 0xFFF5F5F7u);
    EXPECT_EQ(dark.background.rgba(), 0xFF090B12u);
    EXPECT_EQ(dark.brand, dark.accent);
    EXPECT_NE(light.brand, light.accent);
    EXPECT_EQ(light.salmon, dark.salmon);
    // Everything else changes with the brightness, and every colour is opaque.
    for (const ToveraColorRole role : allRoles) {
        // The brackets are needed, because a plain member call binds tighter than the .* operator.
        EXPECT_EQ((light.*role).alpha(), 255);
        EXPECT_EQ((dark.*role).alpha(), 255);
        if (role != &ToveraColors::salmon) {
            EXPECT_NE(light.*role, dark.*role);
        }
    }
}

TEST(ToveraColors, EveryColourOfBothPalettesInItsFixedOrder) {
    struct Case {
        const char* name;
        QRgb light;
        QRgb dark;
    };
    // In the order of allRoles, which is the order blending uses.
    const Case cases[] = {
        {"background", 0xFFF5F5F7, 0xFF090B12}, {"surface", 0xFFFFFFFF, 0xFF111722},
        {"text", 0xFF090B12, 0xFFF5F5F7},       {"mutedText", 0xFF525C70, 0xFFB7BECE},
        {"line", 0xFFE2E5EC, 0xFF283244},       {"brand", 0xFF172B76, 0xFFFF3B95},
        {"onBrand", 0xFFFFFFFF, 0xFF090B12},    {"accent", 0xFF902177, 0xFFFF3B95},
        {"softAccent", 0xFFEDF1FB, 0xFF261A30}, {"green", 0xFF2E7D32, 0xFF4CAF50},
        {"red", 0xFFC62828, 0xFFEF5350},        {"salmon", 0xFFF67280, 0xFFF67280},
        {"softNeutral", 0xFFF0F2F7, 0xFF171E2B}, {"softOk", 0xFFE6F2E7, 0xFF132A1C},
        {"softWarn", 0xFFF5E6EF, 0xFF2E1726},   {"softError", 0xFFFBE7E7, 0xFF2E1717},
        {"softInfo", 0xFFE9EDF8, 0xFF1A2235},
    };
    // Stops the build when a colour is added to one list only. It compares lengths, not order, so
    // two swapped entries show up as failures below, under the name given in the table.
    static_assert(std::size(cases) == std::size(allRoles));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ((ToveraColors::light().*allRoles[i]).rgba(), cases[i].light) << cases[i].name;
        EXPECT_EQ((ToveraColors::dark().*allRoles[i]).rgba(), cases[i].dark) << cases[i].name;
    }
}

TEST(ToveraColors, LerpBlendsEveryColourInItsOwnPlace) {
    const ToveraColors& light = ToveraColors::light();
    const ToveraColors& dark = ToveraColors::dark();
    // The ends must be exact and not merely close: 0 gives back the palette itself and 1 the other
    // one. With no other palette, the blend leaves the colours as they are.
    EXPECT_EQ(light.lerp(&dark, 0), light);
    EXPECT_EQ(light.lerp(&dark, 1), dark);
    EXPECT_EQ(light.lerp(nullptr, 0.5), light);
    const ToveraColors half = light.lerp(&dark, 0.5);
    for (const ToveraColorRole role : allRoles) {
        const QColor a = light.*role;
        const QColor b = dark.*role;
        const QColor mid = half.*role;
        // Compares twice the middle with the sum, which stays in whole numbers and allows rounding
        // either way. For the background, red is 245 + 9 = 254 and its middle 127 is exact; blue
        // is 247 + 18 = 265, so 132 and 133 both pass, each being off by 1.
        EXPECT_LE(std::abs(mid.red() * 2 - (a.red() + b.red())), 1);
        EXPECT_LE(std::abs(mid.green() * 2 - (a.green() + b.green())), 1);
        EXPECT_LE(std::abs(mid.blue() * 2 - (a.blue() + b.blue())), 1);
    }
}

using ThemeInForce = test::LookTest;

TEST_F(ThemeInForce, ColoursAndTonesFollowTheBrightnessInForce) {
    // The fixture starts out light, so the dark values below can only come from show().
    EXPECT_EQ(ToveraColors::of(), ToveraColors::light());
    EXPECT_FALSE(ToveraDesign::dark());
    show("en", true);
    EXPECT_EQ(ToveraColors::of(), ToveraColors::dark());
    EXPECT_TRUE(ToveraDesign::dark());
    // Called without a palette, toneColors() uses the one in force. The next two checks ask the
    // same of a stored role and of the application's own palette.
    EXPECT_EQ(toneColors(TvTone::info).foreground, ToveraColors::dark().brand);
    EXPECT_EQ(TvColor(&ToveraColors::line).resolve(), ToveraColors::dark().line);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), ToveraColors::dark().background);
}

// A filled field must never look empty: what is typed is drawn in the text
// colour, and only a field that takes no input is muted, in both themes.
TEST_F(ThemeInForce, FieldsDrawTypedTextInTheTextColourAndOnlyDisabledOnesMuted) {
    for (const bool dark : {false, true}) {
        show("en", dark);
        const ToveraColors& colours = ToveraColors::of();
        // The fields are made after show(), anew for each theme, and are never put on screen.
        std::vector<std::unique_ptr<QWidget>> fields;
        fields.push_back(std::make_unique<QLineEdit>(QStringLiteral("150.00")));
        fields.push_back(std::make_unique<QPlainTextEdit>(QStringLiteral("A note")));
        fields.push_back(std::make_unique<QSpinBox>());
        fields.push_back(std::make_unique<QComboBox>());
        for (const std::unique_ptr<QWidget>& field : fields) {
            SCOPED_TRACE(std::string(field->metaObject()->className()) + (dark ? " dark" : " light"));
            // A widget is normally polished when it is first shown. These are not shown, so
            // without this call the palette could lack what the style sets.
            field->ensurePolished();
            const QPalette& palette = field->palette();
            EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), colours.text);
            // Checked apart from the active group, so that text does not fade when the window
            // loses focus.
            EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Text), colours.text);
            EXPECT_NE(palette.color(QPalette::Active, QPalette::PlaceholderText), colours.text);
            EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), colours.mutedText);
        }
    }
}

TEST(TvTone, AccentIsTheOnlyFilledToneTheOthersAreSoftWithAStrongForeground) {
    struct Case {
        TvTone tone;
        ToveraColorRole background;
        ToveraColorRole foreground;
    };
    const Case cases[] = {
        {TvTone::neutral, &ToveraColors::softNeutral, &ToveraColors::mutedText},
        {TvTone::ok, &ToveraColors::softOk, &ToveraColors::green},
        {TvTone::warn, &ToveraColors::softWarn, &ToveraColors::accent},
        {TvTone::error, &ToveraColors::softError, &ToveraColors::red},
        {TvTone::info, &ToveraColors::softInfo, &ToveraColors::brand},
        {TvTone::accent, &ToveraColors::brand, &ToveraColors::onBrand},
    };
    // Each palette is passed in explicitly, so the result does not depend on the look in force and
    // the test needs no fixture.
    for (const ToveraColors* palette : {&ToveraColors::light(), &ToveraColors::dark()}) {
        for (const Case& c : cases) {
            const TvToneColors colours = toneColors(c.tone, *palette);
            EXPECT_EQ(colours.background, palette->*c.background) << static_cast<int>(c.tone);
            EXPECT_EQ(colours.foreground, palette->*c.foreground) << static_cast<int>(c.tone);
        }
    }
}

TEST(ToveraTextScaler, BodyTextGrowsByTheWholeStepLargeTextByHalf) {
    struct Case {
        qreal base;
        int step;
        qreal size;
        qreal scaled;
    };
    // Sizes up to 20 gain the whole step: 14 at step 2 becomes 16. At 24 the gain is three
    // quarters, 2.25 of step 3, and from 28 on it is half, so 40 becomes 41.5. The step is added
    // before the base multiplies: base 2, step 1 and size 10 give 2 * (10 + 1) = 22. A size of 0
    // stays 0 at any step listed.
    const Case cases[] = {
        {1, 2, 14, 16},    {1, 2, 24, 25.5}, {1, 2, 32, 33},  {1, 2, 20, 22},
        {1, 3, 15, 18},    {1, 3, 24, 26.25}, {1, 3, 28, 29.5}, {1, 3, 40, 41.5},
        {1, 0, 15, 15},    {1, 0, 40, 40},    {1, 3, 0, 0},     {2, 1, 10, 22},
        {2, 0, 10, 20},    {1.5, 2, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ToveraTextScaler(c.base, c.step).scale(c.size), c.scaled)
            << "base " << c.base << " step " << c.step << " size " << c.size;
    }
    // The same ratio as the table's 15 growing to 18.
    EXPECT_DOUBLE_EQ(ToveraTextScaler(1, 3).textScaleFactor(), 1.2);
    // Two scalers are equal only if both base and step are. The look can use this to tell a real
    // change from a repeated one.
    EXPECT_EQ(ToveraTextScaler(1, 2), ToveraTextScaler(1, 2));
    EXPECT_NE(ToveraTextScaler(1, 2), ToveraTextScaler(1, 3));
    EXPECT_NE(ToveraTextScaler(1, 2), ToveraTextScaler(1.5, 2));
}

TEST(WindowRules, StepsSpacingAndPhoneLayoutChangeAtTheirBreakpoints) {
    struct Case {
        qreal width;
        int step;
        int side;
        bool phone;
    };
    // Each limit is tested at its own value and just below it, and the value itself belongs to the
    // upper range. The limits do not coincide: from 600 up to 640 the page already has the wide
    // side of 32 but still the phone layout.
    const Case cases[] = {
        {320, 0, 16, true},    {599.9, 0, 16, true},  {600, 1, 32, true},      {639.9, 1, 32, true},
        {640, 1, 32, false},   {1199.9, 1, 32, false}, {1200, 2, 32, false},  {1599.9, 2, 32, false},
        {1600, 3, 32, false},  {2560, 3, 32, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToveraTextScaler::stepForWidth(c.width), c.step) << c.width;
        EXPECT_EQ(pageSide(c.width), c.side) << c.width;
        EXPECT_EQ(phoneLayout(c.width), c.phone) << c.width;
    }
}

// Each language names the other's family second, so letters that the first font lacks can be drawn
// from the other. Brightness changes the colours but neither the family nor the line height.
TEST(ToveraDesignTheme, TheLanguagePicksFamilyAndLineHeightInBothBrightnesses) {
    for (const bool dark : {false, true}) {
        const ToveraTheme arabic = ToveraDesign::theme(true, dark);
        EXPECT_EQ(arabic.fontFamily, QStringLiteral("Tajawal"));
        EXPECT_EQ(arabic.fontFamilies, QStringList({QStringLiteral("Tajawal"), QStringLiteral("Manrope")}));
        EXPECT_DOUBLE_EQ(arabic.lineHeight, 1.4);
        const ToveraTheme english = ToveraDesign::theme(false, dark);
        EXPECT_EQ(english.fontFamily, QStringLiteral("Manrope"));
        EXPECT_EQ(english.fontFamilies, QStringList({QStringLiteral("Manrope"), QStringLiteral("Tajawal")}));
        EXPECT_DOUBLE_EQ(english.lineHeight, 1.35);
        EXPECT_EQ(arabic.colors, ToveraColors::forBrightness(dark));
        EXPECT_EQ(arabic.palette().color(QPalette::Base), ToveraColors::forBrightness(dark).surface);
    }
}

TEST(ToveraDesignTheme, SnackBarActionIsTheOtherPalettesBrand) {
    // The second argument asks for the dark theme, and the expected value is the brand of the
    // light palette; the next line is the reverse.
    EXPECT_EQ(ToveraDesign::theme(false, true).snackBarAction.rgba(), 0xFF172B76u);
    EXPECT_EQ(ToveraDesign::theme(false, false).snackBarAction.rgba(), 0xFFFF3B95u);
}

TEST_F(ThemeInForce, FontsTakeTheLanguagesFamilyAndTheEnlargementInForce) {
    // The style is constant and holds the unscaled size and a colour role. Family, pixel size and
    // colour are worked out on each call, so the same object gives other results after the look
    // changes.
    const TvTextStyle body{14, QFont::Medium, &ToveraColors::mutedText};
    EXPECT_EQ(body.font().family(), QStringLiteral("Manrope"));
    EXPECT_EQ(body.font().pixelSize(), 14);
    EXPECT_EQ(body.font().weight(), QFont::Medium);
    EXPECT_EQ(body.resolvedColor(), ToveraColors::light().mutedText);

    show("ar", true);
    ToveraLook::instance().setTextScaler(ToveraTextScaler(1, 2));
    EXPECT_EQ(body.font().family(), QStringLiteral("Tajawal"));
    EXPECT_EQ(body.font().families(), QStringList({QStringLiteral("Tajawal"), QStringLiteral("Manrope")}));
    // Step 2 adds the whole 2 to size 14, but only half of it to size 32 below.
    EXPECT_EQ(body.font().pixelSize(), 16);
    EXPECT_EQ(ToveraDesign::font(32).pixelSize(), 33);
    EXPECT_EQ(body.resolvedColor(), ToveraColors::dark().mutedText);
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("Tajawal"));
}

TEST_F(ThemeInForce, TextSizeFollowsTheWindowWidthAndNeverCompounds) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Two wrappers, one inside the other, both see the full window width. If each added its own
    // step, size 14 would come out as 18 and not 16.
    auto* inner = new ToveraTextSize(new QWidget());
    auto* outer = new ToveraTextSize(inner);
    layout->addWidget(outer);
    int notices = 0;
    onLookChanged(&window, [&] { ++notices; });

    window.resize(1300, 400);
    window.show();
    QApplication::processEvents();
    // A width of 1300 lies between 1200 and 1600, which is step 2.
    EXPECT_EQ(ToveraLook::instance().textScaler(), ToveraTextScaler(1, 2));
    EXPECT_EQ(TvTextStyle{14}.font().pixelSize(), 16) << "enlarged once, not twice";
    // Kept as the base for the next check. The exact number is left open, since showing a window
    // may bring more than one change.
    const int noticesAtWide = notices;
    EXPECT_GE(noticesAtWide, 1);

    // 1350 is still within step 2, so listeners must not be called and made to lay out their text
    // again.
    window.resize(1350, 400);
    QApplication::processEvents();
    EXPECT_EQ(notices, noticesAtWide) << "the same step tells nobody";

    // Below 600 the step is 0. Size 14 must come back exactly, which shows that sizes are worked
    // out from the base and not from the last enlarged value.
    window.resize(500, 400);
    QApplication::processEvents();
    EXPECT_EQ(ToveraLook::instance().textScaler().extraStep(), 0);
    EXPECT_EQ(TvTextStyle{14}.font().pixelSize(), 14);
}

}  // namespace
}  // namespace tovera
