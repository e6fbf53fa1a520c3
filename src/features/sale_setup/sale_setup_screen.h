#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/sale_setup/sale_setup_controller.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace tovera {

class BusyBar;
class PageBody;
class TextView;
class TvButton;

// The sale setup page over its controller: a new pharmacy-only product, the
// packaging units of a chosen product, the pharmacy's names of a central
// product, and every saved creation with its outcome. The page keeps only its
// fields and its two search lists; everything else is the controller's.
class SaleSetupScreen : public QWidget {
    Q_OBJECT
public:
    // `openMarketPrice`, when given, backs the "Latest market price" button.
    explicit SaleSetupScreen(SaleSetupController& controller, std::function<void(QWidget*)> openMarketPrice = {},
                             QWidget* parent = nullptr);
    ~SaleSetupScreen() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    template <class T>
    struct Search {
        std::vector<T> results;
        bool searching = false;
        bool failed = false;
        bool searched = false;
    };

    // A required one-line field and its "Required" line.
    struct Required {
        QLineEdit* edit;
        TextView* mark = nullptr;
    };

    void makeFields();
    void build();
    QWidget* newProductPanel();
    QWidget* packagingPanel();
    QWidget* centralPanel();
    QWidget* savedPanel();
    void render();
    void renderProductSearch();
    void renderChosen();
    void renderCentral();
    void renderSaved();
    QWidget* requiredField(Required& field, const QString& label);
    // Shows the "Required" marks of a form; true when none shows.
    bool check(std::vector<Required*> fields);
    void showChosen();
    void showCentral();

    QCoro::Task<void> createProduct();
    QCoro::Task<void> createPackaging();
    QCoro::Task<void> findProducts();
    QCoro::Task<void> pickProduct(std::string productId);
    QCoro::Task<void> saveNames();
    QCoro::Task<void> saveDescription();
    QCoro::Task<void> findCentral();
    void pickCentral(CentralProductNames names);
    QCoro::Task<void> saveCentralNames();
    QCoro::Task<void> checkProduct(std::string entryId);
    QCoro::Task<void> afterNamesSave(QCoro::Task<void> saving, bool central);

    SaleSetupController& controller_;
    std::function<void(QWidget*)> openMarketPrice_;
    PageBody* body_ = nullptr;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;

    Required productName_{};
    QLineEdit* productNameAr_;
    QLineEdit* productCode_;
    QPlainTextEdit* productDescription_;
    QComboBox* category_;
    QCheckBox* hasBatches_;
    QCheckBox* expires_;
    Required reference_{};
    Required editName_{};
    QLineEdit* editNameAr_;
    QPlainTextEdit* editDescription_;
    Required unitCode_{};
    Required unitName_{};
    Required unitFactor_{};
    QCheckBox* isBaseUnit_;
    QCheckBox* isSellable_;
    QLineEdit* centralSearch_;
    QLineEdit* centralName_;
    QLineEdit* centralNameAr_;

    // Rebuilt by every build; the fields above move into them.
    QPointer<QWidget> notices_;
    QPointer<TvButton> createProductButton_;
    QPointer<TvButton> findProductButton_;
    QPointer<QWidget> productSearchState_;
    QPointer<QWidget> productOptions_;
    QPointer<QWidget> chosen_;
    QPointer<QWidget> chosenHeading_;
    QPointer<QWidget> namesFailed_;
    QPointer<TvButton> saveNamesButton_;
    QPointer<QWidget> descriptionFailed_;
    QPointer<TvButton> saveDescriptionButton_;
    QPointer<QWidget> unitCards_;
    QPointer<TvButton> createPackagingButton_;
    QPointer<TvButton> findCentralButton_;
    QPointer<QWidget> centralSearchState_;
    QPointer<QWidget> centralOptions_;
    QPointer<QWidget> centralChosen_;
    QPointer<TextView> centralHeading_;
    QPointer<TextView> centralHint_;
    QPointer<QWidget> centralFailed_;
    QPointer<TvButton> saveCentralButton_;
    QPointer<TvButton> centralBackButton_;
    QPointer<TvButton> reloadButton_;
    QPointer<QWidget> savedList_;

    Search<LocalProduct> products_;
    Search<CentralProductNames> centrals_;
    bool shownOnce_ = false;
    // What the saved results and the unit cards were last drawn from.
    std::string savedShown_;
    std::string unitsShown_;
};

}  // namespace tovera
