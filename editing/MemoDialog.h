#pragma once
// A scenario's memo: its description, the film count to correct, the reset of its statistics
// and its free text. The countdown of the main window goes on while it is open.
#include <cstdint>
#include <memory>
#include <QDialog>
#include <QString>

#include "timer/State.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace editing {

// Writers of the memo columns: 1 when the row was written; 0 when it was not (database failure,
// no such scenario), the row left as it was.
// A negative count is stored as 0.
int SetMemoFilms(int64_t developmentId, int64_t count);
// Films, last time, last temperature and last date back to 0; origin time and free text kept.
int ResetMemoStatistics(int64_t developmentId);
int SaveMemoNote(int64_t developmentId, const QString& text);

// The memo window while it is open.
struct MemoWindow {
    std::unique_ptr<QDialog> Dialog;
    QLabel* Description = nullptr;
    QLabel* FilmCount = nullptr;
    QPushButton* Minus = nullptr;
    QPushButton* Plus = nullptr;
    QPushButton* Reset = nullptr;
    QLabel* NoteCaption = nullptr;
    QPlainTextEdit* Note = nullptr;
    QPushButton* Save = nullptr;
    QPushButton* Close = nullptr;

    int64_t DevelopmentId = 0;
    // As loaded at opening and before each change of the film count: its free text is what the
    // typed text is compared with, its count the base of "+" and "-".
    timer::DevelopmentRecord Record;
    // As the window shows it now: what a question about the statistics asks about.
    timer::DevelopmentRecord Shown;
    int Wrote = 0;
};

// The window for the scenario, built but not shown; nullptr when the scenario cannot be loaded.
// opener nullptr = the main window.
std::unique_ptr<MemoWindow> BuildMemoWindow(int64_t developmentId, QWidget* opener);
// Shows the stored description and film count again; the free text is left as typed.
void RefreshMemoDialog(MemoWindow& w);
// The free text as typed, line ends as "\n".
QString TypedMemoNote(const MemoWindow& w);

// Runs the memo of the scenario modally over the opener (nullptr = the main window).
// 1 when it wrote anything (film count, reset, free text), else 0; 0 at once when the scenario
// cannot be loaded (over the main window, its status line then names another program's lock).
int OpenMemoDialog(int64_t developmentId, QWidget* opener);

} // namespace editing
