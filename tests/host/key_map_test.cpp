// The key map's lines and the caps they give, on a small device picture;
// which cap a press lands on where two overlap. (Broken files as a whole, and
// the rule over real pointer events: tests/faults/, tests/program/.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/key_map.h"

namespace {

constexpr platform::Size Device{100, 50};

struct LineCase {
  const char* text;
  bool read;
  int key = 0;  // of its one cap, when read
};

TEST(ParseKeyMap, CapsLieWhollyInsideThePicture) {
  const LineCase cases[] = {
      {"A 0 0 100 50", true, 'A'},
      {"A 99 49 1 1", true, 'A'},  // the last pixel
      {"A 1 0 100 50", false},     // one past the right edge
      {"A 0 1 100 50", false},     // one past the bottom
      {"A 100 0 1 1", false},
      {"A 0 0 0 5", false},
      {"A +1 0 1 1", false},
      {"A 0x1 0 1 1", false},
      {"A 1.5 0 1 1", false},
      {"A 0 0 1 1 1", false},
      {"A 0 0 1", false},
      {"a 007 0 1 1", true, 'A'},  // a letter in either case; leading zeros
      {"\tENTER  0 0 1 1 # the big one\r", true, 13},
      {"RIGHT 0 0 1 1", true, 39},
      {"SPACE 0 0 1 1", true, 0},  // listed, but presses nothing
      {"F1 0 0 1 1", true, 0},
      {"Q\x01 0 0 1 1", false},
      {"\xC3\x84 0 0 1 1", false},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<host::KeyCap> caps;
    ASSERT_EQ(host::ParseKeyMap(c.text, Device, caps), c.read);
    ASSERT_EQ(caps.size(), c.read ? 1u : 0u);
    if (c.read) {
      EXPECT_EQ(caps[0].key, c.key);
    }
  }
}

TEST(ParseKeyMap, TheCapLimitAndTheNulByte) {
  std::string text;
  for (std::size_t i = 0; i < host::KeyMapCapLimit; ++i) text += "A 0 0 1 1\n";
  std::vector<host::KeyCap> caps;
  EXPECT_TRUE(host::ParseKeyMap(text, Device, caps));
  EXPECT_EQ(caps.size(), host::KeyMapCapLimit);
  EXPECT_FALSE(host::ParseKeyMap(text + "A 0 0 1 1\n", Device, caps));
  EXPECT_TRUE(caps.empty());
  EXPECT_FALSE(host::ParseKeyMap(std::string("A 0 0 1 1\n\0\n", 12), Device, caps));
  EXPECT_FALSE(host::ParseKeyMap("A 0 0 1 1\n", {0, 0}, caps)) << "no device picture";
}

// Caps are listed in the order drawn: where two overlap, the later one is on
// top and takes the press, even when it presses nothing.
TEST(PointerRule, TheCapListedLastIsOnTop) {
  std::vector<host::KeyCap> caps;
  ASSERT_TRUE(host::ParseKeyMap("A 0 0 10 10\nB 5 5 10 10\nF1 12 12 10 10\n", Device, caps));
  host::SetKeyMap(caps);
  struct Press {
    int x, y;
    int key;  // held, or 0
  };
  const Press presses[] = {{2, 2, 'A'}, {7, 7, 'B'}, {13, 13, 0}, {11, 11, 'B'}};
  for (const Press& p : presses) {
    platform::Event e;
    e.kind = platform::EventKind::PointerDown;
    e.pointer = 1;
    e.x = p.x;
    e.y = p.y;
    host::HandlePointerEvent(e, {}, Device);
    for (const int key : {'A', 'B'}) {
      EXPECT_EQ(host::PointerKeyIsDown(key), key == p.key) << p.x << "," << p.y << " key " << key;
    }
    e.kind = platform::EventKind::PointerUp;
    host::HandlePointerEvent(e, {}, Device);
  }
  host::SetKeyMap({});
}

}  // namespace
