#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "host/host_window.h"

namespace tovera {
namespace {

// The offscreen screen is smaller than a desk window: a window of the desk's
// size starts at the screen's corner instead of running past its edge, and a
// smaller one sits in the middle.
TEST(HostWindowTest, OpenedCentredAWindowStaysOnTheScreenFromItsCorner) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QSize size;
        QPoint origin;
    };
    const QSize small = room.size() / 2;
    for (const Case& shown : {Case{room.size() + QSize(480, 120), room.topLeft()},
                              Case{small, room.topLeft() + QPoint((room.width() - small.width()) / 2,
                                                                  (room.height() - small.height()) / 2)}}) {
        HostWindow window;
        window.openCentred(QStringLiteral("Tovera POS"), shown.size);
        EXPECT_EQ(window.frameGeometry().topLeft(), shown.origin);
        EXPECT_EQ(window.frameGeometry().size(), shown.size);
    }
}

}  // namespace
}  // namespace tovera
