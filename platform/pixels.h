// Pixels as the game keeps them: plain 32-bit buffers that the portable code
// copies, stretches and reads itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace platform {

// Memory for pixels that the system hands out already zero, so that a new
// bitmap is black without a single write: a large block comes as untouched
// pages, and the pages of a screen-sized bitmap that nothing ever draws on
// cost no memory at all. An element made without a value is therefore not
// written; it is zero because its memory was. (Growing a vector again after
// shrinking it would keep the old values in the regrown part: bitmaps are
// sized once, from empty.)
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* memory = std::calloc(count ? count : 1, sizeof(T));
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, std::size_t) noexcept { std::free(memory); }

  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const ZeroedAllocator<U>&) const noexcept {
    return true;
  }
};

// Pixel values, zero (black) where nothing was written.
using Pixels = std::vector<std::uint32_t, ZeroedAllocator<std::uint32_t>>;

// Clears the top byte of `count` pixels, for a system decoder that leaves
// alpha or padding there: every pixel handed to the core is 0x00RRGGBB.
inline void ClearTopBytes(std::uint32_t* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) pixels[i] &= 0x00FFFFFFu;
}

// A 32-bit picture, rows from the top, pixels from the left. Each pixel is
// 0x00RRGGBB (red in bits 16-23, blue in the lowest byte); the top byte is 0.
struct Bitmap {
  int width = 0;
  int height = 0;
  Pixels pixels;
};

}  // namespace platform
