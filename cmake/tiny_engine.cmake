# The sources of the size-first engine, sample by sample (the size-first
# players, cmake/tiny.cmake, and libvornel_tiny.a, libvornel/CMakeLists.txt),
# relative to the source tree.
set(VORNEL_TINY_ENGINE_SOURCES
    sequencer/note_state.cpp sequencer/play_effects.cpp
    synth/instrument.cpp synth/envelopes.cpp synth/oscillator.cpp synth/simple_nodes.cpp synth/random.cpp
    song/song.cpp song/node_kinds.cpp song/song_reader.cpp song/song_limits.cpp song/playable_song.cpp song/line_text.cpp
    sequencer/sequencer.cpp sequencer/row_processing.cpp sequencer/row_step.cpp sequencer/line_output.cpp)
