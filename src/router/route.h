#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tovera {

class Router;
class RouterSignIn;

// Where a route's redirect sends the location being entered, or nothing when its page may show.
using RouteRedirect = std::function<std::optional<QString>(const QString& location)>;

// The frame a page sits in: its kind ("plain", "main", ...) and, for a
// workspace frame, the section the page belongs to. Moving between two routes
// of the same kind keeps the frame and only changes its section and page.
struct RouteFrame {
    QString kind = QStringLiteral("plain");
    QString section;
    friend bool operator==(const RouteFrame&, const RouteFrame&) = default;
};

// One row of the route table: a path, an optional redirect, the frame and the
// maker of the page (a new page on each visit). A segment ":name" of the path
// stands for any one segment of a location; the query of a location is not
// matched.
struct Route {
    QString path;
    RouteRedirect redirect;
    RouteFrame frame;
    std::function<QWidget*(Router&)> page;
};

// Whether the location's path fits the route's path.
bool routeMatches(const QString& routePath, const QString& location);
// The decoded segment of the location that ":name" of the route's path stands
// for; none when the location does not fit or the path has no such segment.
std::optional<QString> routeParameter(const QString& routePath, const QString& location, const QString& name);
// The decoded value of a query parameter of the location, none when absent.
std::optional<QString> queryParameter(const QString& location, const QString& name);

// The redirects of the route table.
// "/main" while no Main runtime is open.
RouteRedirect mainRedirect(const RouterSignIn& signIn);
// "/human" while no user account is signed in.
RouteRedirect userRedirect(const RouterSignIn& signIn);
// "/human" while no user account is signed in or the build has no user-account client.
RouteRedirect userWithClientRedirect(const RouterSignIn& signIn);
// "/warehouse" while no user account is signed in.
RouteRedirect warehouseRedirect(const RouterSignIn& signIn);

}  // namespace tovera
