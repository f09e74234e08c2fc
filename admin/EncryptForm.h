// The dialog "Parameter Encryption Configuration": the encryption mode as a
// radio group; OK applies the choice (EncConf.h) and closes the dialog.
#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;

namespace quillo {

class TEncryptForm : public QDialog {
    Q_OBJECT
public:
    explicit TEncryptForm(QWidget* parent = nullptr);

    QGroupBox* rgEncryptType;
    QButtonGroup* rgEncryptTypeItems; // item id = mode
    QPushButton* bnOK;
    QPushButton* bnCancel;

    void bnOKClick();

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace quillo
