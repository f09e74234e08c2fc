#include "Main.h"
#include "Manual.h"
#include "ProgramFolder.h"
#include "FieldText.h"

#include "About.h"
#include "BrowserConfig.h"
#include "Settings.h"
#include "Lang.h"
#include "Params.h"
#include "Prompts.h"
#include "QuickLinks.h"
#include "QuilloDM.h"
#include "RunReport.h"
#include "Script.h"
#include "ScriptTree.h"
#include "Session.h"
#include "ShowErrors.h"
#include "WebEngineDriver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTextStream>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <memory>

namespace quillo {


using script::ScriptForm;

namespace {

const char* const kButtonText = "Quillo Web Automation";

// Items shown to administrators only; their windows come with later work, so
// they stay disabled whatever the role allows (the "roleAllows" property).
const QStringList kAdminItems = {QStringLiteral("mnuUserAddNewUser"), QStringLiteral("mnuUserManageUsers"),
                                 QStringLiteral("mnuToolsEncryptConfig"), QStringLiteral("mnuToolsLangConfig")};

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
    WebBrowser1->view()->setObjectName(QStringLiteral("WebBrowser1"));
    createActions();
    createMenus();
    createLayout();

    // 2.-3. The role and the administrators' items.
    CurrentRole = DecryptText(CurrentUser, CurrentRole);
    const bool admin = CurrentRole == QLatin1String("ADMIN");
    for (const QString& name : kAdminItems) {
        action(name)->setProperty("roleAllows", admin);
        action(name)->setEnabled(false);
    }
    // 4. Caption.
    setWindowTitle(QStringLiteral("Quillo 2.4b - logged in as ") + CurrentFullName);
    // 5. The script tree.
    tvQuillo->BuildScriptTree(CurrentUser);
    // 6.-9. History, home page, temporary lists.
    HistoryIndex = -1;
    History.clear();
    ScriptForm().state().TempFiles.clear();
    ScriptForm().state().InlineScriptLines.clear();
    connectBrowser();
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
        if (CmdAutoClose && ScriptEnded)
            close();
    });
    tiTerminate->start();
    tiTimeOut = new QTimer(this);
    tiTimeOut->setObjectName(QStringLiteral("tiTimeOut"));
    tiTimeOut->setInterval(3000);
}

TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
    DeleteTempFiles();
    if (script::TScriptForm* host = script::ScriptFormIfCreated()) {
        if (host->ScriptTree == tvQuillo)
            host->ScriptTree = nullptr;
        if (host->ScriptBrowser() == WebBrowser1)
            host->setScriptBrowser(nullptr);
    }
}

QAction* TMainForm::addAction(const QString& name, const QString& text, const QKeySequence& key)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    QMainWindow::addAction(a);
    return a;
}

