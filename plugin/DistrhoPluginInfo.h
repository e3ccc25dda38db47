#pragma once

// What the plugin framework (DPF) builds the plugin as: an instrument with
// no audio input, two outputs, no UI, a state (the song text an instrument
// can come from) and MIDI in.

#define DISTRHO_PLUGIN_BRAND "vornel"
#define DISTRHO_PLUGIN_NAME "vornel"
#define DISTRHO_PLUGIN_URI "urn:vornel:instrument"
#define DISTRHO_PLUGIN_CLAP_ID "vornel.instrument"

#define DISTRHO_PLUGIN_HAS_UI 0
#define DISTRHO_PLUGIN_IS_SYNTH 1
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
#define DISTRHO_PLUGIN_NUM_INPUTS 0
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
#define DISTRHO_PLUGIN_WANT_MIDI_INPUT 1
#define DISTRHO_PLUGIN_WANT_STATE 1
#define DISTRHO_PLUGIN_WANT_FULL_STATE 1

#define DISTRHO_PLUGIN_LV2_CATEGORY "lv2:InstrumentPlugin"
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Instrument|Synth"
#define DISTRHO_PLUGIN_CLAP_FEATURES "instrument", "synthesizer", "stereo"
