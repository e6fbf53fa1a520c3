/*
 * Checks the workspace chooser as a widget on its own: its keys, its texts in English and Arabic,
 * its layout at given widths, and the location a button asks for. The controller is built on the
 * preferences and the page on the controller, and a click is read back as the controller's
 * requested location. Theme and language are process-wide, so tests change them through the
 * preferences or the toggles and read them from the language and design classes. Layout tests show
 * the page at widths on both sides of a breakpoint.
 */
#include <QApplication>
#include <QScrollArea>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/workspace_chooser.h"
#include "platform/preferences_store.h"
#include "support/screen_images.h"
#include "transport/request_language.h"
#include "ui/app_preferences.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/preferences_fixture.h"
#include "ui/theme_locale_buttons.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using test::showAt;

class WorkspaceChooserTest : public test::PreferencesTest {
protected:
    void SetUp() override {
        test::PreferencesTest::SetUp();
        open(file());
    }
    // The page is built on the controller and the controller on the preferences, so they are
    // destroyed in that order before the base cleans up.
    void TearDown() override {
        chooser_.reset();
        controller_.reset();
        preferences_.reset();
        test::PreferencesTest::TearDown();
    }

    // A test can call this again to move to another store: the old page and controller go first,
    // before the assignment frees the preferences they were built on.
    void open(const QString& storePath) {
        chooser_.reset();
        controller_.reset();
        preferences_ = loadFollowed(storePath);
        controller_ = std::make_unique<WorkspaceChooserController>(*preferences_);
        chooser_ = std::make_unique<WorkspaceChooser>(*controller_);
    }

    // Returns the one page of the fixture, not a copy, so measurements taken at one width must be
    // read before the next call.
    WorkspaceChooser& at(int width, int height = 900) {
        showAt(*chooser_, width, height);
        return *chooser_;
    }

    // Null when no child has both the key and the type, so a typed lookup also checks the widget's
    // class.
    template <typename T = QWidget>
    T* find(const char* key) const {
        return chooser_->findChild<T*>(QString::fromLatin1(key));
    }

    // Every text the page shows, in layout order.
    QStringList texts() const {
        // Text views come first and buttons after them, hidden ones included, so callers test with
        // contains and not by position.
        QStringList shown;
        for (const TextView* text : chooser_->findChildren<TextView*>()) shown << text->text();
        for (const TvButton* button : chooser_->findChildren<TvButton*>()) shown << button->text();
        return shown;
    }

    std::unique_ptr<AppPreferences> preferences_;
    std::unique_ptr<WorkspaceChooserController> controller_;
    std::unique_ptr<WorkspaceChooser> chooser_;
};

const char* const allKeys[] = {
    "entry", "workspace-card-human", "workspace-card-main", "workspace-card-secondary", "workspace-card-payment",
    "workspace-glyph-human", "workspace-glyph-main", "workspace-glyph-secondary", "workspace-glyph-payment",
    "workspace-icon-human", "workspace-icon-main", "workspace-icon-secondary", "workspace-icon-payment",
    "workspace-icon-warehouse", "workspace-icon-accounting", "workspace-card-warehouse", "workspace-card-accounting",
    "workspace-new-accounting", "mode-human", "mode-main", "mode-secondary", "mode-payment", "mode-warehouse",
    "mode-accounting", "locale-toggle", "theme-toggle",
};

TEST_F(WorkspaceChooserTest, EveryElementCarriesItsKey) {
    at(1280);
    for (const char* key : allKeys) EXPECT_NE(find(key), nullptr) << key;
    EXPECT_NE(find<QScrollArea>("entry"), nullptr);
    EXPECT_NE(find<ToveraPanel>("workspace-card-main"), nullptr);
    EXPECT_EQ(find<StatusChip>("workspace-new-accounting")->tone(), TvTone::info);
}

