// Writes the manual pages and the shell completion from the command table, at build time.
#include "cli/BashCompletion.h"
#include "core/CommandHelp.h"

#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    using namespace tarnwick;
    if (argc != 3) {
        std::cerr << "usage: tarnwick-docs tarnwick-cli.1|tarnwick.1|tarnwick-cli.bash OUTPUT\n";
        return 2;
    }
    const std::string kind = argv[1];
    std::string text;
    if (kind == "tarnwick-cli.1")
        text = ManualPage(CliHelp());
    else if (kind == "tarnwick.1")
        text = ManualPage(ProgramHelp());
    else if (kind == "tarnwick-cli.bash")
        text = BashCompletion(CliHelp());
    else {
        std::cerr << "tarnwick-docs: nothing is called " << kind << '\n';
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "tarnwick-docs: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
