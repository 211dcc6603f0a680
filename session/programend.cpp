#include "programend.h"

#include <QApplication>

namespace {
ProgramEnd::Handler g_handler;
bool g_requested = false;
int g_code = 0;
} // namespace

void ProgramEnd::request(int code)
{
    if (g_requested)
        return;
    g_requested = true;
    g_code = code;
    if (g_handler) {
        g_handler(code);
        return;
    }
    // Leaves every running loop, the main one included. Loops entered after this return at
    // once (Qt keeps the "quit now" state until the main loop is entered, which
    // runMainLoop() no longer does).
    QCoreApplication::exit(code);
}

bool ProgramEnd::requested()
{
    return g_requested;
}

int ProgramEnd::code()
{
    return g_code;
}

int ProgramEnd::runMainLoop()
{
    // QCoreApplication::exit() does nothing to a main loop that is not running yet, and
    // exec() would clear its effect: a request made during start-up is honoured here.
    if (g_requested)
        return g_code;
    const int result = QApplication::exec();
    return g_requested ? g_code : result;
}

ProgramEnd::Handler ProgramEnd::setHandler(Handler handler)
{
    Handler previous = std::move(g_handler);
    g_handler = std::move(handler);
    g_requested = false;
    g_code = 0;
    return previous;
}
