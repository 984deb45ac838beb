/*
 * Builds and runs the five-tab tools dialog: dilution, unit conversions, fixer capacity, push/pull
 * factor and development-time correction. BuildToolsWindow lays out the tabs, fills the developer
 * list and computes every tab once. When the dialog is opened over the main window, it seeds the
 * Correction tab from the selected run step. Only then does it connect the fields, so from that
 * point each edit recomputes its tab. The Correction tab leaves its result in ToolsCorrectedSec
 * and ToolsActualTempC, which the Copy and Apply buttons read. Apply writes that result into the
 * selected run step and closes the dialog with Applied set, and OpenToolsWindow reports this on
 * the status line once the window is destroyed.
 */
#include "tools/ToolsWindow.h"

#include <cmath>
#include <vector>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include "platform/Dialogs.h"
#include "platform/ModalRunner.h"
#include "storage/Db.h"
#include "storage/DevTimes.h"
#include "storage/Parsers.h"
#include "storage/Steps.h"
#include "timer/Agitation.h"
#include "timer/Countdown.h"
#include "timer/Format.h"
#include "timer/MainWindow.h"
#include "timer/RunState.h"
#include "timer/RunSteps.h"
#include "timer/State.h"
#include "tools/Calculations.h"
#include "tools/Correction.h"
#include "tools/State.h"
#include "tools/WindowParts.h"