QAction* TMainForm::action(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

QToolButton* TMainForm::button(const QString& objectName) const
{
    return findChild<QToolButton*>(objectName);
}

void TMainForm::createActions()
{
    connect(addAction(QStringLiteral("BackAction"), QStringLiteral("Back")), &QAction::triggered, this,
            [this] { WebBrowser1->back(); });
    connect(addAction(QStringLiteral("ForwardAction"), QStringLiteral("Forward")), &QAction::triggered, this,
            [this] { WebBrowser1->forward(); });
    connect(addAction(QStringLiteral("StopAction"), QStringLiteral("Stop")), &QAction::triggered, this,
            [this] { WebBrowser1->stop(); });
    connect(addAction(QStringLiteral("RefreshAction"), QStringLiteral("Refresh")), &QAction::triggered, this,
            [this] { GoToAddress(); });
    connect(addAction(QStringLiteral("HomeAction"), QStringLiteral("Home")), &QAction::triggered, this, [this] {
        URLs->setEditText(CurrentHomePage);
        GoToAddress();
    });
    connect(addAction(QStringLiteral("ScriptAction"), QStringLiteral("Script")), &QAction::triggered, this, [this] {
        ScriptForm().ScriptTree = tvQuillo;
        ScriptForm().show();
        ScriptForm().setWindowState(ScriptForm().windowState() & ~Qt::WindowMinimized);
        ScriptForm().raise();
    });
    connect(addAction(QStringLiteral("ParametersAction"), QStringLiteral("Parameters")), &QAction::triggered, this,
            [] { ParamsForm().setVisible(!ParamsForm().isVisible()); });
    connect(addAction(QStringLiteral("RunAction"), QStringLiteral("Run")), &QAction::triggered, this,
            [this] { RunSelectedScript(); });
    connect(addAction(QStringLiteral("CaptureAction"), QStringLiteral("Capture")), &QAction::triggered, this,
            [] { QProcess::startDetached(companion(QStringLiteral("peekshot")), {}); });
    addAction(QStringLiteral("WizardAction"), QStringLiteral("Wizard"))->setEnabled(false);
    connect(addAction(QStringLiteral("TaskManAction"), QStringLiteral("Task Man")), &QAction::triggered, this, [this] {
        QProcess::startDetached(m_taskManagerPath, {});
        QProcess::startDetached(QFileInfo(m_taskManagerPath).absolutePath() + QStringLiteral("/quilloui"), {});
    });
    addAction(QStringLiteral("RecorderAction"), QStringLiteral("Recorder"))->setEnabled(false);
}

void TMainForm::createMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, this, &QWidget::close);
    file->actions().last()->setObjectName(QStringLiteral("mnuFileExit"));

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mnuView"));
    auto checkItem = [&](const QString& name, const QString& text, const QKeySequence& key = {}) {
        QAction* a = view->addAction(text);
        a->setObjectName(name);
        a->setCheckable(true);
        a->setChecked(true);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    connect(checkItem(QStringLiteral("mnuViewToolbar"), QStringLiteral("&Toolbar")), &QAction::triggered, this,
            [this](bool on) { CoolBar1->setVisible(on); });
    connect(checkItem(QStringLiteral("mnuViewStatusBar"), QStringLiteral("St&atus Bar")), &QAction::triggered, this,
            [this](bool on) { statusBar()->setVisible(on); });
    connect(checkItem(QStringLiteral("mnuViewWebsites"), QStringLiteral("&Websites"), Qt::Key_F3), &QAction::triggered,
            this, [this] { mnuViewWebsitesClick(); });
    // The calendar panel is not part of the program yet.
    QAction* outlook = checkItem(QStringLiteral("mnuViewOutlook"), QStringLiteral("&Outlook Bar"), Qt::Key_F4);
    outlook->setVisible(false);
    outlook->setEnabled(false);
    view->addSeparator();
    auto historyStep = [this](int step) {
        const int i = HistoryIndex + step;
        if (i < 0 || i >= History.size())
            return;
        URLs->setEditText(History.at(i));
        GoToAddress();
    };
    QAction* back = view->addAction(QStringLiteral("&Back"));
    back->setObjectName(QStringLiteral("mnuViewBack"));
    connect(back, &QAction::triggered, this, [historyStep] { historyStep(-1); });
    QAction* forward = view->addAction(QStringLiteral("&Forward"));
    forward->setObjectName(QStringLiteral("mnuViewForward"));
    connect(forward, &QAction::triggered, this, [historyStep] { historyStep(1); });
    QAction* stop = view->addAction(QStringLiteral("&Stop"));
    stop->setObjectName(QStringLiteral("mnuViewStop"));
    connect(stop, &QAction::triggered, action(QStringLiteral("StopAction")), &QAction::trigger);
    QAction* refresh = view->addAction(QStringLiteral("&Refresh"));
    refresh->setObjectName(QStringLiteral("mnuViewRefresh"));
    connect(refresh, &QAction::triggered, action(QStringLiteral("RefreshAction")), &QAction::trigger);

    QMenu* user = menuBar()->addMenu(QStringLiteral("&User"));
    user->setObjectName(QStringLiteral("mnuUser"));
    auto item = [](QMenu* menu, const QString& name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        return a;
    };
    item(user, QStringLiteral("mnuUserDeleteCurrent"), QStringLiteral("&Delete Current"))->setVisible(false);
    item(user, QStringLiteral("mnuUserAddNewUser"), QStringLiteral("&Add New User"));
    item(user, QStringLiteral("mnuUserManageUsers"), QStringLiteral("&Manage Users"));
    item(user, QStringLiteral("mnuUserChangeInfo"), QStringLiteral("&Change User Info"))->setEnabled(false);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    QAction* outlookConfig =
        item(tools, QStringLiteral("mnuToolsOutlookConfig"), QStringLiteral("&Outlook Configuration"));
    outlookConfig->setVisible(false);
    outlookConfig->setEnabled(false);
    item(tools, QStringLiteral("mnuToolsEncryptConfig"), QStringLiteral("&Encryption Configuration"));
    item(tools, QStringLiteral("mnuToolsLangConfig"), QStringLiteral("&Language Configuration"));
    QAction* ie = item(tools, QStringLiteral("mnuToolsAddQuilloToIE"), QStringLiteral("&Add Quillo to IE Toolbar"));
    ie->setCheckable(true);
    ie->setToolTip(QStringLiteral("Adds a Quillo button on the Internet Explorer Toolbar"));
    ie->setStatusTip(ie->toolTip());
    // The button starts the plug-in host: offered once that program is installed
    // beside this one, or to remove a button written earlier.
    const auto updateButtonItem = [ie] {
        const bool present = IEToolbarButtonPresent();
        ie->setChecked(present);
        ie->setEnabled(present || QFileInfo(ProgramDir() + QStringLiteral("qiloexpbr")).isExecutable());
    };
    updateButtonItem();
    connect(tools, &QMenu::aboutToShow, this, updateButtonItem);
    connect(ie, &QAction::triggered, this, ShowingErrors([this, ie] {
                const bool add = !IEToolbarButtonPresent();
                ie->setChecked(!add);
                SetIEToolbarButton(add);
                ie->setChecked(add);
            }));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction* manual = item(help, QStringLiteral("mnuOnlineHelp"), QStringLiteral("&User's Manual (PDF Format)"));
    manual->setShortcut(Qt::Key_F1);
    connect(manual, &QAction::triggered, this, [] { OpenManual(ProgramDir()); });
    QMenu* docs = help->addMenu(QStringLiteral("&Customer Documentations"));
    docs->menuAction()->setObjectName(QStringLiteral("mnuHelpCustDoc"));
    const QString site = QString::fromLatin1(kMakerPage);
    connect(item(docs, QStringLiteral("mnuHelpSamples"), QStringLiteral("&Samples Using Quillo APIs")),
            &QAction::triggered, this, [site] { script::OpenInNewBrowser(site + QStringLiteral("samples.html")); });
    connect(item(docs, QStringLiteral("mnuHelpPascalFunc"), QStringLiteral("&Pascal Functions && References")),
            &QAction::triggered, this, [site] { script::OpenInNewBrowser(site + QStringLiteral("functions.html")); });
    QMenu* services = help->addMenu(QStringLiteral("&Quillo Services"));
    services->menuAction()->setObjectName(QStringLiteral("mnuHelpServices"));
    connect(item(services, QStringLiteral("mnuHelpWhatsNew"), QStringLiteral("&What's New with Quillo")),
            &QAction::triggered, this, [site] { script::OpenInNewBrowser(site + QStringLiteral("news.html")); });
    item(services, QStringLiteral("mnuHelpBlogger"), QStringLiteral("Quillo &Blogger"))->setEnabled(false);
    help->addSeparator();
    connect(item(help, QStringLiteral("mnuHelpAbout"), QStringLiteral("&About...")), &QAction::triggered, this, [this] {
        TAboutBox box(this);
        box.exec();
    });

    // The tree's pop-up menu.
    pmTreeView = new QMenu(this);
    pmTreeView->setObjectName(QStringLiteral("pmTreeView"));
    connect(item(pmTreeView, QStringLiteral("pmnuLaunchwithIE"), QStringLiteral("&Launch in IE")), &QAction::triggered,
            this, [this] { LaunchScriptInIE(); });
    connect(item(pmTreeView, QStringLiteral("pmnuExecuteScript"), QStringLiteral("&Execute Script")),
            &QAction::triggered, this, [this] { RunSelectedScript(); });
    connect(item(pmTreeView, QStringLiteral("pmnuViewScript"), QStringLiteral("&View Script")), &QAction::triggered,
            action(QStringLiteral("ScriptAction")), &QAction::trigger);
    item(pmTreeView, QStringLiteral("pmnuDeleteScript"), QStringLiteral("&Delete Script"));
    pmTreeView->addSeparator();
    item(pmTreeView, QStringLiteral("pmnuRefreshTree"), QStringLiteral("&Refresh"))->setShortcut(Qt::Key_F5);
    item(pmTreeView, QStringLiteral("pmnuCreateFolder"), QStringLiteral("&Create Folder"));
    item(pmTreeView, QStringLiteral("pmnuDeleteFolder"), QStringLiteral("Dele&te Folder"));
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
    const QList<QPair<QString, QString>> buttons = {
        {QStringLiteral("BackBtn"), QStringLiteral("BackAction")},
        {QStringLiteral("ForwardBtn"), QStringLiteral("ForwardAction")},
        {QStringLiteral("StopBtn"), QStringLiteral("StopAction")},
        {QStringLiteral("RefreshBtn"), QStringLiteral("RefreshAction")},
        {QStringLiteral("HomeBtn"), QStringLiteral("HomeAction")},
        {QStringLiteral("ScriptBtn"), QStringLiteral("ScriptAction")},
        {QStringLiteral("ParamBtn"), QStringLiteral("ParametersAction")},
        {QStringLiteral("RunBtn"), QStringLiteral("RunAction")},
        {QStringLiteral("CaptureBtn"), QStringLiteral("CaptureAction")},
        {QStringLiteral("WizardBtn"), QStringLiteral("WizardAction")},
        {QStringLiteral("TaskManBtn"), QStringLiteral("TaskManAction")},
        {QStringLiteral("RecorderBtn"), QStringLiteral("RecorderAction")},
    };
    const QList<QStyle::StandardPixmap> icons = {
        QStyle::SP_ArrowBack,           QStyle::SP_ArrowForward, QStyle::SP_BrowserStop,
        QStyle::SP_BrowserReload,       QStyle::SP_DirHomeIcon,  QStyle::SP_FileDialogDetailedView,
        QStyle::SP_FileDialogInfoView,  QStyle::SP_MediaPlay,    QStyle::SP_DesktopIcon,
        QStyle::SP_FileDialogNewFolder, QStyle::SP_ComputerIcon, QStyle::SP_DialogSaveButton};
    for (int i = 0; i < buttons.size(); ++i) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(buttons[i].first);
        QAction* a = action(buttons[i].second);
        a->setIcon(style()->standardIcon(icons[i]));
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumSize(60, 36);
        b->setIconSize(QSize(18, 18));
        ToolBar1->addWidget(b);
    }
    topBand->addWidget(ToolBar1, 1);
    Animate1 = new QProgressBar(CoolBar1);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setFixedSize(60, 40);
    Animate1->setTextVisible(false);
    Animate1->setRange(0, 1);
    topBand->addWidget(Animate1);
    bands->addLayout(topBand);

    auto* addressBand = new QHBoxLayout;
    addressBand->addWidget(new QLabel(QStringLiteral("Address"), CoolBar1));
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
    linksBand->addWidget(new QLabel(QStringLiteral("Links"), CoolBar1));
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
    tvQuillo->setContextMenuPolicy(Qt::CustomContextMenu);
    tvQuillo->installEventFilter(this);
    treeLayout->addWidget(tvQuillo);
    Splitter1->addWidget(pnlTreeView);
    Splitter1->addWidget(WebBrowser1->view());
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({185, 800});
    connect(Splitter1, &QSplitter::splitterMoved, this,
            [this](int pos) { action(QStringLiteral("mnuViewWebsites"))->setChecked(pos > 3); });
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

    // The tree's commands.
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
    connect(action(QStringLiteral("pmnuDeleteScript")), &QAction::triggered, this,
            ShowingErrors([this] { tvQuillo->DeleteScript(); }));
    connect(action(QStringLiteral("pmnuRefreshTree")), &QAction::triggered, this,
            ShowingErrors([this] { tvQuillo->Refresh(); }));
    // F5 works in the tree, not only while its pop-up menu is open.
    QAction* refresh = action(QStringLiteral("pmnuRefreshTree"));
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    tvQuillo->addAction(refresh);
    connect(action(QStringLiteral("pmnuCreateFolder")), &QAction::triggered, this,
            ShowingErrors([this] { tvQuillo->CreateFolder(); }));
    connect(action(QStringLiteral("pmnuDeleteFolder")), &QAction::triggered, this,
            ShowingErrors([this] { tvQuillo->DeleteFolder(); }));
    connect(tvQuillo, &TScriptTree::treeRebuilt, this, [this] { UpdateTreeCommands(); });
    UpdateTreeCommands();
}

