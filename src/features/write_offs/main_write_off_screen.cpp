/*
 * Draws the write-offs page as two panels in one column, the lots near expiry above and the
 * write-off log below. The build step makes the toolbar, the failure banner and two empty holders,
 * then two render steps fill the holders. A change in the controller or a click on a filter
 * redraws the log; new lots or crossing the width limit redraws the lots; a change of look
 * rebuilds it all. The chosen filter and the lots are kept in the screen, so they outlast a
 * rebuild. Panels are replaced whole, not updated in place.
 */
#include "features/write_offs/main_write_off_screen.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "features/main/main_activity_parts.h"
#include "features/write_offs/main_write_off_controller.h"
#include "frames/near_expiry_notice.h"
#include "protocol/core/exact_values.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr int kRowHeight = 60;
// Minimum widths handed to WideTable. With 1100 available the log table is laid out at 1100; with
// 700 it stays at 900 and scrolls.
constexpr int kLogTableWidth = 900;
constexpr int kNearTableWidth = 720;

QString q(const std::string& text) { return QString::fromStdString(text); }

TvTextStyle style(qreal size, bool muted, QFont::Weight weight = QFont::Normal) {
    return {size, weight, muted ? &ToveraColors::mutedText : &ToveraColors::text};
}

TextView* text(const QString& shown, const TvTextStyle& look, const QString& key = {}) {
    auto* view = new TextView(shown, look);
    if (!key.isEmpty()) view->setObjectName(key);
    return view;
}

// The items one under another, `gap` apart, with `margins` around.
QWidget* stack(const std::vector<QWidget*>& items, int gap = 2, QMargins margins = {},
               Qt::Alignment alignment = {}) {
    // Made without a parent. Adding the items to the layout makes the holder their parent, and the
    // caller has to place the holder in turn, or nothing owns it.
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(margins);
    layout->setSpacing(gap);
    for (QWidget* item : items) layout->addWidget(item, 0, alignment);
    return holder;
}

// A table laid out at least `width` wide; narrower space scrolls it sideways.
class WideTable : public QScrollArea {
public:
    WideTable(QWidget* table, int width) : width_(width) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        // The height reported below covers the whole table, so sideways scrolling is enough.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
        table->setMinimumWidth(width);
        // Takes ownership of the table and switches its background fill on, so the fill can be
        // cleared only after this call.
        setWidget(table);
        // The scroll area fills its widget with the window colour; the panel's surface shows through instead.
        table->setAutoFillBackground(false);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Measures the table at the width it will really get, which is never below width_. For a
    // width_ of 900 and 700 available, the table is measured at 900 and the scroll bar's height is
    // added, so the bar does not cover the last row. With 1000 available it is measured at 1000
    // and nothing is added.
    int heightForWidth(int width) const override {
        const QWidget* table = widget();
        const int inner = std::max(width, width_);
        int height = table->hasHeightForWidth() ? table->heightForWidth(inner) : table->sizeHint().height();
        if (width < width_) height += horizontalScrollBar()->sizeHint().height();
        return height;
    }
    QSize sizeHint() const override { return {width_, heightForWidth(width_)}; }
    // A minimum width of 0 lets the page become narrower than the table. A larger one would push
    // the page wide instead of letting the table scroll.
    QSize minimumSizeHint() const override { return {0, heightForWidth(width_)}; }

private:
    int width_;
};

// The name in the current language; the catalogue's gap said plainly.
QString medicineName(const std::string& name, const std::optional<std::string>& nameAr) {
    // An Arabic name that is absent or blank falls back to the other name, so the words for the
    // gap appear only when that one is empty as well.
    if (L::isArabic() && nameAr && !isBlankText(q(*nameAr))) return q(*nameAr);
    if (name.empty()) {
        return L::tr(QStringLiteral("Medicine not in Main's catalogue"), QStringLiteral("دواء غير موجود في دليل المحطة الرئيسية"));
    }
    return q(name);
}

QString noExpiryText() { return L::tr(QStringLiteral("No expiry"), QStringLiteral("لا ينتهي")); }

QString quantityText(const std::string& quantity) { return displayDecimal(q(quantity), 0); }

// When the record was applied or asked for, on the pharmacy's clock; "—" for a time that does not read.
QString when(const std::string& at, const std::optional<MainPharmacyClock>& clock) {
    try {
        return formatDateAndTime(pharmacyDateTime(clock, ProtocolInstant::parseResponse(at)), L::isArabic());
    } catch (const std::exception&) {
        return QStringLiteral("—");
    }
}

