#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "features/sale_setup/setup_flow_fixture.h"
#include "support/event_loop_wait.h"
#include "support/screen_images.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"

namespace tovera::test {

// A page host in a window of its own, driven by the keys of its controls.
class SetupPageFixture : public SetupFlowFixture {
protected:
    void SetUp() override {
        SetupFlowFixture::SetUp();
        signInWithPageJournals();
        layout_ = new QVBoxLayout(&window_);
        layout_->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override {
        delete host_;
        settle();
        SetupFlowFixture::TearDown();
    }
    void open(QWidget* host, int width = 1400) {
        host_ = host;
        layout_->addWidget(host);
        showAt(window_, width, 1000);
        // Active, so a focused field is the application's focus, as the scanner reads it.
        window_.activateWindow();
        settle();
    }

    template <typename T = QWidget>
    T* visible(const QString& key) const {
        for (T* widget : window_.findChildren<T*>(key)) {
            if (widget->isVisible()) return widget;
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == &window_ || !top->isVisible()) continue;
            for (T* widget : top->findChildren<T*>(key)) {
                if (widget->isVisible()) return widget;
            }
            if (top->objectName() == key) return qobject_cast<T*>(top);
        }
        return nullptr;
    }
    bool shown(const QString& key) const { return visible(key) != nullptr; }
    bool enabled(const QString& key) const {
        QWidget* widget = visible(key);
        return widget != nullptr && widget->isEnabled();
    }
    bool showsText(const QString& text) const {
        for (TextView* view : window_.findChildren<TextView*>()) {
            if (view->isVisible() && view->text() == text) return true;
        }
        return false;
    }
    void typeInto(const QString& key, const QString& text) {
        ASSERT_TRUE(waitUntil([&] { return enabled(key); })) << key.toStdString();
        auto* field = visible<QLineEdit>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // Clicks the button once it is shown and enabled, then lets the loop run once.
    void press(const QString& key) {
        ASSERT_TRUE(waitUntil([&] { return enabled(key); })) << key.toStdString();
        visible<QAbstractButton>(key)->click();
        settle();
    }

    // Saves the page in every look, then puts it back; its columns stand side by side only in a wide window.
    void saveLooks(const QString& name) {
        layout_->removeWidget(host_);
        saveInEveryLook(*host_, name, 1500);
        layout_->addWidget(host_);
        host_->show();
        showAt(window_, window_.width(), window_.height());
        settle();
    }

    QWidget window_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* host_ = nullptr;
};

}  // namespace tovera::test
