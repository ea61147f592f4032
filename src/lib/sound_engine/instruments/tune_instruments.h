// The tune player's instruments: one patch for every General MIDI program (grouped by the
// program's family, with the programs of our own tune given their own care) and one drum
// for every key of the kit on channel 10. Pure data; the synthesizer plays them.
#pragma once

#include <cstdint>

namespace zanthor::instruments {

enum class Wave : uint8_t { None, Saw, Square, Triangle, Sine };
enum class Kind : uint8_t { Subtractive, Fm };
enum class Filter : uint8_t { Low, Band, High };

// A melodic instrument. Times are in seconds: the level's decay and release are the time it
// takes to fall by 60 dB; the filter envelope's and the modulation's decays are time
// constants (what is left of the way falls to a third in that time).
struct Patch {
  Kind kind = Kind::Subtractive;
  // Subtractive: two oscillators and noise into a resonant filter.
  Wave wave1 = Wave::Saw;
  Wave wave2 = Wave::None;
  float width = 0.5f;  // pulse width of a square wave
  float semis2 = 0;    // the second oscillator's pitch, in semitones from the first
  float level2 = 0;    // its level against the first
  float noise = 0;     // noise in the mix (breath, chiff)
  Filter filter = Filter::Low;
  float cutoff = 8000;    // Hz at middle C with the filter envelope at rest
  float key_track = 0;    // 1: the cutoff follows the note's pitch exactly
  float env_octaves = 0;  // what the filter envelope adds at its peak
  float vel_octaves = 0;  // what full velocity adds
  float q = 0.7f;
  float f_attack = 0.001f, f_decay = 1, f_sustain = 1;
  // A waveshaper between the oscillators and the filter (an amplifier driven into soft
  // clipping, as a guitar's distortion): the mix is multiplied by `drive` and rounded off
  // towards +-1. The drive falls by 60 dB in `drive_decay` seconds (the string dying away
  // under the distortion, which holds it level as long as it can); `drive_vel` of it
  // follows the velocity, so a harder note is driven harder and sounds brighter. 0: no
  // waveshaper.
  float drive = 0, drive_decay = 0, drive_vel = 0;
  // FM: a sine carrier modulated by a sine at `ratio` times its pitch, the modulation index
  // falling from `index` to `index_end`; a "tine" partial at `tine_ratio` rings briefly.
  float ratio = 1, index = 0, index_end = 0, index_decay = 1;
  float tine_ratio = 0, tine_level = 0, tine_decay = 0.1f;
  // Both kinds: the level envelope, vibrato and loudness.
  float attack = 0.002f, decay = 1, sustain = 1, release = 0.1f;
  float vibrato_cents = 0, vibrato_rate = 5.5f, vibrato_delay = 0.3f;
  float gain = 1;
};

// One drum: a tone whose pitch glides from `tone_start` to `tone_end` (time constant
// `tone_drop`; down for a drum's skin, up for a cuica's), and noise through a filter, each
// with its own decay (the time to fall by 60 dB). Both rise over `attack` (at once when 0)
// and hold their level for `hold` seconds before they decay.
struct Drum {
  float tone_start = 0, tone_end = 0;  // Hz; 0: no tone
  float tone_drop = 0.05f;             // time constant of the pitch's glide
  float tone_decay = 0.1f, tone_level = 0;
  // The tone is a sine, or with an index a sine modulated by a sine at `tone_ratio` times
  // its pitch: partials at whole multiples for ratio 1 (a squeak), inharmonic ones for
  // other ratios (a bell's ping).
  float tone_ratio = 1, tone_index = 0;
  float noise_decay = 0.1f, noise_level = 0;
  // A metallic bank: six square waves from `metal_hz` up at a cymbal's inharmonic ratios,
  // its many partials taking `metal_mix` of the filtered part (the noise the rest) under
  // the noise's level and decay. 0 Hz: none.
  float metal_hz = 0, metal_mix = 0;
  Filter noise_filter = Filter::High;
  float noise_cutoff = 5000, noise_q = 0.7f;
  float attack = 0, hold = 0;
  uint8_t choke = 0;  // drums of one group (not 0) cut each other off: the hi-hats
  float gain = 1;
};

const Patch& ForProgram(int program);  // program 0 to 127, General MIDI order
const Drum& ForDrumKey(int key);       // key 0 to 127; keys off the kit take the nearest

}  // namespace zanthor::instruments
