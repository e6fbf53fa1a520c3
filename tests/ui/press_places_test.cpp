#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "support/pending_layouts.h"
#include "support/screen_presses.h"
#include "support/wheel_turn.h"
#include "ui/layout_helpers.h"
#include "ui/look_fixture.h"
#include "ui/page_body.h"
#include "ui/page_place.h"

namespace tovera {
namespace {

void settle() {
    QApplication::processEvents();
    test::layOutPending();
    QApplication::processEvents();
}

QPushButton* keyedButton(const QString& key, QLayout* into) {
    auto* button = new QPushButton(key);
    button->setObjectName(key);
    button->setFixedHeight(40);
    into->addWidget(button);
    return button;
}

void pressMiddle(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

// A page of `lines` rows above a button keyed "add", far down a named scroll area.
QWidget* listPage(int lines) {
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("list-scroll"));
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->addSpacing(600);
    for (int line = 0; line < lines; ++line) {
        auto* row = new QWidget;
        row->setFixedHeight(60);
        column->addWidget(row);
    }
    keyedButton(QStringLiteral("add"), column);
    column->addSpacing(600);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    return page;
}

class PressPlacesTest : public test::LookTest {
protected:
    void TearDown() override {
        // A window that goes takes its pending press with it.
        window_.reset();
        test::LookTest::TearDown();
    }
    QWidget& show() {
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 300);
        return *window_;
    }
    QRect placed(const QString& key) const {
        QWidget* part = nullptr;
        for (QWidget* each : window_->findChildren<QWidget*>(key)) {
            if (each->isVisible()) part = each;
        }
        return part ? QRect(part->mapTo(window_.get(), QPoint()), part->size()) : QRect();
    }

    std::unique_ptr<QWidget> window_;
};

// A line added above the button pressed builds the page again one row longer: the page scrolls by that row,
// so the button the pointer rests on is still there.
TEST_F(PressPlacesTest, APageBuiltAgainAfterAPressKeepsThePressedButtonUnderThePointer) {
    QWidget& window = show();
    auto* layout = new QVBoxLayout(&window);
    QWidget* held = nullptr;
    rebuildPage(layout, held, listPage(1));
    window.show();
    settle();
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("list-scroll"));
    scroll->ensureWidgetVisible(window.findChild<QWidget*>(QStringLiteral("add")), 0, 0);
    settle();
    const QRect add = placed(QStringLiteral("add"));
    for (int lines = 2; lines <= 3; ++lines) {
        pressMiddle(window.findChild<QWidget*>(QStringLiteral("add")));
        rebuildPage(layout, held, listPage(lines));
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        EXPECT_EQ(placed(QStringLiteral("add")), add) << lines << " lines";
        EXPECT_TRUE(test::placesKeptUnderPress(window));
    }
    // A key typed since the press: the field being typed is what stays, the button may move.
    pressMiddle(window.findChild<QWidget*>(QStringLiteral("add")));
    QTest::keyClick(&window, Qt::Key_A);
    rebuildPage(layout, held, listPage(4));
    settle();
    EXPECT_NE(placed(QStringLiteral("add")), add);
}

// A press that takes away the part under its button while the page is scrolled near its end: the page's foot
// keeps the room, so the button stays under the pointer; scrolled back up, the page ends where its content does.
TEST_F(PressPlacesTest, APageThatGetsShorterUnderThePressedButtonKeepsItUntilScrolledBack) {
    QWidget& window = show();
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* tail = nullptr;
    QPushButton* add = nullptr;
    layout->addWidget(new PageBody(PageBodySetup{.title = QStringLiteral("Lines"), .content = [&](PageContentSize) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addSpacing(600);
        add = keyedButton(QStringLiteral("add"), column);
        tail = new QWidget;
        tail->setFixedHeight(600);
        column->addWidget(tail);
        return content;
    }}));
    window.show();
    settle();
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("page-body-scroll"));
    ASSERT_TRUE(scroll != nullptr && add != nullptr);
    QObject::connect(add, &QPushButton::clicked, add, [&window, tail] {
        const PagePlace place(&window);
        tail->hide();
        place.restore(&window);
    });
    scroll->verticalScrollBar()->setValue(add->mapTo(scroll->widget(), QPoint()).y() - 20);
    settle();
    const QRect before = placed(QStringLiteral("add"));
    pressMiddle(add);
    settle();
    EXPECT_EQ(placed(QStringLiteral("add")), before);
    EXPECT_TRUE(test::placesKeptUnderPress(window));
    QWidget* foot = scroll->widget()->findChild<QWidget*>(QStringLiteral("scroll-foot"));
    ASSERT_NE(foot, nullptr);
    EXPECT_GT(foot->height(), 0);
    const int reach = scroll->verticalScrollBar()->maximum();

    // The person scrolls back up with the keyboard.
    while (scroll->verticalScrollBar()->value() > 0) {
        QTest::keyClick(scroll, Qt::Key_PageUp);
        settle();
    }
    EXPECT_EQ(foot->height(), 0) << "the room went out of sight";
    EXPECT_LT(scroll->verticalScrollBar()->maximum(), reach);
}

