#pragma once
// Labels that show a value of any length: a one-line label never cuts its text silently.
#include <QLabel>
#include <QString>

class QPaintEvent;
class QWidget;

namespace platform {

// A plain-text label. On one line (no word wrap, no line break in the text), a text wider than
// the label is drawn up to where it fits, ending with "…"; text() keeps the whole value. It is
// measured again at each paint, so a resize or a font change is followed.
class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What the label shows of its text: the whole text, or for a one-line label too narrow for it,
// its beginning followed by "…".
QString ShownLabelText(const QLabel* label);

} // namespace platform
