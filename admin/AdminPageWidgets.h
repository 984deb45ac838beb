#pragma once
// Small builders of the controls of the administration windows, placed at fixed positions.
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace admin {

// A plain-text label at its place; a single line too wide for its box is drawn in a smaller
// font (down to 7 points) rather than cut.
QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int w, int h);
// Makes a label's single line fit its width (see MakeLabel).
void FitLabelText(QLabel* label);
// A button at its place that Return in a field never presses.
QPushButton* MakeButton(QWidget* parent, const QString& text, int x, int y, int w, int h);

} // namespace admin
