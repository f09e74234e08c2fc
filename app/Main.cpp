// The main window: builds its widgets, connects them, and answers the browser,
// the tree and the keyboard. Its commands are built in MainMenus, the
// function-link page is written by FunctionLinkPage.
#include "app/Main.h"

#include "app/About.h"
#include "functions/BrowserConfig.h"
#include "app/BusyIndicator.h"
#include "params/FieldText.h"
#include "app/FunctionLinkPage.h"
#include "calendar/frOutlk.h"
#include "locale/Lang.h"
#include "app/MainMenus.h"
#include "core/Manual.h"
#include "calendar/Outlook.h"
#include "platform/ProgramFolder.h"
#include "platform/Prompts.h"
#include "app/QuickLinks.h"
#include "app/RunOutputPanel.h"
#include "core/QuilloDM.h"
#include "authoring/Recorder.h"
#include "app/Params.h"
#include "runhost/RunReport.h"
#include "runhost/RunHost.h"
#include "authoring/ScriptEditor.h"
#include "authoring/ScriptWiz.h"
#include "app/ScriptTree.h"
#include "core/UserAdmin.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "platform/ShowErrors.h"
#include "browser/WebEngineDriver.h"
#include "widgets/BrowserView.h"
#include "admin/LockWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <limits>
#include <memory>
#include <optional>

namespace quillo {

namespace {

script::ScriptRunner& runner()
{
    return script::ProcessRunHost().runner();
}

} // namespace

namespace {

// The companion program name in the program folder, or "" when it is not there.
QString companion(const QString& name)
{
    const QString path = ProgramDir() + name;
    return QFileInfo(path).isExecutable() ? path : QString();
}

// The task manager: the program the "xStarter" autostart entry runs.
QString taskManagerPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings entry(config + QStringLiteral("/autostart/xStarter.desktop"), QSettings::IniFormat);
    const QString exec = entry.value(QStringLiteral("Desktop Entry/Exec")).toString().trimmed();
    const QString program = exec.section(QLatin1Char(' '), 0, 0);
    return !program.isEmpty() && QFileInfo(program).isFile() ? program : QString();
}

QString lastPart(const QString& address)
{
    const qsizetype cut = std::max({address.lastIndexOf(QLatin1Char(':')), address.lastIndexOf(QLatin1Char('\\')),
                                    address.lastIndexOf(QLatin1Char('/'))});
    return address.mid(cut + 1);
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    // 1. The application event filter (activity, keys).
    qApp->installEventFilter(this);

    WebBrowser1 = new browser::WebEngineDriver(nullptr, this);
    WebBrowser1View = new BrowserView(*WebBrowser1, this);
    WebBrowser1View->setObjectName(QStringLiteral("WebBrowser1"));
    CreateMainActions(*this);
    createLayout();
    CreateMainMenus(*this);
    connectTree();

    // 2.-3. The role and the administrators' items.
    CurrentRole = DecryptText(CurrentUser, CurrentRole);
    ApplyMainRole(*this, CurrentRole == QLatin1String("ADMIN"));
    // 4. Caption.
    UpdateCaption();
    // 5. The script tree.
    tvQuillo->BuildScriptTree(CurrentUser);
    // 6.-9. History, home page, temporary lists.
    HistoryIndex = -1;
    History.clear();
    runner().state().TempFiles.clear();
    runner().state().InlineScriptLines.clear();
    connectBrowser();
    bindHost();
    updateBackForward();
    URLs->setEditText(CurrentHomePage);
    if (!CurrentHomePage.isEmpty()) {
        m_homePageLoading = true;
        connect(WebBrowser1, &browser::PageDriver::documentComplete, this, [this](const QUrl&, bool topLevel) {
            if (topLevel)
                m_homePageLoading = false;
        });
        GoToAddress();
    }

    tiExecuteScript = new QTimer(this);
    tiExecuteScript->setObjectName(QStringLiteral("tiExecuteScript"));
    tiExecuteScript->setSingleShot(true);
    connect(tiExecuteScript, &QTimer::timeout, this, &TMainForm::tiExecuteScriptTimer);
    tiTerminate = new QTimer(this);
    tiTerminate->setObjectName(QStringLiteral("tiTerminate"));
    tiTerminate->setInterval(2000);
    connect(tiTerminate, &QTimer::timeout, this, [this] {
        if (CmdAutoClose && runner().state().ScriptEnded)
            close();
    });
    tiTerminate->start();
    tiTimeOut = new QTimer(this);
    tiTimeOut->setObjectName(QStringLiteral("tiTimeOut"));
    tiTimeOut->setInterval(3000);
    connect(tiTimeOut, &QTimer::timeout, this, [] { GetTimeoutForm().TimeoutTick(); });
}

TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
    DeleteTempFiles();
    unbindHost();
    // The view before the page it shows, which goes with WebBrowser1; the
    // calendar panel goes with the view.
    delete WebBrowser1View;
    WebBrowser1View = nullptr;
    OutlookPanel = nullptr;
}

