#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "features/printing/receipt_picture.h"

namespace tovera::test {

// The dots a printer makes of a picture: black below gray 160, else white.
QImage printedDots(const ReceiptPicture& picture);

// Saves the printed dots as <build>/screens/print-<name>.png for a person to look at.
[[nodiscard]] ::testing::AssertionResult savePrinted(const ReceiptPicture& picture, const QString& name);

// Saves the printed dots as savePrinted does, and compares them with tests/features/printing/reference/<name>.png:
// equal sizes and at most `tolerance` of the dots different. With
// TOVERA_UPDATE_REFERENCES=1 the reference is written anew instead.
[[nodiscard]] ::testing::AssertionResult matchesReference(const ReceiptPicture& picture, const QString& name,
                                                          double tolerance = 0.004);

}  // namespace tovera::test
