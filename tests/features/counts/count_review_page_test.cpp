/*
 * Tests the Count review page from its word helpers up to whole decisions made through the
 * controller against a fake service. A page test shows the page, lets the waiting list load, opens
 * a count, ticks the box and then approves or cancels. A decision is retained as an intent whose
 * state drives the chip and decides which controls are open. The count answers and the list reload
 * arrive through the event loop, so the helpers wait for the controller and then settle before
 * they look for widgets. The last two tests check the layout: in each look and width, and on each
 * turn while answers arrive.
 */
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTest>

#include "features/auth/owner_flow_fixture.h"
#include "features/counts/count_decision.h"
#include "features/counts/count_review_page.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

using Panel = CountReviewPanel;

// Builds a counted line without a difference and lays the given members over it. A null member
// replaces the base value by null rather than removing the key; line({}) leaves the base as it is.
Json line(Json members) {
    Json base = {{"product_name", "Panadol 500"},
                 {"expected_base_quantity_snapshot", "12.000000"},
                 {"counted_base_quantity", "12.000000"},
                 {"variance_base_quantity", "0.000000"},
                 {"line_status", "COUNTED_POSITIVE"}};
    for (auto& [key, value] : members.items()) base[key] = value;
    return base;
}

// Every cell of every row of the visible tables lies inside its row, the kit's margin above and below it.
void expectCellsInsideRows(QWidget& page) {
    for (TvTable* table : page.findChildren<TvTable*>()) {
        if (!table->isVisibleTo(&page)) continue;
        for (int r = 0; r < table->rowCount(); ++r) {
            TvTableRowView* row = table->rowAt(r);
            // Only top and bottom shrink. In a row 40 high with a margin of 6, a cell may take y 6
            // to 33.
            const QRect room = row->rect().adjusted(0, kTvCellMargin, 0, -kTvCellMargin);
            for (int c = 0; c < row->layout()->count(); ++c) {
                QWidget* slot = row->layout()->itemAt(c)->widget();
                // An item of the row layout holds a slot widget, and the cell is the first item in
                // that slot's own layout. Items without a widget and empty slots are passed over.
                QLayoutItem* held = slot != nullptr ? slot->layout()->itemAt(0) : nullptr;
                QWidget* cell = held != nullptr ? held->widget() : nullptr;
                if (cell == nullptr || !cell->isVisibleTo(&page)) continue;
                // A cell's own position is relative to its slot, so it is mapped into the row
                // before it is compared.
                const QRect placed(cell->mapTo(row, QPoint()), cell->size());
                EXPECT_TRUE(room.contains(placed)) << "row " << r << " cell " << c << " at " << placed.y() << " to "
                                                   << placed.bottom() << " in a row " << row->height() << " high";
            }
        }
    }
}

TEST(CountReviewWordsTest, NumbersAndDifferencesAreTheServiceValuesFormattedWithTheirTone) {
    struct Row {
        std::optional<Json> value;
        QString number;
        QString difference;
        TvTone tone;
    };
    // A negative difference is written with the real minus sign U+2212, while the plain number
    // keeps the hyphen it came with.
    const QString minus = QString(QChar(0x2212));
    // Trailing zeros go and thousands are grouped. A difference of zero is ok, a shortage is an
    // error and a surplus a warning. "1e3" is not taken as a number: it is shown unchanged,
    // without a plus, in a neutral tone. "-0.0" keeps its sign as a number but is zero as a
    // difference.
    const std::vector<Row> rows = {
        {Json("0.000000"), "0", "0", TvTone::ok},
        {Json("-2.500000"), "-2.5", minus + "2.5", TvTone::error},
        {Json("3"), "3", "+3", TvTone::warn},
        {Json("1200.000000"), "1,200", "+1,200", TvTone::warn},
        {Json("12.500000"), "12.5", "+12.5", TvTone::warn},
        {Json("1e3"), "1e3", "1e3", TvTone::neutral},
        {Json("-0.0"), "-0", "0", TvTone::ok},
        {std::nullopt, "—", "—", TvTone::neutral},
    };
    for (const Row& row : rows) {
        // A null pointer stands for a member the line does not have, which is shown as a dash.
        const Json* value = row.value ? &*row.value : nullptr;
        SCOPED_TRACE(row.value ? row.value->dump() : "absent");
        EXPECT_EQ(Panel::number(value), row.number);
        const Panel::Difference difference = Panel::difference(value);
        EXPECT_EQ(difference.text, row.difference);
        EXPECT_EQ(difference.tone, row.tone);
        // Only a shortage or a surplus counts as a difference; absent and unreadable values do
        // not.
        EXPECT_EQ(difference.counts(), row.tone == TvTone::warn || row.tone == TvTone::error);
    }
    // A status the page has no words for still gets a word, "Other", while an absent one gets the
    // dash.
    const Json other("SOMETHING");
    EXPECT_EQ(Panel::lineStatus(&other).en, "Other");
    EXPECT_EQ(Panel::lineStatus(nullptr).en, "—");
    EXPECT_EQ(Panel::retainedWords("CANCEL", "CONFIRMED").en, "Cancel · recorded");
    EXPECT_EQ(Panel::retainedWords("APPROVE", "UNKNOWN").ar, "اعتماد · الرد غير مؤكد");
    EXPECT_EQ(Panel::typeWords("CYCLE").en, "Partial Count");
}

