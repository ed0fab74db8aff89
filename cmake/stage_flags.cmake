# Copies the country flags into the staged assets/flags folder at build time.
#   cmake -DCOUNTRIES=<gui/base/countries.inc> -DPERSONALITY_DIR=<folder of .epr files>
#         -DFLAG_SOURCE=<famfamfam folder> -DFLAG_LICENCE=<its copyright file>
#         -DDEST=<stage>/assets/flags -P stage_flags.cmake
# The flags come from Debian's famfamfam-flag-png (public domain). Without that package
# the build goes on with the "pawn" flag only and says so.
cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${FLAG_SOURCE}")
  message(WARNING "Country flags not staged: ${FLAG_SOURCE} is missing (install famfamfam-flag-png, "
                  "scripts/setup.sh does). Every country shows the pawn flag.")
  return()
endif()
file(MAKE_DIRECTORY "${DEST}")

file(STRINGS "${COUNTRIES}" entries REGEX "^ZEL_COUNTRY\\(")
set(names)
set(copied 0)
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^ZEL_COUNTRY\\(\"([^\"]+)\", \"([a-z]+)\", \"([A-Za-z_]+)\"\\)")
    message(WARNING "stage_flags: unreadable country line: ${entry}")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(code "${CMAKE_MATCH_2}")
  set(stem "${CMAKE_MATCH_3}")
  string(TOLOWER "${name}" lower)
  list(APPEND names "${lower}")
  if(EXISTS "${FLAG_SOURCE}/${code}.png")
    file(COPY_FILE "${FLAG_SOURCE}/${code}.png" "${DEST}/${stem}.png" ONLY_IF_DIFFERENT)
    math(EXPR copied "${copied} + 1")
  else()
    message(WARNING "stage_flags: no flag ${code}.png for ${name}")
  endif()
endforeach()
if(EXISTS "${FLAG_LICENCE}")
  file(COPY_FILE "${FLAG_LICENCE}" "${DEST}/LICENSE-famfamfam.txt" ONLY_IF_DIFFERENT)
endif()

# A personality whose country is not in the list would show the pawn flag: say so.
file(GLOB personalities "${PERSONALITY_DIR}/*.epr")
foreach(epr IN LISTS personalities)
  file(STRINGS "${epr}" lines REGEX "^[ \t]*Country[ \t]*=")
  foreach(line IN LISTS lines)
    if(line MATCHES "=[ \t]*\"?([^\"]*)\"?")
      string(STRIP "${CMAKE_MATCH_1}" country)
      string(TOLOWER "${country}" lower)
      if(NOT country STREQUAL "" AND NOT lower IN_LIST names)
        message(WARNING "stage_flags: ${epr}: country \"${country}\" has no flag in gui/base/countries.inc")
      endif()
    endif()
  endforeach()
endforeach()
message(STATUS "Staged ${copied} country flags into ${DEST}")
