// Makes the game's picture and sound files from the sources in tools/.
//
//   generate_assets glyphs LCD FONT DIR         DIR/c000.g_ ... DIR/c255.g_
//   generate_assets panel LCD FILE              the blank panel (c256.g_)
//   generate_assets device LCD FONT DEVICE FILE the whole device (MORVEX.g_)
//   generate_assets keys DEVICE FILE            the device's key map (keys.txt)
//   generate_assets beeps BEEPS DIR             DIR/beep0.wav, DIR/beep1.wav
//   generate_assets icons ICONS DIR INCLUDE     DIR/morvex-glimtor-16.png, -32.png,
//                                               -192.png, -512.png (the page's
//                                               app icons, the 32 enlarged),
//                                               .ico files, and INCLUDE: the
//                                               small icon's pixels as literals
//
// Each command reads only the sources its outputs are made from, so the build
// remakes only what a changed source affects. On a fault in a source it
// prints "file:line: what is wrong" and ends with code 1.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/beeps.h"
#include "tools/device.h"
#include "tools/font.h"
#include "tools/icons.h"
#include "tools/image.h"
#include "tools/lcd.h"

namespace {

using namespace assets;

std::string GlyphFileName(int code) {
  char name[16];
  std::snprintf(name, sizeof name, "c%03d.g_", code);
  return name;
}

void MakeGlyphs(const std::string& lcd, const std::string& fontFile, const std::string& dir) {
  const LcdLook look = ParseLcdLook(ReadSource(lcd));
  const Font font = ParseFont(ReadSource(fontFile));
  WriteFileAtomically(dir + "/" + GlyphFileName(0), EncodeBmp(MakeDot(look, false)));
  WriteFileAtomically(dir + "/" + GlyphFileName(1), EncodeBmp(MakeDot(look, true)));
  for (int code = 2; code < 256; ++code) {
    WriteFileAtomically(dir + "/" + GlyphFileName(code),
                        EncodeBmp(MakeGlyphPicture(font.Get(code), look)));
  }
}

void MakeBeeps(const std::string& source, const std::string& dir) {
  const BeepSet set = ParseBeeps(ReadSource(source));
  for (const BeepTone& beep : set.beeps) {
    WriteFileAtomically(dir + "/" + beep.name + ".wav",
                        EncodeWav(SynthesiseBeep(beep, set.sampleRate), set.sampleRate));
  }
}

void MakeIcons(const std::string& source, const std::string& dir, const std::string& include) {
  const IconSet icons = ParseIcons(ReadSource(source));
  const IndexedImage& small = IconOfSize(icons, 16);
  const IndexedImage& large = IconOfSize(icons, 32);
  WriteFileAtomically(dir + "/morvex-glimtor-16.png", EncodePng(small));
  WriteFileAtomically(dir + "/morvex-glimtor-32.png", EncodePng(large));
  for (int size : {192, 512}) {
    WriteFileAtomically(dir + "/morvex-glimtor-" + std::to_string(size) + ".png",
                        EncodePng(ScaleIcon(large, size / 32)));
  }
  // The program's own icon holds both sizes, the large one first; the
  // one-image files are the two icon groups of a Windows program file.
  WriteFileAtomically(dir + "/morvex-glimtor.ico", EncodeIco({large, small}));
  WriteFileAtomically(dir + "/morvex-glimtor-32.ico", EncodeIco({large}));
  WriteFileAtomically(dir + "/morvex-glimtor-16.ico", EncodeIco({small}));
  const std::string literals = PixelLiterals(small);
  WriteFileAtomically(include, std::vector<std::uint8_t>(literals.begin(), literals.end()));
}

int Usage() {
  std::fputs(
      "usage: generate_assets glyphs LCD FONT DIR\n"
      "       generate_assets panel LCD FILE\n"
      "       generate_assets device LCD FONT DEVICE FILE\n"
      "       generate_assets keys DEVICE FILE\n"
      "       generate_assets beeps BEEPS DIR\n"
      "       generate_assets icons ICONS DIR INCLUDE\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string& command = args[0];
  try {
    if (command == "glyphs" && args.size() == 4) {
      MakeGlyphs(args[1], args[2], args[3]);
    } else if (command == "panel" && args.size() == 3) {
      WriteFileAtomically(args[2], EncodeBmp(MakePanel(ParseLcdLook(ReadSource(args[1])))));
    } else if (command == "device" && args.size() == 5) {
      const LcdLook look = ParseLcdLook(ReadSource(args[1]));
      const Font font = ParseFont(ReadSource(args[2]));
      const Device device = ParseDevice(ReadSource(args[3]));
      WriteFileAtomically(args[4], EncodeBmp(RenderDevice(device, font, look)));
    } else if (command == "keys" && args.size() == 3) {
      const std::string text = KeyMapText(ParseDevice(ReadSource(args[1])));
      WriteFileAtomically(args[2], std::vector<std::uint8_t>(text.begin(), text.end()));
    } else if (command == "beeps" && args.size() == 3) {
      MakeBeeps(args[1], args[2]);
    } else if (command == "icons" && args.size() == 4) {
      MakeIcons(args[1], args[2], args[3]);
    } else {
      return Usage();
    }
  } catch (const SourceError& error) {
    std::fprintf(stderr, "generate_assets: %s\n", error.what());
    return 1;
  }
  return 0;
}
