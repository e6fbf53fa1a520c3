#pragma once

#include <QString>

#include <vector>

class QWidget;

namespace tovera {

class MainAuthController;
class ToveraPanel;

// A titled panel of the Main pages: the heading, 8 px, then the children at
// the panel's width, one under another.
ToveraPanel* mainPanel(const QString& title, const std::vector<QWidget*>& children);

// The notices of the controller's failure, in the language in force; none without one.
std::vector<QWidget*> mainFailureNotices(const MainAuthController& controller);

// What a Main page shows while no Main runtime is open: "Main service
// unavailable.", muted and centred, following the language.
QWidget* mainUnavailableNotice(const QString& objectName);

}  // namespace tovera
