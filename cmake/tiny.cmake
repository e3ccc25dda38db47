# The size-first build (-DVORNEL_TINY=ON): vornel_player and vornel_quiet
# made as small as they can be, for Linux or, with cmake/mingw-w64.cmake,
# for Windows; VORNEL_SONG chooses their song as in the full build.
#
# They carry only what playing the embedded block takes: the block reader,
# the limits check, the engine rendering sample by sample, the WAV image,
# the console lines, and the system's playback and Escape. No exceptions,
# RTTI or streams; the few pieces of the C++ runtime they use are their own
# (player/tiny_runtime.cpp), and they link without the C++ standard library.
# Built with -Os, optimised as one program at link time, each function and
# datum in a section of its own so that the linker drops what is not used,
# and stripped; player/tiny.cmake writes a map file beside each program.
# The floating-point rules are those of every build (-ffp-contract=off, set
# in CMakeLists.txt and given to the link step too): the samples are the
# full build's.
#
# VORNEL_TINY_RENDER=blocks builds them with the block rendering instead
# (the generic kernels alone), for comparing size and speed: a Linux build
# only, which links the C++ library for the renderer's helper thread.

# The programs link with the C driver, and CMake is told that C++ code needs
# no library of its own: so nothing of the C++ standard library is linked.
enable_language(C)
set(VORNEL_TINY_RENDER samples CACHE STRING "Render path of the size-first players: samples or blocks")
set_property(CACHE VORNEL_TINY_RENDER PROPERTY STRINGS samples blocks)
if(VORNEL_TINY_RENDER STREQUAL "samples")
  set(CMAKE_CXX_IMPLICIT_LINK_LIBRARIES "")
endif()

# Size first whatever the build type: a build type's own optimisation (the
# -O3 of Release, the -O0 of Debug) would otherwise follow -Os on the
# command line and win.
foreach(config DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
  set(CMAKE_C_FLAGS_${config} "-DNDEBUG")
  set(CMAKE_CXX_FLAGS_${config} "-DNDEBUG")
endforeach()
add_compile_options(-Os)

add_compile_options(-fno-exceptions -fno-rtti -fno-threadsafe-statics -ffunction-sections -fdata-sections
                    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-ident)
# Optimised as one whole program at link time (the engine and the player
# are object libraries, so that every object takes part); the arithmetic
# rules go to the link step as well, where the code is made. Each object
# also carries its code made without that optimisation, which
# scripts/size.sh links to count the engine's part (the optimiser blends it
# into the player's functions).
add_compile_options(-flto -ffat-lto-objects)
add_link_options(-flto -ffp-contract=off -ffunction-sections -fdata-sections -Wl,--gc-sections -s)
if(WIN32)
  # mingw-w64's linker fails with the optimiser's plugin in a program with
  # its own start (-nostartfiles): the compiler optimises the objects on
  # its own, from their intermediate code.
  add_link_options(-fno-use-linker-plugin -fwhole-program)
  # The same bytes from the same sources: no time stamp in the header.
  add_link_options(-Wl,--no-insert-timestamp)
else()
  # Position-independent still, its relocations packed (DT_RELR); no
  # read-only relocation segment, whose page alignment would cost up to
  # 4 kB of padding (the program reads no input but its own song); no
  # build id. The data follow the code in the file without padding to a
  # page (common-page-size): else the linker pads whenever that saves the
  # data a page of memory, up to 4 kB of file for a few hundred bytes.
  add_link_options(-Wl,-z,pack-relative-relocs -Wl,-z,norelro -Wl,-z,noseparate-code -Wl,--build-id=none
                   -Wl,-z,common-page-size=64 -Wl,--hash-style=gnu -Wl,--as-needed)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/tiny_engine.cmake)
set(TINY_ENGINE_SOURCES ${VORNEL_TINY_ENGINE_SOURCES})
if(VORNEL_TINY_RENDER STREQUAL "blocks")
  # The block renderer's helper thread is the C++ library's, which this
  # comparison build links dynamically.
  if(WIN32)
    message(FATAL_ERROR "VORNEL_TINY_RENDER=blocks is a comparison build for Linux")
  endif()
  list(APPEND TINY_ENGINE_SOURCES
       synth/block.cpp synth/block_kernels.cpp synth/block_kernels_generic.cpp synth/block_kernels_plain.cpp
       synth/noise_drawer.cpp
       sequencer/block_renderer.cpp sequencer/row_planner.cpp sequencer/block_audio.cpp sequencer/row_mix.cpp
       sequencer/run_progress.cpp sequencer/helper_thread.cpp)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/sequencer/helper_thread.cpp PROPERTIES COMPILE_OPTIONS -fexceptions)
  # The players play the mono output: no stereo beside it.
  add_compile_definitions(VORNEL_BLOCK_RENDERING=1 VORNEL_ONLY_GENERIC_KERNELS=1 VORNEL_STEREO=0)
  find_package(Threads REQUIRED)
  link_libraries(Threads::Threads)
elseif(VORNEL_TINY_RENDER STREQUAL "samples")
  add_compile_definitions(VORNEL_BLOCK_RENDERING=0)
else()
  message(FATAL_ERROR "VORNEL_TINY_RENDER must be samples or blocks, not ${VORNEL_TINY_RENDER}")
endif()
# The players read blocks only: the node kinds' table without its text side.
add_compile_definitions(VORNEL_NODE_TEXT=0)
# The ALSA feed without its pacing and its bounded close (alsa_image_feed.h).
add_compile_definitions(VORNEL_ALSA_GUARDED_FEED=0)
list(TRANSFORM TINY_ENGINE_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
add_library(vornel_engine OBJECT ${TINY_ENGINE_SOURCES})

add_subdirectory(player)
