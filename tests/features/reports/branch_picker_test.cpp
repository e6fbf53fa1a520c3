/*
 * Drives the branch dialog through its widgets and its list model, in the form with checkboxes and
 * in the form that takes one branch, and then through the coroutine that opens it and waits for
 * the answer. The selection is kept apart from the search filter, so hidden rows can be picked,
 * and the answer follows the order in which the branches were offered. Helpers read what the
 * dialog shows by object name, text ending and model role, so renaming the Done button or
 * rewording the count breaks them. The last test saves images of both forms.
 */
#include "features/reports/branch_picker.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTest>

#include "report_branches.h"
#include "report_looks.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/look_fixture.h"

namespace tovera::test {
namespace {

// These keys belong to the branches at positions 0, 1 and 2 of branches_ in the order north,
// south, east. The tests mix keys and positions, so the two orders must stay in step.
const QString kNorth = QStringLiteral("report-branch-N");
const QString kSouth = QStringLiteral("report-branch-S");
const QString kEast = QStringLiteral("report-branch-E");

class BranchPickerTest : public LookTest {
protected:
    static TvButton* done(BranchDialog& dialog) { return dialog.findChild<TvButton*>(QStringLiteral("report-branch-done")); }
    static QString countText(BranchDialog& dialog) {
        // Finds the count by its English ending. An empty result means the dialog shows no such
        // text, which is what the one-branch form should give.
        for (TextView* text : dialog.findChildren<TextView*>()) {
            if (text->text().endsWith(QStringLiteral(" selected"))) return text->text();
        }
        return {};
    }
    static QStringList shownKeys(BranchDialog& dialog) {
        QStringList keys;
        // Reads the model behind the list view, so the keys are the rows left by the search, in
        // the order shown.
        QAbstractItemModel* model = dialog.list()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            keys << model->index(row, 0).data(BranchChoicesModel::kKeyRole).toString();
        }
        return keys;
    }
    const std::vector<OwnerBranch> branches_ = threeBranches();
};

TEST_F(BranchPickerTest, SelectAllPicksEveryBranchEvenThoseTheSearchHides) {
    BranchDialog dialog(branches_, {branches_[0].id()}, false);
    // Stays attached for the whole test, so the row changes made by the search are also checked
    // against Qt's model rules.
    QAbstractItemModelTester tester(dialog.list()->model());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Branches"));
    EXPECT_FALSE(dialog.selectAll()->isChecked());
    EXPECT_EQ(countText(dialog), QStringLiteral("1 selected"));
    QTest::keyClicks(dialog.searchField(), QStringLiteral("nor"));
    EXPECT_EQ(shownKeys(dialog), QStringList{kNorth});
    // The search leaves one row, yet the click picks three branches. The second click below clears
    // them again, including the two that are hidden.
    dialog.selectAll()->click();
    EXPECT_TRUE(dialog.selectAll()->isChecked());
    EXPECT_EQ(dialog.picked(), (std::vector<std::string>{branches_[0].id(), branches_[1].id(), branches_[2].id()}));
    EXPECT_EQ(countText(dialog), QStringLiteral("3 selected"));
    dialog.selectAll()->click();
    EXPECT_TRUE(dialog.picked().empty());
    EXPECT_FALSE(done(dialog)->isEnabled()) << "Done needs a branch";
}

TEST_F(BranchPickerTest, DoneIsOffWithNothingTickedAndAnswersInTheOfferedOrder) {
    BranchDialog dialog(branches_, {branches_[0].id()}, false);
    EXPECT_TRUE(done(dialog)->isEnabled());
    dialog.tap(dialog.shownRow(kNorth));
    EXPECT_FALSE(done(dialog)->isEnabled());
    EXPECT_EQ(countText(dialog), QStringLiteral("0 selected"));
    // East is ticked before north, but the answer at the end lists north first.
    dialog.tap(dialog.shownRow(kEast));
    dialog.tap(dialog.shownRow(kNorth));
    EXPECT_TRUE(done(dialog)->isEnabled());
    EXPECT_EQ(dialog.shownRow(kEast).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(dialog.shownRow(kSouth).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    done(dialog)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.picked(), (std::vector<std::string>{branches_[0].id(), branches_[2].id()}));
}

TEST_F(BranchPickerTest, SearchIgnoresLetterCase) {
    BranchDialog dialog(branches_, {}, false);
    QTest::keyClicks(dialog.searchField(), QStringLiteral("EAST"));
    EXPECT_EQ(shownKeys(dialog), QStringList{kEast});
    // Typed keys are added to the text already there, so the field is emptied first. The later x
    // is added to south on purpose and matches no branch.
    dialog.searchField()->clear();
    QTest::keyClicks(dialog.searchField(), QStringLiteral("south"));
    EXPECT_EQ(shownKeys(dialog), QStringList{kSouth});
    QTest::keyClicks(dialog.searchField(), QStringLiteral("x"));
    EXPECT_TRUE(shownKeys(dialog).isEmpty());
}

TEST_F(BranchPickerTest, TheOneBranchFormAnswersWithTheTappedRow) {
    BranchDialog dialog(branches_, {branches_[1].id()}, true);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Branch"));
    EXPECT_EQ(dialog.selectAll(), nullptr);
    // The dialog is never shown in this test, so isVisible would be false for any child.
    // isVisibleTo tells whether the button would appear once the dialog does.
    EXPECT_FALSE(done(dialog)->isVisibleTo(&dialog));
    EXPECT_TRUE(countText(dialog).isEmpty());
    EXPECT_FALSE(dialog.shownRow(kSouth).data(Qt::CheckStateRole).isValid()) << "no checkboxes";
    EXPECT_EQ(dialog.shownRow(kSouth).data(Qt::ForegroundRole).value<QColor>(), ToveraColors::of().brand);
    EXPECT_EQ(dialog.shownRow(kNorth).data(Qt::ForegroundRole).value<QColor>(), ToveraColors::of().text);
    // In this form a tap both picks the row and accepts the dialog, with no Done step.
    dialog.tap(dialog.shownRow(kEast));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.picked(), std::vector<std::string>{branches_[2].id()});
}

using Answer = std::optional<std::optional<std::vector<std::string>>>;

// The vectors are taken by value and so live in the coroutine's frame across the wait. Answer and
// page are plain pointers and must outlive it.
QCoro::Task<void> pickInto(Answer* answer, QWidget* page, std::vector<OwnerBranch> branches,
                           std::vector<std::string> selected, bool single) {
    *answer = co_await pickBranches(page, std::move(branches), std::move(selected), single);
}

TEST_F(BranchPickerTest, PickBranchesGivesNothingWhenDismissed) {
    QWidget page;
    page.show();
    auto pick = [&](bool single, const std::function<void(BranchDialog&)>& act) {
        Answer answer;
        QCoro::Task<void> task = pickInto(&answer, &page, branches_, {branches_[0].id()}, single);
        // The dialog is looked up straight after the call, so pickBranches has to create it under
        // the page before it first waits.
        QPointer<BranchDialog> dialog = page.findChild<BranchDialog*>();
        if (!dialog) {
            ADD_FAILURE() << "no dialog";
            return std::optional<std::vector<std::string>>();
        }
        act(*dialog);
        settle();
        // Checked separately because value_or below turns an unfinished answer into the same empty
        // value as a dismissal.
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(std::nullopt);
    };
    EXPECT_EQ(pick(false, [](BranchDialog& d) { d.reject(); }), std::nullopt);
    // Done without a tap returns the selection the dialog was opened with.
    EXPECT_EQ(pick(false, [](BranchDialog& d) { d.findChild<TvButton*>(QStringLiteral("report-branch-done"))->click(); }),
              std::vector<std::string>{branches_[0].id()});
    EXPECT_EQ(pick(true, [&](BranchDialog& d) { d.tap(d.shownRow(kSouth)); }), std::vector<std::string>{branches_[1].id()});
    EXPECT_EQ(pick(true, [](BranchDialog& d) { d.close(); }), std::nullopt);
}

TEST_F(BranchPickerTest, ImagesOfBothForms) {
    std::vector<OwnerBranch> many = branches_;
    for (int i = 1; i <= 6; ++i) {
        char id[40];
        // Twelve padded digits complete an id of 36 characters, which fits the buffer with its
        // ending zero.
        std::snprintf(id, sizeof id, "66666666-6666-4666-8666-%012d", i);
        many.push_back(reportBranch(id, "B" + std::to_string(i), "Branch " + std::to_string(i)));
    }
    inEveryLook([&](bool, bool) {
        // Nine branches are offered, with the first and the first added one ticked.
        BranchDialog several(many, {many[0].id(), many[3].id()}, false);
        showAt(several, several.width(), several.height());
        expectButtonLabelsFit(several);
        EXPECT_TRUE(saveScreenImage(&several, QStringLiteral("report-branch-dialog")));
        BranchDialog one(branches_, {branches_[1].id()}, true);
        showAt(one, one.width(), one.height());
        EXPECT_TRUE(saveScreenImage(&one, QStringLiteral("report-branch-dialog-single")));
    });
}

}  // namespace
}  // namespace tovera::test
