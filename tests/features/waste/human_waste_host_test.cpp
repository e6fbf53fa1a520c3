/*
 * Checks that HumanWasteHost follows the login: it shows a Waste page while a user is signed in
 * and the Waste journal is present, and a translated unavailable text otherwise. Tests change the
 * session through the auth controller, let the event loop settle, then look at the host's page and
 * visible texts. useJournal has to come before the sign-in and makeHost, because it replaces the
 * auth controller that both use.
 */
#include <gtest/gtest.h>

#include <QPointer>

#include <memory>

#include "features/auth/human_session_fixture.h"
#include "features/journals/waste_intents.h"
#include "features/waste/human_waste_host.h"
#include "features/waste/human_waste_screen.h"
#include "support/event_loop_wait.h"
#include "support/fake_waste_service.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

class HumanWasteHostTest : public HumanSessionFixture {
protected:
    // The host goes first, while the auth controller it was given still exists. The look is one
    // shared instance, so English and the light theme are put back for the next test.
    void TearDown() override {
        host_.reset();
        settle();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    }
    void useJournal() { controller_ = std::make_unique<HumanAuthController>(&client_, store_, HumanJournals{.waste = &journal_}); }
    void makeHost() {
        host_ = std::make_unique<HumanWasteHost>(*controller_);
        showAt(*host_, 1280, 1400);
        settle();
    }
    // An empty string means that the text is missing or hidden, so a comparison with the sentence
    // also proves that it is on show.
    QString unavailable() const {
        auto* text = host_->findChild<TextView*>(QStringLiteral("bound-page-unavailable"));
        return text != nullptr && text->isVisibleTo(host_.get()) ? text->text() : QString();
    }
    // Goes through all widgets with the key, so a hidden one cannot mask a visible one.
    bool showsNote(const QString& key) const {
        for (TextView* text : host_->findChildren<TextView*>(key)) {
            if (text->isVisibleTo(host_.get())) return true;
        }
        return false;
    }
    // The page read the journal (nothing saved) and its lot and recent lists, so no call is left running.
    bool pageRead() const {
        return showsNote(QStringLiteral("waste-saved-none")) && showsNote(QStringLiteral("waste-lots-none")) &&
               showsNote(QStringLiteral("waste-recent-none"));
    }

    FakeWasteService waste_{cloud_, service_};
    HumanWasteIntents journal_{store_, cloud_.origin()};
    std::unique_ptr<HumanWasteHost> host_;
};

TEST_F(HumanWasteHostTest, ASignOutShowsTheUnavailableTextAndEverySignInAFreshPage) {
    useJournal();
    makeHost();
    EXPECT_EQ(unavailable(), QStringLiteral("Waste actions are unavailable for this session."));
    signInOwner();
    settle();
    ASSERT_NE(host_->page(), nullptr);
    // The pointer turns null when the screen is destroyed, which lets the test prove later that
    // the old page was not reused.
    QPointer<QWidget> first = host_->page()->screen();
    ASSERT_NE(qobject_cast<HumanWasteScreen*>(first.data()), nullptr);
    ASSERT_TRUE(waitUntil([&] { return pageRead(); }));

    runTask(controller_->logout());
    settle();
    EXPECT_EQ(host_->page(), nullptr);
    EXPECT_EQ(unavailable(), QStringLiteral("Waste actions are unavailable for this session."));
    // Changes the language while no page exists, so the host itself has to translate its text
    // again.
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    settle();
    EXPECT_EQ(unavailable(), QStringLiteral("إجراءات الهالك غير متاحة لهذه الجلسة."));
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);

    signInOwner();
    settle();
    ASSERT_NE(host_->page(), nullptr);
    EXPECT_TRUE(first.isNull()) << "the old page and its screen are gone";
    EXPECT_NE(host_->page()->screen(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return pageRead(); })) << "the new controller reads the journal afresh";
}

// useJournal is left out here, so the fixture's own auth controller is used and a valid sign-in
// alone does not bring up a page.
TEST_F(HumanWasteHostTest, WithoutTheWasteJournalThePageIsUnavailable) {
    signInOwner();
    makeHost();
    EXPECT_EQ(host_->page(), nullptr);
    EXPECT_EQ(unavailable(), QStringLiteral("Waste actions are unavailable for this session."));
}

}  // namespace
}  // namespace tovera::test