// A notice over the button pressed that goes with the press's answer while the page is at its top: the page's head,
// under its title, keeps the notice's room through that build and the ones after it, so the button stays under the
// pointer; turned out of sight with the wheel, the room goes and what shows moves only as the wheel turns it.
TEST_F(PressPlacesTest, ANoticeOverThePressedButtonThatGoesAtThePagesTopLeavesItsRoomUntilScrolledPast) {
    QWidget& window = show();
    window.resize(400, 420);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto page = [](bool notice) {
        PageBodySetup setup{.title = QStringLiteral("Sync")};
        if (notice) {
            auto* blocked = new QWidget;
            blocked->setFixedHeight(120);
            setup.notices = {blocked};
        }
        setup.content = [](PageContentSize) {
            auto* content = new QWidget;
            auto* column = new QVBoxLayout(content);
            column->addSpacing(20);
            keyedButton(QStringLiteral("sync"), column);
            column->addSpacing(900);
            return content;
        };
        return new PageBody(std::move(setup));
    };
    QWidget* held = nullptr;
    const auto rebuild = [&](bool notice) {
        rebuildPage(layout, held, page(notice));
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    };
    rebuild(true);
    window.show();
    settle();
    const QRect before = placed(QStringLiteral("sync"));
    ASSERT_TRUE(before.isValid() && before.bottom() < window.height()) << "the button shows without scrolling";
    pressMiddle(window.findChild<QWidget*>(QStringLiteral("sync")));
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "the build that took the notice away" : "a build after it");
        rebuild(false);
        EXPECT_EQ(placed(QStringLiteral("sync")), before);
        EXPECT_TRUE(test::placesKeptUnderPress(window));
    }
    // A key typed since lets the press go; a build after it still shows the page where it stood.
    QTest::keyClick(&window, Qt::Key_Shift);
    rebuild(false);
    EXPECT_EQ(placed(QStringLiteral("sync")), before) << "a build after the person moved on";
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("page-body-scroll"));
    QWidget* head = scroll->widget()->findChild<QWidget*>(QStringLiteral("scroll-head"));
    ASSERT_NE(head, nullptr);
    EXPECT_GT(head->height(), 0);

    // Each notch moves the button by the same step, the room given back as it goes out of sight or not.
    std::vector<int> steps;
    for (int notch = 0; notch < 20 && head->height() > 0; ++notch) {
        const int top = placed(QStringLiteral("sync")).top();
        test::turnWheelOver(*scroll->viewport());
        settle();
        steps.push_back(top - placed(QStringLiteral("sync")).top());
    }
    EXPECT_EQ(head->height(), 0) << "the room went out of sight";
    ASSERT_FALSE(steps.empty());
    EXPECT_GT(steps.front(), 0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), steps.front()), static_cast<std::ptrdiff_t>(steps.size()));
    // Back at the top, the page reads as it is built: the button closes up under the title.
    for (int notch = 0; notch < 20 && scroll->verticalScrollBar()->value() > 0; ++notch) {
        test::turnWheelOver(*scroll->viewport(), 120);
        settle();
    }
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    EXPECT_LT(placed(QStringLiteral("sync")).top(), before.top());
}

