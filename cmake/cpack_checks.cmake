# Read by cpack before it packages: a .deb made without dpkg-shlibdeps would
# lack the dependencies on the libraries the program links, so none is made.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(GLIMTOR_SHLIBDEPS dpkg-shlibdeps)
  if(NOT GLIMTOR_SHLIBDEPS)
    message(FATAL_ERROR "cpack -G DEB needs dpkg-shlibdeps: apt-get install dpkg-dev")
  endif()
endif()
