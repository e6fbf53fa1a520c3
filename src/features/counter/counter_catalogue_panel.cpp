#include "features/counter/counter_catalogue_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "features/counter/counter_catalogue_cells.h"
#include "features/counter/counter_controller.h"
#include "features/counter/counter_scan.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/lot_discount_labels.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_table.h"
#include "ui/controls/two_line.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

std::optional<QString> fromStd(const std::optional<std::string>& text) {
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

QString idsOf(const CounterChoice& choice) { return fromStd(choice.stockId + "-" + choice.unitId); }

TextView* muted(const QString& text) {
    return new TextView(text, CounterScreenState::style(13, &ToveraColors::mutedText));
}

}  // namespace

QWidget* counterPanel(QWidget* child, const QString& subtitle, const QString& title, int minHeight, QWidget* footer,
                      QWidget* trailing) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* heading = new PanelHeading(title, subtitle, trailing);
    heading->setContentsMargins(20, 18, 20, 12);
    column->addWidget(heading);
    column->addWidget(child, 1);
    if (footer != nullptr) {
        auto* holder = new QWidget;
        auto* inset = new QVBoxLayout(holder);
        inset->setContentsMargins(20, 12, 20, 12);
        inset->addWidget(footer);
        column->addWidget(holder);
    }
    auto* panel = new ToveraPanel(content, EdgeInsets::all(0), 12);
    fitCounterPanel(panel, child, minHeight, footer != nullptr);
    return panel;
}

void fitCounterPanel(QWidget* panel, QWidget* child, int minHeight, bool footer) {
    child->setMinimumHeight(std::max(0, minHeight - 86 - (footer ? 48 : 0)));
    panel->setMinimumHeight(minHeight);
}

CounterSearchField::CounterSearchField(CounterScreenState& state, CounterScan& scan, QWidget* parent)
    : QWidget(parent), state_(state), scan_(scan) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    box_ = new QLineEdit;
    box_->setObjectName(QStringLiteral("counter-search"));
    box_->setClearButtonEnabled(false);
    bindTextField(box_, state_.search, &state_.searchFocus);
    box_->installEventFilter(this);
    connect(box_, &QLineEdit::textEdited, this, [this](const QString& text) { scan_.searchChanged(text); });
    connect(box_, &QLineEdit::returnPressed, this, [this] { scan_.submitted(box_->text()); });
    ready_ = new TextView(QString(), CounterScreenState::style(13, &ToveraColors::mutedText), box_);
    ready_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(box_);
    busy_ = new QProgressBar;
    busy_->setObjectName(QStringLiteral("counter-search-busy"));
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedHeight(2);
    busy_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy keep = busy_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    busy_->setSizePolicy(keep);
    column->addWidget(busy_);
    state_.searchKey = this;
    render();
}

bool CounterSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_ && event->type() == QEvent::MouseButtonPress) scan_.searchToTop();
    if (watched == box_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        placeReady();
    return QWidget::eventFilter(watched, event);
}

void CounterSearchField::placeReady() {
    // The label sits inside the box at its end; the typed text stops short of it.
    const QSize size = ready_->sizeHint();
    const int inset = 16;
    const int x = box_->isRightToLeft() ? inset : box_->width() - inset - size.width();
    const QRect place(x, (box_->height() - size.height()) / 2, size.width(), size.height());
    if (ready_->geometry() != place) ready_->setGeometry(place);
    const int room = size.width() + 2 * inset;
    const QMargins margins(box_->isRightToLeft() ? room : 8, 0, box_->isRightToLeft() ? 8 : room, 0);
    // New margins lay the page out again: only when they change.
    if (box_->textMargins() != margins) box_->setTextMargins(margins);
}

void CounterSearchField::render() {
    box_->setPlaceholderText(ToveraLanguage::tr("Scan barcode or search medicine…", "امسح الباركود أو ابحث عن دواء…"));
    const int padding = state_.config().onTill ? 15 : 17;
    box_->setMinimumHeight(2 * padding + 22);
    ready_->setText(ToveraLanguage::tr("Scanner ready", "الماسح جاهز"));
    busy_->setVisible(state_.searchingGeneration.has_value());
    placeReady();
}

CounterCataloguePanel::CounterCataloguePanel(CounterScreenState& state, CounterScan& scan, CounterCatalogue& cells,
                                             QWidget* parent)
    : QWidget(parent), state_(state), scan_(scan), cells_(cells) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
}

