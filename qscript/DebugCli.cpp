// qscript --debug: the line debugger's commands (DebugCli.h).

#include "qscript/DebugCli.h"

#include "runhost/RunReport.h"
#include "platform/ScriptLimits.h"

#include "pascal/Debugger.h"

#include <filesystem>
#include <istream>
#include <ostream>
#include <sstream>

namespace qscript {

namespace {

// Borrows the engine and both streams from debug(), so they must outlive it. quit records that the
// user or the end of input stopped the run, which debug() reads to return 0 instead of reporting a
// runtime error.
struct Session {
    pascal::DebugEngine& engine;
    std::istream& in;
    std::ostream& out;
    std::string mainName;
    bool quit = false;

    // "12" or "file.inc:12"
    bool parseLocation(const std::string& arg, std::string& file, int& row)
    {
        // With no colon the whole argument is the row and the file is the main script's name.
        // rfind keeps earlier colons in the file part, so "a:b.inc:12" gives file "a:b.inc" and
        // row 12.
        std::string num = arg;
        file = mainName;
        if (auto colon = arg.rfind(':'); colon != std::string::npos) {
            file = arg.substr(0, colon);
            num = arg.substr(colon + 1);
        }
        // stoi throws on an empty or non-numeric text or an out-of-range number, which the catch
        // turns into false. "12x" fails because used is 2, not 3, and "0" fails the row > 0 check.
        try {
            size_t used = 0;
            row = std::stoi(num, &used);
            return used == num.size() && row > 0;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Prints the value when the engine knows the name; otherwise prints a not-found line and
    // leaves the run alone.
    void show(const std::string& name)
    {
        std::string text;
        if (engine.ValueText(name, text))
            out << name << " = " << text << "\n";
        else
            out << "no variable '" << name << "'\n";
    }

    // Reads one command while paused; returns after it (the engine resumes
    // after commands that continue the script).
    void command()
    {
        std::string line;
        // The end of input counts as quit, so a closed stream stops the script instead of leaving
        // it paused with no one to answer.
        if (!std::getline(in, line)) {
            quit = true;
            engine.Stop();
            return;
        }
        std::istringstream words(line);
        std::string cmd, arg;
        // Only the first two words are read. Further words are ignored, and arg stays empty when
        // there is no second word.
        words >> cmd >> arg;
        // A blank line sends nothing to the engine.
        if (cmd.empty())
            return;
        if (cmd == "step" || cmd == "s") {
            engine.StepInto();
        } else if (cmd == "next" || cmd == "n") {
            engine.StepOver();
        } else if (cmd == "continue" || cmd == "c") {
            engine.Resume();
        } else if (cmd == "quit" || cmd == "q") {
            quit = true;
            engine.Stop();
        } else if (cmd == "break" || cmd == "b" || cmd == "clear") {
            std::string file;
            int row = 0;
            if (!parseLocation(arg, file, row)) {
                out << "usage: " << cmd << " [FILE:]ROW\n";
            } else if (cmd == "clear") {
                engine.ClearBreakpoint(file, row);
                out << "breakpoint cleared at " << file << ":" << row << "\n";
            } else {
                engine.SetBreakpoint(file, row);
                out << "breakpoint at " << file << ":" << row << "\n";
            }
        } else if (cmd == "print" || cmd == "p") {
            if (arg.empty())
                out << "usage: print NAME\n";
            else
                show(arg);
        } else if (cmd == "locals") {
            for (const auto& n : engine.LocalNames())
                show(n);
        } else if (cmd == "globals") {
            for (const auto& n : engine.GlobalNames())
                show(n);
        } else {
            out << "unknown command '" << cmd
                << "' (break, clear, step, next, continue, print, locals, globals, quit)\n";
        }
        // Flushes so that a program on the other end of a pipe sees the reply before it sends the
        // next command.
        out.flush();
    }
};

} // namespace

// Runs the script under the debugger and returns the same statuses as run(); a quit returns 0.
int debug(const Options& opts, std::istream& in, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> lines;
    if (!readScriptLines(opts.file, lines)) {
        err << "qscript: cannot read " << opts.file << "\n";
        return quillo::run::CompileError;
    }
    pascal::DebugEngine engine;
    std::filesystem::path path(opts.file);
    // Only the file name, without its directory, becomes the main file's name. That name is also
    // the default file for break and clear, and includes are looked up in the script's directory.
    engine.Options().mainFileName = path.filename().string();
    engine.Options().memoryLimit = quillo::ScriptMemoryLimit();
    engine.Options().includeDir = path.parent_path().string();
    engine.SetScript(std::move(lines));
    // Writeln and ShowMessage are registered at compile time, so the script's output shares the
    // stream with the debugger's replies.
    engine.OnCompile = [&out](pascal::Engine& e) { registerOutput(e, out); };
    if (!engine.Compile()) {
        reportMessages(engine, err);
        return quillo::run::CompileError;
    }
    // Warnings and hints are still reported when compiling succeeds.
    reportMessages(engine, err);
    Session s {engine, in, out, engine.Options().mainFileName};
    // Stepping is on from the start, so the run pauses before its first line and breakpoints can
    // be set before anything runs.
    engine.SetStepping(true);
    engine.OnLineInfo = [&out](pascal::DebugEngine&, const pascal::DebugPosition& p) {
        out << "stopped at " << p.file << ":" << p.row << ":" << p.col << "\n";
        out.flush();
    };
    engine.OnBreakpointHit = [&out](pascal::DebugEngine&, const pascal::DebugPosition& p) {
        out << "breakpoint " << p.file << ":" << p.row << "\n";
        out.flush();
    };
    // Each pause hands control to Session::command. The lambda holds s by reference, which is
    // valid because s lives until debug returns.
    engine.OnIdle = [&s](pascal::DebugEngine&) { s.command(); };
    bool ran = engine.Execute();
    out.flush();
    // Checked before ran, so a run ended by quit or by the end of input gives 0 instead of a
    // runtime error report.
    if (s.quit)
        return 0;
    if (!ran) {
        reportRuntimeError(engine, opts.file, err);
        return quillo::run::RuntimeError;
    }
    out << "program ended\n";
    return 0;
}

} // namespace qscript
