#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tovera {

class MainAuthController;
class MainRuntime;

// A Main page's host: "Main service unavailable." under `unavailableKey`
// without an open runtime; else the page `bind` makes for that runtime, made
// anew for each runtime the Main opens. `isCurrent` tells the page whether
// the Main still holds its very runtime.
class MainRuntimeHost : public QWidget {
    Q_OBJECT
public:
    using Bind = std::function<QWidget*(MainRuntime& runtime, std::function<bool()> isCurrent)>;

    MainRuntimeHost(MainAuthController& main, QString unavailableKey, Bind bind, QWidget* parent = nullptr);

private:
    void render();

    MainAuthController& main_;
    QString unavailableKey_;
    Bind bind_;
    MainRuntime* runtime_ = nullptr;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
};

// Calls `load` now and after every snapshot the runtime publishes, while `page` stands.
void loadOnEachSnapshot(QWidget& page, MainRuntime& runtime, std::function<void()> load);

}  // namespace tovera
