#pragma once

#include <functional>

// Ending the program from anywhere (the version guard, the login's refusal, closing the
// login dialog). The default ends every running event loop, so modal dialogs return and the
// program leaves its main loop. Tests install their own handler to observe the end.
class ProgramEnd
{
public:
    using Handler = std::function<void(int code)>;

    static void request(int code = 0);
    static bool requested();
    // Installs a handler; returns the previous one. Also clears the requested flag.
    static Handler setHandler(Handler handler);
};
