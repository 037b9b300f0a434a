#include "editing/WinTrim.h"
