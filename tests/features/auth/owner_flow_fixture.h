#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QWidget>

#include <memory>

#include "features/auth/human_session_fixture.h"
#include "features/journals/count_policy_intents.h"
#include "features/journals/payment_intents.h"
#include "support/event_loop_wait.h"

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
        controller_ = std::make_unique<HumanAuthController>(&client_, store_,
                                                            HumanJournals{payments_.get(), countPolicies_.get()});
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

    std::unique_ptr<HumanPaymentIntents> payments_;
    std::unique_ptr<CountPolicyIntents> countPolicies_;
};

}  // namespace tovera::test