void TMainForm::bindHost()
{
    script::RunHost& host = script::ProcessRunHost();
    host.runner().setScriptBrowser(WebBrowser1);
    host.runner().ScriptTree = tvQuillo;
    m_hostFailures = connect(&host, &script::RunHost::failed, this,
                             [this](int status, const QString&) { emit scriptFailed(status); });
    // GoHome in a script goes where the Home button goes.
    if (!CurrentHomePage.isEmpty())
        WebBrowser1->setHomePage(script::ScriptAddress(CurrentHomePage));
}

void TMainForm::unbindHost()
{
    script::RunHost* host = script::ProcessRunHostIfCreated();
    if (!host)
        return;
    disconnect(m_hostFailures);
    // A newer window may have bound the host since.
    if (host->runner().ScriptTree == tvQuillo)
        host->runner().ScriptTree = nullptr;
    if (host->runner().ScriptBrowser() == WebBrowser1)
        host->runner().setScriptBrowser(nullptr);
}

QAction* TMainForm::action(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

QToolButton* TMainForm::button(const QString& objectName) const
{
    return findChild<QToolButton*>(objectName);
}

void TMainForm::createLayout()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    CoolBar1 = new QWidget(central);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    auto* bands = new QVBoxLayout(CoolBar1);
    bands->setContentsMargins(2, 2, 2, 2);
    auto* topBand = new QHBoxLayout;
    ToolBar1 = new QToolBar(CoolBar1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setMinimumHeight(36);
    ToolBar1->setIconSize(QSize(18, 18));
    FillMainToolBar(*this, ToolBar1);
    topBand->addWidget(ToolBar1, 1);
    Animate1 = new TBusyIndicator(CoolBar1);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    topBand->addWidget(Animate1);
    bands->addLayout(topBand);

    auto* addressBand = new QHBoxLayout;
    auto* addressLabel = new QLabel(QStringLiteral("Address"), CoolBar1);
    addressLabel->setObjectName(QStringLiteral("lbAddress"));
    addressBand->addWidget(addressLabel);
    URLs = new QComboBox(CoolBar1);
    URLs->setObjectName(QStringLiteral("URLs"));
    URLs->setEditable(true);
    URLs->setInsertPolicy(QComboBox::NoInsert);
    URLs->setToolTip(QStringLiteral("URL"));
    URLs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    URLs->installEventFilter(this);
    connect(URLs->lineEdit(), &QLineEdit::returnPressed, this, [this] { GoToAddress(); });
    connect(URLs, &QComboBox::activated, this, [this](int index) {
        URLs->setEditText(URLs->itemText(index));
        GoToAddress();
    });
    addressBand->addWidget(URLs, 1);
    bands->addLayout(addressBand);

    auto* linksBand = new QHBoxLayout;
    auto* linksLabel = new QLabel(QStringLiteral("Links"), CoolBar1);
    linksLabel->setObjectName(QStringLiteral("lbLinks"));
    linksBand->addWidget(linksLabel);
    ToolBarQuickLinks = new QToolBar(CoolBar1);
    ToolBarQuickLinks->setObjectName(QStringLiteral("ToolBarQuickLinks"));
    ToolBarQuickLinks->setToolTip(QStringLiteral("Right-click to add Quick Links"));
    linksBand->addWidget(ToolBarQuickLinks, 1);
    bands->addLayout(linksBand);
    layout->addWidget(CoolBar1);

    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    pnlTreeView = new QWidget(Splitter1);
    pnlTreeView->setObjectName(QStringLiteral("pnlTreeView"));
    auto* treeLayout = new QVBoxLayout(pnlTreeView);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    tvQuillo = new TScriptTree(pnlTreeView);
    // View > Websites narrows the panel to 3 pixels: neither may hold it wider.
    tvQuillo->setMinimumWidth(1);
    pnlTreeView->setMinimumWidth(3);
    tvQuillo->setContextMenuPolicy(Qt::CustomContextMenu);
    tvQuillo->installEventFilter(this);
    treeLayout->addWidget(tvQuillo);
    Splitter1->addWidget(pnlTreeView);
    // A run's output opens under the page it drives.
    BrowserSplitter = new QSplitter(Qt::Vertical, Splitter1);
    BrowserSplitter->setObjectName(QStringLiteral("BrowserSplitter"));
    BrowserSplitter->addWidget(WebBrowser1View);
    pnlRunOutput = new TRunOutputPanel(runner(), BrowserSplitter);
    BrowserSplitter->addWidget(pnlRunOutput);
    BrowserSplitter->setStretchFactor(0, 3);
    BrowserSplitter->setStretchFactor(1, 1);
    BrowserSplitter->setChildrenCollapsible(false);
    pnlRunOutput->hide();
    connect(&runner(), &script::ScriptRunner::scriptSelected, this, [this] { ShowRunOutput(); });
    Splitter1->addWidget(BrowserSplitter);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({185, 800});
    Splitter1->setChildrenCollapsible(false);
    connect(Splitter1, &QSplitter::splitterMoved, this, [this](int pos) {
        action(QStringLiteral("mnuViewWebsites"))->setChecked(pos > 3);
        tvQuillo->setVisible(pos > 3);
    });
    layout->addWidget(Splitter1, 1);
    setCentralWidget(central);

    StatusPanel0 = new QLabel(this);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(500);
    SecureIcon = new QLabel(this);
    SecureIcon->setObjectName(QStringLiteral("SecureIcon"));
    SecureIcon->setToolTip(QStringLiteral("SSL Secured"));
    SecureIcon->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
    SecureIcon->setFixedWidth(100);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(StatusPanel0, 1);
    statusBar()->addPermanentWidget(SecureIcon);
    SecureIcon->hide();

    QuickLinks = new TQuickLinks(ToolBarQuickLinks, GetDataModule().ClientDataSetLinks, this);
    connect(QuickLinks, &TQuickLinks::navigateRequested, this, &TMainForm::navigateTo);
    connect(QuickLinks, &TQuickLinks::addressFocusRequested, this, [this] { URLs->setFocus(); });
    connect(QuickLinks, &TQuickLinks::addLinkRequested, this,
            ShowingErrors([this] { QuickLinks->mnuAddLinkClick(URLs->currentText()); }));
}

void TMainForm::connectTree()
{
    connect(tvQuillo, &QTreeWidget::itemClicked, this, [this] {
        ShowSelectedScriptFunctions();
        UpdateTreeCommands();
    });
    connect(tvQuillo, &QTreeWidget::currentItemChanged, this, [this] { UpdateTreeCommands(); });
    connect(tvQuillo, &QTreeWidget::itemDoubleClicked, this, [this] { tvQuilloDblClick(); });
    connect(tvQuillo, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QTreeWidgetItem* node = tvQuillo->itemAt(at))
            tvQuillo->setCurrentItem(node);
        UpdateTreeCommands();
        pmTreeView->popup(tvQuillo->viewport()->mapToGlobal(at));
    });
    connect(tvQuillo, &TScriptTree::treeRebuilt, this, [this] { UpdateTreeCommands(); });
    UpdateTreeCommands();
}

