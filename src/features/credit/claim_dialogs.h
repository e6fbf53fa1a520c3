#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "protocol/core/json.h"

class QLineEdit;

namespace tovera {

class SubmitButton;
class TextView;
class TvButton;
struct CreditScope;

// The sent day plus the company's integer days to pay; none without them or
// for a day that does not read.
std::optional<QString> claimExpectedBy(const QString& sentOn, const std::optional<Json>& company);

struct SentDayRange {
    QDate first;
    QDate last;
    QDate initial;
};
// The days the sent day may take: from the claim's making (clamped to
// today, or 1 January of last year when it does not read) to today.
SentDayRange sentDayRange(const QString& madeOn, const QString& sentOn, QDate today);

// Records the day a ready claim went to its company. Closes with true once
// the service took it.
class MarkSentForm : public QWidget {
    Q_OBJECT
public:
    MarkSentForm(const CreditScope& scope, bool fullScreen, Json claim, std::optional<Json> company,
                 std::function<void(std::optional<bool>)> close, QWidget* parent = nullptr);

    const QString& sentOn() const noexcept { return sentOn_; }
    void setSentOn(const QString& day);

private:
    QCoro::Task<void> send();
    void refresh();

    const CreditScope& scope_;
    Json claim_;
    std::optional<Json> company_;
    std::function<void(std::optional<bool>)> close_;
    QString sentOn_;
    bool done_ = false;
    TvButton* dayButton_ = nullptr;
    QWidget* expected_ = nullptr;
    bool fullScreen_;
};

// Gives up the open rest of a sent claim with the user's reason. Closes with
// true once the service took it.
class CloseClaimForm : public QWidget {
    Q_OBJECT
public:
    CloseClaimForm(const CreditScope& scope, bool fullScreen, Json claim, std::function<void(std::optional<bool>)> close,
                   QWidget* parent = nullptr);

private:
    QCoro::Task<void> send();
    void refresh();

    const CreditScope& scope_;
    Json claim_;
    std::function<void(std::optional<bool>)> close_;
    bool done_ = false;
    QLineEdit* reason_;
    TextView* required_;
    SubmitButton* submit_ = nullptr;
};

// Each answers true once the service accepted the change, none when dismissed.
QCoro::Task<std::optional<bool>> showMarkSentDialog(QWidget* opener, const CreditScope& scope, Json claim,
                                                    std::optional<Json> company);
QCoro::Task<std::optional<bool>> showCloseClaimDialog(QWidget* opener, const CreditScope& scope, Json claim);

}  // namespace tovera
