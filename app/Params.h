// The parameter editor "Encrypted Parameters": the list of the user's
// parameters with Add, Edit, Delete, Refresh and Close.
#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace quillo {

class TAddParamForm;

class TParamsForm : public QDialog {
    Q_OBJECT
public:
    explicit TParamsForm(QWidget* parent = nullptr);

    QTableWidget* ValueListEditor1;
    QPushButton* bnAdd;
    QPushButton* bnEdit;
    QPushButton* bnDelete;
    QPushButton* bnRefresh;
    QPushButton* bnClose;
    TAddParamForm* AddParamForm;

    // Empties the list and fills it from the store.
    void RefreshList();

    void bnAddClick();
    void bnEditClick();
    void bnDeleteClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyTexts();
    int selectedRow() const;
    void guarded(void (TParamsForm::*action)());
};

// The single editor, created hidden on first use.
TParamsForm& ParamsForm();
bool ParamsFormExists();
// Makes RefreshParameterList rebuild this editor's list.
void InstallParameterEditor();

} // namespace quillo