void TMainForm::connectBrowser()
{
    connect(WebBrowser1, &browser::PageDriver::beforeNavigate, this, [this](const QUrl& url, bool topLevel) {
        if (topLevel)
            m_loadError.clear();
        onBeforeNavigate(url.toString());
    });
    connect(WebBrowser1, &browser::PageDriver::loadFailed, this, [this](const QUrl& url, const QString& reason) {
        m_loadError = url.toString() + QStringLiteral(": ") + reason;
        StatusPanel0->setText(m_loadError);
    });
    // Page loads reach the script through the event loop, so that page
    // functions called from OnDocumentComplete may wait on the page.
    connect(
        WebBrowser1, &browser::PageDriver::documentComplete, this,
        [this](const QUrl& url, bool top) { onDocumentComplete(url.toString(), top); }, Qt::QueuedConnection);
    connect(WebBrowser1, &browser::PageDriver::downloadBegin, this, [this] {
        button(QStringLiteral("StopBtn"))->setProperty("imageIndex", 4);
        Animate1->play();
    });
    connect(WebBrowser1, &browser::PageDriver::downloadComplete, this, [this] {
        button(QStringLiteral("StopBtn"))->setProperty("imageIndex", 2);
        Animate1->stop();
    });
}

void TMainForm::navigateTo(const QString& address)
{
    URLs->setEditText(address);
    GoToAddress();
}