TEST(CountReviewWordsTest, ALineIsNamedByItsProductOrMedicineWithBatchExpiriesAndUnitUnderIt) {
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    struct Row {
        const char* name;
        Json line;
        int index;
        QString shown;
        std::optional<QString> second;
    };
    // MONTH precision drops the day, so 2026-03-31 reads "Mar 2026", while DAY keeps it. The last
    // two entries, a bare string and a date that is a number, are skipped without losing the good
    // ones.
    const Json twoExpiries = Json::array({{{"effective_expiry_date", "2026-03-31"}, {"expiry_precision", "MONTH"}},
                                          {{"effective_expiry_date", "2026-07-15"}, {"expiry_precision", "DAY"}},
                                          "not an object",
                                          {{"effective_expiry_date", 7}}});
    const std::vector<Row> rows = {
        {"everything", {{"product_name", " Panadol "}, {"batch_number", "B-7"}, {"expiries", twoExpiries},
                        {"base_unit_name", "Tablet"}},
         0, "Panadol", QStringLiteral("Batch B-7 · Expires Mar\u00A02026, 15\u00A0Jul\u00A02026 · Tablet")},
        {"medicine when the product is blank", {{"product_name", "  "}, {"medicine_name", "Paracetamol"}}, 2,
         "Paracetamol", std::nullopt},
        {"no name at index 0", {{"base_unit_name", "Box"}}, 0, "Line 1", "Box"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Panel::LineName name = Panel::lineName(row.index, row.line);
        EXPECT_EQ(name.name, row.shown);
        EXPECT_EQ(name.second, row.second);
    }
}

class CountReviewPageTest : public OwnerFlowFixture {
protected:
    // The fake service's first branch, which the page also picks by itself when it opens.
    std::string branch() const { return service_.branches().front().id; }
    std::string pendingPath(const std::string& branchId) const {
        return "/api/v1/inventory/branches/" + branchId + "/counts";
    }
    // Shows the page and lets its first load end.
    void show(QWidget& page, int width = 1400) {
        showAt(page, width, 900);
        // The list starts to load once the page is shown. Settling first gives that load a chance
        // to start; otherwise the wait could be met before it began.
        settle();
        ASSERT_TRUE(waitUntil([&] { return !controller_->pendingCountsLoading() && !controller_->busy(); }));
        settle();
    }
    // Returns the first visible widget with this object name. The page is rebuilt as answers come,
    // so a plain search by name could return one that is no longer shown. Null means that none is
    // visible.
    template <typename T = QWidget>
    static T* shown(QWidget& page, const QString& key) {
        for (T* widget : page.findChildren<T*>(key)) {
            if (widget->isVisibleTo(&page)) return widget;
        }
        return nullptr;
    }
    static bool showsText(QWidget& page, const QString& text) {
        for (TextView* view : page.findChildren<TextView*>()) {
            if (view->text() == text && view->isVisibleTo(&page)) return true;
        }
        return false;
    }
    // A missing button is reported with its key here, and null is returned, so a caller that goes
    // on to use it must count on the failure already recorded.
    static QAbstractButton* button(QWidget& page, const QString& key) {
        auto* found = shown<QAbstractButton>(page, key);
        EXPECT_NE(found, nullptr) << key.toStdString();
        return found;
    }
    void openRow(QWidget& page, const std::string& count) {
        auto* row = shown<TvTableRowView>(page, QStringLiteral("count-review-pending-") + QString::fromStdString(count));
        ASSERT_NE(row, nullptr);
        // A row that cannot be tapped would leave the count unopened, and the failure would only
        // show later in some other check.
        ASSERT_TRUE(row->tappable());
        row->tap();
        ASSERT_TRUE(waitUntil([this] { return !controller_->busy(); }));
        settle();
    }
    void tick(QWidget& page) {
        auto* box = shown<QCheckBox>(page, QStringLiteral("count-review-checked"));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isEnabled());
        // A click toggles the box, so this helper is for a box that is not ticked yet.
        box->click();
        settle();
    }
    void pressAndSettle(QWidget& page, const QString& key) {
        ASSERT_NO_FATAL_FAILURE(press(page, key));
        // A decision also reloads the waiting list. Without this wait a test could still see the
        // decided count in the old list.
        ASSERT_TRUE(waitUntil([this] { return !controller_->pendingCountsLoading(); }));
        settle();
    }
    QString decisionChip(QWidget& page) const {
        auto* chip = shown<StatusChip>(page, QStringLiteral("count-review-your-decision"));
        // Without a visible chip the text is empty, which matches none of the expected words.
        return chip ? chip->label()->text() : QString();
    }
    static std::string decisionPath(const std::string& count, const char* decision) {
        return "/api/v1/inventory/counts/" + count + "/" + decision;
    }
};

