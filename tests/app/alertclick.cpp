// Answers the program's alert as a user does: waits for an alert window with
// the number of buttons given and clicks one of them through XTEST
// (alertclick.h). The program-exit and launch tests run it beside the
// program.
//   alertclick DISPLAY BUTTONS CLICK [TIMEOUT_MS]
//   alertclick DISPLAY cancel-file-dialog [TIMEOUT_MS]
//   alertclick DISPLAY wait-file-dialog [TIMEOUT_MS]
// The second form waits for the program's file dialog and cancels it with
// Escape sent to its window (status 0 once it is gone, 1 when none showed in
// time); the third only waits for it to show (status 0 once it is on the
// screen, 1 when it did not show in time). The first
// prints on standard output what it clicked: "alert WIDTHxHEIGHT at X,Y of
// SCREENWIDTHxSCREENHEIGHT, N buttons, centred" (or "not centred"). Status 0 once clicked; 1 when no such alert
// showed in time (default 30 s); 2 for a bad command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/shell/alertclick.h"

int main(int argc, char **argv) {
    if (argc >= 3 && (strcmp(argv[2], "cancel-file-dialog") == 0 || strcmp(argv[2], "wait-file-dialog") == 0)) {
        const bool cancel = strcmp(argv[2], "cancel-file-dialog") == 0;
        const int timeout = argc > 3 ? atoi(argv[3]) : 30000;
        Display *display = XOpenDisplay(argv[1]);
        if (!display) {
            fprintf(stderr, "alertclick: cannot open %s\n", argv[1]);
            return 1;
        }
        alertclick::IgnoreErrors(display);
        const bool done = cancel ? alertclick::CancelFileDialog(display, timeout)
                                 : alertclick::WaitFileDialog(display, timeout);
        if (!done) fprintf(stderr, "alertclick: no file dialog %s on %s\n", cancel ? "cancelled" : "shown", argv[1]);
        XCloseDisplay(display);
        return done ? 0 : 1;
    }
    if (argc < 4) {
        fprintf(stderr,
                "usage: alertclick DISPLAY BUTTONS CLICK [TIMEOUT_MS]\n"
                "       alertclick DISPLAY cancel-file-dialog [TIMEOUT_MS]\n"
                "       alertclick DISPLAY wait-file-dialog [TIMEOUT_MS]\n");
        return 2;
    }
    const int buttons = atoi(argv[2]), click = atoi(argv[3]);
    const int timeout = argc > 4 ? atoi(argv[4]) : 30000;
    if (buttons < 1 || buttons > 3 || click < 1 || click > buttons) {
        fprintf(stderr, "alertclick: %d buttons, click %d: no such button\n", buttons, click);
        return 2;
    }
    Display *display = XOpenDisplay(argv[1]);
    if (!display) {
        fprintf(stderr, "alertclick: cannot open %s\n", argv[1]);
        return 1;
    }
    alertclick::Found found;
    const bool clicked = alertclick::AnswerAlert(display, buttons, click, timeout, &found);
    if (clicked)
        printf("alert %dx%d at %d,%d of %dx%d, %d buttons, %s\n", found.width, found.height, found.x, found.y,
               found.rootWidth, found.rootHeight, int(found.buttons.size()),
               alertclick::CentredAcross(found) ? "centred" : "not centred");
    else if (found.window && int(found.buttons.size()) == buttons)
        fprintf(stderr, "alertclick: the alert stayed on the screen after the click\n");
    else if (found.window)
        fprintf(stderr, "alertclick: the alert showed %d buttons, not %d\n", int(found.buttons.size()), buttons);
    else
        fprintf(stderr, "alertclick: no alert on %s\n", argv[1]);
    XCloseDisplay(display);
    return clicked ? 0 : 1;
}
