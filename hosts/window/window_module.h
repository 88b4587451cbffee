/* The window module's interface: what the programs and the window module
 * (traxel-window.so, loaded only when a window opens) pass between them.
 *
 * The module is a display, a keyboard and a speaker, nothing more: it opens
 * a window, shows the changed bands of a picture, gives the person's keys
 * and the window's events, sleeps until a deadline or an event, beeps and
 * closes. The clock, the keys' way into the PC and the picture on display
 * stay on the program's side (hosts/core/), which runs the program.
 *
 * Everything here is plain C: fixed-size integers, pointers to plain
 * arrays, functions that return a status. No C++ object, exception or
 * allocation crosses, so the program (which carries its own C++ runtime)
 * and the module (which uses the system's) each keep theirs. The
 * interface has a version: a program asks for the version it was built
 * with, and a module that does not have it says so. Any change to what
 * is here is a new version.
 */
#ifndef TRAXEL_HOSTS_WINDOW_WINDOW_MODULE_H
#define TRAXEL_HOSTS_WINDOW_WINDOW_MODULE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TRAXEL_WINDOW_INTERFACE_VERSION 2u
/* The module's one exported symbol, a TraxelWindowInterfaceOf. */
#define TRAXEL_WINDOW_INTERFACE_SYMBOL "traxel_window_interface"

/* The picture's size: the PC's 640 x 200 screen, 80 bytes a scan line,
 * 80 x 25 character cells of 8 x 8 pixels. */
enum {
  TRAXEL_WINDOW_WIDTH = 640,
  TRAXEL_WINDOW_HEIGHT = 200,
  TRAXEL_WINDOW_BYTES_PER_LINE = 80,
  TRAXEL_WINDOW_CELL_ROWS = 25,
  TRAXEL_WINDOW_CELL_COLUMNS = 80,
  TRAXEL_WINDOW_MOST_BANDS = 8 /* bands in one show */
};

typedef struct TraxelWindow TraxelWindow; /* the module's own, opaque */

typedef struct TraxelWindowOptions {
  const char* title;       /* the window's title, UTF-8 */
  const char* programName; /* the program's name, for the one line said
                              when the display is lost where the module
                              cannot return (an X library older than
                              1.7) */
  int32_t scale;           /* the first size, a multiple of 640 x 480; 0 the module's choice */
  int32_t fullScreen;      /* nonzero: start full screen */
  /* The window's place and size as it was kept from an earlier run
   * (width and height 0: none kept, scale decides; a place off every
   * display is not taken). */
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  /* Where the module's event lines go ("sound: none (...)"), in the thread
   * that called the module; context is logContext. May be null. It must
   * return. */
  void (*log)(void* context, const char* line);
  void* logContext;
} TraxelWindowOptions;

/* What is on display (hosts/core/picture.h has the same layout), and how
 * it looks. */
typedef struct TraxelWindowPicture {
  const uint8_t* bits;         /* 200 scan lines of 80 bytes in screen order, lit = 1, leftmost pixel in bit 7 */
  const uint32_t* litColours;  /* 25 x 80 character cells: the colour 0xRRGGBB of their lit pixels */
  uint32_t unlitColour;        /* 0xRRGGBB */
  /* The monitor: 256 colours 0xRRGGBB, the one shown for each grey level
   * of the adapter's colours (0 black, 0xAA light grey, 0xFF white, and
   * the levels between where pixels are mixed); null: the grey levels
   * themselves. */
  const uint32_t* shades;
  int32_t sharp; /* nonzero: whole-number enlargement only, nothing smoothed */
} TraxelWindowPicture;

/* Scan lines top to bottom, pixels left to right (whole bytes), both included. */
typedef struct TraxelWindowBand {
  int32_t top;
  int32_t bottom;
  int32_t left;
  int32_t right;
} TraxelWindowBand;

enum TraxelWindowEventKind {
  TRAXEL_WINDOW_KEY = 1,     /* a key by its place: ch and scan are the PC's codes */
  TRAXEL_WINDOW_TEXT = 2,    /* a character typed (32 to 126) in ch; scan is 0 */
  TRAXEL_WINDOW_CLOSED = 3,  /* the person closed the window */
  TRAXEL_WINDOW_REDRAW = 4,  /* the window lost its picture: show the whole picture again */
  TRAXEL_WINDOW_COMMAND = 5  /* a key of the window's own, no PC key: ch is a TraxelWindowCommand */
};

