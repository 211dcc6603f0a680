#include "programend.h"

#include <QApplication>
#include <QWidget>

namespace {
ProgramEnd::Handler g_handler;
bool g_requested = false;
} // namespace

void ProgramEnd::request(int code)
{
    if (g_requested)
        return;
    g_requested = true;
    if (g_handler) {
        g_handler(code);
        return;
    }
    QCoreApplication::exit(code);
}

bool ProgramEnd::requested()
{
    return g_requested;
}

ProgramEnd::Handler ProgramEnd::setHandler(Handler handler)
{
    Handler previous = std::move(g_handler);
    g_handler = std::move(handler);
    g_requested = false;
    return previous;
}
