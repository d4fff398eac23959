# SPDX-License-Identifier: MIT
# Removes what the last install into PREFIX wrote, as the manifest that install left in the prefix
# lists, and the folders it created once they are empty; folders that were there before it stay. The
# settings file the calculator writes beside itself is in no manifest, so it stays.
#   cmake -DPREFIX=<prefix> [-DDATADIR=<the install's data folder, share>] -P scripts/uninstall.cmake
if(NOT DATADIR)
  set(DATADIR share)
endif()
cmake_path(ABSOLUTE_PATH PREFIX NORMALIZE)
string(REGEX REPLACE "(.)/$" "\\1" PREFIX "${PREFIX}")
set(manifest "${PREFIX}/${DATADIR}/parvion/install_manifest.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "No install to undo under ${PREFIX} (${manifest} is missing): nothing removed. "
                      "Give the PREFIX that make install was given.")
endif()
file(STRINGS "${manifest}" installed)

# A manifest naming anything outside its prefix was not written by an install: refused whole.
foreach(entry IN LISTS installed)
  cmake_path(IS_PREFIX PREFIX "${entry}" NORMALIZE inside)
  if(NOT inside OR entry MATCHES "(^|/)\\.\\.(/|$)")
    message(FATAL_ERROR "${manifest} lists ${entry}, outside ${PREFIX}: nothing removed.")
  endif()
endforeach()

set(folders "")
foreach(entry IN LISTS installed)
  if(entry MATCHES "/$")
    list(APPEND folders "${entry}")
  elseif(EXISTS "${entry}" OR IS_SYMLINK "${entry}")
    message(STATUS "Removing: ${entry}")
    file(REMOVE "${entry}")
  endif()
endforeach()
file(REMOVE "${manifest}")

# Deepest first; rmdir takes a folder only when it is empty.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE kept ERROR_QUIET)
  if(NOT kept)
    message(STATUS "Removing: ${folder}")
  endif()
endforeach()