TEST_F(CountReviewPageTest, AnAccountWithoutARetailBranchSeesWhyAndLoadsNothing) {
    const std::string store = service_.addBranch("Main store", "WAREHOUSE");
    // The account has the right to review counts but only a warehouse to do it in, so it is the
    // kind of branch that stops the page, not a missing right.
    service_.addStaff("keeper", "pass-word-1", {"count_review"}, {store});
    signIn("keeper", "pass-word-1");
    // Counted after signing in, so that only requests caused by the page can change the number.
    const std::size_t before = cloud_.requests().size();
    CountReviewPage page(*controller_);
    show(page);
    EXPECT_TRUE(showsText(page, "No retail branch is available for Count review on this account."));
    EXPECT_FALSE(showsText(page, "Branch"));
    EXPECT_EQ(page.findChild<CountDecisionActions*>(), nullptr);
    EXPECT_EQ(cloud_.requests().size(), before) << "no waiting list is asked for";
}

TEST_F(CountReviewPageTest, TheWaitingListFillsOnceShownAndItsWordsFollowTheCount) {
    const std::string harbour = service_.addBranch("Harbour");
    // The branch was added on the service alone; the controller has to read the list again before
    // the page can offer it.
    runTask(controller_->refreshBranches());
    const std::string sealed = service_.addSealedCount(branch(), Json::array({line({})}));
    CountReviewPage page(*controller_);
    show(page);
    // Nothing has been pressed so far, so the list loaded here is the one the page asked for by
    // itself.
    EXPECT_EQ(controller_->pendingCountsBranch(), branch()) << "the first retail branch, unpressed";
    EXPECT_TRUE(showsText(page, "1 sealed Count in this branch. Choose one to review it."));
    EXPECT_NE(shown(page, QStringLiteral("count-review-pending-") + QString::fromStdString(sealed)), nullptr);
    EXPECT_TRUE(showsText(page, "Choose a Count waiting for review above to see its lines here."));
    EXPECT_TRUE(showsText(page, "No Count chosen yet."));
    EXPECT_EQ(shown(page, QStringLiteral("count-decision-") + QString::fromStdString(branch())), nullptr);

    service_.addSealedCount(branch());
    // A count added on the service reaches the page with the next load. It also moves the sentence
    // from the singular to the plural.
    ASSERT_NO_FATAL_FAILURE(pressAndSettle(page, QStringLiteral("count-review-refresh")));
    EXPECT_TRUE(showsText(page, "2 sealed Counts in this branch. Choose one to review it."));

    // Another branch: its own list, loaded once its panel shows; a failure there has its notice.
    service_.refuseNext(pendingPath(harbour), FakeAnswer::problem(503, "UNAVAILABLE", "Try later"));
    button(page, QStringLiteral("count-review-branch-") + QString::fromStdString(harbour))->click();
    // The wait asks for the new branch as well as for the end of loading, since the loading flag
    // alone may still be down from the first branch.
    ASSERT_TRUE(waitUntil([this, harbour] {
        return controller_->pendingCountsBranch() == harbour && !controller_->pendingCountsLoading();
    }));
    settle();
    EXPECT_NE(shown(page, QStringLiteral("count-review-pending-failed")), nullptr);
    // The refusal was for one request, so this load succeeds. Both sealed counts belong to the
    // first branch, and Harbour's list is empty.
    ASSERT_NO_FATAL_FAILURE(pressAndSettle(page, QStringLiteral("count-review-refresh")));
    EXPECT_EQ(shown(page, QStringLiteral("count-review-pending-failed")), nullptr);
    EXPECT_NE(shown(page, QStringLiteral("count-review-pending-empty")), nullptr);
}

