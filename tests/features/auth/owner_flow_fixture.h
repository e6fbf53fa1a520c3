#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "features/auth/human_session_fixture.h"
#include "features/journals/count_policy_intents.h"
#include "features/journals/count_review_intents.h"
#include "features/journals/payment_intents.h"
#include "support/event_loop_wait.h"
#include "support/screen_images.h"
#include "ui/controls_fixture.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {

// The owner signed in to a controller that holds the command journals over the fixture's secure store.
class OwnerFlowFixture : public HumanSessionFixture {
protected:
    void SetUp() override { restart(); }
    void TearDown() override { controller_.reset(); }

    // A new session over new journal objects on the same secure store, as after a restart of the program.
    void restart() {
        controller_.reset();
        payments_ = std::make_unique<HumanPaymentIntents>(store_, cloud_.origin());
        countPolicies_ = std::make_unique<CountPolicyIntents>(store_, cloud_.origin());
        countReviews_ = std::make_unique<CountReviewIntents>(store_, cloud_.origin());
        controller_ = std::make_unique<HumanAuthController>(
            &client_, store_, HumanJournals{payments_.get(), countPolicies_.get(), countReviews_.get()});
        signInOwner();
    }

    template <typename Widget = QAbstractButton>
    Widget* keyed(QWidget& in, const QString& key) const {
        auto* found = in.findChild<Widget*>(key);
        EXPECT_NE(found, nullptr) << key.toStdString();
        return found;
    }
    // Presses the button and waits until the flow it started ended.
    void press(QWidget& in, const QString& key) {
        QAbstractButton* button = keyed(in, key);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        ASSERT_TRUE(waitUntil([&] { return !controller_->busy(); }));
    }
    // The bodies of every request to `path`, in order.
    std::vector<std::string> bodiesTo(const std::string& path, const std::string& method = "POST") const {
        std::vector<std::string> bodies;
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.path() == path && request.method == method) bodies.push_back(request.body);
        }
        return bodies;
    }

    // Saves the panel's image in both languages and themes, narrow and wide, with its texts whole.
    static void saveInEveryLook(QWidget& panel, const QString& name, int wideWidth = 1000) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(&panel);
        layout->addStretch(1);
        for (const bool arabic : {false, true}) {
            for (const bool dark : {false, true}) {
                ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
                for (const auto& [width, form] : {std::pair{420, "narrow"}, std::pair{wideWidth, "wide"}}) {
                    SCOPED_TRACE(std::string(form) + (arabic ? " ar" : " en") + (dark ? " dark" : " light"));
                    showAt(window, width, 760);
                    settle();
                    expectButtonLabelsFit(window);
                    expectTextsWhole(window);
                    EXPECT_TRUE(saveScreenImage(&window, name, QString::fromLatin1(form)));
                }
            }
        }
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        layout->removeWidget(&panel);
        panel.setParent(nullptr);
    }

    std::unique_ptr<HumanPaymentIntents> payments_;
    std::unique_ptr<CountPolicyIntents> countPolicies_;
    std::unique_ptr<CountReviewIntents> countReviews_;
};

}  // namespace tovera::test
