// The script window: editor and output pane shown over the run host.
#include "authoring/Script.h"

#include "authoring/OutputPane.h"
#include "functions/HostClasses.h"

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>

namespace quillo::authoring {

namespace {

// Set by the first form constructed, and cleared only by that form's destructor.
TScriptForm* g_scriptForm = nullptr;

// The editor as Memo1.
class EditorSurface : public script::TextSurface {
public:
    explicit EditorSurface(QsciScintilla* editor) : m_editor(editor) { }
    // QPointer reads as null once the editor is destroyed, so these calls then do nothing or
    // return empty text.
    QString text() const override { return m_editor ? m_editor->text() : QString(); }
    void setText(const QString& text) override
    {
        if (m_editor)
            m_editor->setText(text);
    }
    void appendLine(const QString& line) override
    {
        // The newline is added only when there is existing text, so the first line does not start
        // with an empty one.
        if (m_editor)
            m_editor->append(m_editor->text().isEmpty() ? line : QLatin1Char('\n') + line);
    }

private:
    QPointer<QsciScintilla> m_editor;
};

// The output pane as Memo2.
class PaneSurface : public script::TextSurface {
public:
    explicit PaneSurface(QPlainTextEdit* pane) : m_pane(pane) { }
    QString text() const override { return m_pane ? m_pane->toPlainText() : QString(); }
    void setText(const QString& text) override
    {
        if (m_pane)
            m_pane->setPlainText(text);
    }
    void appendLine(const QString& line) override
    {
        if (m_pane)
            m_pane->appendPlainText(line);
    }

private:
    QPointer<QPlainTextEdit> m_pane;
};

// The window as Self.
class FormSurface : public script::WindowSurface {
public:
    explicit FormSurface(QWidget* form) : m_form(form) { }
    QString caption() const override { return m_form ? m_form->windowTitle() : QString(); }
    void setCaption(const QString& caption) override
    {
        if (m_form)
            m_form->setWindowTitle(caption);
    }
    bool visible() const override { return m_form && m_form->isVisible(); }
    void setVisible(bool visible) override
    {
        if (m_form)
            m_form->setVisible(visible);
    }

private:
    QPointer<QWidget> m_form;
};

} // namespace

struct TScriptForm::Surfaces {
    // Takes the widget pointers as they are at construction, so it must be built after SynEditor
    // and Memo2 are created.
    Surfaces(TScriptForm* form) : self(form), memo1(form->SynEditor), memo2(form->Memo2) { }
    FormSurface self;
    EditorSurface memo1;
    PaneSurface memo2;
};

// These public members are references bound to the runner's own fields, so assigning through them
// changes the runner.
TScriptForm::TScriptForm(script::RunHost& host, QWidget* parent)
    : QWidget(parent),
      PSScript(host.runner().PSScript),
      ScriptDebugger(host.runner().ScriptDebugger),
      ScriptTree(host.runner().ScriptTree),
      ScriptFileName(host.runner().ScriptFileName),
      FunctionAddresses(host.runner().FunctionAddresses),
      m_runHost(host),
      m_runner(host.runner())
{
    setObjectName(QStringLiteral("ScriptForm"));
    setWindowTitle(m_runner.windowCaption());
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
    // Connected before any setEditorLines call, so every programmatic load also sets Modified;
    // each load below resets it to false afterwards.
    connect(SynEditor, &QsciScintilla::textChanged, this, [this] { Modified = true; });

    m_surfaces = std::make_unique<Surfaces>(this);
    // Each trace line goes to the pane first and is then re-emitted for the form's own listeners.
    connect(&m_runner, &script::ScriptRunner::traced, this, [this](const QString& line) {
        Memo2->appendPlainText(line);
        emit traced(line);
    });
    connect(&m_runner, &script::ScriptRunner::outputCleared, Memo2, &QPlainTextEdit::clear);
    connect(&m_runner, &script::ScriptRunner::scriptSelected, this,
            [this](const QString& caption) { setWindowTitle(QStringLiteral("Quillo Script Editor - ") + caption); });
    connect(&m_runner, &script::ScriptRunner::scriptLoaded, this, [this](const QStringList& lines) {
        setEditorLines(lines);
        Modified = false;
    });
    connect(&m_runner, &script::ScriptRunner::errorAt, this, &TScriptForm::placeCaret);
    connect(&m_runner, &script::ScriptRunner::errorPlaced, this, &TScriptForm::errorPlaced);
    connect(&m_runner, &script::ScriptRunner::scriptEnded, this, &TScriptForm::scriptEnded);
    connect(&m_runner, &script::ScriptRunner::pageNotLoaded, this, &TScriptForm::pageNotLoaded);

    // A later form does not take over the global; ScriptForm keeps returning the first one.
    if (!g_scriptForm)
        g_scriptForm = this;

    // The view opens on the run the host holds; before any, on the template.
    const QString shown = m_runner.scriptText();
    // When the host already holds a script or a running engine, the form shows that run's text and
    // output and skips compiling. Compiling here would replace the engine's program.
    if (!shown.isEmpty() || m_runner.PSScript.Running() || m_runner.ScriptDebugger.Running()) {
        setEditorLines(shown.split(QLatin1Char('\n')));
        Memo2->setPlainText(m_runner.outputText());
        Modified = false;
        m_runner.lendSurfaces(&m_surfaces->self, &m_surfaces->memo1, &m_surfaces->memo2);
        return;
    }
    // Without an existing run, the template is loaded, the surfaces are lent, and then it is
    // compiled, so the scripts see this window from the first compile.
    setEditorLines(script::TemplateLines());
    Modified = false;
    m_runner.lendSurfaces(&m_surfaces->self, &m_surfaces->memo1, &m_surfaces->memo2);
    CompileScript();
}

TScriptForm::~TScriptForm()
{
    // The scripts' Self, Memo1 and Memo2 go back to the host's own.
    m_runner.lendSurfaces(nullptr, nullptr, nullptr);
    if (g_scriptForm == this)
        g_scriptForm = nullptr;
}

QStringList TScriptForm::outputLines() const
{
    const QString text = Memo2->toPlainText();
    // Empty text gives an empty list; split alone would return one empty string.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QStringList TScriptForm::editorLines() const
{
    // Unlike outputLines, an empty editor yields one empty line. Carriage returns are stripped so
    // CRLF text splits into the same lines as LF text.
    QString text = SynEditor->text();
    text.remove(QLatin1Char('\r'));
    return text.split(QLatin1Char('\n'));
}

void TScriptForm::setEditorLines(const QStringList& lines)
{
    SynEditor->setText(lines.join(QLatin1Char('\n')));
    // Clears the undo history so Undo cannot bring back the previously shown script.
    SynEditor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
}

void TScriptForm::placeCaret(int charPos)
{
    // Negative positions are ignored and the caret stays where it was.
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
    if (!g_scriptForm) {
        // Created with no parent and not shown; the constructor sees g_scriptForm null and
        // registers itself there.
        new TScriptForm;
        // Runs when the application object is destroyed. The destructor then returns the surfaces
        // and clears the global.
        qAddPostRoutine([] { delete g_scriptForm; });
    }
    return *g_scriptForm;
}

} // namespace quillo::authoring
