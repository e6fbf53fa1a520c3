#pragma once

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include "call_center_fixture.h"
#include "features/call_center/call_center_screen.h"
#include "support/window_driver.h"
#include "ui/controls/status_chip.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {

// The call-centre page over the fixture's controller, in a window of its own,
// its timers on the manual scheduler.
class CallCenterScreenFixture : public CallCenterFixture {
protected:
    void SetUp() override {
        CallCenterFixture::SetUp();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        layout_ = new QVBoxLayout(&window_);
        layout_->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override {
        delete screen_;
        settle();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        CallCenterFixture::TearDown();
    }
    // Opens the page over a loaded controller.
    void open(int width = 1400, int height = 1400) {
        runStep([this] { return cc().load(); });
        screen_ = new HumanCallCenterScreen(cc(), scheduler_);
        layout_->addWidget(screen_);
        showAt(window_, width, height);
        // Active, so a field typed in holds the application's focus.
        window_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-check-stock")); }));
    }

    template <typename T = QWidget>
    T* visible(const QString& key) const {
        return driver_.visible<T>(key);
    }
    bool shown(const QString& key) const { return visible(key) != nullptr; }
    bool enabled(const QString& key) const { return shown(key) && visible(key)->isEnabled(); }
    void click(const QString& key) { ASSERT_TRUE(driver_.click(key)) << key.toStdString(); }
    // Clicks into the field, as a person does, and types.
    void type(const QString& key, const QString& text) {
        ASSERT_NO_FATAL_FAILURE(click(key));
        ASSERT_TRUE(driver_.typeInto(key, text)) << key.toStdString();
    }
    void submit(const QString& key) { QTest::keyClick(visible<QLineEdit>(key), Qt::Key_Return); }
    // The text of a keyed view: a text, a chip or a banner's detail.
    QString textOf(const QString& key) const {
        QWidget* widget = visible(key);
        if (auto* text = qobject_cast<TextView*>(widget)) return text->text();
        if (auto* chip = qobject_cast<StatusChip*>(widget)) return chip->label()->text();
        auto* inner = widget != nullptr ? widget->findChild<TextView*>() : nullptr;
        return inner != nullptr ? inner->text() : QString();
    }
    // The text of a keyed field once the page shows it again.
    QString fieldText(const QString& key) const {
        if (!waitUntil([&] { return visible<QLineEdit>(key) != nullptr; })) return QStringLiteral("<not shown>");
        return visible<QLineEdit>(key)->text();
    }
    // The entry a keyed drop-down shows, once the page shows it again.
    QString chosenText(const QString& key) const {
        if (!waitUntil([&] { return visible<QComboBox>(key) != nullptr; })) return QStringLiteral("<not shown>");
        return visible<QComboBox>(key)->currentText();
    }
    // Types more keys into a keyed field, as a person goes on typing.
    void typeMore(const QString& key, const QString& keys) {
        ASSERT_TRUE(waitUntil([&] { return visible<QLineEdit>(key) != nullptr; })) << key.toStdString();
        QTest::keyClicks(visible<QLineEdit>(key), keys);
    }
    bool showsText(const QString& text) const {
        for (TextView* view : window_.findChildren<TextView*>()) {
            if (view->isVisible() && view->text() == text) return true;
        }
        return false;
    }
    // Waits for the page to show `text` under `key`.
    [[nodiscard]] bool waitText(const QString& key, const QString& text) const {
        return waitUntil([&] { return textOf(key) == text; });
    }
    // Chooses an entry of a keyed drop-down as a person does, by its index.
    void choose(const QString& key, int index) {
        ASSERT_TRUE(waitUntil([&] { return enabled(key) && visible<QComboBox>(key)->count() > index; })) << key.toStdString();
        auto* box = visible<QComboBox>(key);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Waits for the controller to be idle and the page drawn after it.
    void idle() {
        settled();
        settle();
    }
    // Checks the stock, finds the customer and the medicine and adds a line of it.
    void buildOrder(const QString& medicine, const QString& quantity = QStringLiteral("2")) {
        if (!cc().stockCheck()) {
            ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("cc-check-stock")));
            ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-stock-time")); }));
        }
        if (!cc().customerId()) {
            type(QStringLiteral("cc-customer-search"), QStringLiteral("Mona"));
            submit(QStringLiteral("cc-customer-search"));
            ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("cc-customer-found-") + QString::fromStdString(customerId_)));
            ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-customer-selected")); }));
        }
        type(QStringLiteral("cc-search"), medicine);
        submit(QStringLiteral("cc-search"));
        const std::string id = medicine == QStringLiteral("Warfarin") ? warfarin_ : aspirin_;
        click(QStringLiteral("cc-found-") + QString::fromStdString(id));
        click(QStringLiteral("cc-choice-0"));
        choose(QStringLiteral("cc-unit"), 0);
        type(QStringLiteral("cc-quantity"), quantity);
        click(QStringLiteral("cc-add-line"));
        idle();
    }

    QWidget window_;
    QVBoxLayout* layout_ = nullptr;
    HumanCallCenterScreen* screen_ = nullptr;
    WindowDriver driver_{&window_};
};

}  // namespace tovera::test
