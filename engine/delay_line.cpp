/*
 * Silences the echo store by zeroing its four sample rings and both positions on construction.
 */
#include "engine/delay_line.h"

#include <cstring>

CDaxDelayLine::CDaxDelayLine()
{
    std::memset(inLeft_, 0, sizeof inLeft_);
    std::memset(inRight_, 0, sizeof inRight_);
    std::memset(outLeft_, 0, sizeof outLeft_);
    std::memset(outRight_, 0, sizeof outRight_);
    inIndex_ = 0;
    outIndex_ = 0;
}
