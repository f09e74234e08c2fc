// The JScript module: JScript through QJSEngine. The host objects reach the
// script as proxies whose property reads, writes and calls go to the objects by
// name; what they raise becomes a JScript error.

#include "activescript/JsRun.h"

#include "activescript/JsCallAssignments.h"
#include "activescript/ModuleApplication.h"

#include <QJSEngine>
#include <QObject>
#include <QRegularExpression>
#include <private/qqmljsengine_p.h>
#include <private/qqmljslexer_p.h>
#include <private/qqmljsparser_p.h>
#include <private/qv4engine_p.h>
#include <private/qv4executablecompilationunit_p.h>
#include <private/qv4function_p.h>
#include <private/qv4stackframe_p.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace activescript {

namespace {

// Evaluated once per run to a function that takes the Bridge and returns wrap. A host object
// crosses as a marker {__host: id}; unwrap turns each marker, also inside arrays, into a Proxy
// over a function, so the object can be read, written and called. Reading a member the host calls
// a method yields a function; any other read calls the member with no arguments at once, and a
// call on the object itself uses the empty name. The functions set on this become globals, as the
// function is called with no receiver outside strict mode.
const char* const prelude = R"JS(
(function (bridge) {
    function unwrap(v) {
        if (v !== null && typeof v === 'object') {
            if (v.__host !== undefined) return wrap(v.__host);
            if (Array.isArray(v)) return v.map(unwrap);
        }
        return v;
    }
    function wrap(id) {
        return new Proxy(function () {}, {
            get: function (t, name) {
                if (name === '__hostId') return id;
                if (typeof name !== 'string') return undefined;
                if (bridge.isMethod(id, name))
                    return function () { return unwrap(bridge.call(id, name, Array.prototype.slice.call(arguments))); };
                return unwrap(bridge.call(id, name, []));
            },
            set: function (t, name, v) { bridge.put(id, name, [], v); return true; },
            apply: function (t, self, args) { return unwrap(bridge.call(id, '', args)); }
        });
    }
    this.ActiveXObject = function (progId) { return unwrap(bridge.create(String(progId))); };
    // d.Item("a") = 2 and d("a") = 2, as the text reaches the engine (JsCallAssignments.h).
    this.__quilloPutRef = function (target, name, args) {
        var id = (target !== null && target !== undefined) ? target.__hostId : undefined;
        if (id === undefined)
            throw new ReferenceError('left-hand side of assignment operator is not an lvalue');
        return {
            get value() { return unwrap(bridge.call(id, name, args)); },
            set value(v) { bridge.put(id, name, args, v); }
        };
    };
    // The arrays host objects return (Dictionary's Keys and Items) arrive as
    // JScript arrays; VBArray gives scripts the methods they use on them.
    this.VBArray = function (items) {
        var a = Array.isArray(items) ? items : [];
        this.toArray = function () { return a.slice(); };
        this.lbound = function () { return 0; };
        this.ubound = function () { return a.length - 1; };
        this.getItem = function (i) { return a[i]; };
        this.dimensions = function () { return 1; };
    };
    this.Enumerator = function (coll) {
        var items = coll === undefined ? [] : unwrap(bridge.items(coll.__hostId));
        var i = 0;
        this.atEnd = function () { return i >= items.length; };
        this.moveNext = function () { i++; };
        this.moveFirst = function () { i = 0; };
        this.item = function () { return items[i]; };
    };
    return wrap;
})
)JS";

// Where the parser finds the first syntax error of the text: line and column
// from 1, or nothing. The engine reports the line only.
std::optional<std::pair<int, int>> syntaxErrorPlace(const QString& text)
{
    // Parses the text again with Qt's QML/JS parser only to get a column, which the engine's error
    // lacks; text that parses yields nothing.
    QQmlJS::Engine engine;
    QQmlJS::Lexer lexer(&engine);
    lexer.setCode(text, 1, false);
    QQmlJS::Parser parser(&engine);
    if (parser.parseProgram())
        return std::nullopt;
    for (const QQmlJS::DiagnosticMessage& m : parser.diagnosticMessages())
        if (m.isError())
            return std::make_pair(int(m.loc.startLine), int(m.loc.startColumn));
    return std::nullopt;
}

class Bridge;

