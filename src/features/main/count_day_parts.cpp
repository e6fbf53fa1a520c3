/*
 * Turns the facts of one runtime snapshot into three status tiles, a panel to start a Count and a
 * panel for the business day. CountDayFacts holds the rules, which build on one another, so
 * canStart() decides the tile, the tint of the recommended card and the start actions alike. Tiles
 * can be refilled in place, while a panel is built whole for the facts it is given. Nothing is
 * started here: the caller passes the actions in, and a button gets an empty one when its rule
 * does not hold.
 */
#include "features/main/count_day_parts.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>

#include "features/main/main_page_parts.h"
#include "features/main/main_session_words.h"
#include "features/main/main_status_words.h"
#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/kpi_tile.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

constexpr int kCardSideBySideFrom = 420;
// The least width of a card's button beside the texts, not a fixed one: place() lets it grow up to
// half the card.
constexpr int kCardButtonWidth = 150;
// 680 is two slots of 340, so the layout steps from one column straight to two; the third comes at
// 1020.
constexpr int kCheckColumnsFrom = 680;
constexpr int kCheckSlot = 340;

// The language is picked at the moment of the call, so widgets made with these words have to be
// built again after a language change.
QString words(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}

QWidget* stack(const std::vector<QWidget*>& items, int gap) {
    auto* made = new QWidget;
    auto* layout = new QVBoxLayout(made);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    for (QWidget* item : items) layout->addWidget(item);
    return made;
}

TextView* valueText(const QString& text, const QString& key = {}) {
    auto* value = new TextView(text, TvTextStyle{14, QFont::DemiBold, &ToveraColors::text});
    if (!key.isEmpty()) value->setObjectName(key);
    return value;
}

QString countWords(const StockCountReadback& count) {
    return countTypeWords(count.type()) + QStringLiteral(" · ") + countStatusWords(count.status());
}

// The card of one count type a Count may start as: bordered, tinted when
// recommended, its button beside the texts from 420 px wide, under them when narrower.
class CountOptionCard final : public QWidget {
public:
    // The texts get all the stretch, so the button keeps the width place() gives it and the words
    // take the rest.
    CountOptionCard(const std::string& type, bool recommended, QWidget* texts, BusyButton* button)
        : recommended_(recommended), button_(button) {
        setObjectName(QStringLiteral("count-option-") + QString::fromStdString(type));
        setMinimumHeight(100);
        layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout_->setContentsMargins(16, 16, 16, 16);
        layout_->setSpacing(12);
        layout_->addWidget(texts, 1);
        layout_->addWidget(button_, 0, Qt::AlignVCenter);
        place(width());
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place(event->size().width());
    }
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        // Half a pixel inwards, the 1 px border falls on whole pixels and is not cut at the edge.
        // The fill is painted first so that the border stays on top.
        outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        if (recommended_) painter.fillPath(outline, colours.softAccent);
        painter.setPen(QPen(recommended_ ? colours.accent : colours.line, 1));
        painter.drawPath(outline);
    }

private:
    // Beside the texts, the button's wanted width is held between 150 and half the card: on a 500
    // px card a hint of 300 becomes 250 and a hint of 120 becomes 150. From 420 px half the card
    // is at least 210, so the upper bound given to std::clamp is never below the lower one, which
    // it requires. Lowering the 420 below 300 would break that.
    void place(int width) {
        const bool beside = width >= kCardSideBySideFrom;
        layout_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        if (beside) {
            // Its label on one line where the card has room for it; the words beside it take the rest.
            button_->setFixedWidth(std::clamp(button_->sizeHint().width(), kCardButtonWidth, width / 2));
        } else {
            // setFixedWidth() sets both limits, so both have to be lifted, or a button moved under
            // the texts would keep its old width.
            button_->setMinimumWidth(0);
            button_->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    }

    bool recommended_;
    BusyButton* button_;
    QBoxLayout* layout_;
};