void TMainForm::GoToAddress()
{
    AddToAddressList = true;
    const QString text = URLs->currentText();
    QPointer<TMainForm> self(this);
    WebBrowser1->navigate(script::ScriptAddress(text), [self, text](const browser::Outcome& outcome) {
        if (self && !outcome.ok) {
            self->AddToAddressList = false;
            self->refuseAddress(text);
        }
    });
}

void TMainForm::refuseAddress(const QString& text)
{
    StatusPanel0->setText(text.trimmed().isEmpty()
                              ? QStringLiteral("Type a web address or the path of a file, then press Enter.")
                              : QStringLiteral("\"%1\" is not an address: type a web address such as "
                                               "http://127.0.0.1/ or the path of a file.")
                                    .arg(text.trimmed()));
}

void TMainForm::GoHome()
{
    URLs->setEditText(CurrentHomePage);
    GoToAddress();
}

void TMainForm::HistoryStep(int step)
{
    const int i = HistoryIndex + step;
    if (i < 0 || i >= History.size())
        return;
    URLs->setEditText(History.at(i));
    GoToAddress();
}

QStringList TMainForm::addressList() const
{
    QStringList list;
    for (int i = 0; i < URLs->count(); ++i)
        list.append(URLs->itemText(i));
    return list;
}

