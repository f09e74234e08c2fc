/*
 * A dialog for browsing and editing the translated texts of each language and for choosing the
 * active language. The left list holds language names from m_config and the right list the keys of
 * the selected language. Picking a key shows its value and description, and every change to the
 * value is also rendered in a rich-text preview. Before any selection change and before OK,
 * savePendingEdit hands the edited value and description to m_config. One window is kept in a
 * file-level pointer, created on the first LangForm call and destroyed by FreeLangForm.
 */
#include "admin/LangForm.h"

#include "platform/DesktopOpen.h"
#include "locale/Lang.h"
#include "platform/Prompts.h"
#include "core/Settings.h"
#include "platform/ShowErrors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>

namespace quillo {

namespace {

// References returned by LangForm are no longer valid after FreeLangForm resets this pointer.
std::unique_ptr<TLangForm> instance;

// A label whose text is the text table's key (set when the window is shown).
QLabel* caption(const char* key, QWidget* buddy, QWidget* parent)
{
    const QString name = QString::fromLatin1(key);
    auto* label = new QLabel(TranslateText(name), parent);
    // The object name is the text key, so showEvent can find the label by its LANG_LABEL_ prefix
    // and retranslate it.
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TLangForm::TLangForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LangForm"));
    setWindowTitle(QStringLiteral("Language Configuration"));
    setModal(true);

    lstLanguage = new QListWidget(this);
    lstLanguage->setObjectName(QStringLiteral("lstLanguage"));
    // Sorted by LangConfig, the built-in language first.
    lstLanguage->setSortingEnabled(false);
    lstTranString = new QListWidget(this);
    lstTranString->setObjectName(QStringLiteral("lstTranString"));
    lstTranString->setSortingEnabled(true);
    edTransValue = new QLineEdit(this);
    edTransValue->setObjectName(QStringLiteral("edTransValue"));
    moDesc = new QPlainTextEdit(this);
    moDesc->setObjectName(QStringLiteral("moDesc"));
    moDesc->setReadOnly(true);
    moDesc->setMaximumHeight(60);
    htmlPreview = new QLabel(this);
    htmlPreview->setObjectName(QStringLiteral("htmlPreview"));
    htmlPreview->setTextFormat(Qt::RichText);
    htmlPreview->setFrameShape(QFrame::StyledPanel);
    htmlPreview->setMinimumHeight(40);
    htmlPreview->setWordWrap(true);
    lblShare = new QLabel(this);
    lblShare->setObjectName(QStringLiteral("lblShare"));
    bnOK = new QPushButton(QStringLiteral("&OK"), this);
    bnOK->setObjectName(QStringLiteral("bnOK"));
    bnOK->setDefault(true);
    bnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    bnCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(caption("LANG_LABEL_SELECT", lstLanguage, this), 0, 0);
    grid->addWidget(caption("LANG_LABEL_STRINGS", lstTranString, this), 0, 1);
    grid->addWidget(lstLanguage, 1, 0);
    grid->addWidget(lstTranString, 1, 1);
    grid->setColumnStretch(1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblShare);
    buttons->addStretch();
    buttons->addWidget(bnOK);
    buttons->addWidget(bnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addWidget(caption("LANG_LABEL_VALUE", edTransValue, this));
    layout->addWidget(edTransValue);
    layout->addWidget(caption("LANG_LABEL_DESC", moDesc, this));
    layout->addWidget(moDesc);
    layout->addWidget(caption("LANG_LABEL_PREVIEW", htmlPreview, this));
    layout->addWidget(htmlPreview);
    layout->addLayout(buttons);
    resize(620, 520);

    connect(lstLanguage, &QListWidget::itemSelectionChanged, this, ShowingErrors([this] { lstLanguageClick(); }));
    connect(lstTranString, &QListWidget::itemSelectionChanged, this, ShowingErrors([this] { lstTranStringClick(); }));
    // The preview shows the typed value as rich text, so markup in a translation is rendered as
    // typed.
    connect(edTransValue, &QLineEdit::textChanged, htmlPreview, &QLabel::setText);
    connect(lblShare, &QLabel::linkActivated, this, [](const QString& link) { openWithDesktop(link); });
    connect(bnOK, &QPushButton::clicked, this, ShowingErrors([this] { bnOKClick(); }));
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TLangForm::showEvent(QShowEvent* event)
{
    setWindowTitle(TranslateText(QStringLiteral("FORM_CAPTION_LANG_CONFIG")));
    bnOK->setText(TranslateText(QStringLiteral("CAPTION_BTN_OK")));
    bnCancel->setText(TranslateText(QStringLiteral("CAPTION_BTN_CANCEL")));
    // Retranslates every caption label on each show, looking up the key kept in its object name.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->objectName().startsWith(QLatin1String("LANG_LABEL_")))
            label->setText(TranslateText(label->objectName()));
    // The caption is HTML-escaped because it sits inside a link; activating the link opens it
    // through openWithDesktop.
    lblShare->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                          .arg(QString::fromLatin1(kTranslationPage),
                               TranslateText(QStringLiteral("LANG_LABEL_SHARE")).toHtmlEscaped()));
    m_config.forget();
    QDialog::showEvent(event);
    // The lists are filled after the base class has shown the window, inside ShowingErrors.
    ShowingErrors([this] { fillLanguages(); })();
}

namespace {

QString selectedText(const QListWidget* list)
{
    const QList<QListWidgetItem*> items = list->selectedItems();
    // Returns the first selected item's text, or an empty string when nothing is selected.
    return items.isEmpty() ? QString() : items.first()->text();
}

} // namespace

QString TLangForm::selectedLanguage() const
{
    return selectedText(lstLanguage);
}

void TLangForm::fillLanguages()
{
    QString missing;
    // languageNames may put a message into missing; it is shown only after the list has been
    // filled.
    const QStringList names = m_config.languageNames(&missing);
    {
        // Signals stay blocked while the list is rebuilt, so clearing it and selecting a row do
        // not run lstLanguageClick mid-fill; it is called once explicitly at the end.
        const QSignalBlocker blocker(lstLanguage);
        lstLanguage->clear();
        lstLanguage->addItems(names);
        lstLanguage->clearSelection();
        // An empty LanguageFile means the built-in language; names match regardless of case, so
        // "english" selects a row "English".
        const QString active = LanguageFile.isEmpty() ? kBuiltInLanguage : LanguageFile;
        for (int row = 0; row < lstLanguage->count(); ++row)
            if (lstLanguage->item(row)->text().compare(active, Qt::CaseInsensitive) == 0) {
                lstLanguage->setCurrentRow(row);
                break;
            }
    }
    if (!missing.isEmpty())
        prompts().showMessage(missing);
    lstLanguageClick();
}

void TLangForm::fillKeys()
{
    // Blocked so that clearing and refilling the key list does not run lstTranStringClick.
    const QSignalBlocker blocker(lstTranString);
    lstTranString->clear();
    moDesc->clear();
    edTransValue->clear();
    m_config.forgetKey();
    lstTranString->addItems(m_config.keys());
    lstTranString->clearSelection();
}

void TLangForm::showTranslation()
{
    moDesc->clear();
    edTransValue->clear();
    const QString language = selectedLanguage();
    const QString key = selectedText(lstTranString);
    // remember then records in m_config the language, the key and the value as loaded;
    // savePendingEdit itself receives only the field texts.
    const LanguageEntry shown = m_config.translation(language, key);
    moDesc->setPlainText(shown.description);
    edTransValue->setText(shown.value);
    // The built-in texts are the program's own: shown, not edited.
    edTransValue->setReadOnly(language == kBuiltInLanguage);
    moDesc->setReadOnly(language == kBuiltInLanguage);
    m_config.remember(language, key, shown.value);
}

void TLangForm::savePendingEdit()
{
    m_config.savePendingEdit(edTransValue->text(), moDesc->toPlainText());
}

void TLangForm::lstLanguageClick()
{
    // Saving has to come first: fillKeys empties the value and description fields, which would
    // lose an unsaved edit.
    savePendingEdit();
    if (!selectedLanguage().isEmpty())
        fillKeys();
}

void TLangForm::lstTranStringClick()
{
    // Saved before showTranslation clears the fields for the newly picked key.
    savePendingEdit();
    if (!selectedText(lstTranString).isEmpty() && !selectedLanguage().isEmpty())
        showTranslation();
}

void TLangForm::bnOKClick()
{
    savePendingEdit();
    const QString language = selectedLanguage();
    // With no language selected the dialog stays open and the focus returns to the language list.
    if (language.isEmpty()) {
        prompts().showMessage(LangConfig::noLanguageText());
        lstLanguage->setFocus();
        return;
    }
    // The language is confirmed first, then the confirmation message is shown, and only then does
    // the dialog close.
    LangConfig::confirm(language);
    prompts().showMessage(LangConfig::confirmationText(language), MessageKind::Information);
    accept();
}

TLangForm& LangForm()
{
    // The window is created without a parent on first use.
    if (!instance)
        instance = std::make_unique<TLangForm>();
    return *instance;
}

void FreeLangForm()
{
    instance.reset();
}

} // namespace quillo
