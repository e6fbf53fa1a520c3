/*
 * Stops a test whose temporary folder could not be made, and resolves names inside that folder.
 */
#include "support/temp_folder.h"

#include <QDir>

namespace tovera::test {

void TempFolderTest::SetUp() {
    ASSERT_TRUE(dir_.isValid()) << dir_.errorString().toStdString();
    root_ = dir_.path();
}

QString TempFolderTest::path(const QString& name) const {
    return QDir(root_).filePath(name);
}

}  // namespace tovera::test
