/*
 * Builds the texts, cards and "Not in stock here" rows of the catalogue, and carries an
 * alternative from a button click to the order. A click runs openAlternatives, which waits on the
 * sheet and hands a picked item to addAlternative; that finds the matching choice in the current
 * view and gives it to the scan. The class holds only references to the screen state and the scan,
 * so both must stay alive while it is used. The coroutines keep a QPointer to the catalogue and
 * ask shown() after a wait before they touch a member again.
 */
#include "features/counter/counter_catalogue_cells.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "features/counter/alternatives_sheet.h"
#include "features/counter/counter_controller.h"
#include "features/counter/counter_scan.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/order_words.h"
#include "features/counter/product_medical_sheet.h"
#include "features/counter/sale_notice.h"
#include "protocol/core/exact_values.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// Keeps none apart from empty: a missing text stays none, while an empty one becomes an empty
// QString.
std::optional<QString> fromStd(const std::optional<std::string>& text) {
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

// The rounded surface box of a card, with a line-coloured border.
class CardBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ToveraColors& colours = ToveraLook::instance().theme().colors;
        painter.setPen(QPen(colours.line, 1));
        painter.setBrush(colours.surface);
        // The 1 wide pen is centred on the path, so the path is moved in by half a pixel. For a
        // box 100 wide it runs from 0.5 to 99.5 and the border fills the outermost pixel instead
        // of being cut off at the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

}  // namespace

CounterCatalogue::CounterCatalogue(CounterScreenState& state, CounterScan& scan, QObject* parent)
    : QObject(parent), state_(state), scan_(scan) {}

// Static, so it can be asked after the catalogue is gone: the pointer is tested first because
// state_ is reached through it.
bool CounterCatalogue::shown(const QPointer<CounterCatalogue>& self) { return self && self->state_.mounted(); }

void CounterCatalogue::say(const QString& text) const {
    if (state_.mounted()) showSaleNotice(state_.screen, text);
}

QString CounterCatalogue::unitOf(const CounterChoice& choice) {
    return unitWord(ToveraLanguage::isArabic(), fromStd(choice.unit), fromStd(choice.unitName));
}

QString CounterCatalogue::unitIn(const CounterChoice& choice) { return firstStrongIsolate(unitOf(choice)); }

QString CounterCatalogue::unitsIn(const CounterChoice& choice, const QString& count) {
    return firstStrongIsolate(
        unitCountWord(count, ToveraLanguage::isArabic(), fromStd(choice.unit), fromStd(choice.unitName)));
}

// Both quantities are parsed at the same scale, so the scale cancels out in the division, and the
// integer quotient drops any remainder. An available quantity of 25 with a factor of 10 gives 2;
// the 5 left over are not shown.
QString CounterCatalogue::availableIn(const CounterChoice& choice) {
    try {
        if (choice.factor) {
            const BigInteger factor = ExactDecimal::parseUnits(*choice.factor, Quantity::kScale, Quantity::kDigits);
            // Guards the division: a factor of zero or below falls through to the base quantity.
            if (factor > 0) {
                const BigInteger available =
                    ExactDecimal::parseUnits(choice.available, Quantity::kScale, Quantity::kDigits);
                return groupDigits(fromStd(BigInteger(available / factor).str()));
            }
        }
    } catch (const std::exception&) {
        // A text the view's sources never produce: shown as it came.
    }
    // Reached without a factor, with one not above zero, or when either text failed to parse.
    return displayDecimal(fromStd(choice.available), 0);
}

QWidget* CounterCatalogue::cutName(const QString& name) {
    auto* text = new TextView(name, CounterScreenState::style(14, &ToveraColors::text, QFont::Bold));
    text->setMaxLines(2);
    // The reading order follows the name while the side follows the interface: a Latin name in the
    // Arabic interface reads left to right but sits at the right edge. AlignAbsolute keeps Qt from
    // mirroring left and right in a right-to-left layout.
    text->setTextDirection(firstStrongDirection(name));
    // The UI side, whatever the name's own direction.
    text->setAlignment(ToveraLanguage::isArabic() ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft | Qt::AlignAbsolute);
    return text;
}

TvButtonStyle CounterCatalogue::pillStyle(TvButtonKind kind) {
    TvButtonStyle look = tvButton(kind);
    look.minimumWidth = 56;
    look.minimumHeight = 28;
    look.paddingStart = 12;
    look.paddingEnd = 12;
    // Half the minimum height of 28, so the ends are full half circles at that height.
    look.radius = 14;
    look.fontWeight = QFont::Bold;
    look.fontSize = 13;
    return look;
}

TvButtonStyle CounterCatalogue::alternativesStyle() {
    TvButtonStyle look = pillStyle(TvButtonKind::secondary);
    look.bordered = true;
    return look;
}

QString CounterCatalogue::alternativesTip(const QString& name) {
    return ToveraLanguage::tr("Alternatives for %1", "بدائل %1").arg(firstStrongIsolate(name));
}

