/*
 * Looks colours up by linear search; the first duplicate wins.
 */
#include "image/palette.h"

int palette::indexOf(TColor c) const {
    for (int i = 0; i < colourCount(); ++i)
        if (colours_[i] == c)
            return i;
    return -1;
}
