#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "frames/pharmacy_time.h"
#include "features/printing/receipt_document.h"
#include "features/supplier_returns/supplier_return_backend.h"
#include "protocol/core/new_id.h"
#include "ui/tovera_language.h"

class QBoxLayout;
class QLineEdit;
class QVBoxLayout;

namespace tovera {

class BusyButton;
class PageBody;
class ReceiptPrinter;
class TextView;
class TvButton;

// What the host gives the supplier returns page, fixed for its life.
struct SupplierReturnsInputs {
    SupplierReturnBackend* backend = nullptr;
    QString currencyCode = QStringLiteral("EGP");
    std::function<QCoro::Task<ReceiptHeader>()> header;
    IdMaker newId = tovera::newId;
    // The second line of the recorded notice.
    std::optional<Words> recordedNote;
    // The device's receipt printer; none when it has none.
    std::function<QCoro::Task<ReceiptPrinter*>()> printer;
    // The clock the returns' times read on; none reads them on the computer's.
    PharmacyClockSource pharmacyClock;
};

// Sends stock back to the supplier it was bought from: find a batch, say
// what leaves from which bucket in which unit, confirm, print the slip. The
// returns made stand beside it; any of them can be opened and reprinted.
class SupplierReturnsPage : public QWidget {
    Q_OBJECT
public:
    explicit SupplierReturnsPage(SupplierReturnsInputs inputs, QWidget* parent = nullptr);
    ~SupplierReturnsPage() override;

    // Money texts follow the currency from the next build on.
    void setCurrencyCode(const QString& code);

    // An action runs or the history is being read.
    bool working() const noexcept { return busy_ || historyLoading_; }

    // The id the next confirm sends; none before a return is started.
    const std::optional<std::string>& requestId() const noexcept { return requestId_; }

    // A record's time for the slip, "dd/MM/yyyy HH:mm" on the pharmacy's clock (the computer's while it is not
    // known), or the text as it came.
    static QString when(const QString& text, const std::optional<MainPharmacyClock>& clock);
    // A base-unit quantity in a unit: 25 in a unit of factor 10 is "2.5 " + its name.
    static QString inUnit(const Quantity& quantity, const std::optional<ReturnUnit>& unit);
    // The failure text of a refusal code.
    static Words words(const std::optional<std::string>& code);

private:
    struct Line;
    struct Figures;

    void rebuild();
    PageBody* body();
    QWidget* workPanel();
    QWidget* searchView();
    QWidget* batchRow(const ReturnableBatch& batch);
    QWidget* formView();
    QWidget* lineCard(std::size_t position);
    QWidget* doneView();
    QWidget* historyPanel();
    void applyBusy();
    void refreshFigures();

    // Runs one search, start or confirm at a time, with the failure words.
    void run(QString key, std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> running(QString key, std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> search();
    QCoro::Task<void> start(ReturnableBatch batch);
    QCoro::Task<void> fill(Line& line, ReturnableBatch batch);
    QCoro::Task<void> chooseBatch(std::size_t position, ReturnableBatch batch);
    QCoro::Task<void> confirm();
    QCoro::Task<void> loadHistory();
    QCoro::Task<void> printSlip(SupplierReturnRecord record);
    QCoro::Task<std::optional<bool>> print(SupplierReturnRecord record);
    QCoro::Task<void> loadHeader();
    void cancel();
    void newReturn();
    void openRecord(const SupplierReturnRecord& record);
    std::unique_ptr<Line> newLine();
    void addLine();
    void removeLine(std::size_t position);
    std::optional<std::vector<SupplierReturnDraftLine>> draftLines() const;
    QString money(const Money& amount) const;
    // The record's time on the slip.
    QString slipTime(const SupplierReturnRecord& record) const;

    SupplierReturnsInputs inputs_;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
    QLineEdit* query_;
    QLineEdit* notes_;

    std::vector<ReturnableBatch> results_;
    bool searched_ = false;
    std::vector<SupplierReturnRecord> history_;
    bool historyLoading_ = true;
    bool busy_ = false;
    QString runningKey_;
    std::optional<QString> problem_;
    std::optional<ReturnableBatch> returning_;
    std::vector<ReturnableBatch> supplierBatches_;
    std::vector<std::unique_ptr<Line>> lines_;
    std::optional<std::string> requestId_;
    std::optional<SupplierReturnRecord> done_;
    std::optional<Words> printNote_;
    ReceiptHeader header_;

    // The widgets of the current build that follow busy and typed quantities.
    PageBody* page_ = nullptr;
    std::vector<QPointer<QWidget>> gated_;
    std::vector<QPointer<BusyButton>> busyButtons_;
    std::unique_ptr<Figures> figures_;
};

}  // namespace tovera
