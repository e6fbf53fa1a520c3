/*
 * Checks that dialogResult gives the code passed to done, or Rejected when the dialog is deleted
 * first.
 */
#include "platform/desktop/dialog_result.h"

#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include "support/run_task.h"

namespace tovera {
namespace {

TEST(DialogResultTest, GivesTheCodeTheDialogFinishedWith) {
    for (const int code : {int(QDialog::Accepted), int(QDialog::Rejected), 7}) {
        QDialog dialog;
        dialog.open();
        QCoro::Task<int> result = dialogResult(&dialog);
        // Queued on the event loop, so the dialog finishes only while runTask is waiting for the
        // result, after dialogResult has been called.
        QTimer::singleShot(0, &dialog, [&dialog, code] { dialog.done(code); });
        EXPECT_EQ(test::runTask(std::move(result)), code);
    }
}

TEST(DialogResultTest, DialogDestroyedBeforeItFinishesCountsAsRejected) {
    auto* dialog = new QDialog;
    dialog->open();
    QCoro::Task<int> result = dialogResult(dialog);
    dialog->deleteLater();
    EXPECT_EQ(test::runTask(std::move(result)), QDialog::Rejected);
}

}  // namespace
}  // namespace tovera
