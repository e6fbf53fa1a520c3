#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovera::test {

// A fresh folder per test, removed afterwards.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    QString path(const QString& name) const;
    const QString& root() const { return root_; }

private:
    QTemporaryDir dir_;
    QString root_;
};

}  // namespace tovera::test
