#pragma once

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "features/counter/counter_controller.h"
#include "features/counter/counter_scan.h"
#include "features/counter/counter_screen.h"
#include "features/counter/sale_notice.h"
#include "features/counter/scripted_counter_backend.h"
#include "payment_fixture.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/look_fixture.h"

// A counter screen over the real controller and a scripted backend, in a
// window, with a manual scheduler for the search debounce and the notices.
namespace tovera::test {

inline CounterChoice choiceOf(std::string stock, std::string unit, std::string name, std::string product,
                              std::vector<std::string> codes = {}) {
    CounterChoice choice;
    choice.stockId = std::move(stock);
    choice.unitId = std::move(unit);
    choice.name = std::move(name);
    choice.unit = "BOX";
    choice.price = "25.0000";
    choice.available = "12.000000";
    choice.codes = std::move(codes);
    choice.productId = std::move(product);
    return choice;
}

inline CounterCustomer walkInCustomer() {
    return CounterCustomer(Json{{"id", "c-walk"}, {"name", "Walk-in"}, {"is_walk_in", true}, {"status", "ACTIVE"}});
}

inline CounterCustomer namedCustomer(const char* id, const char* name) {
    return CounterCustomer(Json{{"id", id}, {"name", name}, {"status", "ACTIVE"}});
}

// An order of the view: open unless told, with its lines as the Main writes them.
inline CounterOrder orderOf(const char* status = "OPEN", Json lines = Json::array(), Json extra = Json::object()) {
    Json order{{"order_id", "o-1"}, {"status", status},     {"version", "3"},   {"customer_id", "c-walk"},
               {"order_type", "PICK_UP"}, {"order_number", "BR1-20250305-17"}, {"lines", std::move(lines)}};
    for (auto& [key, value] : extra.items()) order[key] = value;
    return CounterOrder(std::move(order));
}

inline Json lineOf(const char* id, const char* stock, const char* unit, const char* quantity) {
    return Json{{"id", id}, {"branch_batch_stock_id", stock}, {"packaging_unit_id", unit}, {"sale_quantity", quantity},
                {"line_total", "50.0000"}, {"name", "Panadol"}};
}

class CounterScreenTest : public LookTest {
protected:
    void TearDown() override {
        window_.reset();
        controller_.reset();
        LookTest::TearDown();
    }

    // A new counter: no window, no controller, a backend that has answered nothing yet.
    void restart() {
        window_.reset();
        controller_.reset();
        backend = ScriptedCounterBackend();
    }

    CounterController& controller() {
        if (!controller_)
            controller_ = std::make_unique<CounterController>(
                backend, [this] { return "00000000-0000-4000-8000-" + std::to_string(100000000000 + ++ids_); },
                [](std::function<void()>) { return QMetaObject::Connection(); });
        return *controller_;
    }

    // The screen in a window of that size, its view loaded.
    CounterScreen& open(CounterScreenConfig config = {}, QSize size = {1200, 900}, bool load = true) {
        config.controller = &controller();
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        screen_ = new CounterScreen(std::move(config), scheduler);
        layout->addWidget(screen_);
        new SaleNotices(window_.get(), scheduler);
        showAt(*window_, size.width(), size.height());
        if (load) runTask(controller().load());
        settle();
        return *screen_;
    }
    CounterScreen& screen() { return *screen_; }
    QWidget& window() { return *window_; }
    CounterScreenState& state() { return screen_->state(); }

    void scan(const QString& code) {
        runCounterStep(screen_->scan().scan(code));
        settle();
    }
    // The sale notice shown now, or the empty text.
    QString notice() {
        settle();
        auto* notices = window_->findChild<SaleNotices*>(QString(), Qt::FindDirectChildrenOnly);
        if (notices == nullptr || notices->shown() == nullptr) return {};
        auto* banner = notices->shown()->findChild<NoticeBanner*>(QStringLiteral("sale-notice"));
        return banner ? banner->detail()->text() : QString();
    }
    // The texts of the visible notice banners over the page, by key.
    bool shows(const QString& key) { return showing(*window_, key); }
    void click(const QString& key) {
        auto* button = keyed<QPushButton>(*window_, key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        button->click();
        settle();
    }
    // The catalogue table's part under this key in a shown row, as the table draws it; null when none has it.
    const TvCellPart* cataloguePart(const QString& key) {
        settle();
        auto* table = keyed<TvRowsTable>(*window_, "counter-catalogue-table");
        if (table == nullptr || !table->isVisibleTo(window_.get())) return nullptr;
        for (int row = 0; row < table->model().rowCount(); ++row)
            if (const TvCellPart* part = table->model().part(row, key)) return part;
        return nullptr;
    }
    // Clicks a catalogue part where the table draws it, as a person does.
    void clickCataloguePart(const QString& key) {
        auto* table = keyed<TvRowsTable>(*window_, "counter-catalogue-table");
        ASSERT_NE(table, nullptr);
        std::optional<QRect> rect;
        for (int row = 0; row < table->model().rowCount() && !rect; ++row)
            if (table->model().part(row, key) != nullptr) rect = table->partRect(table->model().row(row).key, key);
        ASSERT_TRUE(rect.has_value()) << key.toStdString();
        QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, rect->center());
        settle();
    }
    // Types the quantity into the open dialog and saves the line.
    void saveQuantity(const QString& quantity) {
        settle();
        auto* dialog = openDialog<QWidget>(QStringLiteral("counter-fields"));
        ASSERT_NE(dialog, nullptr) << "no quantity dialog";
        typeInto(keyed<QLineEdit>(*dialog, "counter-quantity"), quantity);
        keyed<QPushButton>(*dialog, "counter-save-line")->click();
        settle();
        settle();
    }
    // What the backend was asked to prepare, by kind.
    std::vector<std::string> preparedKinds() const {
        std::vector<std::string> kinds;
        for (const auto& preparation : backend.prepared) kinds.push_back(preparation.kind);
        return kinds;
    }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    ScriptedCounterBackend backend;

private:
    std::unique_ptr<CounterController> controller_;
    std::unique_ptr<QWidget> window_;
    CounterScreen* screen_ = nullptr;
    int ids_ = 0;
};

}  // namespace tovera::test
