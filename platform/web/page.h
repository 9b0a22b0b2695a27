// The page's side of the browser backend: functions of platform/web/page.js.
//
// Each runs on the browser's main thread (where the canvas, the key listeners
// and the audio context live): called from a worker, Emscripten carries the
// call over and the caller waits until it is done, so pointers handed over
// only need to stay valid for the call. The page calls back into the program
// through the functions marked "from the page" in window.cpp and sound.cpp.
#pragma once

#include <cstdint>

extern "C" {

// Sets up the game's frame in the page around a black canvas of `width` x
// `height` pixels, with `caption` (UTF-8) in its caption bar, and starts
// listening to the keyboard and the focus. Returns 0 when the page has no
// canvas for the game.
int glimtor_page_create_window(const char* caption, int width, int height);
void glimtor_page_show_window();
void glimtor_page_destroy_window();

// The client area becomes `width` x `height` pixels (black again).
void glimtor_page_set_client_size(int width, int height);

// Copies `width` x `height` pixels of RGBA bytes (rows `width` pixels apart)
// onto the canvas with their top-left pixel at (x, y).
void glimtor_page_present(int x, int y, int width, int height, const std::uint8_t* rgba);

void glimtor_page_set_caption(const char* caption);
// The favicon and the caption bar's icon: RGBA bytes, `width` x `height`.
void glimtor_page_set_icon(const std::uint8_t* rgba, int width, int height);
void glimtor_page_set_fixed_frame();

// Shows the frame's fullscreen button where the browser can show an element
// fullscreen; called once the game has given its window its size.
void glimtor_page_offer_fullscreen();

// Asks the browser to show the game's frame fullscreen (`on`) or to leave
// fullscreen. The page answers with glimtor_fullscreen_changed() once the
// frame is in the state asked for, or is still as it was (the browser
// refused: it lets a page enter fullscreen only soon after a gesture).
void glimtor_page_set_fullscreen(int on);

// Starts decoding the JPEG file of `size` bytes at `bytes` (copied before
// this returns) with the browser's image decoder and returns. Once decoded,
// the page asks glimtor_jpeg_pixels(id) where to write its `width` x `height`
// pixels (0x00RRGGBB, rows from the top) and writes them there; then, or when
// the file cannot be decoded or decodes to another size, it calls
// glimtor_jpeg_finished(id, ok).
void glimtor_page_decode_jpeg(const std::uint8_t* bytes, int size, int width, int height, int id);

// Copies every regular file of the page's file system into memory of the
// program's that is never freed, and hands each over with
// glimtor_files_add(path, data, size) (files.cpp) before it returns.
void glimtor_page_share_files();

// Writes the usable size of the screen, in pixels, to size[0] and size[1].
void glimtor_page_screen_size(int* size);

// Opens the page's modal error dialog and returns; when the player dismisses
// it the page calls glimtor_error_box_closed().
void glimtor_page_open_error_box(const char* caption, const char* text);

// Starts playing `frames` frames of interleaved 16-bit samples and returns 1;
// the page calls glimtor_beep_ended(id) when they have been heard. Returns 0
// and plays nothing while the browser does not let the page play sound, and
// -1 when the page cannot play these samples (a rate it does not take).
int glimtor_page_start_beep(const std::int16_t* samples, int frames, int channels, int rate,
                            int id);

// The game thread goes on after beep `id` (for the page's record of beeps).
void glimtor_page_beep_released(int id);

// The program has ended with `code`: the page says so, and every thread of
// the program is stopped (the calling one included: this never returns).
void glimtor_page_end(int code);
}
