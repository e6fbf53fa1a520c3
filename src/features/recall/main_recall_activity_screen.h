#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/recall/main_recall_activity_words.h"

class QVBoxLayout;

namespace tovera {

class MainRecallActivityController;

// The recalls this Main knows of by filter, and the chosen one's details
// with its recovery actions. Redrawn on every change of the controller, the
// filter, the chosen row and the look; the filter and the chosen row
// survive reloads.
class MainRecallActivityScreen : public QWidget {
    Q_OBJECT
public:
    // `onOpenSync` goes to the Main's synchronization and recovery page.
    MainRecallActivityScreen(MainRecallActivityController& controller, std::function<void()> onOpenSync,
                             QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    QWidget* toolbar();
    QWidget* list(const std::vector<const MainRecallActivityRecord*>& shown, const MainRecallActivityRecord* chosen);
    std::vector<QWidget*> detail(const MainRecallActivityRecord& record);
    // Among the rows shown: the tapped one, else the first failed, else the first.
    const MainRecallActivityRecord* chosen(const std::vector<const MainRecallActivityRecord*>& shown) const;

    MainRecallActivityController& controller_;
    std::function<void()> onOpenSync_;
    RecallFilter filter_ = RecallFilter::all;
    std::optional<std::string> selectedId_;
    // Drawn for a window as narrow as a phone's.
    bool phone_ = false;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
};

}  // namespace tovera
