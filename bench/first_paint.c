/* Starts a program and times its windows' first paint: the first DAMAGE the X server reports
 * for a top-level window of the given title, which comes when the program draws it, after its
 * fonts and widgets are ready. With --click X,Y TITLE2 it then presses the mouse at X,Y in that
 * window (XTEST) and times the first paint of the window TITLE2 from the press. Prints the
 * milliseconds to the first paint, those from the press (or 0) and the program's peak resident
 * memory in KiB, then ends the program. Needs an X server without a window manager.
 *   A window that is not painted within FIRST_PAINT_TIMEOUT seconds (60 by default), or a
 * program that ends before it paints, ends the wait with a message and the status 1.
 * Usage: first_paint [--click X,Y TITLE2] TITLE PROGRAM [ARGS...] */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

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

/* The program being timed, and whether it has ended (and so been reaped) already. */
struct child {
    pid_t pid;
    int ended;
    int status;
    struct rusage usage;
};

static int child_ended(struct child* child) {
    if (!child->ended && wait4(child->pid, &child->status, WNOHANG, &child->usage) == child->pid)
        child->ended = 1;
    return child->ended;
}

static void say_why_not_painted(const struct child* child, const char* title, double timeout) {
    if (!child->ended) {
        fprintf(stderr, "first_paint: no window \"%s\" was painted within %.0f s\n", title,
                timeout);
    } else if (WIFSIGNALED(child->status)) {
        fprintf(stderr, "first_paint: the program ended by signal %d before \"%s\" was painted\n",
                WTERMSIG(child->status), title);
    } else {
        fprintf(stderr, "first_paint: the program ended with status %d before \"%s\" was painted\n",
                WEXITSTATUS(child->status), title);
    }
}

/* Waits for the first damage of a window titled title; gives the window, or 0 on a dead
 * connection, when the program ends first or when the deadline passes. Every top-level window
 * that is created is watched from its creation on. */
static xcb_window_t wait_for_paint(xcb_connection_t* c, uint8_t damage_event, const char* title,
                                   struct child* child, double deadline) {
    xcb_window_t painted = 0;
    while (!painted) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c)) {
                fprintf(stderr, "first_paint: the X connection was lost\n");
                return 0;
            }
            if (child_ended(child) || now_ms() >= deadline) return 0;
            /* Woken by the next event, or a tenth of a second on to look at the program. */
            struct pollfd readable = {.fd = xcb_get_file_descriptor(c), .events = POLLIN};
            if (poll(&readable, 1, 100) < 0 && errno != EINTR) return 0;
            continue;
        }
        const uint8_t type = event->response_type & 0x7F;
        if (type == XCB_CREATE_NOTIFY) {
            xcb_create_notify_event_t* created = (xcb_create_notify_event_t*)event;
            xcb_damage_create(c, xcb_generate_id(c), created->window,
                              XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(c);
        } else if (type == damage_event + XCB_DAMAGE_NOTIFY) {
            xcb_damage_notify_event_t* damage = (xcb_damage_notify_event_t*)event;
            if (has_title(c, damage->drawable, title)) painted = damage->drawable;
        }
        free(event);
    }
    return painted;
}

int main(int argc, char** argv) {
    int first = 1, click_x = 0, click_y = 0;
    const char* second = NULL;
    if (argc > 3 && strcmp(argv[1], "--click") == 0) {
        if (sscanf(argv[2], "%d,%d", &click_x, &click_y) != 2) return 2;
        second = argv[3];
        first = 4;
    }
    if (argc < first + 2) {
        fprintf(stderr, "usage: %s [--click X,Y TITLE2] TITLE PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "first_paint: no X display\n");
        return 2;
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage || !damage->present) {
        fprintf(stderr, "first_paint: the X server has no DAMAGE extension\n");
        return 2;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    const char* limit = getenv("FIRST_PAINT_TIMEOUT");
    const double timeout = limit && atof(limit) > 0 ? atof(limit) : 60;
    double start = now_ms();
    struct child child = {.pid = fork()};
    if (child.pid < 0) {
        perror("first_paint: fork");
        return 2;
    }
    if (child.pid == 0) {
        execvp(argv[first + 1], argv + first + 1);
        _exit(127);
    }
    xcb_window_t window =
        wait_for_paint(c, damage->first_event, argv[first], &child, start + timeout * 1e3);
    double painted = window ? now_ms() - start : -1, clicked = 0;
    if (!window) say_why_not_painted(&child, argv[first], timeout);
    if (window && second) {
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, screen->root, click_x, click_y), NULL);
        if (at) {
            xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, at->dst_x,
                                at->dst_y, 0);
            free(at);
        }
        const double pressed = now_ms();
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        clicked = wait_for_paint(c, damage->first_event, second, &child, pressed + timeout * 1e3)
                      ? now_ms() - pressed
                      : -1;
        if (clicked < 0) say_why_not_painted(&child, second, timeout);
    }
    if (!child.ended) {
        kill(child.pid, SIGTERM);
        wait4(child.pid, &child.status, 0, &child.usage);
    }
    printf("%.1f %.1f %ld\n", painted, clicked, child.usage.ru_maxrss);
    xcb_disconnect(c);
    return painted < 0 || clicked < 0;
}
