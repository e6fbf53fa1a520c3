#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "protocol/core/json.h"
#include "ui/typed_parts.h"

class QComboBox;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tovera {

class PaidReturnController;
class ReturnNote;
class ScheduledTimer;
class Scheduler;

// The Main's paid return page: find a closed sale by day and number or by
// its receipt code, choose the portions that come back, then send the return
// for approval or record it in one step behind a confirmation. Every step
// that changes anything is an operation of the controller.
class PaidReturnScreen : public QWidget {
    Q_OBJECT
public:
    // The picked business day, none when dismissed.
    using PickDay = std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString current, QStringList days)>;

    struct Inputs {
        PaidReturnController& controller;
        std::function<void()> onMainStatus;
        std::optional<QString> userId;
        std::optional<QString> userName;
        PickDay pickDay;
        Scheduler& scheduler;
    };

    explicit PaidReturnScreen(Inputs inputs, QWidget* parent = nullptr);
    ~PaidReturnScreen() override;

    // A scanned receipt code.
    void findScanned(const QString& text);
    // The prepare button: asks for approval or records in one step.
    QCoro::Task<void> prepare();
    bool refundConfirmed() const noexcept { return refundConfirmed_; }
    bool recording() const noexcept { return recording_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Shape {
        bool wide = false;
        bool toolbarRow = false;
        bool wideTable = false;
        bool editorRow = false;
        bool wideNotices = false;
        friend bool operator==(const Shape&, const Shape&) = default;
    };

    Shape shapeAt(int width) const;
    void render();
    void choose();
    // The chosen sale is listed without its lines until the controller holds it in full.
    void openChosen();
    QWidget* page();
    QWidget* toolbar(const Json* active);
    QWidget* notices();
    QWidget* failureNotice();
    // A refusal new since the last render is scrolled into sight once the page is laid out.
    void bringNewFailureIntoView();
    QWidget* linesPanelOf(std::vector<QWidget*> parts);
    QWidget* linesPanel(const Json* sale);
    QWidget* activeLinesPanel(const Json& active);
    QWidget* linesTable(const Json& sale);
    QWidget* payments(const Json& sale);
    QWidget* editor(const Json& sale);
    // The words for a quantity typed for the chosen line's lot that sold `sold` sale units; none when it fits.
    std::optional<QString> quantityProblem(const std::optional<Json>& line, const std::optional<std::string>& sold) const;
    QWidget* portionRow(const Json& sale, const std::string& lineId, const std::string& allocationId,
                        const std::string& quantity);
    QWidget* reasonAndPack();
    QWidget* refundPanel(const Json* active, const Json* sale);
    QWidget* refundKv(const Json* active, const Json* sale);
    QWidget* approvalState(const Json& request);
    QWidget* activeActions(const Json& active);
    QWidget* draftActions(const Json* sale);
    QWidget* recovery(const Json* active);
    QString recordingLine() const;

    std::optional<ReturnNote> note() const;
    std::optional<std::string> recorder() const;
    const Json* chosenSale() const;
    bool editable() const;
    bool draftIsWholeSale(const Json& sale) const;
    void watchApproval();
    void onRefreshTick();
    QCoro::Task<void> recordInOneStep(std::function<QCoro::Task<void>()> step);
    QCoro::Task<void> confirmAndRecord();
    QCoro::Task<void> recordApproved();
    QCoro::Task<void> pickDay();

    Inputs inputs_;
    bool toAccount_ = true;
    std::optional<std::string> day_;
    QString recorderField_;
    std::optional<std::string> orderId_;
    std::optional<std::string> lineId_;
    std::optional<std::string> allocationId_;
    std::optional<std::string> prefilledAllocationId_;
    bool refundConfirmed_ = false;
    std::optional<std::string> quoteKey_;
    std::optional<QString> reason_;
    std::optional<QString> pack_;
    bool recording_ = false;
    std::unique_ptr<ScheduledTimer> refreshTimer_;
    std::unique_ptr<ScheduledTimer> approvalTimer_;
    // Kept across renders, so what is typed survives every rebuild.
    QPointer<QLineEdit> quantityField_;
    QPointer<QLineEdit> noteField_;
    // What follows the quantity and the note as they are typed.
    TypedParts typed_;
    QVBoxLayout* layout_;
    QScrollArea* scroll_;
    QWidget* shown_ = nullptr;
    // The failure the page last showed, so that only a new one is scrolled to, after the last build that shows it.
    std::exception_ptr shownFailure_;
    bool revealFailure_ = false;
    int revealTurn_ = 0;
    Shape shape_;
    // Ensures actions of a closed screen are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovera
