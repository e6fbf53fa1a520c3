#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

#include "features/counter/product_medical_sheet.h"
#include "protocol/medical/alternatives_answer.h"
#include "protocol/sales/counter_wire.h"
#include "ui/design/tv_button.h"

namespace tovera {

class CounterScan;
class CounterScreenState;

// The small cells of the counter's catalogue: unit and availability texts,
// the name cell, cards, the "Not in stock here" section, and the
// alternatives flow that ends in the scan's add path.
class CounterCatalogue final : public QObject {
    Q_OBJECT
public:
    CounterCatalogue(CounterScreenState& state, CounterScan& scan, QObject* parent = nullptr);

    static QString unitOf(const CounterChoice& choice);
    static QString unitIn(const CounterChoice& choice);
    static QString unitsIn(const CounterChoice& choice, const QString& count);
    // Whole units when the choice has a factor above zero, else the base quantity.
    static QString availableIn(const CounterChoice& choice);
    static QWidget* cutName(const QString& name);
    static TvButtonStyle pillStyle(TvButtonKind kind);
    static TvButtonStyle addStyle() { return pillStyle(TvButtonKind::primary); }
    static TvButtonStyle alternativesStyle();
    static QString alternativesTip(const QString& name);
    // A rounded card: its lines, then the details control at the start and the trailing one at the end.
    static QWidget* card(QWidget* trailing, QWidget* details, const QString& key, const std::vector<QWidget*>& lines);

    QWidget* detailsLink(const QString& key, const QString& productId, const QString& name,
                         const std::optional<QString>& rowKey, bool tall = false);
    // Reads a product's medical details through the controller while the counter is open.
    MedicalLoad medicalLoad(const QString& productId);
    QWidget* alternativesButton(const QString& key, const QString& productId, const QString& name);
    QWidget* notInStock(const std::vector<CatalogueHit>& hits, int end = 16, bool narrow = false);

    QCoro::Task<void> openAlternatives(QString productId);
    QCoro::Task<void> addAlternative(AlternativeItem item);

private:
    QWidget* hitLines(const CatalogueHit& hit, QWidget* details);
    QWidget* hitAlternatives(const CatalogueHit& hit);
    static bool shown(const QPointer<CounterCatalogue>& self);
    void say(const QString& text) const;

    CounterScreenState& state_;
    CounterScan& scan_;
};

}  // namespace tovera
