#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/write/shift_to_close.h"
#include "protocol/reports/closing_shift.h"

class QHBoxLayout;
class QVBoxLayout;

namespace tovera {

class CountedCashPanel;
class LocalMainReportData;
class ReportController;
class ToggleButton;

// The Main's report kinds, in the order of their buttons.
enum class MainReport { sales, expiration, closingShift };

// The Main's Reports page: the last 30 days' sales, the expiration report and
// a shift's closing figures with its counted cash, all worked out on this
// computer. Opens on the shift the shift-close gate requires, when there is
// one, and on the sales otherwise. The page follows the controller; the
// counted-cash panel stays while the same shift is shown.
class MainReportScreen : public QWidget {
    Q_OBJECT
public:
    MainReportScreen(ReportController& controller, std::shared_ptr<LocalMainReportData> data,
                     QWidget* parent = nullptr);
    ~MainReportScreen() override;

    QCoro::Task<void> open(MainReport kind);
    // Works the chosen day and times out.
    QCoro::Task<void> showShift();
    // The slip of the shift, with the counted cash when given; the outcome as the note.
    QCoro::Task<void> printSlip(ClosingShift shift, std::optional<ReportAmount> counted);

    MainReport kind() const noexcept { return kind_; }
    const std::vector<std::string>& days() const noexcept { return days_; }
    const std::optional<std::string>& day() const noexcept { return day_; }
    const std::string& from() const noexcept { return from_; }
    const std::string& to() const noexcept { return to_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> start();
    QCoro::Task<void> openShiftToClose(ShiftToClose required);
    QCoro::Task<void> chooseDay();
    QCoro::Task<void> chooseTime(bool from);
    // The page body again: its title and subtitle follow the kind.
    void build();
    // What follows the controller: notices, the shift's controls and the report.
    void render();
    // The kind buttons are built again on a switch and disabled while a report loads: the one holding the
    // keyboard leaves it with the screen meanwhile and takes it back after, rather than it moving on to
    // the sidebar.
    void holdKeyboard();
    void returnKeyboard();
    QWidget* controls();
    QWidget* reportArea();

    ReportController& controller_;
    std::shared_ptr<LocalMainReportData> data_;
    MainReport kind_ = MainReport::sales;
    std::vector<std::string> days_;
    std::optional<std::string> day_;
    std::string from_ = "08:00";
    std::string to_ = "15:00";
    std::string dayStart_ = "08:00";
    std::optional<QString> note_;
    std::optional<ShiftToClose> shiftToClose_;
    bool started_ = false;
    // A kind was opened: the gate's first read, when it requires no shift, leaves the page on it.
    bool opened_ = false;

    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    std::vector<ToggleButton*> kinds_;
    // The kind button whose keyboard the screen holds.
    std::optional<std::size_t> keyboardKind_;
    QPointer<QWidget> page_;
    // Only the newest page body may take the page: an older one deleted later
    // must not lay it out again and take it with it.
    int builds_ = 0;
    QVBoxLayout* pageLayout_ = nullptr;
    // The panel of the shift the controller holds, kept across renders.
    QPointer<CountedCashPanel> panel_;
    const ClosingShift* panelShift_ = nullptr;
};

}  // namespace tovera
