#pragma once
// The row operations of the administration page: add, duplicate, modify (button or double
// click) and delete the selected rows of the table shown, through one modal form with a field
// per column. Values to edit are read from the database by rowid, and a modification writes
// only the columns whose field the user changed, so line breaks, a text "NULL" and full real
// precision survive an edit of another column; a duplicate copies the fields left as they were
// from the stored row, value and type. Each action acts only on rows that still hold what the
// page showed (their stamps, AdminPageRowStamps): otherwise it writes nothing, reads the page
// again and says so on the status line.
#include <memory>
#include <vector>

#include <QString>

#include "admin/AdminPageState.h"

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace admin {

// The form's controls, alive while it is built.
struct RowEditorWindow {
    std::unique_ptr<QDialog> Dialog;
    QScrollArea* Scroll = nullptr;
    std::vector<QLabel*> Labels;
    std::vector<QLineEdit*> Fields;
    QLabel* Help = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    // The columns edited, and the texts the fields showed when the form opened.
    std::vector<AdminColumn>* Columns = nullptr;
    std::vector<QString> ShownTexts;
    int Confirmed = 0;
};

// The form while it is open (tests fill it from a timer); nullptr otherwise.
extern RowEditorWindow* OpenRowEditor;

// The label of a column's field: its name, then "  [type, PK, NOT NULL]" when it has a type.
QString ColumnFieldLabel(const AdminColumn& column);

// Builds the form over the opener. addFlag 1 for adding and duplicating, 0 for modifying
// (the integer key is then read-only).
std::unique_ptr<RowEditorWindow> BuildRowEditorWindow(QWidget* opener, const QString& title,
                                                      std::vector<AdminColumn>& columns, int addFlag);
// Shows the form over the page; 1 when confirmed with OK (each Value then holds its field's
// text; a field left as it was keeps its Value exactly), 0 otherwise (Values unchanged).
int EditRowDialog(const QString& title, std::vector<AdminColumn>& columns, int addFlag);

// Replaces columns with a copy of AdminColumns holding the stored values of the row at that
// index of AdminPageRows. False when the row cannot be read.
bool ReadGridRowValues(int listIndex, std::vector<AdminColumn>& columns);

// mode 0 adds, 1 duplicates the first selected row.
void AddOrDuplicateRow(int mode);
void ModifySelectedRow();
void DeleteSelectedRows();

} // namespace admin