// A JScript function given to a host object (onreadystatechange): calling
// its default member calls the function.
class JsFunction : public vbscript::Object {
public:
    JsFunction(Bridge& bridge, QJSValue function) : bridge_(bridge), function_(std::move(function)) { }
    std::string typeName() const override { return "JScriptTypeInfo"; }
    bool call(std::string_view name, vbscript::Args& args, vbscript::Variant& result) override;
    const QJSValue& function() const { return function_; }

private:
    Bridge& bridge_;
    QJSValue function_;
};

// The Q_INVOKABLE methods are what the prelude calls as bridge.*. Each host object is known to the
// script by its index in objects_; indices are never reused or removed during a run, and an object
// handed to the script twice gets two ids.
class Bridge : public QObject {
    Q_OBJECT
public:
    Bridge(QJSEngine& engine, const JsRunHost& host) : engine_(engine), host_(host) { }

    int add(std::shared_ptr<vbscript::Object> object)
    {
        objects_.push_back(std::move(object));
        return int(objects_.size()) - 1;
    }

    Q_INVOKABLE bool isMethod(int id, const QString& name) { return object(id) && object(id)->isMethod(utf8(name)); }

    // args arrives as a JS array; an unknown id or a member the object does not handle raises
    // error 438 naming the member, which guarded turns into a script error.
    Q_INVOKABLE QJSValue call(int id, const QString& name, const QJSValue& args)
    {
        return guarded([&] {
            vbscript::Args list = toArgs(args);
            vbscript::Variant result;
            if (!object(id) || !object(id)->call(utf8(name), list, result))
                vbscript::raise(438, utf8(name));
            return toJs(result);
        });
    }

    Q_INVOKABLE QJSValue put(int id, const QString& name, const QJSValue& args, const QJSValue& value)
    {
        return guarded([&] {
            vbscript::Args list = toArgs(args);
            if (!object(id) || !object(id)->put(utf8(name), list, toVariant(value)))
                vbscript::raise(438, utf8(name));
            return QJSValue();
        });
    }

    Q_INVOKABLE QJSValue items(int id)
    {
        return guarded([&] {
            std::vector<vbscript::Variant> list;
            if (!object(id) || !object(id)->items(list))
                vbscript::raise(451);
            return toJs(vbscript::Variant::array(std::move(list)));
        });
    }

    Q_INVOKABLE QJSValue create(const QString& progId)
    {
        return guarded([&] { return toJs(vbscript::Variant::object(host_.createObject(utf8(progId)))); });
    }

    std::optional<int> quitCode;

    static std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

private:
    vbscript::Object* object(int id) const
    {
        return id >= 0 && id < int(objects_.size()) ? objects_[size_t(id)].get() : nullptr;
    }

    // Every entry from script into host goes through here, so no C++ exception crosses the engine.
    // A stop raises no script error: it records the exit code and interrupts the engine instead of
    // throwing. Host errors become script errors whose text appends the name, as in description:
    // 'Item'.
    template <class F> QJSValue guarded(F&& f)
    {
        try {
            return f();
        } catch (const vbscript::StopRun& quit) {
            quitCode = quit.exitCode;
            engine_.setInterrupted(true);
        } catch (const vbscript::ScriptError& e) {
            engine_.throwError(QString::fromStdString(e.description + (e.name.empty() ? "" : ": '" + e.name + "'")));
        } catch (const std::exception& e) {
            engine_.throwError(QString::fromUtf8(e.what()));
        }
        return QJSValue();
    }

