# The 44-byte WAV header, shared by the players and the render tool.
add_library(vornel_wav STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wav_header.cpp)
target_include_directories(vornel_wav PUBLIC ${CMAKE_SOURCE_DIR})