// The medicine's name above a muted line with quantity and expiry. A line with neither a no-expiry
// mark nor a date shows the quantity alone.
QWidget* medicineEntry(const WriteOffLine& line, bool several) {
    QStringList parts{quantityText(line.baseUnitQuantity()) + QLatin1Char(' ') +
                      L::tr(QStringLiteral("base units"), QStringLiteral("وحدة أساسية"))};
    if (line.noExpiry()) {
        parts << noExpiryText();
    } else if (line.expiryDate()) {
        // Keeps the first ten characters, the yyyy-MM-dd part, and cuts off a time that may
        // follow.
        const QString date = q(*line.expiryDate()).left(10);
        parts << L::tr(QStringLiteral("expires"), QStringLiteral("تنتهي")) + QLatin1Char(' ') +
                     formatBusinessDate(date, L::isArabic());
    }
    // The padding of 4 and the gap of 2 are repeated in besideLines. Change them in both places,
    // or the expiry and quantity values slip out of line with their medicines.
    const int pad = several ? 4 : 0;
    return stack({text(medicineName(line.name(), line.nameAr()), style(14, false)),
                  text(parts.join(QStringLiteral(" · ")), style(12, true))},
                 2, QMargins(0, pad, 0, pad));
}

// The no-expiry mark is tested before the date, as in medicineEntry, so the two cells of a row
// agree.
QString expiryValue(const WriteOffLine& line) {
    if (line.noExpiry()) return noExpiryText();
    if (!line.expiryDate()) return QStringLiteral("—");
    return formatMonthYear(q(*line.expiryDate()), L::isArabic());
}

// One value per line; beside several medicine entries each keeps a muted
// line's room under it, so the values stand level with their entries.
QWidget* besideLines(const std::vector<QString>& values, bool end) {
    const Qt::Alignment alignment = end ? Qt::AlignTrailing : Qt::Alignment{};
    std::vector<QWidget*> entries;
    for (const QString& value : values) {
        TextView* shown = isolatedText(value, style(14, false));
        if (end) shown->setAlignment(Qt::AlignTrailing);
        // A single value has no neighbours to keep level with, so it goes in without the filler
        // line and padding.
        if (values.size() == 1) {
            entries.push_back(shown);
        } else {
            // The empty text has the size of medicineEntry's muted line, 12, and so takes up the
            // same height.
            entries.push_back(stack({shown, text(QString(), style(12, true))}, 2, QMargins(0, 4, 0, 4), alignment));
        }
    }
    return stack(entries, 0, {}, alignment);
}

// `position` is the record's index in the controller's full list, not in the filtered one. If only
// the third record passes the filter, its row is still "write-off-2", so switching filters does
// not rename rows.
TvTableRow logRow(const WriteOffRecord& record, int position, const std::optional<MainPharmacyClock>& clock) {
    const QString key = QStringLiteral("write-off-") + QString::number(position);
    std::vector<QWidget*> type{text(L::tr(writeOffTitle(record)), style(14, false, QFont::DemiBold))};
    if (record.at()) type.push_back(text(when(*record.at(), clock), style(12, true)));
    const bool several = record.lines().size() > 1;
    std::vector<QWidget*> medicines;
    std::vector<QString> expiries;
    std::vector<QString> quantities;
    // The three lists are filled in one pass, so the same index in each belongs to the same line
    // of the record.
    for (const WriteOffLine& line : record.lines()) {
        medicines.push_back(medicineEntry(line, several));
        expiries.push_back(expiryValue(line));
        quantities.push_back(quantityText(line.baseUnitQuantity()));
    }
    const WriteOffStatusWords status = writeOffStatus(record.status());
    auto* chip = new StatusChip(L::tr(status.words), status.tone, true);
    chip->setObjectName(key + QStringLiteral("-status"));
    // The cells follow the column order of the table in listContent: type, medicine, expiry,
    // quantity, what happened, where it stands. A column moved there has to move here too.
    return {.key = key,
            .cells = {stack(type), stack(medicines, 0), besideLines(expiries, false), besideLines(quantities, true),
                      text(L::tr(writeOffResult(record)), style(14, false), key + QStringLiteral("-result")),
                      stack({chip}, 0, {}, Qt::AlignTrailing)}};
}

// Without lots the title carries no number, and nearEmpty says the rest below it.
QString nearTitle(int count) {
    if (count == 0) return L::tr(QStringLiteral("Expire within 2 months"), QStringLiteral("تنتهي صلاحيتها خلال شهرين"));
    return nearExpiryWords(count);
}