    vbscript::Args toArgs(const QJSValue& array)
    {
        vbscript::Args args;
        const int n = array.property(QStringLiteral("length")).toInt();
        for (int i = 0; i < n; ++i)
            args.push_back(toVariant(array.property(quint32(i))));
        return args;
    }

public:
    vbscript::Variant toVariant(const QJSValue& v)
    {
        using vbscript::Variant;
        if (v.isUndefined())
            return {};
        if (v.isNull())
            return Variant::null();
        if (v.isBool())
            return Variant::boolean(v.toBool());
        if (v.isNumber()) {
            const double d = v.toNumber();
            // Whole numbers inside the 32-bit signed range become integers, others stay doubles: 3
            // gives an integer, 2.5 and 3e9 give numbers.
            return d == double(int64_t(d)) && std::abs(d) < 2147483648.0 ? Variant::integer(int64_t(d))
                                                                         : Variant::number(d);
        }
        if (v.isString())
            return Variant::string(utf8(v.toString()));
        if (v.isArray()) {
            std::vector<Variant> items;
            const int n = v.property(QStringLiteral("length")).toInt();
            for (int i = 0; i < n; ++i)
                items.push_back(toVariant(v.property(quint32(i))));
            return Variant::array(std::move(items));
        }
        // A proxy answers __hostId through its get trap, so a wrapped host object goes back to the
        // host as the same object; a plain object reads undefined there.
        const QJSValue id = v.property(QStringLiteral("__hostId"));
        if (id.isNumber())
            return Variant::object(objects_[size_t(id.toInt())]);
        // A script function handed to the host, such as an event handler, is wrapped so the host
        // can call it through its default member.
        if (v.isCallable())
            return Variant::object(std::make_shared<JsFunction>(*this, v));
        return Variant::string(utf8(v.toString()));
    }

    QJSValue toJs(const vbscript::Variant& v)
    {
        using vbscript::VarType;
        switch (v.type) {
        case VarType::Empty:
            return QJSValue();
        case VarType::Null:
            return QJSValue(QJSValue::NullValue);
        case VarType::Boolean:
            return QJSValue(v.i != 0);
        case VarType::Integer:
        case VarType::Long:
        case VarType::Byte:
            return QJSValue(double(v.i));
        case VarType::Single:
        case VarType::Double:
        case VarType::Currency:
            return QJSValue(v.toDouble());
        case VarType::Object: {
            if (!v.obj())
                return QJSValue(QJSValue::NullValue);
            if (auto* f = dynamic_cast<JsFunction*>(v.obj().get()))
                return f->function();
            // Other objects get a fresh id and a marker object, which the prelude's unwrap turns
            // into a proxy.
            QJSValue marker = engine_.newObject();
            marker.setProperty(QStringLiteral("__host"), add(v.obj()));
            return marker;
        }
        case VarType::Array: {
            QJSValue array = engine_.newArray(quint32(v.arr()->items().size()));
            for (size_t i = 0; i < v.arr()->items().size(); ++i)
                array.setProperty(quint32(i), toJs(v.arr()->items()[i]));
            return array;
        }
        default:
            return QJSValue(QString::fromStdString(v.toString()));
        }
    }

private:
    QJSEngine& engine_;
    const JsRunHost& host_;
    std::vector<std::shared_ptr<vbscript::Object>> objects_;
};

bool JsFunction::call(std::string_view name, vbscript::Args& args, vbscript::Variant& result)
{
    // Only the default member (empty name) is callable; any other name returns false, so the call
    // is not handled.
    if (!name.empty())
        return false;
    QJSValueList list;
    for (const vbscript::Variant& a : args)
        list.append(bridge_.toJs(a));
    const QJSValue value = function_.call(list);
    // A script exception thrown inside the function comes back as an error value and is rethrown
    // to the host as a ScriptError.
    if (value.isError())
        throw vbscript::ScriptError(5, Bridge::utf8(value.toString()));
    result = bridge_.toVariant(value);
    return true;
}

// The process's resident memory, in bytes (0 when it cannot be read).
int64_t residentBytes()
{
    // The second field of /proc/self/statm is the resident size in pages, multiplied here by the
    // page size: 2560 pages of 4096 bytes give 10485760.
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    long long size = 0, resident = 0;
    const bool read = std::fscanf(f, "%lld %lld", &size, &resident) == 2;
    std::fclose(f);
    static const long page = sysconf(_SC_PAGESIZE);
    return read ? resident * page : 0;
}

// Where the script is when the limit is passed. Qt's engine has no public
// hook on the script's thread between statements, so the watching thread
// sends that thread a signal; its handler reads the line of the innermost
// frame of the script that has one (the frames are whole at any instruction) and
// interrupts the engine. Only reads, no allocation, in the handler.
struct ScriptPlace {
    QV4::ExecutionEngine* engine = nullptr;
    QString fileName;
    std::atomic<int> line {0};
    std::atomic<bool> taken {false};
};
// The one ScriptPlace the signal handler reads; a MemoryWatch claims it for its run and clears it
// when done.
std::atomic<ScriptPlace*> g_sampled {nullptr};

