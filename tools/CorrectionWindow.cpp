/*
 * Builds and runs the modal dialog that corrects one stored development time.
 * BuildCorrectionWindow loads the row into CorrectionBaseRow and its siblings into
 * CorrectionSiblingRows. GatherCorrectionInputs, SaveCoefficientsForDeveloper and UseCorrectedTime
 * read those later instead of keeping their own copy. Every field edit, list change or checkbox
 * toggle reruns RecomputeCorrectionWindow: it turns the fields into a CorrectionInput, runs
 * ComputeCorrection and shows the time, factors and notes. The "Use" button recomputes, adds or
 * finds the matching row, stores the agitation preset as the default and closes the dialog with
 * that row's id.
 */
#include "tools/CorrectionWindow.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "platform/Dialogs.h"
#include "platform/ModalRunner.h"
#include "storage/Agitation.h"
#include "storage/Db.h"
#include "storage/DevTimes.h"
#include "timer/Format.h"
#include "timer/InfoLine.h"
#include "timer/MainWindow.h"
#include "timer/State.h"
#include "tools/Calculations.h"
#include "tools/DevTimeRows.h"
#include "tools/State.h"
#include "tools/ToolsWindow.h"
#include "tools/WindowParts.h"

namespace tools {

namespace {

QString Fixed(double x, int decimals)
{
    return QString::number(x, 'f', decimals);
}

// Developer and dilution are joined, then trimmed, so an empty dilution leaves no trailing space
// before the separator.
QString BaseRowText(const storage::DevTimeRow& row)
{
    // A temperature that could not be read is left out rather than shown as a number.
    const QString temperature = std::isfinite(row.TemperatureC)
        ? QStringLiteral(" - ") + timer::FormatTemperature(row.TemperatureC) + QStringLiteral(" °C")
        : QString();
    return QStringLiteral("Temps de base : ") + row.Film + QStringLiteral(" - ")
        + (row.Developer + QLatin1Char(' ') + row.Dilution).trimmed() + QStringLiteral(" - ") + row.Iso
        + temperature + QStringLiteral(" : ") + timer::FormatDuration(row.DurationSec);
}

// The coefficient set the fields hold, unreadable fields at their defaults.
void ReadCoefficientFields(const CorrectionWindow& w, storage::DeveloperCoefficients& c)
{
    // Each unreadable field falls back to a fixed value, e.g. an empty Rotary field reads as 0.85.
    // The checkboxes become 1 or 0.
    c.TempCoeffPct = ReadNumberOr(w.Percent, 7);
    c.RotaryReduction = ReadNumberOr(w.Rotary, 0.85);
    c.PushFactor = ReadNumberOr(w.Push, 1.23);
    c.PullFactor = ReadNumberOr(w.Pull, 0.8);
    c.DilutionExponent = ReadNumberOr(w.Exponent, 0.76);
    c.AutoCorr = w.Automatic->isChecked() ? 1 : 0;
    c.StockFilmPct = ReadNumberOr(w.Stock, 0);
    c.CoeffValidated = w.Validated->isChecked() ? 1 : 0;
}

// The field of a coefficient and the name its label gives it.
struct CoefficientField {
    QLineEdit* Field = nullptr;
    QString Name;
};

// The names repeat the labels BuildControls places beside each field, so a range message points at
// what the user sees.
CoefficientField FieldOf(const CorrectionWindow& w, storage::Coefficient coefficient)
{
    switch (coefficient) {
    case storage::Coefficient::TempCoeffPct: return {w.Percent, QStringLiteral("Temps (%/°C)")};
    case storage::Coefficient::RotaryReduction: return {w.Rotary, QStringLiteral("Rotatif (facteur)")};
    case storage::Coefficient::PushFactor: return {w.Push, QStringLiteral("Push (par stop)")};
    case storage::Coefficient::PullFactor: return {w.Pull, QStringLiteral("Pull (par stop)")};
    case storage::Coefficient::DilutionExponent: return {w.Exponent, QStringLiteral("Exposant dilution")};
    }
    return {};
}

// A coefficient the coefficients file would refuse is not saved: the developer's export would
// write it and its import leave the line out, a backup that does not restore. Says the first
// such field with the values it takes, and puts the cursor in it; true when every one is
// within its range.
bool CoefficientsWithinRanges(CorrectionWindow& w, const storage::DeveloperCoefficients& c)
{
    // Checks the coefficients in kCoefficients order and stops at the first one out of range. One
    // message is shown, and the field's text is selected so it can be retyped at once.
    for (const storage::Coefficient coefficient : storage::kCoefficients) {
        if (storage::IsInRange(coefficient, storage::ValueOf(c, coefficient)))
            continue;
        const CoefficientField field = FieldOf(w, coefficient);
        const storage::CoefficientRange range = storage::RangeOf(coefficient);
        platform::ShowMessageBox(w.Dialog.get(), QStringLiteral("Coefficients"),
                                 field.Name + QStringLiteral(" : « ") + field.Field->text().trimmed()
                                     + QStringLiteral(" » est hors limites (de ") + FormatTrimmedNumber(range.Low, 2)
                                     + QStringLiteral(" à ") + FormatTrimmedNumber(range.High, 2)
                                     + QStringLiteral(").\nLes coefficients n'ont pas été enregistrés."),
                                 platform::BoxIcon::Caution, platform::BoxButtons::Ok);
        field.Field->setFocus();
        field.Field->selectAll();
        return false;
    }
    return true;
}

// Fixed positions in the 780 × 700 dialog. The coefficient fields start empty, and
// BuildCorrectionWindow fills them afterwards with ShowCoefficientFields.
void BuildControls(CorrectionWindow& w, const storage::DevTimeRow& base)
{
    QDialog* d = w.Dialog.get();
    w.BaseLabel = PlaceTextBlock(d, BaseRowText(base), 10, 10, 760, 44);

    PlaceFrame(d, QStringLiteral("Conditions réelles"), 10, 60, 760, 150);
    PlaceLabel(d, QStringLiteral("Température du bain (°C) :"), 25, 92, 180, 22);
    // Editable: the stored value with up to three decimals, so that nothing is lost.
    w.Temperature = PlaceField(d, FormatTrimmedNumber(base.TemperatureC, 3), 210, 88, 70, 26);
    PlaceLabel(d, QStringLiteral("Dilution :"), 310, 92, 70, 22);
    w.Dilution = PlaceField(d, base.Dilution, 380, 88, 120, 26);
    PlaceLabel(d, QStringLiteral("ex. Stock, 1+1, 1+25"), 510, 92, 250, 22);
    PlaceLabel(d, QStringLiteral("Agitation :"), 25, 132, 80, 22);
    // The order of the entries matters: index 1 is read as rotary, and CorrectionAgitationPreset
    // turns indexes 0 to 4 into presets 1 to 5.
    w.Agitation = PlaceList(d,
                            {QStringLiteral("Manuelle / inversions (référence)"),
                             QStringLiteral("Rotative (Jobo, continue)"),
                             QStringLiteral("Manuelle espacée (30 s puis 5 s / min)"),
                             QStringLiteral("Semi-stand (60 s + 10 s à mi-parcours)"),
                             QStringLiteral("Stand (30 s au début seulement)")},
                            0, 110, 128, 290, 26);
    w.Presoak = PlaceCheckBox(d, QStringLiteral("Prémouillage >= 5 min (pas de réduction rotative)"), 410, 128, 350, 24);
    PlaceLabel(d, QStringLiteral("Poussée / retrait (stops) :"), 25, 172, 180, 22);
    // Index minus 2 gives the stops, so the initial index 2 is 0 and the list runs from -2 to +3.
    w.Stops = PlaceList(d,
                        {QStringLiteral("-2 (retrait)"), QStringLiteral("-1 (retrait)"), QStringLiteral("0 (normal)"),
                         QStringLiteral("+1 (poussée)"), QStringLiteral("+2 (poussée)"), QStringLiteral("+3 (poussée)")},
                        2, 210, 168, 130, 26);
    PlaceLabel(d, QStringLiteral("Facteur manuel :"), 360, 172, 120, 22);
    w.ManualFactor = PlaceField(d, QStringLiteral("1.00"), 480, 168, 70, 26);
    PlaceLabel(d, QStringLiteral("réutilisation du bain, etc."), 560, 172, 200, 22);

    PlaceFrame(d, QStringLiteral("Coefficients du révélateur « ") + base.Developer + QStringLiteral(" » (modifiables)"),
               10, 218, 760, 130);
    PlaceLabel(d, QStringLiteral("Temps (%/°C) :"), 25, 252, 120, 22);
    w.Percent = PlaceField(d, QString(), 150, 248, 60, 26);
    PlaceLabel(d, QStringLiteral("Rotatif (facteur) :"), 235, 252, 130, 22);
    w.Rotary = PlaceField(d, QString(), 370, 248, 60, 26);
    PlaceLabel(d, QStringLiteral("Push (par stop) :"), 455, 252, 150, 22);
    w.Push = PlaceField(d, QString(), 610, 248, 60, 26);
    PlaceLabel(d, QStringLiteral("Pull (par stop) :"), 25, 292, 120, 22);
    w.Pull = PlaceField(d, QString(), 150, 288, 60, 26);
    PlaceLabel(d, QStringLiteral("Exposant dilution :"), 235, 292, 130, 22);
    w.Exponent = PlaceField(d, QString(), 370, 288, 60, 26);
    w.SaveCoefficients = PlaceButton(d, QStringLiteral("Enregistrer pour ce révélateur"), 455, 286, 200, 28);
    w.Defaults = PlaceButton(d, QStringLiteral("Par défaut"), 662, 286, 98, 28);
    w.Automatic = PlaceCheckBox(d, QStringLiteral("Corrections automatiques"), 25, 318, 250, 24);
    w.Automatic->setToolTip(QStringLiteral("Décocher : seul le facteur manuel agit"));
    w.Validated = PlaceCheckBox(d, QStringLiteral("Coefficients validés par moi"), 285, 318, 225, 24);
    w.Validated->setToolTip(QStringLiteral(
        "À cocher quand vous avez éprouvé ces valeurs en pratique (information, sans effet sur le calcul)"));
    PlaceLabel(d, QStringLiteral("Stock : + % par film :"), 520, 322, 150, 22);
    w.Stock = PlaceField(d, QString(), 675, 318, 50, 26);
    w.Stock->setToolTip(QStringLiteral("Révélateur stock réutilisé : % de temps en plus par film déjà traité. 0 = "
                                       "non précisé (avertissement sans proposition de temps)"));

    PlaceFrame(d, QStringLiteral("Résultat"), 10, 356, 760, 270);
    w.Result = PlaceLabel(d, QString(), 25, 384, 730, 40);
    // The heading font may be absent, in which case the default font stays.
    if (timer::HeadingFont)
        w.Result->setFont(*timer::HeadingFont);
    w.Factors = PlaceLabel(d, QString(), 25, 430, 730, 22);
    w.Notes = PlaceTextBlock(d, QString(), 25, 460, 730, 156);

    w.Use = PlaceButton(d, QStringLiteral("Utiliser ce temps (l'ajouter à la table)"), 430, 646, 240, 34);
    w.Cancel = PlaceButton(d, QStringLiteral("Annuler"), 680, 646, 90, 34);
    w.Tools = PlaceButton(d, QStringLiteral("Outils"), 10, 646, 110, 34);
}

// Called after the first computation and after the fields are filled, so building the window
// triggers no recompute. The lambdas hold a raw pointer to the window; each connection uses the
// dialog as context, so it ends with the dialog the window owns.
void ConnectHandlers(CorrectionWindow& w)
{
    CorrectionWindow* win = &w;
    QDialog* dialog = w.Dialog.get();
    const auto recompute = [win] { RecomputeCorrectionWindow(*win); };
    for (QLineEdit* field : {w.Temperature, w.Dilution, w.ManualFactor, w.Percent, w.Rotary, w.Push, w.Pull, w.Exponent})
        QObject::connect(field, &QLineEdit::textChanged, dialog, recompute);
    for (QComboBox* list : {w.Agitation, w.Stops})
        QObject::connect(list, &QComboBox::currentIndexChanged, dialog, recompute);
    // Validated also recomputes, although ComputeCorrection does not read it.
    for (QCheckBox* box : {w.Presoak, w.Automatic, w.Validated})
        QObject::connect(box, &QCheckBox::toggled, dialog, recompute);

    QObject::connect(w.Tools, &QPushButton::clicked, dialog, [dialog] { OpenToolsWindow(dialog); });
    QObject::connect(w.SaveCoefficients, &QPushButton::clicked, dialog, [win] { SaveCoefficientsForDeveloper(*win); });
    // The defaults are only shown, and nothing is saved until "Enregistrer". The checkboxes are
    // set with their signals blocked, so the recompute is called here by hand.
    QObject::connect(w.Defaults, &QPushButton::clicked, dialog, [win] {
        storage::DeveloperCoefficients c;
        storage::DefaultDeveloperCoefficients(c);
        ShowCoefficientFields(*win, c);
        RecomputeCorrectionWindow(*win);
    });
    // An id below 1 leaves the window open after UseCorrectedTime's message. UsedId is set before
    // accept so OpenCorrectionWindow can return it.
    QObject::connect(w.Use, &QPushButton::clicked, dialog, [win] {
        const int64_t id = UseCorrectedTime(*win);
        if (id < 1)
            return;
        storage::AgitationPlan plan;
        storage::FillAgitationPreset(CorrectionAgitationPreset(*win), plan);
        StoreDefaultAgitation(plan);
        win->UsedId = id;
        win->Dialog->accept();
    });
    QObject::connect(w.Cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
}

} // namespace

std::unique_ptr<CorrectionWindow> BuildCorrectionWindow(int64_t devTimeId, QWidget* opener)
{
    const QString title = QStringLiteral("Corriger le temps de développement");
    QWidget* parent = opener != nullptr ? opener : timer::MainWindowWidget();
    // The window's reads wait once for another program's lock, not once each.
    storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
    storage::DevTimeRow base;
    if (!storage::LoadDevTime(devTimeId, base)) {
        // A row that could not be read is not a row that is gone.
        if (storage::LastDbErrorCode() != 0)
            ShowActionFailure(parent, title, QStringLiteral("Le temps de développement n'a pas pu être lu."));
        return nullptr;
    }
    // The shared base row is set before the siblings are loaded from it and before any recompute
    // reads it.
    CorrectionBaseRow = base;
    storage::DeveloperCoefficients c;
    const bool coefficientsRead = storage::LoadDeveloperCoefficients(base.Developer, c);
    LoadSiblingDevTimes(CorrectionBaseRow, CorrectionSiblingRows);

    auto w = std::make_unique<CorrectionWindow>();
    w->Dialog = std::make_unique<QDialog>(parent);
    w->Dialog->setWindowTitle(title);
    w->Dialog->setFixedSize(780, 700);
    BuildControls(*w, base);
    ShowCoefficientFields(*w, c);
    if (!coefficientsRead) {
        // The defaults shown are not the developer's: they are said, and not saved over the
        // stored coefficients.
        w->SaveCoefficients->setEnabled(false);
        ShowActionFailure(w->Dialog.get(), title, QStringLiteral("Les coefficients du révélateur n'ont pas pu être lus."));
    }
    // The first result is shown before any handler exists.
    RecomputeCorrectionWindow(*w);
    ConnectHandlers(*w);
    return w;
}

// 0 when the row could not be built. UsedId stays 0 when the dialog is closed by "Annuler" or
// otherwise without "Use".
int64_t OpenCorrectionWindow(int64_t devTimeId, QWidget* opener)
{
    std::unique_ptr<CorrectionWindow> w = BuildCorrectionWindow(devTimeId, opener);
    if (!w)
        return 0;
    platform::RunModalWindow(*w->Dialog, opener != nullptr ? opener : timer::MainWindowWidget());
    return w->UsedId;
}

// Two decimals for the factors, one for the stock percentage. The checkboxes' toggled signals are
// blocked while they are set, so filling them causes no recompute.
void ShowCoefficientFields(CorrectionWindow& w, const storage::DeveloperCoefficients& c)
{
    SetFieldQuietly(w.Percent, FormatTrimmedNumber(c.TempCoeffPct, 2));
    SetFieldQuietly(w.Rotary, FormatTrimmedNumber(c.RotaryReduction, 2));
    SetFieldQuietly(w.Push, FormatTrimmedNumber(c.PushFactor, 2));
    SetFieldQuietly(w.Pull, FormatTrimmedNumber(c.PullFactor, 2));
    SetFieldQuietly(w.Exponent, FormatTrimmedNumber(c.DilutionExponent, 2));
    {
        const QSignalBlocker quietAuto(w.Automatic);
        const QSignalBlocker quietValidated(w.Validated);
        w.Automatic->setChecked(c.AutoCorr != 0);
        w.Validated->setChecked(c.CoeffValidated != 0);
    }
    SetFieldQuietly(w.Stock, FormatTrimmedNumber(c.StockFilmPct, 1));
}

double ReadNumberOr(const QLineEdit* field, double defaultValue)
{
    const double x = ParseNumberField(field->text());
    // Text that is not a number, or is infinite, yields the default, e.g. "abc" in the manual
    // factor reads as 1.
    return IsValidNumber(x) && std::isfinite(x) ? x : defaultValue;
}

int CorrectionAgitationPreset(const CorrectionWindow& w)
{
    const int position = w.Agitation->currentIndex();
    // A list with no current entry reports -1, which is taken as preset 1, the manual reference.
    return position < 0 ? 1 : position + 1;
}

void GatherCorrectionInputs(const CorrectionWindow& w, CorrectionInput& input)
{
    const QString dilution = w.Dilution->text().trimmed();
    input.BaseSec = CorrectionBaseRow.DurationSec;
    input.BaseTempC = CorrectionBaseRow.TemperatureC;
    input.BaseDilution = CorrectionBaseRow.Dilution;
    // A temperature below -100 is as unreadable as letters: the base row's temperature stands.
    const double temperature = ReadNumberOr(w.Temperature, CorrectionBaseRow.TemperatureC);
    // Example: "-150" keeps the base row's temperature, while "-20" is taken as typed.
    input.TempC = temperature >= -100 ? temperature : CorrectionBaseRow.TemperatureC;
    input.Dilution = dilution;
    // Only the "Rotative" entry counts as rotary. Spaced, semi-stand and stand act through
    // AgitationPreset notes alone.
    input.Rotary = w.Agitation->currentIndex() == 1 ? 1 : 0;
    input.AgitationPreset = CorrectionAgitationPreset(w);
    input.LongPrewash = w.Presoak->isChecked() ? 1 : 0;
    input.PushPullStops = w.Stops->currentIndex() - 2;
    input.ManualFactor = ReadNumberOr(w.ManualFactor, 1);
    ReadCoefficientFields(w, input.Coeffs);
    // Must come last: it reads input.Dilution, set above, to find the published time and the ratio
    // for the sibling exponent.
    FillPublishedTimeAndSiblingExponent(input, CorrectionBaseRow, CorrectionSiblingRows);
}

// Recomputes from the fields every time; nothing of an earlier result is kept.
void RecomputeCorrectionWindow(CorrectionWindow& w)
{
    CorrectionInput input;
    GatherCorrectionInputs(w, input);
    CorrectionResult r;
    ComputeCorrection(input, r);
    // A product beyond any duration is no time at all: say so rather than show 00:00.
    w.Result->setText(r.ResultSec > 0 ? QStringLiteral("Temps corrigé : ") + timer::FormatDuration(r.ResultSec)
                                      : UncomputableTimeText());
    // No time means a factor that is no number (an infinite or undefined product): the hint
    // stands for the factors too, rather than "xinf" or "xnan".
    w.Factors->setText(r.ResultSec > 0 ? QStringLiteral("Facteurs : température x") + Fixed(r.TempFactor, 2)
                               + QStringLiteral("  |  dilution x") + Fixed(r.DilutionFactor, 2)
                               + QStringLiteral("  |  agitation x") + Fixed(r.AgitationFactor, 2)
                               + QStringLiteral("  |  push/pull x") + Fixed(r.PushPullFactor, 2)
                               + QStringLiteral("  |  manuel x") + Fixed(r.ManualFactor, 2)
                                       : UncomputableTimeText());
    w.Notes->setText(r.Notes);
    // A time no duration can hold (beyond 2,147,483,647 s) cannot be stored.
    w.Use->setEnabled(r.ResultSec > 0);
}

void SaveCoefficientsForDeveloper(CorrectionWindow& w)
{
    storage::DeveloperCoefficients c;
    ReadCoefficientFields(w, c);
    // An out-of-range coefficient stops the save after its own message, so no write is attempted.
    if (!CoefficientsWithinRanges(w, c))
        return;
    // Saved under the base row's developer, whatever the dialog's fields say of dilution or
    // conditions.
    if (WriteDeveloperCoefficients(CorrectionBaseRow.Developer, c)) {
        timer::ForgetStockNotice();
        platform::ShowMessageBox(w.Dialog.get(), QStringLiteral("Coefficients"),
                                 QStringLiteral("Coefficients enregistrés pour « ") + CorrectionBaseRow.Developer
                                     + QStringLiteral(" »."),
                                 platform::BoxIcon::Information, platform::BoxButtons::Ok);
    } else {
        platform::ShowMessageBox(w.Dialog.get(), QStringLiteral("Coefficients"),
                                 QStringLiteral("Enregistrement impossible."), platform::BoxIcon::Stop,
                                 platform::BoxButtons::Ok);
    }
}

int64_t UseCorrectedTime(CorrectionWindow& w)
{
    // Computes again from the fields rather than trusting the label, so the stored time is the one
    // the current fields give.
    CorrectionInput input;
    GatherCorrectionInputs(w, input);
    CorrectionResult r;
    ComputeCorrection(input, r);

    storage::DevTimeRow row;
    row.Developer = CorrectionBaseRow.Developer;
    row.Film = CorrectionBaseRow.Film;
    // The factor as typed: a factor of 0 is tagged although the computation used 1.
    row.Dilution = TaggedDilutionLabel(input.Dilution, input.Rotary, input.LongPrewash, input.ManualFactor);
    row.Iso = PushedIsoLabel(CorrectionBaseRow.Iso, input.PushPullStops);
    row.TemperatureC = input.TempC;
    row.DurationSec = r.ResultSec;

    const auto refuse = [&w] {
        platform::ShowMessageBox(w.Dialog.get(), QStringLiteral("Corriger le temps"),
                                 QStringLiteral("La ligne n'a pas pu être ajoutée à la table."),
                                 platform::BoxIcon::Stop, platform::BoxButtons::Ok);
        return int64_t(0);
    };
    // Refused before any lookup, so no existing row is touched with a time of 0.
    if (r.ResultSec <= 0)
        return refuse();

    // A row for the same film, developer, tagged dilution, ISO label and temperature is reused
    // rather than duplicated. A time within 1 s of it is accepted silently.
    const int64_t existing = FindDevTimeRow(row.Film, row.Developer, row.Dilution, row.Iso, row.TemperatureC);
    if (existing > 0) {
        storage::DevTimeRow found;
        if (storage::LoadDevTime(existing, found) && std::llabs(found.DurationSec - r.ResultSec) > 1) {
            const platform::BoxAnswer answer = platform::ShowMessageBox(
                w.Dialog.get(), QStringLiteral("Ligne existante"),
                QStringLiteral("Une ligne existe déjà pour ces conditions (") + timer::FormatDuration(found.DurationSec)
                    + QStringLiteral(").\nRemplacer par le temps calculé (") + timer::FormatDuration(r.ResultSec)
                    + QStringLiteral(") ?"),
                platform::BoxIcon::Caution, platform::Question::ReplaceDevTimeDuration);
            // Answering No keeps the stored time but still returns the existing id, so the window
            // closes on that row.
            if (answer == platform::BoxAnswer::Yes)
                SetDevTimeDuration(existing, r.ResultSec);
        }
        return existing;
    }
    const int64_t id = SaveDevTimeRow(0, row);
    // A failed save shows the same message as a refused time and returns 0.
    if (id <= 0)
        return refuse();
    return id;
}

} // namespace tools
