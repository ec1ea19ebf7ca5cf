// The NDI SDK's own headers (fetched into the build tree, never committed).
#include "ndilayoutfields.h"
#include <Processing.NDI.Lib.h>

std::vector<NdiLayoutEntry> officialNdiLayout()
{
    return {NDI_LAYOUT_TABLE};
}
