/*
 * Holds the synthesizer's sound settings as compile-time constants and picks one for a program
 * number or a drum key. ForProgram masks its number to 0 to 127 and follows a table of pointers,
 * in which many programs share a patch; ForDrumKey masks its key the same way and leaves the
 * choice to DrumFor. Families of sounds come from constexpr functions that fix the common fields
 * and take the differing ones as arguments. A field an initializer leaves out keeps the default of
 * its struct, and the named ones must follow the struct's declaration order.
 */
#include "lib/sound_engine/instruments/tune_instruments.h"

#include <array>
#include <cstddef>

namespace zanthor::instruments {
namespace {

using enum Wave;

// ---- melodic instruments, by family ------------------------------------------------------
constexpr Patch kPiano{.wave1 = Saw,
                       .wave2 = Triangle,
                       .semis2 = 12,
                       .level2 = 0.5f,
                       .cutoff = 700,
                       .key_track = 0.8f,
                       .env_octaves = 3,
                       .vel_octaves = 1,
                       .f_decay = 0.35f,
                       .f_sustain = 0.15f,
                       .decay = 3.52f,
                       .sustain = 0,
                       .release = 0.5f,
                       .gain = 0.8f};
// Electric piano: a warm FM tone whose brightness falls away, with a bell-like tine on top.
// It plays the tune's arpeggio, so it rings only briefly after each note.
constexpr Patch kElectricPiano{.kind = Kind::Fm,
                               .ratio = 1,
                               .index = 1.6f,
                               .index_end = 0.25f,
                               .index_decay = 0.45f,
                               .tine_ratio = 4,
                               .tine_level = 0.22f,
                               .tine_decay = 0.276f,
                               .decay = 3.08f,
                               .sustain = 0,
                               .release = 0.44f,
                               .gain = 0.7f};
// A width of 0.2 turns the square into a narrow pulse, thin and full of overtones. With sustain 0
// a held key still dies away, as a plucked string does. Unlike the piano it sets no vel_octaves,
// so that field stays at its default.
constexpr Patch kHarpsichord{.wave1 = Square,
                             .width = 0.2f,
                             .cutoff = 3000,
                             .key_track = 0.6f,
                             .env_octaves = 1.5f,
                             .f_decay = 0.3f,
                             .f_sustain = 0.3f,
                             .decay = 1.98f,
                             .sustain = 0,
                             .release = 0.3f,
                             .gain = 0.6f};
// The same idea as the harpsichord with a still narrower pulse (0.12) and the highest q of all the
// patches, which gives the nasal bite. The filter starts lower (900 against 3000) but sweeps
// further, 2.5 octaves, and its envelope is quicker.
constexpr Patch kClavinet{.wave1 = Square,
                          .width = 0.12f,
                          .cutoff = 900,
                          .key_track = 0.7f,
                          .env_octaves = 2.5f,
                          .q = 2.5f,
                          .f_decay = 0.15f,
                          .f_sustain = 0.2f,
                          .decay = 1.1f,
                          .sustain = 0,
                          .release = 0.16f,
                          .gain = 0.7f};
// The ratio of 3.5 is what makes it a bell: FM partials lie at the note plus and minus multiples
// of the ratio, here at 2.5, 4.5, 6 and 8 times the note, so they do not line up as a harmonic
// series. Nine programs share this patch, among them the guitar harmonics and the tinkle bell, so
// a change is heard in all of them.
constexpr Patch kBell{.kind = Kind::Fm,
                      .ratio = 3.5f,
                      .index = 2.2f,
                      .index_end = 0.2f,
                      .index_decay = 0.8f,
                      .decay = 3.96f,
                      .sustain = 0,
                      .release = 1.6f,
                      .gain = 0.6f};
// With a whole ratio of 4 the partials fall on odd multiples of the note (3, 5, 7, 9), a hollow
// wooden colour. The index runs down to 0 very quickly, so only the strike is bright and a nearly
// plain sine rings on. Marimba, xylophone, kalimba and woodblock use it.
constexpr Patch kMallet{.kind = Kind::Fm,
                        .ratio = 4,
                        .index = 1.4f,
                        .index_end = 0,
                        .index_decay = 0.05f,
                        .decay = 0.77f,
                        .sustain = 0,
                        .release = 0.4f,
                        .gain = 0.9f};
// Sustain 1 holds the note at full level until the key is let go, so the decay has nothing to fall
// through. It is the only patch with key_track 1: the filter follows the keyboard in full, and low
// and high notes keep the same colour. The vibrato has no delay, so it is there from the start of
// the note.
constexpr Patch kOrgan{.wave1 = Square,
                       .wave2 = Sine,
                       .semis2 = 12,
                       .level2 = 0.7f,
                       .cutoff = 1800,
                       .key_track = 1,
                       .attack = 0.005f,
                       .decay = 0.22f,
                       .sustain = 1,
                       .release = 0.12f,
                       .vibrato_cents = 6,
                       .vibrato_rate = 6.5f,
                       .vibrato_delay = 0,
                       .gain = 0.45f};
// The filter does the plucking: it opens by up to 3.5 octaves, which over a cutoff of 600 is about
// 6800, and with f_sustain 0 it closes all the way back while the string still rings. Besides the
// five plain guitars, sitar, banjo and shamisen use this patch, so tune it with all eight in mind.
constexpr Patch kGuitar{.wave1 = Saw,
                        .cutoff = 600,
                        .key_track = 0.8f,
                        .env_octaves = 3.5f,
                        .vel_octaves = 1,
                        .f_decay = 0.2f,
                        .f_sustain = 0,
                        .decay = 2.86f,
                        .sustain = 0,
                        .release = 0.24f,
                        .gain = 0.8f};
// Overdriven and distortion guitars: a saw (and a square a little apart, the pick's edge)
// driven hard into the waveshaper, which holds the dying string level at once, with no
// swell; then a cabinet's broad band (it takes the boom below and the fizz above), opened
// a little further by the pick. The distortion is driven harder than the overdrive, and
// the harder a string is picked the harder it is driven.
constexpr Patch kOverdrivenGuitar{.wave1 = Saw,
                                  .wave2 = Square,
                                  .semis2 = 0.04f,
                                  .level2 = 0.4f,
                                  .filter = Filter::Band,
                                  .cutoff = 1200,
                                  .key_track = 0.15f,
                                  .env_octaves = 0.8f,
                                  .q = 0.5f,
                                  .f_decay = 0.08f,
                                  .f_sustain = 0,
                                  .drive = 5,
                                  .drive_decay = 10,
                                  .drive_vel = 0.5f,
                                  .decay = 1.5f,
                                  .sustain = 0.8f,
                                  .release = 0.15f,
                                  .gain = 2.5f};
// This differs from the overdriven guitar in four fields only: cutoff 1000 for 1200, drive 16 for
// 5, drive_decay 12 for 10 and gain 2.2 for 2.5. Change any other field in both, or the two stop
// being one guitar at two strengths of drive.
constexpr Patch kDistortionGuitar{.wave1 = Saw,
                                  .wave2 = Square,
                                  .semis2 = 0.04f,
                                  .level2 = 0.4f,
                                  .filter = Filter::Band,
                                  .cutoff = 1000,
                                  .key_track = 0.15f,
                                  .env_octaves = 0.8f,
                                  .q = 0.5f,
                                  .f_decay = 0.08f,
                                  .f_sustain = 0,
                                  .drive = 16,
                                  .drive_decay = 12,
                                  .drive_vel = 0.5f,
                                  .decay = 1.5f,
                                  .sustain = 0.8f,
                                  .release = 0.15f,
                                  .gain = 2.2f};
// The triangle an octave below (semis2 of -12) carries the weight, and the saw gives the edge. Two
// octaves over the cutoff of 300 is 1200, so even the pluck stays dark. The sustain of 0.25 lets a
// long note settle at a quarter of its level instead of dying. All six acoustic and electric
// basses share it.
constexpr Patch kBass{.wave1 = Saw,
                      .wave2 = Triangle,
                      .semis2 = -12,
                      .level2 = 0.6f,
                      .cutoff = 300,
                      .key_track = 0.5f,
                      .env_octaves = 2,
                      .vel_octaves = 0.7f,
                      .f_decay = 0.2f,
                      .f_sustain = 0.1f,
                      .decay = 2.64f,
                      .sustain = 0.25f,
                      .release = 0.16f,
                      .gain = 1.0f};
// Synth bass: a punchy filtered saw with a square an octave under it; the filter snaps
// open on every note and closes fast, over a little resonance.
constexpr Patch kSynthBass{.wave1 = Saw,
                           .wave2 = Square,
                           .semis2 = -12,
                           .level2 = 0.45f,
                           .cutoff = 170,
                           .key_track = 0.5f,
                           .env_octaves = 3.6f,
                           .vel_octaves = 0.6f,
                           .q = 2.2f,
                           .f_decay = 0.11f,
                           .f_sustain = 0.12f,
                           .decay = 0.77f,
                           .sustain = 0.7f,
                           .release = 0.12f,
                           .gain = 0.8f};
// The second saw is 0.08 of a semitone, or 8 cents, away from the first; at 440 Hz that is about
// two beats a second, the slow shimmer of several players. The filter's attack (0.3) is longer
// than the level's (0.12), so a note goes on brightening after it has reached its full level.
constexpr Patch kStrings{.wave1 = Saw,
                         .wave2 = Saw,
                         .semis2 = 0.08f,
                         .level2 = 0.9f,
                         .cutoff = 1700,
                         .key_track = 0.6f,
                         .env_octaves = 0.5f,
                         .f_attack = 0.3f,
                         .f_decay = 1,
                         .f_sustain = 0.6f,
                         .attack = 0.12f,
                         .decay = 1.32f,
                         .sustain = 0.9f,
                         .release = 0.6f,
                         .vibrato_cents = 12,
                         .vibrato_rate = 5.5f,
                         .vibrato_delay = 0.3f,
                         .gain = 0.45f};
// Sustain and f_sustain are both 0, so the level and the brightness each run out by themselves,
// the brightness much sooner (0.15 against 1.32). The soft triangle leads and the saw adds only a
// little edge. Dulcimer, pizzicato, harp and koto share it.
constexpr Patch kPluckedStrings{.wave1 = Triangle,
                                .wave2 = Saw,
                                .level2 = 0.4f,
                                .cutoff = 1200,
                                .key_track = 0.8f,
                                .env_octaves = 2,
                                .f_decay = 0.15f,
                                .f_sustain = 0,
                                .decay = 1.32f,
                                .sustain = 0,
                                .release = 0.4f,
                                .gain = 0.9f};
// A sine carries the pitch; the triangle an octave above and the touch of noise stand for the
// stroke on the skin. A key_track of 0.3 keeps the filter almost in place from note to note. The
// long release lets the drum ring on after a short note.
constexpr Patch kTimpani{.wave1 = Sine,
                         .wave2 = Triangle,
                         .semis2 = 12,
                         .level2 = 0.2f,
                         .noise = 0.1f,
                         .cutoff = 900,
                         .key_track = 0.3f,
                         .decay = 1.98f,
                         .sustain = 0,
                         .release = 1,
                         .gain = 1.1f};
// Synth strings: two saws a few cents apart, a dark filter that opens slowly, a slow
// attack and a long release: the tune's warm chords.
constexpr Patch kSynthStrings{.wave1 = Saw,
                              .wave2 = Saw,
                              .semis2 = 0.12f,
                              .level2 = 1,
                              .cutoff = 1100,
                              .key_track = 0.5f,
                              .env_octaves = 0.8f,
                              .q = 0.8f,
                              .f_attack = 0.6f,
                              .f_decay = 1.5f,
                              .f_sustain = 0.6f,
                              .attack = 0.3f,
                              .decay = 2.2f,
                              .sustain = 0.85f,
                              .release = 1,
                              .vibrato_cents = 7,
                              .vibrato_rate = 5,
                              .vibrato_delay = 0.4f,
                              .gain = 0.38f};
// It sets no filter envelope: the vowel-like softness comes from the mild triangle, the slow
// attack and a vibrato of 15 cents that sets in after 0.2. The saw, 10 cents apart, gives the
// width of several voices. The choir pad uses this patch as well as the three voice programs.
constexpr Patch kChoir{.wave1 = Triangle,
                       .wave2 = Saw,
                       .semis2 = 0.1f,
                       .level2 = 0.35f,
                       .cutoff = 1400,
                       .key_track = 0.6f,
                       .attack = 0.18f,
                       .decay = 2.2f,
                       .sustain = 0.9f,
                       .release = 0.8f,
                       .vibrato_cents = 15,
                       .vibrato_rate = 5,
                       .vibrato_delay = 0.2f,
                       .gain = 0.6f};
// A semis2 of 7 puts the square a fifth above the saw, so one key sounds like a chord: an A of 440
// Hz brings an E of about 659 Hz with it. The noise adds the crash of the attack, and the quick
// filter decay down to f_sustain 0 keeps the hit short.
constexpr Patch kOrchestraHit{.wave1 = Saw,
                              .wave2 = Square,
                              .semis2 = 7,
                              .level2 = 0.7f,
                              .noise = 0.2f,
                              .cutoff = 900,
                              .key_track = 0.5f,
                              .env_octaves = 3,
                              .f_decay = 0.12f,
                              .f_sustain = 0,
                              .decay = 0.77f,
                              .sustain = 0,
                              .release = 0.4f,
                              .gain = 0.7f};
// Brass: a saw behind a low pass that the breath opens. The filter sweeps up through the
// attack and past where it settles (the blare of a note's start), and a louder note opens
// it much further: brass brightens as it is played harder. Its register sets how far up
// it opens from middle C.
constexpr Patch Brass(float cutoff, float key_track, float attack, float gain) {
  // What is fixed here is what the trumpet, trombone, tuba and horn have in common, so an edit
  // reaches all four. The muted trumpet and the brass section are written out separately and do
  // not follow. An f_sustain of 0.45 on 2 octaves leaves the filter about 0.9 of an octave open
  // once the blare is over.
  return Patch{.wave1 = Saw,
               .cutoff = cutoff,
               .key_track = key_track,
               .env_octaves = 2,
               .vel_octaves = 1.6f,
               .q = 1.1f,
               .f_attack = 0.025f,
               .f_decay = 0.12f,
               .f_sustain = 0.45f,
               .attack = attack,
               .decay = 0.3f,
               .sustain = 0.8f,
               .release = 0.2f,
               .vibrato_cents = 10,
               .vibrato_delay = 0.35f,
               .gain = gain};
}
// The shortest attack of the four, for the quickest tongue.
constexpr Patch kTrumpet = Brass(650, 0.8f, 0.018f, 0.7f);
// The cutoff is higher than the trumpet's although the instrument is lower, because it counts from
// middle C and key tracking brings it down for low notes: at 0.8, one octave below middle C turns
// 800 into about 460.
constexpr Patch kTrombone = Brass(800, 0.8f, 0.025f, 0.65f);
// The lowest cutoff keeps it round, and the highest gain of the four makes up for the overtones
// this takes away.
constexpr Patch kTuba = Brass(350, 0.8f, 0.035f, 0.8f);
// The slowest attack of the four and a low cutoff give the soft, covered start that sets it apart
// from the trumpet at the same gain.
constexpr Patch kHorn = Brass(450, 0.8f, 0.04f, 0.7f);
// The muted trumpet: the mute's narrow, nasal resonance, a band high over the note.
constexpr Patch kMutedTrumpet{.wave1 = Saw,
                              .filter = Filter::Band,
                              .cutoff = 900,
                              .key_track = 0.5f,
                              .env_octaves = 1.6f,
                              .vel_octaves = 0.8f,
                              .q = 1.2f,
                              .f_attack = 0.02f,
                              .f_decay = 0.12f,
                              .f_sustain = 0.4f,
                              .attack = 0.015f,
                              .decay = 0.3f,
                              .sustain = 0.8f,
                              .release = 0.15f,
                              .vibrato_cents = 8,
                              .vibrato_delay = 0.35f,
                              .gain = 1.4f};
// A brass section: two saws a little apart, opened brightly.
constexpr Patch kBrassSection{.wave1 = Saw,
                              .wave2 = Saw,
                              .semis2 = 0.12f,
                              .level2 = 0.6f,
                              .cutoff = 1300,
                              .key_track = 0.7f,
                              .env_octaves = 2,
                              .vel_octaves = 1.6f,
                              .q = 1.1f,
                              .f_attack = 0.025f,
                              .f_decay = 0.12f,
                              .f_sustain = 0.45f,
                              .attack = 0.02f,
                              .decay = 0.3f,
                              .sustain = 0.8f,
                              .release = 0.25f,
                              .vibrato_cents = 8,
                              .vibrato_delay = 0.4f,
                              .gain = 0.45f};
// Synth brass: detuned saws behind a resonant filter that sweeps open at every note and
// settles half-way: the tune's stabs and its counter-melody.
constexpr Patch kSynthBrass{.wave1 = Saw,
                            .wave2 = Saw,
                            .semis2 = 0.07f,
                            .level2 = 0.9f,
                            .cutoff = 380,
                            .key_track = 0.6f,
                            .env_octaves = 2.8f,
                            .vel_octaves = 0.6f,
                            .q = 1.8f,
                            .f_attack = 0.07f,
                            .f_decay = 0.45f,
                            .f_sustain = 0.45f,
                            .attack = 0.012f,
                            .decay = 0.88f,
                            .sustain = 0.8f,
                            .release = 0.32f,
                            .gain = 0.38f};
// At a width of 0.4 the pulse is close to a true square but lets some even overtones in. This one
// patch serves thirteen programs: the last three of the organ family, the whole reed family,
// bagpipe and shanai. Anything done for one of them changes the others too.
constexpr Patch kReed{.wave1 = Square,
                      .width = 0.4f,
                      .cutoff = 1100,
                      .key_track = 0.7f,
                      .env_octaves = 1,
                      .q = 1.2f,
                      .f_attack = 0.05f,
                      .f_decay = 0.5f,
                      .f_sustain = 0.6f,
                      .attack = 0.03f,
                      .decay = 1.1f,
                      .sustain = 0.9f,
                      .release = 0.2f,
                      .vibrato_cents = 14,
                      .vibrato_delay = 0.3f,
                      .gain = 0.6f};
// Nearly a pure tone: a sine, a faint triangle an octave up and a little noise for the breath. The
// cutoff is high because there are few overtones to hold back. With a sustain of 0.95 the level
// hardly sinks while a note is held. All eight pipe programs use it.
constexpr Patch kPipe{.wave1 = Sine,
                      .wave2 = Triangle,
                      .semis2 = 12,
                      .level2 = 0.15f,
                      .noise = 0.05f,
                      .cutoff = 3000,
                      .key_track = 0.8f,
                      .attack = 0.06f,
                      .decay = 2.2f,
                      .sustain = 0.95f,
                      .release = 0.24f,
                      .vibrato_cents = 10,
                      .vibrato_rate = 5,
                      .vibrato_delay = 0.25f,
                      .gain = 0.9f};
// Square lead: bright but not harsh (a square with a filter well above its fundamental
// that closes a little after the attack), and a slight vibrato that comes in late.
constexpr Patch kSquareLead{.wave1 = Square,
                            .wave2 = Square,
                            .semis2 = 0.05f,
                            .level2 = 0.35f,
                            .cutoff = 1900,
                            .key_track = 0.7f,
                            .env_octaves = 1,
                            .q = 0.9f,
                            .f_decay = 0.3f,
                            .f_sustain = 0.45f,
                            .attack = 0.004f,
                            .decay = 0.55f,
                            .sustain = 0.85f,
                            .release = 0.2f,
                            .vibrato_cents = 13,
                            .vibrato_rate = 5.6f,
                            .vibrato_delay = 0.35f,
                            .gain = 0.42f};
// Brighter than the square lead, with a cutoff of 2400 for 1900 and a stronger second wave set 10
// cents off, which makes the tone wide and restless. No attack is given, so the default applies.
// The charang, the fifths and the bass and lead programs fall back on it too.
constexpr Patch kSawLead{.wave1 = Saw,
                         .wave2 = Saw,
                         .semis2 = 0.1f,
                         .level2 = 0.7f,
                         .cutoff = 2400,
                         .key_track = 0.6f,
                         .env_octaves = 1,
                         .q = 1.4f,
                         .f_decay = 0.3f,
                         .f_sustain = 0.5f,
                         .decay = 0.66f,
                         .sustain = 0.85f,
                         .release = 0.2f,
                         .vibrato_cents = 12,
                         .vibrato_delay = 0.35f,
                         .gain = 0.4f};
// The gentle counterpart of the other two leads: triangle and sine have few overtones, and the
// noise adds a trace of breath. It needs about twice their gain (0.8) to stand beside them.
// Calliope, chiff and voice use it, and so does the bird among the sound effects.
constexpr Patch kSoftLead{.wave1 = Triangle,
                          .wave2 = Sine,
                          .semis2 = 12,
                          .level2 = 0.3f,
                          .noise = 0.04f,
                          .cutoff = 2500,
                          .key_track = 0.6f,
                          .attack = 0.02f,
                          .decay = 1.1f,
                          .sustain = 0.9f,
                          .release = 0.3f,
                          .vibrato_cents = 12,
                          .vibrato_delay = 0.3f,
                          .gain = 0.8f};
// The second saw is 15 cents off, the widest of the near-unison pairs here, which at 440 Hz beats
// almost four times a second. The filter takes twice as long to open (1) as the level takes to
// rise (0.5), so a chord blooms after it has come in. Six programs share the patch, one of them in
// the effects family.
constexpr Patch kPad{.wave1 = Saw,
                     .wave2 = Saw,
                     .semis2 = 0.15f,
                     .level2 = 1,
                     .cutoff = 800,
                     .key_track = 0.4f,
                     .env_octaves = 1,
                     .f_attack = 1,
                     .f_decay = 2,
                     .f_sustain = 0.5f,
                     .attack = 0.5f,
                     .decay = 4.4f,
                     .sustain = 0.85f,
                     .release = 1.8f,
                     .vibrato_cents = 6,
                     .vibrato_rate = 4,
                     .vibrato_delay = 0.5f,
                     .gain = 0.35f};
// A ratio of 2 gives odd multiples of the note only, the clear, glassy colour. The index sinks
// only from 0.8 to 0.4, so a held chord keeps half its brightness instead of fading to a sine as
// the mallet does.
constexpr Patch kGlassPad{.kind = Kind::Fm,
                          .ratio = 2,
                          .index = 0.8f,
                          .index_end = 0.4f,
                          .index_decay = 1.5f,
                          .attack = 0.35f,
                          .decay = 4.4f,
                          .sustain = 0.8f,
                          .release = 1.8f,
                          .vibrato_cents = 6,
                          .vibrato_rate = 4,
                          .gain = 0.5f};
// The ratio of 2.5 puts partials between the whole multiples, and a vibrato that is both the
// widest (20 cents) and the slowest set here makes the sound drift. Four of the eight synth
// effects use it; the others borrow from the pads and the bell.
constexpr Patch kSynthEffect{.kind = Kind::Fm,
                             .ratio = 2.5f,
                             .index = 1.5f,
                             .index_end = 0.5f,
                             .index_decay = 1,
                             .attack = 0.15f,
                             .decay = 3.3f,
                             .sustain = 0.6f,
                             .release = 1.6f,
                             .vibrato_cents = 20,
                             .vibrato_rate = 3,
                             .gain = 0.5f};
// A ratio of 1.5 mixes whole and half multiples of the note, a milder clang than the bell's 3.5.
// The index drops from 1.2 to 0.2 quickly, so the metal is heard in the stroke and a rounder tone
// follows.
constexpr Patch kSteelDrum{.kind = Kind::Fm,
                           .ratio = 1.5f,
                           .index = 1.2f,
                           .index_end = 0.2f,
                           .index_decay = 0.2f,
                           .decay = 1.32f,
                           .sustain = 0,
                           .release = 0.6f,
                           .gain = 0.8f};
// A drum played as a melodic program: the sine keeps it in tune with the key, and the noise gives
// it a skin. Taiko, melodic tom and synth drum share it. It is separate from the toms of the drum
// kit, whose pitch glides.
constexpr Patch kDrumTone{.wave1 = Sine,
                          .noise = 0.15f,
                          .cutoff = 1200,
                          .key_track = 0.5f,
                          .decay = 0.66f,
                          .sustain = 0,
                          .release = 0.4f,
                          .gain = 1.1f};
// No oscillator at all, only noise through a high pass, so it has no pitch of its own. The attack
// of 1.5 is the longest of the patches and is the effect itself: the sound swells, holds at full
// level (sustain 1) and is cut by a short release.
constexpr Patch kReverseCymbal{.wave1 = None,
                               .noise = 1,
                               .filter = Filter::High,
                               .cutoff = 5000,
                               .attack = 1.5f,
                               .decay = 2.2f,
                               .sustain = 1,
                               .release = 0.2f,
                               .gain = 0.5f};
constexpr Patch kNoiseEffect{.wave1 = None,
                             .noise = 1,
                             .filter = Filter::Band,
                             .cutoff = 1500,
                             .key_track = 0.5f,
                             .q = 1.2f,
                             .attack = 0.05f,
                             .decay = 2.2f,
                             .sustain = 0.8f,
                             .release = 0.6f,
                             .gain = 0.5f};

// The patch of every program, eight to a family.
constexpr std::array<const Patch*, 128> kPrograms = {
    // Piano: grands and upright, two electric pianos, harpsichord, clavinet
    &kPiano,
    &kPiano,
    &kPiano,
    &kPiano,
    &kElectricPiano,
    &kElectricPiano,
    &kHarpsichord,
    &kClavinet,
    // Chromatic percussion: celesta, glockenspiel, music box, vibraphone, marimba,
    // xylophone, tubular bells, dulcimer
    &kBell,
    &kBell,
    &kBell,
    &kBell,
    &kMallet,
    &kMallet,
    &kBell,
    &kPluckedStrings,
    // Organ
    &kOrgan,
    &kOrgan,
    &kOrgan,
    &kOrgan,
    &kOrgan,
    &kReed,
    &kReed,
    &kReed,
    // Guitar: nylon, steel, jazz, clean, muted, overdriven, distortion, harmonics
    &kGuitar,
    &kGuitar,
    &kGuitar,
    &kGuitar,
    &kGuitar,
    &kOverdrivenGuitar,
    &kDistortionGuitar,
    &kBell,
    // Bass: acoustic, finger, pick, fretless, two slap, two synth
    &kBass,
    &kBass,
    &kBass,
    &kBass,
    &kBass,
    &kBass,
    &kSynthBass,
    &kSynthBass,
    // Strings: violin, viola, cello, contrabass, tremolo, pizzicato, harp, timpani
    &kStrings,
    &kStrings,
    &kStrings,
    &kStrings,
    &kStrings,
    &kPluckedStrings,
    &kPluckedStrings,
    &kTimpani,
    // Ensemble: two string ensembles, two synth strings, three voices, orchestra hit
    &kStrings,
    &kStrings,
    &kSynthStrings,
    &kSynthStrings,
    &kChoir,
    &kChoir,
    &kChoir,
    &kOrchestraHit,
    // Brass: trumpet, trombone, tuba, muted trumpet, horn, section, two synth brass
    &kTrumpet,
    &kTrombone,
    &kTuba,
    &kMutedTrumpet,
    &kHorn,
    &kBrassSection,
    &kSynthBrass,
    &kSynthBrass,
    // Reed
    &kReed,
    &kReed,
    &kReed,
    &kReed,
    &kReed,
    &kReed,
    &kReed,
    &kReed,
    // Pipe
    &kPipe,
    &kPipe,
    &kPipe,
    &kPipe,
    &kPipe,
    &kPipe,
    &kPipe,
    &kPipe,
    // Synth lead: square, saw, calliope, chiff, charang, voice, fifths, bass and lead
    &kSquareLead,
    &kSawLead,
    &kSoftLead,
    &kSoftLead,
    &kSawLead,
    &kSoftLead,
    &kSawLead,
    &kSawLead,
    // Synth pad: new age, warm, polysynth, choir, bowed, metallic, halo, sweep
    &kGlassPad,
    &kPad,
    &kPad,
    &kChoir,
    &kPad,
    &kGlassPad,
    &kPad,
    &kPad,
    // Synth effects
    &kSynthEffect,
    &kPad,
    &kBell,
    &kGlassPad,
    &kSynthEffect,
    &kSynthEffect,
    &kGlassPad,
    &kSynthEffect,
    // Ethnic: sitar, banjo, shamisen, koto, kalimba, bagpipe, fiddle, shanai
    &kGuitar,
    &kGuitar,
    &kGuitar,
    &kPluckedStrings,
    &kMallet,
    &kReed,
    &kStrings,
    &kReed,
    // Percussive: tinkle bell, agogo, steel drums, woodblock, taiko, melodic tom, synth
    // drum, reverse cymbal
    &kBell,
    &kBell,
    &kSteelDrum,
    &kMallet,
    &kDrumTone,
    &kDrumTone,
    &kDrumTone,
    &kReverseCymbal,
    // Sound effects: fret noise, breath, seashore, bird, telephone, helicopter, applause,
    // gunshot
    &kNoiseEffect,
    &kNoiseEffect,
    &kNoiseEffect,
    &kSoftLead,
    &kSquareLead,
    &kNoiseEffect,
    &kNoiseEffect,
    &kNoiseEffect,
};

// ---- the drum kit --------------------------------------------------------------------------
constexpr Drum kKick{.tone_start = 190,
                     .tone_end = 48,
                     .tone_drop = 0.035f,
                     .tone_decay = 0.736f,
                     .tone_level = 1,
                     .noise_decay = 0.014f,
                     .noise_level = 0.35f,
                     .noise_filter = Filter::Low,
                     .noise_cutoff = 2500,
                     .gain = 0.85f};
// Snares: a short tonal body (the skin, falling to about 190 Hz) under bright noise, the
// wires' rattle, that outlasts it.
constexpr Drum kSnare{.tone_start = 320,
                      .tone_end = 188,
                      .tone_drop = 0.012f,
                      .tone_decay = 0.16f,
                      .tone_level = 0.9f,
                      .noise_decay = 0.3f,
                      .noise_level = 0.9f,
                      .noise_filter = Filter::Band,
                      .noise_cutoff = 4000,
                      .noise_q = 0.7f,
                      .gain = 0.46f};
// Against the snare above, the body is quieter and shorter and the noise relatively louder, so it
// sounds drier and more like a burst. The tone falls from 300 to 200 Hz, a fifth.
constexpr Drum kElectricSnare{.tone_start = 300,
                              .tone_end = 200,
                              .tone_drop = 0.01f,
                              .tone_decay = 0.12f,
                              .tone_level = 0.6f,
                              .noise_decay = 0.24f,
                              .noise_level = 1,
                              .noise_filter = Filter::Band,
                              .noise_cutoff = 3500,
                              .noise_q = 0.6f,
                              .gain = 0.7f};
// A click with a hint of pitch: the tone barely moves, from 900 to 800 Hz, and is gone in a
// moment. The noise is a little louder and outlasts it slightly (0.046 against 0.034), which gives
// the sound of wood on a rim.
constexpr Drum kSideStick{.tone_start = 900,
                          .tone_end = 800,
                          .tone_decay = 0.034f,
                          .tone_level = 0.5f,
                          .noise_decay = 0.046f,
                          .noise_level = 0.6f,
                          .noise_filter = Filter::Band,
                          .noise_cutoff = 2500,
                          .noise_q = 1.5f,
                          .gain = 0.6f};
// Noise alone, with no tone fields set. The band around 1300 Hz, far below the snare's 4000, is
// what tells the two apart.
constexpr Drum kClap{.noise_decay = 0.276f,
                     .noise_level = 1,
                     .noise_filter = Filter::Band,
                     .noise_cutoff = 1300,
                     .noise_q = 1.2f,
                     .gain = 0.8f};
// The three hats carry the same choke number, 1, and nothing else in the kit sets one. Keep it
// equal in all three, since together they stand for one pair of cymbals.
constexpr Drum kClosedHat{.noise_decay = 0.081f,
                          .noise_level = 1,
                          .noise_filter = Filter::High,
                          .noise_cutoff = 7500,
                          .noise_q = 0.9f,
                          .choke = 1,
                          .gain = 0.45f};
// Closed by the foot and not struck: shorter, a little lower and softer than the closed hat.
constexpr Drum kPedalHat{.noise_decay = 0.057f,
                         .noise_level = 1,
                         .noise_filter = Filter::High,
                         .noise_cutoff = 6500,
                         .noise_q = 0.9f,
                         .choke = 1,
                         .gain = 0.4f};
// More than eight times as long as the closed hat (0.69 against 0.081). The gain is the lowest of
// the three, because a long noise of the same strength would stand out over the short ones.
constexpr Drum kOpenHat{.noise_decay = 0.69f,
                        .noise_level = 1,
                        .noise_filter = Filter::High,
                        .noise_cutoff = 7000,
                        .noise_q = 0.8f,
                        .choke = 1,
                        .gain = 0.38f};
// Cymbals: the metallic bank's dense inharmonic partials with some noise, through a broad
// band high up, over long decays; a crash rings longest, a splash is short and high, a Chinese
// cymbal lower and trashier. A ride's stick strikes a ping of its own (an inharmonic FM tone),
// loudest on its bell.
constexpr Drum Cymbal(float metal_hz, float decay, Filter filter, float cutoff, float gain) {
  // The one decay goes into noise_decay, and no tone field is set, so a cymbal made here has no
  // ping. The arguments are the pitch of the metal, the length, the filter and the gain; a
  // metal_mix of 0.85 leaves a small share for plain noise.
  return Drum{.noise_decay = decay,
              .noise_level = 1,
              .metal_hz = metal_hz,
              .metal_mix = 0.85f,
              .noise_filter = filter,
              .noise_cutoff = cutoff,
              .noise_q = 0.6f,
              .gain = gain};
}
// The longest decay of the kit, 4.5.
constexpr Drum kCrash = Cymbal(420, 4.5f, Filter::Band, 5000, 1.1f);
// A second crash a little higher and shorter than the first, so that alternating the two keys does
// not sound like one cymbal hit again.
constexpr Drum kCrash2 = Cymbal(470, 4.0f, Filter::Band, 5500, 1.1f);
// The lowest metal and the lowest band of the four; the wash sits around 3000 Hz, where it sounds
// rough instead of bright.
constexpr Drum kChinese = Cymbal(330, 3.0f, Filter::Band, 3000, 1.2f);
// Its gain of 1.8 is the highest in the kit: the sound is short and its band high and so needs
// more level to be noticed.
constexpr Drum kSplash = Cymbal(560, 1.6f, Filter::Band, 6500, 1.8f);
constexpr Drum Ride(float metal_hz, float ping_hz, float ping_level, float ping_decay, float wash,
                    float decay, float gain) {
  // The start and the end of the tone are the same frequency, so the ping holds its pitch. The
  // ratio of 1.41 keeps its FM partials off the whole multiples, and the small index keeps them
  // faint. ping_decay and decay are separate, so the stick's stroke can fade while the wash, whose
  // level is the wash argument, goes on.
  return Drum{.tone_start = ping_hz,
              .tone_end = ping_hz,
              .tone_decay = ping_decay,
              .tone_level = ping_level,
              .tone_ratio = 1.41f,
              .tone_index = 0.12f,
              .noise_decay = decay,
              .noise_level = wash,
              .metal_hz = metal_hz,
              .metal_mix = 0.85f,
              .noise_filter = Filter::Band,
              .noise_cutoff = 5500,
              .noise_q = 0.6f,
              .gain = gain};
}
// The ping is quiet (0.3) and short (0.8) under a full wash that lasts 2.6.
constexpr Drum kRide = Ride(380, 3200, 0.3f, 0.8f, 1, 2.6f, 0.75f);
// A slightly lower and shorter version of the first ride, with the same balance of ping and wash.
constexpr Drum kRide2 = Ride(350, 2900, 0.3f, 0.8f, 1, 2.4f, 0.75f);
// Here the balance is turned round: the ping is at full level, the wash at half, and both last
// 2.2. The gain comes down to 0.4, since the ping is over three times as strong as on the other
// rides.
constexpr Drum kRideBell = Ride(400, 2250, 1, 2.2f, 0.5f, 2.2f, 0.4f);
// The highest cutoff of the kit, 9000, leaves only the jingles. At 0.276 it lasts as long as the
// clap.
constexpr Drum kTambourine{.noise_decay = 0.276f,
                           .noise_level = 1,
                           .noise_filter = Filter::High,
                           .noise_cutoff = 9000,
                           .noise_q = 1.5f,
                           .gain = 0.35f};
// The tone hardly moves (800 to 790 Hz), so it has a clear pitch, and the short noise is only the
// stick. Keys 67 and 68 use it as well as key 56, so all three sound the same.
constexpr Drum kCowbell{.tone_start = 800,
                        .tone_end = 790,
                        .tone_decay = 0.276f,
                        .tone_level = 0.8f,
                        .noise_decay = 0.023f,
                        .noise_level = 0.2f,
                        .noise_filter = Filter::Band,
                        .noise_cutoff = 1600,
                        .noise_q = 3,
                        .gain = 0.5f};
// Short, high noise with no tone. Besides keys 69 and 70 it answers for every key above 81, so a
// change is heard there too.
constexpr Drum kShaker{.noise_decay = 0.115f,
                       .noise_level = 1,
                       .noise_filter = Filter::High,
                       .noise_cutoff = 8000,
                       .gain = 0.6f};
// Stands in wherever a longer rasp or rattle is wanted: keys 58, 73 and 74 share it. A q of 2
// gives the noise a recognisable colour around 3000 Hz.
constexpr Drum kLongNoise{.noise_decay = 0.575f,
                          .noise_level = 1,
                          .noise_filter = Filter::Band,
                          .noise_cutoff = 3000,
                          .noise_q = 2,
                          .gain = 0.35f};
// Played for keys below 35 only; no key of the kit proper leads to it. Both parts are very short,
// so a stray low note is a tick and not a tone.
constexpr Drum kClick{.tone_start = 1800,
                      .tone_end = 1700,
                      .tone_decay = 0.046f,
                      .tone_level = 0.8f,
                      .noise_decay = 0.018f,
                      .noise_level = 0.3f,
                      .noise_filter = Filter::Band,
                      .noise_cutoff = 3000,
                      .gain = 0.7f};
// Claves: a very short, bright ping.
constexpr Drum kClaves{.tone_start = 2550,
                       .tone_end = 2500,
                       .tone_drop = 0.005f,
                       .tone_decay = 0.07f,
                       .tone_level = 1,
                       .noise_decay = 0.006f,
                       .noise_level = 0.3f,
                       .noise_filter = Filter::Band,
                       .noise_cutoff = 4000,
                       .gain = 0.6f};
// Woodblocks: a hollow click, a tone and a burst of noise ringing in the same resonance.
constexpr Drum Woodblock(float hz) {
  // The tone starts 6 percent high and drops at once onto hz, and the noise band is centred on the
  // same hz with a q of 6, the sharpest in the kit. Woodblock(800) therefore starts at 848 Hz and
  // settles at 800, where its noise rings too.
  return Drum{.tone_start = hz * 1.06f,
              .tone_end = hz,
              .tone_drop = 0.006f,
              .tone_decay = 0.16f,
              .tone_level = 0.8f,
              .noise_decay = 0.05f,
              .noise_level = 0.6f,
              .noise_filter = Filter::Band,
              .noise_cutoff = hz,
              .noise_q = 6,
              .gain = 0.7f};
}
// High to low is 800 to 600 Hz, a fourth.
constexpr Drum kHighWoodblock = Woodblock(800);
// Starts at 636 Hz and settles at 600.
constexpr Drum kLowWoodblock = Woodblock(600);
// Whistles: a nearly pure high sine with a little breath, blown in and held, the long one
// for most of a second.
constexpr Drum Whistle(float hold, float decay) {
  // Tone and noise take the same decay, so the breath fades with the whistle. Only hold and decay
  // differ between the two calls; the pitch falls slightly from 2600 to 2500 Hz in both. The
  // attack of 0.012 softens the start, which would otherwise sound struck and not blown.
  return Drum{.tone_start = 2600,
              .tone_end = 2500,
              .tone_drop = 0.03f,
              .tone_decay = decay,
              .tone_level = 0.6f,
              .noise_decay = decay,
              .noise_level = 0.04f,
              .noise_filter = Filter::Band,
              .noise_cutoff = 2500,
              .noise_q = 2,
              .attack = 0.012f,
              .hold = hold,
              .gain = 0.55f};
}
// Held for less than a tenth of a second, then gone almost as fast.
constexpr Drum kShortWhistle = Whistle(0.08f, 0.1f);
// Ten times the hold of the short one; the longer decay gives it an end that trails off.
constexpr Drum kLongWhistle = Whistle(0.8f, 0.25f);
// Cuicas: a squeak (an FM tone, its partials whole multiples) whose pitch the rubbed stick
// drives up: far and slowly on the open drum, briefly on the muted one; a little friction
// noise with it.
constexpr Drum Cuica(float from_hz, float to_hz, float glide, float decay) {
  // from_hz lies below to_hz in both calls, so the field called tone_drop times a rise here. The
  // noise is derived from the other arguments: it lasts half as long as the tone, and its band
  // sits an octave above the final pitch. For the muted cuica that is 0.1 and 1360 Hz.
  return Drum{.tone_start = from_hz,
              .tone_end = to_hz,
              .tone_drop = glide,
              .tone_decay = decay,
              .tone_level = 0.8f,
              .tone_ratio = 1,
              .tone_index = 0.15f,
              .noise_decay = decay * 0.5f,
              .noise_level = 0.1f,
              .noise_filter = Filter::Band,
              .noise_cutoff = to_hz * 2,
              .noise_q = 1.5f,
              .attack = 0.008f,
              .gain = 1.0f};
}
// Rises by about six semitones in 0.03, so it is heard as a chirp.
constexpr Drum kMuteCuica = Cuica(480, 680, 0.03f, 0.2f);
// Rises by about ten semitones and takes four times as long, so the slide itself can be heard. Its
// noise lasts 0.3, with the band at 1000 Hz.
constexpr Drum kOpenCuica = Cuica(280, 500, 0.12f, 0.6f);
// A steady 4200 Hz, with the start equal to the end. The noise is only the tick of the beater. The
// tone's level is low because such a high, long sound carries easily. Both triangle keys, 80 and
// 81, use it.
constexpr Drum kTriangle{.tone_start = 4200,
                         .tone_end = 4200,
                         .tone_decay = 2.07f,
                         .tone_level = 0.35f,
                         .noise_decay = 0.023f,
                         .noise_level = 0.1f,
                         .gain = 0.9f};

// A tom, conga or bongo: a pitched sine that falls a fifth, with a touch of noise.
constexpr Drum Tom(float hz, float decay) {
  // Starting at hz times 1.5 gives the fall of a fifth at any size: Tom(80, 0.805f) goes from 120
  // to 80 Hz. The argument is therefore the pitch the drum settles on, not the one it starts with.
  // The noise does not scale, so the stick sounds alike on each drum.
  return Drum{.tone_start = hz * 1.5f,
              .tone_end = hz,
              .tone_drop = 0.06f,
              .tone_decay = decay,
              .tone_level = 1,
              .noise_decay = 0.046f,
              .noise_level = 0.25f,
              .noise_filter = Filter::Low,
              .noise_cutoff = 3000,
              .gain = 0.8f};
}

// Ordered from the lowest to the highest, and DrumFor picks them by index, so a new one put in the
// middle would shift the rest. The larger the drum, the longer it rings: 0.805 at 80 Hz down to
// 0.552 at 184 Hz.
constexpr std::array<Drum, 6> kToms = {Tom(80, 0.805f),  Tom(95, 0.759f),  Tom(112, 0.69f),
                                       Tom(132, 0.644f), Tom(156, 0.598f), Tom(184, 0.552f)};
// In the order of keys 60 to 64, which here runs from high to low, the reverse of the toms. The
// third (300 Hz) is the shortest at 0.184, which makes it sound damped beside the two that follow.
constexpr std::array<Drum, 5> kHandDrums = {Tom(420, 0.23f), Tom(330, 0.276f), Tom(300, 0.184f),
                                            Tom(260, 0.345f), Tom(200, 0.345f)};
// Keys 65 and 66, the higher drum first.
constexpr std::array<Drum, 2> kTimbales = {Tom(520, 0.276f), Tom(380, 0.322f)};

// The kit of keys 35 to 81; keys below it take the bass drum's neighbours' place (clicks
// and sticks), keys above it the shaker.
const Drum* DrumFor(int key) {
  // Each key from 35 to 81 has a case, so the default is reached only from outside that range. The
  // cases are grouped by kind of sound and not by number; as each one returns, their order does
  // not matter, but a key taken out of the list would fall to the shaker.
  switch (key) {
    // The two bass drum keys share one sound.
    case 35:
    case 36:
      return &kKick;
    case 37:
      return &kSideStick;
    case 38:
      return &kSnare;
    // Key 40 stands before 39 to keep the snares together.
    case 40:
      return &kElectricSnare;
    case 39:
      return &kClap;
    // The toms lie on 41, 43, 45, 47, 48 and 50, rising in pitch with the key; the hats fill the
    // even keys between them.
    case 41:
      return &kToms[0];
    case 43:
      return &kToms[1];
    case 45:
      return &kToms[2];
    case 47:
      return &kToms[3];
    case 48:
      return &kToms[4];
    case 50:
      return &kToms[5];
    // The closed, pedal and open hats, on 42, 44 and 46.
    case 42:
      return &kClosedHat;
    case 44:
      return &kPedalHat;
    case 46:
      return &kOpenHat;
    case 49:
      return &kCrash;
    case 57:
      return &kCrash2;
    case 52:
      return &kChinese;
    case 55:
      return &kSplash;
    // The rides are on 51, 59 and 53, mixed in number with the crashes.
    case 51:
      return &kRide;
    case 59:
      return &kRide2;
    case 53:
      return &kRideBell;
    case 54:
      return &kTambourine;
    case 56:
      return &kCowbell;
    case 58:
      return &kLongNoise;
    // From here to key 64 the array index is the key minus 60.
    case 60:
      return &kHandDrums[0];
    case 61:
      return &kHandDrums[1];
    case 62:
      return &kHandDrums[2];
    case 63:
      return &kHandDrums[3];
    case 64:
      return &kHandDrums[4];
    case 65:
      return &kTimbales[0];
    case 66:
      return &kTimbales[1];
    case 67:
    // Two more keys for the cowbell, which has no higher or lower variant.
    case 68:
      return &kCowbell;
    case 69:
    case 70:
      return &kShaker;
    case 71:
      return &kShortWhistle;
    case 72:
      return &kLongWhistle;
    // The long rasp serves both keys, so a short and a long stroke sound alike.
    case 73:
    case 74:
      return &kLongNoise;
    case 75:
      return &kClaves;
    case 76:
      return &kHighWoodblock;
    case 77:
      return &kLowWoodblock;
    case 78:
      return &kMuteCuica;
    case 79:
      return &kOpenCuica;
    case 80:
    case 81:
      return &kTriangle;
    default:
      // Masked keys run from 0 to 127, so this covers 0 to 34 with the click and 82 to 127 with
      // the shaker. It never gives null, which is why ForDrumKey can follow the pointer unchecked.
      return key < 35 ? &kClick : &kShaker;
  }
}

}  // namespace

// Takes any int. The mask keeps the low seven bits, so 128 wraps to 0 and -1 becomes 127, and the
// index stays within the table. The table needs all 128 entries: a shorter list would leave null
// pointers at its end, and this follows them without a test. The patch has static storage, so a
// caller may keep the reference.
const Patch& ForProgram(int program) {
  return *kPrograms[static_cast<size_t>(program) & 127];
}

// Wraps like ForProgram, before the choice is made: 164 becomes 36 and plays the kick, and -1
// becomes 127 and plays the shaker. The reference points to a constant shared by all callers, so
// comparing addresses tells whether two keys have the same sound.
const Drum& ForDrumKey(int key) {
  return *DrumFor(key & 127);
}

}  // namespace zanthor::instruments
