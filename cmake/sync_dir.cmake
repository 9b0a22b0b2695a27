# cmake -DFROM=dir -DTO=dir -P sync_dir.cmake: copies the files of FROM into
# TO, keeping their times, and leaves files that are already there and the
# same alone (so nothing that depends on them is made again).
file(GLOB entries "${FROM}/*")
file(MAKE_DIRECTORY "${TO}")
file(COPY ${entries} DESTINATION "${TO}")
