#include "authoring/ScriptWiz.h"

#include "authoring/EditorView.h"
#include "locale/Lang.h"
#include "platform/Prompts.h"
#include "platform/ShowErrors.h"
#include "authoring/WizardScript.h"

#include <algorithm>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWebEngineView>


namespace quillo::authoring {

namespace {

TWizardForm* instance = nullptr;

QString tr_(const char* key)
{
    return TranslateText(QString::fromLatin1(key));
}

QGroupBox* radioGroup(QWidget* parent, const QString& name, const QString& title, QButtonGroup*& items,
                      const QStringList& captions)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    items = new QButtonGroup(box);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QRadioButton(captions[i], box);
        button->setObjectName(name + QString::number(i));
        items->addButton(button, i);
        layout->addWidget(button);
    }
    items->button(0)->setChecked(true);
    return box;
}

} // namespace

TWizardForm::TWizardForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("WizardForm"));
    setWindowTitle(QStringLiteral("Quillo Script Wizard"));

    WizardPageControl = new QTabWidget(this);
    WizardPageControl->setObjectName(QStringLiteral("WizardPageControl"));
    WizardPageControl->addTab(createUrlPage(), QStringLiteral("URL"));
    WizardPageControl->addTab(createEventsPage(), QStringLiteral("Events"));
    WizardPageControl->addTab(createWebPage(), QStringLiteral("Web Page"));
    WizardPageControl->addTab(createSavePage(), QStringLiteral("Save As"));

    AdvWizScript = new QsciScintilla(this);
    AdvWizScript->setObjectName(QStringLiteral("AdvWizScript"));
    SetupScriptEditor(*AdvWizScript);
    AdvWizScript->setEolMode(QsciScintilla::EolUnix);
    AdvWizScript->setTabWidth(4);
    connect(AdvWizScript, &QsciScintilla::linesChanged, this, [this] { FitLineNumberMargin(*AdvWizScript); });

    auto* splitter = new QSplitter(this);
    splitter->addWidget(WizardPageControl);
    splitter->addWidget(AdvWizScript);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    bnPrev = new QPushButton(QStringLiteral("<< Prev"), this);
    bnPrev->setObjectName(QStringLiteral("bnPrev"));
    bnNext = new QPushButton(QStringLiteral("Next >>"), this);
    bnNext->setObjectName(QStringLiteral("bnNext"));
    bnClose = new QPushButton(QStringLiteral("Close"), this);
    bnClose->setObjectName(QStringLiteral("bnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnPrev);
    buttons->addWidget(bnNext);
    buttons->addWidget(bnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    resize(900, 520);

    connect(bnNext, &QPushButton::clicked, this, ShowingErrors([this] { bnNextClick(); }));
    connect(bnPrev, &QPushButton::clicked, this, [this] { bnPrevClick(); });
    connect(bnClose, &QPushButton::clicked, this, &QWidget::close);
}

QWidget* TWizardForm::createUrlPage()
{
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    edProgName = new QLineEdit(TabSheet1);
    edProgName->setObjectName(QStringLiteral("edProgName"));
    edProgName->installEventFilter(this);
    edURL = new QLineEdit(QStringLiteral("http://"), TabSheet1);
    edURL->setObjectName(QStringLiteral("edURL"));
    auto* layout = new QVBoxLayout(TabSheet1);
    layout->addWidget(new QLabel(TranslateText(QStringLiteral("SCRIPT_WIZARD_LABEL_PROGRAM")), TabSheet1));
    layout->addWidget(edProgName);
    layout->addWidget(new QLabel(TranslateText(QStringLiteral("SCRIPT_WIZARD_LABEL_URL")), TabSheet1));
    layout->addWidget(edURL);
    layout->addStretch();
    return TabSheet1;
}

QWidget* TWizardForm::createEventsPage()
{
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    chkOnDocComplete = new QCheckBox(TranslateText(QStringLiteral("SCRIPT_WIZARD_CHECK_ONDOCCOMPLETE")), TabSheet2);
    chkOnDocComplete->setObjectName(QStringLiteral("chkOnDocComplete"));
    bnAddIsPartOf = new QPushButton(TranslateText(QStringLiteral("SCRIPT_WIZARD_BTN_ISPARTOF")), TabSheet2);
    bnAddIsPartOf->setObjectName(QStringLiteral("bnAddIsPartOf"));
    bnAddIsPartOf->setEnabled(false);
    bnAddURLEqual = new QPushButton(TranslateText(QStringLiteral("SCRIPT_WIZARD_BTN_URL_EQUAL")), TabSheet2);
    bnAddURLEqual->setObjectName(QStringLiteral("bnAddURLEqual"));
    bnAddURLEqual->setEnabled(false);
    auto* layout = new QVBoxLayout(TabSheet2);
    layout->addWidget(chkOnDocComplete);
    layout->addWidget(bnAddIsPartOf);
    layout->addWidget(bnAddURLEqual);
    layout->addStretch();
    connect(chkOnDocComplete, &QCheckBox::clicked, this, [this] { chkOnDocCompleteClick(); });
    connect(bnAddIsPartOf, &QPushButton::clicked, this, [this] { bnAddConditionClick(true); });
    connect(bnAddURLEqual, &QPushButton::clicked, this, [this] { bnAddConditionClick(false); });
    return TabSheet2;
}

QWidget* TWizardForm::createWebPage()
{
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    ScriptWizBrowser = new QWebEngineView(TabSheet3);
    ScriptWizBrowser->setObjectName(QStringLiteral("ScriptWizBrowser"));
    chkZoom = new QCheckBox(TranslateText(QStringLiteral("SCRIPT_WIZARD_CHECK_ZOOM")), TabSheet3);
    chkZoom->setObjectName(QStringLiteral("chkZoom"));
    auto* layout = new QVBoxLayout(TabSheet3);
    layout->addWidget(ScriptWizBrowser, 1);
    layout->addWidget(chkZoom);
    connect(ScriptWizBrowser, &QWebEngineView::loadFinished, this, [this] {
        if (!ScriptWizBrowser->url().toString().trimmed().isEmpty())
            setZoom(false);
    });
    connect(chkZoom, &QCheckBox::clicked, this, [this](bool checked) { setZoom(checked); });
    return TabSheet3;
}

QWidget* TWizardForm::createSavePage()
{
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    edScriptName = new QLineEdit(TabSheet4);
    edScriptName->setObjectName(QStringLiteral("edScriptName"));
    edScriptName->installEventFilter(this);
    AccessRadioGroup =
        radioGroup(TabSheet4, QStringLiteral("AccessRadioGroup"), QStringLiteral("Access"), AccessRadioGroupItems,
                   {TranslateText(QStringLiteral("SCRIPT_SAVE_RADIO_USER")), TranslateText(QStringLiteral("SCRIPT_SAVE_RADIO_GENERIC"))});
    TypeRadioGroup = radioGroup(TabSheet4, QStringLiteral("TypeRadioGroup"), QStringLiteral("Type"),
                                TypeRadioGroupItems, {TranslateText(QStringLiteral("SCRIPT_SAVE_RADIO_LOGON")), TranslateText(QStringLiteral("SCRIPT_SAVE_RADIO_SEARCH"))});
    auto* groups = new QHBoxLayout;
    groups->addWidget(AccessRadioGroup);
    groups->addWidget(TypeRadioGroup);
    auto* layout = new QVBoxLayout(TabSheet4);
    layout->addWidget(new QLabel(TranslateText(QStringLiteral("SCRIPT_SAVE_LABEL_NAME")), TabSheet4));
    layout->addWidget(edScriptName);
    layout->addLayout(groups);
    layout->addStretch();
    connect(edScriptName, &QLineEdit::textChanged, this,
            [this](const QString& text) { bnNext->setEnabled(!text.trimmed().isEmpty()); });
    return TabSheet4;
}

void TWizardForm::translateTexts()
{
    setWindowTitle(tr_("FORM_CAPTION_WIZARD"));
    bnPrev->setText(tr_("SCRIPT_WIZARD_CAPTION_PREV"));
    bnNext->setText(tr_("SCRIPT_WIZARD_CAPTION_NEXT"));
    bnClose->setText(tr_("SCRIPT_WIZARD_CAPTION_CLOSE"));
    AccessRadioGroup->setTitle(tr_("SCRIPT_SAVE_RADIO_GROUP_ACCESS"));
    TypeRadioGroup->setTitle(tr_("SCRIPT_SAVE_RADIO_GROUP_TYPE"));
    WizardPageControl->setTabText(0, tr_("SCRIPT_WIZARD_TAB_URL"));
    WizardPageControl->setTabText(1, tr_("SCRIPT_WIZARD_TAB_EVENTS"));
    WizardPageControl->setTabText(2, tr_("SCRIPT_WIZARD_TAB_WEBPAGE"));
    WizardPageControl->setTabText(3, tr_("SCRIPT_WIZARD_TAB_SAVEAS"));
}

// Each showing starts afresh; going to another window and back keeps the
// user's work.
void TWizardForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        translateTexts();
        showPage(TabSheet1);
        setScriptLines(WizardTemplate());
        FormActivate();
        fitOnScreen();
    }
    QWidget::showEvent(event);
}

