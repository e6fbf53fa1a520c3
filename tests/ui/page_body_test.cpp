/*
 * Checks the page frame, the sign-in page split in two, the missing-address banner and the footer
 * at the widths where their layout changes. A test usually fills in a setup, builds the page from
 * it, shows it at a given size, lets it settle, and then finds parts by object name to measure
 * them. Much of it concerns who holds a widget when a page is rebuilt or replaced, since a Qt
 * parent deletes its children. Looks are switched before a page is made, except where the switch
 * itself is under test.
 */
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

#include "support/pending_layouts.h"
#include "support/screen_images.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/preferences_fixture.h"
#include "ui/service_address_notice.h"
#include "ui/split_auth_page.h"
#include "ui/sticky_footer.h"
#include "ui/theme_locale_buttons.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using test::settle;
using test::showAt;

// Gives a setup with a Save button made at once and a field made only when the page asks for its
// content. The caller's pointer is therefore filled in no earlier than that, and again with a new
// field at each further build. It has to stay valid as long as the page can build; with null the
// field can still be found by its object name.
PageBodySetup pageWithActions(QLineEdit** field = nullptr) {
    // In the language in force, so the Arabic images show the Arabic page.
    auto* save = new TvButton(tvButton(TvButtonKind::primary), ToveraLanguage::tr("Save", "حفظ"));
    save->setObjectName(QStringLiteral("save"));
    return {.title = ToveraLanguage::tr("Receive supplier goods", "استلام المورد"),
            .subtitle = ToveraLanguage::tr("Lines of the delivery", "سطور التوريد"),
            .titleKey = QStringLiteral("page-title-text"),
            .actions = save,
            .content = [field](PageContentSize) -> QWidget* {
                auto* edit = new QLineEdit;
                edit->setObjectName(QStringLiteral("field"));
                if (field != nullptr) *field = edit;
                return edit;
            }};
}

