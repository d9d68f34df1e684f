// Random ant placement, shared by the rule prompt's placement and the batch tools.
#include "engine/random_placement.h"

#include <cmath>

namespace virn {

double randomCoordinate(ProgramState& s, int low, int high) {
    return std::floor(randomNumber(s) * (high - low - 4) + low + 2);
}

int randomHeading(ProgramState& s) { return int(std::floor(randomNumber(s) * 4)); }

void placeAtRandom(ProgramState& s, Ant& ant) {
    const Arena& a = s.arena;
    ant.x = int(randomCoordinate(s, a.left, a.right));
    ant.y = int(randomCoordinate(s, a.top, a.bottom));
    ant.heading = randomHeading(s);
    // A single ant in the first run of an empty log starts in the middle.
    if (s.antCount == 1 && s.historyCount == 1) {
        ant.x = a.centreX;
        ant.y = a.centreY;
    }
}

}  // namespace virn
