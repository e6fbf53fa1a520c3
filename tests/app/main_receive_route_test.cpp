#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/main_sale_window_fixture.h"
#include "features/receiving/receiving_screen.h"
#include "router/router.h"

namespace tovera::test {
namespace {

// The receiving page as the app's router shows it: only for an open Main,
// over the Main's own runtime, with the unfinished invoice kept while the
// user goes elsewhere and back.
class MainReceiveRouteTest : public MainFirstSaleEndToEndTest {
protected:
    void go(const QString& location) {
        app_->router().go(location);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QLineEdit* number() const { return visible<QLineEdit>(QStringLiteral("receive-number")); }
};

TEST_F(MainReceiveRouteTest, TheRouteOpensForTheSignedInMainAndKeepsTheInvoiceAcrossVisits) {
    startApp();
    go(QStringLiteral("/main/receive"));
    EXPECT_EQ(app_->router().location(), QStringLiteral("/main")) << "the Main signs in first";
    EXPECT_EQ(app_->window()->findChild<ReceivingScreen*>(), nullptr);

    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    go(QStringLiteral("/main/receive"));
    EXPECT_EQ(app_->router().location(), QStringLiteral("/main/receive"));
    ASSERT_TRUE(waitUntil([this] { return number() != nullptr && number()->isEnabled(); })) << "the page did not load";
    EXPECT_FALSE(shown(QStringLiteral("receive-authenticate")));
    typeInto(QStringLiteral("receive-number"), QStringLiteral("INV-7"));

    go(QStringLiteral("/main"));
    EXPECT_EQ(number(), nullptr);
    go(QStringLiteral("/main/receive"));
    ASSERT_TRUE(waitUntil([this] { return number() != nullptr; }));
    EXPECT_EQ(number()->text(), QStringLiteral("INV-7")) << "the runtime keeps the page's draft";
    EXPECT_NO_FATAL_FAILURE(saveLooks(QStringLiteral("main-receive-route")));
}

}  // namespace
}  // namespace tovera::test