TEST(PageBodyFill, ReservesRoomForTheTitleFiguresAndToolbar) {
    QWidget toolbar;
    QWidget tile;
    QWidget notice;
    struct Case {
        const char* name;
        bool kpis;
        bool toolbar;
        bool notice;
        bool fillWithNotices;
        bool wide;
        std::optional<int> available;
        int fill;
    };
    // The expected heights fit a fixed reserve: a bare page keeps back 112 of 900 and leaves 788,
    // and figures with a toolbar keep back 188 more and leave 600. With only 100 available the 300
    // needed would give a negative height, and the answer is 0. A narrow page, an unbounded
    // height, or a notice without fillWithNotices also gives 0, which stands for no filling.
    const Case cases[] = {
        {"figures and toolbar", true, true, false, false, true, 900, 600},
        {"bare page", false, false, false, false, true, 900, 788},
        {"a notice shows", false, false, true, false, true, 900, 0},
        {"a notice, filling anyway", false, false, true, true, true, 900, 788},
        {"narrow", false, false, false, false, false, 900, 0},
        {"unbounded height", false, false, false, false, true, std::nullopt, 0},
        {"too short", true, true, false, false, true, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageBodySetup setup;
        if (c.kpis) setup.kpis = {&tile};
        if (c.toolbar) setup.toolbar = &toolbar;
        if (c.notice) setup.notices = {&notice};
        setup.fillWithNotices = c.fillWithNotices;
        EXPECT_EQ(PageBody::fillHeightFor(setup, c.wide, c.available), c.fill);
    }
}

class PageBodyTest : public test::PreferencesTest {};

TEST_F(PageBodyTest, ActionsStickOnlyWhenTheWidthInsideTheSidesReachesTheWideWidth) {
    for (const auto& [width, sticky] : {std::pair{1280, true}, std::pair{950, false}}) {
        SCOPED_TRACE(width);
        PageBody body(pageWithActions());
        showAt(body, width, 700);
        settle();
        QWidget* bar = body.findChild<QWidget*>(QStringLiteral("page-sticky-actions"));
        ASSERT_NE(bar, nullptr);
        // The bar exists at both widths and is only hidden at the smaller one, so finding it
        // proves nothing by itself. isVisibleTo asks about hiding between the bar and the body,
        // whatever the state of the window.
        EXPECT_EQ(bar->isVisibleTo(&body), sticky);
        auto* save = body.findChild<TvButton*>(QStringLiteral("save"));
        ASSERT_NE(save, nullptr);
        // There is one Save button, so it has to move into the bar on a wide page and stand
        // outside it on a narrow one.
        EXPECT_EQ(bar->isAncestorOf(save), sticky);
        EXPECT_NE(body.findChild<QWidget*>(QStringLiteral("page-busy-bar")), nullptr);
        EXPECT_NE(body.findChild<QWidget*>(QStringLiteral("page-body-scroll")), nullptr);
    }
}

TEST_F(PageBodyTest, ContentHandedBackAcrossTheWideWidthStaysShown) {
    PageBodySetup setup = pageWithActions();
    // Unlike the field of pageWithActions, this is one widget returned at every build. The lambda
    // holds its own QPointer, so it would hand back null instead of a dangling pointer if the
    // widget were deleted.
    QPointer<QWidget> built = new QLineEdit;
    setup.content = [built](PageContentSize) -> QWidget* { return built; };
    PageBody body(std::move(setup));
    // The wide width is crossed down and then up again on the same body, so the content has to
    // survive being taken out of each arrangement and put into the other.
    for (const int width : {1280, 950, 1280}) {
        SCOPED_TRACE(width);
        showAt(body, width, 700);
        settle();
        // Carries out deletions put off by the rebuild. If the content were still a child of a
        // discarded container it would go with it here, and the next check would see null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(built.isNull());
        EXPECT_TRUE(built->isVisibleTo(&body));
    }
}

// A screen that builds its page again hands the field it keeps to each build. A body replaced before it was
// shown, still waiting for its deletion, never builds: a grab of the window would give it the resize it never had,
// and its build would take the field out of the page shown.
TEST_F(PageBodyTest, ABodyReplacedBeforeItShowedLeavesTheKeptFieldInThePageShown) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    showAt(window, 1280, 700);
    // Declared after the window, so it is destroyed first and leaves its parent. The other way
    // round, the window would delete a child that lives on the stack.
    QLineEdit kept;
    kept.setObjectName(QStringLiteral("kept"));
    const auto holdingKept = [&kept] {
        PageBodySetup setup = pageWithActions();
        setup.content = [&kept](PageContentSize) -> QWidget* {
            // Adding the kept field to this layout takes it away from its former parent, so the
            // page that built last is the one that holds it.
            auto* content = new QWidget;
            (new QVBoxLayout(content))->addWidget(&kept);
            return content;
        };
        return new PageBody(std::move(setup));
    };
    QWidget* held = nullptr;
    replacePage(column, held, holdingKept());
    // Laid out, not yet shown.
    column->activate();
    // Has to be taken before the next call, which puts the new page into held.
    QPointer<QWidget> replaced = held;
    replacePage(column, held, holdingKept());
    // Lets the new page lay itself out and build. Deferred deletions are not delivered by this
    // call, so the replaced body is still there for the grab.
    QCoreApplication::processEvents();
    ASSERT_FALSE(replaced.isNull()) << "its deletion waits for the loop";
    ASSERT_TRUE(held->isAncestorOf(&kept));
    ASSERT_FALSE(window.grab().isNull());
    // The same check as before the grab, now repeated after it: the grab reaches the replaced body
    // too if that is still among the window's children, and must not make it build.
    EXPECT_TRUE(held->isAncestorOf(&kept));
    EXPECT_TRUE(kept.isVisibleTo(&window));
}

// A page that keeps a place for its notices shows its content where a page without notices does while the place
// is hidden, and 16 px under the notice while it shows.
TEST_F(PageBodyTest, AHiddenNoticeLeavesNoGapAndAShownOneItsOwn) {
    const auto contentTop = [](PageBody& body) {
        QWidget* field = body.findChild<QWidget*>(QStringLiteral("field"));
        // Gives -1 when the field is missing. The check that the bare page's value is at least 0
        // keeps two missing fields from passing as equal positions.
        return field == nullptr ? -1 : field->mapTo(&body, QPoint()).y();
    };
    PageBody bare(pageWithActions());
    showAt(bare, 950, 700);
    settle();
    auto* notice = new NoticeBanner(TvTone::error, QStringLiteral("The Main could not reach the service"));
    // Hidden explicitly before the page gets it, because Qt shows the children of a shown widget
    // except those hidden on purpose.
    notice->hide();
    PageBodySetup setup = pageWithActions();
    setup.notices = {notice};
    PageBody kept(std::move(setup));
    showAt(kept, 950, 700);
    settle();
    ASSERT_GE(contentTop(bare), 0);
    EXPECT_EQ(contentTop(kept), contentTop(bare));

    notice->show();
    settle();
    // The height is read after the notice was shown and laid out, so the check holds however many
    // lines its text takes.
    EXPECT_EQ(contentTop(kept), contentTop(bare) + notice->height() + 16);
    notice->hide();
    settle();
    EXPECT_EQ(contentTop(kept), contentTop(bare));
}