// The checks: one 340 px slot each from 680 px wide, so they fall into
// columns; a full line each when narrower.
class CountChecks final : public QWidget {
public:
    explicit CountChecks(std::vector<StatusChip*> chips) : chips_(std::move(chips)) {
        grid_ = new QGridLayout(this);
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setHorizontalSpacing(0);
        grid_->setVerticalSpacing(8);
        for (StatusChip* chip : chips_) chip->setParent(this);
        place(width());
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place(event->size().width());
    }

private:
    // Lays the chips out row by row: with two columns, chip 3 lands in row 1, column 1 (3 / 2 and
    // 3 % 2).
    void place(int width) {
        const int columns = width >= kCheckColumnsFrom ? std::max(1, width / kCheckSlot) : 1;
        // `columns_` starts at 0, which no width yields, so the first call always lays the chips
        // out. Later resizes that keep the column count end here.
        if (columns == columns_) return;
        columns_ = columns;
        for (StatusChip* chip : chips_) grid_->removeWidget(chip);
        // A grid remembers the widths and stretch of columns it no longer uses, so all are cleared
        // first; otherwise, going from three columns to one, the two left empty would go on
        // claiming 340 px each.
        for (int n = 0; n < grid_->columnCount(); ++n) grid_->setColumnMinimumWidth(n, 0), grid_->setColumnStretch(n, 0);
        for (std::size_t n = 0; n < chips_.size(); ++n) {
            grid_->addWidget(chips_[n], int(n) / columns, int(n) % columns, Qt::AlignLeading | Qt::AlignVCenter);
        }
        for (int n = 0; n < columns; ++n) grid_->setColumnMinimumWidth(n, columns > 1 ? kCheckSlot : 0);
        // The empty column after the last one takes the spare width, so the slots are not spread
        // apart.
        grid_->setColumnStretch(columns, 1);
    }

    std::vector<StatusChip*> chips_;
    QGridLayout* grid_;
    int columns_ = 0;
};

// `type` is the code that goes to the begin action and into the object names; the rest is text in
// the current language.
struct OptionWords {
    std::string type;
    QString title;
    QString description;
    QString button;
};

// The order here is the order of the cards. Both are listed whatever the facts say; the
// recommendation only changes how a card looks.
std::vector<OptionWords> optionWords() {
    return {
        {"INITIAL", words(u"Starting stock", u"المخزون الافتتاحي"),
         words(u"Records the items and quantities of a new branch. The first business day opens after this count is "
            u"applied.",
            u"يسجل الأصناف والكميات لفرع جديد. يُفتح أول يوم عمل بعد تطبيق هذا الجرد."),
         words(u"Enter starting stock", u"إدخال المخزون الافتتاحي")},
        {"FULL", words(u"Whole branch", u"الفرع كله"),
         words(u"Once per business day. Every lot is counted; differences become adjustments when applied.",
            u"مرة كل يوم عمل. تُجرد كل تشغيلة؛ وتصبح الفروق تسويات عند التطبيق."),
         words(u"Start ", u"بدء ") + countTypeWords("FULL")},
    };
}

// Explains what stands in the way of a Count but does not decide it: canStart() does. A start is
// also barred by `busy` and by a runtime that is not held, and neither has a chip of its own here.
std::vector<StatusChip*> checks(const CountDayFacts& facts) {
    std::vector<StatusChip*> chips;
    const auto add = [&chips](const QString& text, TvTone tone) { chips.push_back(new StatusChip(text, tone, true)); };
    const std::vector<std::string> gates = closedGates(facts.snapshot);
    if (const StockCountReadback* count = facts.count()) add(countWords(*count), TvTone::warn);
    for (const std::string& gate : gates) {
        const auto [words, tone] = gateWords(gate);
        add(words, tone);
    }
    if (facts.released()) add(words(u"Main session released", u"تم إنهاء جلسة المحطة الرئيسية"), TvTone::error);
    // A closed BOOTSTRAP gate already got its chip in the loop above, so the unfinished setup is
    // not told twice.
    if (!facts.ready() && std::find(gates.begin(), gates.end(), "BOOTSTRAP") == gates.end()) {
        add(words(u"First setup not finished · press Full Sync", u"الإعداد الأول غير مكتمل · اضغط المزامنة الكاملة"),
            TvTone::warn);
    }
    // Having no snapshot is treated like a snapshot without a last sequence: both ask for a Full
    // Sync.
    if (!facts.snapshot || !facts.snapshot->lastSequence) {
        add(words(u"Run Full Sync first", u"شغّل المزامنة الكاملة أولاً"), TvTone::warn);
    } else {
        add(words(u"Routine sync verified", u"المزامنة الدورية موثقة"), TvTone::ok);
    }
    if (facts.paidReturnOpen()) {
        add(words(u"Paid return not recorded · finish it on Paid returns",
                  u"مرتجع مدفوع غير مسجل · أكمله في المرتجعات المدفوعة"),
            TvTone::warn);
    }
    if (facts.dayCountTaken() && !facts.count()) {
        add(words(u"This business day's Count is done · the next starts on the next day",
                  u"تم جرد يوم العمل هذا · يبدأ التالي في اليوم التالي"),
            TvTone::neutral);
    }
    // Needs every gate open and no active Count, yet it can stand beside warnings from above, such
    // as the one for an open paid return.
    if (gates.empty() && !facts.count()) add(words(u"Business gate open", u"بوابة العمل مفتوحة"), TvTone::ok);
    return chips;
}