void TMainForm::connectBrowser()
{
    connect(WebBrowser1, &browser::PageDriver::beforeNavigate, this,
            [this](const QUrl& url, bool) { onBeforeNavigate(url.toString()); });
    // Page loads reach the script through the event loop, so that page
    // functions called from OnDocumentComplete may wait on the page.
    connect(
        WebBrowser1, &browser::PageDriver::documentComplete, this,
        [this](const QUrl& url, bool) { onDocumentComplete(url.toString()); }, Qt::QueuedConnection);
    connect(WebBrowser1, &browser::PageDriver::downloadBegin, this, [this] {
        button(QStringLiteral("StopBtn"))->setProperty("imageIndex", 4);
        Animate1->setRange(0, 0);
    });
    connect(WebBrowser1, &browser::PageDriver::downloadComplete, this, [this] {
        button(QStringLiteral("StopBtn"))->setProperty("imageIndex", 2);
        Animate1->setRange(0, 1);
    });
    ScriptForm().setScriptBrowser(WebBrowser1);
    ScriptForm().ScriptTree = tvQuillo;
}

void TMainForm::navigateTo(const QString& address)
{
    URLs->setEditText(address);
    GoToAddress();
}

void TMainForm::GoToAddress()
{
    AddToAddressList = true;
    WebBrowser1->navigate(script::ScriptAddress(URLs->currentText()));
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
    StatusPanel0->setText(WebBrowser1->url().toString());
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

void TMainForm::onDocumentComplete(const QString& address)
{
    script::TScriptForm& host = ScriptForm();
    try {
        host.DocumentCompleted(address);
    } catch (const std::exception& e) {
        prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        emit scriptFailed(run::RuntimeError);
    }
    host.ScriptTree = tvQuillo;
    try {
        host.CheckFunctionLink(address, true);
    } catch (const std::exception& e) {
        ShowError(e); // the selected script is gone or cannot be read
    }
    URLs->setEditText(address);
    StatusPanel0->setText(WebBrowser1->title());
}

bool TMainForm::RunSelectedScript()
{
    script::TScriptForm& host = ScriptForm();
    host.ScriptTree = tvQuillo;
    host.setScriptBrowser(WebBrowser1);
    if (tvQuillo->selectedCount() != 1)
        return false;
    if (host.StopWaitingRun()) {
        QTimer::singleShot(50, this, [this] { RunSelectedScript(); });
        return true;
    }
    host.state().RunIndex = 0;
    try {
        host.LoadSelectedScript(tvQuillo, 0);
    } catch (const std::exception& e) {
        host.state().RunIndex = -1;
        prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        emit scriptFailed(run::CannotRun);
        return false;
    }
    host.state().RunIndex = -1;
    if (!host.CompileScript()) {
        emit scriptFailed(run::CompileError);
        return false;
    }
    host.state().ExecuteBrowser = script::ebEmbedded;
    if (!host.ExecuteScript()) {
        emit scriptFailed(run::RuntimeError);
        return false;
    }
    return true;
}

void TMainForm::tvQuilloDblClick()
{
    QTreeWidgetItem* node = tvQuillo->selectedNode();
    if (!node || node->text(0) == QLatin1String("Generic") || node->text(0).toUpper() == CurrentUser.toUpper() ||
        TScriptTree::imageIndex(node) == kImageFolder)
        return;
    RunSelectedScript();
}

void TMainForm::LaunchScriptInIE()
{
    QTreeWidgetItem* node = tvQuillo->selectedNode();
    if (!node || tvQuillo->isRoot(node))
        return;
    CurrentScriptPath = tvQuillo->NodeToPath(node);
    if (!QFileInfo::exists(CurrentScriptPath))
        return;
    QStringList lines;
    QFile file(CurrentScriptPath);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QString start = script::FindStartAddress(lines);
    script::TScriptForm& host = ScriptForm();
    host.ScriptTree = tvQuillo;
    if (tvQuillo->selectedCount() != 1)
        return;
    if (host.StopWaitingRun()) {
        QTimer::singleShot(50, this, [this] { LaunchScriptInIE(); });
        return;
    }
    try {
        host.LoadSelectedScript(tvQuillo, 0);
    } catch (const std::exception& e) {
        prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        return;
    }
    if (!host.CompileScript()) {
        emit scriptFailed(run::CompileError);
        return;
    }
    host.OpenInExternalBrowser(start.isEmpty() ? QStringLiteral("about:blank") : start);
    if (!host.ExternalBrowser()) {
        prompts().showMessage(host.lastBrowserError(), MessageKind::Error);
        emit scriptFailed(run::CannotRun);
        return;
    }
    if (!host.ExecuteScript())
        emit scriptFailed(run::RuntimeError);
}

QString TMainForm::FunctionPageDir()
{
    const QString program = ProgramDir();
    if (QFileInfo(program).isWritable())
        return program;
    const QString dir = ConfigDir() + QStringLiteral("/pages/");
    QDir().mkpath(dir);
    return dir;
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
    script::TScriptForm& host = ScriptForm();
    host.FunctionAddresses.clear();
    const QString dir = FunctionPageDir();
    const QString page = dir + QStringLiteral("functemp.html");
    if (QFile::exists(page) && !QFile::remove(page) && QFile::exists(page) && !QFileInfo(page).isWritable()) {
        prompts().showMessage(QStringLiteral("Quillo Error: Unable to Delete ") + page, MessageKind::Error);
        return;
    }
    auto write = [&page](const QString& line) {
        QFile out(page);
        if (!out.open(QIODevice::Append | QIODevice::Text))
            return false;
        out.write((line + QLatin1Char('\n')).toUtf8());
        return true;
    };
    const QString frame = dir + QStringLiteral("NBFunc.html");
    if (!QFile::exists(frame)) {
        QFile out(frame);
        if (out.open(QIODevice::WriteOnly))
            out.write("<html><head><title>Script functions</title></head>\n"
                      "<body style=\"margin:0\"><iframe src=\"functemp.html\" "
                      "style=\"border:0;width:100%;height:100%\"></iframe></body></html>\n");
    }
    if (!write(QStringLiteral("<b><font size=\"4\" face=\"Arial\" color=\"#800080\">") +
               QFileInfo(file).completeBaseName() + QStringLiteral("</font></b>")) ||
        !write(QStringLiteral("<BR><BR>")))
        return;
    QFile in(file);
    if (in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        static const QString marker = QStringLiteral("QUILLOFUNCTION('");
        const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            const qsizetype at = line.toUpper().indexOf(marker);
            if (at < 0)
                continue;
            const qsizetype start = at + marker.size();
            const qsizetype end = line.indexOf(QStringLiteral("')"), start);
            const QString inner = (end < 0 ? line.mid(start) : line.mid(start, end - start)).trimmed();
            const qsizetype comma = inner.indexOf(QLatin1Char(','));
            QString name = (comma < 0 ? inner : inner.left(comma)).trimmed().remove(QLatin1Char('\''));
            QString address = (comma < 0 ? QString() : inner.mid(comma + 1)).trimmed().remove(QLatin1Char('\''));
            if (!write(QStringLiteral("<a target=\"_parent\" href=") + address + QLatin1Char('>') + name +
                       QStringLiteral("</a><BR>")))
                break;
            host.FunctionAddresses.append(address);
            WebBrowser1->navigate(QUrl::fromLocalFile(frame));
        }
    }
    if (host.FunctionAddresses.isEmpty() && WebBrowser1->url().toString().contains(QLatin1String("NBFunc.html"))) {
        URLs->setEditText(CurrentHomePage);
        if (!CurrentHomePage.isEmpty())
            WebBrowser1->navigate(script::ScriptAddress(CurrentHomePage));
        tvQuillo->setFocus();
    }
}

