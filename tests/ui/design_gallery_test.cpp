/*
 * Builds one page with the buttons, tones, text styles and standard input controls of the design,
 * and saves it as an image after checking that labels and texts fit. The page takes its words from
 * the language in force while it is built, so each test sets the look first and then makes a new
 * page. One test covers both languages and themes at a fixed size, the other puts the page in a
 * wrapper that enlarges the text on a wide window.
 */
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "support/screen_images.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/design/tv_tone.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/look_fixture.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// A tone shown as its soft background with its strong text.
class ToneSwatch : public QWidget {
public:
    // The label is given the role of its colour and not a colour value, while the background is
    // looked up in paintEvent().
    ToneSwatch(TvTone tone, const QString& label) : tone_(tone) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 4, 12, 4);
        layout->addWidget(new TextView(label, {13, QFont::DemiBold, toneRoles(tone).foreground}));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Read on each paint, so the background is that of the palette in force when the swatch is
        // drawn.
        painter.setBrush(toneColors(tone_).background);
        // A corner radius of half the height makes the ends round: a swatch 32 high gets a radius
        // of 16. Dividing by 2.0 keeps the half pixel of an odd height.
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    }

private:
    TvTone tone_;
};

// Holds the words in both languages, so the table below can be constant and the choice is made
// when a button is built.
struct KindName {
    TvButtonKind kind;
    Words words;
};

// One entry makes one column of the button grid. A new kind has to be added here by hand, as
// nothing checks the list against the enum.
const KindName kinds[] = {
    {TvButtonKind::primary, {"Open the counter", "فتح نقطة البيع"}},
    {TvButtonKind::secondary, {"Back", "رجوع"}},
    {TvButtonKind::approve, {"Approve", "اعتماد"}},
    {TvButtonKind::decline, {"Decline", "رفض"}},
    {TvButtonKind::delete_, {"Delete", "حذف"}},
    {TvButtonKind::soft, {"Add a line", "إضافة سطر"}},
    {TvButtonKind::ghost, {"Details", "التفاصيل"}},
};