// A window larger than the screen, or partly beyond it, is brought onto it;
// one that fits stays where the user put it.
void TWizardForm::fitOnScreen()
{
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect available = s->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    resize(size().boundedTo(available.size() - frame).expandedTo(minimumSizeHint()));
    const QRect outer = frameGeometry();
    const int x = std::clamp(outer.x(), available.left(), std::max(available.left(), available.right() + 1 - outer.width()));
    const int y = std::clamp(outer.y(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != outer.topLeft())
        move(x, y);
}

bool TWizardForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edProgName && event->type() == QEvent::FocusOut) {
        // Only a move within this window leaves the box; another window taking
        // the focus (the message below, too) does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            edProgNameExit();
    } else if (watched == edScriptName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && currentPage() == TabSheet4) {
            ShowingErrors([this] { finish(); })();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QStringList TWizardForm::scriptLines() const
{
    return AdvWizScript->text().split(QLatin1Char('\n'));
}

void TWizardForm::setScriptLines(const QStringList& lines)
{
    AdvWizScript->setText(lines.join(QLatin1Char('\n')));
}

QWidget* TWizardForm::currentPage() const
{
    return WizardPageControl->currentWidget();
}

void TWizardForm::showPage(QWidget* page)
{
    const int index = WizardPageControl->indexOf(page);
    WizardPageControl->setTabVisible(index, true);
    WizardPageControl->setCurrentIndex(index);
    for (int i = 0; i < WizardPageControl->count(); ++i)
        WizardPageControl->setTabVisible(i, i == index);
    if (page == TabSheet3)
        loadPreview();
}

void TWizardForm::FormActivate()
{
    edProgName->clear();
    edURL->setText(QStringLiteral("http://"));
    bnPrev->setEnabled(false);
    bnNext->setText(tr_("SCRIPT_WIZARD_CAPTION_NEXT"));
    bnNext->setEnabled(true);
    chkOnDocComplete->setChecked(false);
    bnAddIsPartOf->setEnabled(false);
    bnAddURLEqual->setEnabled(false);
    edProgName->setFocus();
}

bool TWizardForm::edProgNameExit()
{
    const QString error = ProgramNameError(edProgName->text());
    if (!error.isEmpty()) {
        prompts().showMessage(error);
        edProgName->setFocus();
        return false;
    }
    QStringList lines = scriptLines();
    ApplyProgramName(lines, edProgName->text());
    setScriptLines(lines);
    return true;
}

void TWizardForm::bnNextClick()
{
    QWidget* page = currentPage();
    if (page == TabSheet1) {
        showPage(TabSheet2);
        QStringList lines = scriptLines();
        ApplyAddress(lines, edURL->text());
        setScriptLines(lines);
        bnPrev->setEnabled(true);
        bnNext->setEnabled(true);
        chkOnDocComplete->setFocus();
    } else if (page == TabSheet2) {
        showPage(TabSheet3);
        bnPrev->setEnabled(true);
        bnNext->setEnabled(true);
    } else if (page == TabSheet3) {
        showPage(TabSheet4);
        bnPrev->setEnabled(true);
        bnNext->setEnabled(false);
        bnNext->setText(tr_("SCRIPT_WIZARD_CAPTION_FINISHED"));
        edScriptName->clear();
        edScriptName->setFocus();
    } else {
        finish();
    }
}

void TWizardForm::bnPrevClick()
{
    QWidget* page = currentPage();
    if (page == TabSheet2) {
        showPage(TabSheet1);
        bnPrev->setEnabled(false);
        bnNext->setEnabled(true);
    } else if (page == TabSheet3) {
        showPage(TabSheet2);
        bnPrev->setEnabled(true);
        bnNext->setEnabled(true);
    } else if (page == TabSheet4) {
        showPage(TabSheet3);
        bnPrev->setEnabled(true);
        bnNext->setEnabled(true);
        bnNext->setText(tr_("SCRIPT_WIZARD_CAPTION_NEXT"));
    }
}

void TWizardForm::chkOnDocCompleteClick()
{
    if (!chkOnDocComplete->isChecked())
        return;
    QStringList lines = scriptLines();
    if (FindLastLine(lines, QStringLiteral("procedure OnDocumentComplete")) < 0) {
        AddEventProcedure(lines);
        setScriptLines(lines);
    }
    bnAddIsPartOf->setEnabled(true);
    bnAddURLEqual->setEnabled(true);
}

void TWizardForm::bnAddConditionClick(bool isPartOf)
{
    QStringList lines = scriptLines();
    AddCondition(lines, isPartOf ? Condition::IsPartOf : Condition::UrlEqual, edURL->text());
    setScriptLines(lines);
}

void TWizardForm::loadPreview()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ScriptWizBrowser->load(QUrl::fromUserInput(edURL->text()));
    QApplication::restoreOverrideCursor();
}

void TWizardForm::setZoom(bool normal)
{
    ScriptWizBrowser->page()->runJavaScript(
        QStringLiteral("(function(){var b=document.getElementsByTagName('BODY')[0];if(b)b.style.zoom='%1';})();")
            .arg(normal ? QStringLiteral("100%") : QStringLiteral("50%")));
}

void TWizardForm::finish()
{
    if (edScriptName->text().trimmed().isEmpty()) {
        prompts().showMessage(tr_("SCRIPT_SAVE_MSG_SPECIFY_SCRIPT_NAME"));
        edScriptName->setFocus();
        return;
    }
    SaveWizardScript(scriptLines(), edScriptName->text(),
                     AccessRadioGroupItems->checkedId() == 1 ? ScriptAccess::Generic : ScriptAccess::User,
                     TypeRadioGroupItems->checkedId() == 1 ? ScriptType::Search : ScriptType::Logon, rebuildTree);
    close();
}

TWizardForm& WizardForm()
{
    if (!instance) {
        instance = new TWizardForm;
        // Gone before the application and the web engine it uses.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { FreeWizardForm(); });
    }
    return *instance;
}

void FreeWizardForm()
{
    delete instance;
    instance = nullptr;
}

} // namespace quillo::authoring