// The harness's watch: what a press may and may not do to the controls around the point pressed.
TEST_F(PressPlacesTest, TheWatchOnAPressNamesWhatCameUnderThePoint) {
    struct Case {
        const char* name;
        // What pressing the button keyed "press" does to the column it stands in.
        std::function<void(QVBoxLayout& column, QPushButton& pressed)> press;
        const char* fault;  // words the failure holds; none when the press keeps its place
    };
    const Case cases[] = {
        {"its own words change", [](QVBoxLayout&, QPushButton& pressed) { pressed.setText(QStringLiteral("Confirm")); }, nullptr},
        {"a button comes at the column's foot", [](QVBoxLayout& column, QPushButton&) { keyedButton(QStringLiteral("below"), &column); },
         nullptr},
        {"a notice above pushes it down",
         [](QVBoxLayout& column, QPushButton&) {
             auto* notice = new QWidget;
             notice->setFixedHeight(65);
             column.insertWidget(0, notice);
         },
         "it moved from"},
        {"a new button takes its place",
         [](QVBoxLayout& column, QPushButton& pressed) {
             pressed.hide();
             auto* next = new QPushButton(QStringLiteral("Confirm"));
             next->setFixedHeight(40);
             column.insertWidget(column.indexOf(&pressed), next);
         },
         nullptr},
        {"a new button comes under the point as it moves away",
         [](QVBoxLayout& column, QPushButton& pressed) {
             auto* cancel = new QPushButton(QStringLiteral("Cancel"));
             cancel->setObjectName(QStringLiteral("cancel"));
             cancel->setFixedHeight(40);
             column.insertWidget(column.indexOf(&pressed), cancel);
         },
         "it moved from"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget& window = show();
        auto* column = new QVBoxLayout(&window);
        keyedButton(QStringLiteral("above"), column);
        QPushButton* pressed = keyedButton(QStringLiteral("press"), column);
        column->addStretch(1);
        QObject::connect(pressed, &QPushButton::clicked, pressed, [&c, column, pressed] { c.press(*column, *pressed); });
        window.show();
        settle();
        pressMiddle(pressed);
        settle();
        const ::testing::AssertionResult kept = test::placesKeptUnderPress(window);
        if (c.fault == nullptr) {
            EXPECT_TRUE(kept);
        } else {
            EXPECT_FALSE(kept);
            EXPECT_NE(std::string(kept.message()).find(c.fault), std::string::npos) << kept.message();
        }
        window_.reset();
    }
}

// A control that was elsewhere and comes under the point is named as moved there; one that closes up from
// below over the room of the control pressed, gone, is a list doing what lists do.
TEST_F(PressPlacesTest, AControlMovedUnderThePointIsNamed) {
    QWidget& window = show();
    auto* stack = new QVBoxLayout(&window);
    QPushButton* other = keyedButton(QStringLiteral("add-lot"), stack);
    QPushButton* pressed = keyedButton(QStringLiteral("record"), stack);
    keyedButton(QStringLiteral("next-line"), stack);
    stack->addStretch(1);
    QObject::connect(pressed, &QPushButton::clicked, pressed, [stack, pressed] {
        pressed->hide();
        auto* notice = new QWidget;
        notice->setFixedHeight(46);
        stack->insertWidget(0, notice);
    });
    window.show();
    settle();
    pressMiddle(pressed);
    settle();
    const ::testing::AssertionResult kept = test::placesKeptUnderPress(window);
    EXPECT_FALSE(kept);
    EXPECT_NE(std::string(kept.message()).find("\"add-lot\" (add-lot) moved under the point"), std::string::npos) << kept.message();
    EXPECT_TRUE(other->isVisible());
    window_.reset();

    QWidget& list = show();
    auto* lines = new QVBoxLayout(&list);
    QPushButton* remove = keyedButton(QStringLiteral("remove"), lines);
    keyedButton(QStringLiteral("remove-next"), lines);
    lines->addStretch(1);
    QObject::connect(remove, &QPushButton::clicked, remove, [remove] { remove->hide(); });
    list.show();
    settle();
    pressMiddle(remove);
    settle();
    EXPECT_TRUE(test::placesKeptUnderPress(list));
}

// What the person does next, typing, scrolling or pressing where the watch cannot judge, lets the press go:
// a notice that then pushes the button down is not held against it.
TEST_F(PressPlacesTest, APressIsLetGoOnceThePersonMovesOnFromIt) {
    struct Case {
        const char* name;
        std::function<void(QWidget& window, QPushButton& pressed)> next;
    };
    const Case cases[] = {
        {"nothing", [](QWidget&, QPushButton&) {}},
        {"a key", [](QWidget&, QPushButton& pressed) { QTest::keyClick(&pressed, Qt::Key_A); }},
        {"a wheel turn",
         [](QWidget& window, QPushButton&) {
             QWheelEvent wheel(QPointF(10, 10), window.mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton, {},
                               Qt::NoScrollPhase, false);
             QApplication::sendEvent(&window, &wheel);
         }},
        {"a press out of sight", [](QWidget&, QPushButton& pressed) {
             QTest::mouseClick(&pressed, Qt::LeftButton, {}, QPoint(pressed.width() / 2, 1000));
         }},
        {"a press in another window", [](QWidget&, QPushButton&) {
             QWidget dialog;
             auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
             ok->resize(80, 40);
             dialog.show();
             settle();
             pressMiddle(ok);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget& window = show();
        auto* column = new QVBoxLayout(&window);
        QPushButton* pressed = keyedButton(QStringLiteral("press"), column);
        column->addStretch(1);
        window.show();
        settle();
        pressMiddle(pressed);
        c.next(window, *pressed);
        auto* notice = new QWidget;
        notice->setFixedHeight(65);
        column->insertWidget(0, notice);
        settle();
        const ::testing::AssertionResult kept = test::placesKeptUnderPress(window);
        EXPECT_FALSE(kept);
        const bool letGo = std::string(kept.message()).find("no press was made") != std::string::npos;
        EXPECT_EQ(letGo, std::string(c.name) != "nothing") << kept.message();
        window_.reset();
    }
}

}  // namespace
}  // namespace tovera
