/*
 * Drives the medical, alternatives and popover widgets of the counter through loads whose end the
 * test controls. A fixture opens a sheet with a loader that suspends, the test checks the waiting
 * state, then finishes the load with an answer or an exception and reads what the sheet shows by
 * its widget key. Sheets shown over a window run as coroutines instead, and a flag or result set
 * after the wait proves that closing them resumed the caller. Loads is shared by both styles, and
 * it must outlive the sheets that wait on it.
 */
#include <gtest/gtest.h>

#include <QFuture>
#include <QGraphicsOpacityEffect>
#include <QPromise>
#include <QPropertyAnimation>

#include <QCoro/QCoroFuture>

#include "features/counter/alternatives_sheet.h"
#include "features/counter/interaction_banner.h"
#include "features/counter/order_type_fields.h"
#include "features/counter/product_medical_sheet.h"
#include "features/counter/sheet_overlay.h"
#include "payment_fixture.h"
#include "protocol/core/problem_details.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"

namespace tovera {
namespace {

using namespace test;

// One row holds the input (page, anchor, direction, child size) and the three results expected
// from it. The child size is given by hand, so a row must keep it within what the constraints
// allow if it is to describe a popover that fits.
struct LayoutCase {
    const char* name;
    QSizeF page;
    std::optional<QRectF> anchor;
    bool rtl;
    QSizeF child;
    bool below;
    QSizeF constraints;
    QPointF position;
};

TEST(PopoverLayout, PlacesThePopoverBesideItsAnchor) {
    // The expected numbers follow from a 16 px page margin, a 4 px gap to the anchor and a 12 px
    // inset from its start edge. For "room below" the anchor ends at y 140, so the popover starts
    // at 144, may be 800 - 16 - 144 = 640 high, and starts at x 100 + 12 = 112.
    const std::vector<LayoutCase> cases = {
        {"no anchor: centred", {1000, 800}, std::nullopt, false, {560, 300}, true, {560, 768}, {220, 250}},
        {"room below", {1000, 800}, QRectF(100, 100, 200, 40), false, {560, 300}, true, {560, 640}, {112, 144}},
        {"right to left: end edge 12 px inside", {1000, 800}, QRectF(500, 100, 300, 40), true, {560, 300}, true, {560, 640}, {228, 144}},
        {"little below, more above: opens above", {1000, 800}, QRectF(100, 600, 200, 40), false, {560, 300}, false, {560, 580}, {112, 296}},
        {"360 below opens below even with more above", {1000, 1200}, QRectF(100, 780, 200, 40), false, {560, 300}, true, {560, 360}, {112, 824}},
        {"clamped to 16 from the edges", {1000, 800}, QRectF(900, 100, 80, 40), false, {560, 300}, true, {560, 640}, {424, 144}},
        {"narrow window: W - 32 wide", {580, 800}, QRectF(10, 100, 80, 40), false, {548, 300}, true, {548, 640}, {16, 144}},
        {"too small a window keeps 16", {200, 100}, std::nullopt, false, {168, 300}, true, {168, 68}, {16, 16}},
    };
    for (const LayoutCase& row : cases) {
        SCOPED_TRACE(row.name);
        const PopoverLayout layout{row.anchor, row.rtl};
        // Room decides the side, but 360 px below is enough whatever is above. With the anchor at
        // y 600 to 640 on an 800 high page, 140 px remain below and 580 above, so it opens above.
        // On the 1200 high page exactly 360 remain below and 760 above, and it still opens below.
        EXPECT_EQ(layout.opensBelow(row.page), row.below);
        // The height limit belongs to the side that was chosen, so it changes together with
        // opensBelow: 580 in the row that opens above is 600 - 4 - 16. Without an anchor both
        // margins come off the page height, as in 800 - 32 = 768.
        EXPECT_EQ(layout.constraintsFor(row.page), row.constraints);
        // The start edge is mirrored for right to left: the anchor ends at x 800, so the popover
        // ends at 788 and starts at 788 - 560 = 228. Clamping comes last: an anchor at 900 asks
        // for 912, but 1000 - 16 - 560 = 424 is the furthest it may start. In the smallest page
        // centring gives y (100 - 300) / 2 = -100, which the margin raises to 16.
        EXPECT_EQ(layout.positionFor(row.page, row.child), row.position);
    }
    // A changed anchor or a changed direction alone must cause a new layout, while equal values
    // must not.
    EXPECT_TRUE((PopoverLayout{QRectF(1, 1, 1, 1), false}).shouldRelayout({QRectF(1, 1, 2, 1), false}));
    EXPECT_TRUE((PopoverLayout{std::nullopt, true}).shouldRelayout({std::nullopt, false}));
    EXPECT_FALSE((PopoverLayout{QRectF(1, 1, 1, 1), true}).shouldRelayout({QRectF(1, 1, 1, 1), true}));
}

// Loads that finish when the test says, each with the answer the test gives then.
// The waiting loads share the state, so one resumed late still finds it.
template <class T>
class Loads {
public:
    // Loads left waiting end with a failure, so no waiting coroutine outlives the test.
    ~Loads() {
        // The answer is replaced before the gates open, because a resumed load reads it only then;
        // in the other order it could run the last test's answer again.
        state_->answer = []() -> T { throw std::runtime_error("the test is over"); };
        // Gates that finish() already opened are skipped, so only loads still suspended are
        // released here.
        for (const auto& gate : state_->gates)
            if (!gate->future().isFinished()) gate->finish();
        settle();
    }
    // Each call adds its own gate and suspends on it, so calls() counts loads started, not loads
    // finished. The answer is looked up after the gate opens, which lets a test choose it long
    // after the sheet asked.
    std::function<QCoro::Task<T>()> loader() {
        return [state = state_]() -> QCoro::Task<T> {
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            state->gates.push_back(gate);
            QFuture<void> open = gate->future();
            co_await open;
            co_return state->answer();
        };
    }
    // Opens only the newest gate, so a load must have been started before this is called: back()
    // on an empty vector is undefined. An older load that is still waiting stays suspended until
    // the destructor.
    void finish(std::function<T()> answer) {
        state_->answer = std::move(answer);
        state_->gates.back()->finish();
        // Opening the gate only marks the future finished; the waiting coroutine resumes through
        // the event loop, so the checks that follow a finish() depend on these calls.
        settle();
        settle();
    }
    // The count runs over the whole life of the object, across sheets opened one after another, so
    // a test with several sheets compares it with an earlier value.
    std::size_t calls() const { return state_->gates.size(); }

private:
    // One answer serves every gate. It is set just before a gate opens, so two loads that wait
    // together cannot be given different answers in advance.
    struct State {
        std::vector<std::shared_ptr<QPromise<void>>> gates;
        std::function<T()> answer;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

ProductMedical cardOf(Json extra = Json::object()) {
    Json card = {{"productId", "a0000000-0000-4000-8000-00000000000b"}, {"nameEn", "Panadol Extra"}, {"ingredients", Json::array()},
                 {"effects", Json::array()}};
    // Keys in extra replace those of the base card whole: passing "ingredients" swaps out the
    // empty list, while a new key such as "descriptionAr" is simply added.
    card.update(extra);
    return ProductMedical::fromJson(card);
}

// Status 0 is what the tests below use for a request that got no answer. Without a code the body
// stays an empty object, so a sheet can go by the status alone.
ProblemFailure problemOf(int status, const char* code = nullptr) {
    Json body = Json::object();
    if (code) body["code"] = code;
    return ProblemFailure(ProblemDetails::fromJson(status, body));
}

// The sheet is declared after the loads, so it is destroyed first and the loads are still there
// while it goes.
class MedicalSheetTest : public LookTest {
protected:
    // The new sheet replaces the one before it, so a reference from an earlier open() dangles
    // after the next call. Tests finish with one sheet before they open another.
    ProductMedicalSheet& open(bool describe = false) {
        sheet_ = std::make_unique<ProductMedicalSheet>(loads_.loader(), QStringLiteral("Panadol"), describe, false);
        showAt(*sheet_, 560, 700);
        return *sheet_;
    }
    Loads<ProductMedical> loads_;
    std::unique_ptr<ProductMedicalSheet> sheet_;
};

TEST_F(MedicalSheetTest, LoadsOnceShowsTheCardAndItsSections) {
    ProductMedicalSheet& sheet = open();
    EXPECT_TRUE(showing(sheet, "product-medical-loading"));
    // The card mixes clean and untidy data on purpose of the checks below: an Arabic name padded
    // with spaces, an ingredient without a strength and one whose side effects are a single blank.
    loads_.finish([] {
        return cardOf({{"nameAr", "  بنادول  "},
                       {"ingredients", {{{"nameEn", "Paracetamol"}, {"strengthText", "500 mg"}, {"sideEffectsEn", "Rash"}},
                                        {{"nameEn", "Caffeine"}, {"nameAr", "كافيين"}, {"sideEffectsEn", " "}}}},
                       {"effects", {{{"nameEn", "Pain relief"}}, {{"nameEn", "Fever"}}}},
                       {"descriptionAr", "وصف"}});
    });
    EXPECT_FALSE(showing(sheet, "product-medical-loading"));
    EXPECT_EQ(shownText(sheet, "product-medical-other-name"), QStringLiteral("بنادول"));
    QStringList texts;
    for (auto* view : sheet.findChild<QWidget*>("product-medical-section-ingredients")->findChildren<TextView*>()) texts << view->text();
    // The isolate marks U+2068 and U+2069 wrap each ingredient, so names of either direction keep
    // their order around the plus sign. Caffeine has no strength and so gets no trailing space
    // inside its marks.
    EXPECT_EQ(texts.last(), "\u2068Paracetamol 500 mg\u2069 + \u2068Caffeine\u2069");
    texts.clear();
    for (auto* view : sheet.findChild<QWidget*>("product-medical-section-side-effects")->findChildren<TextView*>()) texts << view->text();
    // The whole list is compared, so it also proves that the blank side effects of Caffeine add no
    // line.
    EXPECT_EQ(texts, (QStringList{"Side effects", "\u2068Paracetamol\u2069: \u2068Rash\u2069"}));
    EXPECT_FALSE(showing(sheet, "product-medical-section-description")) << "English shows no Arabic-only description";
    EXPECT_EQ(loads_.calls(), 1u);
}

TEST_F(MedicalSheetTest, ACardWithoutDataSaysSoAndDescribeAlwaysHasADescription) {
    ProductMedicalSheet& plain = open();
    loads_.finish([] { return cardOf(); });
    EXPECT_EQ(shownText(plain, "product-medical-none"), "This product has no medical data yet.");
    // With describe set, the same empty card gives a line about the missing description instead of
    // the general notice.
    ProductMedicalSheet& described = open(true);
    loads_.finish([] { return cardOf(); });
    EXPECT_FALSE(showing(described, "product-medical-none"));
    EXPECT_EQ(shownText(described, "product-medical-no-description"), "No description yet");
    ProductMedicalSheet& arabicOnly = open(true);
    loads_.finish([] { return cardOf({{"descriptionAr", "وصف عربي"}}); });
    // In English an Arabic-only description is shown when the sheet was opened to describe, though
    // the plain sheet in the test above hides it.
    EXPECT_TRUE(showing(arabicOnly, "product-medical-section-description"));
    ProductMedicalSheet& missing = open();
    // A card that was not downloaded can still carry a description, and the notice must not push
    // it out.
    loads_.finish([] { return cardOf({{"reason", "NOT_DOWNLOADED"}, {"descriptionEn", "About it"}}); });
    EXPECT_TRUE(showing(missing, "product-medical-not-downloaded"));
    EXPECT_TRUE(showing(missing, "product-medical-section-description"));
}

// The load is a function that throws, so the exception is raised inside the sheet's own wait, as a
// failing loader would raise it.
struct FailureCase {
    const char* name;
    std::function<ProductMedical()> failing;
    bool describe;
    const char* key;
    bool retry;
};

TEST_F(MedicalSheetTest, EveryFailureHasItsNoticeAndOnlySomeTryAgain) {
    // The two offline rows throw the same problem and differ only in describe, which alone decides
    // between the offline notice and the general one. The last row must offer a retry, because the
    // steps after the loop click the button on the sheet it leaves open.
    const std::vector<FailureCase> cases = {
        {"unknown", []() -> ProductMedical { throw UnknownMedicalProduct(); }, false, "product-medical-unknown", false},
        {"not selling", []() -> ProductMedical { throw MainNotSelling(); }, false, "product-medical-not-selling", true},
        {"offline with describe", []() -> ProductMedical { throw problemOf(0); }, true, "product-medical-offline", true},
        {"offline without describe", []() -> ProductMedical { throw problemOf(0); }, false, "product-medical-failed", true},
        {"anything else", []() -> ProductMedical { throw std::runtime_error("x"); }, false, "product-medical-failed", true},
    };
    for (const FailureCase& row : cases) {
        SCOPED_TRACE(row.name);
        ProductMedicalSheet& sheet = open(row.describe);
        loads_.finish(row.failing);
        EXPECT_TRUE(showing(sheet, row.key));
        EXPECT_EQ(showing(sheet, "product-medical-retry"), row.retry);
    }
    // The count already includes the loads of the sheets in the loop, so the retry is measured as
    // one more than this value.
    const std::size_t before = loads_.calls();
    QTest::mouseClick(keyed<TvButton>(*sheet_, "product-medical-retry"), Qt::LeftButton);
    settle();
    EXPECT_EQ(loads_.calls(), before + 1);
    EXPECT_TRUE(showing(*sheet_, "product-medical-loading"));
    loads_.finish([] { return cardOf(); });
    EXPECT_TRUE(showing(*sheet_, "product-medical-none"));
}

TEST_F(MedicalSheetTest, ShowingAsAPopoverCompletesWhenClosedAndAClosedWindowEndsTheWait) {
    auto window = std::make_unique<QWidget>();
    showAt(*window, 1000, 800);
    bool done = false;
    // The lambda is kept in a variable because the coroutine uses its captures after it resumes;
    // the closure has to live as long as the wait does. Each call reads window anew.
    auto run = [&]() -> QCoro::Task<void> {
        // Named, not temporaries of the co_await expression.
        QCoro::Task<void> showing = showProductMedical(window.get(), QRectF(100, 100, 200, 40), loads_.loader(), QStringLiteral("Panadol"));
        co_await std::move(showing);
        done = true;
    };
    // A QCoro task starts running at once and returns at its first suspension, so the sheet
    // already exists when the next line looks for it.
    QCoro::Task<void> running = run();
    auto* sheet = window->findChild<ProductMedicalSheet*>("product-medical-sheet");
    ASSERT_NE(sheet, nullptr);
    // Same anchor and page as the "room below" row of the layout test, hence x 100 + 12 and y 140
    // + 4.
    EXPECT_EQ(sheet->geometry().topLeft(), QPoint(112, 144));
    EXPECT_EQ(sheet->width(), 560);
    // The page fades in over 150 ms, then paints without the effect.
    auto* overlay = window->findChild<SheetOverlay*>("sheet-overlay");
    auto* fade = qobject_cast<QPropertyAnimation*>(overlay->entrance());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 150);
    EXPECT_EQ(fade->propertyName(), "opacity");
    EXPECT_NE(qobject_cast<QGraphicsOpacityEffect*>(overlay->graphicsEffect()), nullptr);
    // Moving the animation to its end avoids waiting in real time and triggers what happens when
    // it finishes.
    fade->setCurrentTime(150);
    EXPECT_EQ(overlay->graphicsEffect(), nullptr);
    QTest::mouseClick(keyed<TvButton>(*sheet, "product-medical-close"), Qt::LeftButton);
    settle();
    // The load was never finished, so it is the close button that ends the wait, not the arrival
    // of a card.
    EXPECT_TRUE(done);

