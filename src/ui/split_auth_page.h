#pragma once

#include <QStringList>
#include <QWidget>

class QBoxLayout;

namespace tovera {

class AppPreferences;

struct SplitAuthSetup {
    QString title;
    QString subtitle;
    QStringList points;
    bool bulletPoints = false;
    QWidget* form = nullptr;
    // A button under the card, such as the one back to the workspace chooser.
    QWidget* belowCard = nullptr;
    QString titleKey;
    bool compact = false;
};

// The two-sided sign-in page: the intro (logo, title, subtitle, points) on the
// surface and the form in a card, with the language and theme buttons. From
// 900 wide (720 when compact) the two sides stand in a row, else they follow
// one another in one scrolling column.
class SplitAuthPage : public QWidget {
    Q_OBJECT
public:
    enum class Form { narrow, compactSplit, fullSplit };

    static Form formFor(int width, bool compact);
    // The intro side's width in the full split: W × 620 / 1536, at least 360.
    static qreal introWidth(int width);

    SplitAuthPage(SplitAuthSetup setup, AppPreferences& preferences, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    // The split's side widths and the card's start spacing follow the page's width.
    void placeSplit();
    // The language and theme buttons stand at the top end corner of the form side, or of the intro where the
    // full split's card could not keep clear below them.
    void placeToggles();
    QWidget* intro(Form form);
    QWidget* card(bool wideForm);

    SplitAuthSetup setup_;
    AppPreferences& preferences_;
    QWidget* arrangement_ = nullptr;
    QWidget* cardHolder_;
    // Parts of the split arrangement that move with the page's size; none in the narrow form.
    struct SplitParts {
        QWidget* introPanel = nullptr;
        QWidget* formPanel = nullptr;
        QWidget* cardArea = nullptr;
        // The card with its button under it, as the card area places it.
        QWidget* cardBox = nullptr;
        QBoxLayout* cardLayout = nullptr;
        QWidget* toggles = nullptr;
    };
    SplitParts split_;
    bool togglesOverIntro_ = false;
    std::optional<std::pair<Form, bool>> builtFor_;
};

}  // namespace tovera