TEST_F(PageBodyTest, APressOnThePageTakesTheFocusButAFieldKeepsIt) {
    QWidget window;
    auto* outside = new QLineEdit(&window);
    QLineEdit* field = nullptr;
    auto* body = new PageBody(pageWithActions(&field), &window);
    // Starts 40 px down, which leaves the outside field its own place above the page.
    body->setGeometry(0, 40, 1280, 660);
    showAt(window, 1280, 700);
    // A widget has the focus only in the active window, so without this the hasFocus checks below
    // could fail for a reason of their own.
    window.activateWindow();
    settle();
    QWidget* holder = body->findChild<QWidget*>(QStringLiteral("page-focus"));
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(field, nullptr);
    outside->setFocus();
    // Presses 10 px in from the bottom right corner, away from the field, so the press lands on
    // the page's empty ground. The focus was outside the page and moves to the holder.
    QTest::mouseClick(holder, Qt::LeftButton, {}, QPoint(holder->width() - 10, holder->height() - 10));
    EXPECT_TRUE(holder->hasFocus());
    // The same press as above, but now the focus starts in a field inside the page, and there it
    // must stay.
    field->setFocus();
    QTest::mouseClick(holder, Qt::LeftButton, {}, QPoint(holder->width() - 10, holder->height() - 10));
    EXPECT_TRUE(field->hasFocus()) << "a field of the page keeps the focus";
}

TEST_F(PageBodyTest, EveryWidthInBothLanguagesAndThemes) {
    auto preferences = loadFollowed(file());
    for (bool arabic : {false, true}) {
        for (bool dark : {false, true}) {
            ASSERT_TRUE(test::useLook(*preferences, arabic, dark));
            for (const auto& [width, name] : {std::pair{480, "narrow"}, std::pair{1280, "wide"}}) {
                PageBodySetup setup = pageWithActions();
                // The words of the setup follow the look through tr, while this text is chosen by
                // hand from the loop's own flag. Two languages, two themes and two widths make
                // eight images.
                setup.notices = {new NoticeBanner(TvTone::info, arabic ? QStringLiteral("يوم العمل مفتوح")
                                                                      : QStringLiteral("The business day is open"))};
                PageBody body(std::move(setup));
                showAt(body, width, 600);
                settle();
                test::expectTextsWhole(body);
                test::expectButtonLabelsFit(body);
                EXPECT_TRUE(test::saveScreenImage(&body, QStringLiteral("page-body"), QString::fromLatin1(name)));
            }
        }
    }
}

TEST_F(PageBodyTest, TheMissingServiceAddressIsWordedInBothLanguages) {
    auto preferences = loadFollowed(file());
    for (bool arabic : {false, true}) {
        ASSERT_TRUE(test::useLook(*preferences, arabic, false));
        // Made anew in each round, after the look was set, so that its words are those of the
        // language under test.
        std::unique_ptr<NoticeBanner> banner(serviceAddressMissingBanner());
        EXPECT_EQ(banner->objectName(), QStringLiteral("service-address-missing"));
        EXPECT_EQ(banner->detail()->text(), arabic ? QStringLiteral("عنوان الخدمة غير مضبوط.")
                                                   : QStringLiteral("Service address is not configured."));
        EXPECT_EQ(banner->reason()->text(),
                  arabic ? QStringLiteral("هذه النسخة لا تحتوي على عنوان الخادم. اطلب نسخة مُعدّة لصيدليتك.")
                         : QStringLiteral("This build has no server address. Ask for a build made for your pharmacy."));
        showAt(*banner, 420, 120);
        test::expectTextsWhole(*banner);
        EXPECT_TRUE(test::saveScreenImage(banner.get(), QStringLiteral("service-address-missing")));
    }
}

