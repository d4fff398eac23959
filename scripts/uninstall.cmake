# Removes what an install into PREFIX wrote, as its manifest lists, then the folders that leaves empty
# below PREFIX. The settings file the calculator writes beside itself is in no manifest, so it stays.
#   cmake -DMANIFEST=build/install_manifest.txt -DPREFIX=<prefix> -P scripts/uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "No install to undo: ${MANIFEST} is missing (make install writes it).")
endif()
cmake_path(ABSOLUTE_PATH PREFIX NORMALIZE)
string(REGEX REPLACE "(.)/$" "\\1" PREFIX "${PREFIX}")
file(STRINGS "${MANIFEST}" installed)

# A manifest of another prefix's install is refused whole, before anything is removed.
foreach(file IN LISTS installed)
  cmake_path(IS_PREFIX PREFIX "${file}" NORMALIZE inside)
  if(NOT inside)
    message(FATAL_ERROR "${MANIFEST} lists ${file}, outside ${PREFIX}: nothing removed. "
                        "Give the PREFIX that make install was given.")
  endif()
endforeach()

foreach(file IN LISTS installed)
  cmake_path(NORMAL_PATH file)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
  # rmdir takes a folder only when it is empty.
  cmake_path(GET file PARENT_PATH folder)
  while(NOT folder STREQUAL PREFIX)
    execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE kept ERROR_QUIET)
    if(kept)
      break()
    endif()
    cmake_path(GET folder PARENT_PATH folder)
  endwhile()
endforeach()
