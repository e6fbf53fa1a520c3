#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/recall/recall_controller.h"
#include "protocol/transfers/transfer_catalogue.h"
#include "ui/tovera_language.h"
#include "ui/design/tv_tone.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tovera {

class KeyValueRows;
class NoticeBanner;
class PageBody;
class TextView;
class TvButton;
class TvRowsTable;

// The banner text of a recall problem code.
Words recallFailure(const std::string& code);
// The full text and the chip text of a saved issue's state, and its tone.
Words recallState(const std::string& state);
Words recallChip(const std::string& state);
TvTone recallTone(const std::string& state);

// The recall page over its controller: finding the medicine and batch, by
// name or by scanning the box, the reason and the review tick, and the
// recalls saved on this computer with their states.
class HumanRecallScreen : public QWidget {
    Q_OBJECT
public:
    explicit HumanRecallScreen(HumanRecallController& controller, QWidget* parent = nullptr);
    ~HumanRecallScreen() override;

private:
    void makeFields();
    void build();
    QWidget* issuePanel();
    QWidget* savedPanel();
    void render();
    void renderIssue();
    void renderSaved();
    void askLabels();
    QString batchLabelOf(const StoredRecallIssue& issue) const;
    std::optional<QString> issuedAt(const StoredRecallIssue& issue) const;
    const StoredRecallIssue* picked() const;
    void clearReviewed();

    QCoro::Task<void> search();
    QCoro::Task<void> pickMedicine(TransferCatalogProduct medicine, std::optional<std::vector<std::string>> scanBatches);
    QCoro::Task<void> scan(QString code);
    QCoro::Task<void> submit();
    QCoro::Task<void> recover(std::string entryId);
    QCoro::Task<void> askLabel(std::string batchId);

    HumanRecallController& controller_;
    QWidget* page_;
    PageBody* body_ = nullptr;
    QWidget* held_ = nullptr;

    QLineEdit* medicine_;
    QLineEdit* source_;
    QLineEdit* reason_;
    QCheckBox* reviewed_;
    QComboBox* products_;
    QComboBox* batches_;

    QPointer<NoticeBanner> banner_;
    QPointer<TvButton> searchButton_;
    QPointer<TextView> scanNote_;
    QPointer<QWidget> medicineNote_;
    QPointer<TextView> batchError_;
    QPointer<TextView> reasonError_;
    QPointer<TvButton> issueButton_;
    QPointer<TvButton> refreshButton_;
    QPointer<QWidget> savedBusy_;
    QPointer<TextView> savedEmpty_;
    QPointer<TvRowsTable> table_;
    QPointer<TextView> waitingNote_;
    QPointer<KeyValueRows> details_;
    QPointer<QWidget> recoverHolder_;

    std::vector<TransferCatalogProduct> found_;
    std::optional<TransferCatalogProduct> pickedMedicine_;
    std::vector<TransferCatalogBatch> batchList_;
    std::optional<std::string> chosenBatch_;
    bool loading_ = false;
    bool lookupFailed_ = false;
    bool searched_ = false;
    int lookup_ = 0;
    std::map<std::string, QString> labels_;
    std::set<std::string> asked_;
    std::optional<std::string> pickedId_;
    std::optional<QString> scanNoteText_;
    bool rendering_ = false;
};

}  // namespace tovera