void onPlaceSignal(int)
{
    // The handler runs on the script thread in the middle of whatever call it is making, so errno
    // is saved and restored around it.
    const int saved = errno;
    if (ScriptPlace* place = g_sampled.load()) {
        for (const QV4::CppStackFrame* f = place->engine->currentStackFrame; f; f = f->parentFrame()) {
            // Frames of the prelude and other evaluated text are skipped by matching the
            // compilation unit's file name; endsWith also accepts the name after a prefix such as
            // file:.
            if (f->isJSTypesFrame() && f->v4Function &&
                f->v4Function->executableCompilationUnit()->fileName().endsWith(place->fileName)) {
                // a frame that has not passed a place its line is kept at has none
                if (const int line = f->lineNumber(); line > 0) {
                    place->line = line;
                    break;
                }
            }
        }
        // The engine is interrupted even when no line was found, and taken tells the watching
        // thread the signal was handled.
        place->engine->isInterrupted.storeRelaxed(true);
        place->taken = true;
    }
    errno = saved;
}

// The signal for it, installed once for the process when nothing else uses
// it; 0 when something does (also when something took it over since).
int placeSignal()
{
    static const int installed = [] {
        const int candidate = SIGRTMIN + 5;
        struct sigaction current { };
        // The signal is taken only if its handler is still the default one, so a handler installed
        // by other code is left alone.
        if (sigaction(candidate, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            return 0;
        struct sigaction action { };
        action.sa_handler = onPlaceSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        return sigaction(candidate, &action, nullptr) == 0 ? candidate : 0;
    }();
    // Checked on each call, so a handler installed over ours later turns placing off rather than
    // receiving our signal.
    struct sigaction current { };
    if (installed == 0 || sigaction(installed, nullptr, &current) != 0 || current.sa_handler != onPlaceSignal)
        return 0;
    return installed;
}

// The engine has no limit of its own: while the script runs, a thread watches
// how much the process has grown since it started and beyond the limit ends
// the run where the script is (one allocation can overshoot the limit).
class MemoryWatch {
public:
    MemoryWatch(QJSEngine& engine, int64_t limit, const QString& fileName) : engine_(engine), limit_(limit)
    {
        if (limit_ <= 0)
            return;
        place_.engine = engine.handle();
        place_.fileName = fileName;
        ScriptPlace* none = nullptr;
        // one run at a time is placed this way; another one is still stopped
        const int signal = placeSignal();
        // If another run already holds g_sampled, this run keeps signal_ at 0 and is stopped from
        // the watching thread without a line.
        if (signal != 0 && g_sampled.compare_exchange_strong(none, &place_))
            signal_ = signal;
        scriptThread_ = pthread_self();
        // The limit counts the process's growth from this point, not its total size.
        start_ = residentBytes();
        thread_ = std::thread([this] { watch(); });
    }
    // done_ is set under the mutex before notifying, so the watching thread cannot miss it between
    // its check and its wait; g_sampled is cleared only after the join and only if this run
    // claimed it.
    ~MemoryWatch()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
        if (signal_ != 0)
            g_sampled = nullptr;
    }
    bool exceeded() const { return exceeded_.load(); }
    // The script's line where the run ended; 0 when not known.
    int line() const { return place_.line.load(); }

private:
    void watch()
    {
        std::unique_lock lock(mutex_);
        // Samples every 5 ms until done_; wait_for returns true once done_ is set, ending the
        // loop.
        while (!wake_.wait_for(lock, std::chrono::milliseconds(5), [this] { return done_; })) {
            if (residentBytes() - start_ <= limit_)
                continue;
            exceeded_ = true;
            // The signal path waits up to a second for the handler to report; if sending fails or
            // nothing reports in time, the engine is interrupted directly, with no line known.
            if (signal_ != 0 && pthread_kill(scriptThread_, signal_) == 0 &&
                wake_.wait_for(lock, std::chrono::seconds(1), [this] { return done_ || place_.taken.load(); }))
                return;
            engine_.setInterrupted(true);
            return;
        }
    }

    QJSEngine& engine_;
    const int64_t limit_;
    ScriptPlace place_;
    int signal_ = 0;
    pthread_t scriptThread_ {};
    int64_t start_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> exceeded_ {false};
    std::thread thread_;
};

RunResult run(const JsRunHost& host, const std::string& source)
{
    EngineSlot& engineSlot = host.engineSlot;
    std::atomic<bool>& stopRequested = host.stopRequested;
    RunResult result;
    QJSEngine engine;
    engine.installExtensions(QJSEngine::ConsoleExtension);
    Bridge bridge(engine, host);
    // The prelude evaluates to a function; calling it with the Bridge as a QObject gives wrap,
    // used next for the host objects.
    QJSValue wrap = engine.evaluate(QString::fromLatin1(prelude)).call({engine.newQObject(&bridge)});
    // The Bridge lives on this stack frame, so the engine must not take ownership of it and delete
    // it.
    QJSEngine::setObjectOwnership(&bridge, QJSEngine::CppOwnership);
    for (const auto& [name, object] : host.objects)
        engine.globalObject().setProperty(QString::fromStdString(name), wrap.call({bridge.add(object)}));
    // From here interruptJScript can reach this engine; the check after it catches a stop
    // requested before the slot was set.
    engineSlot.set(&engine);
    if (stopRequested)
        engine.setInterrupted(true);
    const QString fileName = QStringLiteral("script");
    QJSValue value;
    bool overLimit = false;
    int overLimitLine = 0;
    {
        // The watch is scoped to the evaluation, so its thread is joined and the signal released
        // before the results are read and before the engine leaves the slot.
        MemoryWatch memory(engine, host.memoryLimit, fileName);
        const std::string text = RewriteCallAssignments(source);
        value = engine.evaluate(QString::fromUtf8(text.data(), qsizetype(text.size())), fileName);
        overLimit = memory.exceeded();
        overLimitLine = memory.line();
    }
    engineSlot.set(nullptr);
    // Results are chosen in this order: an exit from the host, a requested stop, the memory limit,
    // then the script's own error.
    if (bridge.quitCode) {
        result.exitCode = *bridge.quitCode;
        return result;
    }
    if (stopRequested) {
        result.outcome = RunResult::Stopped;
        return result;
    }
    if (overLimit) {
        result.outcome = RunResult::Error;
        result.line = overLimitLine;
        result.column = 1;
        // host.memoryLimit >> 20 turns bytes into whole MB: a limit of 67108864 reports 64 MB.
        result.description = "Microsoft JScript runtime error: Out of memory: the script reached its memory limit of " +
                             std::to_string(host.memoryLimit >> 20) + " MB";
        return result;
    }
    if (value.isError()) {
        result.outcome = RunResult::Error;
        // An error a host object raised points into the prelude: the script's
        // line is the innermost frame of the script in the stack.
        result.line = value.property(QStringLiteral("lineNumber")).toInt();
        // The first @script:N in the stack, with or without file:, is taken as the script's
        // innermost line.
        static const QRegularExpression scriptFrame(QStringLiteral("@(?:file:)?script:(\\d+)"));
        const auto frame = scriptFrame.match(value.property(QStringLiteral("stack")).toString());
        if (frame.hasMatch())
            result.line = frame.captured(1).toInt();
        result.column = 1; // the engine reports no column of a run's error
        const bool syntax = value.errorType() == QJSValue::SyntaxError;
        if (syntax)
            if (const auto place = syntaxErrorPlace(QString::fromUtf8(source.data(), qsizetype(source.size())))) {
                result.line = place->first;
                result.column = place->second;
            }
        result.description =
            std::string(syntax ? "Microsoft JScript compilation error: " : "Microsoft JScript runtime error: ") +
            value.toString().toStdString();
    }
    return result;
}

} // namespace

} // namespace activescript

extern "C" {

__attribute__((visibility("default"))) void
quillo_jscript_run(const activescript::JsRunHost& host, const std::string& source, activescript::RunResult& result)
{
    activescript::ensureApplication();
    result = activescript::run(host, source);
}

__attribute__((visibility("default"))) void quillo_jscript_interrupt(void* engine)
{
    // engine is the QJSEngine* a run stores in its engine slot; only the interrupt flag is set,
    // which QJSEngine allows from another thread while the script runs.
    static_cast<QJSEngine*>(engine)->setInterrupted(true);
}

} // extern "C"

#include "JsRun.moc"
