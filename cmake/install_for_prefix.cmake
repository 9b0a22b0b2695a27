# Run when installing, after the GLIMTOR_* variables of cmake/install.cmake
# are set: fills in the desktop entry and the manual page with the folders of
# this install (CMAKE_INSTALL_PREFIX is the prefix the game will run from,
# also when DESTDIR stages it elsewhere) and installs them.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(GLIMTOR_LAUNCHER "${prefix}/${GLIMTOR_LAUNCHER_DIR}/morvex-glimtor")
set(GLIMTOR_DATA "${prefix}/${GLIMTOR_DATA_DIR}")
set(GLIMTOR_PROGRAM "${prefix}/${GLIMTOR_PROGRAM_DIR}/morvex-glimtor")

# Exec= takes the launcher's path, quoted when it holds more than letters,
# digits and /._+- (inside quotes ", `, $ and \ are escaped by a backslash,
# and every backslash is doubled once more as in any desktop entry string).
set(GLIMTOR_EXEC "${GLIMTOR_LAUNCHER}")
if(GLIMTOR_EXEC MATCHES "[^A-Za-z0-9/._+-]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" GLIMTOR_EXEC "${GLIMTOR_EXEC}")
  string(REPLACE "\\" "\\\\" GLIMTOR_EXEC "${GLIMTOR_EXEC}")
  set(GLIMTOR_EXEC "\"${GLIMTOR_EXEC}\"")
endif()

# One work folder per prefix, so that two installs to different prefixes from
# the same build folder do not meet.
string(MD5 key "${prefix}")
set(work "${GLIMTOR_WORK_DIR}/${key}")
file(READ "${GLIMTOR_SOURCE_DIR}/dist/morvex-glimtor.desktop.in" template)
file(CONFIGURE OUTPUT "${work}/${GLIMTOR_APP_ID}.desktop" CONTENT "${template}" @ONLY)
file(READ "${GLIMTOR_SOURCE_DIR}/dist/morvex-glimtor.6.in" template)
file(CONFIGURE OUTPUT "${work}/morvex-glimtor.6" CONTENT "${template}" @ONLY)
execute_process(COMMAND gzip -9nc "${work}/morvex-glimtor.6" OUTPUT_FILE "${work}/morvex-glimtor.6.gz"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip of the manual page failed")
endif()

file(INSTALL DESTINATION "${prefix}/${GLIMTOR_DESKTOP_DIR}" TYPE FILE
     FILES "${work}/${GLIMTOR_APP_ID}.desktop")
file(INSTALL DESTINATION "${prefix}/${GLIMTOR_MAN_DIR}" TYPE FILE FILES "${work}/morvex-glimtor.6.gz")