// The box is returned without a parent and owns the widgets laid out in it. Either control may be
// null, and with both null there is no bottom row; the lines themselves must not be null.
QWidget* CounterCatalogue::card(QWidget* trailing, QWidget* details, const QString& key,
                                const std::vector<QWidget*>& lines) {
    auto* box = new CardBox;
    box->setObjectName(key);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 8);
    column->setSpacing(4);
    for (QWidget* line : lines) column->addWidget(line);
    if (trailing != nullptr || details != nullptr) {
        auto* bottom = new QHBoxLayout;
        bottom->setSpacing(8);
        if (details != nullptr) bottom->addWidget(details);
        // Stands between the two controls, so a lone trailing one still sits at the end and a lone
        // details control at the start.
        bottom->addStretch(1);
        if (trailing != nullptr) bottom->addWidget(trailing);
        column->addLayout(bottom);
    }
    return box;
}

QWidget* CounterCatalogue::detailsLink(const QString& key, const QString& productId, const QString& name,
                                       const std::optional<QString>& rowKey, bool tall) {
    auto* link = new ProductDetailsLink(name, medicalLoad(productId), rowKey, !tall);
    link->setObjectName(key);
    return link;
}

// The callable holds a guarded pointer to the screen state and its own copy of the id, not the
// catalogue, so it may run after the catalogue is gone.
MedicalLoad CounterCatalogue::medicalLoad(const QString& productId) {
    QPointer<CounterScreenState> state = &state_;
    return [state, id = productId.toStdString()]() -> QCoro::Task<ProductMedical> {
        // The lambda is a plain function that passes on the controller's task, not a coroutine, so
        // this error leaves at the call itself, before there is a task to await.
        if (!state) throw StateError("The counter is closed");
        return state->controller().productMedical(id);
    };
}

QWidget* CounterCatalogue::alternativesButton(const QString& key, const QString& productId, const QString& name) {
    auto* button = new TvButton(alternativesStyle(), ToveraLanguage::tr("Alternatives", "البدائل"));
    button->setObjectName(key);
    button->setToolTip(alternativesTip(name));
    QPointer<CounterCatalogue> self = this;
    // The id is copied because the click comes long after this call has returned. With the
    // catalogue as context, Qt drops the connection when it is destroyed.
    connect(button, &QPushButton::clicked, this, [self, productId] {
        if (self) runCounterStep(self->openAlternatives(productId));
    });
    return button;
}

// Null means no button: without a view, with alternatives switched off, or for a product that is
// not a medicine. Both layouts in notInStock accept that.
QWidget* CounterCatalogue::hitAlternatives(const CatalogueHit& hit) {
    const CounterView* view = state_.view();
    if (view == nullptr || !view->alternativesEnabled || !hit.medicine) return nullptr;
    return alternativesButton(QStringLiteral("counter-hit-alternatives-") + fromStd(hit.productId),
                              fromStd(hit.productId), fromStd(hit.nameIn(ToveraLanguage::isArabic())));
}

QWidget* CounterCatalogue::hitLines(const CatalogueHit& hit, QWidget* details) {
    const bool arabic = ToveraLanguage::isArabic();
    auto* lines = new QWidget;
    auto* column = new QVBoxLayout(lines);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(cutName(fromStd(hit.nameIn(arabic))));
    // The Arabic usage is taken only in the Arabic interface and when present; otherwise the
    // general one stands in, which may itself be missing.
    const std::optional<std::string> usage = arabic && hit.usageTypeAr ? hit.usageTypeAr : hit.usageType;
    if (usage || details != nullptr) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        if (usage) {
            auto* text = new TextView(fromStd(*usage), CounterScreenState::style(13, &ToveraColors::mutedText));
            text->setMaxLines(1);
            row->addWidget(text, 1);
        }
        if (details != nullptr) row->addWidget(details);
        // A usage text has the stretch and pushes the details to the end; without one this stretch
        // keeps them at the start.
        if (!usage) row->addStretch(1);
        column->addLayout(row);
    }
    column->addWidget(new TextView(ToveraLanguage::tr("No stock in this branch", "لا يوجد مخزون في هذا الفرع"),
                                   CounterScreenState::style(13, &ToveraColors::mutedText)));
    return lines;
}

