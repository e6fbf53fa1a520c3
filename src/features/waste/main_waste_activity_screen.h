#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "frames/pharmacy_time.h"
#include "features/waste/main_waste_activity_words.h"

class QVBoxLayout;

namespace tovera {

class MainWasteActivityController;

// The Main's Waste activity: the filters, the list of Waste commands and the
// chosen one's details. It only reads; "Refresh synchronization" asks for one
// routine sync pass before reading again. Redrawn on every change of the
// controller, the filter, the chosen row and the look.
class MainWasteActivityScreen : public QWidget {
    Q_OBJECT
public:
    // Times read on `pharmacyClock`.
    MainWasteActivityScreen(MainWasteActivityController& controller, PharmacyClockSource pharmacyClock,
                            QWidget* parent = nullptr);

private:
    void render();
    QWidget* toolbar();
    QWidget* list(const std::vector<const MainWasteActivityRecord*>& shown,
                  const MainWasteActivityRecord* chosen);
    std::vector<QWidget*> detail(const MainWasteActivityRecord* record);
    // Among the rows shown: the chosen id's, else the first needing attention, else the first.
    const MainWasteActivityRecord* chosen(const std::vector<const MainWasteActivityRecord*>& shown) const;

    MainWasteActivityController& controller_;
    PharmacyClockSource pharmacyClock_;
    WasteFilter filter_ = WasteFilter::all;
    std::optional<std::string> chosenId_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
};

}  // namespace tovera
