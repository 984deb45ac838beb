#pragma once
// Controls placed at fixed positions, as every window of the tools builds them: plain-text
// labels, buttons that Return never presses, drop-down lists filled without firing their
// handlers.
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tools {

// A plain-text label; on one line, a text wider than the label ends with "…" (platform::ElidingLabel).
QLabel* PlaceLabel(QWidget* parent, const QString& text, int x, int y, int w, int h);
// A label of several lines, text from the top left, wrapped at its width.
QLabel* PlaceTextBlock(QWidget* parent, const QString& text, int x, int y, int w, int h);
QLineEdit* PlaceField(QWidget* parent, const QString& text, int x, int y, int w, int h);
QPushButton* PlaceButton(QWidget* parent, const QString& caption, int x, int y, int w, int h);
// A drop-down list of the entries with `selected` current.
QComboBox* PlaceList(QWidget* parent, const QStringList& entries, int selected, int x, int y, int w, int h);
QCheckBox* PlaceCheckBox(QWidget* parent, const QString& caption, int x, int y, int w, int h);
QGroupBox* PlaceFrame(QWidget* parent, const QString& title, int x, int y, int w, int h);

// Sets the text of a field without running its handlers.
void SetFieldQuietly(QLineEdit* field, const QString& text);

// The failure message of a user action, followed, when the last statement failed on another
// program's lock, by a blank line, the busy-database sentence and the database's own text.
QString WithBusyCause(const QString& message);
// WithBusyCause(message); after any other refusal of the database (a full disk, a damaged or
// read-only file), the message followed by a blank line and the database's own text.
QString WithDatabaseCause(const QString& message);
// The counterpart of WithDatabaseCause for a failure whose reason the failing function gave
// (a copy of the database, a file): the message followed by a blank line and that reason, the
// system's or the database's words; the message alone when there is none.
QString WithFailureCause(const QString& message, const QString& cause);
// The question asked when the copy an action promised could not be made: the reason, then
// "Continuer " + actionWords + " SANS sauvegarde ?".
QString ContinueWithoutCopyText(const QString& actionWords, const QString& cause);
// A stop box with one button: the headline and WithDatabaseCause(message), so that a full disk
// or a damaged file is named as another program's lock is.
void ShowActionFailure(QWidget* parent, const QString& headline, const QString& message);

} // namespace tools