QString nearNote() {
    return L::tr(QStringLiteral("Sell them first. On its expiry date a lot stops selling and is written off by itself."),
                 QStringLiteral("بِعها أولاً. في تاريخ انتهاء الصلاحية تتوقف الدفعة عن البيع وتُشطب تلقائيًا."));
}

QWidget* nearEmpty() {
    return text(L::tr(QStringLiteral("No lot in this branch expires within the next 2 months."),
                      QStringLiteral("لا توجد دفعة في هذا الفرع تنتهي صلاحيتها خلال الشهرين القادمين.")),
                style(14, true), QStringLiteral("near-expiry-empty"));
}

QString nearBatch(const NearExpiryLot& lot) {
    if (!lot.batch()) return L::tr(QStringLiteral("No batch"), QStringLiteral("بدون تشغيلة"));
    // A batch code keeps its order beside the date in an Arabic line.
    return L::tr(QStringLiteral("Batch ") + q(*lot.batch()), QStringLiteral("التشغيلة ") + ltrIsolate(q(*lot.batch())));
}

// A lot known by its month alone is shown without a day, so the text does not promise more than
// the lot tells.
QString nearExpiry(const NearExpiryLot& lot) {
    const QString date = q(lot.expiresOn());
    return lot.monthOnly() ? formatMonthYear(date, L::isArabic()) : formatBusinessDate(date, L::isArabic());
}

// Used by both the table and the cards, so the days left carry the same object name in either
// form.
TextView* nearLeft(const NearExpiryLot& lot, const QString& key) {
    return text(daysLeft(lot.daysLeft()), {14, QFont::DemiBold, &ToveraColors::accent}, key + QStringLiteral("-left"));
}

// The wide form of the lots panel. The heading comes first in either case; with no lots the empty
// text follows it and no table is made.
QWidget* nearTable(const std::vector<NearExpiryLot>& lots) {
    std::vector<QWidget*> parts{new PanelHeading(nearTitle(static_cast<int>(lots.size())), nearNote())};
    if (lots.empty()) {
        parts.push_back(nearEmpty());
        return stack(parts, 16);
    }
    std::vector<TvTableRow> rows;
    for (std::size_t n = 0; n < lots.size(); ++n) {
        const NearExpiryLot& lot = lots[n];
        const QString key = QStringLiteral("near-expiry-") + QString::number(n);
        // Four cells for the four columns below, in the same order. The quantity goes through
        // besideLines as a list of one, which gives it the trailing alignment of the log's
        // quantities.
        rows.push_back({.key = key,
                        .cells = {stack({text(medicineName(lot.name(), lot.nameAr()), style(14, false)),
                                         text(nearBatch(lot), style(12, true))}),
                                  isolatedText(nearExpiry(lot), style(14, false)), nearLeft(lot, key),
                                  besideLines({quantityText(lot.available())}, true)}});
    }
    auto* table = new TvTable({{L::tr(QStringLiteral("Medicine"), QStringLiteral("الدواء")), 400},
                               {L::tr(QStringLiteral("Expiry"), QStringLiteral("الانتهاء")), 200},
                               {L::tr(QStringLiteral("Left"), QStringLiteral("المتبقي")), 160},
                               {L::tr(QStringLiteral("Quantity"), QStringLiteral("الكمية")), 160, true}},
                              std::move(rows), kRowHeight);
    table->setObjectName(QStringLiteral("near-expiry-table"));
    parts.push_back(new WideTable(table, kNearTableWidth));
    return stack(parts, 16);
}

// The narrow form, with the same lots, titles and keys as nearTable. A card has no columns, so
// batch, expiry and quantity are joined into one line of detail, and the days left stand apart as
// the card's own widget.
QWidget* nearCards(const std::vector<NearExpiryLot>& lots) {
    std::vector<QWidget*> parts{text(nearTitle(static_cast<int>(lots.size())), style(17, false, QFont::DemiBold)),
                                text(nearNote(), style(13, true))};
    if (lots.empty()) parts.push_back(nearEmpty());
    for (std::size_t n = 0; n < lots.size(); ++n) {
        const NearExpiryLot& lot = lots[n];
        const QString key = QStringLiteral("near-expiry-") + QString::number(n);
        const QString detail = QStringList{nearBatch(lot), nearExpiry(lot),
                                           quantityText(lot.available()) + QLatin1Char(' ') +
                                               L::tr(QStringLiteral("units"), QStringLiteral("وحدة"))}
                                   .join(QStringLiteral(" · "));
        auto* card = new ListItemCard(medicineName(lot.name(), lot.nameAr()), detail, nearLeft(lot, key));
        card->setObjectName(key);
        parts.push_back(card);
    }
    return stack(parts, 8);
}

}  // namespace

