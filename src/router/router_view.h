#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <map>

class QVBoxLayout;

namespace tovera {

class RoutedFrame;
class Router;

// What the router shows: the current route's frame with its page, above the
// sticky footer ("sticky-footer"). A frame stays while the routes that follow
// one another share its kind; another kind replaces it. The "plain" kind is
// built in; every other kind comes from its maker.
class RouterView : public QWidget {
    Q_OBJECT
public:
    using FrameMaker = std::function<RoutedFrame*()>;

    RouterView(Router& router, std::map<QString, FrameMaker> frameMakers, QWidget* parent = nullptr);

    RoutedFrame* frame() const noexcept { return frame_; }
    QWidget* page() const noexcept { return page_; }

private:
    void show();
    RoutedFrame* makeFrame(const QString& kind) const;

    Router& router_;
    std::map<QString, FrameMaker> frameMakers_;
    QVBoxLayout* slot_;
    RoutedFrame* frame_ = nullptr;
    QString frameKind_;
    QWidget* page_ = nullptr;
};

}  // namespace tovera
