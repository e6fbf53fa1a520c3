#include "router/route.h"

#include "router/router_sign_in.h"

namespace tovera {

namespace {

RouteRedirect unless(std::function<bool()> open, QString target) {
    return [open = std::move(open), target = std::move(target)]() -> std::optional<QString> {
        if (open()) return std::nullopt;
        return target;
    };
}

}  // namespace

RouteRedirect mainRedirect(const RouterSignIn& signIn) {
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
