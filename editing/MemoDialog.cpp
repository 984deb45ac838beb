#include "editing/MemoDialog.h"

#include <utility>

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include "editing/EditorState.h"
#include "editing/ScenarioManagerData.h"
#include "platform/CloseRequest.h"
#include "platform/Dialogs.h"
#include "platform/ModalRunner.h"
#include "storage/Db.h"
#include "timer/Format.h"
#include "timer/MainWindow.h"
#include "timer/RunSteps.h"
#include "timer/StepEnd.h"
#include "tools/WindowParts.h"

namespace editing {

namespace {

const QString kMemoHeadline = QStringLiteral("Mémo");

// Line ends as "\n" whatever wrote the text (this program or the other one sharing the file),
// so an untouched note never counts as modified.
QString WithUnixLineEnds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    return text;
}

// A change that could not be written is said so; the window goes on showing what is stored.
void SayMemoNotWritten(MemoWindow& w, const QString& message)
{
    // Whatever the database refused (a lock, a full disk), its own words follow.
    platform::ShowMessageBox(w.Dialog.get(), kMemoHeadline, tools::WithDatabaseCause(message), platform::BoxIcon::Stop,
                             platform::BoxButtons::Ok);
    RefreshMemoDialog(w);
}

void ChangeFilmCount(MemoWindow& w, int64_t delta)
{
    // Another program's lock is waited for once for the reading and the writing together.
    storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
    const QString notWritten = QStringLiteral("Le nombre de films n'a pas pu être enregistré.");
    // From the stored count: a step that ended meanwhile has already added its film. A record
    // that cannot be read leaves the one the typed text is compared with as it was.
    timer::DevelopmentRecord stored;
    if (timer::LoadDevelopment(w.DevelopmentId, stored) == 0) {
        SayMemoNotWritten(w, notWritten);
        return;
    }
    w.Record = stored;
    if (SetMemoFilms(w.DevelopmentId, w.Record.MemoFilms + delta) == 0) {
        SayMemoNotWritten(w, notWritten);
        return;
    }
    w.Wrote = 1;
    RefreshMemoDialog(w);
}

bool SameStatistics(const timer::DevelopmentRecord& a, const timer::DevelopmentRecord& b)
{
    return a.MemoFilms == b.MemoFilms && a.MemoLastSec == b.MemoLastSec && a.MemoLastTemp == b.MemoLastTemp
        && a.MemoLastDate == b.MemoLastDate;
}

void AskResetStatistics(MemoWindow& w)
{
    // The question is about the statistics shown now; a step may end behind it.
    const timer::DevelopmentRecord asked = w.Shown;
    const int64_t filmsCounted = timer::FilmsCountedSinceStart(w.DevelopmentId);
    const platform::BoxAnswer answer = platform::ShowMessageBox(
        w.Dialog.get(), kMemoHeadline,
        QStringLiteral("Remettre à zéro le nombre de films, le dernier temps, la température et la date ?\n"
                       "(Le temps d'origine et le mémo libre sont conservés.)"),
        platform::BoxIcon::Caution, platform::Question::ResetMemoStatistics);
    if (answer != platform::BoxAnswer::Yes)
        return;
    storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
    const QString notReset = QStringLiteral("Les statistiques n'ont pas pu être remises à zéro.");
    // Yes applies to the statistics it was asked about: a film counted meanwhile (written, or
    // waiting for the database) or any other change keeps them all, and the window says so.
    timer::DevelopmentRecord stored;
    if (timer::LoadDevelopment(w.DevelopmentId, stored) == 0) {
        SayMemoNotWritten(w, notReset);
        return;
    }
    const bool filmCounted = timer::FilmsCountedSinceStart(w.DevelopmentId) != filmsCounted;
    if (filmCounted || !SameStatistics(stored, asked)) {
        RefreshMemoDialog(w);
        platform::ShowMessageBox(w.Dialog.get(), kMemoHeadline,
                                 filmCounted ? QStringLiteral("Étape terminée entre-temps, film compté : rien n'a été remis à zéro.")
                                             : QStringLiteral("Statistiques modifiées entre-temps : rien n'a été remis à zéro."),
                                 platform::BoxIcon::Information, platform::BoxButtons::Ok);
        return;
    }
    if (ResetMemoStatistics(w.DevelopmentId) == 0) {
        SayMemoNotWritten(w, notReset);
        return;
    }
    w.Wrote = 1;
    RefreshMemoDialog(w);
}

// Writes the typed free text. A text that could not be written is said so, and the window
// stays open with it: false.
bool SaveTypedNote(MemoWindow& w)
{
    storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
    if (SaveMemoNote(w.DevelopmentId, TypedMemoNote(w)) == 0) {
        platform::ShowMessageBox(w.Dialog.get(), kMemoHeadline,
                                 tools::WithDatabaseCause(QStringLiteral("Le mémo libre n'a pas pu être enregistré.")),
                                 platform::BoxIcon::Stop, platform::BoxButtons::Ok);
        return false;
    }
    w.Wrote = 1;
    return true;
}

// The close button, Escape and "Fermer": an unsaved free text is offered for saving first.
bool MayCloseMemo(MemoWindow& w)
{
    const QString typed = TypedMemoNote(w);
    if (typed == WithUnixLineEnds(w.Record.MemoNote))
        return true;
    const platform::BoxAnswer answer =
        platform::ShowMessageBox(w.Dialog.get(), kMemoHeadline, QStringLiteral("Le mémo libre a été modifié. L'enregistrer ?"),
                                 platform::BoxIcon::None, platform::Question::SaveMemoOnClose);
    if (answer == platform::BoxAnswer::Cancel)
        return false;
    if (answer == platform::BoxAnswer::Yes)
        return SaveTypedNote(w);
    return true;
}

} // namespace