void TMainForm::UpdateTreeCommands()
{
    const int image = TScriptTree::imageIndex(tvQuillo->selectedNode());
    const bool folder = image == kImageFolder;
    const bool scriptNode = image == kImageLogin || image == kImageSearch;
    action(QStringLiteral("pmnuDeleteFolder"))->setVisible(folder);
    for (const char* name : {"pmnuViewScript", "pmnuDeleteScript", "pmnuExecuteScript", "pmnuLaunchwithIE"})
        action(QString::fromLatin1(name))->setVisible(scriptNode);
    action(QStringLiteral("ScriptAction"))->setEnabled(scriptNode);
    action(QStringLiteral("RunAction"))->setEnabled(scriptNode);
}

void TMainForm::tiExecuteScriptTimer()
{
    if (CmdExecInIE == 1)
        LaunchScriptInIE();
    else
        tvQuilloDblClick();
    tiExecuteScript->stop();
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

void TMainForm::TranslateCaptions()
{
    const QStringList toolbarKeys = {QStringLiteral("BACK"),    QStringLiteral("FORWARD"), QStringLiteral("STOP"),
                                     QStringLiteral("REFRESH"), QStringLiteral("HOME"),    QStringLiteral("SCRIPT"),
                                     QStringLiteral("PARAM"),   QStringLiteral("RUN"),     QStringLiteral("CAPTURE"),
                                     QStringLiteral("WIZARD"),  QStringLiteral("NTM"),     QStringLiteral("RECORDER")};
    const QStringList actions = {
        QStringLiteral("BackAction"),       QStringLiteral("ForwardAction"), QStringLiteral("StopAction"),
        QStringLiteral("RefreshAction"),    QStringLiteral("HomeAction"),    QStringLiteral("ScriptAction"),
        QStringLiteral("ParametersAction"), QStringLiteral("RunAction"),     QStringLiteral("CaptureAction"),
        QStringLiteral("WizardAction"),     QStringLiteral("TaskManAction"), QStringLiteral("RecorderAction")};
    for (int i = 0; i < actions.size(); ++i)
        action(actions[i])->setText(TranslateText(QStringLiteral("MAIN_TOOLBAR_BUTTON_") + toolbarKeys[i]));
    const QList<QPair<const char*, const char*>> menu = {
        {"mnuFile", "MAIN_MENU_FILE"},
        {"mnuFileExit", "MAIN_MENU_FILE_EXIT"},
        {"mnuView", "MAIN_MENU_VIEW"},
        {"mnuViewToolbar", "MAIN_MENU_VIEW_TOOLBAR"},
        {"mnuViewStatusBar", "MAIN_MENU_VIEW_STATUS"},
        {"mnuViewWebsites", "MAIN_MENU_VIEW_WEBSITES"},
        {"mnuViewOutlook", "MAIN_MENU_VIEW_OUTLOOKBAR"},
        {"mnuViewBack", "MAIN_MENU_VIEW_BACK"},
        {"mnuViewForward", "MAIN_MENU_VIEW_FORWARD"},
        {"mnuViewStop", "MAIN_MENU_VIEW_STOP"},
        {"mnuViewRefresh", "MAIN_MENU_VIEW_REFRESH"},
        {"mnuUser", "MAIN_MENU_USER"},
        {"mnuUserDeleteCurrent", "MAIN_MENU_USER_DELETE"},
        {"mnuUserAddNewUser", "MAIN_MENU_USER_ADD"},
        {"mnuUserManageUsers", "MAIN_MENU_USER_MANAGE"},
        {"mnuUserChangeInfo", "MAIN_MENU_USER_CHANGE_INFO"},
        {"mnuTools", "MAIN_MENU_TOOLS"},
        {"mnuToolsOutlookConfig", "MAIN_MENU_TOOLS_OUTLOOK"},
        {"mnuToolsEncryptConfig", "MAIN_MENU_TOOLS_ENCRYPT"},
        {"mnuToolsLangConfig", "MAIN_MENU_TOOLS_LANGUAGE"},
        {"mnuToolsAddQuilloToIE", "MAIN_MENU_TOOLS_IE_TOOLBAR"},
        {"mnuHelp", "MAIN_MENU_HELP"},
        {"mnuOnlineHelp", "MAIN_MENU_HELP_MANUAL"},
        {"mnuHelpCustDoc", "MAIN_MENU_HELP_CUST_DOC"},
        {"mnuHelpSamples", "MAIN_MENU_HELP_CUST_DOC_SAMPLES"},
        {"mnuHelpPascalFunc", "MAIN_MENU_HELP_CUST_DOC_PASCAL_FUNC"},
        {"mnuHelpServices", "MAIN_MENU_HELP_SERVICES"},
        {"mnuHelpWhatsNew", "MAIN_MENU_HELP_SERVICES_NEW"},
        {"mnuHelpBlogger", "MAIN_MENU_HELP_SERVICES_BLOGGER"},
        {"mnuHelpAbout", "MAIN_MENU_HELP_ABOUT"},
        {"pmnuLaunchwithIE", "TREEVIEW_POPUP_MENU_IE"},
        {"pmnuExecuteScript", "TREEVIEW_POPUP_MENU_EXEC"},
        {"pmnuViewScript", "TREEVIEW_POPUP_MENU_VIEW"},
        {"pmnuDeleteScript", "TREEVIEW_POPUP_MENU_DELETE_SCRIPT"},
        {"pmnuRefreshTree", "TREEVIEW_POPUP_MENU_REFRESH"},
        {"pmnuCreateFolder", "TREEVIEW_POPUP_MENU_CREATE_FOLDER"},
        {"pmnuDeleteFolder", "TREEVIEW_POPUP_MENU_DELETE_FOLDER"},
    };
    for (const auto& [name, key] : menu) {
        QAction* a = action(QString::fromLatin1(name));
        if (!a)
            if (QMenu* m = findChild<QMenu*>(QString::fromLatin1(name)))
                a = m->menuAction();
        if (a)
            a->setText(TranslateText(QString::fromLatin1(key)));
    }
    ToolBarQuickLinks->setToolTip(TranslateText(QStringLiteral("HINT_QUICK_LINKS")).remove(QLatin1Char('&')));
}

void TMainForm::LoadWindowSettings()
{
    const FormPlacement p = LoadFormPlacement();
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
    // The recorder window comes with later work: its button stays off.
    action(QStringLiteral("RecorderAction"))->setEnabled(false);
}

void TMainForm::DeleteTempFiles()
{
    script::TScriptForm* host = script::ScriptFormIfCreated();
    if (!host)
        return;
    script::HostState& state = host->state();
    for (const QString& file : std::as_const(state.TempFiles))
        if (QFile::exists(file))
            QFile::remove(file);
    state.TempFiles.clear();
    state.InlineScriptLines.clear();
}

QString TMainForm::BrowserButtonManifestPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/chromium/NativeMessagingHosts/org.quillo.qiloexpbr.json");
}

