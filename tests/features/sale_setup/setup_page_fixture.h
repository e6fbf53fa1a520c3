#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

#include "features/sale_setup/setup_flow_fixture.h"
#include "support/event_loop_wait.h"
#include "support/screen_images.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {

// A page host in a window of its own, driven by the keys of its controls.
class SetupPageFixture : public SetupFlowFixture {
protected:
    void SetUp() override {
        SetupFlowFixture::SetUp();
        signInWithPageJournals();
        // As the app does: the look stands before any page is built, so every
        // field takes the look's font from the start.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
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
        activate();
    }
    // Active, so a focused field is the application's focus, as the scanner reads it.
    void activate() {
        window_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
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
        // QTest types ASCII keys only; other letters arrive as an input method commits them.
        const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            QTest::keyClicks(field, text);
        } else {
            field->insert(text);
        }
    }
    // Clicks the button once it is shown and enabled, then lets the loop run once.
    void press(const QString& key) {
        ASSERT_TRUE(waitUntil([&] { return enabled(key); })) << key.toStdString();
        visible<QAbstractButton>(key)->click();
        settle();
    }

    // Saves the page in its window in both languages and themes, wide and narrow, from its top, with
    // its labels and texts whole; ends in English, light, at the width it was opened with.
    void saveLooks(const QString& name) {
        const QSize opened = window_.size();
        // No field keeps the page scrolled to it.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        for (const bool arabic : {false, true}) {
            for (const bool dark : {false, true}) {
                ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
                for (const auto& [size, form] : {std::pair{QSize(1500, 1000), "wide"}, std::pair{QSize(420, 1000), "narrow"}}) {
                    SCOPED_TRACE(std::string(form) + (arabic ? " ar" : " en") + (dark ? " dark" : " light"));
                    ASSERT_TRUE(resizeForImage(window_, size));
                    settle();
                    ASSERT_TRUE(resizeForImage(window_, size));
                    for (QScrollArea* scroll : window_.findChildren<QScrollArea*>()) scroll->verticalScrollBar()->setValue(0);
                    QCoreApplication::processEvents();
                    expectButtonLabelsFit(window_);
                    expectTextsWhole(window_);
                    EXPECT_TRUE(saveScreenImage(&window_, name, QString::fromLatin1(form)));
                }
            }
        }
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        ASSERT_TRUE(resizeForImage(window_, opened));
        activate();
    }

    QWidget window_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* host_ = nullptr;
};

}  // namespace tovera::test
