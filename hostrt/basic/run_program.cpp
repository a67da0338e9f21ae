// `tavro run FILE.dba`: runs a program of the host language.
#include <cstdio>

#include "cli.hpp"

namespace tavro::hostrt {

int runProgram(const CliOptions&, const std::vector<std::string>&) {
    std::fprintf(stderr, "tavro: run is not available in this build\n");
    return 2;
}

}  // namespace tavro::hostrt
