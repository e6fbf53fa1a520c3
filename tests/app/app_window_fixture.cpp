#include "app/app_window_fixture.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include "features/main/main_auth_controller.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "support/untimed_transport_clock.h"
#include "transport/human_cloud_client.h"

namespace tovera::test {

void AppWindowTest::SetUp() {
    PreferencesTest::SetUp();
    preferences_ = loadFollowed(file());
    memory_ = std::make_unique<SharedUpdateMemory>(preferences_->store());
    updates_ = std::make_unique<AppUpdates>(feed_, installer_, *memory_, patches_, clock_, scheduler_);
}

void AppWindowTest::TearDown() {
    stopApp();
    updates_.reset();
    PreferencesTest::TearDown();
}

void AppWindowTest::submitMainSignIn() {
    typeInto(QStringLiteral("main-login-account"), QStringLiteral("A-1001"));
    typeInto(QStringLiteral("main-login-username"), QStringLiteral("Till One"));
    typeInto(QStringLiteral("main-login-password"), QStringLiteral("secret words"));
    QTest::keyClick(visible<QLineEdit>(QStringLiteral("main-login-password")), Qt::Key_Return);
}

void AppWindowTest::startApp() {
    // A driver of an earlier window would reach into the window that went with it.
    driver_.reset();
    window_ = std::make_unique<HostWindow>();
    window_->open(QStringLiteral("Tovera POS"), QPoint(10, 10), QSize(1280, 720));
    app_ = new ToveraApp(ToveraAppInputs{
        .preferences = *preferences_,
        .updates = *updates_,
        .secureStore = secure_,
        .apiOrigin = cloud_.origin(),
        .applicationSupport = path(QStringLiteral("support")),
        .cloud = untimedCloudSettings(cloud_.clientTls()),
        .lan = lan_,
        .mainEnvironment = mainEnvironment_,
        .fileSelector = &files_,
        .userTime = userTime_,
    });
    window_->setContent(app_);
    if (HumanCloudClient* client = app_->humanController().client()) pageReads_.emplace(client->client());
    ASSERT_TRUE(waitUntil([this] { return !app_->mainController().busy(); })) << "the restore did not end";
}

void AppWindowTest::stopApp() {
    if (!window_) return;
    pageReads_.reset();
    runTask(app_->shutDown());
    window_.reset();
    app_ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void AppWindowTest::saveLooks(const QString& name, QSize wide, QSize narrow, Shows shows, const std::function<void()>& arrange) {
    struct Look {
        bool arabic;
        bool dark;
    };
    for (const Look look : {Look{false, false}, Look{false, true}, Look{true, false}, Look{true, true}}) {
        ASSERT_TRUE(useLook(*preferences_, look.arabic, look.dark));
        for (const auto& [variant, size] : {std::pair{QStringLiteral("wide"), wide}, std::pair{QStringLiteral("narrow"), narrow}}) {
            EXPECT_TRUE(resizeForImage(*window_, size, shows));
            if (arrange) {
                arrange();
                QCoreApplication::processEvents();
            }
            EXPECT_TRUE(saveScreenImage(window_.get(), name, variant));
            expectButtonLabelsFit(*window_);
            expectTextsWhole(*window_);
        }
    }
    ASSERT_TRUE(useLook(*preferences_, false, false));
    window_->resize(1280, 720);
}

}  // namespace tovera::test
