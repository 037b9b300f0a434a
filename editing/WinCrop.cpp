#include "editing/WinCrop.h"
