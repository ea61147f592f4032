// Every picture of the tile sheets, one function each. Sprites are drawn centred in their
// image; the sheet assembly cuts them into 32 x 32 tiles.
#pragma once

#include "art.h"

namespace art {

// The player's ship, 32 x 32, nose turned `angle` radians clockwise from straight up.
Image DrawShip(float angle);
// The ship at another size on a 32 x 32 image (window icon, spare-ship badges).
Image DrawShipScaled(float angle, float scale, const Finish& finish);
// The menu icon, size x size: the ship turned to the upper right, drawn at that size.
Image DrawShipIcon(int size);
Image DrawAimSight();       // thin sight 128 pixels ahead of the ship
Image DrawTargetReticle();  // where the thrown shot will burst
Image DrawShot();           // the shot in flight
Image DrawSpareShip();      // a badge with the ship on it
Image DrawStarMedal();      // a small gold medal

// Enemies, 64 x 64, ranked by worth.
Image DrawDrone();        // kind 1, the cheapest
Image DrawSentinel();     // kind 3
Image DrawHunter();       // kind 2, the one that chases the ship
Image DrawDreadnought();  // kind 24, the most valuable

Image DrawExplosion(int stage);      // 0 to 3, 64 x 64
Image DrawWreck();                   // what is left of a destroyed enemy, 64 x 64
Image DrawSoul();                    // 32 x 32
Image DrawReflector();               // 32 x 32
Image DrawBulletSpark(int variant);  // 0 to 3, 16 x 16: the quarters of the bullet tile

}  // namespace art
