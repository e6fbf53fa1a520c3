#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include "app/app_window_fixture.h"
#include "features/auth/auth_controller.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/fake_human_service.h"
#include "ui/design/text_view.h"

namespace tovera::test {

// The whole app running in its real window, signed in to a user account by
// typing, as a person does.
class HumanWindowTest : public AppWindowTest {
protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        startApp();
    }

    HumanAuthController& human() const { return app_->humanController(); }
    bool showsText(const QString& text) const {
        for (TextView* view : app_->window()->findChildren<TextView*>()) {
            if (view->isVisible() && view->text() == text) return true;
        }
        // Long lists draw their rows from a model.
        for (QAbstractItemView* list : app_->window()->findChildren<QAbstractItemView*>()) {
            if (!list->isVisible() || list->model() == nullptr) continue;
            const QAbstractItemModel& model = *list->model();
            for (int row = 0; row < model.rowCount(); ++row) {
                if (model.data(model.index(row, 0), Qt::DisplayRole).toString().contains(text)) return true;
            }
        }
        return false;
    }
    // Pages the router replaced go now, as the app's own loop would have let them.
    static void dropReplacedPages() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void go(const QString& location) {
        app_->router().go(location);
        dropReplacedPages();
    }
    // Picks a choice of a drop-down with the keyboard, as a person does.
    void pickDown(const QString& key, int presses) {
        auto* box = visible<QComboBox>(key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        box->setFocus();
        for (int press = 0; press < presses; ++press) QTest::keyClick(box, Qt::Key_Down);
    }
    // Types the sign-in of the pharmacy's account and waits until it ended signed in.
    void signIn(const QString& username, const QString& password) {
        dropReplacedPages();
        typeInto("human-login-account", FakeHumanService::kAccountNumber);
        typeInto("human-login-username", username);
        typeInto("human-login-password", password);
        QTest::keyClick(visible<QLineEdit>("human-login-password"), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([this] { return human().signedIn() && !human().busy(); }));
    }
};

}  // namespace tovera::test
