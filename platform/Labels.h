#pragma once
// Labels that show a value of any length: a one-line label never cuts its text silently.
#include <QComboBox>
#include <QLabel>
#include <QString>
#include <QStringList>

class QFont;
class QPaintEvent;
class QWidget;

namespace platform {

// A plain-text label whose text() keeps the whole value while what it draws is never cut
// silently. On one line (no word wrap, no line break in the text), a text wider than the label
// is drawn up to where it fits, ending with "…". With word wrap, a word or value longer than a
// line breaks anywhere, and a text taller than the label ends with "…" on its last line. It is
// measured again at each paint, so a resize or a font change is followed.
class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A drop-down list whose shown text, when wider than its box, ends with "…" where it stops,
// rather than being cut off in the middle of a letter. The list it opens shows every entry.
class ElidingComboBox : public QComboBox {
public:
    explicit ElidingComboBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What the drop-down list shows of its current text: the whole text, or the text as
// ElidingComboBox draws it where a plain one would cut it.
QString ShownComboText(const QComboBox* box);

// The lines of the text wrapped at `width` in that font: at a word boundary, else anywhere in a
// word or value longer than a line. `brokeAWord`, when given, is set when a line ends inside a
// word.
QStringList WrappedLines(const QString& text, const QFont& font, int width, bool* brokeAWord = nullptr);

// What the label shows of its text (lines separated by "\n"): the whole text, or the text as
// ElidingLabel draws it where QLabel would cut it.
QString ShownLabelText(const QLabel* label);

} // namespace platform