TEST_F(WorkspaceChooserTest, TextsInBothLanguages) {
    struct Case {
        const char* locale;
        QStringList expected;
    };
    // A string must equal the whole text of one widget. The last two in each list belong to the
    // toggles, which name the state in force: English and Light, not what a click would bring.
    const Case cases[] = {
        {"en",
         {"Choose your workspace",
          "Each workspace signs in to its own service. Orders and stock always live on Main.",
          "User account", "Human staff workspace",
          "Transfers, setup, reports, inbox, Waste, Recall, Call Center and Count review.", "Sign in",
          "Main terminal", "This computer runs the branch",
          "Sale, receiving, Count, returns and every activity for this branch.", "Open Main",
          "Secondary terminal", "Sells through Main on this network",
          "Pairs with a one-time code shown on Main. No stock of its own.", "Pair", "Payment terminal",
          "Payments · closes approved orders",
          "Pairs with a one-time code shown on Main. Takes payment and closes.", "Warehouse terminal",
          "Runs a warehouse with sales off: starting stock, receiving from suppliers, transfers and the expiration "
          "report.",
          "Accounting", "New", "For people with accounting access",
          "The books of the pharmacy: suppliers, expenses, cash and bank, tax and reports. Online only.",
          "English", "Light"}},
        {"ar",
         {"اختر مساحة العمل", "كل مساحة عمل تسجل الدخول إلى خدمتها. الطلبات والمخزون دائمًا على المحطة الرئيسية.",
          "حساب المستخدم", "مساحة عمل الموظفين",
          "التحويلات، الإعداد، التقارير، صندوق الوارد، الهالك، السحب، مركز الاتصال ومراجعة الجرد.", "تسجيل الدخول",
          "المحطة الرئيسية", "هذا الجهاز يدير الفرع", "البيع والاستلام والجرد والمرتجعات وكل نشاط لهذا الفرع.",
          "فتح المحطة الرئيسية", "المحطة الثانوية", "تبيع عبر المحطة الرئيسية على هذه الشبكة",
          "تُربط برمز لمرة واحدة يظهر على المحطة الرئيسية. لا مخزون خاص بها.", "ربط", "محطة الدفع",
          "الدفع · تغلق الطلبات المعتمدة", "تُربط برمز لمرة واحدة يظهر على المحطة الرئيسية. تحصّل الدفع وتغلق الطلب.",
          "محطة المخزن",
          "يدير مخزنًا والبيع متوقف: المخزون الافتتاحي والاستلام من الموردين والتحويلات وتقرير الصلاحية.",
          "المحاسبة", "جديد", "لمن لديهم صلاحية المحاسبة",
          "دفاتر الصيدلية: الموردون والمصروفات والنقدية والبنك والضرائب والتقارير. عبر الإنترنت فقط.", "العربية",
          "فاتح"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(test::useLocale(*preferences_, c.locale));
        at(1280);
        const QStringList shown = texts();
        for (const QString& text : c.expected) EXPECT_TRUE(shown.contains(text)) << c.locale << ": " << text.toStdString();
        // The human card has a Sign in button too, so the list above cannot prove these two; they
        // are looked up by key.
        EXPECT_EQ(find<TvButton>("mode-warehouse")->text(), ToveraLanguage::tr("Sign in", "تسجيل الدخول"));
        EXPECT_EQ(find<TvButton>("mode-accounting")->text(), ToveraLanguage::tr("Sign in", "تسجيل الدخول"));
    }
}

TEST_F(WorkspaceChooserTest, ButtonsAreHeardByTheirSpokenTexts) {
    for (const char* locale : {"en", "ar"}) {
        ASSERT_TRUE(test::useLocale(*preferences_, locale));
        at(1280);
        // Pair stands on two buttons, so the spoken text must name the terminal as well, while the
        // visible text stays short.
        EXPECT_EQ(find<TvButton>("mode-secondary")->accessibleName(),
                  ToveraLanguage::tr("Pair Secondary terminal", "ربط المحطة الثانوية"));
        EXPECT_EQ(find<TvButton>("mode-payment")->accessibleName(), ToveraLanguage::tr("Pair Payment terminal", "ربط محطة الدفع"));
        EXPECT_EQ(find<TvButton>("mode-warehouse")->accessibleName(),
                  ToveraLanguage::tr("Sign in to Warehouse terminal", "تسجيل الدخول إلى محطة المخزن"));
        EXPECT_EQ(find<TvButton>("mode-accounting")->accessibleName(),
                  ToveraLanguage::tr("Sign in to Accounting", "تسجيل الدخول إلى المحاسبة"));
        EXPECT_EQ(find<TvButton>("mode-secondary")->text(), ToveraLanguage::tr("Pair", "ربط"));
        // Open Main already names its terminal, so it carries no separate spoken text.
        EXPECT_TRUE(find<TvButton>("mode-main")->accessibleName().isEmpty());
    }
}

TEST_F(WorkspaceChooserTest, ButtonsRecordTheirLocationWithNoOtherEffect) {
    at(1280);
    struct Case {
        const char* button;
        const char* location;
        TvButtonKind kind;
    };
    const Case cases[] = {
        {"mode-human", "/human", TvButtonKind::secondary},         {"mode-main", "/main", TvButtonKind::primary},
        {"mode-secondary", "/secondary", TvButtonKind::secondary}, {"mode-payment", "/payment", TvButtonKind::secondary},
        {"mode-warehouse", "/warehouse", TvButtonKind::secondary}, {"mode-accounting", "/accounting", TvButtonKind::secondary},
    };
    int changes = 0;
    QObject::connect(controller_.get(), &WorkspaceChooserController::changed, [&] { ++changes; });
    EXPECT_TRUE(controller_->requestedLocation().isEmpty());
    for (const Case& c : cases) {
        auto* button = find<TvButton>(c.button);
        EXPECT_TRUE(button->isEnabled()) << c.button;
        EXPECT_EQ(button->buttonStyle().kind, c.kind) << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(controller_->requestedLocation(), QString::fromLatin1(c.location)) << c.button;
    }
    // Six clicks on six different locations give one signal each; a second signal from a single
    // click would make seven.
    EXPECT_EQ(changes, 6);
    EXPECT_FALSE(ToveraLanguage::isArabic());
}

TEST_F(WorkspaceChooserTest, CardsPerRowFollowTheWindowWidth) {
    struct Case {
        int width;
        int rowsOfCards;
    };
    // Widths on both sides of two breakpoints: four cards across from 1100, two across from 600 to
    // 1099 and one below 600, which makes 1, 2 and 4 rows.
    for (const Case c : {Case{1400, 1}, Case{1100, 1}, Case{1099, 2}, Case{600, 2}, Case{599, 4}, Case{360, 4}}) {
        at(c.width);
        QList<int> tops;
        int firstWidth = 0;
        for (const char* id : {"workspace-card-human", "workspace-card-main", "workspace-card-secondary", "workspace-card-payment"}) {
            QWidget* card = find(id);
            // Cards of one row share a top edge, so the number of distinct tops is the number of
            // rows: at 600 the four cards give two.
            if (!tops.contains(card->y())) tops << card->y();
            if (firstWidth == 0) firstWidth = card->width();
            // One pixel of difference is allowed, since a row's width need not divide evenly among
            // its cards.
            EXPECT_NEAR(card->width(), firstWidth, 1) << c.width << " " << id;
        }
        EXPECT_EQ(tops.size(), c.rowsOfCards) << c.width;
    }
}

TEST_F(WorkspaceChooserTest, CardsOfARowAreEquallyTallWithTheirButtonsAtTheBottom) {
    at(1280);
    QWidget* human = find("workspace-card-human");
    QWidget* main = find("workspace-card-main");
    EXPECT_EQ(human->height(), main->height());
    // The buttons sit in different cards, so their own y values have different origins; both are
    // mapped to the page before they are compared.
    EXPECT_EQ(find("mode-human")->mapTo(chooser_.get(), QPoint()).y(), find("mode-main")->mapTo(chooser_.get(), QPoint()).y());
    // 48 is what the card keeps free at its two sides together, so a card 300 wide has a button of
    // about 252.
    EXPECT_NEAR(find("mode-human")->width(), human->width() - 48, 1) << "the button spans the card";
}

TEST_F(WorkspaceChooserTest, ContentStaysWithinItsMaximumWidthCentred) {
    auto& chooser = at(1800);
    QWidget* human = find("workspace-card-human");
    QWidget* payment = find("workspace-card-payment");
    const int left = human->mapTo(&chooser, QPoint()).x();
    const int right = payment->mapTo(&chooser, QPoint(payment->width(), 0)).x();
    EXPECT_LE(right - left, 1336);
    // Compares the space on the left with the space on the right: content 1336 wide in a page of
    // 1800 would leave 232 on both sides. They may differ by up to 16.
    EXPECT_NEAR(left, chooser.width() - right, 16);
}

TEST_F(WorkspaceChooserTest, RowsStandSideBySideFrom900) {
    for (int width : {900, 899}) {
        at(width);
        QWidget* warehouse = find("workspace-card-warehouse");
        QWidget* accounting = find("workspace-card-accounting");
        if (width >= 900) {
            EXPECT_EQ(warehouse->y(), accounting->y());
            EXPECT_EQ(warehouse->height(), accounting->height());
            EXPECT_NEAR(warehouse->width(), accounting->width(), 1);
        } else {
            // The bottom of a QRect is its last row of pixels, so a strictly smaller value means
            // the cards do not overlap.
            EXPECT_LT(warehouse->geometry().bottom(), accounting->y());
        }
    }
}

TEST_F(WorkspaceChooserTest, TogglesFloatAtTheTopEndOrSitInAStripOnAPhone) {
    for (const char* locale : {"en", "ar"}) {
        ASSERT_TRUE(test::useLocale(*preferences_, locale));
        auto& wide = at(1000);
        // Looked up once and used again at the later widths, so the toggles must be moved and not
        // rebuilt when the page is resized.
        auto* toggles = chooser_->findChild<ThemeLocaleButtons*>();
        auto* scroll = find<QScrollArea>("entry");
        const QRect box(toggles->mapTo(&wide, QPoint()), toggles->size());
        EXPECT_EQ(toggles->parentWidget(), &wide) << locale;
        EXPECT_EQ(box.top(), 16);
        if (ToveraLanguage::isArabic()) {
            EXPECT_EQ(box.left(), 16);
        } else {
            // The right of a QRect is its last pixel, one less than left plus width, hence the
            // extra 1: a box 100 wide at 884 on a page of 1000 has its right at 983, which leaves
            // 16.
            EXPECT_EQ(wide.width() - box.right() - 1, 16);
        }
        // At this width the scroll area begins at the very top, beneath the floating toggles; on a
        // phone they take a strip of their own and it begins below them.
        EXPECT_EQ(scroll->y(), 0);
        EXPECT_FALSE(toggles->compact());

        auto& phone = at(599);
        EXPECT_LE(toggles->mapTo(&phone, QPoint(0, toggles->height())).y(), scroll->y()) << locale;
        EXPECT_GT(scroll->y(), 0);
        EXPECT_FALSE(toggles->compact());
        // The compact form has its own breakpoint, 420, well below the one for the strip.
        at(420);
        EXPECT_FALSE(toggles->compact());
        at(419);
        EXPECT_TRUE(toggles->compact());
    }
}

TEST_F(WorkspaceChooserTest, ThemeAndLanguageSwitchTheWholePageLiveAndPersist) {
    at(1280);
    QTest::mouseClick(find<TvButton>("locale-toggle"), Qt::LeftButton);
    // Lets posted events, such as layout requests after the switch, run before directions and
    // positions are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ToveraLanguage::isArabic());
    EXPECT_EQ(chooser_->layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(texts().contains(QStringLiteral("اختر مساحة العمل")));
    EXPECT_GT(find("workspace-card-human")->x(), find("workspace-card-main")->x()) << "cards run right to left";

    QTest::mouseClick(find<TvButton>("theme-toggle"), Qt::LeftButton);
    EXPECT_TRUE(ToveraDesign::dark());
    EXPECT_EQ(find<TvButton>("theme-toggle")->text(), QStringLiteral("داكن"));

    // A second store reads the file afresh, so the values must have been written and not just held
    // in memory.
    const PreferencesStore stored(file());
    EXPECT_EQ(stored.text(QStringLiteral("locale")), QStringLiteral("ar"));
    EXPECT_EQ(stored.boolean(QStringLiteral("dark")), true);
    EXPECT_TRUE(controller_->requestedLocation().isEmpty());
}

TEST_F(WorkspaceChooserTest, AnUnconfirmedWriteChangesNothing) {
    // Writes are blocked before the page is reopened on that file, so both clicks meet a store
    // that cannot save.
    ASSERT_TRUE(blockWrites());
    open(unwritableFile());
    at(1280);
    QTest::mouseClick(find<TvButton>("locale-toggle"), Qt::LeftButton);
    QTest::mouseClick(find<TvButton>("theme-toggle"), Qt::LeftButton);
    // A choice counts only once it is saved, so the language, the theme, the request language and
    // the labels must all keep their old values together.
    EXPECT_FALSE(ToveraLanguage::isArabic());
    EXPECT_FALSE(ToveraDesign::dark());
    EXPECT_EQ(RequestLanguage::code(), "en");
    EXPECT_TRUE(texts().contains(QStringLiteral("Choose your workspace")));
    EXPECT_EQ(find<TvButton>("theme-toggle")->text(), QStringLiteral("Light"));
}

TEST_F(WorkspaceChooserTest, ScreenImages) {
    // Two languages, two themes and two widths make eight passes. The narrow one is 2000 tall
    // because its cards stand one below another.
    for (bool arabic : {false, true}) {
        for (bool dark : {false, true}) {
            ASSERT_TRUE(test::useLook(*preferences_, arabic, dark));
            for (const auto& [width, name] : {std::pair{400, "narrow"}, std::pair{1440, "wide"}}) {
                at(width, width < 600 ? 2000 : 1000);
                EXPECT_NE(find<ToveraPanel>("workspace-card-main"), nullptr);
                EXPECT_TRUE(texts().contains(arabic ? QStringLiteral("اختر مساحة العمل") : QStringLiteral("Choose your workspace")));
                test::expectButtonLabelsFit(*chooser_);
                test::expectTextsWhole(*chooser_);
                ASSERT_TRUE(test::saveScreenImage(chooser_.get(), QStringLiteral("workspace-chooser"), QString::fromLatin1(name)));
            }
        }
    }
}

}  // namespace
}  // namespace tovera
