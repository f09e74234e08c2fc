/*
 * A web recorder window with a browser beside a QScintilla script pane, an address bar and Record,
 * Stop and Play buttons. A RecordingEngine writes recorded steps straight into the pane through
 * EditorLines. Stop saves them through SaveRecordedScript, and Play runs the pane's lines on the
 * process run host, whose script browser becomes the recorder's browser each time the window is
 * shown. enter applies the enable flags, address-bar state, run timer and status text that
 * ControlsOf gives for each RecorderState. Page loads arrive queued, go first to the run host and
 * then, while recording, to the engine; RecordForm keeps one window per process.
 */
#include "authoring/Recorder.h"

#include "authoring/EditorLines.h"
#include "authoring/EditorView.h"
#include "locale/Lang.h"
#include "core/Manual.h"
#include "params/ParamsDataModuleUnit.h"
#include "platform/ProgramFolder.h"
#include "platform/Prompts.h"
#include "recording/RecordingEngine.h"
#include "runhost/RunHost.h"
#include "runhost/RunReport.h"
#include "functions/ScriptSource.h"
#include "core/Session.h"
#include "browser/WebEngineDriver.h"
#include "widgets/BrowserView.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace quillo::authoring {

namespace {

// The one window RecordForm hands out; both FreeRecordForm and the destructor reset it to null.
TRecordForm* instance = nullptr;

QString tr_(const char* key)
{
    return TranslateText(QLatin1String(key));
}

// The tool buttons' pictures: a red dot, a square and a triangle.
QIcon buttonImage(RecorderCommand command)
{
    // 22 by 22 pixels, matching the tool bar's icon size set in createControls.
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    switch (command) {
    case RecorderCommand::Record:
        p.setBrush(QColor(200, 30, 30));
        p.drawEllipse(QRectF(4, 4, 14, 14));
        break;
    case RecorderCommand::Stop:
        p.setBrush(QColor(60, 60, 60));
        p.drawRect(QRectF(5, 5, 12, 12));
        break;
    case RecorderCommand::Play:
        p.setBrush(QColor(30, 140, 40));
        p.drawPolygon(QPolygonF({QPointF(6, 4), QPointF(18, 11), QPointF(6, 18)}));
        break;
    }
    p.end();
    QIcon icon(pixmap);
    return icon;
}

} // namespace

TRecordForm::TRecordForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RecordForm"));
    resize(785, 600);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    // Controls come first: EditorLines wraps moScript and the engine takes WebRecBrowser, both
    // created in createControls.
    createControls();
    createMenus();
    m_lines = std::make_unique<EditorLines>(*moScript);
    m_engine = std::make_unique<script::RecordingEngine>(*m_lines, this);
    m_engine->setBrowser(WebRecBrowser);
    // After each write, the engine's insertion line is scrolled into view.
    connect(m_engine.get(), &script::RecordingEngine::linesWritten, this,
            [this] { moScript->ensureLineVisible(m_engine->InsertionLine); });
    // Passwords typed while recording go into the user's hidden parameters.
    m_engine->keepPassword = [](const QString& parameter, const QString& value) -> QString {
        // With no current user, the parameter is not kept; an empty result, as in the catch below,
        // names no parameter.
        if (CurrentUser.isEmpty())
            return {};
        try {
            AddParameter(parameter, value, true, true);
        } catch (const std::exception&) {
            return {}; // no encryption library: the script keeps it, with its comment
        }
        // A non-empty result names the parameter that now holds the value.
        return parameter;
    };
    connect(m_engine.get(), &script::RecordingEngine::passwordKept, this, [this](const QString& parameter) {
        // The status bar names the parameter that took the password.
        StatusPanel0->setText(tr_("WEB_RECORDER_STATUS_PASSWORD_KEPT").arg(parameter));
    });
    // Through the event loop, as the main window's loads: page functions called
    // from OnDocumentComplete may then wait on the page.
    connect(WebRecBrowser, &browser::PageDriver::documentComplete, this,
            &TRecordForm::WebRecBrowserDocumentComplete, Qt::QueuedConnection);
    // A page's requests for new windows are the browser's: nothing of them is recorded.
}

