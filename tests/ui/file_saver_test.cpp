#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <optional>

#include "protocol/core/failures.h"
#include "support/chosen_path.h"
#include "support/run_task.h"
#include "support/temp_folder.h"
#include "ui/file_saver.h"

namespace tovera {
namespace {

using test::ChosenPath;

// A file that can't be opened also reads as empty, so the tests compare with content that is not
// empty.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FileSaverTest : public test::TempFolderTest {
protected:
    // Declared before the saver, because members are built in that order and the saver is given
    // this dialog.
    ChosenPath dialog;
    FileSaver saver{dialog, "windows"};

    // The saver uses the dialog itself, not a copy, so an answer set just before the call is the
    // one it gets.
    std::optional<QString> saveAs(const QString& chosen, QByteArray bytes = "new") {
        dialog.answer = path(chosen);
        return test::runTask(saver.save(bytes, "report"));
    }
};

// The extension is matched without regard to case, and as a whole: ".xls" is not ".xlsx", so the
// name gets the full extension added.
TEST_F(FileSaverTest, AddsTheExtensionOnlyWhenTheNameLacksIt) {
    EXPECT_EQ(saveAs("report.XLSX"), path("report.XLSX"));
    EXPECT_EQ(saveAs("report.xls"), path("report.xls.xlsx"));
    EXPECT_EQ(saveAs("report"), path("report.xlsx"));
    EXPECT_EQ(contentOf(path("report.xls.xlsx")), "new");
    EXPECT_EQ(dialog.suggested, "report");
    EXPECT_EQ(dialog.filters, QStringList{"Excel (*.xlsx)"});
}

// An empty extension adds no dot either, and the filter becomes plain *.
TEST_F(FileSaverTest, AFileWithoutAnExtensionKeepsTheNameChosen) {
    dialog.answer = path("EXP-1004");
    EXPECT_EQ(test::runTask(saver.save("abc", "EXP-1004", "", "File", "application/octet-stream")), path("EXP-1004"));
    EXPECT_EQ(contentOf(path("EXP-1004")), "abc");
    EXPECT_EQ(dialog.filters, QStringList{"File (*)"});
}

TEST_F(FileSaverTest, ReplacesAnExistingFileWhole) {
    QFile existing(path("claims.csv"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // Longer than the new content, so a tail left from the old file would show.
    existing.write("a much longer earlier content");
    existing.close();
    dialog.answer = path("claims.csv");
    EXPECT_EQ(test::runTask(saver.save("a;b", "claims", "csv", "CSV", "text/csv")), path("claims.csv"));
    EXPECT_EQ(contentOf(path("claims.csv")), "a;b");
    EXPECT_EQ(dialog.filters, QStringList{"CSV (*.csv)"});
}

TEST_F(FileSaverTest, ACancelledDialogSavesNothing) {
    dialog.answer = std::nullopt;
    EXPECT_EQ(test::runTask(saver.save("x", "report")), std::nullopt);
    EXPECT_TRUE(QDir(root()).isEmpty());
}

TEST_F(FileSaverTest, AWriteFailureReachesTheCaller) {
    // The folder does not exist, so the file cannot be created there.
    EXPECT_THROW(saveAs("missing-folder/report.xlsx"), StateError);
}

TEST_F(FileSaverTest, OtherPlatformsCannotSave) {
    FileSaver phone(dialog, "android");
    try {
        test::runTask(phone.save("x", "report"));
        FAIL() << "saved on a phone";
    } catch (const UnsupportedError& failure) {
        EXPECT_EQ(failure.message(), "Saving files is not available on android");
    }
}

}  // namespace
}  // namespace tovera
