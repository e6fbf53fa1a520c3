#include "ui/page_place.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/look_fixture.h"
#include "ui/typed_parts.h"

namespace tovera {
namespace {

// A page whose one part is a named scroll area; `fill` lays out what it scrolls.
QWidget* scrolledPage(const std::function<void(QVBoxLayout& column)>& fill) {
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("page-scroll"));
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget;
    fill(*new QVBoxLayout(inner));
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    return page;
}

// A tall page with a named field far down it.
QWidget* tallPage(const QString& typed) {
    return scrolledPage([&](QVBoxLayout& column) {
        auto* spacer = new QWidget;
        spacer->setFixedHeight(900);
        column.addWidget(spacer);
        auto* field = new QLineEdit(typed);
        field->setObjectName(QStringLiteral("page-field"));
        column.addWidget(field);
        column.addSpacing(900);
    });
}

// A tall page with a notice of `noticeHeight` over a named button.
QWidget* pageWithNotice(int noticeHeight) {
    return scrolledPage([&](QVBoxLayout& column) {
        column.setSpacing(0);
        auto* notice = new QWidget;
        notice->setFixedHeight(noticeHeight);
        column.addWidget(notice);
        column.addSpacing(300);
        auto* button = new QPushButton(QStringLiteral("Refresh"));
        button->setObjectName(QStringLiteral("page-action"));
        column.addWidget(button);
        column.addSpacing(900);
    });
}

class PagePlaceTest : public test::LookTest {
protected:
    void SetUp() override {
        test::LookTest::SetUp();
        layout_ = new QVBoxLayout(&window_);
        window_.resize(600, 400);
        rebuildPage(layout_, held_, tallPage(QStringLiteral("abcdefgh")));
        window_.show();
        window_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
        settle();
    }
    static void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    QLineEdit* field() const { return held_->findChild<QLineEdit*>(QStringLiteral("page-field")); }
    QScrollBar* bar() const { return held_->findChild<QScrollArea*>(QStringLiteral("page-scroll"))->verticalScrollBar(); }
    QPushButton* action() const { return held_->findChild<QPushButton*>(QStringLiteral("page-action")); }
    QPoint actionPlace() const { return action()->mapTo(&window_, QPoint(0, 0)); }
    // The page with no notice, scrolled by 100, its button pressed: where the button stood.
    QPoint pressActionScrolled() {
        replaceHeld(layout_, held_, pageWithNotice(0));
        settle();
        bar()->setValue(100);
        const QPoint before = actionPlace();
        QTest::mouseClick(action(), Qt::LeftButton);
        return before;
    }
    // The page built again with a notice of `noticeHeight` over the button, given the place of the build before.
    void rebuildWithNotice(int noticeHeight) {
        const PagePlace kept(held_);
        replaceHeld(layout_, held_, pageWithNotice(noticeHeight));
        kept.restore(held_);
    }

    QWidget window_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* held_ = nullptr;
};

TEST_F(PagePlaceTest, APageBuiltAgainKeepsTheFieldItsSelectionAndTheScrollWhileANewPageStartsFresh) {
    bar()->setValue(300);
    field()->setFocus();
    field()->setSelection(5, -3);
    rebuildPage(layout_, held_, tallPage(QStringLiteral("abcdefgh")));
    settle();
    ASSERT_TRUE(field()->hasFocus()) << "the namesake in the new build has the keyboard";
    EXPECT_EQ(field()->selectedText(), QStringLiteral("cde"));
    EXPECT_EQ(field()->cursorPosition(), 2) << "the caret stays at the start of the selection";
    EXPECT_EQ(bar()->value(), 300);

    field()->setCursorPosition(3);
    rebuildPage(layout_, held_, tallPage(QStringLiteral("abcdefgh")));
    settle();
    ASSERT_TRUE(field()->hasFocus());
    EXPECT_EQ(field()->cursorPosition(), 3) << "the caret is where it was typed, not at the end of the new field";
    EXPECT_FALSE(field()->hasSelectedText());

    replacePage(layout_, held_, tallPage(QString()));
    settle();
    EXPECT_FALSE(field()->hasFocus()) << "another page is not the one being typed in";
    EXPECT_EQ(bar()->value(), 0);
}

TEST_F(PagePlaceTest, PartsThatFollowTypingAreDrawnAgainInPlaceAndHideWhenEmpty) {
    TypedParts typed;
    QLineEdit* kept = field();
    QWidget* part = typed.add([kept]() -> QWidget* {
        if (kept->text().isEmpty()) return nullptr;
        auto* words = new TextView(QStringLiteral("Typed ") + kept->text(), TvTextStyle{});
        words->setObjectName(QStringLiteral("page-typed"));
        return words;
    });
    kept->parentWidget()->layout()->addWidget(part);
    kept->setFocus();
    kept->clear();
    typed.refresh();
    settle();
    EXPECT_FALSE(part->isVisible());
    QTest::keyClicks(kept, QStringLiteral("ab"));
    typed.refresh();
    settle();
    ASSERT_TRUE(part->isVisible());
    EXPECT_EQ(part->findChild<TextView*>(QStringLiteral("page-typed"))->text(), QStringLiteral("Typed ab"));
    EXPECT_EQ(field(), kept) << "the field is never made again";
    EXPECT_TRUE(kept->hasFocus());

    delete part;
    typed.refresh();  // a part gone with its page is passed over
}

// A press whose answer builds the page again several times in one turn, each time with more notices above: the
// button pressed stays under the pointer, although the page that had it is gone before the last build shows.
TEST_F(PagePlaceTest, APressedButtonStaysPutThroughBuildsMadeBeforeThePageBeforeThemShowed) {
    const QPoint before = pressActionScrolled();
    for (const int noticeHeight : {80, 150}) rebuildWithNotice(noticeHeight);
    for (int turn = 0; turn < 4; ++turn) settle();
    EXPECT_EQ(actionPlace(), before);
    EXPECT_EQ(bar()->value(), 250);
}

// The new build stands where the person left the page from the moment it shows: it is never seen, painted or
// pressed at its top while the event loop has yet to run what gives its place back.
TEST_F(PagePlaceTest, APageBuiltAgainShowsWhereTheOneBeforeStood) {
    const QPoint before = pressActionScrolled();
    rebuildWithNotice(150);
    held_->show();
    EXPECT_EQ(actionPlace(), before);
    EXPECT_EQ(bar()->value(), 250);
}

}  // namespace
}  // namespace tovera
