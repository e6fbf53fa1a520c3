#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "main_runtime/medical/main_product_creation.h"
#include "main_runtime/medical/product_lookup.h"
#include "protocol/core/new_id.h"
#include "ui/design/tv_tone.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;

namespace tovera {

class BusyButton;
class FilledBox;
class MainRuntime;
class NoticeBanner;
class TextView;
class TvButton;
class TvSpinner;

struct NewProductResult {
    // The pharmacy product row on this Main; none while the Main does not hold it yet.
    std::optional<std::string> productId;
    // True when the popup made the product, false when it found one.
    bool created = false;
};

// What the new-product popup asks of the Main: the code lookup, the product
// creation, this pharmacy's copy of a central product, and the host's Full Sync.
class MainProductAddBackend {
public:
    // Runs a Full Sync for the user; the answer is not read.
    using Synchronize = std::function<QCoro::Task<bool>()>;

    MainProductAddBackend(MainRuntime& runtime, Synchronize synchronize)
        : runtime_(runtime), synchronize_(std::move(synchronize)) {}

    QCoro::Task<CodeLookup> lookUp(std::optional<std::string> code);
    QCoro::Task<CreatedProduct> add(std::string requestId, NewProduct product);
    QCoro::Task<std::optional<std::string>> productOnMain(CreatedProduct created);
    QCoro::Task<std::optional<std::string>> copyOf(std::string centralId);
    QCoro::Task<void> synchronize();

private:
    MainRuntime& runtime_;
    Synchronize synchronize_;
};

// Settles a code the Main does not sell while receiving: a product sold here
// closes it at once, a central product not yet here offers "Sync now", and
// anything else gets a form that creates the product in the cloud.
class NewProductPopup : public QWidget {
    Q_OBJECT
public:
    enum class Stage { checking, central, form };
    // The popup's end: the product, or none when cancelled.
    using Done = std::function<void(std::optional<NewProductResult>)>;

    struct Setup {
        MainProductAddBackend* backend = nullptr;
        IdMaker newId = tovera::newId;
        std::optional<QString> code;
        std::optional<QString> name;
        Done onDone;
        // In a dialog it is wide and on the surface colour; in the receiving
        // page it fills the page on the background colour, wide from 600 px.
        bool inDialog = false;
    };

    static constexpr int kWideFrom = 600;

    explicit NewProductPopup(Setup setup, QWidget* parent = nullptr);

    Stage stage() const noexcept { return stage_; }
    bool busy() const noexcept { return busy_; }
    bool wide() const noexcept { return wide_; }
    // The widest a dialog around it may be in its stage.
    int frameWidth() const { return stage_ == Stage::central ? 600 : 720; }
    // The height that shows everything at a width, without scrolling.
    int preferredHeight(int width) const;
    // "Cancel": ends without a result, unless a sync or an add runs.
    void cancel();

signals:
    void stageChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Note {
        QString english;
        QString arabic;
        TvTone tone;
    };
    struct GtinNote {
        TvTone tone;
        bool stopsAdding;
        QString english;
        QString arabic;
    };

    void buildCentral(QBoxLayout* column);
    void buildForm(QBoxLayout* column);
    QBoxLayout* pair(QBoxLayout* column, QWidget* first, QWidget* second);
    void setWide(bool wide);
    void render();
    // The note, when there is one, on `banner` while the popup is at the banner's stage.
    void showNote(NoticeBanner* banner, bool inStage) const;

    QCoro::Task<void> check();
    QCoro::Task<void> syncNow();
    QCoro::Task<void> add();
    void finish(std::optional<NewProductResult> result);

    QString subtitle() const;
    std::optional<GtinNote> gtinNote() const;
    bool canAdd() const;
    NewProduct product() const;
    QString content() const;

    Setup setup_;
    FilledBox* body_;
    QBoxLayout* bodyColumn_;
    TextView* title_;
    TextView* subtitle_;
    QScrollArea* scroll_;
    QBoxLayout* contentColumn_;
    TvSpinner* spinner_;
    QWidget* centralView_;
    TextView* centralName_;
    TextView* centralFacts_;
    NoticeBanner* centralNote_;
    QWidget* formView_;
    NoticeBanner* offlineNotice_;
    NoticeBanner* formNote_;
    QLineEdit* nameEn_;
    QLineEdit* nameAr_;
    QLineEdit* gtin_;
    TextView* gtinNote_;
    QComboBox* category_;
    QLineEdit* maker_;
    QPlainTextEdit* description_;
    QCheckBox* batches_;
    QCheckBox* expires_;
    std::vector<QBoxLayout*> pairs_;
    QBoxLayout* buttons_;
    BusyButton* syncNow_;
    BusyButton* add_;
    TvButton* cancel_;

    Stage stage_ = Stage::checking;
    bool wide_ = false;
    bool lookupFailed_ = false;
    bool busy_ = false;
    bool offline_ = false;
    bool done_ = false;
    std::optional<InCentralCatalogue> centralProduct_;
    std::optional<Note> note_;
    std::optional<std::string> requestId_;
    std::optional<QString> requestFor_;
};

// The popup as a dialog over the context's window; a tap outside does not
// close it and it cannot be cancelled while a sync or an add runs. None when
// cancelled. Below 600 px it covers the whole window.
QCoro::Task<std::optional<NewProductResult>> showNewProductPopup(QWidget* context, MainProductAddBackend& backend,
                                                                 std::optional<QString> code,
                                                                 std::optional<QString> name,
                                                                 IdMaker newId = tovera::newId);

}  // namespace tovera
