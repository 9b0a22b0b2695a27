// Broken and hostile key maps: the game starts in every case and plays by
// the keyboard; the drawn keys answer a pointer only when the whole file
// could be read and fits the device picture that was loaded.
#include "platform/headless/input.h"
#include "tests/faults/faults.h"

namespace {

using faults::Bytes;
using faults::Entry;
using faults::Fixed;
using faults::Make;

constexpr char KeyMapFile[] = "res/keys.txt";

// What the drawn keys do in a case.
struct Outcome {
  bool pointerKeys = false;
};
using Case = faults::Case<Outcome>;
using KeyMapFault = faults::FaultSuite<Outcome>;

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// The Q key as the device draws it: a cap the game does not act on at the
// title, inside the small window too.
constexpr char QLine[] = "Q 50 292 60 48\n";

// The good key map with the device picture replaced by a plain one of
// `width` x `height` pixels.
faults::Lay WithDevicePicture(int width, int height) {
  return [width, height](const std::string&) {
    fixtures::WriteFile(faults::SlotFile(picture::DeviceBody),
                        fixtures::SolidBmp(width, height, 0x203040));
  };
}

const Case Cases[] = {
    // The two that work: the build's own file, and one written by hand.
    {"the_generated_file", faults::Write([](Bytes good) { return good; }), true},
    {"written_by_hand", Fixed(Text("# my device\r\n\r\n  Q\t50 292  60 48 # the Q key\r\n")), true},
    {"missing", faults::Remove()},
    {"empty", Fixed({})},
    {"garbage", Fixed({0x00, 0x9C, 0xFF, 'Q', 0x01, '5', '\n', 0x89, 'P', 'N', 'G', 0x1A})},
    {"directory", Make(Entry::Directory)},
    {"fifo", Make(Entry::Fifo)},
    {"read_error", Make(Entry::ReadError)},
    {"dangling_link", Make(Entry::DanglingLink)},
    // Good lines, but more bytes than any key map needs.
    {"huge", faults::Write([](Bytes) {
       std::string text;
       while (text.size() < (8u << 20)) text += QLine;
       return Text(text);
     })},
    {"a_line_too_long", Fixed(Text(std::string(QLine) + "# " + std::string(300, 'x') + "\n"))},
    {"numbers_past_the_picture", Fixed(Text(std::string(QLine) + "ENTER 1150 408 74 200\n"))},
    {"negative", Fixed(Text(std::string(QLine) + "ENTER -1 408 74 106\n"))},
    {"two_to_the_thirty_first", Fixed(Text(std::string(QLine) + "ENTER 2147483648 408 74 106\n"))},
    {"an_empty_cap", Fixed(Text(std::string(QLine) + "ENTER 1150 408 0 106\n"))},
    {"a_word_missing", Fixed(Text(std::string(QLine) + "ENTER 1150 408 74\n"))},
    {"a_word_too_many", Fixed(Text(std::string(QLine) + "ENTER 1150 408 74 106 1\n"))},
    // The caps are checked against the picture that was loaded, not against
    // the size this device happens to have.
    {"a_smaller_device_picture", WithDevicePicture(1000, 300)},
    {"a_larger_device_picture", WithDevicePicture(1400, 700), true},
};

TEST_P(KeyMapFault, GameStartsAndPlaysByTheKeyboard) {
  const Case& c = GetParam();
  c.lay(KeyMapFile);

  ASSERT_NO_FATAL_FAILURE(faults::StartToTitle());
  headless::PointerDown(1, 80, 316);  // the middle of Q
  ASSERT_TRUE(headless::RunFor(10));
  EXPECT_EQ(io::KeyIsDown(platform::KeyA + 'Q' - 'A'), c.expect.pointerKeys);
  headless::PointerUp(1, 80, 316);
  ASSERT_TRUE(headless::RunFor(10));
  faults::PlayFromTitle({});
}

INSTANTIATE_TEST_SUITE_P(Broken, KeyMapFault, testing::ValuesIn(Cases), faults::CaseName());

}  // namespace
