#pragma once

#include <QWidget>

#include <vector>

#include "ui/controls/tovera_panel.h"

class QVBoxLayout;

namespace tovera {

class TextView;

// A panel of a report view: an optional heading (title with an optional
// subtitle at the start, actions at the end, wrapping when narrow) over a
// body, which is inset when `padded` and runs edge to edge otherwise (tables).
// An empty title is no title; a subtitle shows only with a title.
class ReportPanel : public ToveraPanel {
    Q_OBJECT
public:
    ReportPanel(const QString& title, const QString& subtitle, std::vector<QWidget*> actions, QWidget* body,
                bool padded, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    QWidget* body() const noexcept { return body_; }
    // Null while the panel has neither a title nor actions.
    QWidget* heading() const;

private:
    void arrange();

    QString title_;
    QString subtitle_;
    QWidget* heading_;
    TextView* titleView_;
    TextView* subtitleView_;
    QWidget* actions_;
    bool hasActions_;
    QWidget* bodyHolder_;
    QVBoxLayout* bodyLayout_;
    QWidget* body_;
    bool padded_;
};

}  // namespace tovera