TEST_F(PageBodyTest, TheFooterNamesTheProductInEachLanguagesOwnLetters) {
    auto preferences = loadFollowed(file());
    for (bool arabic : {false, true}) {
        ASSERT_TRUE(test::useLook(*preferences, arabic, false));
        StickyFooter footer;
        const QString line = footer.findChild<TextView*>()->text();
        EXPECT_TRUE(line.startsWith(arabic ? QStringLiteral("توفيرا · ") : QStringLiteral("Tovera POS · ")))
            << line.toStdString();
        if (arabic) {
            // A letter with a code below 0x80 is a Latin one from A to Z in either case. Digits,
            // spaces and the dot between the parts may stay in the Arabic line.
            for (const QChar letter : line) EXPECT_FALSE(letter.isLetter() && letter.unicode() < 0x80) << line.toStdString();
        }
    }
}

// Sets up one set of preferences for each test and builds sample sign-in pages from it. The tests
// keep their pages in local variables, so the pages are gone before the fixture lets go of the
// preferences they were given.
class SplitAuthPageTest : public test::PreferencesTest {
protected:
    void SetUp() override {
        // Runs first because the line below uses the file of the base fixture.
        test::PreferencesTest::SetUp();
        preferences_ = loadFollowed(file());
    }
    // Builds a page with a new form and a new back button on each call, so pages made here share
    // no widgets. The compact flag lowers the width from which the page splits from 900 to 720.
    std::unique_ptr<SplitAuthPage> page(bool compact) {
        auto* form = new QLineEdit;
        form->setObjectName(QStringLiteral("login-field"));
        auto* back = new TvButton(tvButton(TvButtonKind::ghost), QStringLiteral("Back to workspaces"));
        back->setObjectName(QStringLiteral("back"));
        return std::make_unique<SplitAuthPage>(
            SplitAuthSetup{.title = QStringLiteral("Sign in the Main terminal"),
                          .subtitle = QStringLiteral("This computer becomes its branch's Main."),
                          .points = {QStringLiteral("Sells offline"), QStringLiteral("Syncs with the cloud")},
                          .bulletPoints = true,
                          .form = form,
                          .belowCard = back,
                          .titleKey = QStringLiteral("auth-title"),
                          .compact = compact},
            *preferences_);
    }
    std::unique_ptr<AppPreferences> preferences_;
};

TEST_F(SplitAuthPageTest, TheSplitFollowsTheWidth) {
    EXPECT_EQ(SplitAuthPage::formFor(719, true), SplitAuthPage::Form::narrow);
    EXPECT_EQ(SplitAuthPage::formFor(720, true), SplitAuthPage::Form::compactSplit);
    EXPECT_EQ(SplitAuthPage::formFor(899, false), SplitAuthPage::Form::narrow);
    EXPECT_EQ(SplitAuthPage::formFor(900, false), SplitAuthPage::Form::fullSplit);
    // The values fit a share of 620 / 1536 of the page: 1000 gives 403.6. For 800 that share would
    // be about 323, so the 360 expected there is a lower limit.
    EXPECT_DOUBLE_EQ(SplitAuthPage::introWidth(1536), 620);
    EXPECT_NEAR(SplitAuthPage::introWidth(1000), 403.6, 0.1);
    EXPECT_DOUBLE_EQ(SplitAuthPage::introWidth(800), 360);

    // One pixel on either side of the edge at which the theme and language buttons turn compact.
    // Both widths are below 900, so both pages are narrow.
    for (const auto& [width, compactToggles] : {std::pair{419, true}, std::pair{420, false}}) {
        auto shown = page(false);
        showAt(*shown, width, 800);
        settle();
        auto* toggles = shown->findChild<ThemeLocaleButtons*>();
        ASSERT_NE(toggles, nullptr);
        EXPECT_EQ(toggles->compact(), compactToggles) << width;
        EXPECT_NE(shown->findChild<QWidget*>(QStringLiteral("login-field")), nullptr) << "the form survives";
    }
}

