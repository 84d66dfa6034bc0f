# Finds the archive library and asks it which interface-table layout it uses,
# so that the interface declarations match the library that will be loaded.
# Sets MORVEL_7Z_DIR and MORVEL_COM_INTERFACE_TYPE (0: no destructor slots).

find_file(MORVEL_7Z_LIBRARY 7z.so
  PATHS /usr/lib/p7zip /usr/lib/7zip /usr/libexec/p7zip /usr/local/lib/p7zip /usr/lib/x86_64-linux-gnu/p7zip
  NO_DEFAULT_PATH)
if(NOT MORVEL_7Z_LIBRARY)
  message(FATAL_ERROR "7z.so not found; install p7zip-full")
endif()
get_filename_component(MORVEL_7Z_DIR "${MORVEL_7Z_LIBRARY}" DIRECTORY)

if(NOT DEFINED MORVEL_COM_INTERFACE_TYPE)
  try_run(probe_run probe_compiled
    "${CMAKE_BINARY_DIR}/seven_zip_probe"
    "${CMAKE_CURRENT_LIST_DIR}/seven_zip_probe.c"
    LINK_LIBRARIES ${CMAKE_DL_LIBS}
    RUN_OUTPUT_VARIABLE probe_output
    ARGS "${MORVEL_7Z_LIBRARY}")
  if(NOT probe_compiled OR NOT probe_run EQUAL 0)
    message(FATAL_ERROR "Could not probe ${MORVEL_7Z_LIBRARY}: ${probe_output}")
  endif()
  string(STRIP "${probe_output}" probe_output)
  set(MORVEL_COM_INTERFACE_TYPE "${probe_output}" CACHE STRING "Interface-table layout of 7z.so")
endif()
message(STATUS "7z.so: ${MORVEL_7Z_LIBRARY}, interface type ${MORVEL_COM_INTERFACE_TYPE}")
