#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/tovera_language.h"

class QCheckBox;
class QLineEdit;
class QVBoxLayout;

namespace tovera {

class BusyBar;
class BusyButton;
class LoyaltySettingsController;
class NoticeBanner;
class TextView;
class TvButton;
enum class LoyaltyPanel;

// The notices under a loyalty panel: the controller's problem for it (with
// "Open again" where reading again helps), else its saved text.
class LoyaltyNotices : public QWidget {
    Q_OBJECT
public:
    // `top`: the room kept above the notices while they show.
    LoyaltyNotices(LoyaltySettingsController& controller, LoyaltyPanel panel, int top, QWidget* parent = nullptr);

    void refresh(const Words& saved);

private:
    LoyaltySettingsController& controller_;
    LoyaltyPanel panel_;
    NoticeBanner* problem_;
    TvButton* openAgain_;
    NoticeBanner* saved_;
};

// The programme's switch, what a point costs and is worth, the fewest points
// spent and the months to expiry; one Save sends all of it. Typing stays
// until the settings held change their row version.
class LoyaltyProgramPanel : public QWidget {
    Q_OBJECT
public:
    explicit LoyaltyProgramPanel(LoyaltySettingsController& controller, QWidget* parent = nullptr);

    // The message of the first field that fails its rule, in the language in force; none when all pass.
    static std::optional<QString> check(const QString& earnAmount, const QString& pointValue, const QString& minPoints,
                                        const QString& expiryMonths);

private:
    void fill();
    void refresh();
    void retranslate();
    QCoro::Task<void> save();

    LoyaltySettingsController& controller_;
    bool enabled_ = true;
    std::optional<std::int64_t> filledFrom_;
    std::optional<QString> invalid_;
    QCheckBox* switch_;
    TextView* switchLabel_;
    TextView* explanation_;
    QLineEdit* earn_;
    QLineEdit* value_;
    QLineEdit* minPoints_;
    QLineEdit* expiry_;
    TextView* preview_;
    NoticeBanner* invalidNotice_;
    LoyaltyNotices* notices_;
    BusyButton* saveButton_;
    // The suffixes inside the four fields.
    std::vector<TextView*> marks_;
    BusyBar* bar_ = nullptr;
    QVBoxLayout* layout_;
};

// The owner's switch of discounts and points on medicines, its warning and
// who turned it on or off and when.
class MedicinesDiscountPanel : public QWidget {
    Q_OBJECT
public:
    MedicinesDiscountPanel(LoyaltySettingsController& controller, bool owner, QWidget* parent = nullptr);

private:
    void refresh();
    QCoro::Task<void> change(bool on);

    LoyaltySettingsController& controller_;
    bool owner_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
};

// True only when the user confirms the medicines warning.
QCoro::Task<bool> showMedicinesWarning(QWidget* context);

}  // namespace tovera