TEST_F(SplitAuthPageTest, ASplitFollowsANewWidthWithinItsForm) {
    // Made at one width and then resized within the same form, as a window is maximised or made smaller.
    struct Case {
        bool compact;
        int made;
        int shown;
        int intro;
        int cardStart;
    };
    // The widths of each pair lie on the same side of the split, 900 or, when compact, 720, so
    // only the resize can correct the sizes and no change of form helps. For 1280, the intro takes
    // 1280 * 620 / 1536 = 516.7, cut to 516, and the card starts 80 px into the form side, at 596.
    for (const Case& split : {Case{false, 1536, 1280, 516, 596}, Case{false, 1280, 1536, 620, 760},
                              Case{true, 800, 1100, 400, 502}}) {
        SCOPED_TRACE(split.shown);
        auto shown = page(split.compact);
        showAt(*shown, split.made, 720);
        settle();
        shown->resize(split.shown, 720);
        settle();
        auto* intro = shown->findChild<QWidget*>(QStringLiteral("auth-intro"));
        ASSERT_NE(intro, nullptr);
        EXPECT_EQ(intro->width(), split.intro);
        auto* card = shown->findChild<QWidget*>(QStringLiteral("auth-card"));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->mapTo(shown.get(), QPoint()).x(), split.cardStart);
        auto* toggles = shown->findChild<ThemeLocaleButtons*>();
        ASSERT_NE(toggles, nullptr);
        // The point at the buttons' full width is the first pixel after them, so at 1280 it has to
        // be 1248.
        EXPECT_EQ(toggles->mapTo(shown.get(), QPoint(toggles->width(), 0)).x(), split.shown - 32) << "32 from the end edge";
    }
}

TEST_F(SplitAuthPageTest, TheButtonsTakeTheirSideFromTheWindowAndKeepItWhileTheCardGrows) {
    // A form nearly as tall as the Main's sign-in: at 800 high the card keeps clear below the buttons at the form
    // side's top end corner; at 640 it cannot, and they stand at the intro's top end corner. The form then grows,
    // as by its "Required" lines: the buttons stay where they are, the card kept clear below them.
    struct Case {
        int height;
        int formHeight;
        bool overIntro;
    };
    for (const bool arabic : {false, true}) {
        ASSERT_TRUE(test::useLook(*preferences_, arabic, false));
        auto shown = page(false);
        // One page goes through all five steps below, so a side chosen wrongly at one size would
        // carry over into the next. The first step starts from the 800 px shown here.
        showAt(*shown, 1280, 800);
        settle();
        // The window resized shorter and back, as a window is, the form growing at each size.
        for (const Case& window : {Case{800, 300, false}, Case{800, 440, false}, Case{640, 300, true},
                                   Case{640, 440, true}, Case{800, 300, false}}) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                             .arg(QLatin1String(arabic ? "ar" : "en"))
                             .arg(window.height)
                             .arg(window.formHeight)
                             .toStdString());
            // The form changes first and the window second. Between steps of the same height the
            // resize does nothing, so the growth from 300 to 440 acts alone. Before the window
            // shrinks to 640 the form is back at 300.
            shown->findChild<QLineEdit*>(QStringLiteral("login-field"))->setFixedHeight(window.formHeight);
            settle();
            shown->resize(1280, window.height);
            settle();
            test::layOutPending();
            auto* intro = shown->findChild<QWidget*>(QStringLiteral("auth-intro"));
            auto* toggles = shown->findChild<ThemeLocaleButtons*>();
            ASSERT_NE(intro, nullptr);
            ASSERT_NE(toggles, nullptr);
            const QRect introSide(intro->mapTo(shown.get(), QPoint()), intro->size());
            // The intro stands on the right in Arabic, so the form side is what lies left of it,
            // from 0. In English it starts one past right(), which is the last pixel inside the
            // intro.
            const QRect formSide = arabic ? QRect(0, 0, introSide.left(), window.height)
                                          : QRect(introSide.right() + 1, 0, 1280 - introSide.width(), window.height);
            const QRect side = window.overIntro ? introSide : formSide;
            const QRect at(toggles->mapTo(shown.get(), QPoint()), toggles->size());
            EXPECT_TRUE(side.contains(at)) << "over the " << (window.overIntro ? "intro" : "form side");
            EXPECT_EQ(at.top(), 16);
            // The end edge is the left one in Arabic and the right one in English. Both sides of
            // each subtraction are pixels inside their rectangle, so no 1 is added: 1279 - 1247 =
            // 32.
            EXPECT_EQ(arabic ? at.left() - side.left() : side.right() - at.right(), 32) << "32 from the end edge";
            test::expectTogglesClear(*shown, {QStringLiteral("auth-card")});
        }
    }
    // The loop ends in Arabic, so the look is put back to English and light.
    ASSERT_TRUE(test::useLook(*preferences_, false, false));
}