TEST_F(CountReviewPageTest, AnOpenedCountShowsItsLinesAndIsApprovedOnceTicked) {
    // Two lines, of which only Brufen differs, by -2.5; this gives the "2 lines · 1 with
    // differences" expected below.
    const std::string sealed = service_.addSealedCount(
        branch(), Json::array({line({}), line({{"product_name", "Brufen"}, {"variance_base_quantity", "-2.500000"}})}));
    CountReviewPage page(*controller_);
    show(page);
    openRow(page, sealed);
    EXPECT_TRUE(showsText(page, "Business date 1 May 2024 · 2 lines · 1 with differences"));
    EXPECT_EQ(decisionChip(page), "None yet");
    EXPECT_NE(shown(page, QStringLiteral("count-review-pending-") + QString::fromStdString(sealed)), nullptr);
    EXPECT_FALSE(button(page, QStringLiteral("count-review-approve"))->isEnabled()) << "not ticked yet";
    EXPECT_FALSE(button(page, QStringLiteral("count-review-cancel"))->isEnabled());
    tick(page);
    EXPECT_TRUE(button(page, QStringLiteral("count-review-approve"))->isEnabled());

    auto* reason = shown<QPlainTextEdit>(page, QStringLiteral("count-review-reason"));
    ASSERT_NE(reason, nullptr);
    // Two spaces are a reason as typed: they reach the service untrimmed. Only an empty field
    // leaves the reason out of the body.
    QTest::keyClicks(reason, "  ");
    ASSERT_NO_FATAL_FAILURE(pressAndSettle(page, QStringLiteral("count-review-approve")));
    // The body names the row version of the count that was on screen, so the service can refuse a
    // decision on one that has changed since.
    EXPECT_EQ(bodiesTo(decisionPath(sealed, "approve")),
              std::vector<std::string>{R"({"expected_row_version":"3","reason":"  "})"});
    EXPECT_EQ(decisionChip(page), "Approve · recorded");
    EXPECT_EQ(shown<StatusChip>(page, QStringLiteral("count-review-your-decision"))->tone(), TvTone::ok);
    // Decided: the bar and the reason go, and the reloaded list no longer holds it.
    EXPECT_EQ(shown(page, QStringLiteral("count-review-approve")), nullptr);
    EXPECT_EQ(shown(page, QStringLiteral("count-review-reason")), nullptr);
    EXPECT_NE(shown(page, QStringLiteral("count-review-pending-empty")), nullptr);
}

TEST_F(CountReviewPageTest, AnEmptyLineListIsExplainedAndAMissingOneIsNot) {
    CountReviewPage page(*controller_);
    show(page);
    // Added after the list was loaded and read straight through the controller, so the page shows
    // a count that its list does not hold.
    const std::string count = service_.addSealedCount(branch());
    runTask(controller_->readCountReview(branch(), count));
    settle();
    EXPECT_TRUE(showsText(page, "Business date 1 May 2024 · 0 lines · 0 with differences"));
    EXPECT_NE(shown(page, QStringLiteral("count-review-no-lines")), nullptr);
    EXPECT_EQ(shown(page, QStringLiteral("count-review-line-details")), nullptr);

    // A decision's answer may come without the lines: nothing is said about them then.
    service_.changeReviewCount(count).erase("lines");
    // The answer to this cancel replaces the count held by the controller, and it now comes
    // without lines.
    runTask(controller_->reviewCount("CANCEL"));
    settle();
    ASSERT_FALSE(controller_->countReview()->hasLines());
    // The summary still says 0 lines, so hasLines is what keeps an absent list apart from an empty
    // one.
    EXPECT_TRUE(showsText(page, "Business date 1 May 2024 · 0 lines · 0 with differences"));
    EXPECT_EQ(shown(page, QStringLiteral("count-review-no-lines")), nullptr);
}