namespace tools {

namespace {

// Shared by both stop lists, and read as list index minus 3: index 0 is -3 stops, index 3 is none
// and index 6 is +3.
const QStringList kStopsEntries = {
    QStringLiteral("-3 (retrait)"), QStringLiteral("-2 (retrait)"), QStringLiteral("-1 (retrait)"),
    QStringLiteral("0 (normal)"),   QStringLiteral("+1 (poussée)"), QStringLiteral("+2 (poussée)"),
    QStringLiteral("+3 (poussée)"),
};

// Item 0 of the push/pull developer list; ComputePushPullTab turns index 0 into an empty name,
// which loads the default coefficients.
const QString kDefaultsEntry = QStringLiteral("(valeurs par défaut)");
const QString kCoefficientsNotRead = QStringLiteral("Les coefficients du révélateur n'ont pas pu être lus.");

// Fixed notation, untrimmed: factors of result lines.
QString Fixed(double x, int decimals)
{
    // Always prints exactly that many decimals, so Fixed(1.5, 2) gives "1.50".
    return QString::number(x, 'f', decimals);
}

// A temperature a field may hold: a number not below -100.
bool IsReadableTemperature(double x)
{
    // The isfinite test also rejects +infinity, which would pass the lower bound.
    return IsValidNumber(x) && x >= -100 && std::isfinite(x);
}

bool OpenedOverMainWindow(QWidget* opener)
{
    // Decides, together with the run checks in BuildToolsWindow, whether Apply may ever act; a
    // window opened over another dialog never gets to change a run step.
    return opener == nullptr || opener == timer::MainWindowWidget();
}

// The Known index tells SplitDilution which of stock, water or final volume the Volume field
// holds.
void BuildDilutionTab(ToolsWindow& w, QWidget* tab)
{
    PlaceLabel(tab, QStringLiteral("Dilution 1 +"), 15, 22, 130, 22);
    w.Ratio = PlaceField(tab, QStringLiteral("3"), 150, 18, 70, 26);
    PlaceLabel(tab, QStringLiteral("(nombre de parts d'eau pour 1 part de stock)"), 235, 22, 360, 22);
    PlaceLabel(tab, QStringLiteral("Je connais :"), 15, 62, 130, 22);
    w.Known = PlaceList(tab,
                        {QStringLiteral("le volume de stock (ml)"), QStringLiteral("le volume d'eau (ml)"),
                         QStringLiteral("le volume final (ml)")},
                        0, 150, 58, 230, 26);
    w.Volume = PlaceField(tab, QStringLiteral("100"), 390, 58, 100, 26);
    w.DilutionResult = PlaceTextBlock(tab, QString(), 15, 110, 580, 150);
}

// Only millilitres and Celsius get defaults; BuildToolsWindow fills fl oz and Fahrenheit from them
// before any edit.
void BuildConversionsTab(ToolsWindow& w, QWidget* tab)
{
    PlaceLabel(tab, QStringLiteral("Millilitres (ml) :"), 15, 22, 130, 22);
    w.Ml = PlaceField(tab, QStringLiteral("100"), 150, 18, 110, 26);
    PlaceLabel(tab, QStringLiteral("fl oz :"), 275, 22, 60, 22);
    w.FlOz = PlaceField(tab, QString(), 335, 18, 110, 26);
    // Index 0 is the US ounce and index 1 the UK ounce; the conversion functions receive this
    // index as given.
    w.Ounce = PlaceList(tab, {QStringLiteral("once US"), QStringLiteral("once UK")}, 0, 460, 18, 135, 26);
    PlaceLabel(tab, QStringLiteral("Celsius (°C) :"), 15, 72, 130, 22);
    w.Celsius = PlaceField(tab, QStringLiteral("20"), 150, 68, 110, 26);
    PlaceLabel(tab, QStringLiteral("°F :"), 275, 72, 60, 22);
    w.Fahrenheit = PlaceField(tab, QString(), 335, 68, 110, 26);
    PlaceTextBlock(tab,
                   QStringLiteral("1 once US = 29,57 ml ; 1 once UK = 28,41 ml. Tapez dans l'un des deux "
                                  "champs, l'autre se met à jour."),
                   15, 120, 580, 40);
}

void BuildCapacityTab(ToolsWindow& w, QWidget* tab)
{
    PlaceLabel(tab, QStringLiteral("Volume de fixateur (litres) :"), 15, 22, 250, 22);
    w.Litres = PlaceField(tab, QStringLiteral("1"), 270, 18, 80, 26);
    PlaceLabel(tab, QStringLiteral("Capacité par litre (éq. 135-36) :"), 15, 58, 250, 22);
    w.PerLitre = PlaceField(tab, QStringLiteral("24"), 270, 54, 80, 26);
    PlaceLabel(tab, QStringLiteral("à lire sur la fiche de VOTRE fixateur"), 365, 58, 240, 22);
    PlaceLabel(tab, QStringLiteral("Format des films :"), 15, 94, 250, 22);
    // The index selects the film size in ComputeFixerCapacity, and its text is repeated in the
    // result lines.
    w.Format = PlaceList(tab,
                         {QStringLiteral("film 135-36"), QStringLiteral("film 135-24"), QStringLiteral("film 120"),
                          QStringLiteral("feuille 4x5 in"), QStringLiteral("feuille 8x10 in")},
                         0, 270, 90, 180, 26);
    PlaceLabel(tab, QStringLiteral("Déjà passés dans le bain :"), 15, 130, 250, 22);
    w.Already = PlaceField(tab, QStringLiteral("0"), 270, 126, 80, 26);
    PlaceLabel(tab, QStringLiteral("À développer maintenant :"), 15, 166, 250, 22);
    w.Now = PlaceField(tab, QStringLiteral("1"), 270, 162, 80, 26);
    w.CapacityResult = PlaceTextBlock(tab, QString(), 15, 205, 580, 150);
}

void BuildPushPullTab(ToolsWindow& w, QWidget* tab)
{
    PlaceLabel(tab, QStringLiteral("Révélateur :"), 15, 22, 150, 22);
    // Starts empty with nothing selected; FillPushPullDeveloperCombo fills it and selects the
    // defaults entry.
    w.PushDeveloper = PlaceList(tab, {}, -1, 170, 18, 260, 26);
    PlaceLabel(tab, QStringLiteral("Poussée / retrait :"), 15, 62, 150, 22);
    // Index 4 is +1 stop, so the tab first shows a one-stop push.
    w.PushStops = PlaceList(tab, kStopsEntries, 4, 170, 58, 160, 26);
    PlaceLabel(tab, QStringLiteral("Temps de base :"), 15, 102, 150, 22);
    w.BaseTime = PlaceField(tab, QString(), 170, 98, 90, 26);
    PlaceLabel(tab, QStringLiteral("facultatif (ex. 6:30 ; un nombre seul = minutes)"), 275, 102, 300, 22);
    w.PushPullResult = PlaceTextBlock(tab, QString(), 15, 145, 580, 210);
}

// The start time, both temperatures and the percentage start empty; StartCorrectionFromRunStep and
// the coefficient load in BuildToolsWindow fill them when they can.
void BuildCorrectionTab(ToolsWindow& w, QWidget* tab)
{
    PlaceLabel(tab, QStringLiteral("Temps de départ :"), 15, 18, 170, 22);
    w.StartTime = PlaceField(tab, QString(), 190, 14, 90, 26);
    w.StepLabel = PlaceLabel(tab, QString(), 295, 18, 305, 22);
    PlaceLabel(tab, QStringLiteral("Température de réf. (°C) :"), 15, 54, 170, 22);
    w.RefTemp = PlaceField(tab, QString(), 190, 50, 60, 26);
    PlaceLabel(tab, QStringLiteral("réelle :"), 262, 54, 70, 22);
    w.ActualTemp = PlaceField(tab, QString(), 330, 50, 60, 26);
    PlaceLabel(tab, QStringLiteral("% par °C :"), 405, 54, 70, 22);
    w.Percent = PlaceField(tab, QString(), 480, 50, 60, 26);
    PlaceLabel(tab, QStringLiteral("Poussée / retrait :"), 15, 90, 170, 22);
    // Index 3 here means no push or pull, unlike the push/pull tab.
    w.CorrStops = PlaceList(tab, kStopsEntries, 3, 190, 86, 160, 26);
    PlaceLabel(tab, QStringLiteral("Facteur (multiplier) :"), 15, 126, 170, 22);
    w.Factor = PlaceField(tab, QStringLiteral("1.00"), 190, 122, 60, 26);
    PlaceLabel(tab, QStringLiteral("Ajuster :"), 262, 126, 70, 22);
    w.Adjust = PlaceField(tab, QStringLiteral("0"), 330, 122, 60, 26);
    PlaceLabel(tab, QStringLiteral("%  (ex. -10 = 10 % de moins)"), 395, 126, 200, 22);
    PlaceLabel(tab, QStringLiteral("Ajouter / retirer :"), 15, 162, 170, 22);
    w.Added = PlaceField(tab, QStringLiteral("0"), 190, 158, 90, 26);
    PlaceLabel(tab, QStringLiteral("ex. +30 ou -0:45 (secondes, ou mm:ss)"), 295, 162, 305, 22);
    w.CorrectionResult = PlaceTextBlock(tab, QString(), 15, 205, 585, 110);
    // Without a shared text font the result keeps the default font.
    if (timer::TextFont)
        w.CorrectionResult->setFont(*timer::TextFont);
    w.Copy = PlaceButton(tab, QStringLiteral("Copier le résultat"), 15, 325, 150, 30);
    w.Apply = PlaceButton(tab, QStringLiteral("Appliquer à l'étape sélectionnée (cette session)"), 175, 325, 330, 30);
}

// Every connection uses the dialog as its context, so all of them end when the ToolsWindow that
// owns the dialog is destroyed, before the captured window pointer goes stale.
void ConnectHandlers(ToolsWindow& w)
{
    ToolsWindow* win = &w;
    QDialog* dialog = w.Dialog.get();
    // textChanged also fires on text set by code, so the tabs wired through onText recompute
    // whatever sets their fields.
    const auto onText = [dialog](QLineEdit* field, auto action) {
        QObject::connect(field, &QLineEdit::textChanged, dialog, action);
    };
    const auto onList = [dialog](QComboBox* list, auto action) {
        QObject::connect(list, &QComboBox::currentIndexChanged, dialog, action);
    };
    const auto dilution = [win] { ComputeDilutionTab(*win); };
    onText(w.Ratio, dilution);
    onText(w.Volume, dilution);
    onList(w.Known, dilution);

    // A conversion runs only from the field the user types in; writing the other field
    // does not convert back.
    QObject::connect(w.Ml, &QLineEdit::textEdited, dialog, [win] { ConvertMlToFlOz(*win); });
    QObject::connect(w.FlOz, &QLineEdit::textEdited, dialog, [win] { ConvertFlOzToMl(*win); });
    QObject::connect(w.Celsius, &QLineEdit::textEdited, dialog, [win] { ConvertCToF(*win); });
    QObject::connect(w.Fahrenheit, &QLineEdit::textEdited, dialog, [win] { ConvertFToC(*win); });
    onList(w.Ounce, [win] { ConvertMlToFlOz(*win); });

    const auto capacity = [win] { ComputeCapacityTab(*win); };
    // Any of the four numbers, or the film format, recomputes the whole capacity result.
    for (QLineEdit* field : {w.Litres, w.PerLitre, w.Already, w.Now})
        onText(field, capacity);
    onList(w.Format, capacity);

    const auto pushPull = [win] { ComputePushPullTab(*win); };
    onText(w.BaseTime, pushPull);
    onList(w.PushDeveloper, pushPull);
    onList(w.PushStops, pushPull);

    const auto correction = [win] { ComputeToolsCorrection(*win); };
    for (QLineEdit* field : {w.StartTime, w.RefTemp, w.ActualTemp, w.Percent, w.Factor, w.Adjust, w.Added})
        onText(field, correction);
    onList(w.CorrStops, correction);

    // Nothing is copied while no corrected time exists; the button is disabled then as well.
    QObject::connect(w.Copy, &QPushButton::clicked, dialog, [] {
        if (ToolsCorrectedSec > 0)
            platform::SetClipboardText(timer::FormatDuration(ToolsCorrectedSec));
    });
    // Rechecks what the button's enabled state already reflects. When the step cannot be changed
    // (a countdown running, a time beyond 32 bits, no step at that index), the dialog stays open
    // with no message.
    QObject::connect(w.Apply, &QPushButton::clicked, dialog, [win] {
        if (ToolsCorrectedSec <= 0 || !win->ApplyPermission)
            return;
        if (ApplyCorrectedTimeToStep(timer::SelectedStepIndex, ToolsCorrectedSec, ToolsActualTempC) == 1) {
            win->Applied = true;
            win->Dialog->accept();
        }
    });
    // Closing does not accept, so Applied stays false and no status is shown.
    QObject::connect(w.Close, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
}

// Over the main window, the Correction tab starts from the selected run step.
void StartCorrectionFromRunStep(ToolsWindow& w)
{
    // Without permission no step is looked up; a selected index that matches no step behaves the
    // same way.
    const timer::RunStep* step = w.ApplyPermission ? timer::SelectRunStep(timer::SelectedStepIndex) : nullptr;
    if (step == nullptr) {
        w.StepLabel->setText(QStringLiteral("(saisissez le temps à corriger)"));
        // ComputeToolsCorrection only re-enables Apply when ApplyPermission is set, so this stays
        // disabled for the life of the window.
        w.Apply->setEnabled(false);
        return;
    }
    SetFieldQuietly(w.StartTime, timer::FormatDuration(step->DurationSec));
    w.StepLabel->setText(QStringLiteral("Étape : ") + step->Label);
    // Only steps of kind 2 take the current development's developer and temperature. Other steps
    // keep the developer name cleared, so the defaults apply, and leave both temperatures empty.
    if (step->Kind == 2) {
        ToolsDeveloperName = timer::CurrentDevelopment.Developer;
        // A temperature that is zero or less leaves both fields empty, and the correction then
        // applies no temperature factor.
        if (timer::CurrentDevelopment.TemperatureC > 0) {
            // Editable: the stored value with up to three decimals, so nothing is lost.
            const QString temperature = FormatTrimmedNumber(timer::CurrentDevelopment.TemperatureC, 3);
            SetFieldQuietly(w.RefTemp, temperature);
            SetFieldQuietly(w.ActualTemp, temperature);
        }
    }
}

} // namespace

// Order matters here. The developer name is cleared and then set from the run step before the
// coefficients are loaded into Percent, and the handlers are connected last.
std::unique_ptr<ToolsWindow> BuildToolsWindow(QWidget* opener)
{
    auto w = std::make_unique<ToolsWindow>();
    // All three must hold: opened over the main window, a current development, and at least one
    // run step.
    w->ApplyPermission = OpenedOverMainWindow(opener) && timer::CurrentDevelopmentId > 0 && timer::RunStepCount() > 0;
    // Parented to the opener, or to the main window when there is none, like the modal run in
    // OpenToolsWindow.
    w->Dialog = std::make_unique<QDialog>(opener != nullptr ? opener : timer::MainWindowWidget());
    QDialog* dialog = w->Dialog.get();
    dialog->setWindowTitle(QStringLiteral("Outils"));
    // The size is fixed because every widget is placed at absolute coordinates inside 640 x 470.
    dialog->setFixedSize(640, 470);

    w->Tabs = new QTabWidget(dialog);
    w->Tabs->setGeometry(10, 10, 620, 400);
    const auto addTab = [&](const QString& title) {
        // Created without a parent; QTabWidget::addTab takes ownership of the page.
        auto* page = new QWidget;
        w->Tabs->addTab(page, title);
        return page;
    };
    BuildDilutionTab(*w, addTab(QStringLiteral("Dilution")));
    BuildConversionsTab(*w, addTab(QStringLiteral("Conversions")));
    BuildCapacityTab(*w, addTab(QStringLiteral("Capacité")));
    BuildPushPullTab(*w, addTab(QStringLiteral("Push / Pull")));
    BuildCorrectionTab(*w, addTab(QStringLiteral("Correction")));
    w->Tabs->setCurrentIndex(0);
    w->Close = PlaceButton(dialog, QStringLiteral("Fermer"), 530, 420, 100, 34);

    // The window's reads wait once for another program's lock, not once each.
    storage::BusyWaitScope busyWait(storage::kActionBusyWaitMs);
    // A list of developers that could not be read is not an empty one.
    if (!FillPushPullDeveloperCombo(*w))
        ShowActionFailure(dialog, QStringLiteral("Outils"), QStringLiteral("La liste des révélateurs n'a pas pu être lue."));
    // Each tab shows a result before any edit, because the handlers are not connected yet.
    ComputeDilutionTab(*w);
    ConvertMlToFlOz(*w);
    ConvertCToF(*w);
    ComputeCapacityTab(*w);
    ComputePushPullTab(*w);
    // Cleared at every opening so a developer from a previous window does not carry over;
    // StartCorrectionFromRunStep may set it again.
    ToolsDeveloperName.clear();
    StartCorrectionFromRunStep(*w);
    storage::DeveloperCoefficients coefficients;
    // Defaults are not the developer's stored coefficients: an unread one leaves the field empty.
    if (storage::LoadDeveloperCoefficients(ToolsDeveloperName, coefficients))
        SetFieldQuietly(w->Percent, FormatTrimmedNumber(coefficients.TempCoeffPct, 2));
    // If the coefficients could not be read, Percent stays empty and this shows the "not read"
    // message instead of a time.
    ComputeToolsCorrection(*w);
    ConnectHandlers(*w);
    return w;
}

int OpenToolsWindow(QWidget* opener)
{
    // The window lives only for this call; its dialog is the one run modally below.
    std::unique_ptr<ToolsWindow> w = BuildToolsWindow(opener);
    platform::RunModalWindow(*w->Dialog, opener != nullptr ? opener : timer::MainWindowWidget());
    // Read before reset, which destroys the dialog together with the flag.
    const bool applied = w->Applied;
    w.reset();
    if (applied) {
        // The step is looked up again after the window is gone, and nothing is shown if the index
        // no longer selects one.
        if (const timer::RunStep* step = timer::SelectRunStep(timer::SelectedStepIndex))
            timer::ShowStatus(QStringLiteral("Étape corrigée pour cette session : ") + timer::FormatDuration(step->DurationSec)
                              + QStringLiteral(" (origine ") + timer::FormatDuration(step->OriginalSec)
                              + QLatin1Char(')'));
    }
    // Returns 0 whether or not a time was applied; success is seen only on the status line.
    return 0;
}

void ComputeDilutionTab(ToolsWindow& w)
{
    const double ratio = ParseNumberField(w.Ratio->text());
    const double volume = ParseNumberField(w.Volume->text());
    // Written as !(x > 0) so that a NaN also fails even if it passed IsValidNumber. Zero or
    // negative ratios and volumes give the hint text instead of volumes.
    if (!IsValidNumber(ratio) || !(ratio > 0) || !IsValidNumber(volume) || !(volume > 0)) {
        w.DilutionResult->setText(QStringLiteral("Saisissez le rapport (ex. 3 pour 1+3) et un volume."));
        return;
    }
    const DilutionVolumes d = SplitDilution(w.Known->currentIndex(), volume, ratio);
    // Numbers that read but whose volumes overflow are no dilution either.
    if (!std::isfinite(d.Stock) || !std::isfinite(d.Water) || !std::isfinite(d.Final)) {
        w.DilutionResult->setText(QStringLiteral("Saisissez le rapport (ex. 3 pour 1+3) et un volume."));
        return;
    }
    // The ratio is shown with up to two decimals and the volumes with up to one.
    w.DilutionResult->setText(QStringLiteral("Dilution 1+") + FormatTrimmedNumber(ratio, 2)
                              + QStringLiteral("\n\nStock : ") + FormatTrimmedNumber(d.Stock, 1)
                              + QStringLiteral(" ml\nEau : ") + FormatTrimmedNumber(d.Water, 1)
                              + QStringLiteral(" ml\nVolume final : ") + FormatTrimmedNumber(d.Final, 1)
                              + QStringLiteral(" ml"));
}

namespace {

// Writes the converted value, or empties the field when the source holds no number.
void WriteConversion(QLineEdit* target, double source, double converted, int decimals)
{
    // For example "abc" in the millilitre field empties the fl oz field instead of leaving a stale
    // value there.
    SetFieldQuietly(target, IsValidNumber(source) && std::isfinite(converted) ? FormatTrimmedNumber(converted, decimals)
                                                                              : QString());
}

} // namespace

void ConvertMlToFlOz(ToolsWindow& w)
{
    const double ml = ParseNumberField(w.Ml->text());
    // Fluid ounces get two decimals and millilitres one, in the reverse direction as well.
    WriteConversion(w.FlOz, ml, MlToFlOz(ml, w.Ounce->currentIndex()), 2);
}

void ConvertFlOzToMl(ToolsWindow& w)
{
    const double oz = ParseNumberField(w.FlOz->text());
    WriteConversion(w.Ml, oz, FlOzToMl(oz, w.Ounce->currentIndex()), 1);
}

void ConvertCToF(ToolsWindow& w)
{
    const double c = ParseNumberField(w.Celsius->text());
    WriteConversion(w.Fahrenheit, c, CelsiusToFahrenheit(c), 1);
}

void ConvertFToC(ToolsWindow& w)
{
    const double f = ParseNumberField(w.Fahrenheit->text());
    WriteConversion(w.Celsius, f, FahrenheitToCelsius(f), 1);
}

void ComputeCapacityTab(ToolsWindow& w)
{
    const double litres = ParseNumberField(w.Litres->text());
    const double perLitre = ParseNumberField(w.PerLitre->text());
    double already = ParseNumberField(w.Already->text());
    double now = ParseNumberField(w.Now->text());
    // A blank or negative count is read as zero films, so only the litres and the per-litre
    // capacity can block the result.
    if (!IsValidNumber(already) || already < 0)
        already = 0;
    if (!IsValidNumber(now) || now < 0)
        now = 0;
    if (!IsValidNumber(litres) || !(litres > 0) || !IsValidNumber(perLitre) || !(perLitre > 0)) {
        w.CapacityResult->setText(
            QStringLiteral("Saisissez le volume de fixateur (en litres) et sa capacité par litre."));
        return;
    }
    const int format = w.Format->currentIndex();
    const QString formatText = w.Format->currentText();
    const CapacityResult r = ComputeFixerCapacity(format, litres, perLitre, already, now);
    // LitresNeeded is also checked once multiplied by 1000, because it is shown in millilitres too
    // and that product may overflow where the litres did not.
    if (!std::isfinite(r.TotalEq) || !std::isfinite(r.UsedEq) || !std::isfinite(r.RemainingEq)
        || !std::isfinite(r.RemainingInFormat) || !std::isfinite(r.LitresNeeded * 1000)) {
        w.CapacityResult->setText(
            QStringLiteral("Saisissez le volume de fixateur (en litres) et sa capacité par litre."));
        return;
    }
    w.CapacityResult->setText(
        QStringLiteral("Capacité totale : ") + FormatTrimmedNumber(r.TotalEq, 1)
        + QStringLiteral(" films 135-36 équivalents\nDéjà utilisé : ") + FormatTrimmedNumber(r.UsedEq, 1)
        + QStringLiteral(" éq.\nRestant : ") + FormatTrimmedNumber(r.RemainingEq, 1)
        + QStringLiteral(" éq., soit environ ") + FormatTrimmedNumber(r.RemainingInFormat, 1) + QStringLiteral(" x ")
        + formatText + QStringLiteral("\n\nPour ") + FormatTrimmedNumber(now, 1) + QStringLiteral(" x ") + formatText
        + QStringLiteral(" : au moins ") + FormatTrimmedNumber(r.LitresNeeded, 2) + QStringLiteral(" L (")
        + FormatTrimmedNumber(r.LitresNeeded * 1000, 0) + QStringLiteral(" ml) de fixateur."));
}

void ComputePushPullTab(ToolsWindow& w)
{
    // Index 4 gives +1 and index 0 gives -3.
    const int stops = w.PushStops->currentIndex() - 3;
    const int64_t base = storage::ParseDuration(w.BaseTime->text(), 60);
    // Index 0 (the defaults entry) and -1 (an empty list) both give an empty name, which means the
    // default coefficients.
    const QString name = w.PushDeveloper->currentIndex() <= 0 ? QString() : w.PushDeveloper->currentText();
    storage::DeveloperCoefficients c;
    if (!storage::LoadDeveloperCoefficients(name, c)) {
        // Coefficients that could not be read are not the defaults: no factor is computed from them.
        w.PushPullResult->setText(WithBusyCause(kCoefficientsNotRead));
        return;
    }
    const double f = PushPullFactor(stops, c.PushFactor, c.PullFactor);
    QString text = QStringLiteral("Facteur : x") + Fixed(f, 2);
    // Coefficients stored by another program may make a factor that is no number: the hint,
    // never "xinf" or "xnan".
    if (!std::isfinite(f))
        text = UncomputableTimeText();
    else if (stops > 0)
        text += QStringLiteral("  (") + QString::number(stops) + QStringLiteral(" stop(s) de poussée, x")
            + Fixed(c.PushFactor, 2) + QStringLiteral(" par stop)");
    else if (stops < 0)
        text += QStringLiteral("  (") + QString::number(-stops) + QStringLiteral(" stop(s) de retrait, x")
            + Fixed(c.PullFactor, 2) + QStringLiteral(" par stop)");
    else
        text += QStringLiteral("  (pas de poussée ni de retrait)");
    // An empty or zero base time shows only the factor, with no time line.
    if (base > 0 && std::isfinite(f)) {
        // A product the duration cannot hold shows no time.
        const int64_t pushed = RoundedDurationSeconds(static_cast<double>(base) * f);
        if (pushed > 0)
            text += QStringLiteral("\n\nTemps : ") + timer::FormatDuration(base) + QStringLiteral(" -> ")
                + timer::FormatDuration(pushed);
    }
    // The caution text is appended in every case that reaches here, including the uncomputable
    // one.
    text += QStringLiteral(
        "\n\nFacteur générique : selon la pellicule, l'écart réel varie beaucoup.\nLes temps publiés pour votre "
        "pellicule font foi. Les coefficients se règlent\npar révélateur dans « Corriger le temps... » (nouveau "
        "scénario, gestion des temps).");
    w.PushPullResult->setText(text);
}

void ComputeToolsCorrection(ToolsWindow& w)
{
    const int64_t start = storage::ParseDuration(w.StartTime->text(), 60);
    const double ref = ParseNumberField(w.RefTemp->text());
    const double actual = ParseNumberField(w.ActualTemp->text());
    double pct = ParseNumberField(w.Percent->text());
    double factor = ParseNumberField(w.Factor->text());
    double adjust = ParseNumberField(w.Adjust->text());
    const double added = ParseSignedSeconds(w.Added->text());
    const int stops = w.CorrStops->currentIndex() - 3;
    // Cleared first, so every early return below leaves Copy and Apply nothing to use.
    ToolsCorrectedSec = 0;
    ToolsActualTempC = 0;

    storage::DeveloperCoefficients c;
    if (!storage::LoadDeveloperCoefficients(ToolsDeveloperName, c)) {
        w.CorrectionResult->setText(WithBusyCause(kCoefficientsNotRead));
        w.Copy->setEnabled(false);
        w.Apply->setEnabled(false);
        return;
    }
    // A blank or negative percentage falls back to the developer's stored coefficient, so clearing
    // the field restores it.
    if (!IsValidNumber(pct) || pct < 0)
        pct = c.TempCoeffPct;
    // A factor that is blank, zero or negative counts as 1; an unreadable adjustment counts as 0
    // percent.
    if (!IsValidNumber(factor) || !(factor > 0))
        factor = 1;
    if (!IsValidNumber(adjust))
        adjust = 0;
    double t = 1;
    double actualUsed = 0;
    // Both temperatures must be readable for a temperature factor. Otherwise t stays 1 and the
    // recorded actual temperature stays 0, which ApplyCorrectedTimeToStep stores with the step.
    if (IsReadableTemperature(ref) && IsReadableTemperature(actual)) {
        t = TemperatureFactor(ref, actual, pct);
        actualUsed = actual;
    }
    // Uses the same stop mapping as the push/pull tab, but with this tab's list, where index 3
    // means no change.
    const double p = PushPullFactor(stops, c.PushFactor, c.PullFactor);
    // 0 when the product is no duration at all (beyond 2,147,483,647 s, or no number: a push or
    // pull factor of -inf from stored coefficients): treated as no time, no "x-inf" shown.
    const double product = static_cast<double>(start) * t * p;
    const int64_t corrected = start > 0 && std::isfinite(product) ? CorrectedSeconds(product, factor, adjust, added) : 0;
    // Zero covers a blank start time as well as a correction that yields no positive duration;
    // both show the start-time hint.
    if (corrected <= 0) {
        w.CorrectionResult->setText(
            QStringLiteral("Saisissez le temps de départ (ex. 6:30 ; un nombre seul est compté en minutes)."));
        w.Copy->setEnabled(false);
        w.Apply->setEnabled(false);
        return;
    }
    ToolsCorrectedSec = corrected;
    ToolsActualTempC = actualUsed;
    QString text = QStringLiteral("Temps corrigé : ") + timer::FormatDuration(ToolsCorrectedSec)
        + QStringLiteral("    (départ : ") + timer::FormatDuration(start) + QStringLiteral(")\n\nTempérature x")
        + Fixed(t, 2) + QStringLiteral("   |   push/pull x") + Fixed(p, 2) + QStringLiteral("   |   facteur x")
        + Fixed(factor, 2) + QStringLiteral("   |   ") + Fixed(adjust, 1) + QStringLiteral(" %   |   ajout ")
        + Fixed(added, 0) + QStringLiteral(" s");
    // Warns only when the correction shortens the time to under 300 s. A 6:00 start corrected to
    // 4:30 warns, but a 4:00 start corrected to 4:10 does not.
    if (ToolsCorrectedSec < 300 && ToolsCorrectedSec < start)
        text += QStringLiteral("\n\nTemps inférieur à 5 min : risque de développement irrégulier (Ilford).");
    w.CorrectionResult->setText(text);
    w.Copy->setEnabled(true);
    // Copy works in every window, but Apply only in one allowed to change run steps.
    w.Apply->setEnabled(w.ApplyPermission);
}

bool FillPushPullDeveloperCombo(ToolsWindow& w)
{
    std::vector<storage::NamedId> developers;
    // Failure is detected through LastDbErrorCode rather than a return value; on an error the list
    // is left exactly as it was.
    storage::LoadDeveloperList(developers);
    if (storage::LastDbErrorCode() != 0)
        return false;
    // Blocking signals keeps the clear and the refill from running ComputePushPullTab on
    // intermediate states; callers compute afterwards themselves.
    const QSignalBlocker quiet(w.PushDeveloper);
    w.PushDeveloper->clear();
    w.PushDeveloper->addItem(kDefaultsEntry);
    for (const storage::NamedId& d : developers)
        w.PushDeveloper->addItem(d.Name);
    // Always selects the defaults entry, so a developer picked earlier is not kept.
    w.PushDeveloper->setCurrentIndex(0);
    return true;
}

int ApplyCorrectedTimeToStep(int64_t index, int64_t seconds, double temperatureC)
{
    // Refuses while a countdown runs and refuses durations that are not positive or do not fit in
    // 32 bits; 0 then, with the step untouched.
    if (timer::IsCountdownRunning() || seconds <= 0 || !storage::FitsInt32(seconds))
        return 0;
    timer::RunStep* step = timer::SelectRunStep(index);
    if (step == nullptr)
        return 0;
    step->DurationSec = seconds;
    // The remaining time, end time and finished mark are reset, so the step counts in full from
    // its new duration.
    step->RemainingSec = seconds;
    step->EndMs = 0;
    step->Finished = 0;
    // Applying the step's original time clears the corrected mark and its temperature instead of
    // setting them.
    step->Corrected = seconds != step->OriginalSec ? 1 : 0;
    step->CorrectedTempC = step->Corrected ? temperatureC : 0;
    // Agitation is refreshed and the run state saved only after the step is changed, so both
    // reflect the new duration.
    timer::RefreshAgitation();
    timer::SaveRunState();
    return 1;
}

} // namespace tools
