#include <gtest/gtest.h>

#include "app/app_routes.h"
#include "router/router.h"
#include "router/router_view.h"
#include "ui/app_preferences.h"
#include "ui/controls_fixture.h"
#include "ui/design/tv_button.h"
#include "ui/preferences_fixture.h"

namespace tovera {
namespace {

using test::settle;
using test::showAt;

class AppRoutesTest : public test::PreferencesTest {};

TEST_F(AppRoutesTest, TheChooserOpensAtTheStartAndItsButtonsNavigateThroughTheRouter) {
    auto preferences = loadFollowed(file());
    Router router(appRoutes({.preferences = *preferences}));
    RouterView view(router, {});
    showAt(view, 1280, 800);
    ASSERT_NE(router.route(), nullptr);
    EXPECT_EQ(router.location(), QStringLiteral("/"));
    auto* main = view.findChild<TvButton*>(QStringLiteral("mode-main"));
    ASSERT_NE(main, nullptr);
    main->click();
    EXPECT_EQ(router.location(), QStringLiteral("/")) << "navigation waits for the current event to end";
    settle();
    EXPECT_EQ(router.location(), QStringLiteral("/main"));
    EXPECT_EQ(router.route(), nullptr) << "the Main pages are not registered yet";
    EXPECT_NE(view.findChild<TvButton*>(QStringLiteral("router-error-home")), nullptr);
}

}  // namespace
}  // namespace tovera