// Every button kind, enabled and disabled, the tones, the text styles and the
// standard controls, in the language and theme in force.
std::unique_ptr<QWidget> gallery() {
    auto page = std::make_unique<QWidget>();
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(16);
    column->addWidget(new TextView(ToveraLanguage::tr("Buttons", "الأزرار"), {18, QFont::DemiBold}));

    auto* buttons = new QGridLayout();
    buttons->setHorizontalSpacing(12);
    buttons->setVerticalSpacing(12);
    int col = 0;
    for (const KindName& k : kinds) {
        // Row 0 holds the enabled button and row 1 the disabled one of the same kind, so the two
        // states stand one above the other.
        buttons->addWidget(new TvButton(tvButton(k.kind), ToveraLanguage::tr(k.words)), 0, col);
        auto* off = new TvButton(tvButton(k.kind), ToveraLanguage::tr(k.words));
        off->setEnabled(false);
        buttons->addWidget(off, 1, col);
        ++col;
    }
    auto* large = new TvButton(tvButton(TvButtonKind::primary, true), ToveraLanguage::tr("Pay and close", "دفع وإغلاق"));
    auto* leading = new TextView(QStringLiteral("+"), {20, QFont::Bold, &ToveraColors::onBrand});
    large->setLeading(leading);
    // Row 2, from column 0, one row high and two columns wide, so the large button does not widen
    // the first column alone.
    buttons->addWidget(large, 2, 0, 1, 2);
    column->addLayout(buttons);

    column->addWidget(thinDivider(4));
    column->addWidget(new TextView(ToveraLanguage::tr("Tones", "الدلالات"), {18, QFont::DemiBold}));
    auto* tones = new QHBoxLayout();
    const std::pair<TvTone, Words> toneNames[] = {
        {TvTone::neutral, {"Neutral", "محايد"}}, {TvTone::ok, {"Synced", "تمت المزامنة"}},
        {TvTone::warn, {"Needs attention", "يحتاج انتباه"}}, {TvTone::error, {"Failed", "فشل"}},
        {TvTone::info, {"Information", "معلومة"}}, {TvTone::accent, {"New", "جديد"}},
    };
    for (const auto& [tone, words] : toneNames) tones->addWidget(new ToneSwatch(tone, ToveraLanguage::tr(words)));
    // Takes the spare width, so the swatches keep their own size instead of spreading over the
    // page.
    tones->addStretch();
    column->addLayout(tones);

    column->addWidget(thinDivider(4));
    column->addWidget(subheading(ToveraLanguage::tr("Figures and text", "الأرقام والنصوص")));
    const bool arabic = ToveraLanguage::isArabic();
    column->addWidget(new TextView(displayMoney(QStringLiteral("EGP"), QStringLiteral("1234567.5"), arabic), {28, QFont::Bold}));
    // Passing both values to one arg() call fills the two places in a single pass. With chained
    // calls, a product name that contained %2 would itself be filled in.
    column->addWidget(new TextView(
        ToveraLanguage::tr("Sold %1 on %2", "بيع %1 في %2")
            .arg(firstStrongIsolate(ToveraLanguage::tr("Panadol Extra", "بنادول إكسترا")),
                 formatBusinessDate(QStringLiteral("2025-03-07"), arabic)),
        {15}));
    column->addWidget(noteText(ToveraLanguage::tr("Stock is counted again when the day closes.",
                                                  "يُعاد عدّ المخزون عند إغلاق اليوم.")));

    auto* field = new QLineEdit(ToveraLanguage::tr("Amoxicillin", "أموكسيسيلين"));
    auto* fields = new QHBoxLayout();
    fields->addWidget(labeledField(ToveraLanguage::tr("Product", "الصنف"), field), 2);
    auto* error = new QLineEdit(QStringLiteral("12.5.0"));
    // Set before the page is shown, because nothing here polishes the field again afterwards. The
    // text is no valid number, to suit the state.
    error->setProperty("error", true);
    fields->addWidget(labeledField(ToveraLanguage::tr("Quantity", "الكمية"), error), 1);
    column->addLayout(fields);

    auto* choices = new QHBoxLayout();
    auto* checked = new QCheckBox(ToveraLanguage::tr("Print the receipt", "طباعة الإيصال"));
    checked->setChecked(true);
    choices->addWidget(checked);
    choices->addWidget(new QCheckBox(ToveraLanguage::tr("Send by message", "إرسال برسالة")));
    auto* radio = new QRadioButton(ToveraLanguage::tr("Cash", "نقدًا"));
    // Radio buttons with the same parent exclude each other, and the layout makes both children of
    // the page. Checking the second one as well would clear this one.
    radio->setChecked(true);
    choices->addWidget(radio);
    choices->addWidget(new QRadioButton(ToveraLanguage::tr("Card", "بطاقة")));
    choices->addStretch();
    column->addLayout(choices);
    column->addStretch();
    return page;
}

using DesignGallery = test::LookTest;

TEST_F(DesignGallery, ShowsEveryKindAndToneInBothLanguagesAndThemes) {
    for (const char* locale : {"en", "ar"}) {
        for (const bool dark : {false, true}) {
            show(locale, dark);
            // Built after show(), since the words are chosen during the build.
            const std::unique_ptr<QWidget> page = gallery();
            page->resize(1100, 720);
            page->show();
            QApplication::processEvents();
            test::expectButtonLabelsFit(*page);
            test::expectTextsWhole(*page);
            // A failure here ends the whole test, so the looks after it are not drawn.
            ASSERT_TRUE(test::saveScreenImage(page.get(), QStringLiteral("design-gallery")));
        }
    }
}

TEST_F(DesignGallery, GrowsItsTextOnAWideWindow) {
    for (const char* locale : {"en", "ar"}) {
        show(locale, false);
        // release() gives up the page because the wrapper takes a plain pointer; a unique_ptr kept
        // beside it would be a second owner.
        auto page = std::make_unique<ToveraTextSize>(gallery().release());
        page->resize(1640, 820);
        page->show();
        QApplication::processEvents();
        // A width of 1640 is past the last breakpoint, 1600, so the step is 3 and text of size 15
        // is drawn at 18. The scaler belongs to the shared look and is set only once the wrapper
        // knows its width, hence the check after the events have run.
        EXPECT_EQ(ToveraLook::instance().textScaler().extraStep(), 3);
        test::expectButtonLabelsFit(*page);
        test::expectTextsWhole(*page);
        ASSERT_TRUE(test::saveScreenImage(page.get(), QStringLiteral("design-gallery"), QStringLiteral("wide")));
    }
}

}  // namespace
}  // namespace tovera
