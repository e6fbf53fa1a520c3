#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tovera {

class MainAuthController;
class MainRuntime;

// The route host of a Main page: "Main service unavailable." (keyed
// `unavailableKey`) while no Main runtime is open, else the page `bind` makes
// for the open runtime, made anew for each runtime the Main opens.
class MainRuntimeHost : public QWidget {
    Q_OBJECT
public:
    using Bind = std::function<QWidget*(MainRuntime&)>;

    MainRuntimeHost(MainAuthController& main, QString unavailableKey, Bind bind, QWidget* parent = nullptr);

    // The page of the open runtime; none while the notice shows.
    QWidget* page() const noexcept { return page_; }

private:
    void render();

    MainAuthController& main_;
    QString unavailableKey_;
    Bind bind_;
    MainRuntime* runtime_ = nullptr;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
    QWidget* page_ = nullptr;
};

// Calls `load` now and after every snapshot the runtime publishes, while `page` stands.
void loadOnEachSnapshot(QWidget& page, MainRuntime& runtime, std::function<void()> load);

}  // namespace tovera
