/*
 * Shows the discounted lots that the Main reads through its counter backend. The host makes one
 * BoundLotDiscounts for a runtime; its load() reads the counter's choices, keeps the discounted
 * lots and calls show(), which puts a fresh MainLotDiscountsPage in place of the last. The lots,
 * the loading flag and the problem flag live in the bound widget and not in the page it draws, so
 * a new look is drawn from them without another read. Each await in load() is followed by a check
 * that the widget still exists.
 */
#include "features/lot_discounts/main_lot_discounts_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include "features/lot_discounts/discounted_lots_view.h"
#include "main_runtime/counter/main_counter_backend.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tovera_panel.h"
#include "ui/design/tovera_look.h"
#include "ui/counted_words.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// The heading's second line, with the count in the form its language needs: 1 gives "1 lot ·
// prices per box" and 5 gives "5 lots · prices per box". In Arabic, one and two are words of their
// own without a number.
QString lotsCount(std::size_t count) {
    return counted(static_cast<std::int64_t>(count), {QStringLiteral("1 lot"), QStringLiteral("%1 lots")},
                   {QStringLiteral("تشغيلة واحدة"), QStringLiteral("تشغيلتان"), QStringLiteral("\u2066%1\u2069 تشغيلات"),
                    QStringLiteral("\u2066%1\u2069 تشغيلة"), QStringLiteral("\u2066%1\u2069 تشغيلة")}) +
           L::tr(QStringLiteral(" · prices per box"), QStringLiteral(" · الأسعار للعلبة"));
}

// The page bound to one runtime: it reads at start and after every snapshot
// the runtime publishes, one read at a time, with at most one more after it,
// and shows what it read again in each new look.
class BoundLotDiscounts : public QWidget {
public:
    explicit BoundLotDiscounts(MainRuntime& runtime) : runtime_(runtime), layout_(new QVBoxLayout(this)) {
        setObjectName(QStringLiteral("main-lot-discounts-page"));
        layout_->setContentsMargins(0, 0, 0, 0);
        show();
        // Connected before the first load(), so a snapshot published while that read runs is noted
        // and leads to a second one.
        subscription_ = connect(&runtime_, &MainRuntime::updated, this, [this] { static_cast<void>(load()); });
        onLookChanged(this, [this] { show(); });
        static_cast<void>(load());
    }
    // Qt would cut the connection in the QObject destructor, after this class's members are gone;
    // cutting it here comes before that.
    ~BoundLotDiscounts() override { disconnect(subscription_); }

private:
    QCoro::Task<void> load() {
        // Calls during a read are merged: three snapshots in that time set the same flag, and one
        // read follows them. That read is needed because the running one may have started before
        // the newest snapshot.
        if (loading_) {
            again_ = true;
            co_return;
        }
        loading_ = true;
        show();
        // The widget can be destroyed while the read is awaited. After the await, no member may be
        // touched until this pointer has been checked.
        QPointer<BoundLotDiscounts> self(this);
        MainCounterBackend backend(counterServices(runtime_));
        try {
            QCoro::Task<CounterView> reading = backend.read(std::nullopt);
            const CounterView view = co_await std::move(reading);
            if (!self) co_return;
            lots_ = discountedLotsFromChoices(view.choices);
            problem_ = false;
        } catch (...) {
            // Logged before the check, so a read that fails after the page has closed still leaves
            // its entry; the log call uses no member.
            logFailure("main_lot_discounts_page", std::current_exception());
            if (!self) co_return;
            // lots_ keeps the last good read, so after a later failure the page shows those lots
            // under the notice.
            problem_ = true;
        }
        // Cleared before the follow-up below. If it were still set, that load() would take itself
        // for a second call, set again_ and return without reading.
        loading_ = false;
        show();
        if (again_) {
            again_ = false;
            static_cast<void>(load());
        }
    }
    // Hides QWidget::show() within this class: it draws the current state as a new page and does
    // not change the widget's visibility.
    void show() { replacePage(layout_, held_, new MainLotDiscountsPage(lots_, loading_, problem_)); }

    MainRuntime& runtime_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    std::optional<std::vector<DiscountedLot>> lots_;
    bool loading_ = false;
    bool problem_ = false;
    bool again_ = false;
    QMetaObject::Connection subscription_;
};

}  // namespace

// Draws one fixed state. Nothing here is updated later; a change of lots, loading or problem means
// a new page.
MainLotDiscountsPage::MainLotDiscountsPage(const std::optional<std::vector<DiscountedLot>>& lots, bool loading,
                                           bool problem, QWidget* parent)
    : QWidget(parent) {
    std::vector<QWidget*> notices;
    if (problem) {
        auto* notice = new NoticeBanner(TvTone::error,
                                        L::tr(QStringLiteral("Main could not read its lots. Try again after the next sync."),
                                              QStringLiteral("لم تستطع المحطة الرئيسية قراءة تشغيلاتها. حاول مرة أخرى بعد "
                                                             "المزامنة التالية.")));
        notice->setObjectName(QStringLiteral("main-lot-discounts-problem"));
        notices.push_back(notice);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageBody(PageBodySetup{
        .title = L::tr(QStringLiteral("Lot discounts"), QStringLiteral("خصومات التشغيلات")),
        .subtitle = L::tr(QStringLiteral("The lots that sell with a discount now, with the price before and after. "
                                         "Discounts are set from a user account; Main takes each change within seconds "
                                         "once online."),
                          QStringLiteral("التشغيلات التي تُباع بخصم الآن، بالسعر قبل الخصم وبعده. تُحدَّد الخصومات من "
                                         "حساب المستخدم، وتأخذ المحطة الرئيسية كل تغيير خلال ثوانٍ عند الاتصال.")),
        .notices = notices,
        .content = [lots, loading](PageContentSize) -> QWidget* {
            // The callback holds its own copies of the lots and the flag, so PageBody can call it
            // after the constructor's arguments are gone.
            auto* body = new QWidget;
            auto* column = new QVBoxLayout(body);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(16);
            column->addWidget(new PanelHeading(L::tr(QStringLiteral("Lots with a discount"),
                                                     QStringLiteral("التشغيلات المخصومة")),
                                               lots ? lotsCount(lots->size()) : QString()));
            // Before the first good read there is neither a count nor a list, so lots not yet read
            // are not taken for no lots; an empty list has its own sentence.
            if (lots) {
                column->addWidget(new DiscountedLotsView(*lots, {},
                                                         {QStringLiteral("No lot sells with a discount now."),
                                                          QStringLiteral("لا توجد تشغيلة تُباع بخصم الآن.")}));
            }
            // The panel may be given the page's height: its rows stay at its top.
            column->addStretch(1);
            auto* bar = new BusyBar(new ToveraPanel(body), loading);
            bar->setBarKey(QStringLiteral("main-lot-discounts-loading"));
            return bar;
        },
    }));
}

MainLotDiscountsHost::MainLotDiscountsHost(MainAuthController& main, QWidget* parent)
    : MainRuntimeHost(main, QStringLiteral("main-lot-discounts-unavailable"),
                      [](MainRuntime& runtime) { return new BoundLotDiscounts(runtime); }, parent) {
    setObjectName(QStringLiteral("main-lot-discounts-host"));
}

}  // namespace tovera
