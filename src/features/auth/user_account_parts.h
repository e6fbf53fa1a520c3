#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/medical/product_medical.h"

class QBoxLayout;
class QProgressBar;
class QVBoxLayout;

namespace tovera {

class HumanCloudClient;
class HumanLoginResponse;
class NoticeBanner;
class TransferCatalogProduct;
class TextView;

struct UserPanelSetup {
    QString title;
    QString subtitle;
    QWidget* trailing = nullptr;
    int minimumHeight = 0;
    // Padded content, in an inset column.
    std::vector<QWidget*> children;
    // Content that runs to the panel's edges, directly under the heading.
    std::vector<QWidget*> flushChildren;
};

// The titled panel of the user-account pages.
class UserPanel : public QWidget {
    Q_OBJECT
public:
    explicit UserPanel(UserPanelSetup setup, QWidget* parent = nullptr);
};

// Two fields side by side, sharing the width by their weights, from 520 wide;
// stacked at full width below that. With `alignSecond` the second is lowered
// by one label line beside the first (a button beside a labelled field).
class UserFieldPair : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideFrom = 520;
    static bool sideBySide(int width) { return width >= kSideBySideFrom; }

    UserFieldPair(QWidget* first, QWidget* second, int firstWeight = 1, int secondWeight = 1, bool alignSecond = false,
                  QWidget* parent = nullptr);

    bool isSideBySide() const noexcept { return sideBySide_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool sideBySide);

    QBoxLayout* layout_;
    QWidget* first_;
    QWidget* second_;
    QWidget* lowering_;
    int firstWeight_;
    int secondWeight_;
    bool sideBySide_ = false;
};

// The children one under another, `spacing` apart, without margins.
QWidget* userColumn(std::vector<QWidget*> children, int spacing = 12);
// The column layout of a userColumn.
QVBoxLayout* userColumnLayout(QWidget* column);
// An indeterminate progress line 2 px high.
QProgressBar* userProgressLine(const QString& key = {});

// A 14 px line in the muted text colour.
TextView* userMuted(const QString& text, const QString& key = {});
// An error-tone notice whose headline is `text`, read out as soon as it shows.
NoticeBanner* userFailure(const QString& text, const QString& key = {});

// The medical card of a pharmacy-only product from its own catalogue row:
// only its "local_name" and, when not blank, its "local_description".
ProductMedical ownProductDetails(const std::string& productId, const Json& row);
// The medical card of a catalogue product for the call centre: a pharmacy-only
// product's own card without a request; a central product's card from the
// service, with the catalogue's description where the card has none, and a
// minimal card when the service has no medical data ("MEDICAL_NOT_AVAILABLE").
QCoro::Task<ProductMedical> userProductDetails(HumanCloudClient& client, HumanLoginResponse login,
                                               TransferCatalogProduct product);

}  // namespace tovera
