/*
 * Matches locations against route paths, extracts their parameters and builds the redirects that
 * guard routes. Matching and path parameters go through the same fit, so a parameter is found only
 * in a location that matches. The redirects hold a condition and ask it anew on each call, so they
 * follow the sign-in state as it changes.
 */
#include "router/route.h"

#include <QUrl>
#include <QUrlQuery>

#include "router/router_sign_in.h"

namespace tovera {

namespace {

// The target's own route must not be guarded by the same condition: while it is closed, the router
// would be sent to that target again and again until it gives up.
RouteRedirect unless(std::function<bool()> open, QString target) {
    return [open = std::move(open), target = std::move(target)](const QString&) -> std::optional<QString> {
        if (open()) return std::nullopt;
        return target;
    };
}

// The result is a view into the location and is valid only as long as that string lives.
QStringView pathOf(const QString& location) {
    const qsizetype query = location.indexOf(u'?');
    return query < 0 ? QStringView(location) : QStringView(location).left(query);
}

// The location's segment for each segment of the route, or none when they do not fit.
std::optional<QList<QStringView>> fit(const QString& routePath, const QString& location) {
    const QList<QStringView> wanted = QStringView(routePath).split(u'/');
    const QList<QStringView> given = pathOf(location).split(u'/');
    // Empty segments count, so "/main" has two and "/main/" three, and the two do not match.
    if (wanted.size() != given.size()) return std::nullopt;
    for (qsizetype at = 0; at < wanted.size(); ++at) {
        if (!wanted[at].startsWith(u':') && wanted[at] != given[at]) return std::nullopt;
    }
    return given;
}

}  // namespace

bool routeMatches(const QString& routePath, const QString& location) {
    return fit(routePath, location).has_value();
}

std::optional<QString> routeParameter(const QString& routePath, const QString& location, const QString& name) {
    const std::optional<QList<QStringView>> given = fit(routePath, location);
    if (!given) return std::nullopt;
    const QList<QStringView> wanted = QStringView(routePath).split(u'/');
    for (qsizetype at = 0; at < wanted.size(); ++at) {
        if (wanted[at].startsWith(u':') && wanted[at].mid(1) == name) {
            // Decoding comes after the split, so an encoded slash stays inside its segment:
            // "/item/a%2Fb" against "/item/:id" gives "a/b".
            return QUrl::fromPercentEncoding(given->at(at).toUtf8());
        }
    }
    return std::nullopt;
}

std::optional<QString> queryParameter(const QString& location, const QString& name) {
    const qsizetype at = location.indexOf(u'?');
    if (at < 0) return std::nullopt;
    const QUrlQuery query(location.mid(at + 1));
    // Keeps a parameter that is present but empty, as in "?q=", apart from one that is absent.
    // When a name is repeated, the first value is returned.
    if (!query.hasQueryItem(name)) return std::nullopt;
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

RouteRedirect mainRedirect(const RouterSignIn& signIn) {
    // The sign-in object is captured by reference, here and in the redirects below, so it must
    // outlive the route table that holds them.
    return unless([&signIn] { return signIn.mainRuntimeOpen(); }, QStringLiteral("/main"));
}

RouteRedirect userRedirect(const RouterSignIn& signIn) {
    return unless([&signIn] { return signIn.userSignedIn(); }, QStringLiteral("/human"));
}

RouteRedirect userWithClientRedirect(const RouterSignIn& signIn) {
    return unless([&signIn] { return signIn.userSignedIn() && signIn.userClientPresent(); },
                  QStringLiteral("/human"));
}

RouteRedirect warehouseRedirect(const RouterSignIn& signIn) {
    return unless([&signIn] { return signIn.userSignedIn(); }, QStringLiteral("/warehouse"));
}

}  // namespace tovera
