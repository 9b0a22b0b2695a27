// Picture slots: each loads one picture file, draws it into the BackBuffer
// (from which the window is painted), and has its pixels copied into memory
// by a capture worker, off the game thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/platform.h"

namespace picture {

// What the last load found in a file, told by its first bytes.
enum class PictureKind : int { None = 0, Bmp = 1, Jpeg = 2, Gif = 3, Png = 4 };

// Largest picture a file may hold: each side and the whole (64 MiB of pixels).
constexpr int MaxPictureSide = 16384;
constexpr std::int64_t MaxPicturePixels = 16 * 1024 * 1024;
// Largest picture file that is read at all, and what a larger one is told.
constexpr std::int64_t MaxPictureFileBytes = 80 * 1024 * 1024;
std::string TooBigPictureFile();
// Most scans a JPEG may have. A progressive JPEG is decoded once per scan,
// over the whole picture, so a file of a few kilobytes holding thousands of
// empty scans keeps a decoder busy for minutes. Ordinary pictures have one
// scan per colour, or about ten when progressive.
constexpr int MaxJpegScans = 100;

// What the header of a picture file says, read before anything is decoded.
// Every decoder, the core's and the backends', trusts it: a picture it calls
// decodable is within the caps above, and its decoder is handed exactly
// width x height pixels to fill.
struct PictureHeader {
  PictureKind kind = PictureKind::None;  // as DetectKind tells it
  // BMP, GIF, JPEG: the size of the picture the file decodes to (a GIF's
  // first image), when decodable, else 0. PNG: the size in its image header.
  std::int32_t width = 0;
  std::int32_t height = 0;
  // A BMP, GIF or JPEG whose header could be read, with a size within the
  // caps (and, for a JPEG, at most MaxJpegScans scans), in a file of at most
  // MaxPictureFileBytes.
  bool decodable = false;
  // Why the file is not decodable, for the player to read ("unknown format
  // (not BMP, JPEG or GIF)"); empty when it is.
  std::string refusal;
};

// Reads the header of the picture file held in `bytes` (the whole file, or
// for a PNG at least its first 24 bytes).
PictureHeader ProbePicture(const std::uint8_t* bytes, std::size_t size);

// The core's decoders: a BMP (1, 2, 4, 8, 16, 24 or 32 bits a pixel;
// uncompressed, run-length coded or with bit fields; rows from the bottom or
// the top) and a GIF (its first image). Each fills `out`, width x height
// pixels of 0x00RRGGBB, rows from the top, as ProbePicture found them, and
// fails (false) when the file cannot be read whole or holds another size;
// `out` may then be partly written.
bool DecodeBmp(const std::uint8_t* bytes, std::size_t size, int width, int height,
               std::uint32_t* out);
bool DecodeGif(const std::uint8_t* bytes, std::size_t size, int width, int height,
               std::uint32_t* out);

// Probes and decodes a BMP, GIF or JPEG file held in memory (a JPEG by the
// backend's platform::DecodeJpeg). Null when it is not decodable, its pixels
// cannot be allocated, or its decoder fails; `why`, when given, then says
// which.
std::unique_ptr<host::Bitmap> DecodePicture(const std::uint8_t* bytes, std::size_t size,
                                            std::string* why = nullptr);

// The picture as the last load left it.
struct PictureFile {
  std::int32_t width = 0;  // size recorded by the last load; 0 when none
  std::int32_t height = 0;
  PictureKind kind = PictureKind::None;
  // The decoded picture (of a BMP, JPEG or GIF file), owned here. It never
  // changes once loaded, so a capture may read it beside the drawing.
  std::shared_ptr<const host::Bitmap> ownBitmap;

  // Forgets the picture: kind None, size 0 by 0.
  void ReleasePicture();
  // The bitmap that can be drawn, or null.
  const host::Bitmap* DrawableBitmap() const;
};

// What a capture shares with its slot. The capture worker that runs it holds
// this too, so waiting for the capture's end never races with its last steps,
// and a capture stopped before a worker took it is told apart from one that
// runs.
struct CaptureThreadState {
  std::atomic<bool> stopRequested{false};
  std::mutex lock;
  std::condition_variable endedChanged;
  bool started = false;  // a worker has taken it; guarded by `lock`
  bool ended = false;    // guarded by `lock`

