#pragma once
// Small builders of the controls of the administration windows, placed at fixed positions.
#include <vector>

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace admin {

// A plain-text label at its place; a single line too wide for its box is drawn in a smaller
// font (down to 7 points), and what still does not fit ends with "…".
QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int w, int h);
// Makes a label's single line fit its width (see MakeLabel).
void FitLabelText(QLabel* label);
// One font for the labels of a form: the largest size at which every one that can fit does (see
// MakeLabel); the others end with "…" in that size.
void FitLabelsTogether(const std::vector<QLabel*>& labels);
// A button at its place that Return in a field never presses.
QPushButton* MakeButton(QWidget* parent, const QString& text, int x, int y, int w, int h);

} // namespace admin