TRecordForm::~TRecordForm()
{
    // Removes the application-wide filter FormShow installed, so no input reaches a window being
    // destroyed.
    qApp->removeEventFilter(this);
    m_engine->setBrowser(nullptr);
    script::RunHost* host = script::ProcessRunHostIfCreated();
    // The run host is detached only while it still uses this browser, which is deleted just below.
    if (host && host->runner().ScriptBrowser() == WebRecBrowser)
        host->runner().setScriptBrowser(nullptr);
    // The view before the page it shows.
    delete WebRecBrowserView;
    delete WebRecBrowser;
    // Resets instance also when the window is deleted directly rather than through FreeRecordForm.
    if (instance == this)
        instance = nullptr;
}

void TRecordForm::createControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The address bar keeps a fixed height of 41 px whatever the window size.
    Panel1->setFixedHeight(41);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(6, 2, 6, 2);
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    edURL = new QLineEdit(Panel1);
    edURL->setObjectName(QStringLiteral("edURL"));
    Label1->setBuddy(edURL);
    GoButton = new QPushButton(Panel1);
    GoButton->setObjectName(QStringLiteral("GoButton"));
    GoButton->setAutoDefault(false);
    ToolBar1 = new QToolBar(Panel1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(22, 22));
    const auto toolButton = [this](const char* name, RecorderCommand command) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(29, 29);
        b->setIcon(buttonImage(command));
        ToolBar1->addWidget(b);
        return b;
    };
    bnRecord = toolButton("bnRecord", RecorderCommand::Record);
    bnStop = toolButton("bnStop", RecorderCommand::Stop);
    bnPlay = toolButton("bnPlay", RecorderCommand::Play);
    // Stop and Play start disabled; enter sets all three buttons from then on.
    bnStop->setEnabled(false);
    bnPlay->setEnabled(false);
    bar->addWidget(Label1);
    bar->addWidget(edURL, 1);
    bar->addWidget(GoButton);
    bar->addWidget(ToolBar1);
    layout->addWidget(Panel1);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(5);
    Splitter1->setChildrenCollapsible(false);
    // The driver's parent is the window, not the splitter; the destructor deletes the view and
    // then the driver.
    WebRecBrowser = new browser::WebEngineDriver(nullptr, this);
    WebRecBrowserView = new BrowserView(*WebRecBrowser, Splitter1);
    WebRecBrowserView->setObjectName(QStringLiteral("WebRecBrowser"));
    Splitter1->addWidget(WebRecBrowserView);
    moScript = new QsciScintilla(Splitter1);
    moScript->setObjectName(QStringLiteral("moScript"));
    SetupScriptEditor(*moScript);
    // The pane is a plain text pane: no gutter, no numbers.
    moScript->setMarginWidth(kGlyphMargin, 0);
    moScript->setMarginWidth(kNumberMargin, 0);
    // Drops the gutter refit that SetupScriptEditor connected, which would otherwise widen the
    // hidden number margin again on each line change.
    disconnect(moScript, &QsciScintilla::linesChanged, nullptr, nullptr);
    moScript->setTabWidth(4);
    if (QsciLexer* lexer = moScript->lexer()) {
        // Courier New at 13 pixels (the editor takes sizes in points); each style
        // keeps its weight.
        const double points = 13.0 * 72.0 / std::max(1, moScript->logicalDpiY());
        // Styles 0 to 127 get the family and size; colours and weights set by SetupScriptEditor
        // stay.
        for (int style = 0; style < 128; ++style) {
            QFont font = lexer->font(style);
            font.setFamily(QStringLiteral("Courier New"));
            font.setPointSizeF(points);
            lexer->setFont(font, style);
        }
    }
    Splitter1->addWidget(moScript);
    layout->addWidget(Splitter1, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(50);
    StatusBar1->addWidget(StatusPanel0, 1);
    layout->addWidget(StatusBar1);

    tiRunScript = new QTimer(this);
    tiRunScript->setObjectName(QStringLiteral("tiRunScript"));
    // Every 2 seconds, while enter keeps the timer running, it checks whether the played script
    // has ended and, if so, clicks Stop, taking the same path as the button.
    tiRunScript->setInterval(2000);
    connect(tiRunScript, &QTimer::timeout, this, [this] {
        if (script::ProcessRunHost().runner().state().ScriptEnded)
            bnStop->click();
    });

    // Enter in the address field acts as the Go button.
    connect(edURL, &QLineEdit::returnPressed, GoButton, &QPushButton::click);
    connect(GoButton, &QPushButton::clicked, this, &TRecordForm::GoButtonClick);
    connect(bnRecord, &QToolButton::clicked, this, &TRecordForm::bnRecordClick);
    connect(bnStop, &QToolButton::clicked, this, &TRecordForm::bnStopClick);
    connect(bnPlay, &QToolButton::clicked, this, &TRecordForm::bnPlayClick);
}

