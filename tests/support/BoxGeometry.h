#pragma once
// Whether a message box shows every line of its text whole, read from the box on screen.
#include <algorithm>

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

namespace testsupport {

// Empty when every line of the box's text shows whole within the box: a label at least as wide
// as its widest line and inside the box, or a text view inside the box with no horizontal
// scrolling, whose laid-out lines fit its width and whose last line can be scrolled to.
// Otherwise what is wrong.
inline QString BoxTextFault(QMessageBox* box)
{
    const QRect inside = box->rect();
    if (auto* view = box->findChild<QTextEdit*>(); view != nullptr && view->isVisible()) {
        const QRect placed(view->mapTo(box, QPoint(0, 0)), view->size());
        if (!inside.contains(placed))
            return QStringLiteral("text view %1 px wide at x %2 in a box %3 px wide")
                .arg(placed.width()).arg(placed.x()).arg(inside.width());
        if (view->horizontalScrollBar()->maximum() > 0)
            return QStringLiteral("the text scrolls sideways");
        const int room = view->viewport()->width();
        QTextDocument* document = view->document();
        if (document->toPlainText() != box->text())
            return QStringLiteral("the view does not hold the box's text");
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            QTextLayout* layout = block.layout();
            for (int i = 0; layout != nullptr && i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                if (line.x() + line.naturalTextWidth() > room + 0.5)
                    return QStringLiteral("a line of %1 px in a view of %2 px: ")
                               .arg(line.naturalTextWidth()).arg(room)
                        + block.text().mid(line.textStart(), 40);
            }
        }
        QScrollBar* bar = view->verticalScrollBar();
        bar->setValue(bar->maximum());
        const QRectF last = document->documentLayout()->blockBoundingRect(document->lastBlock());
        const double bottom = last.bottom() - bar->value();
        bar->setValue(0);
        if (bottom > view->viewport()->height() + 1)
            return QStringLiteral("the last line stays %1 px below the view").arg(bottom - view->viewport()->height());
        return QString();
    }
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr || !label->isVisible())
        return QStringLiteral("neither a label nor a text view shows the text");
    const QRect placed(label->mapTo(box, QPoint(0, 0)), label->size());
    if (!inside.contains(placed))
        return QStringLiteral("label %1 px wide at x %2 in a box %3 px wide")
            .arg(placed.width()).arg(placed.x()).arg(inside.width());
    const QFontMetrics metrics(label->font());
    for (const QString& line : box->text().split(QLatin1Char('\n'))) {
        if (metrics.horizontalAdvance(line) > label->contentsRect().width())
            return QStringLiteral("a line of %1 px on a label of %2 px: ")
                       .arg(metrics.horizontalAdvance(line)).arg(label->contentsRect().width())
                + line.left(40);
    }
    const QRect needed =
        metrics.boundingRect(label->contentsRect(), Qt::TextWordWrap | Qt::AlignLeft, box->text());
    if (needed.height() > label->contentsRect().height() + 1)
        return QStringLiteral("the text needs %1 px of height on a label of %2 px")
            .arg(needed.height()).arg(label->contentsRect().height());
    return QString();
}

} // namespace testsupport
