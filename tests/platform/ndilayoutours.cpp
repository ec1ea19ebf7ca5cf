/*
 * Builds the layout table from the program's own NDI declarations.
 */
#include "ndilayoutfields.h"
#include "nditypes.h"

std::vector<NdiLayoutEntry> ourNdiLayout()
{
    return {NDI_LAYOUT_TABLE};
}
