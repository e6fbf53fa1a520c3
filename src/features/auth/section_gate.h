#pragma once

#include <QWidget>

#include <functional>

#include "frames/user_section.h"

class QVBoxLayout;

namespace tovera {

class HumanAuthController;

// A user-account section's page, shown only while the signed-in account may
// see the section; otherwise the closed-section page, which offers to read
// the sections again when they could not be read. It follows the controller.
class SectionGate : public QWidget {
    Q_OBJECT
public:
    SectionGate(HumanAuthController& controller, UserSection section, std::function<QWidget*()> page,
                QWidget* parent = nullptr);

private:
    enum class Shown { none, page, closed, unreadable };
    void refresh();

    HumanAuthController& controller_;
    UserSection section_;
    std::function<QWidget*()> page_;
    QVBoxLayout* layout_;
    QWidget* shownWidget_ = nullptr;
    Shown shown_ = Shown::none;
};

}  // namespace tovera
