#include "platform/Labels.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStringList>
#include <QStyle>
#include <QTextLayout>

namespace platform {

namespace {

const QChar kEllipsis(0x2026);

// The room the label's text has, as QLabel lays plain text out: the contents less the margin
// and the indent.
int TextRoom(const QLabel* label)
{
    int indent = label->indent();
    if (indent < 0)
        indent = label->frameWidth() > 0 ? QFontMetrics(label->font()).horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    const Qt::Alignment align = label->alignment();
    const bool indented = (align & (Qt::AlignLeft | Qt::AlignRight)) != 0;
    return label->contentsRect().width() - 2 * label->margin() - (indented ? indent : 0);
}

// The line cut where it fits `width` with "…" after it.
QString EndWithEllipsis(QString line, const QFontMetrics& metrics, int width)
{
    while (!line.isEmpty() && metrics.horizontalAdvance(line + kEllipsis) > width)
        line.chop(1);
    return line + kEllipsis;
}

} // namespace

// The lines of the text wrapped at `width`: at a word boundary, else anywhere in a word or
// value longer than a line.
QStringList WrappedLines(const QString& text, const QFont& font, int width, bool* brokeAWord)
{
    QStringList lines;
    const QFontMetrics metrics(font);
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (metrics.horizontalAdvance(paragraph) <= width) {
            lines << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const int end = line.textStart() + line.textLength();
            // A line that ends inside a word: Qt's own word wrap would have cut it.
            if (end < paragraph.size() && !paragraph.at(end - 1).isSpace() && !paragraph.at(end).isSpace())
                if (brokeAWord != nullptr)
                    *brokeAWord = true;
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (part.size() > 1 && part.back().isSpace())
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
    }
    return lines;
}

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void ElidingLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = ShownLabelText(this);
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int indent = contentsRect().width() - 2 * margin() - TextRoom(this);
    if (alignment() & Qt::AlignRight)
        room.setRight(room.right() - indent);
    else
        room.setLeft(room.left() + indent);
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

ElidingComboBox::ElidingComboBox(QWidget* parent) : QComboBox(parent) {}

void ElidingComboBox::paintEvent(QPaintEvent* /*event*/)
{
    // QComboBox's own drawing, with the shown text in place of the current one.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = ShownComboText(this);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

QString ShownComboText(const QComboBox* box)
{
    const QString text = box->currentText();
    if (box->isEditable())
        return text;
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = false;
    option.frame = box->hasFrame();
    option.currentText = text;
    // The style draws the text one pixel in from each side of the edit field.
    const int room = std::max(
        1, box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width() - 2);
    const QFontMetrics metrics(box->font());
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, room);
}

QString ShownLabelText(const QLabel* label)
{
    const QString text = label->text();
    if (label->textFormat() != Qt::PlainText)
        return text;
    const QFontMetrics metrics(label->font());
    const int room = std::max(1, TextRoom(label));
    if (!label->wordWrap()) {
        if (text.contains(QLatin1Char('\n')) || metrics.horizontalAdvance(text) <= room)
            return text;
        return metrics.elidedText(text, Qt::ElideRight, room);
    }
    // Several lines: a word longer than a line breaks anywhere, and a text taller than the
    // label ends with "…" on its last whole line.
    bool brokeAWord = false;
    QStringList lines = WrappedLines(text, label->font(), room, &brokeAWord);
    const int height = label->contentsRect().height() - 2 * label->margin();
    const int fitting = std::max(1, (height - metrics.height()) / std::max(1, metrics.lineSpacing()) + 1);
    const bool tooTall = lines.size() > fitting;
    if (!brokeAWord && !tooTall)
        return text;
    if (tooTall) {
        lines = lines.mid(0, fitting);
        lines.back() = EndWithEllipsis(lines.back(), metrics, room);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace platform
