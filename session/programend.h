#pragma once

#include <functional>

// Ending the program from anywhere (the version guard, the login's refusal, closing the
// login dialog).
//
// The first request counts; later ones are ignored. By default a request leaves every event
// loop running at that moment (modal dialogs and message boxes return) and the main loop;
// a request made before the main loop has started — during start-up, e.g. from the login
// dialog's first activation — keeps runMainLoop() from entering it at all, so the program
// ends as soon as start-up returns. Tests install their own handler to observe the end.
class ProgramEnd
{
public:
    using Handler = std::function<void(int code)>;

    static void request(int code = 0);
    static bool requested();
    // The code of the request; 0 when none was made.
    static int code();

    // The program's main loop: QApplication::exec(), unless the end has been requested
    // already, in which case it returns at once. Returns the program's exit code.
    static int runMainLoop();

    // Installs a handler; returns the previous one. Also clears the request.
    static Handler setHandler(Handler handler);
};
