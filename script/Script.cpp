// The script window: editor and output pane shown over the runner.
#include "script/Script.h"

#include "script/HostClasses.h"
#include "script/OutputPane.h"

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QSplitter>
#include <QVBoxLayout>

namespace quillo::script {

namespace {

// The first form created; ScriptForm hands it out, and the destructor clears it only when it is
// that form.
TScriptForm* g_scriptForm = nullptr;

} // namespace

// The script-side objects for Self, Memo1 and Memo2. The runner keeps pointers to them, so they
// live as long as the form; writes to Memo2 go through runner.trace.
struct TScriptForm::Objects {
    Objects(TScriptForm* form, ScriptRunner& runner)
        : self(form), memo1(form->SynEditor), memo2(form->Memo2, [&runner](const QString& line) { runner.trace(line); })
    {
    }
    FormObject self;
    MemoObject memo1;
    MemoObject memo2;
};

// The reference members bind to fields of m_runner, which is declared before them and so already
// exists.
TScriptForm::TScriptForm(QWidget* parent)
    : QWidget(parent),
      PSScript(m_runner.PSScript),
      ScriptDebugger(m_runner.ScriptDebugger),
      ScriptTree(m_runner.ScriptTree),
      ScriptFileName(m_runner.ScriptFileName),
      FunctionAddresses(m_runner.FunctionAddresses)
{
    setObjectName(QStringLiteral("ScriptForm"));
    setWindowTitle(QStringLiteral("Quillo Script Editor"));
    SynEditor = new QsciScintilla(this);
    SynEditor->setObjectName(QStringLiteral("SynEditor"));
    SynEditor->setUtf8(true);
    SynEditor->setEolMode(QsciScintilla::EolUnix);
    Memo2 = new OutputPane(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    SynEditor->setFont(fixed);
    Memo2->setFont(fixed);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(SynEditor);
    splitter->addWidget(Memo2);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    resize(800, 600);
    // Any text change sets Modified, setText included, so callers that load text reset it
    // afterwards.
    connect(SynEditor, &QsciScintilla::textChanged, this, [this] { Modified = true; });

    // Built only after SynEditor and Memo2 exist, because Objects reads both.
    m_objects = std::make_unique<Objects>(this, m_runner);
    m_runner.setScriptObjects(&m_objects->self, &m_objects->memo1, &m_objects->memo2);
    // A traced line goes to the output pane and then out through the form's own signal.
    connect(&m_runner, &ScriptRunner::traced, this, [this](const QString& line) {
        Memo2->appendPlainText(line);
        emit traced(line);
    });
    connect(&m_runner, &ScriptRunner::outputCleared, Memo2, &QPlainTextEdit::clear);
    connect(&m_runner, &ScriptRunner::scriptSelected, this,
            [this](const QString& caption) { setWindowTitle(QStringLiteral("Quillo Script Editor - ") + caption); });
    connect(&m_runner, &ScriptRunner::scriptLoaded, this, [this](const QStringList& lines) {
        setEditorLines(lines);
        Modified = false;
    });
    connect(&m_runner, &ScriptRunner::errorAt, this, &TScriptForm::placeCaret);
    connect(&m_runner, &ScriptRunner::errorPlaced, this, &TScriptForm::errorPlaced);
    connect(&m_runner, &ScriptRunner::scriptEnded, this, &TScriptForm::scriptEnded);
    connect(&m_runner, &ScriptRunner::pageNotLoaded, this, &TScriptForm::pageNotLoaded);

    if (!g_scriptForm)
        g_scriptForm = this;

    // Starts from the template and compiles it, so a fresh form always has a compiled script.
    setEditorLines(TemplateLines());
    Modified = false;
    CompileScript();
}

TScriptForm::~TScriptForm()
{
    if (g_scriptForm == this)
        g_scriptForm = nullptr;
}

bool TScriptForm::CompileAndRunLines(const QStringList& lines)
{
    // The runner gets the lines read back from the editor, with "\r" removed: {"a\r","b"} runs as
    // {"a","b"}.
    setEditorLines(lines);
    return m_runner.CompileAndRunLines(editorLines());
}

QStringList TScriptForm::outputLines() const
{
    const QString text = Memo2->toPlainText();
    // An empty pane gives no lines, whereas an empty editor gives one empty line.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QStringList TScriptForm::editorLines() const
{
    QString text = SynEditor->text();
    text.remove(QLatin1Char('\r'));
    return text.split(QLatin1Char('\n'));
}

void TScriptForm::setEditorLines(const QStringList& lines)
{
    SynEditor->setText(lines.join(QLatin1Char('\n')));
    // Clears undo, so the user cannot undo back into the previous script.
    SynEditor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
}

void TScriptForm::placeCaret(int charPos)
{
    // A negative offset means the error has no place, and the caret stays where it is.
    if (charPos < 0)
        return;
    // The engine and the editor both count bytes of the UTF-8 text.
    SynEditor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(charPos));
}

TScriptForm* ScriptFormIfCreated()
{
    return g_scriptForm;
}

TScriptForm& ScriptForm()
{
    // The constructor stores the new form in g_scriptForm without showing it. The post routine
    // deletes it when the application object is destroyed, and the destructor then clears the
    // pointer.
    if (!g_scriptForm) {
        new TScriptForm;
        qAddPostRoutine([] { delete g_scriptForm; });
    }
    return *g_scriptForm;
}

} // namespace quillo::script
