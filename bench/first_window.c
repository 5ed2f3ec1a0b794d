/* Starts a program, waits until it maps a top-level window with the given title, then ends it.
 * Prints the milliseconds from the start to the mapping and the program's peak resident memory
 * in KiB. Needs an X server without a window manager, so that top-level windows are children of
 * the root window. Usage: first_window TITLE PROGRAM [ARGS...] */
#define _GNU_SOURCE
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int has_title(xcb_connection_t* c, xcb_window_t w, const char* title) {
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 12, "_NET_WM_NAME"), NULL);
    xcb_atom_t names[2] = {atom ? atom->atom : XCB_ATOM_WM_NAME, XCB_ATOM_WM_NAME};
    free(atom);
    for (int i = 0; i < 2; ++i) {
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, names[i], XCB_GET_PROPERTY_TYPE_ANY, 0, 256), NULL);
        if (!p) continue;
        int len = xcb_get_property_value_length(p);
        int match = len == (int)strlen(title) && memcmp(xcb_get_property_value(p), title, len) == 0;
        free(p);
        if (match) return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s TITLE PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "no X display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    double start = now_ms();
    pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    double shown = -1;
    xcb_generic_event_t* event;
    while (shown < 0 && (event = xcb_wait_for_event(c))) {
        if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
            xcb_map_notify_event_t* map = (xcb_map_notify_event_t*)event;
            if (has_title(c, map->window, argv[1])) shown = now_ms() - start;
        }
        free(event);
    }
    kill(child, SIGTERM);
    int status;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    printf("%.1f %ld\n", shown, usage.ru_maxrss);
    xcb_disconnect(c);
    return shown < 0;
}