QString TypedMemoNote(const MemoWindow& w)
{
    // The raw text keeps non-breaking spaces, which the plain-text export would turn into spaces.
    return WithUnixLineEnds(w.Note->document()->toRawText());
}

void RefreshMemoDialog(MemoWindow& w)
{
    timer::DevelopmentRecord record;
    if (timer::LoadDevelopment(w.DevelopmentId, record) == 0)
        return;
    w.Shown = record;
    w.Description->setText(DescribeScenario(record));
    w.FilmCount->setText(QStringLiteral("Films développés : ") + QString::number(record.MemoFilms));
}

std::unique_ptr<MemoWindow> BuildMemoWindow(int64_t developmentId, QWidget* opener)
{
    auto w = std::make_unique<MemoWindow>();
    w->DevelopmentId = developmentId;
    if (timer::LoadDevelopment(developmentId, w->Record) == 0)
        return nullptr;

    QWidget* parent = opener != nullptr ? opener : timer::MainWindowWidget();
    w->Dialog = std::make_unique<QDialog>(parent);
    QDialog* d = w->Dialog.get();
    d->setWindowTitle(QStringLiteral("Mémo : ") + w->Record.Name);
    d->setFixedSize(640, 560);

    w->Description = tools::PlaceTextBlock(d, QString(), 15, 15, 610, 170);
    w->FilmCount = tools::PlaceLabel(d, QString(), 15, 195, 250, 24);
    w->Minus = tools::PlaceButton(d, QStringLiteral("-"), 270, 190, 40, 30);
    w->Plus = tools::PlaceButton(d, QStringLiteral("+"), 315, 190, 40, 30);
    w->Reset = tools::PlaceButton(d, QStringLiteral("Remettre les statistiques à zéro"), 370, 190, 255, 30);
    w->NoteCaption =
        tools::PlaceLabel(d, QStringLiteral("Mémo libre (réglages, remarques, contrôle des négatifs...) :"), 15, 240, 400, 22);
    w->Note = new QPlainTextEdit(d);
    w->Note->setGeometry(15, 266, 610, 220);
    w->Note->setPlainText(w->Record.MemoNote);
    w->Save = tools::PlaceButton(d, QStringLiteral("Enregistrer"), 385, 505, 150, 34);
    w->Close = tools::PlaceButton(d, QStringLiteral("Fermer"), 545, 505, 80, 34);

    MemoWindow* self = w.get();
    QObject::connect(w->Minus, &QPushButton::clicked, d, [self] { ChangeFilmCount(*self, -1); });
    QObject::connect(w->Plus, &QPushButton::clicked, d, [self] { ChangeFilmCount(*self, +1); });
    QObject::connect(w->Reset, &QPushButton::clicked, d, [self] { AskResetStatistics(*self); });
    QObject::connect(w->Save, &QPushButton::clicked, d, [self] {
        if (SaveTypedNote(*self))
            self->Dialog->accept();
    });
    QObject::connect(w->Close, &QPushButton::clicked, d, [self] { self->Dialog->close(); });
    platform::SetCloseRequestHandler(*d, [self] { return MayCloseMemo(*self); });

    RefreshMemoDialog(*w);
    return w;
}

int OpenMemoDialog(int64_t developmentId, QWidget* opener)
{
    std::unique_ptr<MemoWindow> w = BuildMemoWindow(developmentId, opener);
    if (!w) {
        // Opened from the main window, whose status line says why nothing opened.
        if (opener == nullptr && storage::LastErrorIsBusy())
            timer::ShowStatus(storage::BusyDatabaseSentence() + QLatin1Char(' ') + storage::LastDbErrorText());
        return 0;
    }
    // A developer step that ends behind the memo adds its film and date: shown at once, the
    // typed free text left as it is.
    MemoWindow* self = w.get();
    std::function<void(int64_t)> outer = std::exchange(timer::MemoCountersWritten, [self](int64_t id) {
        if (id == self->DevelopmentId)
            RefreshMemoDialog(*self);
    });
    // The one window behind which the countdown goes on: the main window's timer keeps ticking
    // and redrawing with the lock heartbeat; the sleep notice waits for the main loop.
    platform::RunModalWindow(*w->Dialog, opener != nullptr ? opener : timer::MainWindowWidget(),
                             platform::TickMode::MemoTicks);
    timer::MemoCountersWritten = std::move(outer);
    return w->Wrote;
}

} // namespace editing