struct TileWords {
    QString value;
    QString label;
    std::optional<TvTone> tone;
};

// No Count and a cancelled one carry no tone. A status not named here falls through to the last
// line and reads as in progress.
TileWords reviewTile(const StockCountReadback* count) {
    const QString label = words(u"Count review on the user account", u"مراجعة الجرد على حساب المستخدم");
    if (!count) return {words(u"No Count", u"لا يوجد جرد"), label, std::nullopt};
    const std::string& status = count->status();
    if (status == "DRAFT") return {words(u"Counting on Main", u"الإدخال على المحطة الرئيسية"), label, TvTone::warn};
    if (status == "PENDING_REVIEW") return {words(u"Waiting for review", u"بانتظار المراجعة"), label, TvTone::warn};
    if (status == "PENDING_TERMINAL_APPLY") {
        return {words(u"Approved · applies at next sync", u"معتمد · يُطبق في المزامنة التالية"), label, TvTone::warn};
    }
    if (status == "CONFIRMED") return {words(u"Applied", u"مطبق"), label, TvTone::ok};
    if (status == "CANCELLED") return {words(u"Cancelled", u"ملغى"), label, std::nullopt};
    return {words(u"In progress", u"جارٍ"), label, TvTone::warn};
}

QString businessDate(const CountDayFacts& facts) {
    if (!facts.dayRecorded()) return words(u"Not opened", u"لم يُفتح");
    return formatBusinessDate(QString::fromStdString(facts.snapshot->businessDay->control.businessDate()),
                              ToveraLanguage::isArabic());
}

// The time is shown just as the snapshot holds it, without formatting; a dash stands for a missing
// day or time.
QString recordedOpening(const CountDayFacts& facts) {
    if (!facts.dayRecorded() || !facts.snapshot->dayOpenedAt) return QStringLiteral("—");
    return QString::fromStdString(*facts.snapshot->dayOpenedAt) + words(u" · after sync", u" · بعد المزامنة");
}

// The first case that holds wins. A recorded day comes before all else, and an INITIAL Count under
// review is named even when `newDayDue` is set; only after these does `newDayDue` decide.
QString successorDay(const CountDayFacts& facts) {
    if (facts.dayRecorded()) return words(u"Opens after verified sync", u"يُفتح بعد مزامنة موثقة");
    const StockCountReadback* count = facts.count();
    if (count && count->type() == "INITIAL" && count->status() == "PENDING_REVIEW") {
        return words(u"Waits for the owner's approval of the first Count", u"ينتظر موافقة المالك على الجرد الأول");
    }
    if (facts.snapshot && facts.snapshot->newDayDue) return words(u"Ready to open after sync", u"جاهز للفتح بعد المزامنة");
    return words(u"Needs a finished Count", u"يحتاج جردًا مكتملًا");
}

}  // namespace

// Points into the snapshot, so the result must not be kept longer than that snapshot. Null covers
// both no snapshot and a snapshot without a Count.
const StockCountReadback* CountDayFacts::count() const {
    return snapshot && snapshot->count ? &*snapshot->count : nullptr;
}
bool CountDayFacts::released() const { return snapshot && snapshot->released; }
// False without a snapshot as well, so it can simply mean that nothing is known yet; the
// neighbouring rules answer the same way.
bool CountDayFacts::ready() const { return snapshot && snapshot->bootstrapReady; }
bool CountDayFacts::dayRecorded() const { return snapshot && snapshot->businessDay; }
// The common ground of starting a Count and opening a day. True also proves that the snapshot
// exists, which businessDayPanel() relies on when it reads `newDayDue`.
bool CountDayFacts::actionsAllowed() const {
    return !busy && runtimeHeld && snapshot && snapshot->lastSequence && !snapshot->released;
}
bool CountDayFacts::paidReturnOpen() const { return snapshot && snapshot->unresolvedPaidReturn; }
bool CountDayFacts::dayCountTaken() const { return snapshot && snapshot->dayCountTaken; }
// The type of the Count plays no part, so both cards can be started or neither can.
bool CountDayFacts::canStart() const {
    return actionsAllowed() && !count() && ready() && !paidReturnOpen() && !dayCountTaken();
}
// An active Count blocks by itself; the COUNT gate covers a stop that is in force while the
// snapshot carries no Count.
bool CountDayFacts::countBlocksBusiness() const {
    const std::vector<std::string> gates = closedGates(snapshot);
    return count() || std::find(gates.begin(), gates.end(), "COUNT") != gates.end();
}
// Without a recorded day, and so without a snapshot too, the answer is INITIAL.
std::string CountDayFacts::recommendedType() const { return dayRecorded() ? "FULL" : "INITIAL"; }

