# The size-first players (cmake/tiny.cmake): the same programs from
# tiny_main.cpp, the system's start and playback of tiny_platform_*.cpp,
# and the runtime pieces of tiny_runtime.cpp. Each program gets a map file
# beside it (PROGRAM.map), from which scripts/size.sh counts the engine's
# code.
include(${CMAKE_CURRENT_SOURCE_DIR}/embed.cmake)

set(TINY_PLAYBACK_SOURCES player.cpp tiny_runtime.cpp wav_header.cpp)
if(WIN32)
  list(APPEND TINY_PLAYBACK_SOURCES console_windows.cpp tiny_platform_windows.cpp)
else()
  list(APPEND TINY_PLAYBACK_SOURCES console_posix.cpp escape_scanner.cpp terminal_keys.cpp alsa_device.cpp
       alsa_image_feed.cpp posix_clock.cpp tiny_platform_linux.cpp)
endif()
add_library(vornel_tiny_playback OBJECT ${TINY_PLAYBACK_SOURCES})
target_link_libraries(vornel_tiny_playback PUBLIC vornel_engine)
if(WIN32)
  target_link_libraries(vornel_tiny_playback PUBLIC winmm)
else()
  find_package(ALSA REQUIRED)
  target_link_libraries(vornel_tiny_playback PUBLIC ALSA::ALSA m)
endif()

foreach(program vornel_player vornel_quiet)
  add_executable(${program} tiny_main.cpp)
  target_link_libraries(${program} PRIVATE vornel_tiny_playback vornel_engine vornel_embedded_song)
  set_target_properties(${program} PROPERTIES LINKER_LANGUAGE C)
  target_link_options(${program} PRIVATE -Wl,-Map=$<TARGET_FILE:${program}>.map)
  if(WIN32)
    # No C runtime start-up: the system starts the program in tinyStart.
    target_link_options(${program} PRIVATE -nostartfiles -Wl,-e,tinyStart)
  endif()
endforeach()
target_compile_definitions(vornel_player PRIVATE VORNEL_VERBOSE=1)
target_compile_definitions(vornel_quiet PRIVATE VORNEL_VERBOSE=0)

# The render check of the full build (render_embedded.cpp), on this engine.
add_executable(vornel_render_embedded render_embedded.cpp tiny_runtime.cpp)
target_link_libraries(vornel_render_embedded PRIVATE vornel_engine vornel_embedded_song)
set_target_properties(vornel_render_embedded PROPERTIES LINKER_LANGUAGE C)
if(NOT WIN32)
  target_link_libraries(vornel_render_embedded PRIVATE m)
endif()