void TMainForm::onBeforeNavigate(const QString& address)
{
    qsizetype i = -1;
    for (qsizetype k = 0; k < History.size(); ++k)
        if (History.at(k).compare(address, Qt::CaseInsensitive) == 0) {
            i = k;
            break;
        }
    if (i == -1) {
        if (HistoryIndex >= 0 && HistoryIndex < History.size() - 1)
            History.erase(History.begin() + HistoryIndex + 1, History.end());
        History.append(address);
        HistoryIndex = int(History.size() - 1);
    } else {
        HistoryIndex = int(i);
    }
    if (AddToAddressList) {
        AddToAddressList = false;
        const int at = URLs->findText(address, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (at >= 0)
            URLs->removeItem(at);
        URLs->insertItem(0, address);
    }
    URLs->setEditText(address);
    StatusPanel0->setText(WebBrowser1->title());
    setSecure(address);
    updateBackForward();
}

void TMainForm::setSecure(const QString& address)
{
    const bool secure = address.left(8).trimmed().toUpper() == QLatin1String("HTTPS://");
    SecureIcon->setVisible(secure);
    statusBar()->update();
}

void TMainForm::updateBackForward()
{
    action(QStringLiteral("BackAction"))->setEnabled(!History.isEmpty() && HistoryIndex > 0);
    action(QStringLiteral("ForwardAction"))->setEnabled(!History.isEmpty() && HistoryIndex < History.size() - 1);
}

void TMainForm::StopScript()
{
    runner().StopWaitingRun();
}

void TMainForm::onDocumentComplete(const QString& address, bool top)
{
    script::ProcessRunHost().pageLoaded(address, top);
    if (top)
        URLs->setEditText(address);
    StatusPanel0->setText(m_loadError.isEmpty() ? WebBrowser1->title() : m_loadError);
}

bool TMainForm::RunSelectedScript(RunWhere where)
{
    if (where == RunWhere::StandAlone) {
        // The stand-alone window opens on the script's start address: only a
        // script file that is there is launched.
        QTreeWidgetItem* node = tvQuillo->selectedNode();
        if (!node || tvQuillo->isRoot(node) || !QFileInfo::exists(tvQuillo->NodeToPath(node)))
            return false;
    }
    if (tvQuillo->selectedCount() == 1)
        ShowRunOutput();
    return script::ProcessRunHost().runSelected(
        tvQuillo, where == RunWhere::Embedded ? script::RunBrowser::Embedded : script::RunBrowser::StandAlone);
}

void TMainForm::ShowRunOutput()
{
    if (pnlRunOutput->isVisible())
        return;
    pnlRunOutput->show();
    // The page keeps the larger part.
    const int height = BrowserSplitter->height();
    BrowserSplitter->setSizes({height - height / 4, height / 4});
}

void TMainForm::tvQuilloDblClick()
{
    QTreeWidgetItem* node = tvQuillo->selectedNode();
    if (!node || node->text(0) == QLatin1String("Generic") || node->text(0).toUpper() == CurrentUser.toUpper() ||
        TScriptTree::imageIndex(node) == kImageFolder)
        return;
    RunSelectedScript(RunWhere::Embedded);
}

void TMainForm::ShowSelectedScriptFunctions()
{
    QTreeWidgetItem* node = tvQuillo->selectedNode();
    if (!node || tvQuillo->isRoot(node))
        return;
    const QString path = tvQuillo->NodeToPath(node);
    if (QFileInfo(path).isFile())
        ShowScriptFunctions(path);
}

void TMainForm::ShowScriptFunctions(const QString& file)
{
    script::ScriptRunner& host = runner();
    host.FunctionAddresses.clear();
    const FunctionLinkPage page;
    std::optional<QStringList> addresses;
    try {
        addresses = page.write(file);
    } catch (const std::exception& e) {
        prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        return;
    }
    if (!addresses)
        return;
    host.FunctionAddresses = *addresses;
    if (!addresses->isEmpty())
        WebBrowser1->navigate(QUrl::fromLocalFile(page.framePath()));
    else if (WebBrowser1->url().toString().contains(QLatin1String("NBFunc.html"))) {
        // A script without links: the page of the one before goes.
        URLs->setEditText(CurrentHomePage);
        if (!CurrentHomePage.isEmpty())
            WebBrowser1->navigate(script::ScriptAddress(CurrentHomePage));
        tvQuillo->setFocus();
    }
}

void TMainForm::UpdateTreeCommands()
{
    UpdateTreeMenuItems(*this, TScriptTree::imageIndex(tvQuillo->selectedNode()));
}

void TMainForm::tiExecuteScriptTimer()
{
    // Stopped first: a main block that waits (Sleep) runs the event loop, where
    // the timer would start the script a second time.
    tiExecuteScript->stop();
    if (CmdExecInIE == 1)
        RunSelectedScript(RunWhere::StandAlone);
    else
        tvQuilloDblClick();
}

void TMainForm::StartCommandLineScriptEarly()
{
    if (!tiExecuteScript->isActive())
        return;
    if (!m_homePageLoading) {
        QTimer::singleShot(0, this, [this] {
            if (tiExecuteScript->isActive())
                tiExecuteScriptTimer();
        });
        return;
    }
    // Queued behind the window's own delivery of the same load, so the page
    // reaches the window before the script is loaded, as after the timer.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(
        WebBrowser1, &browser::PageDriver::documentComplete, this,
        [this, connection](const QUrl&, bool topLevel) {
            if (!topLevel)
                return;
            disconnect(*connection);
            if (tiExecuteScript->isActive())
                tiExecuteScriptTimer();
        },
        Qt::QueuedConnection);
}

bool TMainForm::StartCommandLineScript()
{
    if (CmdScript.isEmpty())
        return false;
    QTreeWidgetItem* node = tvQuillo->FindNodeByName(lastPart(CmdScript));
    if (!node)
        return false;
    tvQuillo->setCurrentItem(node);
    tiExecuteScript->start();
    return true;
}

void TMainForm::UpdateCaption()
{
    const QString who = CurrentFullName.trimmed();
    setWindowTitle(QStringLiteral("Quillo 2.4b - ") + TranslateText(QStringLiteral("MAIN_CAPTION_LOGGED_IN")) +
                   QLatin1Char(' ') + (who.isEmpty() ? CurrentUser : who));
}

void TMainForm::ShowManual()
{
    OpenManual(DocumentationDir(),
               [](const QString& html) { script::OpenInNewBrowser(QUrl::fromLocalFile(html).toString()); });
}

void TMainForm::TranslateCaptions()
{
    TranslateMainMenus(*this);
    findChild<QLabel*>(QStringLiteral("lbAddress"))->setText(TranslateText(QStringLiteral("MAIN_LABEL_ADDRESS")));
    findChild<QLabel*>(QStringLiteral("lbLinks"))->setText(TranslateText(QStringLiteral("MAIN_LABEL_LINKS")));
    ToolBarQuickLinks->setToolTip(TranslateText(QStringLiteral("HINT_QUICK_LINKS")).remove(QLatin1Char('&')));
    pnlRunOutput->translate();
}

