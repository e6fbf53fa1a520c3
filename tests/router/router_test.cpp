/*
 * Sends a Router over a small route table to many locations and checks where each lands, which
 * page and frame the RouterView shows, and how patterns and queries are read. The redirects in the
 * table are built from one sign-in stub, whose flags a test flips before it calls go() or
 * refresh(). The view is made on first use, so the tests of routing alone run without a widget on
 * screen. Pages are recognised by an object name made from their route's path.
 */
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "router/route.h"
#include "router/routed_frame.h"
#include "router/router.h"
#include "router/router_sign_in.h"
#include "router/router_view.h"
#include "support/screen_images.h"
#include "ui/controls_fixture.h"
#include "ui/design/tv_button.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

using test::settle;
using test::showAt;

// By default the main runtime is closed and nobody is signed in, but a client is present. A case
// about the user alone therefore passes the client check without setting it.
struct SignIn : RouterSignIn {
    bool mainOpen = false;
    bool user = false;
    bool client = true;
    bool mainRuntimeOpen() const override { return mainOpen; }
    bool userSignedIn() const override { return user; }
    bool userClientPresent() const override { return client; }
};

// A workspace frame that counts the sections it was handed.
class CountingFrame : public RoutedFrame {
public:
    // Notes the section on every call, repeats included, so the list shows both the order of
    // navigations and that none was presented twice.
    void present(const QString& section, QWidget* page) override {
        sections << section;
        replacePage(layout_, page_, page);
    }
    QStringList sections;

private:
    // Made with the frame as parent, so Qt installs it as the frame's layout and deletes it with
    // the frame.
    QVBoxLayout* layout_ = new QVBoxLayout(this);
    QWidget* page_ = nullptr;
};

// The path doubles as the page's identity: "/main" yields a label named "page:/main", which
// shownPage() reads back. The page maker holds its own copy of the path because it runs when the
// route is shown, after the argument is gone. An empty redirect or frame leaves the route without
// one.
Route pageRoute(const QString& path, RouteRedirect redirect = {}, RouteFrame frame = {}) {
    return {.path = path, .redirect = std::move(redirect), .frame = std::move(frame), .page = [path](Router&) {
                auto* page = new QLabel(path);
                page->setObjectName(QStringLiteral("page:") + path);
                return page;
            }};
}

// Ignores the location it is given, so a route using it is only passed through and never landed
// on.
RouteRedirect to(const QString& target) {
    return [target](const QString&) { return std::optional<QString>(target); };
}

class RouterTest : public test::LookTest {
protected:
    // The pattern "/items/:item" stands ahead of "/items/new", so the case that expects the fixed
    // route to win cannot pass through table order alone. The frames `main` and `sale` share a
    // kind and differ in section, which separates a change of section from a change of frame.
    std::vector<Route> table() {
        const RouteFrame main{.kind = QStringLiteral("main"), .section = QStringLiteral("sync")};
        const RouteFrame sale{.kind = QStringLiteral("main"), .section = QStringLiteral("sale")};
        const RouteFrame user{.kind = QStringLiteral("user"), .section = QStringLiteral("overview")};
        return {
            pageRoute(QStringLiteral("/")),
            pageRoute(QStringLiteral("/human"), {}, user),
            pageRoute(QStringLiteral("/human/reports"), userRedirect(signIn_), user),
            pageRoute(QStringLiteral("/human/customers"), userWithClientRedirect(signIn_), user),
            pageRoute(QStringLiteral("/warehouse")),
            pageRoute(QStringLiteral("/warehouse/receive"), warehouseRedirect(signIn_)),
            pageRoute(QStringLiteral("/main"), {}, main),
            pageRoute(QStringLiteral("/main/sale"), mainRedirect(signIn_), sale),
            pageRoute(QStringLiteral("/main/reports"), mainRedirect(signIn_), main),
            // A chain of five redirects settles; six do not.
            pageRoute(QStringLiteral("/hop1"), to(QStringLiteral("/hop2"))),
            pageRoute(QStringLiteral("/hop2"), to(QStringLiteral("/hop3"))),
            pageRoute(QStringLiteral("/hop3"), to(QStringLiteral("/hop4"))),
            pageRoute(QStringLiteral("/hop4"), to(QStringLiteral("/hop5"))),
            pageRoute(QStringLiteral("/hop5"), to(QStringLiteral("/"))),
            pageRoute(QStringLiteral("/hop0"), to(QStringLiteral("/hop1"))),
            pageRoute(QStringLiteral("/loop"), to(QStringLiteral("/loop"))),
            // A segment of any name, sent home when it is "gone".
            pageRoute(QStringLiteral("/items/:item"),
                      [](const QString& location) -> std::optional<QString> {
                          // The redirect gets the location that was asked for, not the pattern, so
                          // it has to take the segment out itself: "/items/gone" gives "gone".
                          if (routeParameter(QStringLiteral("/items/:item"), location, QStringLiteral("item")) ==
                              QStringLiteral("gone")) {
                              return QStringLiteral("/");
                          }
                          // No value means the route stands as asked.
                          return std::nullopt;
                      }),
            pageRoute(QStringLiteral("/items/new")),
        };
    }

