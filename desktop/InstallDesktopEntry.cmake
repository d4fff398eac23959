# SPDX-License-Identifier: MIT
# Run by cmake --install: writes the menu entry with the installed program's full path, then installs it.
cmake_path(ABSOLUTE_PATH PARVION_BINDIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" OUTPUT_VARIABLE bindir)
cmake_path(ABSOLUTE_PATH PARVION_DATADIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" OUTPUT_VARIABLE datadir)
set(exec "${bindir}/parvion")

# A path holding a character reserved in Exec is quoted, with " ` $ and \ escaped inside the quotes.
if(exec MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REGEX REPLACE "([\"`$])" "\\\\\\1" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
# The key's value is a string, whose own escaping doubles each backslash and writes a line end as \n;
# % would start a field code.
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\n" "\\n" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")

set(PARVION_EXEC "${exec}")
# Written in a folder of this install's own: two installs from one build at once (two test runs) never
# take each other's entry.
string(SHA256 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
string(RANDOM LENGTH 16 token)
set(staging "${PARVION_DESKTOP_ENTRY_STAGING}/${destination}-${token}")
configure_file("${PARVION_DESKTOP_ENTRY_TEMPLATE}" "${staging}/${PARVION_DESKTOP_ENTRY_NAME}" @ONLY)
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${staging}/${PARVION_DESKTOP_ENTRY_NAME}")
file(REMOVE_RECURSE "${staging}")
