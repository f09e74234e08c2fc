// The dialog that adds or edits one parameter: name, value, and whether the
// value is hidden in the editor.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillo {

class TAddParamForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddParamForm(QWidget* parent = nullptr);

    int DialogMode = 0; // 0 add, 1 edit; set before each showing

    QLineEdit* ParamNameEdit;
    QLineEdit* ParamValueEdit;
    QCheckBox* MaskCheckBox;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    // Shows "*" for every character of the value while on.
    void setValueMasked(bool on);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OKButtonClick();
    void MaskCheckBoxClick();

    QLabel* nameLabel_;
    QLabel* valueLabel_;
};

} // namespace quillo