/* The window's own keys (which keys they are is the module's business,
 * and the manual's). */
enum TraxelWindowCommand {
  TRAXEL_WINDOW_PAUSE = 1,   /* pause time, or go on */
  TRAXEL_WINDOW_STEP = 2,    /* one tick while paused */
  TRAXEL_WINDOW_FASTER = 3,  /* the next speed: 1, 2, 4, 8 times, then 1 again */
  TRAXEL_WINDOW_MONITOR = 4, /* the next monitor */
  TRAXEL_WINDOW_PIXELS = 5,  /* smooth or sharp pixels */
  TRAXEL_WINDOW_SAVE_PICTURE = 6 /* save the picture as shown */
};

typedef struct TraxelWindowEvent {
  int32_t kind;   /* a TraxelWindowEventKind */
  uint8_t ch;
  uint8_t scan;
  uint8_t repeat; /* nonzero: the keyboard repeats a key held down */
  uint8_t unused;
} TraxelWindowEvent;

/* What the module's calls return. */
enum TraxelWindowStatus {
  TRAXEL_WINDOW_OK = 0,
  TRAXEL_WINDOW_FAILED = -1, /* this call did nothing; the window is still there */
  TRAXEL_WINDOW_LOST = -2    /* the display is gone: end the program, then close */
};

typedef struct TraxelWindowInterface {
  uint32_t version; /* TRAXEL_WINDOW_INTERFACE_VERSION */
  /* Opens the window; null when there is no display a person can see,
   * with the reason in error (error_size bytes, ended by a zero byte). */
  TraxelWindow* (*open)(const TraxelWindowOptions* options, char* error, uint32_t error_size);
  /* Shows the bands of the picture (count of them, at most
   * TRAXEL_WINDOW_MOST_BANDS); a status. */
  int32_t (*show)(TraxelWindow* window, const TraxelWindowPicture* picture, const TraxelWindowBand* bands,
                  int32_t count);
  /* Waits until an event comes or timeout_ms milliseconds pass (0: only
   * takes what has come; negative: no limit), and puts at most capacity
   * events in events. The number of events (0 when the time passed or the
   * window was woken), or TRAXEL_WINDOW_LOST. */
  int32_t (*wait)(TraxelWindow* window, int32_t timeout_ms, TraxelWindowEvent* events, int32_t capacity);
  /* A square wave of frequency_hz for seconds, after what is already
   * playing; returns at once. Silent where there is no sound. */
  void (*beep)(TraxelWindow* window, int32_t frequency_hz, double seconds);
  /* Ends a wait under way soon; safe from any thread at any time. */
  void (*wake)(TraxelWindow* window);
  void (*set_title)(TraxelWindow* window, const char* title);
  /* Shows the whole picture and writes it as it is on display (the
   * picture's part of the window, without the bars beside or above and
   * below it) as a PNG to the file open for writing at fd, which stays
   * open. TRAXEL_WINDOW_OK; TRAXEL_WINDOW_FAILED with the reason in error
   * (error_size bytes, ended by a zero byte); or TRAXEL_WINDOW_LOST. */
  int32_t (*save_picture)(TraxelWindow* window, const TraxelWindowPicture* picture, int32_t fd, char* error,
                          uint32_t error_size);
  /* The window's place and size (not full screen: as it would come back
   * from full screen), and whether it is full screen; a status. */
  int32_t (*place)(TraxelWindow* window, int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                   int32_t* fullScreen);
  /* Closes the window and frees it. */
  void (*close)(TraxelWindow* window);
} TraxelWindowInterface;

/* The module's interface of the version asked for, or null when it has
 * none of that version. */
typedef const TraxelWindowInterface* (*TraxelWindowInterfaceOf)(uint32_t version);

/* The module's one exported function, a TraxelWindowInterfaceOf. The tests
 * and benchmarks link the module's code (the library traxel_window) and
 * pass it to the program's side themselves. */
const TraxelWindowInterface* traxel_window_interface(uint32_t version);

#ifdef __cplusplus
}
#endif

#endif