// Makes blank tiles and fills them through the function that later updates use, so a new tile and
// a refilled one read alike. The keys must stay in the order in which fillCountDayTiles() pushes
// its entries, as the two are paired by position.
std::vector<KpiTile*> countDayTiles(const CountDayFacts& facts) {
    std::vector<KpiTile*> tiles;
    for (const char* key : {"count-day-tile", "count-review-tile", "count-blocked-tile"}) {
        tiles.push_back(new KpiTile(QString(), QString()));
        tiles.back()->setObjectName(QString::fromLatin1(key));
    }
    fillCountDayTiles(tiles, facts);
    return tiles;
}

void fillCountDayTiles(const std::vector<KpiTile*>& tiles, const CountDayFacts& facts) {
    std::vector<TileWords> shown;
    // An active Count takes the place of the business date in the first tile.
    if (const StockCountReadback* count = facts.count()) {
        shown.push_back({countTypeWords(count->type()),
                         words(u"Active Count", u"الجرد النشط") + QStringLiteral(" · ") + countStatusWords(count->status()),
                         TvTone::warn});
    } else {
        shown.push_back({businessDate(facts),
                         facts.dayRecorded() ? words(u"Recorded business day · open", u"يوم العمل المسجل · مفتوح")
                                             : words(u"Recorded business day", u"يوم العمل المسجل"),
                         facts.dayRecorded() ? TvTone::ok : TvTone::warn});
    }
    shown.push_back(reviewTile(facts.count()));
    // Blocked is tested before the start rule: with the COUNT gate closed the tile reads Blocked
    // even when canStart() is true.
    if (facts.countBlocksBusiness()) {
        shown.push_back({words(u"Blocked", u"متوقف"), words(u"Sales, receiving, returns", u"البيع والاستلام والمرتجعات"),
                         TvTone::error});
    } else {
        const bool can = facts.canStart();
        shown.push_back({can ? words(u"Ready", u"جاهزة") : words(u"Not ready", u"غير جاهزة"),
                         words(u"Count start blockers", u"موانع بدء الجرد"), can ? TvTone::ok : TvTone::warn});
    }
    // Stops at the shorter list, so a caller that passes fewer tiles gets just the first ones
    // filled.
    for (std::size_t n = 0; n < tiles.size() && n < shown.size(); ++n) {
        tiles[n]->setValue(shown[n].value);
        tiles[n]->setLabel(shown[n].label);
        tiles[n]->setTone(shown[n].tone);
    }
}

// `begin` is called while the panel is being built, once per card and only when a start is
// allowed. It has to return the action for a later press and not start the Count itself.
QWidget* countStartPanel(const CountDayFacts& facts, const std::function<BusyButton::Action(std::string)>& begin,
                         QWidget* notices) {
    const bool can = facts.canStart();
    std::vector<QWidget*> children;
    for (const OptionWords& option : optionWords()) {
        // No card is tinted while a start is barred, so the accent does not point at a button
        // without an action.
        const bool recommended = can && option.type == facts.recommendedType();
        auto* heading = new TextView(countTypeWords(option.type), TvTextStyle{16, QFont::Bold, &ToveraColors::text});
        auto* title = new TextView(option.title, TvTextStyle{14, QFont::DemiBold, &ToveraColors::text});
        QWidget* texts = stack({heading, title, noteText(option.description)}, 4);
        auto* button = new BusyButton(option.button, recommended ? TvButtonKind::primary : TvButtonKind::secondary,
                                      can ? begin(option.type) : BusyButton::Action{});
        button->setButtonKey(QStringLiteral("count-start-") + QString::fromStdString(option.type));
        // Its label wraps only where the card leaves it less than its line, the tighter insets leaving room to the words.
        TvButtonStyle style = tvButton(recommended ? TvButtonKind::primary : TvButtonKind::secondary);
        style.paddingStart = 12;
        style.paddingEnd = 12;
        style.maxLines = 3;
        button->setButtonStyle(style);
        children.push_back(new CountOptionCard(option.type, recommended, texts, button));
    }
    if (notices) children.push_back(notices);
    children.push_back(thinDivider(8));
    children.push_back(subheading(words(u"Checks before a Count can start", u"الفحوص قبل بدء الجرد")));
    auto* checked = new CountChecks(checks(facts));
    checked->setObjectName(QStringLiteral("count-start-checks"));
    children.push_back(checked);
    ToveraPanel* panel = mainPanel(words(u"Start a Count", u"بدء جرد"), {stack(children, 12)});
    panel->setObjectName(QStringLiteral("count-start-panel"));
    return panel;
}