    // A test may navigate before its first call here, as the frame test does; the new view then
    // has to show the route that is already current.
    RouterView& view() {
        if (!view_) {
            // One maker serves both kinds, so frames differ only by identity and by the sections
            // they recorded.
            auto frame = [] { return new CountingFrame; };
            view_ = std::make_unique<RouterView>(router_, std::map<QString, RouterView::FrameMaker>{
                                                              {QStringLiteral("main"), frame},
                                                              {QStringLiteral("user"), frame}});
            showAt(*view_, 900, 600);
        }
        return *view_;
    }

    // Settles before reading, so the name belongs to the last navigation. Without a page the name
    // is empty and the comparison fails instead of dereferencing null.
    QString shownPage() {
        settle();
        return view().page() != nullptr ? view().page()->objectName() : QString();
    }

    // The order of these members matters. table() hands signIn_ to the redirects while router_ is
    // being initialised, so signIn_ must come first. view_ comes last and is therefore destroyed
    // before the router it was made from.
    SignIn signIn_;
    Router router_{table()};
    std::unique_ptr<RouterView> view_;
};

TEST_F(RouterTest, RedirectsFollowTheSessionsAndStopAfterFive) {
    struct Case {
        const char* name;
        bool mainOpen;
        bool user;
        bool client;
        const char* asked;
        const char* lands;  // empty: the error page
    };
    // From "/hop1" the steps are hop2, hop3, hop4, hop5 and "/", which is five. "/hop0" adds one
    // in front, which makes six and ends on the error page.
    const Case cases[] = {
        {"no runtime", false, false, true, "/main/sale", "/main"},
        {"runtime open", true, false, true, "/main/sale", "/main/sale"},
        {"/main never redirects", false, false, true, "/main", "/main"},
        {"nobody signed in", false, false, true, "/human/reports", "/human"},
        {"signed in", false, true, true, "/human/reports", "/human/reports"},
        {"signed in without a client", false, true, false, "/human/customers", "/human"},
        {"signed in with a client", false, true, true, "/human/customers", "/human/customers"},
        {"warehouse sub-page signed out", false, false, true, "/warehouse/receive", "/warehouse"},
        {"five redirects in a row", false, false, true, "/hop1", "/"},
        {"six redirects in a row", false, false, true, "/hop0", ""},
        {"a redirect to itself", false, false, true, "/loop", ""},
        {"no such route", false, false, true, "/nowhere", ""},
    };
    // Each case sets all three flags, so nothing carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn_.mainOpen = c.mainOpen;
        signIn_.user = c.user;
        signIn_.client = c.client;
        router_.go(QString::fromLatin1(c.asked));
        const QString lands = QString::fromLatin1(c.lands);
        if (lands.isEmpty()) {
            EXPECT_EQ(router_.route(), nullptr);
        } else {
            // The next check dereferences the route, so a null one has to end the test here; the
            // remaining cases then do not run.
            ASSERT_NE(router_.route(), nullptr);
            EXPECT_EQ(router_.route()->path, lands);
            EXPECT_EQ(router_.location(), lands);
        }
        // Going home between cases keeps one from passing on the route its predecessor left, which
        // matters for the neighbouring cases that both expect a null route.
        router_.go(QStringLiteral("/"));
    }
}

