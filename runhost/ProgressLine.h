// One line on a terminal that tells how a long run nobody watches is getting
// on: the seconds so far, the page the script was last handed and its last
// output line, rewritten in place. Silent unless the stream is a terminal.
#pragma once

#include "platform/ConsoleOutput.h"

#include <QString>

#include <cstdio>

namespace quillo::script {

// While active it is the kept line of PrintLine (ConsoleOutput.h).
class ProgressLine : public KeptLine {
public:
    // Active when fd is a terminal whose TERM is not "dumb".
    explicit ProgressLine(int fd, std::FILE* stream);
    ~ProgressLine() override;
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool active() const { return m_active; }

    void setPage(const QString& address);
    void setLastLine(const QString& line);
    void setSeconds(int seconds);

    // Takes the line away (before other output reaches the terminal), and
    // draws it again.
    void hide() override;
    void show() override;

    // Takes the line away for good: nothing is drawn from now on.
    void stop();

    // The text drawn, cut to the terminal's width.
    QString text() const;

private:
    int width() const;

    int m_fd;
    std::FILE* m_stream;
    bool m_active = false;
    bool m_shown = false;
    int m_seconds = 0;
    QString m_page;
    QString m_line;
};

} // namespace quillo::script