void TRecordForm::createMenus()
{
    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu1"));
    // A QDialog has no menu bar of its own; the layout places this one above its contents.
    layout()->setMenuBar(menuBar);
    // handler is auto, so it takes both member function pointers and lambdas.
    const auto item = [this](QMenu* menu, const char* name, auto handler) {
        QAction* a = menu->addAction(QString());
        a->setObjectName(QLatin1String(name));
        addAction(a); // shortcuts work wherever the focus is in the window
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    // Titles start empty; translateTexts fills them by position.
    QMenu* file = menuBar->addMenu(QString());
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuFileSaveScript = item(file, "mnuFileSaveScript", &TRecordForm::mnuFileSaveScriptClick);
    mnuFileExit = item(file, "mnuFileExit", &TRecordForm::close);
    QMenu* view = menuBar->addMenu(QString());
    view->setObjectName(QStringLiteral("mnuView"));
    mnuViewMemoScript = item(view, "mnuViewMemoScript", &TRecordForm::mnuViewMemoScriptClick);
    mnuViewMemoScript->setCheckable(true);
    mnuViewMemoScript->setChecked(true);
    // F6 toggles the script pane through the checkable item.
    mnuViewMemoScript->setShortcut(Qt::Key_F6);
    mnuViewAutoFit = item(view, "mnuViewAutoFit", &TRecordForm::mnuViewAutoFitClick);
    mnuViewAutoFit->setCheckable(true);
    mnuViewAutoFit->setShortcut(Qt::Key_F7);
    QMenu* help = menuBar->addMenu(QString());
    help->setObjectName(QStringLiteral("mnuHelp"));
    mnuUsersManualPDFFormat = item(help, "mnuUsersManualPDFFormat", [] { OpenManual(DocumentationDir()); });
    mnuUsersManualPDFFormat->setShortcut(Qt::Key_F1);
    mnuAbout = item(help, "mnuAbout", [this] {
        // showAbout is optional; while it is unset the item does nothing.
        if (showAbout)
            showAbout();
    });
}

void TRecordForm::translateTexts()
{
    setWindowTitle(tr_("FORM_CAPTION_WEB_RECORDER"));
    // The label stays untranslated; the ampersand lets Alt+U focus edURL through the buddy.
    Label1->setText(QStringLiteral("&URL"));
    GoButton->setText(TranslateText(QStringLiteral("WEB_RECORDER_BTN_GO")));
    auto* bar = findChild<QMenuBar*>(QStringLiteral("MainMenu1"));
    const QList<QAction*> menus = bar->actions();
    // Menus are reached by index, so this relies on createMenus adding File, View and Help in that
    // order.
    menus.at(0)->setText(tr_("WEB_RECORDER_MENU_FILE"));
    menus.at(1)->setText(tr_("WEB_RECORDER_VIEW"));
    menus.at(2)->setText(tr_("WEB_RECORDER_HELP"));
    mnuFileSaveScript->setText(tr_("WEB_RECORDER_MENU_FILE_SAVE_SCRIPT"));
    mnuFileExit->setText(tr_("WEB_RECORDER_MENU_FILE_EXIT"));
    mnuViewMemoScript->setText(tr_("WEB_RECORDER_VIEW_MEMO_SCRIPT"));
    mnuViewAutoFit->setText(tr_("WEB_RECORDER_VIEW_AUTO_FIT"));
    mnuUsersManualPDFFormat->setText(tr_("WEB_RECORDER_HELP_USERS_MANUAL"));
    mnuAbout->setText(tr_("WEB_RECORDER_HELP_ABOUT"));
    bnRecord->setToolTip(tr_("WEB_RECORDER_HINT_RECORD"));
    bnStop->setToolTip(tr_("WEB_RECORDER_HINT_STOP"));
    bnPlay->setToolTip(tr_("WEB_RECORDER_HINT_PLAY"));
}

QStringList TRecordForm::scriptLines() const
{
    // Reads the pane through the same EditorLines the engine writes through.
    return m_lines->lines();
}

void TRecordForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only non-spontaneous shows run FormShow; a window-system show, such as restoring from
    // minimised, keeps the session.
    if (!event->spontaneous())
        FormShow();
}

