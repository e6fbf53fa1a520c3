#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

class BusyButton;
class NoticeBanner;
struct CreditScope;

// "<number> · <company> · <month> · made on <day>" in the language in force.
QString claimSubtitle(const Json& claim);
// The printed rows of a claim: its lines, the make-up and the claimed total.
std::vector<std::pair<QString, QString>> claimSlipRows(const CreditScope& scope, const Json& claim);
// The line count the service gave, else the number of lines.
QString claimLineCount(const Json& claim);

// One monthly claim of one insurance company: its lines, the make-up of the
// claimed amount, what is settled, and the steps its state allows (mark sent,
// record payment, close); it exports the service's workbook and prints a slip.
class ClaimScreen : public QWidget {
    Q_OBJECT
public:
    ClaimScreen(const CreditScope& scope, QString claimId, QWidget* parent = nullptr);

private:
    using Reload = std::function<QCoro::Task<void>()>;

    QWidget* view(const Json& claim, Reload reload);
    QCoro::Task<void> exportWorkbook(Json claim);
    QCoro::Task<void> print(Json claim);
    QCoro::Task<void> markSent(Json claim, Reload reload);
    QCoro::Task<void> closeClaim(Json claim, Reload reload);
    void setNote(std::optional<QString> note, bool error);
    void showExporting();

    const CreditScope& scope_;
    QString claimId_;
    std::optional<QString> note_;
    bool noteError_ = false;
    bool exporting_ = false;
    std::shared_ptr<bool> changing_ = std::make_shared<bool>(false);
    QPointer<NoticeBanner> noteBanner_;
    std::vector<QPointer<QWidget>> exportButtons_;
};

}  // namespace tovera
