// The dialog "Language Configuration": picks the active language and edits its
// translations key by key; the rules are LangConfig's. Shown modally by the main
// window's Tools menu; created once and reused.
#pragma once

#include "locale/LangConfig.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace quillo {

class TLangForm : public QDialog {
    Q_OBJECT
public:
    explicit TLangForm(QWidget* parent = nullptr);

    QListWidget* lstLanguage;
    QListWidget* lstTranString;
    QLineEdit* edTransValue;
    QPlainTextEdit* moDesc;
    QLabel* htmlPreview;
    QLabel* lblShare;
    QPushButton* bnOK;
    QPushButton* bnCancel;

    void lstLanguageClick();
    void lstTranStringClick();
    void bnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillLanguages();
    void fillKeys();
    void showTranslation();
    void savePendingEdit();
    QString selectedLanguage() const;

    LangConfig m_config;
};

TLangForm& LangForm();
void FreeLangForm();

} // namespace quillo
