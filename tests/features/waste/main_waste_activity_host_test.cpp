// The route host of the Main's Waste activity over the Main session controller.
#include <gtest/gtest.h>

#include "features/main/main_session_fixture.h"
#include "features/waste/main_waste_activity_controller.h"
#include "features/waste/main_waste_activity_host.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

// Follows one host across a sign-in. With no runtime open it shows the service as unavailable;
// after signing in on the same controller it must put up the page bound to the new runtime,
// without being rebuilt. Texts are looked up by key among the views visible within the host, so a
// hidden or missing view reads as an empty string.
class MainWasteActivityHostTest : public MainSessionTest {
protected:
    void TearDown() override {
        // The host was built on the session controller, so it goes before the base fixture tears
        // down.
        host_.reset();
        MainSessionTest::TearDown();
    }
    QString shownText(const QString& key) const {
        for (TextView* view : host_->findChildren<TextView*>(key)) {
            if (view->isVisibleTo(host_.get())) return view->text();
        }
        return {};
    }

    std::unique_ptr<MainWasteActivityHost> host_;
};

TEST_F(MainWasteActivityHostTest, WithoutARuntimeTheServiceIsUnavailableAndTheOpenRuntimeGetsItsPage) {
    controller_ = makeController(client_.get());
    host_ = std::make_unique<MainWasteActivityHost>(*controller_);
    showAt(*host_, 1280, 900);
    EXPECT_EQ(shownText("main-waste-service-unavailable"), "Main service unavailable.");
    EXPECT_EQ(host_->findChild<BoundMainWaste*>(), nullptr);

    signIn(*controller_);
    ASSERT_NE(controller_->runtime(), nullptr);
    settle();
    auto* bound = host_->findChild<BoundMainWaste*>();
    ASSERT_NE(bound, nullptr);
    // The page exists before its first load has ended; the empty-list text is checked after that.
    ASSERT_TRUE(waitUntil([&] { return !bound->controller().loading(); }));
    settle();
    EXPECT_EQ(shownText("main-waste-empty"), "No Waste on this Main yet.");
    EXPECT_EQ(shownText("main-waste-service-unavailable"), "");
}

}  // namespace
}  // namespace tovera::test
