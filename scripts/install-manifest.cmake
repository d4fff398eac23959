# SPDX-License-Identifier: MIT
# Run by cmake --install twice: first (PARVION_MANIFEST_STEP "before") to note which of the install's
# folders do not exist yet, last ("after") to write the manifest of the files and of those folders into
# the prefix itself, where make uninstall finds it for that prefix whatever became of the build.
# Only for a live prefix: a DESTDIR staging tree (a package's) is removed by its package manager, and
# its manifest would claim folders such as /usr/bin as created by this install.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
set(manifest "${CMAKE_INSTALL_PREFIX}/${PARVION_DATADIR}/parvion/install_manifest.txt")

if(PARVION_MANIFEST_STEP STREQUAL "before")
  # Folders an earlier install into this prefix created stay ours.
  set(PARVION_CREATED_FOLDERS "")
  if(EXISTS "${manifest}")
    file(STRINGS "${manifest}" earlier REGEX "/$")
    list(APPEND PARVION_CREATED_FOLDERS ${earlier})
  endif()
  foreach(destination IN LISTS PARVION_DESTINATIONS)
    set(folder "${CMAKE_INSTALL_PREFIX}")
    string(REPLACE "/" ";" steps "${destination}")
    foreach(step IN LISTS steps)
      string(APPEND folder "/${step}")
      if(NOT IS_DIRECTORY "${folder}")
        list(APPEND PARVION_CREATED_FOLDERS "${folder}/")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES PARVION_CREATED_FOLDERS)
else()
  set(lines "")
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    string(APPEND lines "${file}\n")
  endforeach()
  foreach(folder IN LISTS PARVION_CREATED_FOLDERS)
    string(APPEND lines "${folder}\n")
  endforeach()
  file(WRITE "${manifest}" "${lines}")
  message(STATUS "Manifest: ${manifest}")
endif()