void TMainForm::LoadWindowSettings()
{
    FormPlacement p = LoadFormPlacement();
    // Without a stored size the window opens wide enough for the whole tool bar.
    if (!SettingsStore().read(QStringLiteral("FORMSIZE"), QStringLiteral("WIDTH"))) {
        const int bar = CoolBar1->sizeHint().width() + 2 * CoolBar1->layout()->contentsMargins().left();
        p.width = std::max(p.width, bar);
        if (const QScreen* screen = this->screen())
            p.width = std::min(p.width, screen->availableGeometry().width());
    }
    setGeometry(p.left, p.top, p.width, p.height);
    tiExecuteScript->setInterval(LoadCommandLineExecTime());
}

void TMainForm::SaveWindowSettings()
{
    FormPlacement p;
    p.top = geometry().top();
    p.left = geometry().left();
    p.width = geometry().width();
    p.height = geometry().height();
    SaveFormPlacement(p);
}

void TMainForm::UpdateToolButtons()
{
    m_taskManagerPath = taskManagerPath();
    action(QStringLiteral("TaskManAction"))->setEnabled(!m_taskManagerPath.isEmpty());
    action(QStringLiteral("CaptureAction"))->setEnabled(!companion(QStringLiteral("peekshot")).isEmpty());
    // The recorder is a window of this program, not a program beside it.
    action(QStringLiteral("RecorderAction"))->setEnabled(true);
    UpdateOutlookMenus();
}

void TMainForm::UpdateOutlookMenus()
{
    // The settings are always offered: they say where the calendar is.
    const bool installed = OutlookInstalled();
    QAction* config = action(QStringLiteral("mnuToolsOutlookConfig"));
    config->setVisible(true);
    config->setEnabled(true);
    QAction* bar = action(QStringLiteral("mnuViewOutlook"));
    bar->setVisible(installed && OutlookPanel);
    bar->setEnabled(installed && OutlookPanel);
}

void TMainForm::CreateOutlookPanel()
{
    // The event filter keeps it on top of the browser's own children and at
    // the right after the browser's resizes.
    OutlookPanel = new TfrOutlook(this, WebBrowser1View);
    PlaceOutlookPanel();
    OutlookPanel->show();
    OutlookPanel->raise();
    OutlookPanel->ApplyPanelTexts();
    ShowingErrors([this] { OutlookPanel->RefreshCalendar(); })();
}

void TMainForm::PlaceOutlookPanel()
{
    if (!OutlookPanel)
        return;
    OutlookPanel->move(WebBrowser1View->width() - OutlookPanel->width(), 1);
}

void TMainForm::mnuViewOutlookClick(bool on)
{
    if (OutlookPanel)
        OutlookPanel->setVisible(on);
}

void TMainForm::mnuToolsOutlookConfigClick()
{
    TOutlookForm form(this);
    if (form.exec() != QDialog::Accepted)
        return;
    if (OutlookInstalled() && OutlookAtStartup && !OutlookPanel) {
        LoadOutlookSettings();
        CreateOutlookPanel();
    } else if (OutlookInstalled() && OutlookPanel) {
        ShowingErrors([this] { OutlookPanel->RefreshCalendar(); })();
    }
    UpdateOutlookMenus();
}

void TMainForm::ShowScriptWindow()
{
    runner().ScriptTree = tvQuillo;
    authoring::TScriptEditor& editor = authoring::ScriptEditor();
    if (!editor.showParameters)
        editor.showParameters = [] { ParamsForm().exec(); };
    editor.show();
    editor.setWindowState(editor.windowState() & ~Qt::WindowMinimized);
    editor.raise();
    editor.activateWindow();
}

void TMainForm::ToggleWizard()
{
    authoring::TWizardForm& wizard = authoring::WizardForm();
    wizard.rebuildTree = [tree = QPointer<TScriptTree>(tvQuillo)] {
        if (tree)
            tree->BuildScriptTree(CurrentUser);
    };
    if (wizard.isVisible()) {
        wizard.hide();
        return;
    }
    wizard.show();
    wizard.raise();
    wizard.activateWindow();
}

