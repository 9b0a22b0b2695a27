# The browser build, configured with emcmake (scripts/web.sh does it all).
#
# The picture and sound files and the window's small icon, made on this
# machine by the asset generator.
include(cmake/host_tools.cmake)

# The game runs on threads as on the desktop: every object is compiled for
# shared memory, and the program links with the same flag.
target_compile_options(glimtor_includes INTERFACE -pthread)
target_link_options(glimtor_includes INTERFACE -pthread)

add_subdirectory(platform/web)