// The controller is held by reference, so it has to live for as long as the screen draws or
// handles clicks. The widgets are built before changed is connected, and the controller's current
// state is drawn at once, without waiting for a signal.
MainWriteOffScreen::MainWriteOffScreen(MainWriteOffController& controller, PharmacyClockSource pharmacyClock,
                                       QWidget* parent)
    : QWidget(parent), controller_(controller), pharmacyClock_(std::move(pharmacyClock)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("write-offs-screen"));
    layout_->setContentsMargins(0, 0, 0, 0);
    build();
    connect(&controller_, &MainWriteOffController::changed, this, [this] { render(); });
    onLookChanged(this, [this] { build(); });
}

void MainWriteOffScreen::setLots(std::vector<NearExpiryLot> lots) {
    // Kept because a resize or a rebuild draws the panel again without a new call to setLots.
    lots_ = std::move(lots);
    renderNear();
}

void MainWriteOffScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Compares the new width with the form now on show, so dragging the window's edge redraws the
    // panel only when it crosses kTableFrom, not at each step.
    if ((event->size().width() >= kTableFrom) != tableForm_) renderNear();
}

// Makes every widget of the page anew, at the start and after each change of look. Nothing the
// user chose may live only in a widget: the filter is read back from filter_ here.
void MainWriteOffScreen::build() {
    // Emptied first because render pairs this list with writeOffFilters by index. Buttons left
    // over from the last build would shift the pairs.
    filters_.clear();
    std::vector<QWidget*> filterButtons;
    for (const WriteOffFilterInfo& info : writeOffFilters()) {
        const WriteOffFilter chosen = info.filter;
        // A click just stores the choice. render then sets the selected look on each button, which
        // is how the previous one is released.
        ToggleButton* button = toggleButton(filter_ == chosen, info.key, L::tr(info.label), [this, chosen] {
            filter_ = chosen;
            render();
        }, 120);
        filters_.emplace_back(button);
        filterButtons.push_back(button);
    }
    refresh_ = new TvButton(activityActionStyle(), L::tr(QStringLiteral("Refresh"), QStringLiteral("تحديث")));
    refresh_->setObjectName(QStringLiteral("write-offs-refresh"));
    // The task can be dropped: a QCoro task starts at once and runs on without a holder, and its
    // outcome arrives through changed. A click during a read does nothing, since load returns
    // early.
    connect(refresh_, &QAbstractButton::clicked, this, [this] { static_cast<void>(controller_.load()); });
    failed_ = new NoticeBanner(TvTone::error, L::tr(QStringLiteral("The list could not be read from Main. Try Refresh."),
                                                    QStringLiteral("تعذرت قراءة القائمة من المحطة الرئيسية. اضغط تحديث.")));
    failed_->setObjectName(QStringLiteral("write-offs-failed"));
    // Starts hidden, which render takes to mean that no failure has been announced for this
    // banner.
    failed_->hide();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    near_ = new QWidget;
    auto* nearLayout = new QVBoxLayout(near_);
    nearLayout->setContentsMargins(0, 0, 0, 0);
    list_ = new QWidget;
    auto* listLayout = new QVBoxLayout(list_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(near_);
    column->addWidget(list_);
    // The new holders are empty. Without the reset, the render steps would pass replaceHeld panels
    // that sit in the old holders.
    nearShown_ = nullptr;
    listShown_ = nullptr;

    auto* body = new MainActivityBody(
        L::tr(QStringLiteral("Expiry write-offs and supplier returns"), QStringLiteral("شطب منتهي الصلاحية ومرتجعات الموردين")),
        L::tr(QStringLiteral("Everything Main received from the server: write-offs by hand or by sweep, and supplier "
                             "returns. Reading changes nothing."),
              QStringLiteral("كل ما استلمته المحطة الرئيسية من الخادم: الشطب اليدوي أو بالمسح الدوري، ومرتجعات الموردين. "
                             "القراءة لا تغير شيئًا.")),
        activityToolbar({refresh_.data()}, std::move(filterButtons)), content, nullptr, {failed_.data()});
    replaceHeld(layout_, body_, body);
    // Both run last, since they need the holders, the buttons and the banner made above.
    render();
    renderNear();
}

void MainWriteOffScreen::render() {
    if (!list_) return;
    for (std::size_t n = 0; n < filters_.size(); ++n) {
        // Relies on build having added the buttons in the order of writeOffFilters.
        if (filters_[n]) filters_[n]->setSelected(writeOffFilters()[n].filter == filter_);
    }
    refresh_->setEnabled(!controller_.loading());
    const bool failed = controller_.failed();
    // Has to come before setVisible: a banner still hidden means the failure is new. A filter
    // click while it shows does not announce it again. A new read clears the failure and hides the
    // banner, so a second failure is announced once more.
    if (failed && failed_->isHidden()) announceAlert(failed_, failed_->detail()->text());
    failed_->setVisible(failed);

    int shown = 0;
    // Uses the same test as listContent, so the number in the subtitle matches the rows: with five
    // records of which two pass, it counts 2.
    for (const WriteOffRecord& record : controller_.records()) shown += writeOffFilterKeeps(filter_, record.kind()) ? 1 : 0;
    const QString subtitle = writeOffEntries(shown) + QStringLiteral(" · ") +
                             L::tr(QStringLiteral("Newest first · requests Main has not applied yet stay at the top"),
                                   QStringLiteral("الأحدث أولاً · الطلبات التي لم تطبقها المحطة الرئيسية بعد تبقى في الأعلى"));
    auto* panel = new ActivityListPanel(L::tr(QStringLiteral("Write-offs and returns"), QStringLiteral("الشطب والمرتجعات")),
                                        subtitle, controller_.loading(), listContent(), QStringLiteral("write-offs-list"));
    // The cast holds because build gives list_ a QVBoxLayout. Give the holder another layout and
    // this line has to change as well.
    replaceHeld(static_cast<QVBoxLayout*>(list_->layout()), listShown_, panel);
}

QWidget* MainWriteOffScreen::listContent() const {
    const std::vector<WriteOffRecord>& records = controller_.records();
    if (records.empty()) {
        // Before a first read has succeeded nothing is known about the log, so the space stays
        // blank instead of saying that there are no write-offs. Once records exist this branch is
        // not reached, and the old rows stay on show during a read or after a failed one.
        if (controller_.loading() || controller_.failed()) return new QWidget;
        return activityEmpty(L::tr(QStringLiteral("No expiry write-offs or supplier returns yet."),
                                   QStringLiteral("لا يوجد شطب منتهي الصلاحية أو مرتجعات موردين بعد.")),
                             QStringLiteral("write-offs-empty"));
    }
    // Read once per redraw, so all rows turn their times into local ones by the same clock.
    const std::optional<MainPharmacyClock> clock = pharmacyClock_();
    std::vector<TvTableRow> rows;
    for (std::size_t n = 0; n < records.size(); ++n) {
        if (writeOffFilterKeeps(filter_, records[n].kind())) rows.push_back(logRow(records[n], static_cast<int>(n), clock));
    }
    // Records exist but none passes the filter, which needs other words than an empty log, or the
    // user would take the log itself for empty.
    if (rows.empty()) {
        return activityEmpty(L::tr(QStringLiteral("Nothing matches this filter."), QStringLiteral("لا شيء يطابق هذا الاختيار.")));
    }
    auto* table = new TvTable({{L::tr(QStringLiteral("Type"), QStringLiteral("النوع")), 200},
                               {L::tr(QStringLiteral("Medicine"), QStringLiteral("الدواء")), 280},
                               {L::tr(QStringLiteral("Expiry"), QStringLiteral("الانتهاء")), 120},
                               {L::tr(QStringLiteral("Quantity"), QStringLiteral("الكمية")), 110, true},
                               {L::tr(QStringLiteral("What happened"), QStringLiteral("ما حدث")), 260},
                               {L::tr(QStringLiteral("Where it stands"), QStringLiteral("موقفه الآن")), 260, true}},
                              std::move(rows), kRowHeight);
    table->setObjectName(QStringLiteral("write-offs-table"));
    return new WideTable(table, kLogTableWidth);
}

void MainWriteOffScreen::renderNear() {
    if (!near_) return;
    // Records the form being drawn, which resizeEvent compares with the next width. Both places
    // have to use the same limit, or the panel could keep the wrong form.
    tableForm_ = width() >= kTableFrom;
    QWidget* inner = tableForm_ ? nearTable(lots_) : nearCards(lots_);
    auto* panel = new ToveraPanel(inner);
    panel->setObjectName(QStringLiteral("near-expiry-panel"));
    replaceHeld(static_cast<QVBoxLayout*>(near_->layout()), nearShown_, panel);
}

}  // namespace tovera