bool TMainForm::IEToolbarButtonPresent()
{
    QFile file(BrowserButtonManifestPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
    return manifest.value(QStringLiteral("description")).toString().trimmed().toUpper() ==
           QString::fromLatin1(kButtonText).toUpper();
}

void TMainForm::SetIEToolbarButton(bool add)
{
    const QString path = BrowserButtonManifestPath();
    if (add) {
        const QString icon = ProgramDir() + QStringLiteral("quillo.ico");
        QJsonObject manifest {
            {QStringLiteral("name"), QStringLiteral("org.quillo.qiloexpbr")},
            {QStringLiteral("description"), QString::fromLatin1(kButtonText)},
            {QStringLiteral("path"), ProgramDir() + QStringLiteral("qiloexpbr")},
            {QStringLiteral("type"), QStringLiteral("stdio")},
            {QStringLiteral("menu_status_bar"), QStringLiteral("Run Quillo")},
            {QStringLiteral("exec"), ProgramDir() + QStringLiteral("quillo")},
            {QStringLiteral("band_clsid"), QString::fromLatin1(script::kPluginBarId)},
            {QStringLiteral("icon"), QFile::exists(icon) ? icon : QStringLiteral(",4")},
            {QStringLiteral("allowed_origins"), QJsonArray()},
        };
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(QJsonDocument(manifest).toJson()) < 0)
            throw std::runtime_error(("Cannot write " + path).toStdString());
        prompts().showMessage(
            QStringLiteral("You will need to restart Internet Explorer in order to see the Quillo button."),
            MessageKind::Information);
    } else {
        if (QFile::exists(path) && !QFile::remove(path))
            throw std::runtime_error(("Cannot remove " + path).toStdString());
        prompts().showMessage(
            QStringLiteral("The Quillo button will no longer be available in Internet Explorer after you restart it."),
            MessageKind::Information);
    }
}

