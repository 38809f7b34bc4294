// tavro: the payroll host application. Creates or opens the host database,
// loads a loan into MSP, loads the statement module and calls TAVRO@F.
//
//   tavro init      --db DB [--demo] [--force]
//   tavro statement --db DB --employee CODE --loan NUMBER [choices]
//   tavro batch     --db DB [--employee CODE] --out DIR [--jobs N] [choices]
//   tavro loans     --db DB [--employee CODE]
//   tavro trace     --db DB [--clear]
//   tavro var       --db DB NAME [VALUE]
#include "app/commands.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        std::fputs(tavro::app::usage().c_str(), words.empty() ? stderr : stdout);
        return words.empty() ? 1 : 0;
    }
    const std::string command = words[0];
    words.erase(words.begin());
    return tavro::app::run(command, words, argc, argv);
}
