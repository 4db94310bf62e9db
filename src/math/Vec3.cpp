// The vector operations are inline in the header.
#include "math/Vec3.h"