void CounterCataloguePanel::render(const CounterView& view, const CataloguePanelInput& input) {
    ++renders_;
    const bool insured = !input.narrow && !state_.config().onTill && view.credit && view.credit->pricedCompany &&
                         view.order && view.order->status() == OrderState::open &&
                         isBlankText(state_.search.text()) && insurancePrices;
    if (insured) {
        renderInsurancePrices(view, input);
        return;
    }
    // Presenting the frame again takes the insurance prices away.
    insurance_ = nullptr;
    insuranceShown_.clear();
    // The rows of the view shown are always the controller's, grouped once per view.
    const CounterCatalogueIndex& index = state_.catalogueIndex();
    const std::vector<CounterProductRow> rows = index.matching(state_.search.text(), kMostRows);
    renderFrame(view, input);
    count_->setText(ToveraLanguage::tr("Showing %1 of %2 medicines · Type to narrow", "يعرض %1 من %2 دواء · اكتب للتصفية")
                        .arg(groupDigits(QString::number(rows.size())), groupDigits(QString::number(index.total()))));
    const bool none = view.choices.empty();
    empty_->setVisible(none);
    if (header_ != nullptr) header_->setVisible(!none);
    renderRows(view, rows, input.editable);
    renderHits(rows, input.narrow);
}

void CounterCataloguePanel::present(QWidget* next) {
    next->setObjectName(QStringLiteral("counter-catalogue"));
    // The press that led here may come from inside the old panel.
    if (shown_ != nullptr && shown_ != next) {
        shown_->hide();
        shown_->deleteLater();
    }
    shown_ = next;
    layout_->addWidget(shown_);
    shown_->show();
}

void CounterCataloguePanel::renderInsurancePrices(const CounterView& view, const CataloguePanelInput& input) {
    // They follow the order and its lock, so each view builds them again.
    const QString shown = QStringList{QString::number(reinterpret_cast<quintptr>(&view)), input.editable ? "e" : "",
                                      QString::number(input.minHeight), ToveraLanguage::tr("en", "ar"),
                                      QString::number(ToveraLook::instance().theme().dark)}
                              .join(QChar(0x1f));
    if (insurance_ != nullptr && shown == insuranceShown_) return;
    insuranceShown_ = shown;
    if (shown_ == frame_) {
        // The frame goes with its rows; it is built again when the catalogue comes back.
        dropRows();
        frame_ = nullptr;
        frameShown_.clear();
    }
    insurance_ = insurancePrices(view, *view.credit->pricedCompany, input.minHeight);
    present(insurance_);
}

namespace {

std::vector<TvColumn> catalogueColumns(bool compact, bool widened) {
    if (compact)
        return {{ToveraLanguage::tr("Medicine", "الدواء"), widened ? 210 : 250, false},
                {ToveraLanguage::tr("Unit", "الوحدة"), widened ? 90 : 110, false},
                {ToveraLanguage::tr("Avail.", "المتاح"), 80, true},
                {ToveraLanguage::tr("Price", "السعر"), 90, true},
                {QString(), widened ? 130 : 70, true}};
    return {{ToveraLanguage::tr("Medicine", "الدواء"), widened ? 250 : 290, false},
            {ToveraLanguage::tr("Unit / batch", "الوحدة / التشغيلة"), widened ? 150 : 190, false},
            {ToveraLanguage::tr("Available", "المتاح"), 110, true},
            {ToveraLanguage::tr("Price", "السعر"), 110, true},
            {QString(), widened ? 180 : 100, true},
            {QString(), 16, false}};
}

}  // namespace

