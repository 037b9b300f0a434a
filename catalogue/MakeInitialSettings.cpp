// Writes data/tarnwick.ini from data/tarnwickformat.ini:
//   tarnwick_make_settings CATALOGUE SETTINGS
#include "catalogue/InitialSettings.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CATALOGUE SETTINGS\n", argv[0]);
        return 2;
    }
    tarnwick::WriteInitialSettings(argv[1], argv[2]);
    return 0;
}
