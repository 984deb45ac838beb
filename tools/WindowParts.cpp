/*
 * Creates the fixed-position controls of the tools' windows and composes the failure messages
 * shown to the user. Each Place function makes its control a child of parent, so the parent widget
 * owns and deletes it, then sets its text and geometry and returns it. The message functions add
 * the database's last error, or a reason passed in, to a message. ShowActionFailure puts the
 * result in a stop box.
 */
#include "tools/WindowParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "platform/Dialogs.h"
#include "platform/Labels.h"
#include "storage/Db.h"

namespace tools {

QLabel* PlaceLabel(QWidget* parent, const QString& text, int x, int y, int w, int h)
{
    // A value too long for the label ends with "…" rather than being cut.
    auto* label = new platform::ElidingLabel(parent);
    label->setText(text);
    label->setGeometry(x, y, w, h);
    return label;
}

QLabel* PlaceTextBlock(QWidget* parent, const QString& text, int x, int y, int w, int h)
{
    QLabel* label = PlaceLabel(parent, text, x, y, w, h);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

QLineEdit* PlaceField(QWidget* parent, const QString& text, int x, int y, int w, int h)
{
    auto* field = new QLineEdit(parent);
    field->setText(text);
    field->setGeometry(x, y, w, h);
    return field;
}

QPushButton* PlaceButton(QWidget* parent, const QString& caption, int x, int y, int w, int h)
{
    auto* button = new QPushButton(caption, parent);
    // Neither default nor auto-default, so pressing Return in a field of the dialog does not press
    // this button.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(x, y, w, h);
    return button;
}

QComboBox* PlaceList(QWidget* parent, const QStringList& entries, int selected, int x, int y, int w, int h)
{
    // A long entry (a suite's, a developer's name) ends with "…" rather than being cut.
    auto* list = new platform::ElidingComboBox(parent);
    {
        // On an empty list, addItems makes entry 0 current and emits currentIndexChanged, and so
        // does setCurrentIndex. The blocker keeps handlers from running on a half-built window.
        // Signals come back at the closing brace, before the geometry is set.
        const QSignalBlocker quiet(list);
        list->addItems(entries);
        list->setCurrentIndex(selected);
    }
    list->setGeometry(x, y, w, h);
    return list;
}

QCheckBox* PlaceCheckBox(QWidget* parent, const QString& caption, int x, int y, int w, int h)
{
    auto* box = new QCheckBox(caption, parent);
    box->setGeometry(x, y, w, h);
    return box;
}

QGroupBox* PlaceFrame(QWidget* parent, const QString& title, int x, int y, int w, int h)
{
    auto* frame = new QGroupBox(title, parent);
    frame->setGeometry(x, y, w, h);
    return frame;
}

void SetFieldQuietly(QLineEdit* field, const QString& text)
{
    // With the field's signals blocked, a handler that fills this field from another one does not
    // trigger the reverse handler in turn.
    const QSignalBlocker quiet(field);
    field->setText(text);
}

QString WithBusyCause(const QString& message)
{
    if (!storage::LastErrorIsBusy())
        return message;
    return message + QStringLiteral("\n\n") + storage::BusyDatabaseSentence() + QLatin1Char('\n')
        + storage::LastDbErrorText();
}

QString WithDatabaseCause(const QString& message)
{
    // Busy is checked first so a lock gets its explanatory sentence as well as the database text.
    if (storage::LastErrorIsBusy())
        return WithBusyCause(message);
    const QString cause = storage::LastDbErrorText();
    // An error code of 0 or an empty text leaves the message alone, with no trailing blank line.
    if (storage::LastDbErrorCode() == 0 || cause.isEmpty())
        return message;
    return message + QStringLiteral("\n\n") + cause;
}

QString WithFailureCause(const QString& message, const QString& cause)
{
    // A cause of only whitespace counts as no cause.
    const QString reason = cause.trimmed();
    return reason.isEmpty() ? message : message + QStringLiteral("\n\n") + reason;
}

QString ContinueWithoutCopyText(const QString& actionWords, const QString& cause)
{
    const QString question = QStringLiteral("Continuer ") + actionWords + QStringLiteral(" SANS sauvegarde ?");
    const QString failed = QStringLiteral("La sauvegarde automatique a échoué.");
    // The reason stands between the two lines, set apart from both.
    return cause.trimmed().isEmpty() ? failed + QLatin1Char('\n') + question
                                     : WithFailureCause(failed, cause) + QStringLiteral("\n\n") + question;
}

void ShowActionFailure(QWidget* parent, const QString& headline, const QString& message)
{
    // WithDatabaseCause reads the database's last error at the moment the box is built.
    platform::ShowMessageBox(parent, headline, WithDatabaseCause(message), platform::BoxIcon::Stop,
                             platform::BoxButtons::Ok);
}

} // namespace tools
