// A Chromium the test starts itself, headless, with a DevTools port on 127.0.0.1
// and a temporary profile, and the test's own DevTools connection to it: the
// browser that --browser-url attaches to.
#pragma once

#include "browser/ChromiumProcess.h"
#include "browser/DevToolsBrowser.h"

#include <QTemporaryDir>

#include <memory>

namespace quillo::recorder::test {

struct PortChromium {
    // Starts the browser and connects; empty on success, the reason otherwise.
    QString start();

    QTemporaryDir profile;
    browser::ChromiumProcess process;
    int port = 0;
    QString endpoint; // http://127.0.0.1:PORT
    std::unique_ptr<browser::DevToolsBrowser> connection;
};

} // namespace quillo::recorder::test