  bool Ended();
  void WaitUntilEnded();
  // Asks the capture to stop; one that no worker has taken yet ends at once
  // and never runs.
  void RequestStop();
  // A worker's step before it runs the capture: false when the capture was
  // stopped meanwhile (and is not run).
  bool MarkStarted();
  // The last step of a capture, or of a stop of a capture that no worker
  // took: from here on the slot may go.
  void MarkEnded();
};

class Picture {
 public:
  Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  // Stops a running capture and waits for it.
  ~Picture();

  // Binds the slot to the window and the BackBuffer. Called after a
  // successful load.
  void AttachToWindow();

  // Loads the picture file at `name` (a path as the game writes it). Returns
  // 1 when the slot now holds a drawable picture, else 0. A file that cannot
  // be opened leaves the slot as it was. A file refused for any reason is
  // named once, with the reason, by platform::ReportRefused.
  int LoadFromFile(const char* name);

  // Draws the picture at its own size with its top-left corner at (x, y).
  // Returns non-zero when it was drawn.
  int DrawAt(int x, int y, std::uint32_t rasterOperation);
  // Draws the picture scaled to width x height (values below 1 keep the
  // proportions, see FitSize) into `target`, or, with no target, into the
  // BackBuffer and so onto the window.
  int Draw(int x, int y, int width, int height, std::uint32_t rasterOperation,
           host::Bitmap* target);

  // Sets the milliseconds a capture sleeps after each row (negative: no
  // capture). Refused (0) while the slot's capture still runs.
  int SetCaptureDelay(std::int32_t delay);
  // Ends the slot's capture (waiting for it to stop after its current row)
  // and frees its pixels.
  void StopCapture();
  // Hands the capture of `source`'s pixels to the capture workers, which
  // take captures in the order handed over; returns at once.
  void StartCapture(std::shared_ptr<const host::Bitmap> source);
  // The capture itself, run by a capture worker: reads the slot's pixels row
  // by row, sleeping captureDelay after each.
  static void CaptureThread(Picture* slot, std::shared_ptr<CaptureThreadState> state);

  // Whether the capture has filled `pixels` (read under the lock).
  bool CaptureDone();

  // ---- The slot's fields.
  const host::Bitmap* bitmap = nullptr;  // the file's drawable bitmap
  platform::Window* window = nullptr;    // the window the slot draws onto
  // The game's name for the drawing target that mirrors the window: here
  // the BackBuffer itself, which every draw goes into and which the window
  // is presented from.
  host::BackBufferState* mirrorDc = nullptr;
  std::int32_t mirrorOn = 0;  // 1 once attached: draws reach the window
  PictureFile file;
  // The captured picture: one 0x00BBGGRR colour per pixel (red in the lowest
  // byte), rows from the top. Complete only while captureDone is 1.
  host::Pixels pixels;
  std::int32_t captureDone = 0;  // guarded by `lock`
  std::mutex lock;
  // The slot's latest capture, waiting, running or ended; none before the
  // first capture and after a stop.
  std::shared_ptr<CaptureThreadState> captureThread;
  // The game's name for the copy a capture reads: here the loaded bitmap
  // itself, shared until the capture has served, since no one changes it.
  std::shared_ptr<const host::Bitmap> captureCopy;
  std::int32_t captureDelay = 0;
};

// The kind of a picture file, from its first 8 bytes (missing bytes count 0).
PictureKind DetectKind(const std::uint8_t* firstBytes, std::size_t count);

// The drawn size for a requested size (values below 1 keep the proportions of
// the source size sw x sh).
void FitSize(int& w, int& h, int sw, int sh);

// Copies `source` scaled to the rectangle (x, y, w, h) of `target`, by the
// nearest source pixel; clipped to the target. Returns the part of the target
// that changed (width 0 when none).
platform::Rect StretchCopy(const host::Bitmap& source, host::Bitmap& target, int x, int y, int w,
                           int h);

// Slot indexes and the table of all 258 slots.
constexpr int GlyphCount = 256;
constexpr int LcdPanel = 256;
constexpr int DeviceBody = 257;
constexpr int PictureCount = 258;

// Constructs the 258 empty slots, in index order (start-up, after the first
// paint). Reads no file.
void ConstructPictureTable();
extern std::unique_ptr<Picture[]> PictureTable;

}  // namespace picture