// Narrow gives spaced cards with the details link in the card's bottom row, so hitLines gets none;
// wide gives flat rows with dividers and the link beside the usage. The end margin counts only
// when wide.
QWidget* CounterCatalogue::notInStock(const std::vector<CatalogueHit>& hits, int end, bool narrow) {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("counter-not-in-stock"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(narrow ? 8 : 0);
    auto* heading = new TextView(ToveraLanguage::tr("Not in stock here", "غير متوفر في هذا الفرع"),
                                 CounterScreenState::style(15, &ToveraColors::text, QFont::DemiBold));
    auto* headingRow = new QHBoxLayout;
    headingRow->setContentsMargins(narrow ? 0 : 16, 8, narrow ? 0 : end, 8);
    headingRow->addWidget(heading);
    column->addLayout(headingRow);
    if (!narrow) column->addWidget(thinDivider());
    for (const auto& hit : hits) {
        const QString id = fromStd(hit.productId);
        const QString key = QStringLiteral("counter-hit-") + id;
        state_.rowKey(QStringLiteral("hit-") + id);
        if (narrow) {
            column->addWidget(card(hitAlternatives(hit),
                                   detailsLink(QStringLiteral("counter-hit-details-") + id, id,
                                               fromStd(hit.nameIn(ToveraLanguage::isArabic())), std::nullopt, true),
                                   key, {hitLines(hit, nullptr)}));
            continue;
        }
        auto* row = new QWidget;
        row->setObjectName(key);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 10, end, 10);
        layout->setSpacing(12);
        layout->addWidget(hitLines(hit, detailsLink(QStringLiteral("counter-hit-details-") + id, id,
                                                    fromStd(hit.nameIn(ToveraLanguage::isArabic())), key)),
                          1);
        if (QWidget* alternatives = hitAlternatives(hit)) layout->addWidget(alternatives, 0, Qt::AlignVCenter);
        column->addWidget(row);
        column->addWidget(thinDivider());
    }
    // Stale hits stay visible but faded and inert. Passing mouse events through covers the
    // pointer, and disabling the section disables its children too, so the keyboard cannot press
    // their buttons.
    if (state_.hitsStale) {
        auto* dim = new QGraphicsOpacityEffect(section);
        dim->setOpacity(0.45);
        section->setGraphicsEffect(dim);
        section->setAttribute(Qt::WA_TransparentForMouseEvents);
        section->setEnabled(false);
        section->setAccessibleName(QString());
    }
    return section;
}

QCoro::Task<void> CounterCatalogue::openAlternatives(QString productId) {
    QPointer<CounterCatalogue> self = this;
    const CounterView* view = state_.view();
    if (view == nullptr || !state_.mounted()) co_return;
    QPointer<CounterScreenState> state = &state_;
    AlternativesRequest request;
    // With the catalogue gone this gives no reason against picking, but the shown() check after
    // the sheet closes still keeps such a pick from being added.
    request.cannotPick = [self]() -> std::optional<QString> {
        return self ? self->scan_.cannotAdd() : std::nullopt;
    };
    request.changes = &state_.controller();
    request.currency = fromStd(view->currency);
    request.load = [state, id = productId.toStdString()]() -> QCoro::Task<AlternativesAnswer> {
        if (!state) throw StateError("The counter is closed");
        return state->controller().alternatives(id);
    };
    request.pickLabel = ToveraLanguage::tr("Add to order", "أضف إلى الطلب");
    const auto picked = co_await showAlternativesSheet(state_.screen, std::move(request));
    // The sheet can stay open for long, so the catalogue and the screen are checked again here.
    // The view pointer read above is not used after the wait.
    if (picked && shown(self)) co_await addAlternative(*picked);
}

// Takes the item by value so that it lives in the coroutine across the refresh. The refusal is
// asked before anything else, and again after waiting.
QCoro::Task<void> CounterCatalogue::addAlternative(AlternativeItem item) {
    QPointer<CounterCatalogue> self = this;
    if (auto refusal = scan_.cannotAdd()) {
        say(*refusal);
        co_return;
    }
    if (state_.view() == nullptr || item.sell().empty()) co_return;
    // Only the first way to sell is used; the empty check above must come before front().
    const AlternativeSell sell = item.sell().front();
    // Reads the view anew on each call, so a second call searches the refreshed list; the caller
    // must have checked that there is a view. Batch and unit must both match: the same batch in
    // another unit is not taken. The result is a copy and does not depend on the view staying in
    // place.
    const auto find = [&]() -> std::optional<CounterChoice> {
        for (const auto& choice : state_.view()->choices)
            if (choice.stockId == sell.branchBatchStockId() && choice.unitId == sell.packagingUnitId()) return choice;
        return std::nullopt;
    };
    std::optional<CounterChoice> choice = find();
    // A choice missing from the view gets one refresh and one more search, with no further tries.
    if (!choice) {
        co_await state_.controller().refresh();
        if (!shown(self)) co_return;
        if (auto refusal = scan_.cannotAdd()) {
            say(*refusal);
            co_return;
        }
        // If the refresh leaves no view, the choice stays empty and the notice below is shown.
        if (state_.view() != nullptr) choice = find();
    }
    if (!choice) {
        say(ToveraLanguage::tr("The stock of this medicine changed. Search for it and add it from the list.",
                               "تغيّر مخزون هذا الدواء. ابحث عنه وأضفه من القائمة."));
        co_return;
    }
    const auto& nameAr = item.product().nameAr();
    std::optional<QString> title;
    // Set only in the Arabic interface and for a name that is not blank; otherwise the scan gets
    // no title.
    if (ToveraLanguage::isArabic() && nameAr && !isBlankText(fromStd(*nameAr))) title = fromStd(*nameAr);
    co_await scan_.addBatch(*choice, title);
}

}  // namespace tovera
