/*
 * Drives DialogFileSelector through the QFileDialog it opens. Each choose call shows a dialog and
 * returns a task; the test finds that dialog among the top-level widgets, acts on it as the user
 * would, then runs the task to read a path or nothing. The dialog has to be accepted, rejected or
 * marked for deletion before runTask, because nothing else in the test would end the wait.
 */
#include <QApplication>
#include <QFile>
#include <QFileDialog>

#include <gtest/gtest.h>

#include "platform/desktop/file_selector_dialog.h"
#include "support/run_task.h"
#include "support/temp_folder.h"

namespace tovera {
namespace {

class DialogFileSelectorTest : public test::TempFolderTest {
protected:
    // Hidden dialogs are passed over, so one closed earlier in the same test is not mistaken for
    // the open one. Null when none is showing.
    static QFileDialog* shownDialog() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog && dialog->isVisible()) return dialog;
        }
        return nullptr;
    }

    DialogFileSelector selector_;
};

TEST_F(DialogFileSelectorTest, OpenOffersExistingFilesAndGivesTheChosenOne) {
    const QString chosen = path(QStringLiteral("prices.csv"));
    // ExistingFile mode accepts only a file that is there, so an empty one is made first.
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    auto selection = selector_.chooseFileToOpen(QStringLiteral("Import prices"), {QStringLiteral("Spreadsheets (*.csv)")});
    QFileDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Import prices"));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Spreadsheets (*.csv)")});
    dialog->selectFile(chosen);
    // QFileDialog::accept, reached through the public QDialog slot.
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_EQ(test::runTask(std::move(selection)), chosen);
}

TEST_F(DialogFileSelectorTest, SaveSuggestsTheNameAndGivesThePathInTheChosenFolder) {
    auto selection = selector_.chooseFileToSave(QStringLiteral("Export report"), QStringLiteral("report.csv"), {});
    QFileDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // The file is selected by bare name below, so the folder has to be set before it.
    dialog->setDirectory(root());
    dialog->selectFile(QStringLiteral("report.csv"));
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_EQ(test::runTask(std::move(selection)), path(QStringLiteral("report.csv")));
}

TEST_F(DialogFileSelectorTest, CancellingGivesNothing) {
    auto opening = selector_.chooseFileToOpen(QStringLiteral("Import prices"), {});
    ASSERT_NE(shownDialog(), nullptr);
    shownDialog()->reject();
    EXPECT_EQ(test::runTask(std::move(opening)), std::nullopt);

    // The same selector is asked again after a cancel, so one dismissed dialog must not spoil the
    // next.
    auto saving = selector_.chooseFileToSave(QStringLiteral("Export report"), QStringLiteral("report.csv"), {});
    ASSERT_NE(shownDialog(), nullptr);
    shownDialog()->reject();
    EXPECT_EQ(test::runTask(std::move(saving)), std::nullopt);
}

TEST_F(DialogFileSelectorTest, DialogDestroyedBeforeItFinishesGivesNothing) {
    auto opening = selector_.chooseFileToOpen(QStringLiteral("Import prices"), {});
    ASSERT_NE(shownDialog(), nullptr);
    // Deletion is only queued here and happens once runTask turns the event loop.
    shownDialog()->deleteLater();
    EXPECT_EQ(test::runTask(std::move(opening)), std::nullopt);
}

}  // namespace
}  // namespace tovera
