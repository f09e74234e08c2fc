#include "activescript/ModuleApplication.h"

#include <QCoreApplication>

namespace activescript {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "wscript";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // never deleted: it lives as long as the process
}

} // namespace activescript
