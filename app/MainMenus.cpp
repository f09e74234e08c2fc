/*
 * Builds the main window's tool-bar actions, tool buttons, menu bar and script-tree pop-up menu,
 * and later adjusts them for the user's role, the selected tree node and the language.
 * CreateMainActions has to run before FillMainToolBar and CreateMainMenus, because both look the
 * tool-bar actions up by object name through TMainForm::action: the View menu's Stop and Refresh
 * and the tree's View Script trigger them. Every item gets an object name. ApplyMainRole,
 * UpdateTreeMenuItems and TranslateMainMenus find items again through those names and the tables
 * below, so no pointers are kept. Captions mentioning the Windows browser go through
 * platformBrowserText, both when built and after each translation.
 */
#include "app/MainMenus.h"

#include "app/About.h"
#include "admin/AddUser.h"
#include "chromium-panel/BrowserButton.h"
#include "functions/BrowserConfig.h"
#include "admin/ChangeCUD.h"
#include "admin/EncryptForm.h"
#include "locale/Lang.h"
#include "admin/LangForm.h"
#include "app/Main.h"
#include "core/Manual.h"
#include "app/Params.h"
#include "platform/ProgramFolder.h"
#include "platform/Prompts.h"
#include "app/QuickLinks.h"
#include "app/ScriptTree.h"
#include "platform/ShowErrors.h"
#include "admin/Users.h"
#include "browser/WebEngineDriver.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace quillo {

