/*
 * Draws the inbox page from its controller's state and turns clicks into controller calls. The
 * controller's changed signal, a new page width or a new look leads to redraw(), which filters the
 * loaded notifications by severity, settles which one is shown in full and builds header, list and
 * detail anew. State that must outlive a rebuild therefore sits in members: the severity filter
 * and the selected id here, the limit, the unread filter and the items in the controller. Server
 * work is started and left to run; what it changes comes back through the signal.
 */
#include "features/inbox/inbox_screen.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "features/inbox/inbox_controller.h"
#include "features/inbox/inbox_words.h"
#include "features/reports/report_page_body.h"
#include "features/reports/report_texts.h"
#include "protocol/core/business_days.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/edge_insets.h"
#include "ui/controls/filled_box.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;
using Severity = InboxScreen::Severity;

constexpr int kToggleWidth = 120;
constexpr int kCardHeight = 72;
constexpr int kChipWidth = 140;

// Ties one severity filter to the string that notifications carry and to the object name of its
// toggle.
struct SeverityChoice {
    Severity member;
    const char* wire;
    const char* key;
};

// The toolbar shows the toggles in this order. A new enumerator of Severity needs a row here,
// because choiceOf() dereferences its search result at once.
constexpr SeverityChoice kSeverities[] = {
    {Severity::critical, "CRITICAL", "inbox-filter-critical"},
    {Severity::warning, "WARNING", "inbox-filter-warning"},
    {Severity::information, "INFO", "inbox-filter-information"},
};

const SeverityChoice& choiceOf(Severity severity) {
    return *std::find_if(std::begin(kSeverities), std::end(kSeverities),
                         [severity](const SeverityChoice& choice) { return choice.member == severity; });
}

QString q(const std::string& text) { return QString::fromStdString(text); }

// Whatever state is not exactly "READ" counts as unread, so an unfamiliar value still gets the dot
// and the read button. The badge's count uses the same test.
bool unread(const HumanNotification& notification) { return notification.readState() != "READ"; }

// Stacks the items in a new widget that has no parent yet. The layout makes them children of the
// holder, so they are deleted with it; an item must not be null. Callers cast the layout back to
// QVBoxLayout, so its type has to stay.
QWidget* column(const std::vector<QWidget*>& items, int gap, QMargins margins = {}) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(margins);
    layout->setSpacing(gap);
    for (QWidget* item : items) layout->addWidget(item);
    return holder;
}

TextView* muted(const QString& text, const QString& key = {}) {
    auto* view = new TextView(text, TvTextStyle{.size = 13, .color = &ToveraColors::mutedText});
    if (!key.isEmpty()) view->setObjectName(key);
    return view;
}

// The unread dot at a card's end, heard as "Unread".
QWidget* unreadDot() {
    auto* dot = new FilledBox(&ToveraColors::brand, 4);
    dot->setFixedSize(8, 8);
    dot->setAccessibleName(L::tr(QStringLiteral("Unread"), QStringLiteral("غير مقروء")));
    return dot;
}

QString batchWords(const QString& batch) {
    return L::tr(QStringLiteral("Batch ") + batch, QStringLiteral("التشغيلة ") + ltrIsolate(batch));
}

// The product, its batch when it has one and its expiry, joined by " · ".
QString lotLine(const Json& lot) {
    QStringList parts{lotProductName(lot)};
    if (const std::optional<QString> batch = jsonText(lot, "batch_number")) parts << batchWords(*batch);
    if (const std::optional<QString> expiry = expiryText(lot)) parts << *expiry;
    return parts.join(QStringLiteral(" · "));
}

// A decimal of the payload, number or text, without fixed fraction digits.
QString payloadDecimal(const Json& object, const char* key) {
    // A missing or null field reads as "0". Text is taken as it is, because dump() would put
    // quotes around it; a number goes through dump(), so 3 becomes "3".
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return QStringLiteral("0");
    const QString text = found->is_string() ? q(found->get<std::string>()) : q(found->dump());
    return displayDecimal(text, 0);
}