void CounterCataloguePanel::renderFrame(const CounterView& view, const CataloguePanelInput& input) {
    const bool onTill = state_.config().onTill;
    const bool widened = state_.catalogueIndex().widened();
    // What every row and the heading are built with; the height only resizes the frame.
    const QString shown = QStringList{input.narrow ? "n" : "", onTill ? "t" : "", widened ? "w" : "",
                                      view.alternativesEnabled ? "a" : "", fromStd(view.currency),
                                      ToveraLanguage::tr("en", "ar"), QString::number(ToveraLook::instance().theme().dark),
                                      QString::number(reinterpret_cast<quintptr>(input.toggles))}
                              .join(QChar(0x1f));
    if (frame_ != nullptr && shown == frameShown_) {
        if (!narrow_ && frameMinHeight_ != input.minHeight) fitCounterPanel(frame_, frameChild_, input.minHeight, frameFooter_);
        frameMinHeight_ = input.minHeight;
        return;
    }
    frameShown_ = shown;
    frameMinHeight_ = input.minHeight;
    narrow_ = input.narrow;
    compact_ = onTill;
    dropRows();
    hits_ = nullptr;
    hitsShown_.clear();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(input.narrow ? 8 : 0);
    empty_ = muted(ToveraLanguage::tr("No medicines with stock and a price are ready to sell yet.",
                                      "لا توجد أدوية لها مخزون وسعر جاهزة للبيع بعد."));
    empty_->setObjectName(QStringLiteral("counter-no-medicines"));
    empty_->setContentsMargins(input.narrow ? 0 : 20, 8, 20, 8);
    column->addWidget(empty_);
    header_ = input.narrow ? nullptr : new TvTable(catalogueColumns(compact_, widened), {}, compact_ ? 64 : 66);
    if (header_ != nullptr) column->addWidget(header_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(input.narrow ? 8 : 0);
    column->addLayout(rows_);
    hitsHolder_ = new QVBoxLayout;
    column->addLayout(hitsHolder_);
    column->addStretch(1);

    const QString title = ToveraLanguage::tr("Available medicines", "الأدوية المتاحة");
    count_ = muted(QString());
    count_->setObjectName(QStringLiteral("counter-catalogue-count"));
    QWidget* next = nullptr;
    frameFooter_ = false;
    if (input.narrow) {
        next = new QWidget;
        auto* outer = new QVBoxLayout(next);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(12);
        auto* heading = new QHBoxLayout;
        heading->addWidget(new TextView(title, CounterScreenState::style(18, &ToveraColors::text, QFont::DemiBold)), 1);
        if (onTill && input.toggles != nullptr) heading->addWidget(input.toggles);
        outer->addLayout(heading);
        outer->addWidget(content);
        outer->addWidget(count_);
    } else if (onTill) {
        next = counterPanel(content,
                            ToveraLanguage::tr("Stock as Main reports it right now", "المخزون كما تبلغه المحطة الرئيسية الآن"),
                            title, input.minHeight, nullptr, input.toggles);
    } else {
        frameFooter_ = true;
        next = counterPanel(content,
                            ToveraLanguage::tr("Prices and availability per unit · Lots sell first-expiry-first",
                                               "السعر والمتاح لكل وحدة · تُباع التشغيلات الأقرب انتهاءً أولاً"),
                            title, input.minHeight, count_);
    }
    // The tills show no count; it stays unplaced and hidden with the frame.
    if (onTill) {
        count_->setParent(next);
        count_->hide();
    }
    frameChild_ = content;
    frame_ = next;
    present(frame_);
}

void CounterCataloguePanel::dropRows() {
    // The rows belong to the frame; they go with it.
    built_.clear();
}

void CounterCataloguePanel::renderRows(const CounterView& view, const std::vector<CounterProductRow>& rows,
                                       bool editable) {
    const CounterCatalogueIndex& index = state_.catalogueIndex();
    QStringList kept;
    std::vector<QString> ids;
    ids.reserve(rows.size());
    for (const auto& row : rows) {
        ids.push_back(idsOf(row.shown()));
        kept << QStringLiteral("stock-") + ids.back();
    }
    // Rows already built whose content the new view changed are built again.
    for (std::size_t at = 0; at < rows.size(); ++at) {
        auto found = built_.find(ids[at]);
        if (found == built_.end() || found->second.generation == index.generation()) continue;
        QString content;
        for (const auto& choice : rows[at].choices()) content += QString::fromStdString(choice.toJson().dump());
        if (content == found->second.content) {
            found->second.generation = index.generation();
            continue;
        }
        found->second.widget->hide();
        found->second.widget->deleteLater();
        built_.erase(found);
    }
    // Room for the new rows: the rows shown longest ago go first.
    const std::set<QString> wanted(ids.begin(), ids.end());
    std::size_t missing = 0;
    for (const QString& id : wanted) missing += built_.contains(id) ? 0 : 1;
    std::vector<std::map<QString, BuiltRow>::iterator> spare;
    for (auto each = built_.begin(); each != built_.end(); ++each)
        if (!wanted.contains(each->first)) spare.push_back(each);
    std::sort(spare.begin(), spare.end(), [](const auto& a, const auto& b) { return a->second.shownAt < b->second.shownAt; });
    for (const auto& each : spare) {
        if (built_.size() + missing <= kMostRows) break;
        each->second.widget->hide();
        each->second.widget->deleteLater();
        built_.erase(each);
    }
    std::vector<QWidget*> order;
    for (std::size_t at = 0; at < rows.size(); ++at) {
        auto found = built_.find(ids[at]);
        if (found == built_.end()) found = built_.emplace(ids[at], build(view, rows[at], editable)).first;
        found->second.shownAt = renders_;
        order.push_back(found->second.widget);
    }
    for (std::size_t at = 0; at < order.size(); ++at) {
        if (rows_->indexOf(order[at]) != static_cast<int>(at)) rows_->insertWidget(static_cast<int>(at), order[at]);
        order[at]->show();
    }
    for (auto& [id, row] : built_) {
        if (row.shownAt != renders_) row.widget->hide();
        if (row.add) row.add->setEnabled(editable && row.sellable);
    }
    // The keys of the hits are kept as their section is made.
    for (const auto& hit : state_.hits) kept << QStringLiteral("hit-") + fromStd(hit.productId);
    state_.rowKeys.keep(kept);
    for (const QString& id : kept) state_.rowKey(id);
}

void CounterCataloguePanel::renderHits(const std::vector<CounterProductRow>& rows, bool narrow) {
    std::vector<CatalogueHit> hits;
    for (const auto& hit : state_.hits) {
        const bool inRows = std::any_of(rows.begin(), rows.end(), [&](const CounterProductRow& row) {
            return row.shown().productId == hit.productId;
        });
        if (state_.hitsFromScan || !inRows) hits.push_back(hit);
    }
    const bool onTill = state_.config().onTill;
    // Lines the hit buttons up with the table's action column, before its 16 px spacer.
    const int flexSum = 816;
    const int end = narrow || onTill ? 16 : (std::max(width(), 400) - 16) * 16 / flexSum + 16;
    const QString shown = hits.empty() ? QString()
                                       : QString::fromStdString(catalogueHitsToJson(hits).dump()) +
                                             (state_.hitsStale ? u's' : u'f') + QString::number(end);
    if (shown == hitsShown_) return;
    hitsShown_ = shown;
    if (hits_ != nullptr) {
        hits_->hide();
        hits_->deleteLater();
        hits_ = nullptr;
    }
    if (hits.empty()) return;
    hits_ = narrow ? cells_.notInStock(hits, 16, true) : onTill ? cells_.notInStock(hits) : cells_.notInStock(hits, end);
    hitsHolder_->addWidget(hits_);
}

CounterCataloguePanel::BuiltRow CounterCataloguePanel::build(const CounterView& view, const CounterProductRow& row,
                                                             bool editable) {
    const CounterCatalogueIndex& index = state_.catalogueIndex();
    BuiltRow built;
    built.generation = index.generation();
    for (const auto& choice : row.choices()) built.content += QString::fromStdString(choice.toJson().dump());
    built.sellable = !row.units().empty();
    QWidget* button = add(row, index.offers()(row.shown()), editable, built.add);
    built.widget = narrow_ ? choiceCard(view, row, button) : tableRow(view, row, button);
    return built;
}

QWidget* CounterCataloguePanel::tableRow(const CounterView& view, const CounterProductRow& row, QWidget* add) {
    const CounterChoice& choice = row.shown();
    const QString name = fromStd(choice.shownName(ToveraLanguage::isArabic()));
    TvTableRow line;
    line.key = QStringLiteral("stock-") + idsOf(choice);
    if (compact_) {
        QWidget* nameText = choice.blocked ? CounterCatalogue::cutName(name)
                                           : static_cast<QWidget*>(new TwoLine(name, rowBatches(row)));
        auto* units = new TextView(rowUnits(row), CounterScreenState::style(13));
        units->setMaxLines(2);
        line.cells = {cells_.nameCell(choice, nameText), units, CounterCatalogue::availableCell(choice),
                      priceCell(choice, std::nullopt), add};
    } else {
        line.cells = {cells_.nameCell(choice, CounterCatalogue::cutName(name)), rowUnitBatch(row),
                      CounterCatalogue::availableCell(choice), priceCell(choice, fromStd(view.currency)), add};
    }
    return new TvTableRowView(catalogueColumns(compact_, state_.catalogueIndex().widened()), std::move(line),
                              compact_ ? 64 : 66);
}

QWidget* CounterCataloguePanel::add(const CounterProductRow& row, bool offered, bool editable,
                                    QPointer<QPushButton>& made) {
    const CounterChoice& choice = row.shown();
    auto* button = new TvButton(CounterCatalogue::addStyle(), ToveraLanguage::tr("Add", "إضافة"));
    button->setObjectName(QStringLiteral("counter-add-") + idsOf(choice));
    button->setEnabled(editable && !row.units().empty());
    made = button;
    QPointer<CounterScan> scan = &scan_;
    connect(button, &QPushButton::clicked, button, [scan, row] {
        if (scan) runCounterStep(scan->addProduct(row));
    });
    if (!offered) return button;
    auto* wrap = new QWidget;
    auto* layout = new WrapLayout(wrap, 8);
    layout->setAlignment(Qt::AlignTrailing);
    layout->addWidget(cells_.alternativesButton(QStringLiteral("counter-alternatives-") + idsOf(choice),
                                                fromStd(choice.productId.value_or("")),
                                                fromStd(choice.shownName(ToveraLanguage::isArabic()))));
    layout->addWidget(button);
    return wrap;
}

QString CounterCataloguePanel::rowUnits(const CounterProductRow& row) {
    QStringList units;
    for (const auto& choice : row.unitNames()) units << CounterCatalogue::unitOf(choice);
    return units.join(QStringLiteral(" · "));
}

QString CounterCataloguePanel::rowBatches(const CounterProductRow& row) {
    const std::size_t batches = row.batches();
    const CounterChoice& shown = row.shown();
    if (batches <= 1) return CounterScreenState::batchLine(fromStd(shown.batch), fromStd(shown.firstExpiry));
    return ToveraLanguage::tr("%1 batches · %2", "%1 تشغيلات · %2")
        .arg(QString::number(batches), CounterScreenState::expiry(fromStd(shown.firstExpiry)));
}

QWidget* CounterCataloguePanel::rowUnitBatch(const CounterProductRow& row) {
    if (!row.shown().blocked) return new TwoLine(rowUnits(row), rowBatches(row));
    auto* units = new TextView(rowUnits(row), CounterScreenState::style(14));
    units->setMaxLines(2);
    return units;
}

QWidget* CounterCataloguePanel::priceCell(const CounterChoice& choice, const std::optional<QString>& currency) {
    const QString price = fromStd(choice.priceAfter());
    const bool discounted = choice.lotPercent.has_value();
    QWidget* shown = currency ? CounterCatalogue::amount(CounterScreenState::money(*currency, price), true, discounted)
                              : CounterCatalogue::amount(displayDecimal(price), false, discounted);
    if (!discounted) return shown;
    auto* cell = new QWidget;
    cell->setObjectName(QStringLiteral("lot-discount-") + idsOf(choice));
    state_.rowKey(cell->objectName());
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(shown);
    column->addWidget(CounterCatalogue::brandLine(lotWasLabel(choice)));
    return cell;
}

QWidget* CounterCataloguePanel::choiceCard(const CounterView& view, const CounterProductRow& row, QWidget* add) {
    const CounterChoice& choice = row.shown();
    const bool arabic = ToveraLanguage::isArabic();
    std::vector<QWidget*> lines;
    auto* first = new QWidget;
    auto* top = new QHBoxLayout(first);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(8);
    auto* name = new TextView(fromStd(choice.shownName(arabic)), CounterScreenState::style(15, &ToveraColors::text, QFont::Bold));
    top->addWidget(name, 1);
    top->addWidget(priceCell(choice, fromStd(view.currency)));
    lines.push_back(first);
    lines.push_back(muted(choice.blocked ? rowUnits(row) : rowUnits(row) + " · " + rowBatches(row)));
    lines.push_back(muted(choice.blocked ? ToveraLanguage::tr("No stock", "نفد المخزون")
                                         : ToveraLanguage::tr("%1 available", "%1 متاح").arg(CounterCatalogue::availableIn(choice))));
    if (choice.storagePlace) lines.push_back(CounterCatalogue::placeLine(fromStd(*choice.storagePlace), choice));
    const std::optional<std::string> productId = choice.productId ? choice.productId : choice.localProductId;
    QWidget* details = productId ? cells_.detailsLink(QStringLiteral("counter-details-") + idsOf(choice),
                                                      fromStd(*productId), fromStd(choice.shownName(arabic)),
                                                      std::nullopt, true)
                                 : nullptr;
    return CounterCatalogue::card(add, details, QStringLiteral("counter-card-") + idsOf(choice), lines);
}

}  // namespace tovera