TEST(RoutePaths, AParameterTakesOneSegmentAndTheQueryIsNotMatched) {
    struct Case {
        const char* path;
        const char* location;
        bool matches;
        const char* entry;
    };
    // A trailing slash counts as an empty segment: "/journal/" matches with an empty entry, while
    // "/journal" is one segment short and does not match. The query is cut off first, so
    // "e-17?from=list" yields "e-17".
    const Case cases[] = {
        {"/journal/:entry", "/journal/e-17", true, "e-17"},
        {"/journal/:entry", "/journal/e-17?from=list", true, "e-17"},
        {"/journal/:entry", "/journal/", true, ""},
        {"/journal/:entry", "/journal", false, ""},
        {"/journal/:entry", "/journal/e-17/lines", false, ""},
        {"/journal/:entry", "/ledger/e-17", false, ""},
        {"/chart/:entry/ledger", "/chart/a1/ledger?side=CREDIT", true, "a1"},
        {"/journal", "/journal?page=2", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        const QString path = QString::fromLatin1(c.path);
        const QString location = QString::fromLatin1(c.location);
        EXPECT_EQ(routeMatches(path, location), c.matches);
        // value_or folds a missing parameter and an empty one into the same text; the `matches`
        // column is what tells "/journal/" from "/journal".
        EXPECT_EQ(routeParameter(path, location, QStringLiteral("entry")).value_or(QString()), QString::fromLatin1(c.entry));
    }
}

TEST_F(RouterTest, ASegmentOfAnyNameMatchesOneSegmentAndItsRedirectReadsTheLocation) {
    struct Case {
        const char* name;
        const char* asked;
        const char* route;  // empty: the error page
        const char* location;
    };
    // The location keeps its escapes and query as asked, and stays as asked when no route is
    // found. Only a redirect rewrites it, here to "/".
    const Case cases[] = {
        {"any segment", "/items/a%20b?contact=x", "/items/:item", "/items/a%20b?contact=x"},
        {"a fixed route goes first", "/items/new", "/items/new", "/items/new"},
        {"the redirect reads the segment", "/items/gone", "/", "/"},
        {"an empty segment", "/items/", "/items/:item", "/items/"},
        {"one segment too many", "/items/a/b", "", "/items/a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        router_.go(QString::fromLatin1(c.asked));
        if (*c.route == 0) {
            EXPECT_EQ(router_.route(), nullptr);
        } else {
            ASSERT_NE(router_.route(), nullptr);
            EXPECT_EQ(router_.route()->path, QString::fromLatin1(c.route));
        }
        EXPECT_EQ(router_.location(), QString::fromLatin1(c.location));
        router_.go(QStringLiteral("/"));
    }
    // The query is split before it is decoded: "contact=c%26d" ends at the bare "&" and then
    // becomes "c&d". Decoding first would cut the value to "c". Names that are absent give no
    // value, not an empty string.
    const QString location = QStringLiteral("/items/a%20b?contact=c%26d&from=2025-01-01");
    EXPECT_EQ(routeParameter(QStringLiteral("/items/:item"), location, QStringLiteral("item")), QStringLiteral("a b"));
    EXPECT_EQ(routeParameter(QStringLiteral("/items/:item"), location, QStringLiteral("other")), std::nullopt);
    EXPECT_EQ(queryParameter(location, QStringLiteral("contact")), QStringLiteral("c&d"));
    EXPECT_EQ(queryParameter(location, QStringLiteral("to")), std::nullopt);
}

TEST_F(RouterTest, AnUnknownLocationShowsTheErrorPageWhoseButtonGoesHome) {
    // Made before the navigation, so the view has to react to a change and not just read the route
    // when it is built.
    view();
    // "/main" is in the table, but a known first segment is not enough for a match.
    router_.go(QStringLiteral("/main/nowhere"));
    settle();
    auto* home = view().findChild<TvButton*>(QStringLiteral("router-error-home"));
    ASSERT_NE(home, nullptr);
    EXPECT_NE(view().findChild<QWidget*>(QStringLiteral("sticky-footer")), nullptr);
    test::expectButtonLabelsFit(view());
    EXPECT_TRUE(test::saveScreenImage(&view(), QStringLiteral("router-error")));
    home->click();
    EXPECT_EQ(shownPage(), QStringLiteral("page:/"));
    EXPECT_EQ(router_.location(), QStringLiteral("/"));
}

TEST_F(RouterTest, AFrameStaysWhileItsKindDoesAndIsReplacedByAnother) {
    signIn_.mainOpen = true;
    router_.go(QStringLiteral("/main"));
    // Kept to compare identities later. Once "/human" is shown this frame has been replaced, so
    // from there on the pointer may be compared but not dereferenced.
    RoutedFrame* mainFrame = view().frame();
    EXPECT_EQ(shownPage(), QStringLiteral("page:/main"));

    router_.go(QStringLiteral("/main/sale"));
    EXPECT_EQ(shownPage(), QStringLiteral("page:/main/sale"));
    EXPECT_EQ(view().frame(), mainFrame);
    // The cast holds because the view's makers build nothing but CountingFrame. Exactly two
    // entries mean one present() for each navigation.
    EXPECT_EQ(static_cast<CountingFrame*>(mainFrame)->sections,
              (QStringList{QStringLiteral("sync"), QStringLiteral("sale")}));
    // The pages are the only labels here, so a count of one shows the old page was deleted and not
    // merely hidden.
    EXPECT_EQ(view().findChildren<QLabel*>().size(), 1) << "the previous page is gone";

    router_.go(QStringLiteral("/human"));
    EXPECT_EQ(shownPage(), QStringLiteral("page:/human"));
    EXPECT_NE(view().frame(), mainFrame);
    EXPECT_TRUE(view().findChildren<CountingFrame*>().size() == 1);
}

TEST_F(RouterTest, RefreshRerunsOnlyTheCurrentRedirect) {
    signIn_.mainOpen = true;
    router_.go(QStringLiteral("/main/sale"));
    QWidget* salePage = view().page();
    int changes = 0;
    // Connected after the first navigation, so the count covers only what follows.
    QObject::connect(&router_, &Router::changed, [&changes] { ++changes; });

    router_.refresh();
    EXPECT_EQ(changes, 0) << "nothing changed, so the page stays";
    EXPECT_EQ(view().page(), salePage);

    // With the runtime closed, the redirect of "/main/sale" now yields "/main", which is the one
    // change counted below.
    signIn_.mainOpen = false;
    router_.refresh();
    EXPECT_EQ(router_.location(), QStringLiteral("/main"));
    EXPECT_EQ(shownPage(), QStringLiteral("page:/main"));

    // The runtime opening again does not send the user back to the sale page.
    signIn_.mainOpen = true;
    // The current route is now "/main", which has no redirect to run, and the sale location asked
    // for earlier is not tried again.
    router_.refresh();
    EXPECT_EQ(router_.location(), QStringLiteral("/main"));
    EXPECT_EQ(changes, 1);

    // A redirect that yields nothing on refresh leaves the error page alone too.
    router_.go(QStringLiteral("/nowhere"));
    router_.refresh();
    EXPECT_EQ(router_.route(), nullptr);
}

}  // namespace
}  // namespace tovera