// Each action is moved into its button only if that button's rule holds, and is dropped otherwise.
// `notices` may be null; if given, it passes to the panel's stack, which becomes its parent.
QWidget* businessDayPanel(const CountDayFacts& facts, BusyButton::Action openDay, BusyButton::Action checkAgain,
                          QWidget* notices) {
    std::vector<KeyValueRows::Row> rows{
        {words(u"Recorded business day", u"يوم العمل المسجل"), valueText(businessDate(facts), QStringLiteral("count-day-date"))},
        {words(u"Recorded opening", u"الافتتاح المسجل"), valueText(recordedOpening(facts))},
        {words(u"Successor day", u"اليوم التالي"), valueText(successorDay(facts), QStringLiteral("count-day-successor"))},
    };
    std::vector<QWidget*> children{new KeyValueRows(std::move(rows), 180, 360)};

    // actionsAllowed() has to come first, as it proves that the snapshot is there before
    // `newDayDue` is read through it. A day already recorded is not opened again even when a new
    // one is due.
    const bool opens = facts.actionsAllowed() && facts.ready() && facts.snapshot->newDayDue && !facts.dayRecorded();
    auto* open = new BusyButton(words(u"Synchronize and open business day", u"مزامنة وفتح يوم العمل"),
                                TvButtonKind::primary, opens ? std::move(openDay) : BusyButton::Action{});
    open->setButtonKey(QStringLiteral("main-open-day"));
    // The day panel is the narrower column: a 14 px label between 12 px insets keeps the long label on one line
    // beside the Main's sidebar at 1280 px, and narrower it breaks rather than being cut.
    TvButtonStyle openStyle = tvButton(TvButtonKind::primary);
    openStyle.fontSize = 14;
    openStyle.paddingStart = 12;
    openStyle.paddingEnd = 12;
    openStyle.maxLines = 2;
    open->setButtonStyle(openStyle);
    children.push_back(open);
    // Its rule is looser than that of the open button: it asks for no last sequence and holds
    // after a release too, so only a running action or a runtime that is not held takes the action
    // away.
    if (heldCountProof(facts.snapshot)) {
        auto* again = new BusyButton(words(u"Check Count and day again", u"تحقق من الجرد واليوم مجددًا"),
                                     TvButtonKind::secondary,
                                     !facts.busy && facts.runtimeHeld ? std::move(checkAgain) : BusyButton::Action{});
        again->setButtonKey(QStringLiteral("main-refresh-held-proof"));
        children.push_back(again);
    }
    if (notices) children.push_back(notices);
    children.push_back(thinDivider(8));
    children.push_back(noteText(words(u"A Count keeps branch business stopped. Counting, review and applying the Count "
                                   u"must finish before the branch reopens.",
                                   u"الجرد يبقي أعمال الفرع متوقفة. يجب إكمال العد والمراجعة وتطبيق الجرد قبل إعادة فتح "
                                   u"الفرع.")));
    // A Count waiting for review gets its own notice because the next step lies on the user
    // account; every other status shares the general one.
    if (const StockCountReadback* count = facts.count()) {
        NoticeBanner* notice = nullptr;
        if (count->status() == "PENDING_REVIEW") {
            const QString type = countTypeWords(count->type());
            notice = new NoticeBanner(
                TvTone::warn, words(u"Waiting for Count review", u"بانتظار مراجعة الجرد"),
                ToveraLanguage::tr(QStringLiteral("Approve or cancel the ") + type +
                                       QStringLiteral(" on the user account. Main applies the decision at the next sync."),
                                   QStringLiteral("اعتمد أو ألغِ ") + type +
                                       QStringLiteral(" على حساب المستخدم. تطبق المحطة الرئيسية القرار في المزامنة التالية.")));
        } else {
            notice = new NoticeBanner(TvTone::warn, words(u"Count in progress", u"جرد جارٍ"),
                                      words(u"Sales, receiving and returns stay blocked until the Count is applied.",
                                         u"يبقى البيع والاستلام والمرتجعات متوقفة حتى يُطبق الجرد."));
        }
        notice->setObjectName(QStringLiteral("count-day-notice"));
        children.push_back(notice);
    }
    ToveraPanel* panel = mainPanel(words(u"Business day", u"يوم العمل"), {stack(children, 12)});
    panel->setObjectName(QStringLiteral("count-day-panel"));
    return panel;
}

}  // namespace tovera
