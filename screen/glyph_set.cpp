// The screen's pictures: the whole device, the blank panel and one glyph per
// character code, loaded once at start-up from res\chr\.
#include "picture/picture.h"
#include "screen/screen.h"

namespace screen {

namespace {

// Loads a slot and, when that worked, binds it to the window. The capture
// that the load started keeps running; the delay of -1 is taken only once it
// has finished, and would matter only for a later load.
void LoadSlot(int index, const char* name) {
  picture::Picture& slot = picture::PictureTable[index];
  if (slot.LoadFromFile(name) == 1) {
    slot.AttachToWindow();
    slot.SetCaptureDelay(-1);
  }
}

}  // namespace

void LoadScreenPictures() {
  LoadSlot(picture::DeviceBody, "res\\chr\\MORVEX.g_");
  picture::PictureTable[picture::DeviceBody].DrawAt(0, 0, 0);
  LoadSlot(picture::LcdPanel, "res\\chr\\c256.g_");
  ClearScreen();
  LoadGlyphSet();
}

void LoadGlyphSet() {
  for (int code = 0; code < picture::GlyphCount; ++code) {
    char name[] = "res\\chr\\c000.g_";
    name[9] = char('0' + code / 100);
    name[10] = char('0' + code / 10 % 10);
    name[11] = char('0' + code % 10);
    LoadSlot(code, name);
  }
}

}  // namespace screen
