# SPDX-FileCopyrightText: Selvoran contributors
# SPDX-License-Identifier: GPL-3.0-or-later

# Fails when an include points against the layers' direction: app -> main -> internet -> platform.
# A platform file may not include from internet/, main/ or app/; an internet file not from main/
# or app/; a main file not from app/. Run as: cmake -DSOURCE_DIR=<src> -P layering.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "layering.cmake needs -DSOURCE_DIR=<the src folder>")
endif()

set(forbidden_platform "internet|main|app")
set(forbidden_internet "main|app")
set(forbidden_main "app")

set(violations "")
foreach(layer platform internet main)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  if(NOT files)
    message(FATAL_ERROR "no sources found under ${SOURCE_DIR}/${layer}")
  endif()
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${forbidden_${layer}})/")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH where "${SOURCE_DIR}" "${file}")
      string(APPEND violations "  ${where}: ${line}\n")
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "includes against the layers' direction:\n${violations}")
endif()