    done = false;
    QCoro::Task<void> again = run();
    // Destroying the window while the second run still waits must resume it too; otherwise its
    // caller would hang for good.
    window.reset();
    settle();
    EXPECT_TRUE(done) << "a destroyed window ends the waiting coroutine";
}

AlternativeProduct productOf(const char* id, const char* name, std::vector<AlternativeAlsoAt> alsoAt = {}) {
    return AlternativeProduct(id, name, std::nullopt, std::nullopt, {AlternativeIngredient("Paracetamol", std::nullopt, std::string("500 mg"))},
                              {}, std::move(alsoAt));
}

// Without a reason the first group has one priced item and the two others are empty, which covers
// both ways a group is drawn. With a reason there are no groups.
AlternativesAnswer answerOf(std::optional<std::string> reason = std::nullopt) {
    const AlternativeItem priced(productOf("a0000000-0000-4000-8000-0000000000c1", "Adol"), "12.000000", "BOX", std::string("35.5000"),
                                 std::string("Shelf 3"), {AlternativeSell("a0000000-0000-4000-8000-0000000000d1", "a0000000-0000-4000-8000-0000000000e1")});
    // The order in which the arguments are evaluated is not fixed, but an optional that was moved
    // from still holds a value, so the test of reason picks the same branch either way.
    return AlternativesAnswer(productOf("a0000000-0000-4000-8000-0000000000c0", "Panadol",
                                        {AlternativeAlsoAt("Dokki", "3.000000"), AlternativeAlsoAt("Maadi", "1.500000")}),
                              reason ? std::vector<AlternativeGroup>{}
                                     : std::vector<AlternativeGroup>{AlternativeGroup("SAME_INGREDIENTS_SAME_CONCENTRATION", {priced}),
                                                                     AlternativeGroup("SAME_INGREDIENTS_OTHER_CONCENTRATION", {}),
                                                                     AlternativeGroup("SAME_EFFECT", {})},
                              std::move(reason));
}

// Stands for the counter: it notifies its listeners when its state changes.
class Notifier : public QObject {
    Q_OBJECT
signals:
    // The signal carries no data: a listener has to ask for the current state itself, as the sheet
    // does through its reason function.
    void changed();
};

// The sheet comes last among the members, so it is destroyed before the notifier it points to and
// the reason its callback reads.
class AlternativesSheetTest : public LookTest {
protected:
    AlternativesSheet& open(std::optional<QString> currency = QStringLiteral("EGP")) {
        sheet_ = std::make_unique<AlternativesSheet>(
            AlternativesRequest{[this] { return reason_; }, &notifier_, currency, loads_.loader(), QStringLiteral("Add to order"), {}}, false);
        showAt(*sheet_, 480, 1200);
        return *sheet_;
    }
    Loads<AlternativesAnswer> loads_;
    Notifier notifier_;
    std::optional<QString> reason_;
    std::unique_ptr<AlternativesSheet> sheet_;
};

TEST_F(AlternativesSheetTest, ShowsTheAskedMedicineAndTheGroupsInOrder) {
    AlternativesSheet& sheet = open();
    EXPECT_TRUE(showing(sheet, "alternatives-loading"));
    loads_.finish([] { return answerOf(); });
    EXPECT_TRUE(showing(sheet, "alternatives-asked"));
    EXPECT_EQ(shownText(sheet, "alternatives-also-at-a0000000-0000-4000-8000-0000000000c0"),
              "Also at \u2068Dokki\u2069: 3 · \u2068Maadi\u2069: 1.5");
    EXPECT_EQ(shownText(sheet, "alternatives-price-a0000000-0000-4000-8000-0000000000c1"), "EGP 35.50");
    EXPECT_EQ(shownText(sheet, "alternatives-available-a0000000-0000-4000-8000-0000000000c1"),
              "Available 12 \u2068boxes\u2069 · \u2068Shelf 3\u2069");
    QStringList texts;
    for (auto* view : sheet.findChild<QWidget*>("alternatives-group-SAME_EFFECT")->findChildren<TextView*>()) texts << view->text();
    // An empty group keeps its title and says that nothing is in stock, rather than vanishing.
    EXPECT_EQ(texts, (QStringList{"Different active ingredients, same effect", "None in stock in this branch."}));
    // Without a currency the price keeps its two decimals and only the code is dropped.
    open(std::nullopt);
    loads_.finish([] { return answerOf(); });
    EXPECT_EQ(shownText(*sheet_, "alternatives-price-a0000000-0000-4000-8000-0000000000c1"), "35.50");
}

TEST_F(AlternativesSheetTest, ReasonsInTheAnswerReplaceTheGroups) {
    AlternativesSheet& missing = open();
    loads_.finish([] { return answerOf(std::string("NOT_DOWNLOADED")); });
    EXPECT_TRUE(showing(missing, "alternatives-not-downloaded"));
    // The two reasons differ here: data not yet downloaded hides the asked medicine as well, while
    // a medicine without medical data stays visible above its notice.
    EXPECT_FALSE(showing(missing, "alternatives-asked"));
    AlternativesSheet& none = open();
    loads_.finish([] { return answerOf(std::string("NO_MEDICAL_DATA")); });
    EXPECT_TRUE(showing(none, "alternatives-asked"));
    EXPECT_TRUE(showing(none, "alternatives-no-medical-data"));
    EXPECT_FALSE(showing(none, "alternatives-group-SAME_EFFECT"));
}

TEST_F(AlternativesSheetTest, TheCannotPickReasonFollowsTheCounterAndIsAskedAgainAtThePick) {
    reason_ = QStringLiteral("Wait for the order to save.");
    AlternativesSheet& sheet = open();
    std::optional<AlternativeItem> picked;
    QObject::connect(&sheet, &AlternativesSheet::picked, [&](const AlternativeItem& item) { picked = item; });
    loads_.finish([] { return answerOf(); });
    const QString pick = "alternatives-pick-a0000000-0000-4000-8000-0000000000c1";
    EXPECT_TRUE(showing(sheet, "alternatives-cannot-pick"));
    EXPECT_FALSE(keyed<TvButton>(sheet, pick)->isEnabled());
    reason_.reset();
    // Emitting the signal is what makes the sheet ask again; the notice goes and the button comes
    // alive without a reload.
    emit notifier_.changed();
    EXPECT_FALSE(showing(sheet, "alternatives-cannot-pick"));
    EXPECT_TRUE(keyed<TvButton>(sheet, pick)->isEnabled());
    // The reason is set without a signal, so the button is still enabled from before. The click
    // has to ask once more, refuse the pick and show the notice again.
    reason_ = QStringLiteral("Busy");
    QTest::mouseClick(keyed<TvButton>(sheet, pick), Qt::LeftButton);
    settle();
    EXPECT_FALSE(picked);
    EXPECT_TRUE(showing(sheet, "alternatives-cannot-pick"));
    reason_.reset();
    // The refused click left the notice in place, so the counter has to report the cleared reason
    // before the next click can count.
    emit notifier_.changed();
    QTest::mouseClick(keyed<TvButton>(sheet, pick), Qt::LeftButton);
    settle();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->product().nameEn(), "Adol");
    EXPECT_EQ(loads_.calls(), 1u) << "notifications never reload";
}

struct AlternativesFailure {
    const char* name;
    std::function<AlternativesAnswer()> failing;
    const char* key;
    bool retry;
};

TEST_F(AlternativesSheetTest, EveryFailureHasItsNotice) {
    // The status 503 is not enough to tell the cases apart: only the code MEDICAL_NOT_AVAILABLE
    // gets its own notice without a retry, and another code falls back to the general failure,
    // which offers one.
    const std::vector<AlternativesFailure> cases = {
        {"unknown", []() -> AlternativesAnswer { throw UnknownAlternativesProduct(); }, "alternatives-unknown-product", false},
        {"off", []() -> AlternativesAnswer { throw AlternativesOff(); }, "alternatives-off", false},
        {"no medical data", []() -> AlternativesAnswer { throw problemOf(503, "MEDICAL_NOT_AVAILABLE"); }, "alternatives-medical-not-available", false},
        {"another 503", []() -> AlternativesAnswer { throw problemOf(503, "BUSY"); }, "alternatives-failed", true},
        {"offline", []() -> AlternativesAnswer { throw problemOf(0); }, "alternatives-offline", true},
        {"signed out", []() -> AlternativesAnswer { throw problemOf(401); }, "alternatives-sign-in-again", false},
        {"anything else", []() -> AlternativesAnswer { throw std::runtime_error("x"); }, "alternatives-failed", true},
    };
    for (const AlternativesFailure& row : cases) {
        SCOPED_TRACE(row.name);
        AlternativesSheet& sheet = open();
        loads_.finish(row.failing);
        EXPECT_TRUE(showing(sheet, row.key));
        EXPECT_EQ(showing(sheet, "alternatives-retry"), row.retry);
    }
}

TEST_F(AlternativesSheetTest, ThePanelSlidesInFromTheEndEdgeAndClosesWithoutAPickOnTheBackdrop) {
    // The start position lies just outside the window, and the placed rectangle is where the 480
    // px panel rests: x 1200 - 480 = 720 from left to right, and 0 from right to left, entering
    // from -480.
    struct Case {
        Qt::LayoutDirection direction;
        QPoint from;
        QRect placed;
    };
    for (const Case& row : {Case{Qt::LeftToRight, {1200, 0}, {720, 0, 480, 800}},
                            Case{Qt::RightToLeft, {-480, 0}, {0, 0, 480, 800}}}) {
        QWidget window;
        window.setLayoutDirection(row.direction);
        showAt(window, 1200, 800);
        // The outer optional tells whether the wait has ended and the inner one whether something
        // was picked, so closing without a pick is an engaged outer value around an empty inner
        // one.
        std::optional<std::optional<AlternativeItem>> result;
        auto run = [&]() -> QCoro::Task<void> {
            // The empty reason function and the null notifier stand for a caller that never blocks
            // a pick; the sheet has to open without either.
            AlternativesRequest request{{}, nullptr, QStringLiteral("EGP"), loads_.loader(), QStringLiteral("Add to order"), {}};
            QCoro::Task<std::optional<AlternativeItem>> showing = showAlternativesSheet(&window, std::move(request));
            result = co_await std::move(showing);
        };
        QCoro::Task<void> running = run();
        auto* sheet = window.findChild<AlternativesSheet*>("alternatives-sheet");
        ASSERT_NE(sheet, nullptr);
        auto* overlay = window.findChild<SheetOverlay*>("sheet-overlay");
        auto* slide = qobject_cast<QPropertyAnimation*>(overlay->entrance());
        ASSERT_NE(slide, nullptr);
        EXPECT_EQ(slide->duration(), 220);
        EXPECT_EQ(slide->easingCurve().type(), QEasingCurve::OutCubic);
        EXPECT_EQ(sheet->pos(), row.from);
        slide->setCurrentTime(220);
        EXPECT_EQ(sheet->geometry(), row.placed);
        // The click must miss the panel. It lands at x 600 - 300 = 300 when the panel covers 720
        // onwards, and at 600 + 300 = 900 when it covers 0 to 480.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(600, 100) - QPoint(row.placed.x() == 0 ? -300 : 300, 0));
        settle();
        ASSERT_TRUE(result);
        EXPECT_FALSE(*result);
    }
}

TEST_F(MedicalSheetTest, ABottomSheetClosesWhenDraggedDownBeyondHalfItsHeight) {
    QWidget window;
    showAt(window, 400, 800);
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        QCoro::Task<void> showing = showProductMedical(&window, std::nullopt, loads_.loader(), QStringLiteral("Panadol"));
        co_await std::move(showing);
        done = true;
    };
    QCoro::Task<void> running = run();
    auto* sheet = window.findChild<ProductMedicalSheet*>("product-medical-sheet");
    ASSERT_NE(sheet, nullptr);
    // There is no entrance animation here, so the geometry read next is already the final one.
    EXPECT_EQ(window.findChild<SheetOverlay*>("sheet-overlay")->entrance(), nullptr);
    const QRect placed = sheet->geometry();
    // In the window's coordinates, as the pointer moves while the sheet follows it.
    const QPoint grip = placed.topLeft() + QPoint(placed.width() / 2, 6);
    // The sheet moves under the pointer, so the mapping has to be worked out anew for each event;
    // a point mapped once at the press would drift along with the sheet.
    const auto at = [&](int down) { return sheet->mapFrom(&window, grip + QPoint(0, down)); };
    const auto drag = [&](int down) {
        QTest::mousePress(sheet, Qt::LeftButton, {}, at(0));
        QTest::mouseMove(sheet, at(down / 2));
        QTest::mouseMove(sheet, at(down));
        QTest::mouseRelease(sheet, Qt::LeftButton, {}, at(down));
        settle();
    };
    // The two drags straddle the limit by 10 px each: for a sheet 300 high, 140 settles back and
    // 160 closes.
    drag(placed.height() / 2 - 10);
    ASSERT_FALSE(done);
    EXPECT_EQ(sheet->geometry(), placed) << "a short drag settles back";
    // The grip is still right only because the sheet returned to its first place, which the check
    // above confirms.
    drag(placed.height() / 2 + 10);
    EXPECT_TRUE(done);
}

// The widget is built by a function, not stored, so it is created when its row runs and the look
// is in English again.
struct OpenWidgetWords {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> open;
    QString english;
    QString arabic;
};

// The counter's fields, banner and sheets stay open through a language change:
// no page is rebuilt under them, so each turns its own words.
TEST_F(LookTest, TheCounterWidgetsThatStayOpenFollowALanguageChange) {
    // Neither load is ever finished, so both sheets keep their waiting state and its words through
    // the change. They are declared before the cases, whose functions hold references to them.
    Loads<ProductMedical> medical;
    Loads<AlternativesAnswer> alternatives;
    const auto money = [](const QString& price) { return displayMoney("EGP", price, false); };
    const std::vector<OpenWidgetWords> cases = {
        {"order type", [] { return std::make_unique<OrderTypeField>(std::nullopt, OrderTypeField::OnChanged{}); },
         "Order type", "نوع الطلب"},
        {"delivery fee",
         [money] { return std::make_unique<DeliveryFeeField>(std::vector<DeliveryFee>{}, std::nullopt, money, DeliveryFeeField::OnChanged{}); },
         "Delivery fee", "رسوم التوصيل"},
        {"interaction banner", [] { return std::make_unique<InteractionBanner>(std::vector<InteractionWarning>{}, true, false); },
         "Interaction warnings start after Main downloads the medical data.",
         "تبدأ تحذيرات التداخلات الدوائية بعد أن تنزّل المحطة الرئيسية البيانات الدوائية."},
        {"medical sheet",
         [&medical] { return std::make_unique<ProductMedicalSheet>(medical.loader(), QStringLiteral("Panadol"), false, false); },
         "Loading details…", "جارٍ تحميل التفاصيل…"},
        {"alternatives sheet",
         [&alternatives] {
             return std::make_unique<AlternativesSheet>(
                 AlternativesRequest{{}, nullptr, QStringLiteral("EGP"), alternatives.loader(), QStringLiteral("Add to order"), {}}, false);
         },
         "Alternatives", "البدائل"},
    };
    for (const OpenWidgetWords& row : cases) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<QWidget> widget = row.open();
        showAt(*widget, 560, 600);
        const auto words = [&widget] {
            QStringList texts;
            for (const TextView* text : widget->findChildren<TextView*>()) texts << text->text();
            return texts;
        };
        EXPECT_TRUE(words().contains(row.english));
        ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
        // The Arabic words are collected before the look turns back and checked only afterwards.
        // The look is one shared instance, so it has to be English again for the next row.
        const QStringList arabic = words();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        EXPECT_TRUE(arabic.contains(row.arabic)) << arabic.join(u'|').toStdString();
        // Finding the Arabic words is not enough: a widget that added a line without replacing the
        // old one would still hold the English text.
        EXPECT_FALSE(arabic.contains(row.english));
        EXPECT_TRUE(words().contains(row.english)) << "and back";
    }
}

}  // namespace
}  // namespace tovera

#include "medical_sheets_test.moc"
