#include "editing/TrimMarkers.h"
