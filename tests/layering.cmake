# SPDX-FileCopyrightText: Selvoran contributors
# SPDX-License-Identifier: GPL-3.0-or-later

# Fails when an include points against the folders' direction:
#   app -> main -> window, history, converter -> bulletins, export, refresh; bulletins -> store;
#   store, export, refresh -> rates -> internet -> platform
# Each folder lists the folders it may not include from; the three windows' folders do not reach
# into each other, nor do the three below them. Run as: cmake -DSOURCE_DIR=<src> -P layering.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "layering.cmake needs -DSOURCE_DIR=<the src folder>")
endif()

set(above_rates "store|bulletins|export|refresh|window|history|converter|main|app")
set(forbidden_platform "internet|rates|${above_rates}")
set(forbidden_internet "rates|${above_rates}")
set(forbidden_rates "${above_rates}")
set(forbidden_store "bulletins|export|refresh|window|history|converter|main|app")
set(forbidden_bulletins "export|refresh|window|history|converter|main|app")
set(forbidden_export "bulletins|refresh|window|history|converter|main|app")
set(forbidden_refresh "bulletins|export|window|history|converter|main|app")
set(forbidden_window "history|converter|main|app")
set(forbidden_history "window|converter|main|app")
set(forbidden_converter "window|history|main|app")
set(forbidden_main "app")

set(violations "")
foreach(layer platform internet rates store bulletins export refresh window history converter main)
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