void TMainForm::mnuViewWebsitesClick()
{
    QAction* websites = action(QStringLiteral("mnuViewWebsites"));
    // triggered() has toggled the check mark already: it was on when it is now off.
    const bool wasOn = !websites->isChecked();
    const int total = Splitter1->width();
    Splitter1->setSizes({wasOn ? 3 : 185, std::max(1, total - (wasOn ? 3 : 185))});
    statusBar()->setVisible(websites->isChecked());
}

void TMainForm::RecordActivity()
{
    LastActivityDate = QDate::currentDate();
    LastActivitySeconds = QTime::currentTime().msecsSinceStartOfDay() / 1000;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty()) ||
        event->type() == QEvent::MouseMove)
        RecordActivity();
    if (event->type() == QEvent::KeyPress && (watched == URLs || watched == tvQuillo) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        OpenManual(ProgramDir());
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
        OpenManual(ProgramDir());
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TMainForm::event(QEvent* event)
{
    if (event->type() == QEvent::Type(kDefaultAddressEvent)) {
        navigateTo(QString::fromLatin1(kDefaultAddress));
        return true;
    }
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
    ScriptForm().setScriptBrowser(WebBrowser1);
    TranslateCaptions();
    LoadWindowSettings();
    QuickLinks->LoadQuickLinks();
    StartCommandLineScript();
    UpdateToolButtons();
    UpdateTreeCommands();
    URLs->setFocus();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    SaveWindowSettings();
    QuickLinks->ClearQuickLinks();
    event->accept();
    // The program ends with this window, also while the script or parameter
    // window is still open.
    QCoreApplication::quit();
}

} // namespace quillo
