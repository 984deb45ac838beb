#pragma once
// Every question the program asks, and what its answers weigh. The box takes its default
// button (what Return presses) and its Escape answer from the kind of the question, so that a
// key pressed twice, or a key bounce, can never destroy work: no caller chooses them.

namespace platform {

enum class QuestionKind {
    // Yes/No; Yes does no harm: Return answers Yes, Escape No.
    Confirm,
    // Yes/No; Yes destroys data, resets a counting step, or goes on without a copy: Return and
    // Escape answer No.
    Destructive,
    // Yes/No/Cancel: Return and Escape answer Cancel.
    Guard,
    // Yes/No; Yes keeps what No throws away (a saved run): Return and Escape answer Yes, and only
    // an explicit No discards.
    Keep,
};

enum class Question {
    // Main window and start-up
    ResetCountingStep,        // "Un décompte est en cours sur cette étape, … réinitialiser ?"
    QuitWhileCounting,        // "Un décompte est en cours. Quitter quand même ?"
    ShareLockedDatabase,      // "… déjà utilisée par une autre application … Continuer quand même ?"
    ArchiveOlderDatabase,     // "Cette base date d'une version précédente … L'archiver …"
    ResumeRun,                // the saved run offered at start
    // Tools
    ReplaceDevTimeDuration,   // "Ligne existante": replace its time by the computed one
    DeleteDevTime,            // "Supprimer cette ligne ?"
    // Administration page
    DeleteRows,               // "Supprimer N ligne(s) de la table …"
    ContinueWithoutCopy,      // "Continuer … SANS sauvegarde ?", every operation's variant
    CleanOrphans,             // "Nettoyer les orphelins"
    ReimportResources,        // "Réimporter les ressources": overwrites the changes made here
    ReplaceExportedFile,      // "Le fichier existe déjà … Le remplacer ?"
    TableImportMode,          // add / replace / cancel
    ResourceImportMode,       // "Importer développements + suites": replace / keep / cancel
    // Scenario editing
    HandEditedSequence,       // "Séquence modifiée": save as a suite / lose / cancel
    UpdateOrCopySuite,        // "Enregistrer la suite": update / new name / cancel
    ChangeSuiteEverywhere,    // "Suite modifiée": everywhere / this scenario / cancel
    DeleteUsedSuite,          // a suite that scenarios use: keep copies / set aside / cancel
    DeleteUnusedSuite,        // "Supprimer la suite … ? Aucun scénario ne l'utilise."
    ReplaceScenario,          // "Un scénario nommé … existe déjà. Le remplacer ?"
    SaveDespiteOneHourTimes,  // "Temps d'1 heure : à vérifier … Enregistrer quand même ?"
    ReactivateScenario,       // "Ce scénario est mis de côté. Le réactiver et le charger ?"
    DeleteScenario,           // "Supprimer définitivement le scénario …"
    ResetMemoStatistics,      // "Remettre à zéro le nombre de films, …"
    SaveMemoOnClose,          // "Le mémo libre a été modifié. L'enregistrer ?"
    // Keep last: the number of questions.
    QuestionCount
};

constexpr QuestionKind KindOfQuestion(Question question)
{
    switch (question) {
    case Question::ResumeRun:              // No deletes the saved run
        return QuestionKind::Keep;
    case Question::ArchiveOlderDatabase:   // No ends the program; Yes keeps the old file aside
    case Question::SaveDespiteOneHourTimes:
    case Question::ReactivateScenario:
        return QuestionKind::Confirm;
    case Question::ResetCountingStep:
    case Question::QuitWhileCounting:      // the cues of the film in the tank stop
    case Question::ShareLockedDatabase:    // two programs writing at once can lose data
    case Question::ReplaceDevTimeDuration:
    case Question::DeleteDevTime:
    case Question::DeleteRows:
    case Question::ContinueWithoutCopy:
    case Question::CleanOrphans:
    case Question::ReimportResources:
    case Question::ReplaceExportedFile:
    case Question::DeleteUnusedSuite:
    case Question::ReplaceScenario:
    case Question::DeleteScenario:
    case Question::ResetMemoStatistics:
        return QuestionKind::Destructive;
    case Question::TableImportMode:
    case Question::ResourceImportMode:
    case Question::HandEditedSequence:
    case Question::UpdateOrCopySuite:
    case Question::ChangeSuiteEverywhere:
    case Question::DeleteUsedSuite:
    case Question::SaveMemoOnClose:
        return QuestionKind::Guard;
    case Question::QuestionCount:
        break;
    }
    return QuestionKind::Destructive;
}

} // namespace platform
