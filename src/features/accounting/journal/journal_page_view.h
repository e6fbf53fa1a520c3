#pragma once

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace tovera {

// A journal page: it starts its loads when first shown and draws itself
// again when the window crosses 600 wide, where its narrow layout begins.
class JournalPageView : public QWidget {
    Q_OBJECT
public:
    explicit JournalPageView(const QString& key, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    virtual void started() = 0;
    virtual void rebuild() = 0;
    bool narrowWindow() const;
    // Puts the page drawn for `narrow` in place of the one shown.
    void showPage(QWidget* page, bool narrow);

private:
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    std::optional<bool> narrow_;
};

}  // namespace tovera
