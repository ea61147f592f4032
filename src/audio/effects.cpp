// The four sound-effect channels: each opened once at start-up, then rewound and played,
// or stopped, by the game's events.
#include "game/vorx.h"

namespace zanthor {
namespace {

struct ChannelFile {
  Channel channel;
  const char* literal;
};
// The set-up order.
constexpr ChannelFile kChannelFiles[] = {
    {Channel::ExtendSnd, "\\Extend.wav"},
    {Channel::BombSnd, "\\bomb.wav"},
    {Channel::ShotSnd, "\\shot.wav"},
    {Channel::SoulSnd, "\\soul.wav"},
};

}  // namespace

void Vorx::OpenEffects() {
  for (const ChannelFile& f : kChannelFiles) platform_.OpenChannel(f.channel, platform_.PathOf(f.literal));
}

void Vorx::PlayEffect(Channel channel) {
  ChannelCommand(channel, SoundCommand::Prev);
  ChannelCommand(channel, SoundCommand::Play);
}

void Vorx::StopEffect(Channel channel) { ChannelCommand(channel, SoundCommand::Stop); }

}  // namespace zanthor
