#pragma once

#include <QWidget>

class QVBoxLayout;

namespace tovera {

class MainAuthController;
class MainRuntime;

// "/main/write-offs": the write-offs page of the open Main runtime, a new
// page (filter back to all, a first read) for each new runtime; without a
// runtime, "Main service unavailable.".
class MainWriteOffHost : public QWidget {
    Q_OBJECT
public:
    explicit MainWriteOffHost(MainAuthController& main, QWidget* parent = nullptr);

private:
    void render();

    MainAuthController& main_;
    MainRuntime* runtime_ = nullptr;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
};

}  // namespace tovera
