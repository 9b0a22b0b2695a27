// platform::WriteDiagnostic for the test programs that link the core's
// picture decoding without any backend (a backend's JPEG decoder tested
// alone): a line the core writes goes to stderr, as the backends' do.
#include <cstdio>

#include "platform/platform.h"

namespace platform {

void WriteDiagnostic(const char* line) {
  std::fprintf(stderr, "%s\n", line);
}

}  // namespace platform
