#pragma once
// Helpers of the administration window tests: choosing the table shown and reading the boxes.
#include <QComboBox>
#include <QStringList>

#include "admin/AdminPage.h"
#include "platform/Dialogs.h"

namespace admintest {

// Chooses the table in the page's drop-down, as the user does.
inline void ChooseTable(const QString& name)
{
    QComboBox* combo = admin::AdminWindow->TableCombo;
    combo->setCurrentIndex(combo->findText(name));
}

// Every box shown so far as "headline | text".
inline QStringList Boxes()
{
    QStringList out;
    for (const auto& shown : platform::dialogscript::Shown())
        out << shown.Headline + QStringLiteral(" | ") + shown.Text;
    return out;
}

inline QString LastBoxText()
{
    const QStringList boxes = Boxes();
    return boxes.isEmpty() ? QString() : boxes.last();
}

} // namespace admintest
