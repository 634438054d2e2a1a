# SPDX-FileCopyrightText: Selvoran contributors
# SPDX-License-Identifier: GPL-3.0-or-later

# ThreadSanitizer cannot share a process with AddressSanitizer, which both others bring.
if(SELVORAN_TSAN AND (SELVORAN_SANITIZE OR SELVORAN_FUZZ))
  message(FATAL_ERROR "SELVORAN_TSAN cannot be combined with SELVORAN_SANITIZE or SELVORAN_FUZZ")
endif()

# AddressSanitizer + UndefinedBehaviorSanitizer (LeakSanitizer comes with ASan on Linux),
# applied to everything built in this tree when SELVORAN_SANITIZE is on.
if(SELVORAN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzzing: every library gets libFuzzer's coverage instrumentation plus ASan and UBSan; only the
# fuzz targets link libFuzzer itself (fuzz/CMakeLists.txt).
if(SELVORAN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SELVORAN_FUZZ needs clang (the fuzz preset: cmake --preset fuzz)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer, applied to everything built in this tree when SELVORAN_TSAN is on. Qt and the
# system libraries are not instrumented: their own synchronisation is invisible to it.
if(SELVORAN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
