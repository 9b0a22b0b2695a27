# The browser build, configured with emcmake (scripts/web.sh does it all).
#
# The picture and sound files and the window's small icon are made by the
# asset generator, a native program: a native build folder makes them first
# and is named here with -DGLIMTOR_HOST_BUILD=<folder> (it holds res/ and
# generated/small_icon.inc).
set(GLIMTOR_HOST_BUILD "" CACHE PATH "Native build folder holding res/ and generated/")
if(NOT EXISTS "${GLIMTOR_HOST_BUILD}/generated/small_icon.inc")
  message(FATAL_ERROR "-DGLIMTOR_HOST_BUILD must name a native build folder whose "
                      "glimtor_assets target has been built (scripts/web.sh does that)")
endif()
target_include_directories(host PRIVATE ${GLIMTOR_HOST_BUILD}/generated)

# The game runs on threads as on the desktop: every object is compiled for
# shared memory, and the program links with the same flag.
target_compile_options(glimtor_includes INTERFACE -pthread)
target_link_options(glimtor_includes INTERFACE -pthread)

add_subdirectory(platform/web)
