#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "protocol/core/json.h"

class QBoxLayout;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QVBoxLayout;

namespace tovera {

class CategoryChoices;
class ManagementPayoutsController;
class NoticeBanner;
class PanelHeading;
class TextView;
class ToveraPanel;
class TvButton;

// The management payouts page of one signed-in user: the notices, the form
// of a new payout, the checks of the user's branches when there are any, and
// the chosen branch's recent payouts. Two columns from 1180 wide, else one.
// It shows its controller and asks the confirmations; the controller works.
class ManagementPayoutsPage : public QWidget {
    Q_OBJECT
public:
    explicit ManagementPayoutsPage(ManagementPayoutsController& controller, QWidget* parent = nullptr);

    ManagementPayoutsController& controller() const noexcept { return controller_; }

    // The failure's words in the language in force, "" without one.
    QString failureText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void arrange();
    void retranslate();
    void refreshForm();
    void refreshChecks();
    void refreshList();
    QCoro::Task<void> draw();
    QCoro::Task<void> dismiss(Json difference);
    QCoro::Task<void> recordShort(Json shift);

    ManagementPayoutsController& controller_;
    QVBoxLayout* outer_;
    QWidget* title_ = nullptr;
    QWidget* content_;
    QBoxLayout* columns_;
    QVBoxLayout* side_;
    NoticeBanner* problem_;
    NoticeBanner* shortRecorded_;
    NoticeBanner* drawn_;

    ToveraPanel* form_;
    PanelHeading* formHeading_;
    TextView* noBranch_;
    QWidget* fields_;
    QBoxLayout* branchAmount_;
    TextView* branchLabel_;
    QComboBox* branch_;
    TextView* amountLabel_;
    QLineEdit* amount_;
    QWidget* categoryBox_;
    TextView* categoryLabel_;
    CategoryChoices* categories_;
    TextView* reasonLabel_;
    QLineEdit* reason_;
    TvButton* save_;

    ToveraPanel* checks_;
    PanelHeading* checksHeading_;
    QVBoxLayout* checkCards_;
    std::optional<std::string> checksShown_;

    ToveraPanel* list_;
    PanelHeading* listHeading_;
    QProgressBar* progress_;
    TextView* listNote_;
    QVBoxLayout* payoutCards_;
    std::optional<std::string> listShown_;

    std::optional<bool> twoColumns_;
    std::optional<bool> wideForm_;
};

}  // namespace tovera
