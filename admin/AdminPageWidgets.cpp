#include "admin/AdminPageWidgets.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "platform/Labels.h"

namespace admin {

namespace {

constexpr int kSmallestPointSize = 7;

// The font in which the label's single line fits its width, down to the smallest size.
QFont FittingFont(const QLabel* label)
{
    const QString text = label->text();
    QFont font = label->font();
    if (text.contains(QLatin1Char('\n')))
        return font;
    // A few pixels for the label's own margins.
    const int room = label->width() - 2;
    while (QFontMetrics(font).horizontalAdvance(text) > room && font.pointSizeF() > kSmallestPointSize)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    return font;
}

} // namespace

void FitLabelText(QLabel* label)
{
    label->setFont(FittingFont(label));
}

void FitLabelsTogether(const std::vector<QLabel*>& labels)
{
    if (labels.empty())
        return;
    // A label that does not fit even in the smallest size ends with "…" rather than making every
    // other label that small.
    QFont common = labels.front()->font();
    for (QLabel* label : labels) {
        const QFont fitting = FittingFont(label);
        const bool fits = QFontMetrics(fitting).horizontalAdvance(label->text()) <= label->width() - 2;
        if (fits && fitting.pointSizeF() < common.pointSizeF())
            common = fitting;
    }
    for (QLabel* label : labels)
        label->setFont(common);
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int w, int h)
{
    // What the smallest font cannot fit ends with "…".
    auto* label = new platform::ElidingLabel(parent);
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
