// The built-in text table: key | English default text | note for translators.
#include "locale/Lang.h"

namespace quillo {

// Returns the same list on every call. Each entry is a key, the English text and a note for
// translators, separated by '|'.
const QStringList& TextTable()
{
    // A function-local static, so the list is built once on first use, and C++ makes that
    // initialisation happen once even across threads. Lookups scan it from the start, so for a
    // repeated key only the first entry counts. Each part is split at every '|', so no text may
    // contain one. The order only groups the entries by window, because LangConfig::keys sorts the
    // keys itself.
    static const QStringList table = {
        // Main window: toolbar
        QStringLiteral("MAIN_TOOLBAR_BUTTON_BACK|Back|Button to go back to previous web page"),
        QStringLiteral("MAIN_TOOLBAR_BUTTON_FORWARD|Forward|Button to go forward to the next web page"),
        QStringLiteral("MAIN_TOOLBAR_BUTTON_STOP|Stop|Button to stop loading the web page"),
        QStringLiteral("MAIN_TOOLBAR_BUTTON_REFRESH|Refresh|Button to reload the web page"),
        QStringLiteral("MAIN_TOOLBAR_BUTTON_HOME|Home|Button to go to the user's home page"),
        QStringLiteral("MAIN_TOOLBAR_BUTTON_SCRIPT|Script|Button to open the script editor"),
        QStringLiteral("MAIN_TOOLBAR_BUTTON_PARAM|Parameters|Button to show or hide the encrypted parameters"),
        QStringLiteral("MAIN_TOOLBAR_BUTTON_RUN|Run|Button to run the selected script"),
        QStringLiteral("MAIN_TOOLBAR_BUTTON_CAPTURE|Capture|Button to start the screen capture program"),
        QStringLiteral("MAIN_TOOLBAR_BUTTON_WIZARD|Wizard|Button to open the script wizard"),
        QStringLiteral("MAIN_TOOLBAR_BUTTON_NTM|Task Man|Button to start the task manager"),
        QStringLiteral("MAIN_TOOLBAR_BUTTON_RECORDER|Recorder|Button to open the web recorder"),
        // Main window: menus
        QStringLiteral("MAIN_MENU_FILE|&File|File Menu option"),
        QStringLiteral("MAIN_MENU_FILE_EXIT|E&xit|File menu item that ends the program"),
        QStringLiteral("MAIN_MENU_VIEW|&View|View Menu option"),
        QStringLiteral("MAIN_MENU_VIEW_TOOLBAR|&Toolbar|View menu item that shows or hides the toolbar"),
        QStringLiteral("MAIN_MENU_VIEW_STATUS|St&atus Bar|View menu item that shows or hides the status bar"),
        QStringLiteral("MAIN_MENU_VIEW_WEBSITES|&Websites|View menu item that shows or hides the script tree"),
        QStringLiteral("MAIN_MENU_VIEW_OUTLOOKBAR|&Outlook Bar|View menu item that shows or hides the calendar panel"),
        QStringLiteral("MAIN_MENU_VIEW_BACK|&Back|View menu item to go back to previous web page"),
        QStringLiteral("MAIN_MENU_VIEW_FORWARD|&Forward|View menu item to go forward to the next web page"),
        QStringLiteral("MAIN_MENU_VIEW_STOP|&Stop|View menu item to stop loading the web page"),
        QStringLiteral("MAIN_MENU_VIEW_REFRESH|&Refresh|View menu item to reload the web page"),
        QStringLiteral("MAIN_MENU_USER|&User|User Menu option"),
        QStringLiteral("MAIN_MENU_USER_DELETE|&Delete Current|User menu item that deletes the current user"),
        QStringLiteral("MAIN_MENU_USER_ADD|&Add New User|User menu item that adds a user (administrators only)"),
        QStringLiteral("MAIN_MENU_USER_MANAGE|&Manage Users|User menu item that shows the user management window"),
        QStringLiteral(
            "MAIN_MENU_USER_CHANGE_INFO|&Change User Info|User menu item to change the current user's information"),
        QStringLiteral("MAIN_MENU_TOOLS|&Tools|Tools Menu option"),
        QStringLiteral(
            "MAIN_MENU_TOOLS_OUTLOOK|&Outlook Configuration|Tools menu item for the calendar panel settings"),
        QStringLiteral(
            "MAIN_MENU_TOOLS_ENCRYPT|&Encryption Configuration|Tools menu item for the parameter encryption settings"),
        QStringLiteral(
            "MAIN_MENU_TOOLS_LANGUAGE|&Language Configuration|Tools menu item to choose and translate the language"),
        QStringLiteral("MAIN_MENU_TOOLS_IE_TOOLBAR|&Add Quillo to IE Toolbar|Tools menu item that adds the Quillo "
                       "button to the stand-alone browser"),
        QStringLiteral("MAIN_MENU_HELP|&Help|Help Menu option"),
        QStringLiteral("MAIN_MENU_HELP_MANUAL|&User's Manual (PDF Format)|Help menu item that opens the user's manual"),
        QStringLiteral("MAIN_MENU_HELP_CUST_DOC|&Customer Documentations|Help menu item with the customer documents"),
        QStringLiteral(
            "MAIN_MENU_HELP_CUST_DOC_SAMPLES|&Samples Using Quillo APIs|Help menu item that opens the API samples"),
        QStringLiteral("MAIN_MENU_HELP_CUST_DOC_PASCAL_FUNC|&Pascal Functions && References|Help menu item that opens "
                       "the script function reference"),
        QStringLiteral("MAIN_MENU_HELP_SERVICES|&Quillo Services|Help menu item with the Quillo web services"),
        QStringLiteral("MAIN_MENU_HELP_SERVICES_NEW|&What's New with Quillo|Help menu item that opens the news page"),
        QStringLiteral("MAIN_MENU_HELP_SERVICES_BLOGGER|Quillo &Blogger|Help menu item that opens the Quillo blog"),
        QStringLiteral("MAIN_MENU_HELP_ABOUT|&About...|Help menu item that shows the About box"),
        // Main window: script tree pop-up menu and quick links
        QStringLiteral("TREEVIEW_POPUP_MENU_IE|&Launch in IE|Script tree pop-up item that runs the script in the "
                       "stand-alone browser"),
        QStringLiteral("TREEVIEW_POPUP_MENU_EXEC|&Execute Script|Script tree pop-up item that runs the script"),
        QStringLiteral(
            "TREEVIEW_POPUP_MENU_VIEW|&View Script|Script tree pop-up item that opens the script in the editor"),
        QStringLiteral(
            "TREEVIEW_POPUP_MENU_DELETE_SCRIPT|&Delete Script|Script tree pop-up item that deletes the script file"),
        QStringLiteral("TREEVIEW_POPUP_MENU_REFRESH|&Refresh|Script tree pop-up item that reloads the tree"),
        QStringLiteral(
            "TREEVIEW_POPUP_MENU_CREATE_FOLDER|&Create Folder|Script tree pop-up item that creates a folder"),
        QStringLiteral(
            "TREEVIEW_POPUP_MENU_DELETE_FOLDER|Dele&te Folder|Script tree pop-up item that deletes a folder"),
        QStringLiteral("HINT_QUICK_LINKS|&Right-click to add Quick Links|Hint of the quick-links bar"),
        // Script editor
        QStringLiteral("FORM_CAPTION_SCRIPT_EDITOR|Quillo Script Editor|Caption of the script editor window"),
        QStringLiteral("SCRIPT_MENU_SCRIPT|&Script|Script menu of the script editor"),
        QStringLiteral("SCRIPT_MENU_SCRIPT_OPEN|&Open|Script editor menu item that opens a script file"),
        QStringLiteral("SCRIPT_MENU_SCRIPT_SAVE|S&ave|Script editor menu item that saves the script"),
        QStringLiteral(
            "SCRIPT_MENU_SCRIPT_SAVE_AS|Sa&ve As...|Script editor menu item that saves the script under a new name"),
        QStringLiteral("SCRIPT_MENU_SCRIPT_EXIT|E&xit|Script editor menu item that closes the editor"),
        QStringLiteral("SCRIPT_MENU_EDIT|&Edit|Edit menu of the script editor"),
        QStringLiteral("SCRIPT_MENU_EDIT_UNDO|&Undo|Script editor menu item that undoes the last change"),
        QStringLiteral("SCRIPT_MENU_EDIT_CUT|Cu&t|Script editor menu item that cuts the selection"),
        QStringLiteral("SCRIPT_MENU_EDIT_COPY|&Copy|Script editor menu item that copies the selection"),
        QStringLiteral("SCRIPT_MENU_EDIT_PASTE|&Paste|Script editor menu item that pastes the clipboard"),
        QStringLiteral("SCRIPT_MENU_EDIT_FIND|&Find...|Script editor menu item that searches the text"),
        QStringLiteral("SCRIPT_MENU_EDIT_FIND_NEXT|Find &Next|Script editor menu item that repeats the search"),
        QStringLiteral("SCRIPT_MENU_EDIT_SELECT_ALL|Select &All|Script editor menu item that selects the whole text"),
        QStringLiteral("SCRIPT_MENU_ACTION|&Action|Action menu of the script editor"),
        QStringLiteral("SCRIPT_MENU_ACTION_COMPILE|&Compile|Script editor menu item that compiles the script"),
        QStringLiteral("SCRIPT_MENU_ACTION_EXECUTE|E&xecute|Script editor menu item that runs the script"),
        QStringLiteral("SCRIPT_MENU_DEBUG|&Debug|Debug menu of the script editor"),
        QStringLiteral("SCRIPT_MENU_DEBUG_RUN|&Run|Debugger menu item that runs or resumes the script"),
        QStringLiteral("SCRIPT_MENU_DEBUG_STEP_INTO|Step &Into|Debugger menu item that steps into the next call"),
        QStringLiteral("SCRIPT_MENU_DEBUG_STEP_OVER|Step &Over|Debugger menu item that steps over the next line"),
        QStringLiteral("SCRIPT_MENU_DEBUG_ABORT|&Abort|Debugger menu item that stops the script"),
        QStringLiteral("SCRIPT_MSG_COMPILING|Compiling...|Output line while a script is compiled"),
        QStringLiteral("SCRIPT_MSG_COMPILED_SUCCESSFULLY|Compiled successfully|Output line after a script compiled "
                       "without errors"),
        QStringLiteral("SCRIPT_MSG_COMPILATION_FAILED|Compilation failed|Output line after a script failed to compile"),
        QStringLiteral(
            "SCRIPT_MSG_SUCCESSFULLY_EXEC|Successfully executed|Output line after a script ran without errors"),
        QStringLiteral(
            "SCRIPT_MSG_SAVE_CHANGE_SCRIPT|Changes have been made to the script. Do you want to save changes before "
            "closing Script Editor?|Question when the script editor is closed with unsaved changes"),
        // Recorder
        QStringLiteral("FORM_CAPTION_WEB_RECORDER|Quillo Web Recorder|Caption of the web recorder window"),
        QStringLiteral("WEB_RECORDER_MENU_FILE|&File|File menu of the web recorder"),
        QStringLiteral(
            "WEB_RECORDER_MENU_FILE_SAVE_SCRIPT|&Save Script|Recorder menu item that saves the recorded script"),
        QStringLiteral("WEB_RECORDER_MENU_FILE_EXIT|&Exit|Recorder menu item that closes the recorder"),
        QStringLiteral("WEB_RECORDER_VIEW|&View|View menu of the web recorder"),
        QStringLiteral(
            "WEB_RECORDER_VIEW_MEMO_SCRIPT|&Memo Script|Recorder menu item that shows or hides the recorded script"),
        QStringLiteral("WEB_RECORDER_VIEW_AUTO_FIT|&Auto Fit|Recorder menu item that fits the page to the window"),
        QStringLiteral("WEB_RECORDER_HELP|&Help|Help menu of the web recorder"),
        QStringLiteral("WEB_RECORDER_HELP_USERS_MANUAL|&User's Manual (PDF Format)|Recorder menu item that opens the "
                       "user's manual"),
        QStringLiteral("WEB_RECORDER_HELP_ABOUT|&About...|Recorder menu item that shows the About box"),
        QStringLiteral("WEB_RECORDER_HINT_RECORD|Record Script|Hint of the recorder's record button"),
        QStringLiteral("WEB_RECORDER_HINT_STOP|Stop|Hint of the recorder's stop button"),
        QStringLiteral("WEB_RECORDER_HINT_PLAY|Play Script|Hint of the recorder's play button"),
        QStringLiteral("WEB_RECORDER_STATUS_CLICK_RECORD|Click the Record button to start|Status text when ready to "
                       "record script"),
        QStringLiteral(
            "WEB_RECORDER_STATUS_NOW_RECORDING|Now recording...|Status text while a script is being recorded"),
        QStringLiteral(
            "WEB_RECORDER_STATUS_NOW_PLAYING|Now playing script...|Status text while a recorded script is played back"),
        QStringLiteral("WEB_RECORDER_STATUS_PASSWORD_KEPT|The typed password is kept in the hidden parameter %1|"
                       "Status text when a password typed while recording went into the parameter store"),
        QStringLiteral("WEB_RECORDER_MSG_COMPILATION_ERROR|The Quillo Script has compilation errors|Message when the "
                       "recorded script does not compile"),
        // Script wizard
        QStringLiteral("FORM_CAPTION_WIZARD|Quillo Script Wizard|Caption of the script wizard window"),
        QStringLiteral("SCRIPT_WIZARD_CAPTION_PREV|<< Prev|Wizard button to the previous page"),
        QStringLiteral("SCRIPT_WIZARD_CAPTION_NEXT|Next >>|Wizard button to the next page"),
        QStringLiteral("SCRIPT_WIZARD_CAPTION_FINISHED|Finished|Wizard button on the last page"),
        QStringLiteral("SCRIPT_WIZARD_CAPTION_CLOSE|Close|Wizard button that closes the wizard"),
        QStringLiteral("SCRIPT_WIZARD_TAB_URL|URL|Wizard page for the start address"),
        QStringLiteral("SCRIPT_WIZARD_TAB_EVENTS|Events|Wizard page for the page-load conditions"),
        QStringLiteral("SCRIPT_WIZARD_TAB_WEBPAGE|Web Page|Wizard page that shows the web page"),
        QStringLiteral("SCRIPT_WIZARD_TAB_SAVEAS|Save As|Wizard page for saving the script"),
        QStringLiteral("SCRIPT_SAVE_RADIO_GROUP_ACCESS|Access|Choice between a shared script and the user's own"),
        QStringLiteral("SCRIPT_SAVE_RADIO_GROUP_TYPE|Type|Choice between a login script and a search script"),
        QStringLiteral("SCRIPT_SAVE_MSG_SPECIFY_SCRIPT_NAME|Please specify a filename.|Message shown when saving a "
                       "script with no filename"),
        // Parameter editor and dialog
        QStringLiteral("FORM_CAPTION_PARAMS|Encrypted Parameters|Caption of the parameter editor window"),
        QStringLiteral("PARAM_CAPTION_BTN_ADD|&Add|Parameter editor button that adds a parameter"),
        QStringLiteral("PARAM_CAPTION_BTN_EDIT|&Edit|Parameter editor button that edits the selected parameter"),
        QStringLiteral("PARAM_CAPTION_BTN_DELETE|&Delete|Parameter editor button that deletes the selected parameter"),
        QStringLiteral("PARAM_CAPTION_BTN_REFRESH|&Refresh|Parameter editor button that reloads the list"),
        QStringLiteral("PARAM_COLUMN_TITLE_NAME|Parameter Name|Title of the name column and label of the name box"),
        QStringLiteral("PARAM_COLUMN_TITLE_VALUE|Parameter Value|Title of the value column and label of the value box"),
        QStringLiteral("FORM_CAPTION_ADD_PARAM|Add Parameter|Caption of the parameter dialog when adding"),
        QStringLiteral("FORM_CAPTION_EDIT_PARAM|Edit Parameter|Caption of the parameter dialog when editing"),
        QStringLiteral("PARAM_CAPTION_CHK_HIDE|Hide Parameter Value|Check box that hides the value of a parameter"),
        // Users windows and login
        QStringLiteral("FORM_CAPTION_USERS_MANAGE|User Management|Caption of the user management window"),
        QStringLiteral("USERS_CAPTION_BTN_DELETE|&Delete|User management button that deletes the selected user"),
        QStringLiteral("USERS_CAPTION_BTN_NEW_PASSWORD|&New Password|User management button that sets a new password"),
        QStringLiteral("USERS_CAPTION_BTN_REFRESH|&Refresh|User management button that reloads the list"),
        QStringLiteral("USERS_CAPTION_BTN_CLOSE|&Close|User management button that hides the window"),
        QStringLiteral("FORM_CAPTION_ADD_USER|Add New User|Caption of the window that adds a user"),
        QStringLiteral("FORM_CAPTION_CHANGE_USER_INFO|Change Current User Information|Caption of the window where "
                       "users change their own information"),
        QStringLiteral("FORM_CAPTION_LOGIN|Quillo Login|Caption of the login window"),
        QStringLiteral("LOGIN_LABEL_USER_NAME|User Name|Label of the user name box of the login window"),
        QStringLiteral("LOGIN_LABEL_PASSWORD|Password|Label of the password box of the login window"),
        // Configuration dialogs
        QStringLiteral("FORM_CAPTION_ENCRYPT_FORM|Parameter Encryption Configuration|Caption of the encryption "
                       "configuration dialog"),
        QStringLiteral("FORM_CAPTION_LANG_CONFIG|Language Configuration|Caption of the language configuration dialog"),
        QStringLiteral(
            "FORM_CAPTION_OUTLOOK_CONFIG|Outlook Bar Configuration|Caption of the calendar panel configuration dialog"),
        // Outlook panel
        QStringLiteral("OUTLOOK_BAR_UPCOMING|Upcoming|Calendar panel heading of the coming appointments"),
        QStringLiteral("OUTLOOK_BAR_RECENT|Recent|Calendar panel heading of the past appointments"),
        QStringLiteral("OUTLOOK_BAR_UNREAD|Unread|Calendar panel heading of the unread mail"),
        // Shared buttons and other windows
        QStringLiteral("CAPTION_BTN_CLOSE|&Close|Button that closes a window"),
        QStringLiteral("CAPTION_BTN_OK|&OK|Button that confirms a dialog"),
        QStringLiteral("CAPTION_BTN_CANCEL|&Cancel|Button that closes a dialog without changes"),
        QStringLiteral("FORM_CAPTION_ABOUT|About Quillo|Caption of the About box"),
        QStringLiteral("FORM_CAPTION_SCRIPT_SAVE|Save Script|Caption of the dialog that saves a script"),
        // Main window labels, the inactivity lock and the language dialog
        QStringLiteral("MAIN_LABEL_ADDRESS|Address|Label before the address box of the main window"),
        QStringLiteral("MAIN_LABEL_LINKS|Links|Label before the quick-links bar of the main window"),
        QStringLiteral("MAIN_LABEL_RUN_OUTPUT|Script output|Heading of the run's output pane under the browser"),
        QStringLiteral("HINT_CLOSE_RUN_OUTPUT|Close the script output|Hint of the button that closes the output pane"),
        QStringLiteral("MAIN_POPUP_ADD_LINK|Add Link|Quick-links pop-up item that adds the page"),
        QStringLiteral("MAIN_POPUP_DELETE_LINK|Delete Link|Quick-links pop-up item that deletes a link"),
        QStringLiteral("MAIN_CAPTION_LOGGED_IN|logged in as|Main window caption before the user's name"),
        // The other windows' labels, buttons and choices
        QStringLiteral("USER_CHECK_ADMIN|&Grant Administrator Rights|Check box of a new user's administrator role"),
        QStringLiteral("USER_LABEL_PASSWORD_CASE|Password is case sensitive|Note under a password box"),
        QStringLiteral("USER_LABEL_NAME|User Name|Label of the user name box"),
        QStringLiteral("USER_LABEL_PASSWORD|Password|Label of a password box"),
        QStringLiteral("USER_LABEL_VERIFY_PASSWORD|Verify Password|Label of the box that repeats the password"),
        QStringLiteral("USER_LABEL_FULL_NAME|Full Name|Label of the user's full name"),
        QStringLiteral("USER_LABEL_HOME_PAGE|Homepage|Label of the user's home page"),
        QStringLiteral("USER_LABEL_TIMEOUT|Timeout (Mins.)|Label of the inactivity time-out in minutes"),
        QStringLiteral("USER_LABEL_TIMEOUT_NOTE|Set to 0 to disable Timeout. Change will take effect after program restart.|Note under the time-out box"),
        QStringLiteral("USER_HINT_VERIFY_ONLY_TO_CHANGE|only to change the password|Grey hint in the box that repeats a new password"),
        QStringLiteral("ENCRYPT_GROUP_OPTION|Select Option|Heading of the encryption choices"),
        QStringLiteral("ENCRYPT_RADIO_STANDARD|Quillo Encryption - The default encryption method|Choice of the standard encryption"),
        QStringLiteral("ENCRYPT_RADIO_CUSTOM|Custom Encryption - User defined encryption method|Choice of the custom encryption"),
        QStringLiteral("ENCRYPT_RADIO_DOUBLE|Double Encryption - Combination of Quillo and Custom Encryption|Choice of the double encryption"),
        QStringLiteral("USERS_COLUMN_LOGIN|Login|Column of the user names in User Management"),
        QStringLiteral("USERS_COLUMN_SECURITY|Security|Column of the users' roles in User Management"),
        QStringLiteral("OUTLOOK_CONFIG_GROUP_APPOINTMENTS|Calendar Appointments|Heading of the appointment settings"),
        QStringLiteral("OUTLOOK_CONFIG_LABEL_UPCOMING|Show upcoming appointments|Label before the days ahead"),
        QStringLiteral("OUTLOOK_CONFIG_LABEL_DAYS_AHEAD|Days from now|Label after the days ahead"),
        QStringLiteral("OUTLOOK_CONFIG_LABEL_RECENT|Show recent appointments from|Label before the days back"),
        QStringLiteral("OUTLOOK_CONFIG_LABEL_DAYS_AGO|Days ago|Label after the days back"),
        QStringLiteral("OUTLOOK_CONFIG_CHECK_STARTUP|Show Outlook Bar on Startup|Check box that opens the calendar panel at start"),
        QStringLiteral("OUTLOOK_CONFIG_GROUP_SOURCES|Calendar and Mail|Heading of the calendar and mail sources"),
        QStringLiteral("OUTLOOK_CONFIG_LABEL_DEFAULTS|Without a choice here Quillo looks for %1 and %2.|Where the calendar and the mail are looked for (%1, %2: paths)"),
        QStringLiteral("OUTLOOK_CONFIG_LABEL_CALENDAR|Calendar (.ics file or folder)|Label of the calendar source"),
        QStringLiteral("OUTLOOK_CONFIG_LABEL_MAILDIR|Inbox (Maildir folder)|Label of the mail source"),
        QStringLiteral("OUTLOOK_CONFIG_BTN_FILE|&File...|Button that picks a calendar file"),
        QStringLiteral("OUTLOOK_CONFIG_BTN_CALENDAR_FOLDER|F&older...|Button that picks a calendar folder"),
        QStringLiteral("OUTLOOK_CONFIG_BTN_MAILDIR|Fo&lder...|Button that picks the Maildir folder"),
        QStringLiteral("FIND_CAPTION|Find|Caption of the editor's find dialog"),
        QStringLiteral("FIND_LABEL_WHAT|Fi&nd what:|Label of the text to find"),
        QStringLiteral("FIND_CHECK_CASE|Match &case|Check box of a search that heeds letter case"),
        QStringLiteral("FIND_GROUP_DIRECTION|Direction|Heading of the search direction"),
        QStringLiteral("FIND_RADIO_UP|&Up|Search towards the start"),
        QStringLiteral("FIND_RADIO_DOWN|&Down|Search towards the end"),
        QStringLiteral("FIND_BTN_NEXT|&Find Next|Button that finds the next match"),
        QStringLiteral("FIND_BTN_CANCEL|Cancel|Button that closes the find dialog"),
        QStringLiteral("SCRIPT_POPUP_BREAKPOINT|&Set/Clear Breakpoint|Editor pop-up item for a breakpoint"),
        QStringLiteral("SCRIPT_POPUP_DEBUG_VALUE|Debug value here...|Editor pop-up item that shows a variable's value"),
        QStringLiteral("SCRIPT_POPUP_COPY_VALUE|&Copy to Clipboard|Editor pop-up item that copies a variable's value"),
        QStringLiteral("SCRIPT_STATUS_LINE|Line %1: %2|Editor status bar: line and column (%1, %2)"),
        QStringLiteral("SCRIPT_WIZARD_LABEL_PROGRAM|Program Name (no spaces)|Label of the wizard's program name"),
        QStringLiteral("SCRIPT_WIZARD_LABEL_URL|Enter URL Address (line 8)|Label of the wizard's start address"),
        QStringLiteral("SCRIPT_WIZARD_CHECK_ONDOCCOMPLETE|Add OnDocumentComplete( ) Event|Wizard check box that adds the page event"),
        QStringLiteral("SCRIPT_WIZARD_BTN_ISPARTOF|Add If IsPartOf( ) condition|Wizard button that adds an address test"),
        QStringLiteral("SCRIPT_WIZARD_BTN_URL_EQUAL|Add If URL = condition|Wizard button that adds an exact address test"),
        QStringLiteral("SCRIPT_WIZARD_CHECK_ZOOM|Normal Zoom|Wizard check box that shows the page at its size"),
        QStringLiteral("SCRIPT_SAVE_RADIO_USER|User script|Save choice: the user's folder"),
        QStringLiteral("SCRIPT_SAVE_RADIO_GENERIC|Generic script|Save choice: the folder _Generic"),
        QStringLiteral("SCRIPT_SAVE_RADIO_LOGON|Logon|Save choice: a login script"),
        QStringLiteral("SCRIPT_SAVE_RADIO_SEARCH|Search|Save choice: a search script"),
        QStringLiteral("SCRIPT_SAVE_LABEL_NAME|Script name:|Label of the script's file name"),
        QStringLiteral("WEB_RECORDER_BTN_GO|&Go|Recorder button that loads the typed address"),
        QStringLiteral("ABOUT_LABEL_COMMENTS|Network Enabled Web Browser Interface|Line under the product name in the About box"),
        QStringLiteral("FORM_CAPTION_TIMEOUT|Inactivity Time Out|Caption of the inactivity lock window"),
        QStringLiteral("TIMEOUT_LABEL_DESC|Quillo has timed out. This is to protect unauthorized access when Quillo is "
                       "not being used. Please enter your password.|Text of the inactivity lock window"),
        QStringLiteral("TIMEOUT_LABEL_USER|Current User|Label of the user's name in the inactivity lock window"),
        QStringLiteral("TIMEOUT_LABEL_PASSWORD|Password|Label of the password box of the inactivity lock window"),
        QStringLiteral("TIMEOUT_BTN_VERIFY|Enter password and click here to continue|Button of the inactivity lock "
                       "window that unlocks"),
        QStringLiteral("TIMEOUT_BTN_END|End Program|Button of the inactivity lock window that ends Quillo"),
        QStringLiteral("TIMEOUT_MSG_REFUSED|That is not your password (letter case counts). Tries left before Quillo "
                       "ends: %1.|Why the inactivity lock refused a password; %1 is the number of tries left"),
        QStringLiteral(
            "LANG_LABEL_SELECT|Select Language|Label of the language list of the language configuration dialog"),
        QStringLiteral("LANG_LABEL_STRINGS|List of Translation Strings|Label of the key list of the language "
                       "configuration dialog"),
        QStringLiteral(
            "LANG_LABEL_VALUE|Translation Value:|Label of the translation box of the language configuration dialog"),
        QStringLiteral(
            "LANG_LABEL_DESC|Translation Description:|Label of the description of the language configuration dialog"),
        QStringLiteral(
            "LANG_LABEL_PREVIEW|Preview on Quillo:|Label of the preview of the language configuration dialog"),
        QStringLiteral("LANG_LABEL_SHARE|Share your translation and become a distinguished Quillo Dragoman.|Link to "
                       "the page where translators share their files"),
    };
    // The reference stays valid for the whole run, because the list has static storage.
    return table;
}

} // namespace quillo
