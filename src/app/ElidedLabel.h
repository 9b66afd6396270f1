#pragma once

#include <QLabel>

namespace app {

// A one-line label that shows a text too long for it cut short with an ellipsis, and the
// whole text as its tooltip; text() stays the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override;
    // The text as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace app
