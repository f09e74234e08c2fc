// qscript: compiles and runs a script file from the command line; "--browser"
// hands the run to qscript-browser beside it.
#include "qscript/DebugCli.h"
#include "qscript/Runner.h"
#include "platform/ModuleFile.h"
#include "runhost/RunReport.h"

#include <cstring>
#include <iostream>

// This is the short usage printed after a command-line error. Its four lines are repeated word for
// word at the start of kHelp, so a change to one must be made in the other too.
static constexpr const char* kUsage =
    "Usage: qscript [--compile-only | --disassemble | --debug] [--timeout S] FILE\n"
    "  or:  qscript --browser [--external] [--browser-url URL] [--timeout S] [--report FILE]\n"
    "                        [--batch ROWS.csv [--jobs N] [--slice K/N]] FILE [--login NAME] [--param1 V]...\n"
    "  or:  qscript --record [--external] [--browser-url URL] [--out FILE] [--login NAME] START\n";

// This is printed for --help or -h as the first argument. The exit statuses listed here are plain
// text, not taken from quillo::run, so they must be kept in step with it by hand.
static constexpr const char* kHelp =
    "Usage: qscript [--compile-only | --disassemble | --debug] [--timeout S] FILE\n"
    "  or:  qscript --browser [--external] [--browser-url URL] [--timeout S] [--report FILE]\n"
    "                        [--batch ROWS.csv [--jobs N] [--slice K/N]] FILE [--login NAME] [--param1 V]...\n"
    "  or:  qscript --record [--external] [--browser-url URL] [--out FILE] [--login NAME] START\n"
    "Compiles and runs a Quillo script file (Pascal) from the command line.\n"
    "\n"
    "Options:\n"
    "  --compile-only          compile FILE and print its errors, without running it\n"
    "  --disassemble           print the compiled code of FILE\n"
    "  --debug                 run FILE under the line debugger (commands on standard\n"
    "                          input: break, step, next, continue, print, ...)\n"
    "  --timeout S             end a run that has not ended after S seconds (default 60)\n"
    "  --browser               run FILE with the whole function library on the embedded\n"
    "                          browser, offscreen; the script's switches go before or\n"
    "                          after FILE: --login NAME, --password PW, --param1 VALUE ..\n"
    "                          --param10 VALUE (or /LOGIN, /PASSWORD, /PARAM1 .. /PARAM10)\n"
    "  --external              with --browser or --record: a headless stand-alone Chromium\n"
    "  --browser-url URL       with --browser or --record: the DevTools endpoint of a\n"
    "                          running Chromium\n"
    "  --report FILE           with --browser: write a report of the run, JUnit XML when\n"
    "                          FILE ends in .xml, an HTML page with pictures of the\n"
    "                          pages when it ends in .html or .htm, JSON otherwise\n"
    "  --batch ROWS.csv        with --browser: run FILE once for each row of the CSV file,\n"
    "                          its columns PARAM1..PARAM10 giving the row's parameters,\n"
    "                          each row in a process of its own; --report then has a\n"
    "                          test case for each row\n"
    "  --jobs N                with --batch: run up to N rows at once (default 1)\n"
    "  --slice K/N             with --batch: run only slice K (0 to N-1) of N of the rows;\n"
    "                          --slice N takes K from SLURM_ARRAY_TASK_ID or\n"
    "                          JOB_COMPLETION_INDEX\n"
    "  --new-context           with --browser-url: the run's windows open in a browser\n"
    "                          context of their own (own cookies and storage)\n"
    "  --password-file FILE    with --browser or --record: the password is the first line\n"
    "                          of FILE\n"
    "  --password-stdin        with --browser or --record: the password is the first line\n"
    "                          of standard input\n"
    "  --record                record what is done in a browser from address START and\n"
    "                          print it as a script (or write it to --out FILE); with\n"
    "                          --login NAME and a password, passwords typed into pages\n"
    "                          are kept in NAME's hidden parameters and read with GetParam\n"
    "  -h, --help              print this help and end\n"
    "  --version               print the version and end\n"
    "\n"
    "Exit status:\n"
    "  0   the script ended (with --browser: it called QuilloScriptEnd)\n"
    "  1   a compile error, a refused login, a missing or unreadable script file\n"
    "  2   a runtime error\n"
    "  3   the script did not end within the time-out\n"
    "  4   the script cannot run (no browser could be started)\n"
    "  5   ended by SIGINT or SIGTERM\n"
    "  64  the command line is wrong (also a CSV file of --batch that is malformed)\n"
    "With --batch: 0 when every row ended, else the highest status of a row (a row\n"
    "not run because the batch was ended counts as 5).\n"
    "\n"
    "Environment:\n"
    "  QUILLO_SCRIPT_MEMORY_MB  megabytes a run may hold (default 1024); beyond them\n"
    "                          the script ends with \"Out of memory\"\n";

// "qscript --browser ..." and "qscript --record ..." are the program qscript-browser
// beside this one.
static int runBrowserMode(char** argv)
{
    // The whole argv, including "--browser" or "--record", is passed on. qscript-browser itself
    // drops "--browser" and checks argv[1] for "--record". Whatever ContinueAsProgramBeside
    // returns is printed as the reason, and the status is CannotRun, so reaching here counts as a
    // failed hand-over.
    const std::string error = quillo::ContinueAsProgramBeside("qscript-browser", argv);
    std::cerr << "qscript: " << error << "\n";
    return quillo::run::CannotRun;
}

int main(int argc, char** argv)
{
    // Only argv[1] is checked. In "qscript FILE --browser" the option goes to parseArgs instead of
    // to the browser mode.
    if (argc > 1 && (std::strcmp(argv[1], "--browser") == 0 || std::strcmp(argv[1], "--record") == 0))
        return runBrowserMode(argv);
    // Help and version likewise count only as the first argument; anywhere else they reach
    // parseArgs.
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kHelp;
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "qscript (Quillo) " QUILLO_VERSION "\n";
        return 0;
    }
    // Syncing is turned off only after the early returns, for the run's output through std::cout
    // and std::cerr.
    std::ios::sync_with_stdio(false);
    // argv[0] is left out; parseArgs sees only the user's words.
    std::vector<std::string> args(argv + 1, argv + argc);
    qscript::Options opts;
    std::string error;
    if (!qscript::parseArgs(args, opts, error)) {
        // The message is the error, then the short usage, then a pointer to the full help; the
        // status is UsageError (64 in the help).
        std::cerr << "qscript: " << error << "\n" << kUsage << "Try 'qscript --help' for more.\n";
        return quillo::run::UsageError;
    }
    // Only the debugger reads standard input, for its commands; a plain run gets the output
    // streams alone.
    if (opts.debug)
        return qscript::debug(opts, std::cin, std::cout, std::cerr);
    return qscript::run(opts, std::cout, std::cerr);
}
