#include "platform/Labels.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace platform {

namespace {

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

bool IsOneLine(const QLabel* label)
{
    return !label->wordWrap() && label->textFormat() == Qt::PlainText && !label->text().contains(QLatin1Char('\n'));
}

} // namespace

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

QString ShownLabelText(const QLabel* label)
{
    const QString text = label->text();
    if (!IsOneLine(label))
        return text;
    const QFontMetrics metrics(label->font());
    const int room = std::max(0, TextRoom(label));
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, room);
}

} // namespace platform
