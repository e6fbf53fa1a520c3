#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace tovera {

class BusyBar;
class HumanNotification;
class InboxController;
class LocalClock;
class ReportPageBody;

// The inbox page over one controller: the filters and the limit, the loaded
// notifications as cards, and the chosen one in full with its read mark. A
// severity filter only narrows what is shown; nothing is sent for it.
class InboxScreen : public QWidget {
    Q_OBJECT
public:
    enum class Severity { critical, warning, information };

    InboxScreen(InboxController& controller, const LocalClock& today, QWidget* parent = nullptr);

private:
    void redraw();
    void chooseSeverity(std::optional<Severity> severity);
    void chooseFilter(bool unreadOnly);
    void chooseLimit(int limit);
    QWidget* toolbar();
    QWidget* notices();
    QWidget* listContent(const std::vector<const HumanNotification*>& shown, const HumanNotification* chosen);
    QWidget* detailContent(const HumanNotification* chosen);
    QWidget* body(const HumanNotification& notification);
    QWidget* nearExpiryLots(const HumanNotification& notification);

    InboxController& controller_;
    const LocalClock& today_;
    std::optional<Severity> severity_;
    std::optional<std::string> selected_;
    BusyBar* busy_;
    ReportPageBody* page_;
    QVBoxLayout* headerLayout_;
    QVBoxLayout* listLayout_;
    QVBoxLayout* detailLayout_;
    QWidget* headerHeld_ = nullptr;
    QWidget* listHeld_ = nullptr;
    QWidget* detailHeld_ = nullptr;
};

}  // namespace tovera
