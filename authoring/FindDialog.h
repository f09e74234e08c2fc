// The editor's find dialog: the text, match case, and the direction (down by
// default; there is no whole-word option). Find Next asks the editor to search.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quillo::authoring {

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString findText() const;
    bool matchCase() const;
    bool searchDown() const;

    QLineEdit* edFind;
    QCheckBox* chkMatchCase;
    QRadioButton* rbUp;
    QRadioButton* rbDown;
    QPushButton* bnFindNext;
    QPushButton* bnCancel;

signals:
    void find();
};

} // namespace quillo::authoring
