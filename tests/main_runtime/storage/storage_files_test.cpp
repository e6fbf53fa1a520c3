/*
 * Checks that repeated requests with one stamp yield separate folders, and that the UTC stamp is
 * fourteen digits.
 */
#include "main_runtime/storage/storage_files.h"

#include <gtest/gtest.h>

#include <QDir>

#include "support/temp_folder.h"

namespace tovera {
namespace {

class StorageFilesTest : public test::TempFolderTest {};

TEST_F(StorageFilesTest, SetAsidesWithinOneSecondGetFoldersOfTheirOwn) {
    const QString parent = path("unreadable");
    const QString stamp = QStringLiteral("20261227002859");
    // The same call runs three times, so only the folders already made can change the answer: the
    // plain stamp first, then -2, then -3.
    for (const char* expected : {"20261227002859", "20261227002859-2", "20261227002859-3"}) {
        EXPECT_EQ(storage_files::makeStampFolder(parent, stamp).toStdString(), (parent + "/" + expected).toStdString());
    }
    // The listing shows the folders exist on disk, not just as returned paths.
    EXPECT_EQ(QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(' ').toStdString(),
              "20261227002859 20261227002859-2 20261227002859-3");
}

TEST(UtcStampTest, IsFourteenDigits) {
    const QString stamp = storage_files::utcStamp();
    EXPECT_EQ(stamp.size(), 14);
    for (const QChar c : stamp) EXPECT_TRUE(c.isDigit()) << stamp.toStdString();
}

}  // namespace
}  // namespace tovera