namespace {

// The tool bar: each button, its action, its icon and its caption's key.
struct ToolBarEntry {
    // Object name given to the QToolButton that FillMainToolBar creates for this entry.
    const char* button;
    // Object name of the QAction the button shows; TMainForm::action and toolAction both match on
    // this string.
    const char* action;
    // Untranslated caption, shown until TranslateMainMenus replaces it.
    const char* text;
    QStyle::StandardPixmap icon;
    // Suffix of the text-table key, appended to "MAIN_TOOLBAR_BUTTON_", so "NTM" gives
    // "MAIN_TOOLBAR_BUTTON_NTM".
    const char* captionKey;
};
// Table order is button order on the tool bar, and toolAction only creates actions whose names
// appear here.
const ToolBarEntry kToolBar[] = {
    {"BackBtn", "BackAction", "Back", QStyle::SP_ArrowBack, "BACK"},
    {"ForwardBtn", "ForwardAction", "Forward", QStyle::SP_ArrowForward, "FORWARD"},
    {"StopBtn", "StopAction", "Stop", QStyle::SP_BrowserStop, "STOP"},
    {"RefreshBtn", "RefreshAction", "Refresh", QStyle::SP_BrowserReload, "REFRESH"},
    {"HomeBtn", "HomeAction", "Home", QStyle::SP_DirHomeIcon, "HOME"},
    {"ScriptBtn", "ScriptAction", "Script", QStyle::SP_FileDialogDetailedView, "SCRIPT"},
    {"ParamBtn", "ParametersAction", "Parameters", QStyle::SP_FileDialogInfoView, "PARAM"},
    {"RunBtn", "RunAction", "Run", QStyle::SP_MediaPlay, "RUN"},
    {"CaptureBtn", "CaptureAction", "Capture", QStyle::SP_DesktopIcon, "CAPTURE"},
    {"WizardBtn", "WizardAction", "Wizard", QStyle::SP_FileDialogNewFolder, "WIZARD"},
    {"TaskManBtn", "TaskManAction", "Task Man", QStyle::SP_ComputerIcon, "NTM"},
    {"RecorderBtn", "RecorderAction", "Recorder", QStyle::SP_DialogSaveButton, "RECORDER"},
};

// Items for administrators only: enabled exactly for that role.
const char* const kAdminItems[] = {"mnuUserAddNewUser", "mnuUserManageUsers", "mnuToolsEncryptConfig",
                                   "mnuToolsLangConfig"};

// Menu items (or menus) and the keys of their captions in the text table.
const QPair<const char*, const char*> kMenuCaptions[] = {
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

// Captions that name the Windows browser name the stand-alone browser here.
QString platformBrowserText(QString text)
{
    // Runs before the plain browser pattern so a whole "(the) IE Toolbar" phrase becomes one "the
    // Chromium Toolbar": "on the Internet Explorer Toolbar" turns into "on the Chromium Toolbar"
    // rather than "on the Chromium Toolbar" with a doubled article.
    static const QRegularExpression toolbar(QStringLiteral("\\b(the )?(IE|Internet Explorer) Toolbar\\b"));
    // Word boundaries keep words that merely contain the letters, such as "IEEE", unchanged;
    // "&Launch in IE" becomes "&Launch in Chromium".
    static const QRegularExpression browser(QStringLiteral("\\b(IE|Internet Explorer)\\b"));
    return text.replace(toolbar, QStringLiteral("the Chromium Toolbar")).replace(browser, QStringLiteral("Chromium"));
}

// Every menu entry is made here so it carries the object name that the caption and role tables
// refer to.
QAction* item(QMenu* menu, const QString& name, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

// Creates the action under the window and adds it to the window, so its shortcut (Escape for Stop)
// fires wherever focus is in the window. Returns nullptr when the name is not in kToolBar.
QAction* toolAction(TMainForm& window, const char* name)
{
    for (const ToolBarEntry& entry : kToolBar)
        if (qstrcmp(entry.action, name) == 0) {
            auto* a = new QAction(QString::fromLatin1(entry.text), &window);
            a->setObjectName(QString::fromLatin1(name));
            window.addAction(a);
            return a;
        }
    return nullptr;
}

// The check items start checked because the tool bar, status bar and tree they control start
// visible.
void createViewMenu(TMainForm& window)
{
    QMenu* view = window.menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mnuView"));
    auto checkItem = [&](const QString& name, const QString& text, const QKeySequence& key = {}) {
        QAction* a = item(view, name, text);
        a->setCheckable(true);
        a->setChecked(true);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    // triggered carries the item's new checked state, which becomes the tool bar's visibility
    // directly.
    QObject::connect(checkItem(QStringLiteral("mnuViewToolbar"), QStringLiteral("&Toolbar")), &QAction::triggered,
                     &window, [&window](bool on) { window.CoolBar1->setVisible(on); });
    QObject::connect(checkItem(QStringLiteral("mnuViewStatusBar"), QStringLiteral("St&atus Bar")), &QAction::triggered,
                     &window, [&window](bool on) { window.statusBar()->setVisible(on); });
    QObject::connect(checkItem(QStringLiteral("mnuViewWebsites"), QStringLiteral("&Websites"), Qt::Key_F3),
                     &QAction::triggered, &window, [&window] { window.mnuViewWebsitesClick(); });
    // Offered once the calendar panel exists (TMainForm::UpdateOutlookMenus).
    QAction* outlook = checkItem(QStringLiteral("mnuViewOutlook"), QStringLiteral("&Outlook Bar"), Qt::Key_F4);
    outlook->setVisible(false);
    outlook->setEnabled(false);
    // The new checked state is passed on, so the handler knows whether to show or hide the panel.
    QObject::connect(outlook, &QAction::triggered, &window, [&window](bool on) { window.mnuViewOutlookClick(on); });
    view->addSeparator();
    // Steps through the window's own History list via HistoryStep; the tool bar's Back calls the
    // browser's back() instead.
    QObject::connect(item(view, QStringLiteral("mnuViewBack"), QStringLiteral("&Back")), &QAction::triggered, &window,
                     [&window] { window.HistoryStep(-1); });
    QObject::connect(item(view, QStringLiteral("mnuViewForward"), QStringLiteral("&Forward")), &QAction::triggered,
                     &window, [&window] { window.HistoryStep(1); });
    // Stop and Refresh re-trigger the tool-bar actions, so menu and button run the same handler;
    // this needs CreateMainActions to have run already.
    QObject::connect(item(view, QStringLiteral("mnuViewStop"), QStringLiteral("&Stop")), &QAction::triggered,
                     window.action(QStringLiteral("StopAction")), &QAction::trigger);
    QObject::connect(item(view, QStringLiteral("mnuViewRefresh"), QStringLiteral("&Refresh")), &QAction::triggered,
                     window.action(QStringLiteral("RefreshAction")), &QAction::trigger);
}

void createToolsMenu(TMainForm& window)
{
    QMenu* tools = window.menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    QAction* outlookConfig =
        item(tools, QStringLiteral("mnuToolsOutlookConfig"), QStringLiteral("&Outlook Configuration"));
    QObject::connect(outlookConfig, &QAction::triggered, &window,
                     ShowingErrors([&window] { window.mnuToolsOutlookConfigClick(); }));
    QObject::connect(item(tools, QStringLiteral("mnuToolsEncryptConfig"), QStringLiteral("&Encryption Configuration")),
                     &QAction::triggered, &window, [&window] {
                         // A modal dialog on the stack: it is destroyed when exec returns.
                         TEncryptForm form(&window);
                         form.exec();
                     });
    QObject::connect(item(tools, QStringLiteral("mnuToolsLangConfig"), QStringLiteral("&Language Configuration")),
                     &QAction::triggered, &window, [] { LangForm().exec(); });
    QAction* ie = item(tools, QStringLiteral("mnuToolsAddQuilloToIE"),
                       platformBrowserText(QStringLiteral("&Add Quillo to IE Toolbar")));
    ie->setCheckable(true);
    ie->setToolTip(platformBrowserText(QStringLiteral("Adds a Quillo button on the Internet Explorer Toolbar")));
    ie->setStatusTip(ie->toolTip());
    // The button starts the plug-in host: offered once that program is installed
    // beside this one, or to remove a button written earlier.
    const auto updateButtonItem = [ie] {
        // Checked mirrors whether the button is written. The item stays usable when the button can
        // be removed, or when the plug-in host is installed so a button can be added.
        const bool present = band::BrowserButtonPresent();
        ie->setChecked(present);
        ie->setEnabled(present || band::PlugInHostInstalled());
    };
    updateButtonItem();
    // Re-reads both states each time the menu opens, so the item reflects the present state rather
    // than the state at start-up.
    QObject::connect(tools, &QMenu::aboutToShow, &window, updateButtonItem);
    // Decides from the real button state, not from the check mark, which Qt has already flipped.
    // The check is first set back to the old state, so if SetBrowserButton does not return
    // normally the item still shows the unchanged state; only after it returns is the new state
    // shown.
    QObject::connect(ie, &QAction::triggered, &window, ShowingErrors([ie] {
                         const bool add = !band::BrowserButtonPresent();
                         ie->setChecked(!add);
                         band::SetBrowserButton(add);
                         ie->setChecked(add);
                     }));
}

void createHelpMenu(TMainForm& window)
{
    QMenu* help = window.menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction* manual = item(help, QStringLiteral("mnuOnlineHelp"), QStringLiteral("&User's Manual (PDF Format)"));
    manual->setShortcut(Qt::Key_F1);
    QObject::connect(manual, &QAction::triggered, &window, [&window] { window.ShowManual(); });
    QMenu* docs = help->addMenu(QStringLiteral("&Customer Documentations"));
    docs->menuAction()->setObjectName(QStringLiteral("mnuHelpCustDoc"));
    // The samples page and the function reference are built with the manual and
    // sit beside it; they open in a new browser window.
    const auto openDocument = [&window](QAction* a, const char* page) {
        // The path is built and checked on each trigger; a missing file gives a message instead of
        // opening a browser on a dead file URL.
        QObject::connect(a, &QAction::triggered, &window, ShowingErrors([page] {
                             const QString path = DocumentationDir() + QString::fromLatin1(page);
                             if (!QFileInfo::exists(path))
                                 prompts().showMessage(QStringLiteral("Cannot locate ") + path);
                             else
                                 script::OpenInNewBrowser(QUrl::fromLocalFile(path).toString());
                         }));
    };
    openDocument(item(docs, QStringLiteral("mnuHelpSamples"), QStringLiteral("&Samples Using Quillo APIs")),
                 "samples.html");
    openDocument(item(docs, QStringLiteral("mnuHelpPascalFunc"), QStringLiteral("&Pascal Functions && References")),
                 "functions.html");
    const QString site = QString::fromLatin1(kMakerPage);
    // Appends the page name to kMakerPage; "news.html" opens that page in a new browser window.
    const auto openPage = [&window, site](QAction* a, const char* page) {
        QObject::connect(a, &QAction::triggered, &window,
                         [site, page] { script::OpenInNewBrowser(site + QString::fromLatin1(page)); });
    };
    QMenu* services = help->addMenu(QStringLiteral("&Quillo Services"));
    services->menuAction()->setObjectName(QStringLiteral("mnuHelpServices"));
    openPage(item(services, QStringLiteral("mnuHelpWhatsNew"), QStringLiteral("&What's New with Quillo")), "news.html");
    // Shown greyed, with no handler connected.
    item(services, QStringLiteral("mnuHelpBlogger"), QStringLiteral("Quillo &Blogger"))->setEnabled(false);
    help->addSeparator();
    QObject::connect(item(help, QStringLiteral("mnuHelpAbout"), QStringLiteral("&About...")), &QAction::triggered,
                     &window, [&window] {
                         TAboutBox box(&window);
                         box.exec();
                     });
}

void createTreeMenu(TMainForm& window)
{
    TScriptTree* tree = window.tvQuillo;
    // Kept in pmTreeView as well, so the window can pop it up; its items are also reachable
    // through window.action for UpdateTreeMenuItems.
    QMenu* menu = window.pmTreeView = new QMenu(&window);
    menu->setObjectName(QStringLiteral("pmTreeView"));
    // Launch opens a stand-alone browser window on the script's start address; Execute Script
    // below runs it in this window's browser.
    QObject::connect(
        item(menu, QStringLiteral("pmnuLaunchwithIE"), platformBrowserText(QStringLiteral("&Launch in IE"))),
        &QAction::triggered, &window, [&window] { window.RunSelectedScript(RunWhere::StandAlone); });
    QObject::connect(item(menu, QStringLiteral("pmnuExecuteScript"), QStringLiteral("&Execute Script")),
                     &QAction::triggered, &window, [&window] { window.RunSelectedScript(RunWhere::Embedded); });
    QObject::connect(item(menu, QStringLiteral("pmnuViewScript"), QStringLiteral("&View Script")), &QAction::triggered,
                     window.action(QStringLiteral("ScriptAction")), &QAction::trigger);
    QObject::connect(item(menu, QStringLiteral("pmnuDeleteScript"), QStringLiteral("&Delete Script")),
                     &QAction::triggered, &window, ShowingErrors([tree] { tree->DeleteScript(); }));
    menu->addSeparator();
    QAction* refresh = item(menu, QStringLiteral("pmnuRefreshTree"), QStringLiteral("&Refresh"));
    refresh->setShortcut(Qt::Key_F5);
    QObject::connect(refresh, &QAction::triggered, &window, ShowingErrors([tree] { tree->Refresh(); }));
    // F5 works in the tree, not only while its pop-up menu is open.
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // With WidgetWithChildrenShortcut the shortcut is live only while focus is in the tree or its
    // children, so F5 does not clash elsewhere.
    tree->addAction(refresh);
    QObject::connect(item(menu, QStringLiteral("pmnuCreateFolder"), QStringLiteral("&Create Folder")),
                     &QAction::triggered, &window, ShowingErrors([tree] { tree->CreateFolder(); }));
    QObject::connect(item(menu, QStringLiteral("pmnuDeleteFolder"), QStringLiteral("Dele&te Folder")),
                     &QAction::triggered, &window, ShowingErrors([tree] { tree->DeleteFolder(); }));
}

} // namespace

// Captures WebBrowser1 by pointer, so the browser must exist before this runs. Each handler
// forwards to a TMainForm method or to the browser.
void CreateMainActions(TMainForm& window)
{
    browser::WebEngineDriver* page = window.WebBrowser1;
    QObject::connect(toolAction(window, "BackAction"), &QAction::triggered, &window, [page] { page->back(); });
    QObject::connect(toolAction(window, "ForwardAction"), &QAction::triggered, &window, [page] { page->forward(); });
    // Stop (also Escape) ends a running script as well as the page's loading.
    QAction* stop = toolAction(window, "StopAction");
    stop->setShortcut(QKeySequence(Qt::Key_Escape));
    // Stops the page's loading first, then ends a running or waiting script.
    QObject::connect(stop, &QAction::triggered, &window, [page, &window] {
        page->stop();
        window.StopScript();
    });
    // Refresh goes back to the address box's address through GoToAddress rather than reloading the
    // current page.
    QObject::connect(toolAction(window, "RefreshAction"), &QAction::triggered, &window,
                     [&window] { window.GoToAddress(); });
    QObject::connect(toolAction(window, "HomeAction"), &QAction::triggered, &window, [&window] { window.GoHome(); });
    QObject::connect(toolAction(window, "ScriptAction"), &QAction::triggered, &window,
                     [&window] { window.ShowScriptWindow(); });
    QObject::connect(toolAction(window, "ParametersAction"), &QAction::triggered, &window,
                     [] { ParamsForm().setVisible(!ParamsForm().isVisible()); });
    QObject::connect(toolAction(window, "RunAction"), &QAction::triggered, &window,
                     [&window] { window.RunSelectedScript(RunWhere::Embedded); });
    QObject::connect(toolAction(window, "CaptureAction"), &QAction::triggered, &window,
                     [&window] { window.StartCapture(); });
    QObject::connect(toolAction(window, "WizardAction"), &QAction::triggered, &window,
                     [&window] { window.ToggleWizard(); });
    QObject::connect(toolAction(window, "TaskManAction"), &QAction::triggered, &window,
                     [&window] { window.StartTaskManager(); });
    QObject::connect(toolAction(window, "RecorderAction"), &QAction::triggered, &window,
                     [&window] { window.ShowRecorder(); });
}

// One button per kToolBar entry, in table order. The icon is set on the action itself. Through
// setDefaultAction the button follows its action, so a disabled RunAction greys the Run button and
// a new caption relabels it.
void FillMainToolBar(TMainForm& window, QToolBar* bar)
{
    for (const ToolBarEntry& entry : kToolBar) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(entry.button));
        QAction* a = window.action(QString::fromLatin1(entry.action));
        a->setIcon(window.style()->standardIcon(entry.icon));
        b->setDefaultAction(a);
        // Caption under the icon, with a minimum size so buttons keep one width whatever the
        // translated text.
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumSize(60, 36);
        b->setIconSize(QSize(18, 18));
        bar->addWidget(b);
    }
}

// The menu bar gets File, View, User, Tools and Help in that order; the tree pop-up menu is built
// last and is not on the bar.
void CreateMainMenus(TMainForm& window)
{
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QObject::connect(item(file, QStringLiteral("mnuFileExit"), QStringLiteral("E&xit")), &QAction::triggered, &window,
                     &QWidget::close);

    createViewMenu(window);

    QMenu* user = window.menuBar()->addMenu(QStringLiteral("&User"));
    user->setObjectName(QStringLiteral("mnuUser"));
    // Created only so the caption table finds it; it stays hidden and has no handler.
    item(user, QStringLiteral("mnuUserDeleteCurrent"), QStringLiteral("&Delete Current"))->setVisible(false);
    QObject::connect(item(user, QStringLiteral("mnuUserAddNewUser"), QStringLiteral("&Add New User")),
                     &QAction::triggered, &window, [&window] {
                         TAddUserForm form(&window);
                         // Only an accepted dialog adds the user; Cancel changes nothing.
                         if (form.exec() == QDialog::Accepted)
                             AddUserFromForm(form);
                     });
    QObject::connect(item(user, QStringLiteral("mnuUserManageUsers"), QStringLiteral("&Manage Users")),
                     &QAction::triggered, &window, ShowingErrors([] {
                         // Toggles the users window: shows it when hidden, hides it when shown.
                         TUsersForm& users = UsersForm();
                         users.setVisible(!users.isVisible());
                     }));
    QObject::connect(item(user, QStringLiteral("mnuUserChangeInfo"), QStringLiteral("&Change User Info")),
                     &QAction::triggered, &window, [&window] {
                         ChangeCurrentUserInfo(&window);
                         window.UpdateCaption(); // the full name may have changed
                     });

    createToolsMenu(window);
    createHelpMenu(window);
    createTreeMenu(window);
}

// For each item in kAdminItems, enabled is set to the role exactly, so false also disables items
// enabled earlier. The verdict is also recorded in each action's "roleAllows" property.
void ApplyMainRole(TMainForm& window, bool admin)
{
    for (const char* name : kAdminItems) {
        QAction* a = window.action(QString::fromLatin1(name));
        a->setProperty("roleAllows", admin);
        a->setEnabled(admin);
    }
}

// nodeImage is the selected node's image index. A folder image shows Delete Folder and hides the
// script items. A login or search image shows the four script items and enables the tool bar's
// Script and Run. Any other image hides all five items and disables both buttons.
void UpdateTreeMenuItems(TMainForm& window, int nodeImage)
{
    const bool folder = nodeImage == kImageFolder;
    const bool scriptNode = nodeImage == kImageLogin || nodeImage == kImageSearch;
    window.action(QStringLiteral("pmnuDeleteFolder"))->setVisible(folder);
    // The same four names hide or show together; both tool-bar actions below follow the same test.
    for (const char* name : {"pmnuViewScript", "pmnuDeleteScript", "pmnuExecuteScript", "pmnuLaunchwithIE"})
        window.action(QString::fromLatin1(name))->setVisible(scriptNode);
    window.action(QStringLiteral("ScriptAction"))->setEnabled(scriptNode);
    window.action(QStringLiteral("RunAction"))->setEnabled(scriptNode);
}

// Tool-bar captions come from "MAIN_TOOLBAR_BUTTON_" plus captionKey and are not passed through
// platformBrowserText. Menu captions are translated first and then renamed, so a translated text
// naming IE still ends up naming Chromium.
void TranslateMainMenus(TMainForm& window)
{
    for (const ToolBarEntry& entry : kToolBar)
        window.action(QString::fromLatin1(entry.action))
            ->setText(TranslateText(QStringLiteral("MAIN_TOOLBAR_BUTTON_") + QString::fromLatin1(entry.captionKey)));
    for (const auto& [name, key] : kMenuCaptions) {
        QAction* a = window.action(QString::fromLatin1(name));
        // Menus such as mnuFile carry their object name on the QMenu, not on an action, so their
        // caption is set through the menu's own action.
        if (!a)
            if (QMenu* m = window.findChild<QMenu*>(QString::fromLatin1(name)))
                a = m->menuAction();
        // A name matching neither an action nor a menu is skipped, not treated as an error.
        if (a)
            a->setText(platformBrowserText(TranslateText(QString::fromLatin1(key))));
    }
}

} // namespace quillo