void TRecordForm::FormShow()
{
    // The keyboard bridge: input anywhere in the program counts as activity.
    qApp->removeEventFilter(this);
    // Removing first keeps a repeated show from installing the filter twice.
    qApp->installEventFilter(this);
    translateTexts();
    // Every show starts a fresh session: start address, pane, address field and recording flag are
    // cleared before the Idle state.
    m_engine->StartAddress.clear();
    moScript->clear();
    setWindowState(windowState() | Qt::WindowMaximized);
    // FormResize runs after maximising, so the splitter is sized to the window's new width.
    FormResize();
    disableAddressBar();
    // From here on the run host plays scripts on the recorder's browser.
    script::ProcessRunHost().runner().setScriptBrowser(WebRecBrowser);
    tiRunScript->stop();
    edURL->clear();
    m_engine->Recording = false;
    enter(RecorderState::Idle);
    // A blank page is loaded at first, so nothing of a previous session stays on screen.
    WebRecBrowser->navigate(QUrl(QStringLiteral("about:blank")));
}

void TRecordForm::hideEvent(QHideEvent* event)
{
    // A spontaneous hide such as minimising keeps the filter and the engine's snapshots.
    if (!event->spontaneous()) {
        qApp->removeEventFilter(this);
        m_engine->ClearSnapshots();
    }
    QDialog::hideEvent(event);
}

void TRecordForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TRecordForm::FormResize()
{
    // With the pane hidden the splitter is left alone.
    if (!mnuViewMemoScript->isChecked())
        return;
    const int browser = RecorderBrowserWidth(width());
    // The browser gets its computed width, and the pane gets the rest after the handle, at least 1
    // px.
    Splitter1->setSizes({browser, std::max(1, width() - browser - Splitter1->handleWidth())});
}

bool TRecordForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses that produce text count, so bare modifiers and arrow keys do not.
    const bool typed = event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty();
    if ((typed || event->type() == QEvent::MouseMove) && recordActivity)
        recordActivity();
    // The filter only watches; every event passes on.
    return QDialog::eventFilter(watched, event);
}

void TRecordForm::enter(RecorderState state)
{
    m_state = state;
    const RecorderControls c = ControlsOf(state);
    bnRecord->setEnabled(c.record);
    bnStop->setEnabled(c.stop);
    bnPlay->setEnabled(c.play);
    // Re-enabling restores the default palette, undoing the greyed base colour disableAddressBar
    // set.
    if (c.address) {
        edURL->setEnabled(true);
        GoButton->setEnabled(true);
        edURL->setPalette(QPalette());
    } else {
        disableAddressBar();
    }
    if (c.timer)
        tiRunScript->start();
    else
        tiRunScript->stop();
    // The status text is the translation of the state's key.
    StatusPanel0->setText(TranslateText(c.statusKey));
}

void TRecordForm::disableAddressBar()
{
    edURL->setEnabled(false);
    QPalette palette = edURL->palette();
    // The field's base takes the button colour, so the disabled field looks grey.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edURL->setPalette(palette);
    GoButton->setEnabled(false);
}

void TRecordForm::bnRecordClick()
{
    // The engine begins recording before the state change that enables Stop.
    m_engine->BeginRecording();
    edURL->clear();
    tiRunScript->stop();
    enter(RecorderState::Recording);
    // The focus goes to the address field so the first address can be typed at once.
    edURL->setFocus();
}

void TRecordForm::bnStopClick()
{
    WebRecBrowser->stop();
    // save runs only when StopRecording returns true.
    if (m_engine->StopRecording())
        save();
    m_engine->Recording = false;
    enter(RecorderState::Stopped);
}