TEST_F(SplitAuthPageTest, APageMadeInThePlaceOfAnotherKeepsTheFormItTook) {
    // A screen keeps one form and makes its page again, as on a change of language.
    const QPointer<QLineEdit> form = new QLineEdit;
    const auto page = [&] {
        return std::make_unique<SplitAuthPage>(SplitAuthSetup{.title = QStringLiteral("Sign in"), .form = form}, *preferences_);
    };
    auto leaving = page();
    showAt(*leaving, 1280, 720);
    settle();
    // Made while the first page still exists and given the same form, which therefore moves from
    // the first page into this one.
    auto next = page();
    showAt(*next, 1280, 720);
    settle();
    // The page on its way out still hears the new look and its last resize, then goes.
    ASSERT_TRUE(test::useLook(*preferences_, true, false));
    // 600 is below 900, so the page on its way out has to change from split to narrow and arrange
    // its parts again, without taking back the form that is now in the other page.
    leaving->resize(600, 720);
    settle();
    // Deletes the old page and whatever are still its children. The form outlives this only if it
    // really belongs to the new page.
    leaving.reset();
    ASSERT_FALSE(form.isNull()) << "the form went with the page it left";
    EXPECT_TRUE(next->isAncestorOf(form));
    ASSERT_TRUE(test::useLook(*preferences_, false, false));
}

TEST_F(SplitAuthPageTest, AWrappedNoticeInTheCardKeepsEveryLine) {
    const QString notice = QStringLiteral(
        "Main could not start. Nothing saved on this computer was lost. Try signing in again; if this keeps "
        "happening, contact Tovera support. The card may be narrower than the side it stands in.");
    // One narrow page, one compact split and two full splits. The 60 px added later cross no edge:
    // 420 becomes 480, still below 900, and 800 becomes 860, which was already split because
    // compact splits from 720.
    for (const auto& [width, compact] : {std::pair{420, false}, std::pair{800, true}, std::pair{1280, false},
                                         std::pair{1600, false}}) {
        SCOPED_TRACE(width);
        // The form is a container here, so the height of the wrapped text has to pass through its
        // layout before the card can make room for it.
        auto* form = new QWidget;
        auto* column = new QVBoxLayout(form);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new NoticeBanner(TvTone::error, notice, notice));
        column->addWidget(new QLineEdit);
        SplitAuthPage shown(SplitAuthSetup{.title = QStringLiteral("Sign in"), .form = form, .compact = compact},
                            *preferences_);
        showAt(shown, width, 800);
        settle();
        test::expectTextsWhole(shown);
        // A width within the same form keeps the card at its cap or the room it has.
        shown.resize(width + 60, 800);
        settle();
        test::expectTextsWhole(shown);
    }
}

TEST_F(SplitAuthPageTest, EveryFormInBothLanguagesAndThemes) {
    // Each entry is a width, the compact flag and the image name, one for each form of the page:
    // 420 is below 900, 800 is past the compact 720, and 1536 is past 900.
    const std::tuple<int, bool, const char*> forms[] = {
        {420, false, "narrow"}, {800, true, "compact"}, {1536, false, "wide"}};
    for (bool arabic : {false, true}) {
        for (bool dark : {false, true}) {
            ASSERT_TRUE(test::useLook(*preferences_, arabic, dark));
            for (const auto& [width, compact, name] : forms) {
                SCOPED_TRACE(name);
                auto shown = page(compact);
                showAt(*shown, width, 800);
                settle();
                test::expectButtonLabelsFit(*shown);
                EXPECT_TRUE(test::saveScreenImage(shown.get(), QStringLiteral("split-auth"), QString::fromLatin1(name)));
                // At this width the intro is 620 and the middle lies at 768. In English the intro
                // ends before the middle and the buttons stand past it; in Arabic the intro starts
                // at 1536 - 620 = 916 and the buttons are on the left.
                if (width == 1536) {
                    auto* intro = shown->findChild<QWidget*>(QStringLiteral("auth-intro"));
                    ASSERT_NE(intro, nullptr);
                    EXPECT_EQ(intro->width(), 620);
                    auto* toggles = shown->findChild<ThemeLocaleButtons*>();
                    const int x = toggles->mapTo(shown.get(), QPoint(0, 0)).x();
                    if (arabic) {
                        EXPECT_LT(x, 1536 / 2) << "at the form side's end edge, the left";
                        EXPECT_GT(intro->mapTo(shown.get(), QPoint(0, 0)).x(), 1536 / 2);
                    } else {
                        EXPECT_GT(x, 1536 / 2);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tovera