void TMainForm::ShowRecorder()
{
    const QTreeWidgetItem* node = tvQuillo->selectedNode();
    const QString caption = node ? node->text(0) : QString();
    authoring::TRecordForm& recorder = authoring::RecordForm();
    recorder.recordActivity = [this] { RecordActivity(); };
    recorder.showAbout = [&recorder] {
        TAboutBox box(&recorder);
        box.exec();
    };
    // The recorder's event filter reports activity while it is shown.
    qApp->removeEventFilter(this);
    recorder.exec();
    tvQuillo->BuildScriptTree(CurrentUser);
    if (!caption.isEmpty())
        tvQuillo->SelectNodeByText(caption);
    bindHost();
    qApp->installEventFilter(this);
}

void TMainForm::StartCapture()
{
    QProcess::startDetached(companion(QStringLiteral("peekshot")), {});
}

void TMainForm::StartTaskManager()
{
    QProcess::startDetached(m_taskManagerPath, {});
    QProcess::startDetached(QFileInfo(m_taskManagerPath).absolutePath() + QStringLiteral("/quilloui"), {});
}

void TMainForm::DeleteTempFiles()
{
    if (script::RunHost* host = script::ProcessRunHostIfCreated())
        host->deleteTempFiles();
}

void TMainForm::mnuViewWebsitesClick()
{
    QAction* websites = action(QStringLiteral("mnuViewWebsites"));
    // triggered() has toggled the check mark already: it was on when it is now off.
    const bool wasOn = !websites->isChecked();
    const int total = Splitter1->width();
    tvQuillo->setVisible(!wasOn);
    Splitter1->setSizes({wasOn ? 3 : 185, std::max(1, total - (wasOn ? 3 : 185))});
    statusBar()->setVisible(websites->isChecked());
    PlaceOutlookPanel();
}

void TMainForm::RecordActivity()
{
    if (TimeoutFormExists())
        GetTimeoutForm().RecordActivity();
}

void TMainForm::StartInactivityLock()
{
    const int minutes = UserTimeoutMinutes(GetDataModule(), CurrentUser);
    if (minutes <= 0 || minutes > std::numeric_limits<int>::max() / 60)
        return;
    tiTimeOut->start();
    GetTimeoutForm().StartTimeout(minutes * 60, CurrentUser, CurrentPassword, CurrentFullName);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (OutlookPanel && watched == WebBrowser1View) {
        if (event->type() == QEvent::Resize)
            PlaceOutlookPanel();
        else if (event->type() == QEvent::ChildAdded)
            QTimer::singleShot(0, OutlookPanel, [this] { OutlookPanel->raise(); });
    }
    if ((event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty()) ||
        event->type() == QEvent::MouseMove)
        RecordActivity();
    if (event->type() == QEvent::KeyPress && (watched == URLs || watched == tvQuillo) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        ShowManual();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::AltModifier && (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left)) {
        QToolButton* b =
            button(event->key() == Qt::Key_Right ? QStringLiteral("ForwardBtn") : QStringLiteral("BackBtn"));
        if (b->isEnabled())
            b->click();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        ShowManual();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TMainForm::event(QEvent* event)
{
    if (event->type() == QEvent::Type(kOutlookClosedEvent)) {
        action(QStringLiteral("mnuViewOutlook"))->setChecked(false);
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    StatusPanel0->setMinimumWidth(std::max(0, width() - 150));
    PlaceOutlookPanel();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    TranslateCaptions();
    LoadWindowSettings();
    QuickLinks->LoadQuickLinks();
    StartCommandLineScript();
    if (OutlookInstalled()) {
        LoadOutlookSettings();
        if (OutlookAtStartup)
            CreateOutlookPanel();
    }
    UpdateToolButtons();
    UpdateTreeCommands();
    ShowingErrors([this] { StartInactivityLock(); })();
    URLs->setFocus();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The editor asks about its changes as on its own close; Cancel keeps both
    // windows. A paused debug run ends with the window. A script call still
    // under way goes on to its end (its Sleep returns at once), then the window
    // closes.
    if (authoring::TScriptEditor* editor = authoring::ScriptEditorIfCreated()) {
        if (editor->isVisible() && !editor->close()) {
            event->ignore();
            return;
        }
        editor->debugger().Abort();
    }
    if (script::ProcessRunHost().closeAfterRun(this, [this] { close(); })) {
        event->ignore();
        return;
    }
    StopScript();
    SaveWindowSettings();
    QuickLinks->ClearQuickLinks();
    event->accept();
    // The program ends with this window, also while another one (the
    // parameter window, say) is still open.
    QCoreApplication::quit();
}

} // namespace quillo
