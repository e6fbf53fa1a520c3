#pragma once

#include <QPointer>
#include <QPromise>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/receiving/receiving_records.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "ui/typed_parts.h"

class QComboBox;
class QLineEdit;
class QShortcut;
class QVBoxLayout;

namespace tovera {

class MainProductAddBackend;
class MedicinePickerModel;
class ReceivingController;
class ScannedCode;
class Scheduler;
struct NewProductResult;
namespace receiving {
struct ReviewInputs;
}

// The Main's purchase receiving page: a supplier's invoice drafted line by
// line (typed or scanned), reviewed and confirmed through the controller.
// Drafting and review change only the screen; the unfinished invoice is
// written back into the page draft when the screen closes.
class ReceivingScreen : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        ReceivingController& controller;
        std::function<void()> onRecovery;
        bool showScanner = true;
        ReceivingPageDraft& draft;
        MainProductAddBackend* addBackend = nullptr;
        IdMaker newId = tovera::newId;
        Scheduler& scheduler;
    };

    explicit ReceivingScreen(Inputs inputs, QWidget* parent = nullptr);
    ~ReceivingScreen() override;

    // A scanned or typed code; done when the scan is handled.
    QCoro::Task<void> scan(QString text);
    void addLine();
    void review();
    QCoro::Task<void> confirm();

    const std::vector<ReceivingLineDraft>& draftLines() const noexcept { return draftLines_; }
    bool reviewing() const noexcept { return reviewing_; }
    bool batchQuestionOpen() const noexcept { return static_cast<bool>(batchAnswer_); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // An open in-page new-product request.
    struct PendingProduct {
        std::optional<QString> code;
        std::optional<QString> name;
        std::shared_ptr<QPromise<std::optional<NewProductResult>>> result;
    };
    // The selections settled against the view at a build.
    struct Settled {
        std::optional<Json> product;
        std::vector<Json> units;
        std::vector<Json> supplierOrders;
        std::vector<Json> lineCandidates;
        std::vector<Json> orderLines;
        bool hasOrder = false;
        bool locked = false;
    };

    void render();
    // Works out the layout's forms for a width; true when one changed.
    bool reshape(int width);
    Settled settle(const ReceivingView& view);
    bool frozen() const;
    QWidget* page(const ReceivingView& view, const Settled& settled);
    QWidget* controls(const ReceivingView& view);
    std::vector<QWidget*> notices(const ReceivingView& view);
    QWidget* history(const ReceivingView& view);
    QWidget* linesPane(const ReceivingView& view, const Settled& settled, int height);

    // The line form.
    QWidget* lineForm(const ReceivingView& view, const Settled& settled);
    QWidget* medicinePicker(const ReceivingView& view);
    // Filters the picker by the search typed.
    void fillPicker();
    QWidget* batchQuestion();
    void answer(std::optional<std::string> batch);
    QWidget* input(QLineEdit* field, const QString& key, const QString& english, const QString& arabic);
    QWidget* dropdown(const QString& key, const std::optional<QString>& label, const std::optional<std::string>& value,
                      const std::vector<std::pair<std::string, QString>>& entries,
                      std::function<void(const std::string&)> onChange, int bottom = 16);
    bool validate(const ReceivingView& view, const Settled& settled);

    // The lines and the confirm pane.
    QWidget* lines(const ReceivingView& view, const std::vector<Json>& orderLines, bool locked);
    QWidget* confirmPanel(const ReceivingView& view, bool locked, int minHeight);
    // What the invoice fields hold now, with the lines' total.
    receiving::ReviewInputs typedInputs() const;
    QWidget* sums();
    // The warning of a review whose invoice total and lines differ; none when they agree.
    QWidget* mismatch();
    QWidget* reviewArea(bool locked);
    QWidget* removeButton(std::size_t index, bool locked);
    void cancelReview();

    void chooseProduct(const Json& row);
    void fillKnownPrice(const Json& row);
    QCoro::Task<void> applyScan(ScannedCode code, Json row);
    QCoro::Task<bool> addProduct(std::optional<QString> code, std::optional<QString> name);
    QCoro::Task<void> newSupplier();
    // Gives the keyboard to the part of this key once it shows, scrolled into view unless `scroll` is off.
    void reveal(const QString& key, bool scroll = true);
    void escape();
    void showNote(const QString& text, const QString& key);
    QLineEdit* field(const QString& key, const QString& initial = {});

    Inputs inputs_;
    QLineEdit* numberField_;
    QLineEdit* batchField_;
    QLineEdit* quantityField_;
    QLineEdit* bonusField_;
    QLineEdit* costField_;
    QLineEdit* expiryField_;
    QLineEdit* boxPriceField_;
    QLineEdit* invoiceTotalField_;
    QLineEdit* cashPaidField_;
    QLineEdit* scannerField_;
    QLineEdit* medicineSearch_;
    QComboBox* picker_ = nullptr;
    MedicinePickerModel* pickerModel_ = nullptr;
    std::vector<ReceivingLineDraft> draftLines_;
    QString medicineQuery_;
    int pickerRound_ = 0;
    std::optional<PendingProduct> pendingProduct_;
    std::optional<std::string> supplierId_;
    std::optional<std::string> productId_;
    std::optional<std::string> unitId_;
    std::optional<std::string> purchaseOrderId_;
    std::optional<std::string> purchaseOrderLineId_;
    std::optional<std::string> costUnitId_;
    std::optional<std::string> priceUnitId_;
    std::optional<QString> lineError_;
    std::map<QString, QString> fieldErrors_;
    bool reviewing_ = false;
    // The open batch question; none while no question is open. Its first answer counts.
    std::shared_ptr<QPromise<std::optional<std::string>>> batchAnswer_;
    std::vector<std::string> batchChoices_;
    QString batchProductName_;
    QShortcut* escape_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QWidget* shown_ = nullptr;
    // The in-page new-product popup of the open request; kept across builds.
    QPointer<QWidget> inPagePopup_;
    // What follows the invoice number, total and cash paid as they are typed.
    TypedParts typed_;
    bool wideShape_ = false;
    bool tableShape_ = false;
    bool headerRow_ = false;
    int formColumns_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovera
