/*
 * Tests the wording and ranking of interaction warnings first, then the banner that shows them.
 * The word tests compare whole lines, including the marks around inserted text. The banner tests
 * find widgets by keys that carry the position after ranking, so an index need not match the order
 * the warnings were passed in. Clicks and new warnings can rebuild the banner, so the helpers
 * settle before they look and the tests fetch widgets again after a change.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "features/counter/interaction_banner.h"
#include "features/counter/interaction_words.h"
#include "interaction_samples.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"

namespace tovera {
namespace {

// U+2068 opens an isolate that takes its direction from its own first strong letter, and U+2069
// closes it. The expected lines need both around each inserted name or text, which may be in
// another script than the sentence.
const QString fsi = QString(QChar(0x2068));
const QString pdi = QString(QChar(0x2069));
QString iso(const QString& text) { return fsi + text + pdi; }

// Reduces a list to its English effects, which the tests use as labels, so an order can be
// compared in one step.
std::vector<std::string> effects(const std::vector<InteractionWarning>& list) {
    std::vector<std::string> seen;
    for (const auto& each : list) seen.push_back(each.effectEn());
    return seen;
}

// AVOID comes first, then CAUTION, then WATCH. SERIOUS is outside these three and goes last in
// spite of its name. The two WATCH entries keep the order they were given in.
TEST(InteractionWords, RankingKeepsTheOrderWithinARank) {
    const auto ranked = rankedWarnings(std::vector<InteractionWarning>{
        warning(finding("WATCH", "PK", "watch")), warning(finding("AVOID", "PK", "avoid")),
        warning(finding("SERIOUS", "PK", "outside")), warning(finding("CAUTION", "SAME_INGREDIENT", "same")),
        warning(finding("WATCH", "PK", "watch2"))});
    EXPECT_EQ(effects(ranked), (std::vector<std::string>{"avoid", "same", "watch", "watch2", "outside"}));
}

// The first same-ingredient detail becomes the headline with its own severity, here WATCH in place
// of CAUTION. The old headline goes to the front of the details, and the rest keep their order,
// including the second same-ingredient detail.
TEST(InteractionWords, DuplicateFirstPromotesTheFirstSameIngredientDetail) {
    const InteractionWarning caution = warning(finding("CAUTION", "PD", "headline"),
                                               {finding("WATCH", "PK", "first"), finding("WATCH", "SAME_INGREDIENT", "second"),
                                                finding("AVOID", "PK", "third"), finding("WATCH", "SAME_INGREDIENT", "fourth")});
    const InteractionWarning promoted = duplicateFirst(caution);
    EXPECT_EQ(promoted.effectEn(), "second");
    EXPECT_EQ(promoted.kind(), "SAME_INGREDIENT");
    EXPECT_EQ(promoted.severity(), "WATCH");
    std::vector<std::string> rest;
    for (const auto& detail : promoted.details()) rest.push_back(detail.effectEn());
    EXPECT_EQ(rest, (std::vector<std::string>{"headline", "first", "third", "fourth"}));
    // The product pair has to survive the swap, because the banner remembers opened findings by
    // pair.
    EXPECT_EQ(promoted.products(), caution.products());
    EXPECT_EQ(interactionLine(promoted, false), iso("second")) << "a same-ingredient headline names itself";
    // Ranking applies the same promotion: the AVOID warning takes index 0, and the one at index 1
    // already shows its promoted headline.
    EXPECT_EQ(rankedWarnings(std::vector<InteractionWarning>{warning(finding("AVOID", "PK", "z")), caution})[1].effectEn(), "second");

    // Left as they are: an AVOID warning, a severity outside the ranks, a headline that is already
    // same-ingredient, and a warning with no such detail.
    for (const InteractionWarning& kept :
         {warning(finding("AVOID", "PD", "avoid"), {finding("WATCH", "SAME_INGREDIENT", "x")}),
          warning(finding("OTHER", "PD", "other"), {finding("WATCH", "SAME_INGREDIENT", "x")}),
          warning(finding("CAUTION", "SAME_INGREDIENT", "self"), {finding("WATCH", "SAME_INGREDIENT", "x")}),
          warning(finding("CAUTION", "PD", "plain"), {finding("WATCH", "PK", "x")})})
        EXPECT_EQ(duplicateFirst(kept).effectEn(), kept.effectEn());
}

TEST(InteractionWords, HeadlinesInBothLanguages) {
    const WarningName ibuprofen("Ibuprofen", std::string("إيبوبروفين"));
    const WarningName acetaminophen("acetaminophen", std::nullopt);
    EXPECT_EQ(interactionLine(warning(finding("AVOID", "PD", "Bleeding")), false),
              "Avoid together: " + iso("Aspirin") + " and " + iso("Warfarin") + ": " + iso("Bleeding"));
    // The second product has no Arabic name, so its Latin name stands in the Arabic sentence.
    EXPECT_EQ(interactionLine(warning(finding("AVOID", "PD", "Bleeding", std::string("نزيف"))), true),
              QStringLiteral("تجنّب الجمع بينهما: ") + iso(QStringLiteral("أسبرين")) + QStringLiteral(" و") + iso("Warfarin") +
                  ": " + iso(QStringLiteral("نزيف")));
    // With shared ingredients given, they lead the line and the products follow in brackets. The
    // ingredient passes through the Egyptian naming too, so acetaminophen reads paracetamol.
    EXPECT_EQ(interactionLine(warning(finding("WATCH", "PD", "Upset"), {}, "pa", "pb", {ibuprofen, acetaminophen}), false),
              "Watch for: " + iso("Ibuprofen") + ", " + iso("paracetamol") + " (" + iso("Aspirin") + ", " + iso("Warfarin") +
                  "): " + iso("Upset"));
    // Ingredients given by side are put next to their own product, and a side without any shows
    // just the product. OTHER adds no opening words.
    EXPECT_EQ(interactionLine(warning(finding("OTHER", "PD", "Upset"), {}, "pa", "pb", {}, WarningSides{{ibuprofen}, {}}), false),
              iso("Ibuprofen") + " (" + iso("Aspirin") + ") and " + iso("Warfarin") + ": " + iso("Upset"));
    // A same-class headline is shown alone, without severity words or product names.
    EXPECT_EQ(interactionLine(warning(finding("AVOID", "SAME_CLASS", "Two NSAIDs")), false), iso("Two NSAIDs"));
    // Within a warning the products are already known, so a finding's line has only the severity
    // words and the effect.
    EXPECT_EQ(findingLine(finding("CAUTION", "PK", "Levels rise"), false), "Use with caution: " + iso("Levels rise"));
    // With no Arabic effect, the English one follows the Arabic opening words.
    EXPECT_EQ(findingLine(finding("CAUTION", "PK", "Levels rise"), true), QStringLiteral("استخدم بحذر: ") + iso("Levels rise"));
    EXPECT_EQ(findingLine(finding("CAUTION", "SAME_INGREDIENT", "Same"), false), iso("Same"));
}

TEST(InteractionWords, AdviceAndCounts) {
    EXPECT_EQ(adviceLine(finding("AVOID", "PD", "e", std::nullopt, std::string("Space the doses")), false),
              "Advice: " + iso("Space the doses"));
    // Arabic advice that is missing falls back to the English text.
    EXPECT_EQ(adviceLine(finding("AVOID", "PD", "e", std::nullopt, std::string("Space the doses")), true),
              QStringLiteral("نصيحة: ") + iso("Space the doses"));
    // Blank Arabic advice is not the same as missing: it gives no line at all, even though English
    // advice is there.
    EXPECT_EQ(adviceLine(finding("AVOID", "PD", "e", std::nullopt, std::string("Space"), std::string("  ")), true), std::nullopt);
    EXPECT_EQ(adviceLine(finding("AVOID", "PD", "e", std::nullopt, std::string(" ")), false), std::nullopt);
    EXPECT_EQ(moreFindings(1, false), "1 more finding");
    EXPECT_EQ(moreFindings(12, false), "12 more findings");
    // Arabic words one and two without a digit, then uses a plural for 5 and a singular for 12, so
    // each of these needs its own row.
    EXPECT_EQ(moreFindings(1, true), QStringLiteral("نتيجة أخرى"));
    EXPECT_EQ(moreFindings(2, true), QStringLiteral("نتيجتان أخريان"));
    EXPECT_EQ(moreFindings(5, true), QStringLiteral("5 نتائج أخرى"));
    EXPECT_EQ(moreFindings(12, true), QStringLiteral("12 نتيجة أخرى"));
}

class InteractionBannerTest : public test::LookTest {
protected:
    // Gives an empty text when the view is missing or hidden, so comparing with the expected words
    // checks presence and visibility as well.
    static QString textOf(QWidget& root, const QString& key) {
        settled();
        auto* view = root.findChild<TextView*>(key);
        return view && view->isVisibleTo(&root) ? view->text() : QString();
    }
    // The rebuild runs after the click, and new widgets show after that.
    static void settled() {
        test::settle();
        test::settle();
    }
    // Visibility is judged relative to root, so a widget hidden by a parent below root counts as
    // absent.
    static bool has(QWidget& root, const QString& key) {
        settled();
        auto* widget = root.findChild<QWidget*>(key);
        return widget && widget->isVisibleTo(&root);
    }
};

TEST_F(InteractionBannerTest, EmptyBannersTakeNoSpaceOrShowTheNeedDataNote) {
    // The static check and the built widget have to agree: with no warnings, only the need for
    // data gives the banner something to show.
    EXPECT_FALSE(InteractionBanner::shows({}, false));
    EXPECT_TRUE(InteractionBanner::shows({}, true));
    // With neither warnings nor a note, the banner hides itself, so it takes no room in a layout.
    InteractionBanner none({}, false, false);
    EXPECT_TRUE(none.isHidden());
    InteractionBanner needs({}, true, false);
    test::showAt(needs, 800, 200);
    EXPECT_EQ(textOf(needs, "interaction-need-data"), "Interaction warnings start after Main downloads the medical data.");
    EXPECT_FALSE(has(needs, "interaction-warning-0"));
}

// The WATCH warning is passed first but ranks second, so index 0 below is the AVOID one, whose
// pair is the default pa and pb. The steps follow on from each other: collapse, expand, open the
// findings, then replace the warnings.
TEST_F(InteractionBannerTest, CollapsesToTheFirstHeadlineAndOpensFindingsByPair) {
    QWidget window;
    auto* banner = new InteractionBanner({warning(finding("WATCH", "PK", "second"), {}, "p3", "p4"),
                                          warning(finding("AVOID", "PD", "first", std::nullopt, std::string("Avoid it")),
                                                  {finding("WATCH", "PK", "d1", std::nullopt, std::string("Check")),
                                                   finding("AVOID", "PK", "d2")})},
                                         false, true, &window);
    test::showAt(window, 500, 900);
    // No layout manages the banner inside this window, so its size is set by hand.
    banner->resize(500, 900);
    EXPECT_TRUE(has(*banner, "interaction-advice-0"));
    EXPECT_TRUE(has(*banner, "interaction-warning-1"));
    auto* toggle = banner->findChild<TvButton*>("interaction-banner-toggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), "Hide");
    QTest::mouseClick(toggle, Qt::LeftButton);
    settled();
    // Looked up again, as the button clicked before may have been replaced in the rebuild.
    EXPECT_EQ(banner->findChild<TvButton*>("interaction-banner-toggle")->text(), "Show all");
    EXPECT_TRUE(has(*banner, "interaction-line-0"));
    EXPECT_FALSE(has(*banner, "interaction-warning-1"));
    EXPECT_FALSE(has(*banner, "interaction-advice-0"));
    EXPECT_FALSE(has(*banner, "interaction-more-0"));
    // The button for more findings is not visible while collapsed, so the banner is expanded
    // before that button is clicked.
    QTest::mouseClick(banner->findChild<TvButton*>("interaction-banner-toggle"), Qt::LeftButton);
    settled();

    QTest::mouseClick(banner->findChild<QWidget*>("interaction-more-0"), Qt::LeftButton);
    settled();
    // What is open is kept by product pair and not by position, which is what the replacements
    // further down depend on.
    EXPECT_TRUE(banner->openPairs().contains({"pa", "pb"}));
    // The details are ranked: the AVOID detail comes first.
    EXPECT_EQ(textOf(*banner, "interaction-detail-0-0"), "Avoid together: " + iso("d2"));
    EXPECT_EQ(textOf(*banner, "interaction-detail-0-1"), "Watch for: " + iso("d1"));
    // The advice moves with its detail: d1 was passed first but ranks second, so its advice has
    // index 1.
    EXPECT_EQ(textOf(*banner, "interaction-detail-advice-0-1"), "Advice: " + iso("Check"));

    // A pair that goes away is forgotten; one that stays keeps open when it moves.
    const InteractionWarning open = warning(finding("AVOID", "PD", "first"), {finding("WATCH", "PK", "d1")});
    // Both warnings are AVOID, so they keep the order given: the new pair takes index 0 and the
    // open pair moves to 1. The new one has a detail too, which must stay closed.
    banner->setWarnings({warning(finding("AVOID", "PD", "new"), {finding("WATCH", "PK", "x")}, "p5", "p6"), open}, false);
    EXPECT_TRUE(has(*banner, "interaction-detail-1-0"));
    EXPECT_FALSE(has(*banner, "interaction-detail-0-0"));
    // Leaves out the open pair, which must clear it from the remembered set.
    banner->setWarnings({warning(finding("AVOID", "PD", "new"), {}, "p5", "p6")}, false);
    EXPECT_TRUE(banner->openPairs().empty());
    // The same pair comes back closed, so its earlier opening was really dropped and not merely
    // hidden.
    banner->setWarnings({open}, false);
    EXPECT_FALSE(has(*banner, "interaction-detail-0-0"));
}

// A single warning gets no toggle and a title without a number; with three, the title carries the
// count.
TEST_F(InteractionBannerTest, TitleCountsSeveralWarnings) {
    InteractionBanner one({warning(finding("AVOID", "PD", "a"))}, false, false);
    test::showAt(one, 800, 300);
    EXPECT_EQ(one.findChild<TvButton*>("interaction-banner-toggle"), nullptr);
    InteractionBanner three({warning(finding("AVOID", "PD", "a")), warning(finding("AVOID", "PD", "b"), {}, "x", "y"),
                             warning(finding("AVOID", "PD", "c"), {}, "z", "w")},
                            false, false);
    test::showAt(three, 800, 600);
    QStringList titles;
    // The title is looked for among all texts rather than by a key.
    for (auto* view : three.findChildren<TextView*>()) titles << view->text();
    EXPECT_TRUE(titles.contains("Interaction warnings · 3"));
    titles.clear();
    for (auto* view : one.findChildren<TextView*>()) titles << view->text();
    EXPECT_TRUE(titles.contains("Interaction warnings"));
}

// The same warnings again keep every widget; one warning more rewords the title.
TEST_F(InteractionBannerTest, TheSameWarningsAgainKeepEveryWidget) {
    // The second call passes equal content with the same detail, so nothing differs for the banner
    // to redraw.
    std::vector<InteractionWarning> warnings{warning(finding("AVOID", "PD", "a"), {finding("WATCH", "PK", "d")}),
                                             warning(finding("WATCH", "PD", "b"), {}, "x", "y")};
    InteractionBanner banner(warnings, false, true);
    test::showAt(banner, 800, 600);
    // Holds the widget pointers themselves. The later comparison passes only if the same objects
    // are there in the same order, so a rebuild with identical text would normally show up.
    const QList<QWidget*> shown = banner.findChildren<QWidget*>();
    banner.setWarnings(warnings, false);
    settled();
    EXPECT_EQ(banner.findChildren<QWidget*>(), shown);

    // CAUTION ranks between the other two, so the new warning takes index 1 and the WATCH one
    // moves to 2.
    warnings.push_back(warning(finding("CAUTION", "PD", "c"), {}, "z", "w"));
    banner.setWarnings(warnings, false);
    settled();
    QStringList texts;
    for (auto* view : banner.findChildren<TextView*>()) texts << view->text();
    EXPECT_TRUE(texts.contains("Interaction warnings · 3"));
    EXPECT_TRUE(has(banner, "interaction-warning-2"));
}

}  // namespace
}  // namespace tovera
