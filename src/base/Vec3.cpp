// The vector operations are inline in the header.
#include "base/Vec3.h"