void TRecordForm::bnPlayClick()
{
    WebRecBrowser->refresh();
    m_engine->Recording = false;
    // The state is entered before the run, so the timer and buttons match Playing while the script
    // runs.
    enter(RecorderState::Playing);
    // Said once the lines compiled.
    StatusPanel0->setText(tr_("WEB_RECORDER_STATUS_CLICK_RECORD"));
    // The run host plays the lines on the recorder's browser, the script's
    // browser since the window opened.
    script::RunHost& host = script::ProcessRunHost();
    bool compiled = true;
    const QMetaObject::Connection failures =
        connect(&host, &script::RunHost::failed, this, [&compiled](int status, const QString&) {
            if (status == run::CompileError)
                compiled = false;
        });
    host.runText(scriptLines(), script::RunBrowser::AsIs);
    disconnect(failures);
    if (!compiled) {
        prompts().showMessage(tr_("WEB_RECORDER_MSG_COMPILATION_ERROR"), MessageKind::Error);
        // Stop goes through the button, so the usual stop and the Stopped state follow.
        bnStop->click();
        return;
    }
    // The script may have ended, and Stop run, while its main block waited.
    if (m_state == RecorderState::Playing)
        StatusPanel0->setText(tr_("WEB_RECORDER_STATUS_NOW_PLAYING"));
}

void TRecordForm::GoButtonClick()
{
    // The engine hears of the typed address before the navigation it causes.
    m_engine->AddressTyped(edURL->text());
    WebRecBrowser->navigate(script::ScriptAddress(edURL->text()));
}

void TRecordForm::WebRecBrowserDocumentComplete(const QUrl& url, bool topLevel)
{
    // Loads that arrive while the window is hidden are dropped.
    if (!isVisible())
        return;
    script::RunHost& host = script::ProcessRunHost();
    // A load that arrives while a played script runs on waits until it ends or waits.
    if (host.runner().deferWhileYielding(this, [this, url, topLevel] { WebRecBrowserDocumentComplete(url, topLevel); }))
        return;
    const QString address = url.toString();
    // The played script gets the page; after an error, said in a box, the
    // page is not recorded.
    bool failed = false;
    const QMetaObject::Connection failures =
        connect(&host, &script::RunHost::failed, this, [&failed](int, const QString&) { failed = true; });
    host.recorderPageLoaded(address, topLevel);
    disconnect(failures);
    if (failed)
        return;
    // When not recording, the field always shows the loaded address; while recording, only if
    // RecordPageLoad returns true.
    if (!m_engine->Recording || m_engine->RecordPageLoad(url, topLevel))
        edURL->setText(address);
}

void TRecordForm::mnuFileSaveScriptClick()
{
    save();
}

void TRecordForm::save()
{
    // before is kept to find which lines SaveRecordedScript changed, index by index; only those
    // lines are rewritten in the pane.
    const QStringList before = scriptLines();
    QStringList lines = before;
    try {
        SaveRecordedScript(lines);
    } catch (const std::exception& e) {
        // A failure is shown in a message box and not passed on.
        prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    // The pane keeps the named lines, also when the file could not be written.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i) != before.at(i))
            m_lines->replace(int(i), lines.at(i));
}

void TRecordForm::mnuViewMemoScriptClick()
{
    // The item is checkable, so its state after the click decides visibility.
    const bool shown = mnuViewMemoScript->isChecked();
    moScript->setVisible(shown);
    // The splitter takes the change at once, not at its next layout.
    Splitter1->refresh();
    if (shown)
        FormResize();
}

void TRecordForm::mnuViewAutoFitClick()
{
    // With no address loaded there is nothing to zoom.
    if (WebRecBrowser->url().toString().trimmed().isEmpty())
        return;
    const QScreen* screen = this->screen();
    // Unchecked, or with no screen, the zoom goes back to 100 percent.
    const int zoom = mnuViewAutoFit->isChecked() && screen
                         ? AutoFitZoom(WebRecBrowserView->height(), screen->geometry().height())
                         : 100;
    // Pages without a body keep their zoom: failures are ignored.
    WebRecBrowser->execScript(
        QStringLiteral("try { document.getElementsByTagName('BODY')[0].style.zoom = '%1%'; } catch (e) {}").arg(zoom),
        QStringLiteral("JavaScript"), [](const browser::Outcome&, const QString&) { });
}

TRecordForm& RecordForm()
{
    if (!instance) {
        // Created on first use, without a parent.
        instance = new TRecordForm;
        // Gone before the application and the web engine it uses.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { FreeRecordForm(); });
    }
    return *instance;
}

TRecordForm* RecordFormIfCreated()
{
    // Null until RecordForm first runs and again after FreeRecordForm.
    return instance;
}

void FreeRecordForm()
{
    // Deleting runs the destructor, which also clears instance; the assignment covers a null
    // instance too.
    delete instance;
    instance = nullptr;
}

} // namespace quillo::authoring