TEST_F(CountReviewPageTest, TheRetainedDecisionDecidesWhichControlsAreOpen) {
    const std::string sealed = service_.addSealedCount(branch(), Json::array({line({})}));
    CountReviewPage page(*controller_);
    show(page);
    openRow(page, sealed);
    tick(page);
    // A 503 does not tell whether the approval was recorded, so the decision stays in doubt and is
    // kept for sending again.
    service_.refuseNext(decisionPath(sealed, "approve"), FakeAnswer::problem(503, "UNAVAILABLE", "Try later"));
    ASSERT_NO_FATAL_FAILURE(pressAndSettle(page, QStringLiteral("count-review-approve")));
    // In doubt: nothing new can be decided, the same decision can be sent again.
    EXPECT_EQ(decisionChip(page), "Approve · answer not confirmed");
    EXPECT_FALSE(shown<QCheckBox>(page, QStringLiteral("count-review-checked"))->isEnabled());
    EXPECT_FALSE(button(page, QStringLiteral("count-review-approve"))->isEnabled());
    EXPECT_FALSE(button(page, QStringLiteral("count-review-cancel"))->isEnabled());
    // The reason is part of the retained request, so it is locked together with the buttons until
    // the answer is known.
    EXPECT_FALSE(shown(page, QStringLiteral("count-review-reason"))->isEnabled());
    EXPECT_TRUE(button(page, QStringLiteral("count-review-recover"))->isEnabled());

    // Refused: the tick opens the buttons again for a new decision.
    service_.refuseNext(decisionPath(sealed, "approve"), FakeAnswer::problem(409, "ROW_VERSION_CONFLICT", "Changed"));
    // Recovering sends the retained approval again. The 409 is a definite no, which moves the
    // decision from in doubt to rejected and takes the recover button away.
    ASSERT_NO_FATAL_FAILURE(pressAndSettle(page, QStringLiteral("count-review-recover")));
    EXPECT_EQ(decisionChip(page), "Approve · rejected");
    EXPECT_EQ(shown<StatusChip>(page, QStringLiteral("count-review-your-decision"))->tone(), TvTone::warn);
    EXPECT_EQ(shown(page, QStringLiteral("count-review-recover")), nullptr);
    // The same count version is shown, so its tick stands and opens the buttons again.
    EXPECT_TRUE(shown<QCheckBox>(page, QStringLiteral("count-review-checked"))->isChecked());
    EXPECT_TRUE(button(page, QStringLiteral("count-review-cancel"))->isEnabled());
    ASSERT_NO_FATAL_FAILURE(pressAndSettle(page, QStringLiteral("count-review-cancel")));
    EXPECT_EQ(bodiesTo(decisionPath(sealed, "cancel")), std::vector<std::string>{R"({"expected_row_version":"3"})"})
        << "an empty reason is sent as none";
    EXPECT_EQ(decisionChip(page), "Cancel · recorded");
    // The two approvals were refused before they were recorded, so the cancel is the one decision
    // the service holds.
    EXPECT_EQ(service_.countDecisions(sealed), 1);
}

TEST_F(CountReviewPageTest, ADraftTakesOnlyACancelAndTheTickBelongsToOneCountVersion) {
    const std::string draft = service_.addSealedCount(branch(), Json::array({line({})}), "DRAFT");
    CountReviewPage page(*controller_);
    show(page);
    // The draft is read by its id instead of being opened from a row of the waiting list.
    runTask(controller_->readCountReview(branch(), draft));
    settle();
    tick(page);
    EXPECT_TRUE(button(page, QStringLiteral("count-review-cancel"))->isEnabled());
    EXPECT_FALSE(button(page, QStringLiteral("count-review-approve"))->isEnabled());

    // The same count at a newer version clears the tick.
    service_.changeReviewCount(draft)["row_version"] = "4";
    runTask(controller_->readCountReview(branch(), draft));
    settle();
    EXPECT_FALSE(shown<QCheckBox>(page, QStringLiteral("count-review-checked"))->isChecked());
    EXPECT_FALSE(button(page, QStringLiteral("count-review-cancel"))->isEnabled());

    // A count of another branch than the one shown: no readback, no bar.
    const std::string harbour = service_.addBranch("Harbour");
    runTask(controller_->refreshBranches());
    settle();
    button(page, QStringLiteral("count-review-branch-") + QString::fromStdString(harbour))->click();
    ASSERT_TRUE(waitUntil([this] { return !controller_->pendingCountsLoading(); }));
    settle();
    // The controller still holds the first branch's count; it is the page that leaves it out
    // because its branch is not the one chosen.
    EXPECT_TRUE(controller_->countReview());
    EXPECT_TRUE(showsText(page, "Choose a Count waiting for review above to see its lines here."));
    EXPECT_TRUE(showsText(page, "No Count chosen yet."));
    EXPECT_EQ(shown(page, QStringLiteral("count-review-checked")), nullptr);
}

