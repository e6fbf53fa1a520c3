#pragma once

#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/counter/sheet_frame.h"
#include "ui/design/tv_button.h"
#include "protocol/medical/product_medical.h"

class QVBoxLayout;

namespace tovera {

class TextView;
class TvButton;

using MedicalLoad = std::function<QCoro::Task<ProductMedical>()>;

// A product's medical card: ingredients, effect, side effects, description.
// It loads once when first built and again only on "Try again".
class ProductMedicalSheet : public QWidget {
    Q_OBJECT
public:
    ProductMedicalSheet(MedicalLoad load, QString name, bool describe, bool asBottomSheet, QWidget* parent = nullptr);

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void reload();
    void build();
    void buildBody(QVBoxLayout* body);
    void buildFailure(QVBoxLayout* body);
    QWidget* section(const QString& key, const QString& title, const QStringList& lines, bool ownDirection = false);
    QWidget* descriptionSection(const QString& text);

    MedicalLoad load_;
    QString name_;
    bool describe_;
    bool asBottomSheet_;
    SheetLoading<ProductMedical> loading_;
    QVBoxLayout* column_;
};

// The Arabic text when the language is Arabic and it is not blank, else the English.
QString shownWords(const std::string& english, const std::optional<std::string>& arabic);
// "Details of {name}".
QString productDetailsTip(const QString& name);
// The "Details" link's look and label; `compact` rows give it 24 px in place of 48.
TvButtonStyle productDetailsStyle(bool compact);
QString productDetailsLabel();

// Opens the sheet: a bottom sheet in a phone window, else a popover beside
// `anchor` (window coordinates). Completes when it is closed, as it is when
// the context goes away.
QCoro::Task<void> showProductMedical(QWidget* context, std::optional<QRectF> anchor, MedicalLoad load, QString name,
                                     bool describe = false);

// The small "Details" button beside a product name that opens its medical card.
class ProductDetailsLink : public QWidget {
    Q_OBJECT
public:
    ProductDetailsLink(QString name, MedicalLoad load, std::optional<QString> anchorKey = std::nullopt,
                       bool compact = false, QWidget* parent = nullptr);

    TvButton* button() const noexcept { return button_; }

private:
    QString name_;
    MedicalLoad load_;
    std::optional<QString> anchorKey_;
    TvButton* button_;
};

}  // namespace tovera
