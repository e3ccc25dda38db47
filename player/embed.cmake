# Turns the song named by VORNEL_SONG (a block or a song text) into the
# library vornel_embedded_song, at build time and again whenever the song
# file changes.
set(VORNEL_HOST_TOOLS "" CACHE PATH
    "Build directory of a host build whose tools a cross build runs (empty: build them)")

get_filename_component(EMBED_SONG_PATH "${VORNEL_SONG}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
if(NOT EXISTS "${EMBED_SONG_PATH}")
  message(FATAL_ERROR "VORNEL_SONG: no such file: ${EMBED_SONG_PATH}")
endif()

set(EMBED_TOOL_DEPENDS "")
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(vornel_embed ${CMAKE_CURRENT_SOURCE_DIR}/embed_song.cpp)
  target_link_libraries(vornel_embed PRIVATE vornel_engine)
  set(EMBED_TOOL $<TARGET_FILE:vornel_embed>)
  set(EMBED_TOOL_DEPENDS vornel_embed)
elseif(VORNEL_HOST_TOOLS)
  get_filename_component(host "${VORNEL_HOST_TOOLS}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
  set(EMBED_TOOL ${host}/player/vornel_embed)
else()
  include(ExternalProject)
  set(host ${CMAKE_BINARY_DIR}/host-tools)
  ExternalProject_Add(vornel_host_tools
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${host}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DVORNEL_TESTS=OFF -DVORNEL_BENCHMARKS=OFF
               -DVORNEL_SONG=${EMBED_SONG_PATH}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${host} --target vornel_embed
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  set(EMBED_TOOL ${host}/player/vornel_embed)
  set(EMBED_TOOL_DEPENDS vornel_host_tools)
endif()

set(EMBEDDED_SONG_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/embedded_song.cpp)
# A song text may take instruments from the library by name.
file(GLOB EMBED_LIBRARY_INSTRUMENTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/library/instruments/*.txt)
add_custom_command(
  OUTPUT ${EMBEDDED_SONG_SOURCE}
  COMMAND ${EMBED_TOOL} ${EMBED_SONG_PATH} ${EMBEDDED_SONG_SOURCE} ${CMAKE_SOURCE_DIR}/library
  DEPENDS ${EMBED_SONG_PATH} ${EMBED_TOOL_DEPENDS} ${EMBED_LIBRARY_INSTRUMENTS}
  COMMENT "Embedding the song ${EMBED_SONG_PATH}"
  VERBATIM)
add_library(vornel_embedded_song STATIC ${EMBEDDED_SONG_SOURCE})