TEST_F(CountReviewPageTest, ImagesOfTheCountReviewPage) {
    // The lines are picked for the layout: one with a long second text, one with a shortage, and
    // one with neither a name nor a counted quantity, which shows the fallback name and a dash.
    const std::string sealed = service_.addSealedCount(
        branch(), Json::array({line({{"batch_number", "B-7"}, {"base_unit_name", "Tablet"},
                                     {"expiries", Json::array({{{"effective_expiry_date", "2026-03-31"},
                                                                {"expiry_precision", "MONTH"}}})}}),
                               line({{"product_name", "Brufen 400"}, {"variance_base_quantity", "-2.500000"},
                                     {"counted_base_quantity", "9.500000"}}),
                               line({{"product_name", nullptr}, {"line_status", "UNCOUNTED"},
                                     {"variance_base_quantity", "3"}, {"counted_base_quantity", nullptr}})}));
    service_.addSealedCount(branch());
    CountReviewPage page(*controller_);
    show(page);
    openRow(page, sealed);
    // Saves one state twelve times: two languages, light and dark, and three widths. Before each
    // image is saved, the texts, button labels and table cells are checked in that same layout.
    const auto saveAll = [&](const QString& name) {
        for (const bool arabic : {false, true}) {
            for (const bool dark : {false, true}) {
                ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
                // "desk": beside the user account's sidebar in a 1280x720 window.
                for (const auto& [width, form] : {std::pair{520, "narrow"}, std::pair{1040, "desk"}, std::pair{1400, "wide"}}) {
                    SCOPED_TRACE(name.toStdString() + " " + form + (arabic ? " ar" : " en") + (dark ? " dark" : " light"));
                    showAt(page, width, 1000);
                    settle();
                    ASSERT_TRUE(resizeForImage(page, QSize(width, 1000)));
                    expectButtonLabelsFit(page);
                    expectTextsWhole(page);
                    expectWordsWhole(page);
                    expectTableTextsWhole(page);
                    expectCellsInsideRows(page);
                    EXPECT_TRUE(saveScreenImage(&page, name, QString::fromLatin1(form)));
                }
            }
        }
        // Back to English, light and wide, because the steps between the images look for English
        // words and visible widgets.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        showAt(page, 1400, 1000);
        settle();
    };
    saveAll(QStringLiteral("count-review-none-yet"));
    tick(page);
    // The approval is applied and only its answer is lost. Sending it again therefore meets a
    // count that has already moved on and ends as REJECTED, which gives the next two states to
    // picture.
    service_.deliverNext(decisionPath(sealed, "approve"), FakeAnswer::Delivery::closeAfterRequest);
    ASSERT_NO_FATAL_FAILURE(pressAndSettle(page, QStringLiteral("count-review-approve")));
    ASSERT_EQ(controller_->countReviewIntent()->state, "UNKNOWN");
    saveAll(QStringLiteral("count-review-unknown"));
    ASSERT_NO_FATAL_FAILURE(pressAndSettle(page, QStringLiteral("count-review-recover")));
    ASSERT_EQ(controller_->countReviewIntent()->state, "REJECTED");
    saveAll(QStringLiteral("count-review-rejected"));

    // A new count needs its own tick, as the old one was given to another count.
    const std::string other = service_.addSealedCount(branch());
    runTask(controller_->readCountReview(branch(), other));
    settle();
    tick(page);
    ASSERT_NO_FATAL_FAILURE(pressAndSettle(page, QStringLiteral("count-review-cancel")));
    ASSERT_EQ(controller_->countReviewIntent()->state, "CONFIRMED");
    saveAll(QStringLiteral("count-review-recorded"));

    // Retained before the program ended, never sent.
    const std::string third = service_.addSealedCount(branch());
    // Prepares the decision in the store without going through the controller, so nothing is sent.
    // Reading the count afterwards must find it and offer to send it.
    runTask(countReviews_->prepare(*controller_->response(), HumanPaymentIntents::newId(),
                                   CountReviewRequest(branch(), third, "CANCEL", "3", FakeHumanService::kMainTerminal,
                                                      std::nullopt)));
    runTask(controller_->readCountReview(branch(), third));
    settle();
    ASSERT_EQ(decisionChip(page), "Cancel · saved, not sent");
    EXPECT_TRUE(button(page, QStringLiteral("count-review-recover"))->isEnabled());
    saveAll(QStringLiteral("count-review-saved-not-sent"));

    // The page stays open while another account signs in, so this image also shows that it follows
    // the change of account.
    const std::string store = service_.addBranch("Main store", "WAREHOUSE");
    service_.addStaff("keeper", "pass-word-1", {"count_review"}, {store});
    signIn("keeper", "pass-word-1");
    settle();
    saveAll(QStringLiteral("count-review-no-retail-branch"));
}

