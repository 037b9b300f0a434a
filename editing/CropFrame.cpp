#include "editing/CropFrame.h"
