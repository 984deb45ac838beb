#pragma once
// The main window: one canvas on which the program draws everything itself, its scale and
// fonts, the scenario chooser drawn over it, and its 100 ms timer.
#include <vector>

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPaintDevice;
class QPainter;
class QWidget;

namespace timer {

// The main window's title, also the headline of the boxes the timer opens.
inline const QString kWindowTitle = QStringLiteral("Timer labo photo");

// Loads the unscaled heading and text fonts unless already loaded.
void LoadBaseFonts();
// Opens the window (900 x 680, centred), its timer and its keys. 1 on success, 0 otherwise.
int OpenMainWindow();
// The main window, or nullptr before it opened: the parent of boxes and windows opened from it.
QWidget* MainWindowWidget();
// Stops the 100 ms timer (the program is quitting).
void StopMainWindowTimer();

// Chooses UiScale (wanted scale, else the backing scale) and reloads the scaled fonts on a change.
void UpdateUiScale();
// How much larger than nominal text is drawn, in steps of 0.5 from 1 to 4.
double MeasureBaseScale();
// Surface pixels per window unit, in steps of 0.25 from 1 to 4.
double DetectBackingScale();
void LoadScaledFonts();
// Nominal size scaled to the window, at least 6.
int ScaledFontSize(int points);
// Layout units to surface pixels.
int ScalePx(double v);

// Redraws the main window (painted when the event loop next runs).
void DrawMainWindow();
// The same, painted before it returns: what follows (a write to a slow disk) cannot delay it.
void DrawMainWindowNow();
// Draws the whole picture on a surface of width x height pixels (the window, or an image).
void DrawMainWindow(QPainter& painter, int width, int height);
// A text of the picture and its box, in surface pixels.
struct PictureText {
    QString Text;
    QRect Box;
};
// The texts of the picture laid out for a surface of width x height pixels, in drawing order:
// where each one lies, and how it was cut to its room.
std::vector<PictureText> MainPictureTexts(const QPaintDevice* device, int width, int height);
// Draws the text centred in the box, on its own black box unless transparent.
void DrawCentredText(QPainter& painter, int x, int y, int w, int h, const QString& text,
                     const QFont& font, const QColor& colour, bool opaque = true);
void DrawChooserOverlay(QPainter& painter, int width, int height);
// 1 during the bright half of the 900 ms blink.
int BlinkOn();

} // namespace timer