// The page is built again as each answer comes, at a moment no one chooses: from the first turn of the event loop the
// decision bar shows in, Approve stands where it stays, never first at the page's corner or in the bar's stacked form.
TEST_F(CountReviewPageTest, ApproveStandsWhereItStaysFromTheFirstTurnItShows) {
    const std::string sealed = service_.addSealedCount(branch(), Json::array({line({})}));
    CountReviewPage page(*controller_);
    // The width the image test calls "desk".
    show(page, 1040);
    std::vector<QRect> seen;
    // Each turn, as a press may land in any of them; the top and height only, as the busy label is wider.
    const auto look = [&] {
        // All matches are looked at, not just the first, because an old and a new build of the bar
        // may both exist during a redraw.
        for (QWidget* approve : page.findChildren<QWidget*>(QStringLiteral("count-review-approve"))) {
            if (approve->isVisible()) seen.emplace_back(0, approve->mapTo(&page, QPoint()).y(), 1, approve->height());
        }
    };
    // One turn of the event loop at a time until the step is done, then through the turns its answer's redraw takes.
    const auto following = [&](const std::function<bool()>& done) {
        const QDeadlineTimer hang(kHangBound);
        while (!done()) {
            if (hang.hasExpired()) return false;
            // Runs one pass and sleeps until there is something to do. Each pass is followed by a
            // look, so a position that lasts for a single turn is still recorded.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            look();
        }
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
            look();
        }
        return true;
    };
    auto* row = shown<TvTableRowView>(page, QStringLiteral("count-review-pending-") + QString::fromStdString(sealed));
    ASSERT_NE(row, nullptr);
    // Tapped directly, because openRow would run turns of the event loop without looking at them.
    row->tap();
    ASSERT_TRUE(following([this] { return controller_->countReview() && !controller_->busy(); }));
    settle();
    tick(page);
    service_.deliverNext(decisionPath(sealed, "approve"), FakeAnswer::Delivery::closeAfterRequest);
    auto* pressed = button(page, QStringLiteral("count-review-approve"));
    ASSERT_TRUE(pressed && pressed->isEnabled());
    QTest::mouseClick(pressed, Qt::LeftButton, {}, pressed->rect().center());
    // The intent must exist before the busy flag means anything: right after the click the
    // controller may not have started yet.
    ASSERT_TRUE(following([this] {
        return controller_->countReviewIntent() && !controller_->busy() && !controller_->pendingCountsLoading();
    }));
    settle();
    // An unknown answer keeps the bar on the page with Approve closed, so its resting place can be
    // measured. After a recorded decision the button would be gone.
    ASSERT_EQ(controller_->countReviewIntent()->state, "UNKNOWN");
    auto* approve = shown(page, QStringLiteral("count-review-approve"));
    ASSERT_NE(approve, nullptr);
    // Measured once everything has settled. Each earlier sighting, from opening the count to the
    // answer, has to match this top and height.
    const QRect stays(0, approve->mapTo(&page, QPoint()).y(), 1, approve->height());
    // Without a sighting the loop below would compare nothing and pass.
    ASSERT_FALSE(seen.empty());
    for (const QRect& at : seen) EXPECT_EQ(at, stays) << "Approve showed at y " << at.y() << ", " << at.height() << " high";
}

}  // namespace
}  // namespace tovera::test
