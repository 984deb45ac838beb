#include "admin/AdminPageWidgets.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace admin {

namespace {

constexpr int kSmallestPointSize = 7;

} // namespace

void FitLabelText(QLabel* label)
{
    const QString text = label->text();
    if (text.contains(QLatin1Char('\n')))
        return;
    QFont font = label->font();
    // A few pixels for the label's own margins.
    const int room = label->width() - 2;
    while (QFontMetrics(font).horizontalAdvance(text) > room && font.pointSizeF() > kSmallestPointSize)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int w, int h)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setGeometry(x, y, w, h);
    FitLabelText(label);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& text, int x, int y, int w, int h)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setGeometry(x, y, w, h);
    return button;
}

} // namespace admin
