/*
 * Keeps the frame and page on screen in step with the router. The constructor builds the layout,
 * subscribes to Router::changed and then calls show() once itself, so the starting location
 * appears without waiting for a change. Each later change runs show() again, which settles the
 * frame first and then hands it the page to present.
 */
#include "router/router_view.h"

#include <QVBoxLayout>

#include "router/routed_frame.h"
#include "router/router.h"
#include "router/router_error_page.h"
#include "ui/layout_helpers.h"
#include "ui/sticky_footer.h"

namespace tovera {

RouterView::RouterView(Router& router, std::map<QString, FrameMaker> frameMakers, QWidget* parent)
    : QWidget(parent), router_(router), frameMakers_(std::move(frameMakers)), slot_(new QVBoxLayout) {
    slot_->setContentsMargins(0, 0, 0, 0);
    slot_->setSpacing(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(slot_, 1);
    auto* footer = new StickyFooter;
    footer->setObjectName(QStringLiteral("sticky-footer"));
    layout->addWidget(footer);
    connect(&router_, &Router::changed, this, [this] { show(); });
    show();
}

RoutedFrame* RouterView::makeFrame(const QString& kind) const {
    // The default RouteFrame names the built-in kind. A route with another kind needs an entry in
    // frameMakers_, because at() throws std::out_of_range without one.
    if (kind == RouteFrame{}.kind) return new PlainFrame;
    return frameMakers_.at(kind)();
}

void RouterView::show() {
    const Route* route = router_.route();
    const RouteFrame placement = route != nullptr ? route->frame : RouteFrame{};
    // The null test covers the first pass, when no frame exists to compare with; after that only a
    // different kind builds a new one.
    if (frame_ == nullptr || placement.kind != frameKind_) {
        RoutedFrame* next = makeFrame(placement.kind);
        QWidget* held = frame_;
        replacePage(slot_, held, next);
        frame_ = next;
        frameKind_ = placement.kind;
    }
    if (route != nullptr) {
        page_ = route->page(router_);
    } else {
        page_ = new RouterErrorPage(router_.location(), [this] { router_.go(QStringLiteral("/")); });
    }
    frame_->present(placement.section, page_);
}

}  // namespace tovera
