# Sanitizer and fuzzing builds, chosen when a build folder is configured:
#
#   -DGLIMTOR_SANITIZE=address   AddressSanitizer with UndefinedBehaviorSanitizer
#   -DGLIMTOR_SANITIZE=thread    ThreadSanitizer
#   -DGLIMTOR_FUZZ=ON            the libFuzzer targets of tests/fuzz (clang only)
#
# Every target of the build is instrumented, the tests included. Any report
# ends the process with a non-zero code, so a finding fails its test.
set(GLIMTOR_SANITIZE "" CACHE STRING "Sanitizer build: address (with undefined), thread, or empty")
option(GLIMTOR_FUZZ "Build the libFuzzer targets in tests/fuzz (needs clang)" OFF)

if(GLIMTOR_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(GLIMTOR_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT GLIMTOR_SANITIZE STREQUAL "")
  message(FATAL_ERROR "GLIMTOR_SANITIZE must be address, thread or empty, not '${GLIMTOR_SANITIZE}'")
endif()

if(GLIMTOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "GLIMTOR_FUZZ needs clang (libFuzzer); configure with CXX=clang++")
  endif()
  # Coverage feedback for the fuzzer in every library it reaches; the fuzz
  # targets themselves link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