QVBoxLayout* bareLayout(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A panel whose content is swapped inside one column of its own.
ToveraPanel* panelHolding(QVBoxLayout*& content) {
    auto* holder = new QWidget;
    content = bareLayout(holder);
    return new ToveraPanel(holder, EdgeInsets::all(20));
}

// The content at the top of the room it is given.
QWidget* topPacked(QWidget* content) {
    // The stretch takes the spare height, so short content keeps to the top. The cast needs a
    // widget made by column().
    static_cast<QVBoxLayout*>(content->layout())->addStretch(1);
    return content;
}

TextView* value(const QString& text) {
    auto* view = new TextView;
    view->setText(text);
    return view;
}

QWidget* selectable(const QString& text) {
    auto* value = selectableValue(text, {}, false);
    value->setWordWrap(true);
    return value;
}

}  // namespace

// Builds the frame once; later passes swap just what the three layouts hold. The signals are
// connected after the bar, the page and the layouts exist, because redraw() uses them.
InboxScreen::InboxScreen(InboxController& controller, const LocalClock& today, QWidget* parent)
    : QWidget(parent), controller_(controller), today_(today) {
    setObjectName(QStringLiteral("inbox-screen"));
    auto* header = new QWidget;
    headerLayout_ = bareLayout(header);
    auto* list = panelHolding(listLayout_);
    list->setObjectName(QStringLiteral("inbox-list-panel"));
    auto* detail = panelHolding(detailLayout_);
    detail->setObjectName(QStringLiteral("inbox-detail"));
    page_ = new ReportPageBody(header, list, detail);
    busy_ = new BusyBar(page_);
    busy_->setBarKey(QStringLiteral("page-busy-bar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(busy_);
    connect(&controller_, &InboxController::changed, this, &InboxScreen::redraw);
    connect(page_, &ReportPageBody::availableWidthChanged, this, &InboxScreen::redraw);
    onLookChanged(this, [this] { redraw(); });
    // Draws the page before the first load, so it has content while the request runs. The task
    // from refresh() is not awaited: a QCoro task starts when called, and its results arrive
    // through changed().
    redraw();
    controller_.refresh();
}

// selected_ stays as it is, so a message hidden by this filter is the chosen one again once a
// later filter shows it.
void InboxScreen::chooseSeverity(std::optional<Severity> severity) {
    severity_ = severity;
    redraw();
}

// The severity goes first, so a redraw set off by the calls below already shows it cleared.
// select() comes before refresh(), so the load starts with the new choice.
void InboxScreen::chooseFilter(bool unreadOnly) {
    severity_.reset();
    controller_.select(controller_.limit(), unreadOnly);
    controller_.refresh();
}

// Keeps the unread filter and the severity. The limit must lie in 1..200, or select() throws; the
// toolbar offers 50, 100 and 200.
void InboxScreen::chooseLimit(int limit) {
    controller_.select(limit, controller_.unreadOnly());
    controller_.refresh();
}

void InboxScreen::redraw() {
    busy_->setBusy(controller_.busy());
    // These pointers lead into the controller's own vector and hold for this pass alone, so the
    // click handlers keep ids instead.
    std::vector<const HumanNotification*> shown;
    for (const HumanNotification& notification : controller_.items()) {
        if (!severity_ || notification.severity() == choiceOf(*severity_).wire) shown.push_back(&notification);
    }
    // With a, b and c shown and b selected, b is the detail. If a filter hides b, the first shown
    // message stands in; with nothing shown the detail is null. The fallback leaves selected_
    // unchanged.
    const auto chosen = std::find_if(shown.begin(), shown.end(), [this](const HumanNotification* notification) {
        return selected_ && notification->id() == *selected_;
    });
    const HumanNotification* detail = chosen != shown.end() ? *chosen : shown.empty() ? nullptr : shown.front();

    // Whatever was pressed may be on the stack: what it showed goes later.
    const int side = pageSide(this);
    std::vector<QWidget*> top{pageTitle(L::tr(QStringLiteral("Your inbox"), QStringLiteral("صندوق الوارد")),
                                      L::tr(QStringLiteral("Messages from the server about your branches. Reading here "
                                                           "marks them on the server."),
                                            QStringLiteral("رسائل من الخادم عن فروعك. القراءة هنا تعلّمها كمقروءة على "
                                                           "الخادم.")),
                                      {}, false, false),
                              toolbar()};
    if (QWidget* shownNotices = notices()) top.push_back(shownNotices);
    rebuildPage(headerLayout_, headerHeld_, column(top, 16, QMargins(side, 0, side, 16)));
    // List and detail get the same pointer, so the highlighted card and the message in full agree.
    rebuildPage(listLayout_, listHeld_, topPacked(listContent(shown, detail)));
    rebuildPage(detailLayout_, detailHeld_, topPacked(detailContent(detail)));
}

QWidget* InboxScreen::toolbar() {
    auto* bar = new QWidget;
    auto* layout = new WrapLayout(bar, 8);
    const bool busy = controller_.busy();
    const auto add = [layout, busy](QWidget* control) {
        control->setEnabled(!busy);
        layout->addWidget(control);
    };
    // One toggle of the five is lit: the severity's when one is chosen, else this one or the
    // unread one, by unreadOnly(). A severity works on whichever list is loaded, full or unread
    // only.
    add(toggleButton(!severity_ && !controller_.unreadOnly(), QStringLiteral("inbox-filter-all"),
                     L::tr(QStringLiteral("All"), QStringLiteral("الكل")), [this] { chooseFilter(false); },
                     kToggleWidth));
    ToggleButton* unreadOnly = toggleButton(
        !severity_ && controller_.unreadOnly(), QStringLiteral("inbox-filter-unread"),
        L::tr(QStringLiteral("Unread only"), QStringLiteral("غير المقروء فقط")), [this] { chooseFilter(true); },
        kToggleWidth);
    // The holder carries a name of its own. add() would set the enabled state on the holder, so
    // the toggle is disabled directly and the holder added by hand.
    auto* unreadHolder = column({unreadOnly}, 0);
    unreadHolder->setObjectName(QStringLiteral("inbox-unread-only"));
    unreadOnly->setEnabled(!busy);
    layout->addWidget(unreadHolder);
    for (const SeverityChoice& choice : kSeverities) {
        const InboxChip words = severityWords(choice.wire);
        add(toggleButton(severity_ == choice.member, QLatin1String(choice.key), L::tr(words.words),
                         [this, member = choice.member] { chooseSeverity(member); }, kToggleWidth));
    }
    auto* limit = new QComboBox;
    limit->setObjectName(QStringLiteral("inbox-limit"));
    for (const int value : {50, 100, 200}) limit->addItem(QString::number(value), value);
    // findData() gives the index of the controller's limit, 1 for 100, or -1 when it is not
    // offered. max() turns -1 into the first entry, since an index of -1 would leave the box
    // without a choice.
    limit->setCurrentIndex(std::max(0, limit->findData(controller_.limit())));
    // activated comes from a user's choice and not from setCurrentIndex(), so rebuilding the
    // toolbar starts no load.
    connect(limit, &QComboBox::activated, this, [this, limit](int index) { chooseLimit(limit->itemData(index).toInt()); });
    limit->setEnabled(!busy);
    layout->addWidget(labeledField(L::tr(QStringLiteral("Maximum loaded"), QStringLiteral("الحد الأقصى للتحميل")), limit));
    auto* refresh = new TvButton(actionStyle(TvButtonKind::secondary, 44, 14),
                                 busy ? L::tr(QStringLiteral("Loading…"), QStringLiteral("جارٍ التحميل…"))
                                      : L::tr(QStringLiteral("Refresh inbox"), QStringLiteral("تحديث صندوق الوارد")));
    refresh->setObjectName(QStringLiteral("inbox-refresh"));
    refresh->setEnabled(!busy);
    connect(refresh, &QPushButton::clicked, this, [this] { controller_.refresh(); });
    layout->addWidget(refresh);
    return bar;
}

// Returns null when there is neither a problem nor an unconfirmed read mark; redraw() then leaves
// the column out.
QWidget* InboxScreen::notices() {
    std::vector<QWidget*> shown;
    if (controller_.problem()) {
        const QString text = inboxProblemText(*controller_.problem());
        auto* notice = new NoticeBanner(TvTone::error, text);
        notice->setObjectName(QStringLiteral("inbox-problem"));
        announceAlert(notice, text);
        shown.push_back(notice);
    }
    // The button stays as long as the set has entries, whatever problem() says, so a mark in doubt
    // can still be checked after an error has gone.
    if (!controller_.unconfirmedReads().empty()) {
        auto* recover = new TvButton(actionStyle(TvButtonKind::secondary, 40, 14),
                                     L::tr(QStringLiteral("Check read marks again"),
                                           QStringLiteral("تحقق من علامات القراءة مرة أخرى")));
        recover->setObjectName(QStringLiteral("inbox-recover-reads"));
        recover->setEnabled(!controller_.busy());
        connect(recover, &QPushButton::clicked, this, [this] { controller_.recoverReads(); });
        const QString count = QString::number(controller_.unconfirmedReads().size());
        auto* notice = new NoticeBanner(TvTone::warn,
                                        L::tr(QStringLiteral("Read marks not confirmed yet: ") + count,
                                              QStringLiteral("علامات قراءة لم تتأكد بعد: ") + ltrIsolate(count)),
                                        {}, recover);
        notice->setObjectName(QStringLiteral("inbox-unconfirmed-reads"));
        shown.push_back(notice);
    }
    return shown.empty() ? nullptr : column(shown, 8);
}

// chosen must point into shown or be null, because the cards compare addresses to find the
// highlighted one.
QWidget* InboxScreen::listContent(const std::vector<const HumanNotification*>& shown,
                                  const HumanNotification* chosen) {
    // The heading counts the unread among the shown messages, the line with it what is loaded.
    // With 10 loaded, 3 of them warnings and 2 of those unread, the warning filter gives "2
    // unread" and "Loaded notifications: 10".
    const auto unreadCount = std::count_if(shown.begin(), shown.end(),
                                           [](const HumanNotification* notification) { return unread(*notification); });
    const QString count = QString::number(unreadCount);
    const QString all = QString::number(controller_.items().size());
    QString loaded = L::tr(QStringLiteral("Loaded notifications: ") + all,
                           QStringLiteral("الإشعارات المحملة: ") + ltrIsolate(all));
    if (controller_.loadedAt()) loaded += QStringLiteral(" · ") + instantText(*controller_.loadedAt(), L::isArabic());
    std::vector<QWidget*> items{new PanelHeading(L::tr(count + QStringLiteral(" unread"),
                                                       QStringLiteral("غير مقروء ") + ltrIsolate(count)),
                                                 {}, muted(loaded, QStringLiteral("inbox-loaded")))};
    // While busy the list may be empty merely because a filter change has cleared it, so the empty
    // note waits for the operation to end.
    if (shown.empty() && !controller_.busy()) {
        items.push_back(muted(L::tr(QStringLiteral("No notifications in the loaded list."),
                                    QStringLiteral("لا توجد إشعارات في القائمة المحملة.")),
                              QStringLiteral("inbox-empty")));
    }
    // The cards' width as the page lays its panels out, less the panel's insets.
    const int available = page_->availableWidth();
    // The wide layout gives the list 760 parts of 1208 once 24 is taken off; 40 is the panel's
    // inset of 20 on both sides. At 1232 available that is 1208 * 760 / 1208 - 40 = 720; at 400 in
    // the narrow layout it is 360. Multiplying before dividing matters, as 760 / 1208 alone is 0
    // in integers.
    const int cardWidth = (page_->wide() ? (available - 24) * 760 / 1208 : available) - 40;
    for (const HumanNotification* notification : shown) {
        QString detail = instantText(notification->createdAt(), L::isArabic());
        if (const std::optional<QString> kind = notificationKind(*notification)) detail += QStringLiteral(" · ") + *kind;
        auto* end = new QWidget;
        auto* endLayout = new QHBoxLayout(end);
        endLayout->setContentsMargins(0, 0, 0, 0);
        endLayout->setSpacing(8);
        if (unread(*notification)) endLayout->addWidget(unreadDot(), 0, Qt::AlignVCenter);
        const InboxChip severity = severityWords(notification->severity());
        auto* chip = new StatusChip(L::tr(severity.words), severity.tone);
        endLayout->addWidget(chip);
        auto* card = new ListItemCard(notificationTitle(*notification), detail, end, notification == chosen);
        card->setObjectName(QStringLiteral("inbox-item-") + q(notification->id()));
        card->setMinimumHeight(kCardHeight);
        // The end takes at most half the card; the chip gets its full width when that leaves room for it.
        end->setMaximumWidth(std::max(0, cardWidth / 2));
        // A card of 720 leaves 360 - 8 = 352, so its chip is fixed at 140 and the chips line up.
        // One of 290 leaves 137, and the chip keeps its own width.
        if (cardWidth / 2 - 8 >= kChipWidth) chip->setFixedWidth(kChipWidth);
        // The id is copied, since the notification behind the pointer may be replaced before the
        // tap. The redraw then replaces this very card.
        card->setOnTap([this, id = notification->id()] {
            selected_ = id;
            redraw();
        });
        items.push_back(card);
    }
    return column(items, 12);
}

QWidget* InboxScreen::detailContent(const HumanNotification* chosen) {
    // redraw() passes null just when no message is shown, so this text also accompanies an empty
    // list.
    if (!chosen) {
        return column({new PanelHeading(L::tr(QStringLiteral("Message details"), QStringLiteral("تفاصيل الرسالة"))),
                       muted(L::tr(QStringLiteral("Choose a message in the list to read it."),
                                   QStringLiteral("اختر رسالة من القائمة لقراءتها.")))},
                      12);
    }
    const HumanNotification& notification = *chosen;
    const InboxChip severity = severityWords(notification.severity());
    const QString readWords = unread(notification) ? L::tr(QStringLiteral("Unread"), QStringLiteral("غير مقروء"))
                                                   : L::tr(QStringLiteral("Read"), QStringLiteral("مقروء"));
    auto* chip = new StatusChip(L::tr(severity.words) + QStringLiteral(" · ") + readWords, severity.tone);
    auto* chipRow = column({chip}, 0);
    static_cast<QVBoxLayout*>(chipRow->layout())->setAlignment(chip, Qt::AlignLeading);

    const Json whole = notification.toJson();
    std::vector<KeyValueRows::Row> rows;
    const auto related = whole.find("related_entity_id");
    if (related != whole.end() && !related->is_null()) {
        // A branch is named by the payload's branch_name, other entities by relatedKind(). A
        // missing type equals no string and so takes the second way; a result without a value adds
        // no row.
        const std::optional<QString> about = jsonText(whole, "related_entity_type") == QStringLiteral("BRANCH")
                                                 ? jsonText(payloadOf(notification), "branch_name")
                                                 : relatedKind(whole);
        if (about) rows.push_back({L::tr(QStringLiteral("About"), QStringLiteral("بخصوص")), value(*about)});
    }
    const InboxChip delivery = deliveryWords(notification.deliveryState());
    rows.push_back({L::tr(QStringLiteral("Delivery record"), QStringLiteral("سجل التسليم")),
                    column({new StatusChip(L::tr(delivery.words), delivery.tone)}, 0)});
    rows.push_back({L::tr(QStringLiteral("Received"), QStringLiteral("مستلم")),
                    value(instantText(notification.createdAt(), L::isArabic()))});
    // The chip goes by the read state, this row by the read time. They are separate fields, so a
    // message marked Read may come without this row.
    if (notification.readAt()) {
        rows.push_back({L::tr(QStringLiteral("Read"), QStringLiteral("مقروء")),
                        value(instantText(*notification.readAt(), L::isArabic()))});
    }
    std::vector<QWidget*> items{new PanelHeading(notificationTitle(notification)), chipRow, body(notification),
                                new KeyValueRows(std::move(rows), 140, 360)};
    if (unread(notification)) {
        auto* mark = new TvButton(actionStyle(TvButtonKind::primary, 44, 14),
                                  L::tr(QStringLiteral("Mark as read"), QStringLiteral("تعليم كمقروء")));
        mark->setObjectName(QStringLiteral("notification-read-") + q(notification.id()));
        // An unread message keeps its button even when its mark is blocked; canMarkRead() then
        // just disables it.
        mark->setEnabled(controller_.canMarkRead(notification.id()));
        // The id goes by value into the handler and into the coroutine, so neither depends on the
        // list entry, which a later load may replace.
        connect(mark, &QPushButton::clicked, this, [this, id = notification.id()] { controller_.markRead(id); });
        items.push_back(column({mark}, 0));
        static_cast<QVBoxLayout*>(items.back()->layout())->setAlignment(mark, Qt::AlignLeading);
    }
    return column(items, 14);
}

// Picks the content by type and payload together. When the fields a special view needs are
// missing, the notification's own body text is shown, so an unfamiliar type can still be read.
QWidget* InboxScreen::body(const HumanNotification& notification) {
    const Json payload = payloadOf(notification);
    // nearExpiryLots() reads payload.at("lots"), which throws without the key, so the key and its
    // array type are checked first.
    if (notification.type() == "INVENTORY_NEAR_EXPIRY" && payload.contains("lots") && payload.at("lots").is_array()) {
        return nearExpiryLots(notification);
    }
    if (notification.type() == "INVENTORY_EXPIRY" && payload.contains("quantity")) {
        return selectable(lotLine(payload) + QStringLiteral(": ") + payloadDecimal(payload, "quantity") +
                          QLatin1Char(' ') + L::tr(QStringLiteral("units written off"), QStringLiteral("وحدة شُطبت")));
    }
    return selectable(q(notification.body()));
}

// Needs a payload whose lots field is an array, as body() checks. payload is a local value that
// must live through the loop, which holds references into it.
QWidget* InboxScreen::nearExpiryLots(const HumanNotification& notification) {
    const Json payload = payloadOf(notification);
    QStringList lead;
    if (const std::optional<QString> branch = jsonText(payload, "branch_name")) lead << *branch;
    lead << L::tr(QStringLiteral("Sell them first. On its expiry date a lot stops selling and is written off by itself."),
                  QStringLiteral("بِعها أولاً. في تاريخ انتهاء الصلاحية تتوقف الدفعة عن البيع وتُشطب تلقائيًا."));
    std::vector<QWidget*> items{new TextView(lead.join(QStringLiteral(" · ")), TvTextStyle{.size = 14})};
    // Counts the rows really drawn. Entries that are not objects are skipped uncounted, so they
    // end up in the remainder below.
    int rows = 0;
    for (const Json& lot : payload.at("lots")) {
        if (!lot.is_object()) continue;
        ++rows;
        QStringList parts;
        const std::optional<QString> batch = jsonText(lot, "batch_number");
        // A missing batch is spelled out here, while lotLine() leaves it out.
        parts << (batch ? batchWords(*batch) : L::tr(QStringLiteral("No batch"), QStringLiteral("بدون تشغيلة")));
        if (const std::optional<QString> expiry = expiryText(lot)) parts << *expiry;
        const QString quantity = payloadDecimal(lot, "available_quantity");
        parts << L::tr(quantity + QStringLiteral(" units"), ltrIsolate(quantity) + QStringLiteral(" وحدة"));
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(column({new TextView(lotProductName(lot), TvTextStyle{.size = 14, .weight = QFont::DemiBold}),
                                     muted(parts.join(QStringLiteral(" · ")))},
                                    2),
                             1);
        // The days are counted from the date of today_ at drawing time, so they move on with the
        // first redraw after midnight. A lot without a date, or one for which daysUntil() gives no
        // number, keeps its row without the label.
        if (const std::optional<QString> day = jsonText(lot, "effective_expiry_date")) {
            const QDate today = QDate::fromString(QString::fromStdString(todayIso(today_)), Qt::ISODate);
            if (const std::optional<int> days = daysUntil(*day, today)) rowLayout->addWidget(muted(daysLeft(*days)));
        }
        items.push_back(row);
    }
    const auto total = payload.find("total");
    // total may exceed the lots in the payload. With a total of 12 and 10 rows drawn, lotsWords()
    // gets 2; with a total of 10, or one that is missing or not an integer, no line is added.
    if (total != payload.end() && total->is_number_integer() && total->get<std::int64_t>() > rows) {
        const QString rest = lotsWords(total->get<std::int64_t>() - rows);
        items.push_back(muted(L::tr(QStringLiteral("And ") + rest + QStringLiteral(" more."),
                                    QStringLiteral("و") + rest + QStringLiteral(" أخرى."))));
    }
    QWidget* block = column(items, 10);
    block->setObjectName(QStringLiteral("inbox-near-expiry-lots"));
    return block;
}

}  // namespace tovera
